// The emulated Windows registry: the advapi32 calls the program uses, over one
// SQLite database in the prefix. Calls return Windows' error codes and never throw.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/kernel.h"
#include "platform/text.h"

namespace win {

using HKEY = std::uint32_t;
using LONG = std::int32_t;

inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

// Registry results besides the general codes of kernel.h.
inline constexpr DWORD ERROR_BAD_PATHNAME = 161;
inline constexpr DWORD ERROR_BUSY = 170;
inline constexpr DWORD ERROR_REGISTRY_CORRUPT = 1015;
inline constexpr DWORD ERROR_REGISTRY_IO_FAILED = 1016;
inline constexpr DWORD ERROR_KEY_DELETED = 1018;

// Key paths are relative to the key given, components separated by "\", no
// leading "\". Key and value names cross the calls through the ANSI page (a
// character the page lacks arrives as its substitute), end at a NUL character,
// compare without regard to case and keep the case they were created with.
//
// RegOpenKeyA opens an existing key for reading and writing; an empty path gives
// the key itself (a predefined root comes back as that root). Nothing is created.
LONG RegOpenKeyA(HKEY key, const Text& subKey, HKEY* result);
// RegCreateKeyA opens the key, creating it and every missing key above it. Without
// write access to the root it fails with ERROR_ACCESS_DENIED, also for a key that
// exists, as for a user without administrative rights.
LONG RegCreateKeyA(HKEY key, const Text& subKey, HKEY* result);
// Closing a predefined root is allowed and does nothing.
LONG RegCloseKey(HKEY key);

// Stores the bytes as given (the terminating NUL of a string is the caller's);
// the empty name is the key's unnamed value. A new value goes after the key's
// values in enumeration order; a value of the same name keeps its place.
LONG RegSetValueExA(HKEY key, const Text& valueName, DWORD reserved, DWORD type, const void* data,
                    DWORD length);

// Values in creation order. *valueNameLength: in, the buffer's size in characters
// with room for the NUL; out, the name's length without it. *dataLength: in, the
// buffer's size in bytes; out, the data's length. Past the last value:
// ERROR_NO_MORE_ITEMS and nothing written. A name that does not fit: ERROR_MORE_DATA
// and nothing written (lengths unchanged). Data that does not fit: ERROR_MORE_DATA,
// the name and type delivered and *dataLength set to the size needed. A null data
// buffer with a length asks for the size only. type and dataLength may be null.
LONG RegEnumValueA(HKEY key, DWORD index, char16_t* valueName, DWORD* valueNameLength, DWORD* reserved,
                   DWORD* type, unsigned char* data, DWORD* dataLength);

// The value of that name (without regard to case); ERROR_FILE_NOT_FOUND when the
// key has none. Data lengths as for RegEnumValueA.
LONG RegQueryValueExA(HKEY key, const Text& valueName, DWORD* reserved, DWORD* type, unsigned char* data,
                      DWORD* dataLength);

// Subkey names, ordered without regard to case. cchName counts the NUL.
LONG RegEnumKeyA(HKEY key, DWORD index, char16_t* name, DWORD cchName);

LONG RegDeleteValueA(HKEY key, const Text& valueName);
// On the NT family a key that still has subkeys is not deleted (ERROR_ACCESS_DENIED);
// the 9x family deletes the whole tree.
LONG RegDeleteKeyA(HKEY key, const Text& subKey);

}  // namespace win

namespace win {

// Groups the registry calls made while it lives into one transaction of the
// database: other processes see all of them or none, a process killed inside it
// changes nothing, and the calls share one connection. A writing group takes the
// database's write lock at once, so two groups never interleave; if the lock
// cannot be had, the group's writes fail and change nothing. Groups nest (only the
// outermost counts); a group not committed is rolled back when it ends.
class RegTransaction {
 public:
  explicit RegTransaction(bool write);
  ~RegTransaction();
  RegTransaction(const RegTransaction&) = delete;
  RegTransaction& operator=(const RegTransaction&) = delete;
  // True when everything written inside reached the database (or nothing was).
  bool Commit();

 private:
  bool outermost_ = false;
  bool done_ = false;
};

}  // namespace win
