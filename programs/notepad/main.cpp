// notepad.exe of the prefix: the file of its command line in the desktop's text
// editor.
#include "platform/machine.h"
#include "programs/helper/helper.h"

int main(int argc, char** argv) {
  helper::Start(argc, argv);
  Text file = helper::Arguments();
  while (!file.empty() && (file.back() == u' ' || file.back() == u'\t')) file.pop_back();
  // Notepad takes the whole rest of the line as the file's name, quoted or not.
  if (file.size() >= 2 && file.front() == u'"' && file.back() == u'"') file = file.substr(1, file.size() - 2);
  if (file.empty()) return 0;  // an empty editor: nothing to hand over
  std::optional<std::string> hostPath = host::ToHostPath(file);
  if (!hostPath) return 1;
  return helper::OpenWith("notepad", *hostPath);
}
