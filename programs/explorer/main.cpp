// explorer.exe of the prefix: a folder, or the folder of a "/select," item, in the
// desktop's file manager. Without a path there is nothing to show: the desktop is
// already there.
#include "platform/machine.h"
#include "platform/kernel.h"
#include "programs/helper/helper.h"

namespace {

Text Trim(Text s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.erase(s.begin());
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.pop_back();
  return s;
}

Text Unquote(Text s) {
  if (s.size() >= 2 && s.front() == u'"' && s.back() == u'"') return s.substr(1, s.size() - 2);
  return s;
}

bool StartsWith(const Text& s, TextView head) { return s.size() >= head.size() && vb::EqualsText(TextView(s).substr(0, head.size()), head); }

}  // namespace

int main(int argc, char** argv) {
  helper::Start(argc, argv);
  Text rest = Trim(helper::Arguments());
  bool select = false;
  // Explorer's switches, each ending in a comma: "/select,", "/e,", "/n,".
  for (;;) {
    if (StartsWith(rest, u"/select,")) {
      select = true;
      rest = Trim(rest.substr(8));
    } else if (StartsWith(rest, u"/e,") || StartsWith(rest, u"/n,")) {
      rest = Trim(rest.substr(3));
    } else if (StartsWith(rest, u"/e") && rest.size() == 2) {
      rest.clear();
    } else {
      break;
    }
  }
  Text path = Unquote(rest);
  if (path.empty()) return 0;
  win::DWORD attributes = win::GetFileAttributesA(path);
  if (select || attributes == win::INVALID_FILE_ATTRIBUTES || !(attributes & win::FILE_ATTRIBUTE_DIRECTORY)) {
    // The item's folder.
    std::size_t slash = path.find_last_of(u"\\/");
    if (slash == Text::npos) return 1;
    path = path.substr(0, slash == 2 && path[1] == u':' ? 3 : slash);
  }
  std::optional<std::string> hostPath = host::ToHostPath(path);
  if (!hostPath) return 1;
  return helper::OpenWith("explorer", *hostPath);
}
