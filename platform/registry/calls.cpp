// The advapi32 registry calls over the database: key handles, paths, values in
// creation order, Windows' answers for short buffers and refused writes.
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/registry/admin.h"
#include "platform/registry/store.h"

namespace {

using regstore::Connection;
using regstore::Session;
using win::DWORD;
using win::HKEY;
using win::LONG;

constexpr std::size_t kMaxKeyName = 255;
constexpr std::size_t kMaxValueName = 16383;

struct OpenKey {
  HKEY root = 0;
  std::int64_t id = 0;
};

std::mutex& CallMutex() {
  static std::mutex m;
  return m;
}

std::map<HKEY, OpenKey>& Handles() {
  static std::map<HKEY, OpenKey> h;
  return h;
}

HKEY NewHandle(const OpenKey& key) {
  static HKEY next = 0x100;
  auto& h = Handles();
  do {
    next += 4;
    if (next >= 0x7FFFFF00u) next = 0x100;
  } while (h.count(next));
  h[next] = key;
  return next;
}

bool Lookup(HKEY key, OpenKey& out) {
  if (regstore::IsRoot(key)) {
    out = {key, regstore::RootKeyId(key)};
    return true;
  }
  auto it = Handles().find(key);
  if (it == Handles().end()) return false;
  out = it->second;
  return true;
}

// A name as it arrives through an ANSI call: cut at NUL, through the code page.
Text AnsiName(const Text& name) {
  std::size_t nul = name.find(u'\0');
  return cp::ThroughAnsi(nul == Text::npos ? TextView(name) : TextView(name).substr(0, nul));
}

std::string Utf8(const Text& t) { return cp::ToUtf8(t); }
std::string Folded(const Text& t) { return cp::ToUtf8(vb::UCase(t)); }

DWORD SplitPath(const Text& subKey, std::vector<Text>& parts) {
  parts.clear();
  Text path = AnsiName(subKey);
  if (!path.empty() && path.front() == u'\\') return win::ERROR_BAD_PATHNAME;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(u'\\', start);
    if (end == Text::npos) end = path.size();
    if (end > start) {
      if (end - start > kMaxKeyName) return win::ERROR_INVALID_PARAMETER;
      parts.push_back(path.substr(start, end - start));
    }
    start = end + 1;
  }
  return win::ERROR_SUCCESS;
}

