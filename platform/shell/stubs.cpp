// Placeholder until the shell's pieces exist: every call reports failure.
#include "platform/shell.h"

namespace shell {
ShellLink::ShellLink() = default;
bool ShellLink::Load(const Text&) { return false; }
bool ShellLink::Parse(const std::string&) { return false; }
std::string ShellLink::Serialize() const { return std::string(); }
bool ShellLink::Save(const Text&) const { return false; }
Text ShellLink::TargetPath() const { return Text(); }
void ShellLink::SetTargetPath(const Text&) {}
Text ShellLink::Arguments() const { return Text(); }
void ShellLink::SetArguments(const Text&) {}
Text ShellLink::Description() const { return Text(); }
void ShellLink::SetDescription(const Text&) {}
Text ShellLink::WorkingDirectory() const { return Text(); }
void ShellLink::SetWorkingDirectory(const Text&) {}
Text ShellLink::RelativePath() const { return Text(); }
void ShellLink::SetRelativePath(const Text&) {}
Text ShellLink::IconLocation() const { return Text(); }
void ShellLink::SetIconLocation(const Text&) {}
std::uint32_t ShellLink::ShowCommand() const { return win::SW_SHOWNORMAL; }
void ShellLink::SetShowCommand(std::uint32_t) {}
}  // namespace shell
