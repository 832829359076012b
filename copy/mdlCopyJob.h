// Copy job files: a text file whose first line is "foldercopy" and whose keyword
// lines name the source, destination, masks, options and a command to start after
// the run, which drives the copy window without the user.
#pragma once

#include <optional>

#include "copy/CopyJobFile.h"
#include "platform/text.h"

// "/SYF ": reads and checks the job file. A missing file or one of fewer than three
// lines is reported; a file that is no job passes silently. The job when it may run.
std::optional<CopyJob> ReadCopyJob(const Text& jobPath);
// Started as the runtime's Shell starts a program: a normal window with the focus,
// not waited for, never through a command interpreter. A command that cannot be
// started is passed over.
void StartJobCommand(const Text& command);
