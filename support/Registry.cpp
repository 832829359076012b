// The six registry operations with their shared module state: each resolves its
// root and key path, opens the key, does its one job and closes the key again.
#include "support/Registry.h"

#include <string>

#include "platform/registry.h"
#include "support/ProgramState.h"

std::int16_t RegErrorCode = 0;

namespace {

constexpr win::DWORD kEnumBufferSize = 255;
// A value name may hold up to 16383 characters; names and data longer than the
// buffers are fetched whole so that they never read as the end of the values.
constexpr win::DWORD kLongestValueName = 16384;

win::HKEY RegKeyHandle = 0;
Text EnumNameBuffer;
std::string EnumDataBuffer;
win::DWORD EnumNameSize = kEnumBufferSize;
win::DWORD EnumDataSize = kEnumBufferSize;
std::int32_t EnumValueType = -1;
std::int32_t EnumIndex = -1;
// Whether the last enumeration call delivered a value.
bool EnumDelivered = false;

void SetRegError(std::int16_t code) { RegErrorCode = code; }
void SetFirstRegError(std::int16_t code) {
  if (RegErrorCode == 0) SetRegError(code);
}

std::uint32_t ResolveRootKey(std::uint32_t root) {
  if (root != 0) return root;
  if (RegDefaultRoot != 0) return RegDefaultRoot;
  if (RegErrorCode == 0) SetRegError(2);
  return 0;
}

Text ResolveKeyPath(const Text& keyPath) {
  Text path = keyPath.empty() ? RegDefaultPath : keyPath;
  if (path.empty() && RegErrorCode == 0) SetRegError(5);
  return path;
}

Text ResolveValueName(const Text& name) { return name; }

win::DWORD ResolveValueType(std::int32_t type) { return type == 0 ? win::REG_SZ : static_cast<win::DWORD>(type); }

void ResetEnumBuffers() {
  EnumNameSize = kEnumBufferSize;
  EnumDataSize = kEnumBufferSize;
  EnumNameBuffer.assign(kEnumBufferSize, u' ');
  EnumDataBuffer.assign(EnumNameBuffer.size(), ' ');
  EnumValueType = -1;
  EnumIndex = -1;
  EnumDelivered = false;
}

// One enumeration call into the module buffers at EnumIndex; a value too long for
// the buffers is asked for again with buffers of its size.
void EnumerateOne() {
  win::DWORD nameCapacity = EnumNameSize;
  win::DWORD dataCapacity = EnumDataSize;
  for (int attempt = 0; attempt < 4; ++attempt) {
    win::DWORD nameSize = nameCapacity;
    win::DWORD dataSize = dataCapacity;
    win::DWORD type = 0;
    if (EnumNameBuffer.size() < nameCapacity) EnumNameBuffer.resize(nameCapacity, u' ');
    if (EnumDataBuffer.size() < dataCapacity) EnumDataBuffer.resize(dataCapacity, ' ');
    win::LONG rc = win::RegEnumValueA(RegKeyHandle, static_cast<win::DWORD>(EnumIndex), EnumNameBuffer.data(),
                                      &nameSize, nullptr, &type,
                                      reinterpret_cast<unsigned char*>(EnumDataBuffer.data()), &dataSize);
    if (rc == win::ERROR_SUCCESS) {
      EnumNameSize = nameSize;
      EnumDataSize = dataSize;
      EnumValueType = static_cast<std::int32_t>(type);
      EnumDelivered = true;
      return;
    }
    if (rc != win::ERROR_MORE_DATA) return;
    if (attempt == 3) SetFirstRegError(4);  // still growing: taken as a failed step
    if (nameSize == nameCapacity && nameCapacity < kLongestValueName) {
      nameCapacity = kLongestValueName;  // the name did not fit
    } else {
      dataCapacity = dataSize;  // the data did not fit: dataSize is what it needs
    }
  }
}

// The received name and data as texts.
Text ReceivedName() { return EnumNameBuffer.substr(0, EnumNameSize); }
Text ReceivedData() {
  Text data = cp::FromAnsi(std::string_view(EnumDataBuffer).substr(0, EnumDataSize));
  if (!data.empty() && data.back() == u'\0') data.pop_back();
  return data;
}

bool OpenForReading(std::uint32_t root, const Text& path) {
  return win::RegOpenKeyA(root, path, &RegKeyHandle) == win::ERROR_SUCCESS;
}
bool OpenWithCreation(std::uint32_t root, const Text& path) {
  return win::RegCreateKeyA(root, path, &RegKeyHandle) == win::ERROR_SUCCESS;
}
void CloseKey() {
  win::RegCloseKey(RegKeyHandle);
  RegKeyHandle = 0;
}

// Common frame, steps 1 and 2; false when the root or the path cannot be resolved.
bool Resolve(std::uint32_t root, const Text& keyPath, std::uint32_t& rootOut, Text& pathOut) {
  SetRegError(0);
  rootOut = ResolveRootKey(root);
  pathOut = ResolveKeyPath(keyPath);
  return rootOut != 0 && !pathOut.empty();
}

Text EnumerateAt(std::uint32_t root, const Text& keyPath, std::int16_t index, bool wantData) {
  std::uint32_t r;
  Text path;
  if (!Resolve(root, keyPath, r, path)) return Text();
  if (!OpenForReading(r, path)) {
    SetFirstRegError(-1);
    return Text();
  }
  ResetEnumBuffers();
  EnumIndex = index;
  EnumerateOne();
  Text result;
  if (EnumDelivered) result = wantData ? ReceivedData() : ReceivedName();
  CloseKey();
  if (!EnumDelivered) SetFirstRegError(-1);
  return result;
}

}  // namespace

