// Breadth-first folder-tree scan and the program-wide lists it publishes, plus the
// empty-folder search built on it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/text.h"
#include "support/Collection.h"

// Absent (nullopt) at start and after ClearScanResults; otherwise the list of the
// last scan. Replaced only at the end of a scan.
using ScanList = std::optional<std::vector<Text>>;

extern ScanList ScanFolders;      // start folder as given, then every folder breadth-first
extern ScanList ScanFiles;        // full paths of the matched files, in the order found
extern ScanList ScanNames;        // bare names, same positions as ScanFiles
extern ScanList AllDriveFolders;  // folders of every drive that held a file
extern ScanList AllDriveFiles;
extern ScanList AllDriveNames;

// Walks root breadth-first; lists every folder and the files whose bare name matches
// mask (empty = "*"; lower-cased on both sides unless caseSensitive). False when the
// start folder itself cannot be listed (the lists are replaced all the same).
bool ScanFolderTree(const Text& root, const Text& mask, bool caseSensitive);
// Scans A: to Z: and accumulates the drives that held at least one file.
void ScanAllDrives(const Text& mask);
// The folders of a tree (empty folder text: of all drives) whose total file size is
// at most maxBytes, in scan order.
std::vector<Text> FindEmptyFolders(const Text& folder, std::int32_t maxBytes);
// All six lists become absent.
void ClearScanResults();
// The caller's variable gets a new, empty list.
void ResetCollection(ScanList& list);
void ResetCollection(std::vector<Text>& list);
void ResetCollection(Collection& list);