void BindText(sqlite3_stmt* st, int index, const std::string& s) {
  sqlite3_bind_text(st, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// The key's generation (changes whenever a value is added or removed); false when
// the key no longer exists.
bool KeyGeneration(Connection& c, std::int64_t id, std::int64_t& gen, DWORD& error) {
  sqlite3_stmt* st = c.Prepare("SELECT gen FROM keys WHERE id = ?1");
  if (!st) {
    error = regstore::ErrorFromSqlite(c, sqlite3_errcode(c.db));
    return false;
  }
  sqlite3_bind_int64(st, 1, id);
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    gen = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
    return true;
  }
  sqlite3_reset(st);
  error = rc == SQLITE_DONE ? win::ERROR_KEY_DELETED : regstore::ErrorFromSqlite(c, rc);
  return false;
}

// The child of a key by name; 0 when absent, -1 on a database failure.
std::int64_t FindChild(Connection& c, std::int64_t parent, const Text& name, DWORD& error) {
  sqlite3_stmt* st = c.Prepare("SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
  if (!st) {
    error = regstore::ErrorFromSqlite(c, sqlite3_errcode(c.db));
    return -1;
  }
  sqlite3_bind_int64(st, 1, parent);
  BindText(st, 2, Folded(name));
  int rc = sqlite3_step(st);
  std::int64_t id = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
  sqlite3_reset(st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    error = regstore::ErrorFromSqlite(c, rc);
    return -1;
  }
  return id;
}

std::int64_t AddChild(Connection& c, std::int64_t parent, const Text& name, DWORD& error) {
  sqlite3_stmt* st = c.Prepare("INSERT INTO keys(parent, name, folded) VALUES (?1, ?2, ?3)");
  if (!st) {
    error = regstore::ErrorFromSqlite(c, sqlite3_errcode(c.db));
    return -1;
  }
  sqlite3_bind_int64(st, 1, parent);
  BindText(st, 2, Utf8(name));
  BindText(st, 3, Folded(name));
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) {
    error = regstore::ErrorFromSqlite(c, rc);
    return -1;
  }
  return sqlite3_last_insert_rowid(c.db);
}

// Walks (and with create, makes) the path below an open key.
LONG OpenPath(HKEY key, const Text& subKey, HKEY* result, bool create) {
  if (!result) return win::ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(CallMutex());
  OpenKey base;
  if (!Lookup(key, base)) return win::ERROR_INVALID_HANDLE;
  std::vector<Text> parts;
  if (DWORD e = SplitPath(subKey, parts)) return static_cast<LONG>(e);
  if (create && !host::RegistryRootWritable(base.root)) return win::ERROR_ACCESS_DENIED;
  Session s;
  if (!s.get()) return static_cast<LONG>(s.error());
  Connection& c = *s.get();
  DWORD error = 0;
  std::int64_t gen = 0;
  if (!KeyGeneration(c, base.id, gen, error)) return static_cast<LONG>(error);
  if (parts.empty()) {
    *result = regstore::IsRoot(key) ? key : NewHandle(base);
    return win::ERROR_SUCCESS;
  }
  std::int64_t id = base.id;
  std::size_t i = 0;
  for (; i < parts.size(); ++i) {
    std::int64_t child = FindChild(c, id, parts[i], error);
    if (child < 0) return static_cast<LONG>(error);
    if (child == 0) break;
    id = child;
  }
  if (i < parts.size()) {
    if (!create) return win::ERROR_FILE_NOT_FOUND;
    if (!s.CanWrite()) return win::ERROR_ACCESS_DENIED;
    regstore::WriteScope scope(c);
    if (!scope.ok()) return win::ERROR_BUSY;
    // Another process may have made part of the path meanwhile: walk again.
    id = base.id;
    for (const Text& part : parts) {
      std::int64_t child = FindChild(c, id, part, error);
      if (child == 0) child = AddChild(c, id, part, error);
      if (child < 0) return static_cast<LONG>(error);
      id = child;
    }
    if (DWORD e = scope.Commit()) return static_cast<LONG>(e);
  }
  *result = NewHandle({base.root, id});
  return win::ERROR_SUCCESS;
}

struct ValueRow {
  Text name;
  DWORD type = 0;
  std::string data;
};

ValueRow RowFrom(sqlite3_stmt* st) {
  ValueRow row;
  const unsigned char* n = sqlite3_column_text(st, 0);
  row.name = cp::FromUtf8(n ? reinterpret_cast<const char*>(n) : "");
  row.type = static_cast<DWORD>(sqlite3_column_int64(st, 1));
  const void* d = sqlite3_column_blob(st, 2);
  int len = sqlite3_column_bytes(st, 2);
  if (d && len > 0) row.data.assign(static_cast<const char*>(d), static_cast<std::size_t>(len));
  return row;
}

// Positions of a key's values, kept while the key's generation stands so that
// enumerating a long key costs one lookup per value.
struct OrderCache {
  std::string instance;
  std::uint64_t rollbacks = 0;
  std::int64_t id = 0;
  std::int64_t gen = -1;
  std::vector<std::int64_t> seqs;
};
OrderCache& TheOrderCache() {
  static OrderCache cache;
  return cache;
}

// The value at an index; false with ERROR_NO_MORE_ITEMS past the last one.
bool ValueAt(Connection& c, std::int64_t id, std::int64_t gen, DWORD index, ValueRow& row, DWORD& error) {
  OrderCache& cache = TheOrderCache();
  // A generation seen inside a change that was rolled back may be reached again
  // by other changes: the positions are taken afresh after any rollback.
  bool cached = cache.instance == c.instance && cache.rollbacks == regstore::RollbackCount() && cache.id == id &&
                cache.gen == gen;
  if (!cached && index >= 32) {
    sqlite3_stmt* all = c.Prepare("SELECT seq FROM vals WHERE key = ?1 ORDER BY seq");
    if (!all) {
      error = regstore::ErrorFromSqlite(c, sqlite3_errcode(c.db));
      return false;
    }
    sqlite3_bind_int64(all, 1, id);
    std::vector<std::int64_t> seqs;
    int rc;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) seqs.push_back(sqlite3_column_int64(all, 0));
    sqlite3_reset(all);
    if (rc != SQLITE_DONE) {
      error = regstore::ErrorFromSqlite(c, rc);
      return false;
    }
    cache = {c.instance, regstore::RollbackCount(), id, gen, std::move(seqs)};
    cached = true;
  }
  sqlite3_stmt* st;
  if (cached) {
    if (index >= cache.seqs.size()) {
      error = win::ERROR_NO_MORE_ITEMS;
      return false;
    }
    st = c.Prepare("SELECT name, type, data FROM vals WHERE key = ?1 AND seq = ?2");
    if (st) {
      sqlite3_bind_int64(st, 1, id);
      sqlite3_bind_int64(st, 2, cache.seqs[index]);
    }
  } else {
    st = c.Prepare("SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY seq LIMIT 1 OFFSET ?2");
    if (st) {
      sqlite3_bind_int64(st, 1, id);
      sqlite3_bind_int64(st, 2, index);
    }
  }
  if (!st) {
    error = regstore::ErrorFromSqlite(c, sqlite3_errcode(c.db));
    return false;
  }
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    row = RowFrom(st);
    sqlite3_reset(st);
    return true;
  }
  sqlite3_reset(st);
  error = rc == SQLITE_DONE ? win::ERROR_NO_MORE_ITEMS : regstore::ErrorFromSqlite(c, rc);
  return false;
}