void DeleteRegKey(std::uint32_t root, const Text& keyPath) {
  SetRegError(0);
  Text path = ResolveKeyPath(keyPath);
  std::uint32_t r = ResolveRootKey(root);
  if (r == 0 || path.empty()) return;
  std::size_t last = path.rfind(u'\\');
  Text parent = last == Text::npos ? Text() : path.substr(0, last);
  Text name = last == Text::npos ? path : path.substr(last + 1);
  // A refused open is no failure of this operation: without write access nothing
  // changes and the code stays 0.
  if (!OpenWithCreation(r, parent)) return;
  win::RegDeleteKeyA(RegKeyHandle, name);
  CloseKey();
}

void SetRegValue(std::uint32_t root, const Text& keyPath, const Text& valueName, const Text& text,
                 std::int32_t valueType) {
  std::uint32_t r;
  Text path;
  if (!Resolve(root, keyPath, r, path)) return;
  if (!OpenWithCreation(r, path)) return;
  std::string bytes = cp::ToAnsi(text);
  bytes.push_back('\0');
  win::RegSetValueExA(RegKeyHandle, ResolveValueName(valueName), 0, ResolveValueType(valueType), bytes.data(),
                      static_cast<win::DWORD>(bytes.size()));
  CloseKey();
}

Text GetRegValue(std::uint32_t root, const Text& keyPath, const Text& valueName) {
  std::uint32_t r;
  Text path;
  if (!Resolve(root, keyPath, r, path)) return Text();
  // One connection and one snapshot for the whole walk, not one per value.
  win::RegTransaction walk(false);
  if (!OpenForReading(r, path)) {
    SetFirstRegError(-1);
    return Text();
  }
  Text wanted = ResolveValueName(valueName);
  Text result;
  for (std::int32_t index = 0;; ++index) {
    ResetEnumBuffers();
    EnumIndex = index;
    EnumerateOne();
    if (!EnumDelivered) {
      SetFirstRegError(-1);
      break;
    }
    if (ReceivedName() == wanted) {
      result = ReceivedData();
      break;
    }
    if (index == INT32_MAX) break;
  }
  CloseKey();
  return result;
}

void DeleteRegValue(std::uint32_t root, const Text& keyPath, const Text& valueName) {
  std::uint32_t r;
  Text path;
  if (!Resolve(root, keyPath, r, path)) return;
  if (!OpenWithCreation(r, path)) return;
  win::RegDeleteValueA(RegKeyHandle, ResolveValueName(valueName));
  CloseKey();
}

Text EnumRegValueName(std::uint32_t root, const Text& keyPath, std::int16_t index) {
  return EnumerateAt(root, keyPath, index, false);
}

Text EnumRegValueData(std::uint32_t root, const Text& keyPath, std::int16_t index) {
  return EnumerateAt(root, keyPath, index, true);
}
