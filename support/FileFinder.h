// The recursive file finder, its directory-listing helpers and the text search over
// its result. Every walk services the window message queue after each entry.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kernel.h"
#include "platform/text.h"
#include "support/Collection.h"

// Appends to files the full path of every file below folder matching one of the masks
// (";"-separated, empty = "*"), depth-first: a folder's own files mask by mask, then
// each subfolder completely. Appends "\" to the caller's folder when missing (an empty
// folder stays empty and yields nothing). topLevel resets the list to one empty
// element first and publishes the result as the scan lists at the end.
void FindFiles(Text& folder, const Text& masks, std::vector<Text>& files, bool topLevel = false);
// FindFiles (not top-level) that also appends to lengths, beside each file, its length
// as the listing saw it; -1 for a link, whose record is the link's own.
void FindFilesWithLengths(Text& folder, const Text& masks, std::vector<Text>& files,
                          std::vector<std::int64_t>& lengths);

// The find records of a pattern (folder and mask) in the system's order; the list is
// left untouched when nothing matches, else it holds exactly the records found.
void ListFindEntries(const Text& pattern, std::vector<win::WIN32_FIND_DATA>& entries);
// The same; kindsOnly: files carry their names alone (the walks need no more).
void ListFindEntries(const Text& pattern, std::vector<win::WIN32_FIND_DATA>& entries, bool kindsOnly);
// names := the bare names of folder's subfolders (links and mount points left out).
void ListSubfolders(Text& folder, std::vector<Text>& names);
// names := the bare names of folder's files matching the masks, mask by mask.
void ListFilesByMask(Text& folder, const Text& masks, std::vector<Text>& names);

// 1 when the entry's directory bit is set, else 0.
int IsDirectoryEntry(const win::WIN32_FIND_DATA& entry);
// Highest index of a list, -1 when it is empty.
std::int32_t ArrayUpperBound(const std::vector<Text>& items);
std::int32_t EntryArrayUpperBound(const std::vector<win::WIN32_FIND_DATA>& entries);

// The files below folder matching masks, shorter than 1 MiB, whose text contains
// text without regard to case; keyed "k" & path, in walk order, each path once.
Collection FindFilesContainingText(const Text& text, const Text& folder, const Text& masks);

// Whether the walkers service the message queue (on by default). Only benchmarks turn
// it off, to measure the walk on its own.
void SetFinderMessageServicing(bool on);
