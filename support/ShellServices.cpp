// The shell services over the platform's shell: the trash, shortcut files and the
// kernel's 8.3 names.
#include "support/ShellServices.h"

#include "platform/kernel.h"
#include "platform/shell.h"

void DeleteToRecycleBin(const Text& path) {
  win::SHFILEOPSTRUCT operation;
  operation.wFunc = win::FO_DELETE;
  operation.pFrom = path;
  operation.fFlags = win::FOF_ALLOWUNDO;
  win::SHFileOperationA(operation);
}

void CreateShortcutFile(const Text& linkPath, const Text& arguments, const Text& description,
                        std::int32_t windowStyle, const Text& targetPath, const Text& workingFolder,
                        const Text& iconLocation) {
  shell::ShellLink link;
  link.Load(linkPath);  // a missing or unreadable file starts an empty shortcut
  if (!arguments.empty()) link.SetArguments(arguments);
  if (!description.empty()) link.SetDescription(description);
  link.SetShowCommand(static_cast<std::uint32_t>(windowStyle));
  link.SetTargetPath(targetPath);
  link.SetWorkingDirectory(workingFolder);
  if (!iconLocation.empty()) link.SetIconLocation(iconLocation);
  link.Save(linkPath);
}

Text GetShortcutTarget(const Text& linkPath) {
  // The shell object opens only ".lnk" names as shortcuts.
  if (linkPath.size() < 4 || !vb::EqualsText(TextView(linkPath).substr(linkPath.size() - 4), u".lnk")) return Text();
  shell::ShellLink link;
  if (!link.Load(linkPath)) return Text();
  return link.TargetPath();
}

Text GetShortFileName(const Text& path) {
  win::DWORD attributes = win::GetFileAttributesA(path);
  if (attributes == win::INVALID_FILE_ATTRIBUTES || (attributes & win::FILE_ATTRIBUTE_DIRECTORY)) return Text();
  Text full = win::GetShortPathNameA(path);
  std::size_t slash = full.find_last_of(u"\\/");
  return slash == Text::npos ? full : full.substr(slash + 1);
}
