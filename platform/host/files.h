// The host's files: the one copy loop of the platform, and the calls on entries by
// path or open descriptor (status, extended attributes, renames, links, new files)
// that the kernel's and the shell's Windows calls are built from. Below the kernel;
// every call returns 0 or true for success and hands back the errno otherwise.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace host {

// How the copy loop moves bytes. Fastest: copy_file_range, then sendfile where the
// kernel refuses it for a pair of files, then reads and writes. The others start
// further down that list (for tests of each way).
enum class CopyWay { Fastest, Sendfile, ReadWrite };

// Copies the bytes [from, to) of in to the same offsets of out. An interrupted call
// is repeated, a short write continued; a source that ends early ends the copy
// there (not an error). 0, or the errno of the failing step.
int CopyRange(int in, int out, std::int64_t from, std::int64_t to, CopyWay way = CopyWay::Fastest);
// Copies the first length bytes of in into out, holes kept as holes where the host
// tells them, and gives out exactly that length. 0, or the errno.
int CopyContents(int in, int out, std::int64_t length, CopyWay way = CopyWay::Fastest);

}  // namespace host