// Hands data to a caller's buffer as the calls do: the size alone for a null
// buffer, ERROR_MORE_DATA and the size needed when it does not fit.
LONG DeliverData(const ValueRow& row, DWORD* type, unsigned char* data, DWORD* dataLength) {
  if (type) *type = row.type;
  if (!dataLength) return data ? win::ERROR_INVALID_PARAMETER : win::ERROR_SUCCESS;
  DWORD size = static_cast<DWORD>(row.data.size());
  if (data) {
    if (*dataLength < size) {
      *dataLength = size;
      return win::ERROR_MORE_DATA;
    }
    // The value's bytes as stored: data is a byte buffer, not a string.
    if (size) std::memcpy(data, row.data.data(), size);  // NOLINT(bugprone-not-null-terminated-result)
  }
  *dataLength = size;
  return win::ERROR_SUCCESS;
}

// The common start of a call on an open key: its record and a live connection.
struct KeyCall {
  OpenKey key;
  Session session;
  std::int64_t gen = 0;
  LONG error = 0;
  explicit KeyCall(HKEY handle) {
    if (!Lookup(handle, key)) {
      error = win::ERROR_INVALID_HANDLE;
      return;
    }
    if (!session.get()) {
      error = static_cast<LONG>(session.error());
      return;
    }
    DWORD e = 0;
    if (!KeyGeneration(*session.get(), key.id, gen, e)) error = static_cast<LONG>(e);
  }
};

LONG BumpGeneration(Connection& c, std::int64_t id) {
  sqlite3_stmt* st = c.Prepare("UPDATE keys SET gen = gen + 1 WHERE id = ?1");
  if (!st) return static_cast<LONG>(regstore::ErrorFromSqlite(c, sqlite3_errcode(c.db)));
  sqlite3_bind_int64(st, 1, id);
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  return rc == SQLITE_DONE ? 0 : static_cast<LONG>(regstore::ErrorFromSqlite(c, rc));
}

