// Whether a path names a link or a mount point: the folder tools never enter one
// that is named as their start folder, so a deletion stays inside that folder.
#pragma once

#include "platform/text.h"

bool IsLinkOrMountPoint(const Text& path);
