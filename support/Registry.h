// The registry wrappers: every part of the program reads and writes settings and
// lists through these six operations, each opening its key and closing it again.
#pragma once

#include <cstdint>

#include "platform/text.h"

// Outcome of the running or last operation: 0 no error, -1 nothing found, 2 no
// root, 4 a step failed, 5 no key path or a failed key deletion. The first code
// recorded in an operation stands.
extern std::int16_t RegErrorCode;

// A root of 0 means RegDefaultRoot, an empty key path RegDefaultPath; the empty
// value name is the key's unnamed value; a type of 0 means REG_SZ.
void DeleteRegKey(std::uint32_t root, const Text& keyPath);
void SetRegValue(std::uint32_t root, const Text& keyPath, const Text& valueName, const Text& text,
                 std::int32_t valueType);
// Found by enumerating the key, the name matched exactly (case included).
Text GetRegValue(std::uint32_t root, const Text& keyPath, const Text& valueName);
void DeleteRegValue(std::uint32_t root, const Text& keyPath, const Text& valueName);
// The name or data of the value at the index (from 0); empty past the last value.
Text EnumRegValueName(std::uint32_t root, const Text& keyPath, std::int16_t index);
Text EnumRegValueData(std::uint32_t root, const Text& keyPath, std::int16_t index);
