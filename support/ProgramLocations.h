// Where programs live and how files are opened: the App Paths entries, program
// names normalised for them, and opening a file as a program or with the program
// its file class names.
#pragma once

#include "platform/text.h"

// Cuts the name after its last ".exe", then after its last ".com" (without regard
// to case), and appends ".exe" to a name that is not empty and ends in neither.
void NormalizeExeName(Text& name);
// The App Paths entry of the program with "%SystemRoot%" resolved to the Windows
// folder; empty when there is none.
Text GetAppPath(const Text& name);
// Writes the App Paths entry of the program (key created when missing).
void SetAppPath(const Text& name, const Text& path);
// Starts an existing ".exe" or ".com" file, or the program that the file's class
// opens it with (normal window with focus); nothing is reported.
void RunFile(const Text& path);
