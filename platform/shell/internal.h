// What the shell's files share among themselves. Not for use outside platform/shell.
#pragma once

#include <string>

namespace shell {

// The mount point holding an absolute host path (longest match in mountinfo).
std::string MountPointOf(const std::string& absolutePath);

}  // namespace shell