bool RunsAs9x() {
  win::OSVERSIONINFO info;
  return win::GetVersionExA(info) && info.dwPlatformId == win::VER_PLATFORM_WIN32_WINDOWS;
}

}  // namespace

namespace win {

LONG RegOpenKeyA(HKEY key, const Text& subKey, HKEY* result) { return OpenPath(key, subKey, result, false); }

LONG RegCreateKeyA(HKEY key, const Text& subKey, HKEY* result) { return OpenPath(key, subKey, result, true); }

LONG RegCloseKey(HKEY key) {
  std::lock_guard<std::mutex> lock(CallMutex());
  if (regstore::IsRoot(key)) return ERROR_SUCCESS;
  return Handles().erase(key) ? ERROR_SUCCESS : static_cast<LONG>(ERROR_INVALID_HANDLE);
}

LONG RegSetValueExA(HKEY key, const Text& valueName, DWORD reserved, DWORD type, const void* data, DWORD length) {
  if (reserved != 0 || (!data && length > 0)) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(CallMutex());
  KeyCall call(key);
  if (call.error) return call.error;
  if (!host::RegistryRootWritable(call.key.root) || !call.session.CanWrite()) return ERROR_ACCESS_DENIED;
  Text name = AnsiName(valueName);
  if (name.size() > kMaxValueName) return ERROR_INVALID_PARAMETER;
  Connection& c = *call.session.get();
  regstore::WriteScope scope(c);
  if (!scope.ok()) return ERROR_BUSY;
  std::string folded = Folded(name);
  sqlite3_stmt* upd = c.Prepare("UPDATE vals SET type = ?3, data = ?4 WHERE key = ?1 AND folded = ?2");
  if (!upd) return static_cast<LONG>(regstore::ErrorFromSqlite(c, sqlite3_errcode(c.db)));
  sqlite3_bind_int64(upd, 1, call.key.id);
  BindText(upd, 2, folded);
  sqlite3_bind_int64(upd, 3, type);
  sqlite3_bind_blob(upd, 4, length ? data : "", static_cast<int>(length), SQLITE_TRANSIENT);
  int rc = sqlite3_step(upd);
  sqlite3_reset(upd);
  if (rc != SQLITE_DONE) return static_cast<LONG>(regstore::ErrorFromSqlite(c, rc));
  if (sqlite3_changes(c.db) == 0) {
    sqlite3_stmt* ins = c.Prepare(
        "INSERT INTO vals(key, seq, name, folded, type, data)"
        " VALUES (?1, (SELECT COALESCE(MAX(seq), 0) + 1 FROM vals WHERE key = ?1), ?2, ?3, ?4, ?5)");
    if (!ins) return static_cast<LONG>(regstore::ErrorFromSqlite(c, sqlite3_errcode(c.db)));
    sqlite3_bind_int64(ins, 1, call.key.id);
    BindText(ins, 2, Utf8(name));
    BindText(ins, 3, folded);
    sqlite3_bind_int64(ins, 4, type);
    sqlite3_bind_blob(ins, 5, length ? data : "", static_cast<int>(length), SQLITE_TRANSIENT);
    rc = sqlite3_step(ins);
    sqlite3_reset(ins);
    if (rc != SQLITE_DONE) return static_cast<LONG>(regstore::ErrorFromSqlite(c, rc));
    if (LONG e = BumpGeneration(c, call.key.id)) return e;
  }
  return static_cast<LONG>(scope.Commit());
}

LONG RegEnumValueA(HKEY key, DWORD index, char16_t* valueName, DWORD* valueNameLength, DWORD* reserved, DWORD* type,
                   unsigned char* data, DWORD* dataLength) {
  if (!valueName || !valueNameLength || (reserved && *reserved != 0)) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(CallMutex());
  KeyCall call(key);
  if (call.error) return call.error;
  ValueRow row;
  DWORD error = 0;
  if (!ValueAt(*call.session.get(), call.key.id, call.gen, index, row, error)) return static_cast<LONG>(error);
  if (row.name.size() + 1 > *valueNameLength) return ERROR_MORE_DATA;
  std::copy(row.name.begin(), row.name.end(), valueName);
  valueName[row.name.size()] = u'\0';
  *valueNameLength = static_cast<DWORD>(row.name.size());
  return DeliverData(row, type, data, dataLength);
}

LONG RegQueryValueExA(HKEY key, const Text& valueName, DWORD* reserved, DWORD* type, unsigned char* data,
                      DWORD* dataLength) {
  if (reserved && *reserved != 0) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(CallMutex());
  KeyCall call(key);
  if (call.error) return call.error;
  Connection& c = *call.session.get();
  sqlite3_stmt* st = c.Prepare("SELECT name, type, data FROM vals WHERE key = ?1 AND folded = ?2");
  if (!st) return static_cast<LONG>(regstore::ErrorFromSqlite(c, sqlite3_errcode(c.db)));
  sqlite3_bind_int64(st, 1, call.key.id);
  BindText(st, 2, Folded(AnsiName(valueName)));
  int rc = sqlite3_step(st);
  if (rc != SQLITE_ROW) {
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? static_cast<LONG>(ERROR_FILE_NOT_FOUND)
                             : static_cast<LONG>(regstore::ErrorFromSqlite(c, rc));
  }
  ValueRow row = RowFrom(st);
  sqlite3_reset(st);
  return DeliverData(row, type, data, dataLength);
}

LONG RegEnumKeyA(HKEY key, DWORD index, char16_t* name, DWORD cchName) {
  if (!name) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(CallMutex());
  KeyCall call(key);
  if (call.error) return call.error;
  Connection& c = *call.session.get();
  sqlite3_stmt* st = c.Prepare("SELECT name FROM keys WHERE parent = ?1 ORDER BY folded LIMIT 1 OFFSET ?2");
  if (!st) return static_cast<LONG>(regstore::ErrorFromSqlite(c, sqlite3_errcode(c.db)));
  sqlite3_bind_int64(st, 1, call.key.id);
  sqlite3_bind_int64(st, 2, index);
  int rc = sqlite3_step(st);
  if (rc != SQLITE_ROW) {
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? static_cast<LONG>(ERROR_NO_MORE_ITEMS)
                             : static_cast<LONG>(regstore::ErrorFromSqlite(c, rc));
  }
  const unsigned char* n = sqlite3_column_text(st, 0);
  Text text = cp::FromUtf8(n ? reinterpret_cast<const char*>(n) : "");
  sqlite3_reset(st);
  if (text.size() + 1 > cchName) return ERROR_MORE_DATA;
  std::copy(text.begin(), text.end(), name);
  name[text.size()] = u'\0';
  return ERROR_SUCCESS;
}

LONG RegDeleteValueA(HKEY key, const Text& valueName) {
  std::lock_guard<std::mutex> lock(CallMutex());
  KeyCall call(key);
  if (call.error) return call.error;
  if (!host::RegistryRootWritable(call.key.root) || !call.session.CanWrite()) return ERROR_ACCESS_DENIED;
  Connection& c = *call.session.get();
  regstore::WriteScope scope(c);
  if (!scope.ok()) return ERROR_BUSY;
  sqlite3_stmt* st = c.Prepare("DELETE FROM vals WHERE key = ?1 AND folded = ?2");
  if (!st) return static_cast<LONG>(regstore::ErrorFromSqlite(c, sqlite3_errcode(c.db)));
  sqlite3_bind_int64(st, 1, call.key.id);
  BindText(st, 2, Folded(AnsiName(valueName)));
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) return static_cast<LONG>(regstore::ErrorFromSqlite(c, rc));
  if (sqlite3_changes(c.db) == 0) return ERROR_FILE_NOT_FOUND;
  if (LONG e = BumpGeneration(c, call.key.id)) return e;
  return static_cast<LONG>(scope.Commit());
}

