// The headless backend's script: one action a line, read at start-up. Its verbs,
// what they take and when they run are one table; dialog answers are queued when
// the script is read, whatever their place in it.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/ui/toolkit.h"

namespace ui::headless {

enum class VerbId {
  Answer,
  Wait,
  Sleep,
  Await,
  Dump,
  Click,
  DblClick,
  Set,
  Check,
  Tick,
  Select,
  Key,
  Mouse,
  Menu,
  Close,
  Shot
};
// Start: taken when the script is read (answers). Idle: carried out as soon as the
// thread is idle and the line is reached (wait, sleep, await, dump). Input: handed to the windows
// as user input, in the order of the message queue.
enum class VerbTime { Start, Idle, Input };
// What may follow the target of an input verb: nothing, more words, or more words
// only after a control (click FORM.UPDOWN up).
enum class VerbWords { None, Any, AfterControl };

struct Verb {
  const char* name;
  VerbId id;
  VerbTime time;
  VerbWords words;
};
// The verb of that name, nullptr for none.
const Verb* FindVerb(const std::string& name);

// A queued answer for the next message box, input box or file or folder dialog.
struct Answer {
  std::string kind;  // msgbox, input, open, save, folder, cancel
  std::string value;
  bool empty = false;  // "answer input" with nothing: Cancel
  int line = 0;
};

struct Script {
  bool scripted = false;  // a script was given (possibly empty)
  std::vector<std::string> lines;
  std::deque<Answer> answers;
};
// The script of the options: the lines given, else the file's. False (with a
// message on standard error) when the file cannot be read.
bool ReadScript(const StartOptions& options, Script& script);

// Words of a line.
std::string Trim(const std::string& s);
// Splits off the first blank-separated word.
std::string Word(std::string& rest);
// A decimal number that fits the toolkit's 32-bit integers (milliseconds, codes,
// indexes); a larger one is no number, since it would wrap.
bool ParseInt(const std::string& s, long long& value);
// "shift", "ctrl" and "alt" words as a shift state; -1 for any other word.
int Modifiers(std::string rest);

}  // namespace ui::headless
