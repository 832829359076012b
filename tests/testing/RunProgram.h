// Runs a program as a child process for end-to-end tests: arguments as given, no shell,
// an environment of the test's choosing, output captured, a hang ended by a deadline.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zemfo_test {

struct RunResult {
  int exitCode = -1;       // the child's exit status, -1 when it did not exit normally
  int signal = 0;          // the signal that ended it, 0 when it exited
  bool timedOut = false;   // killed at the deadline
  bool started = false;    // false when the program could not be started at all
  std::string standardOutput;
  std::string standardError;
};

struct RunOptions {
  std::vector<std::string> arguments;              // argv[1..]
  std::map<std::string, std::string> environment;  // set over the host's
  std::vector<std::string> removeVariables;        // taken out of the host's
  std::string workingDirectory;                    // empty: the test's own
  std::string standardInput;                       // fed to the child, then closed
  int timeoutSeconds = 60;
};

RunResult RunProgram(const std::string& program, const RunOptions& options);

// Zemfo.exe on a throw-away machine below root (a temporary folder of the test):
// ZEMFO_PREFIX=root/prefix, HOME=root/home (XDG folders below it), ZEMFO_UI=headless,
// every other ZEMFO_, XDG_ and display variable of the host left out.
struct ZemfoRun {
  std::string program;  // empty: the built Zemfo.exe
  std::string root;
  std::vector<std::string> arguments;
  std::string script;  // ZEMFO_UI_SCRIPT when not empty
  std::string trace;   // ZEMFO_UI_TRACE when not empty
  std::map<std::string, std::string> environment;  // set last, over everything above
  std::string workingDirectory;
  int timeoutSeconds = 60;
  // Runs the same script a second time on the Qt backend (offscreen), on the machine
  // as it was before the first run, and fails the test where the two traces, exit
  // codes or files left in the root differ, or Qt warned. The headless run's trace
  // and files are what the caller finds afterwards.
  bool alsoQt = false;
};

RunResult RunZemfo(const ZemfoRun& run);

// Zemfo.exe on the Qt backend drawing offscreen (no display needed).
RunResult RunZemfoQt(const ZemfoRun& run);

// The records of a trace file, one a line, less those only one backend writes
// ("shot" says whether a picture was written; "qt-warning").
std::vector<std::string> ComparableTrace(const std::string& traceFile);

}  // namespace zemfo_test
