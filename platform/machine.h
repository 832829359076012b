// The host's side of the emulated machine: the calls that set it up and inspect it
// from outside (the prefix and platform.conf, the drive table, host paths, the
// registry's database, export and import). For the process entry, the tools, the
// helper programs, tests and benchmarks, and the platform itself; the program's
// own code sees only the Windows calls.
#pragma once

#include "platform/kernel/machine.h"
#include "platform/registry/admin.h"
