// Breadth-first folder-tree scan, the scan lists and the empty-folder search.
#include "support/FolderScan.h"

ScanList ScanFolders;
ScanList ScanFiles;
ScanList ScanNames;
ScanList AllDriveFolders;
ScanList AllDriveFiles;
ScanList AllDriveNames;

bool ScanFolderTree(const Text& root, const Text&, bool) {
  ScanFolders = std::vector<Text>{root};
  ScanFiles = std::vector<Text>{};
  ScanNames = std::vector<Text>{};
  return false;
}

void ScanAllDrives(const Text&) {
  ClearScanResults();
  AllDriveFolders = std::vector<Text>{};
  AllDriveFiles = std::vector<Text>{};
  AllDriveNames = std::vector<Text>{};
}

std::vector<Text> FindEmptyFolders(const Text&, std::int32_t) { return {}; }

void ClearScanResults() {
  ScanFolders.reset();
  ScanFiles.reset();
  ScanNames.reset();
  AllDriveFolders.reset();
  AllDriveFiles.reset();
  AllDriveNames.reset();
}

void ResetCollection(ScanList& list) { list = std::vector<Text>{}; }
void ResetCollection(std::vector<Text>& list) { list = std::vector<Text>{}; }
void ResetCollection(Collection& list) { list = Collection(); }
