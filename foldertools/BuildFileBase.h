// Distribution of the files of several source folders into numbered folders of N
// files each below a base folder.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text.h"

// Copies (or moves) every file of the sources matching the masks into the folders
// base\dirPrefix000, base\dirPrefix001, ..., N to a folder, keeping each name or
// giving it filePrefix, its index in the file list and its extension. A name that
// exists already is never overwritten: that file is passed over. N below 1 places
// nothing and makes no folder. Progress goes to the builder window's bar.
void BuildFileBase(const std::vector<Text>& sources, Text base, std::int32_t filesPerFolder, const Text& dirPrefix,
                   const Text& filePrefix, const Text& masks, bool moveFiles, bool keepNames);

// The numbered name of the file of that index: filePrefix, the index with at least
// three digits, and the source name's extension when it has one.
Text NumberedFileName(const Text& filePrefix, std::int32_t index, const Text& sourcePath);