LONG RegDeleteKeyA(HKEY key, const Text& subKey) {
  std::lock_guard<std::mutex> lock(CallMutex());
  std::vector<Text> parts;
  if (DWORD e = SplitPath(subKey, parts)) return static_cast<LONG>(e);
  if (parts.empty()) return ERROR_INVALID_PARAMETER;
  KeyCall call(key);
  if (call.error) return call.error;
  Connection& c = *call.session.get();
  DWORD error = 0;
  std::int64_t id = call.key.id;
  for (const Text& part : parts) {
    id = FindChild(c, id, part, error);
    if (id < 0) return static_cast<LONG>(error);
    if (id == 0) return ERROR_FILE_NOT_FOUND;
  }
  if (!host::RegistryRootWritable(call.key.root) || !call.session.CanWrite()) return ERROR_ACCESS_DENIED;
  regstore::WriteScope scope(c);
  if (!scope.ok()) return ERROR_BUSY;
  if (!RunsAs9x()) {
    sqlite3_stmt* has = c.Prepare("SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
    if (!has) return static_cast<LONG>(regstore::ErrorFromSqlite(c, sqlite3_errcode(c.db)));
    sqlite3_bind_int64(has, 1, id);
    int rc = sqlite3_step(has);
    sqlite3_reset(has);
    if (rc == SQLITE_ROW) return ERROR_ACCESS_DENIED;
    if (rc != SQLITE_DONE) return static_cast<LONG>(regstore::ErrorFromSqlite(c, rc));
  }
  static const char* const kDelete[] = {
      "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN t ON k.parent = t.id)"
      " DELETE FROM vals WHERE key IN t",
      "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN t ON k.parent = t.id)"
      " DELETE FROM keys WHERE id IN t",
  };
  for (const char* sql : kDelete) {
    sqlite3_stmt* st = c.Prepare(sql);
    if (!st) return static_cast<LONG>(regstore::ErrorFromSqlite(c, sqlite3_errcode(c.db)));
    sqlite3_bind_int64(st, 1, id);
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) return static_cast<LONG>(regstore::ErrorFromSqlite(c, rc));
  }
  return static_cast<LONG>(scope.Commit());
}

}  // namespace win

