// Whole-file text I/O through the ANSI page, and the file and folder operations
// every tool builds on (creation of folder paths, permanent deletion, copy, move).
#pragma once

#include <functional>
#include <optional>

#include "platform/text.h"

// The whole file, one character per byte; the empty text when the file is empty,
// missing (it is then created, empty, if its folder exists) or cannot be read.
Text ReadFileToString(const Text& path);
// The same text in pieces of at most a mebibyte, handed to take in order as they
// are read, so a large file is never held whole. False when ReadFileToString would
// give the empty text for want of an open or a read (the pieces before a failed
// read have been handed over by then).
bool ReadFileInPieces(const Text& path, const std::function<void(TextView piece)>& take);

// The same reading, but only a complete one counts: the text of every byte the file
// had when the read began, or nullopt when the file could not be opened, a read
// failed or came up short, or its text does not fit in memory. Callers that write
// the text back use it, so that a file they could not read is never replaced.
std::optional<Text> ReadWholeFile(const Text& path);

// Writes the text one byte per character. Without append the file ends up holding
// exactly the text; with append the text goes after the old content. A file that
// cannot be opened is left alone.
void WriteStringToFile(const Text& text, const Text& path, bool append);

// Creates the folder and every missing parent; nothing when the path exists.
void CreateFolderPath(const Text& path);

// Deletes a folder tree permanently (links are removed, never followed; mount points
// are neither entered nor removed). A drive root (two characters, "C:" or "C:\") is
// emptied but not removed. False when the call stopped at a failing step (a folder
// that could not be listed, an entry whose name could not be reached, a folder that
// could not be removed); what was deleted until then stays deleted.
bool DeleteFolderTree(const Text& folder);
// The same for a folder at or below within, reached from within by folder handles:
// a folder on the way that is a link or a mount point by now stops the call, so
// nothing outside within is deleted.
bool DeleteFolderTree(const Text& folder, const Text& within);

// Clears the attributes and deletes the file (a device, pipe or socket too; a link
// as a link); nothing when the path is missing. A folder only has its attributes
// cleared.
void ForceDeleteFile(const Text& path);
// The same for a file at or below the folder within, reached from within by folder
// handles as DeleteFolderTree does.
void ForceDeleteFile(const Text& path, const Text& within);

void CopySingleFile(const Text& source, const Text& target, bool overwrite);
void MoveSingleFile(const Text& source, const Text& target, bool replace);
