// zemforeg: the prefix's registry as REGEDIT4 text, out and in. The prefix comes
// from $ZEMFO_PREFIX as for the program; the tool may write every root, as the
// machine's owner running regedit may.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/kernel.h"
#include "platform/registry.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: zemforeg export ROOT[\\KEY] [-o FILE] [--utf8]   write a key tree as REGEDIT4 text\n"
               "       zemforeg import FILE|- [--utf8]                 apply REGEDIT4 text\n"
               "ROOT is HKEY_CLASSES_ROOT, HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE (or HKCR, HKCU, HKLM).\n"
               "The text is in the Windows code page, as regedit writes it; on a terminal, or with\n"
               "--utf8, it is UTF-8. An imported text is read in the code page unless it begins\n"
               "with a UTF-8 byte-order mark or --utf8 is given.\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool utf8 = false;
  std::string outFile;
  for (auto it = args.begin(); it != args.end();) {
    if (*it == "--utf8") {
      utf8 = true;
      it = args.erase(it);
    } else if (*it == "-o") {
      if (std::next(it) == args.end() || std::next(it)->empty()) return Usage();
      outFile = *std::next(it);
      it = args.erase(it, std::next(it, 2));
    } else {
      ++it;
    }
  }
  if (args.empty()) return Usage();
  host::StartOptions options;
  if (!host::StartPlatform(options)) {
    std::fprintf(stderr, "zemforeg: the prefix cannot be opened\n");
    return 1;
  }
  host::SetRegistryWriteAccess(std::string("HKCR,HKCU,HKLM"));

  if (args[0] == "export" && args.size() == 2) {
    // A person reading a terminal gets readable names; files and pipes get the
    // format's own code page.
    if (outFile.empty() && ::isatty(STDOUT_FILENO)) utf8 = true;
    std::string text;
    if (!host::ExportRegistry(cp::FromUtf8(args[1]), text, utf8)) {
      std::fprintf(stderr, "zemforeg: no key %s\n", args[1].c_str());
      return 1;
    }
    if (!outFile.empty()) {
      std::ofstream out(outFile, std::ios::binary | std::ios::trunc);
      out << text;
      if (!out.flush()) {
        std::fprintf(stderr, "zemforeg: %s cannot be written\n", outFile.c_str());
        return 1;
      }
    } else {
      std::cout << text;
      std::cout.flush();
    }
    return 0;
  }
  if (!outFile.empty()) return Usage();
  if (args[0] == "import" && args.size() == 2) {
    std::string text;
    if (args[1] == "-") {
      text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
      std::ifstream in(args[1], std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "zemforeg: %s cannot be read\n", args[1].c_str());
        return 1;
      }
      std::ostringstream all;
      all << in.rdbuf();
      text = all.str();
    }
    std::string error;
    if (!host::ImportRegistry(text, error, utf8)) {
      std::fprintf(stderr, "zemforeg: %s: %s; nothing was changed\n", args[1].c_str(), error.c_str());
      return 1;
    }
    return 0;
  }
  return Usage();
}
