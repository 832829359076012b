// The batch files the command interpreter runs: lines read in the OEM page and
// the few commands it knows. Nothing is expanded: no variables, no pipes, no
// redirection, no command separators, so no character of a path becomes a command.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace batch {

struct Command {
  enum class Kind { Skip, TaskKill, Drive, ChangeDir, Start };
  Kind kind = Kind::Skip;
  Text image;                  // TaskKill: the image name after /IM
  char16_t drive = 0;          // Drive: the letter, upper case
  Text path;                   // ChangeDir: the folder as written, quotes removed
  bool changeDrive = false;    // ChangeDir: "/d" given
  bool wait = false;           // Start: "/wait"
  std::uint32_t showCommand = 1;  // Start: 1 normal, 2 "/min", 3 "/max"
  Text startFolder;            // Start: "/d PATH"
  Text program;                // Start: the program, quotes removed; empty for a bare start
  Text arguments;              // Start: the rest of the line as written
};

// The file's lines (CR LF, LF or CR ends one), each through code page 866.
std::vector<Text> SplitLines(std::string_view oemBytes);
// One line: a known command, or Skip for anything else.
Command ParseLine(const Text& line);

}  // namespace batch
