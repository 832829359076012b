// Copy job files: a text file whose first line is "foldercopy" and whose keyword
// lines name the source, destination, masks, options and a command to start after
// the run, which drives the copy window without the user.
#pragma once

#include <vector>

#include "copy/CopyJobFile.h"
#include "platform/text.h"

// The job file's lines, filled by RunCopyJob; empty when no job runs.
extern std::vector<Text> CopyJobLines;

// "/SYF ": reads and checks the job file, then shows the copy window, whose load
// runs the job.
void RunCopyJob(Text jobPath);
// The copy window's last load step: when a job was read, its lines are applied
// over the remembered texts, the run starts and the job's command is started.
void RunCopyJobInWindow();