namespace host {

std::optional<Text> ReadRegistryString(win::HKEY root, const Text& keyPath, const Text& valueName) {
  win::HKEY key = 0;
  if (win::RegOpenKeyA(root, keyPath, &key) != win::ERROR_SUCCESS) return std::nullopt;
  win::DWORD type = 0, size = 0;
  std::optional<Text> result;
  if (win::RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size) == win::ERROR_SUCCESS) {
    std::string bytes(size, '\0');
    if (win::RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<unsigned char*>(bytes.data()),
                              &size) == win::ERROR_SUCCESS) {
      bytes.resize(size);
      if (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
      result = cp::FromAnsi(bytes);
    }
  }
  win::RegCloseKey(key);
  return result;
}

Text RegistryRootName(win::HKEY root) {
  switch (root) {
    case win::HKEY_CLASSES_ROOT: return u"HKEY_CLASSES_ROOT";
    case win::HKEY_CURRENT_USER: return u"HKEY_CURRENT_USER";
    case win::HKEY_LOCAL_MACHINE: return u"HKEY_LOCAL_MACHINE";
    default: return Text();
  }
}

std::optional<win::HKEY> RegistryRootFromName(const Text& name) {
  Text n = vb::UCase(name);
  if (n == u"HKEY_CLASSES_ROOT" || n == u"HKCR") return win::HKEY_CLASSES_ROOT;
  if (n == u"HKEY_CURRENT_USER" || n == u"HKCU") return win::HKEY_CURRENT_USER;
  if (n == u"HKEY_LOCAL_MACHINE" || n == u"HKLM") return win::HKEY_LOCAL_MACHINE;
  return std::nullopt;
}

}  // namespace host
