// Whether a path names a link or a mount point: the folder tools never enter one
// that is named as their start folder, so a deletion stays inside that folder.
#pragma once

#include "platform/text.h"

bool IsLinkOrMountPoint(const Text& path);
// Whether a path names a symbolic link (a mount point is not one: a start folder
// that is a mount point is walked as a drive root is).
bool IsLink(const Text& path);

// Whether a path below the folder root is reached through a link or a mount point:
// the root itself is a link, or a folder between it and the path is a link or a
// mount point (a folder of the tree replaced by one after the tree was listed).
// False for a path not below root.
bool ReachedThroughLink(const Text& root, const Text& path);
