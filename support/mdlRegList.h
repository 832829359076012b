// Remembered lists kept in the registry: one key per list, one string value per
// entry whose name and data are the entry text, in the order written.
#pragma once

#include <cstdint>

#include "platform/text.h"
#include "platform/ui/forms.h"
#include "support/Collection.h"

// Replaces values and names with lists read from the key: values holds the data
// under "k" & trimmed name, names the trimmed names under "k" & data.
void LoadCollectionFromRegistry(std::uint32_t root, const Text& keyPath, Collection& values, Collection& names);
// Clears the key and writes the items of values, named by names when both hold the
// same number of items (at least one), else k000001, k000002, ...
void SaveCollectionToRegistry(std::uint32_t root, const Text& keyPath, const Collection& values,
                              const Collection& names);
// Appends the entries of the "Doubles Pattern List" key to the control's list,
// whatever key is given.
void LoadListFromRegistry(ui::ListControl& control, std::uint32_t root, const Text& keyPath);
// Clears the key and writes the control's text first, then its items.
void SaveListToRegistry(const ui::ListControl& control, std::uint32_t root, const Text& keyPath);
