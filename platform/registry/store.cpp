// The registry's SQLite database: opened per call (or per transaction group), WAL
// mode and a busy timeout so that several processes share it, created with the
// entries a fresh Windows installation has, never repaired or overwritten.
#include "platform/registry/store.h"

#include "platform/host/fs.h"
#include "platform/registry/admin.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace regstore {
namespace {

constexpr int kBusyTimeoutMs = 5000;

// Frames of the write-ahead log past which a commit moves the log into the database
// and empties it. Every connection that finds no other one open in its process
// reads the whole log to rebuild its index, and that index forgets what an earlier
// process checkpointed, so SQLite's own checkpoints never let the log start over.
constexpr int kLogFrames = 64;

// Runs after each commit. The checkpoint waits for nobody: with another writer or
// a reader inside the log it does what it can and a later commit tries again.
int AfterCommit(void*, sqlite3* db, const char* name, int frames) {
  if (frames < kLogFrames) return SQLITE_OK;
  sqlite3_busy_timeout(db, 0);
  sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return SQLITE_OK;
}

std::mutex& ReportMutex() {
  static std::mutex m;
  return m;
}

// The running transaction group (one per process; the program has one thread
// that touches the registry).
struct Group {
  int depth = 0;
  std::unique_ptr<Connection> conn;
  bool refused = false;  // the write lock could not be had: writes fail
  bool write = false;
  bool begun = false;  // the group's transaction was opened
  long long changesAtBegin = 0;
};
Group& TheGroup() {
  static Group g;
  return g;
}

const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
    " name TEXT NOT NULL, folded TEXT NOT NULL, gen INTEGER NOT NULL DEFAULT 0, UNIQUE(parent, folded))",
    "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, seq INTEGER NOT NULL, name TEXT NOT NULL,"
    " folded TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, folded),"
    " UNIQUE(key, seq)) WITHOUT ROWID",
    "INSERT OR IGNORE INTO keys(id, parent, name, folded) VALUES"
    " (1, 0, 'HKEY_CLASSES_ROOT', 'HKEY_CLASSES_ROOT'),"
    " (2, 0, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER'),"
    " (3, 0, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE')",
    "INSERT OR IGNORE INTO meta(name, value) VALUES ('format', '1')",
};

struct Seed {
  win::HKEY root;
  const char16_t* path;
  const char16_t* name;
  win::DWORD type;
  const char16_t* text;
  int generation = 1;  // entries added later reach older databases once
};
// The newest generation of the entries below.
constexpr int kSeedGeneration = 2;
// What a fresh installation has and the program reads: file classes of .txt,
// .lnk and .exe, Explorer's App Paths entry and the drive "find" command.
const Seed kSeeds[] = {
    {win::HKEY_CLASSES_ROOT, u".txt", u"", win::REG_SZ, u"txtfile"},
    {win::HKEY_CLASSES_ROOT, u"txtfile", u"", win::REG_SZ, u"Текстовый документ"},
    {win::HKEY_CLASSES_ROOT, u"txtfile\\shell\\open\\command", u"", win::REG_EXPAND_SZ,
     u"%SystemRoot%\\system32\\NOTEPAD.EXE %1"},
    {win::HKEY_CLASSES_ROOT, u".lnk", u"", win::REG_SZ, u"lnkfile"},
    {win::HKEY_CLASSES_ROOT, u"lnkfile", u"", win::REG_SZ, u"Ярлык"},
    {win::HKEY_CLASSES_ROOT, u"lnkfile", u"IsShortcut", win::REG_SZ, u""},
    {win::HKEY_CLASSES_ROOT, u".exe", u"", win::REG_SZ, u"exefile"},
    {win::HKEY_CLASSES_ROOT, u"exefile", u"", win::REG_SZ, u"Приложение"},
    {win::HKEY_CLASSES_ROOT, u"exefile\\shell\\open\\command", u"", win::REG_SZ, u"\"%1\" %*"},
    {win::HKEY_CLASSES_ROOT, u"Drive\\shell\\find\\command", u"", win::REG_EXPAND_SZ,
     u"%SystemRoot%\\Explorer.exe"},
    {win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\explorer.exe", u"",
     win::REG_SZ, u"%SystemRoot%\\explorer.exe"},
    // Batch files, and the verbs that open a text file or a folder.
    {win::HKEY_CLASSES_ROOT, u".bat", u"", win::REG_SZ, u"batfile", 2},
    {win::HKEY_CLASSES_ROOT, u"batfile", u"", win::REG_SZ, u"Пакетный файл MS-DOS", 2},
    {win::HKEY_CLASSES_ROOT, u"batfile\\shell\\open\\command", u"", win::REG_SZ, u"\"%1\" %*", 2},
    {win::HKEY_CLASSES_ROOT, u"batfile\\shell\\edit\\command", u"", win::REG_EXPAND_SZ,
     u"%SystemRoot%\\System32\\NOTEPAD.EXE %1", 2},
    {win::HKEY_CLASSES_ROOT, u"txtfile\\shell\\print\\command", u"", win::REG_EXPAND_SZ,
     u"%SystemRoot%\\system32\\NOTEPAD.EXE /p %1", 2},
    {win::HKEY_CLASSES_ROOT, u"Folder\\shell\\open\\command", u"", win::REG_EXPAND_SZ,
     u"%SystemRoot%\\Explorer.exe /idlist,%I,%L", 2},
    {win::HKEY_CLASSES_ROOT, u"Folder\\shell\\explore\\command", u"", win::REG_SZ,
     u"%SystemRoot%\\Explorer.exe /e,/idlist,%I,%L", 2},
};

std::string Utf8(const Text& t) { return cp::ToUtf8(t); }

// Writes the first-run entries straight into the tables (the calls would check
// write access, which a fresh machine's set-up does not need).
bool WriteSeeds(Connection& c, int after = 0) {
  for (const Seed& s : kSeeds) {
    if (s.generation <= after) continue;
    std::int64_t id = RootKeyId(s.root);
    Text path = s.path;
    std::size_t start = 0;
    while (start <= path.size()) {
      std::size_t end = path.find(u'\\', start);
      if (end == Text::npos) end = path.size();
      Text part = path.substr(start, end - start);
      start = end + 1;
      if (part.empty()) continue;
      sqlite3_stmt* ins = c.Prepare("INSERT OR IGNORE INTO keys(parent, name, folded) VALUES (?1, ?2, ?3)");
      std::string name = Utf8(part), folded = Utf8(vb::UCase(part));
      sqlite3_bind_int64(ins, 1, id);
      sqlite3_bind_text(ins, 2, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 3, folded.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(ins) != SQLITE_DONE) return false;
      sqlite3_stmt* sel = c.Prepare("SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
      sqlite3_bind_int64(sel, 1, id);
      sqlite3_bind_text(sel, 2, folded.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(sel) != SQLITE_ROW) return false;
      id = sqlite3_column_int64(sel, 0);
    }
    std::string data = cp::ToAnsi(s.text);
    data.push_back('\0');
    std::string name = Utf8(s.name), folded = Utf8(vb::UCase(s.name));
    sqlite3_stmt* ins = c.Prepare(
        "INSERT OR IGNORE INTO vals(key, seq, name, folded, type, data)"
        " VALUES (?1, (SELECT COALESCE(MAX(seq), 0) + 1 FROM vals WHERE key = ?1), ?2, ?3, ?4, ?5)");
    sqlite3_bind_int64(ins, 1, id);
    sqlite3_bind_text(ins, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 3, folded.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(ins, 4, s.type);
    sqlite3_bind_blob(ins, 5, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(ins) != SQLITE_DONE) return false;
  }
  return true;
}

std::string NewInstanceId() {
  std::random_device rd;
  std::mt19937_64 gen((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
  char buf[40];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(gen()));
  return buf;
}

// Creates the tables and the first-run entries in an empty database; another
// process doing the same at once is serialised by the write lock.
bool Initialise(Connection& c) {
  sqlite3_stmt* mode = c.Prepare("PRAGMA journal_mode=WAL");
  if (!mode) return false;
  sqlite3_step(mode);
  sqlite3_reset(mode);
  if (!c.Exec("BEGIN IMMEDIATE")) return false;
  bool ok = true;
  for (const char* sql : kSchema) ok = ok && c.Exec(sql);
  if (ok) {
    sqlite3_stmt* seeded = c.Prepare("SELECT 1 FROM meta WHERE name = 'seeded'");
    bool already = seeded && sqlite3_step(seeded) == SQLITE_ROW;
    if (seeded) sqlite3_reset(seeded);
    if (!already) {
      ok = WriteSeeds(c);
      sqlite3_stmt* mark = c.Prepare("INSERT INTO meta(name, value) VALUES ('seeded', ?2), ('instance', ?1)");
      std::string id = NewInstanceId();
      std::string generation = std::to_string(kSeedGeneration);
      ok = ok && mark &&
           (sqlite3_bind_text(mark, 1, id.c_str(), -1, SQLITE_TRANSIENT),
            sqlite3_bind_text(mark, 2, generation.c_str(), -1, SQLITE_TRANSIENT), sqlite3_step(mark) == SQLITE_DONE);
    }
  }
  c.ResetStatements();
  ok = ok && c.Exec("COMMIT");
  if (!ok) c.Exec("ROLLBACK");
  return ok;
}

// Adds the first-run entries of later generations to an older database, once;
// what is there already is never replaced. A database busy now gets them later.
void TopUpSeeds(Connection& c) {
  if (!c.Exec("BEGIN IMMEDIATE")) return;
  sqlite3_stmt* seeded = c.Prepare("SELECT CAST(value AS INTEGER) FROM meta WHERE name = 'seeded'");
  int have = seeded && sqlite3_step(seeded) == SQLITE_ROW ? sqlite3_column_int(seeded, 0) : 0;
  if (seeded) sqlite3_reset(seeded);
  bool ok = true;
  if (have < kSeedGeneration) {
    ok = WriteSeeds(c, have);
    sqlite3_stmt* mark = c.Prepare("INSERT OR REPLACE INTO meta(name, value) VALUES ('seeded', ?1)");
    std::string generation = std::to_string(kSeedGeneration);
    ok = ok && mark &&
         (sqlite3_bind_text(mark, 1, generation.c_str(), -1, SQLITE_TRANSIENT), sqlite3_step(mark) == SQLITE_DONE);
  }
  if (ok && c.Exec("COMMIT")) {
    c.seeded = kSeedGeneration;
    return;
  }
  c.Exec("ROLLBACK");
}

enum class Problem { None, NoPrefix, Damaged, Foreign, Unreadable, Busy };

// Reads the database's identity; Problem::None when it is ours and readable.
Problem ReadIdentity(Connection& c, bool& empty) {
  empty = false;
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(c.db,
                              "SELECT value, (SELECT CAST(value AS INTEGER) FROM meta WHERE name = 'seeded')"
                              " FROM meta WHERE name = 'instance'",
                              -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      const unsigned char* v = sqlite3_column_text(st, 0);
      c.instance = v ? reinterpret_cast<const char*>(v) : "";
      c.seeded = sqlite3_column_int(st, 1);
      sqlite3_finalize(st);
      return Problem::None;
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_DONE) return Problem::Foreign;
  } else {
    sqlite3_finalize(st);
  }
  int code = rc & 0xFF;
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return Problem::Busy;
  if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) return Problem::Damaged;
  if (code == SQLITE_ERROR) {
    // No meta table: an empty database is ours to set up, anything else is not.
    sqlite3_stmt* count = nullptr;
    if (sqlite3_prepare_v2(c.db, "SELECT COUNT(*) FROM sqlite_master", -1, &count, nullptr) != SQLITE_OK) {
      sqlite3_finalize(count);
      return Problem::Damaged;
    }
    int step = sqlite3_step(count);
    bool none = step == SQLITE_ROW && sqlite3_column_int64(count, 0) == 0;
    sqlite3_finalize(count);
    if (step != SQLITE_ROW) return (step & 0xFF) == SQLITE_BUSY ? Problem::Busy : Problem::Damaged;
    if (none) {
      empty = true;
      return Problem::None;
    }
    return Problem::Foreign;
  }
  return Problem::Unreadable;
}

// Reads the identity again where no other process can be half-way through
// setting the database up: under the write lock, or in one snapshot when this
// connection cannot write. A fresh database being created elsewhere otherwise
// shows its tables before the entries that make it ours.
Problem RecheckIdentity(Connection& c, bool& empty) {
  if (c.writable) {
    if (!c.Exec("BEGIN IMMEDIATE")) return Problem::Busy;
  } else {
    sqlite3_stmt* st = nullptr;
    bool begun = c.Exec("BEGIN") &&
                 sqlite3_prepare_v2(c.db, "SELECT COUNT(*) FROM sqlite_master", -1, &st, nullptr) == SQLITE_OK &&
                 sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    if (!begun) {
      c.Exec("ROLLBACK");
      return Problem::Busy;
    }
  }
  Problem p = ReadIdentity(c, empty);
  c.Exec("ROLLBACK");
  return p;
}

// What the database's files looked like when their check last passed: files
// unchanged since then are not checked again by this process.
struct FilesState {
  host::EntryStatus file;
  std::int64_t walSize = -1;
  std::int64_t walSeconds = 0;
  long walNanoseconds = 0;
  bool operator==(const FilesState& o) const {
    return file.device == o.file.device && file.inode == o.file.inode && file.size == o.file.size &&
           file.modifiedSeconds == o.file.modifiedSeconds && file.modifiedNanoseconds == o.file.modifiedNanoseconds &&
           walSize == o.walSize && walSeconds == o.walSeconds && walNanoseconds == o.walNanoseconds;
  }
};

bool StateOf(const std::string& path, FilesState& out) {
  std::optional<host::EntryStatus> file = host::StatusOf(path);
  if (!file) return false;
  out.file = *file;
  if (std::optional<host::EntryStatus> wal = host::StatusOf(path + "-wal")) {
    out.walSize = wal->size;
    out.walSeconds = wal->modifiedSeconds;
    out.walNanoseconds = wal->modifiedNanoseconds;
  }
  return true;
}

std::mutex& CheckedMutex() {
  static std::mutex m;
  return m;
}
std::optional<FilesState>& LastChecked() {
  static std::optional<FilesState> s;
  return s;
}

// A database damaged where its identity does not lie (a file cut short, a page
// overwritten) must not be read as healthy with values missing.
Problem CheckIntegrity(Connection& c) {
  FilesState state;
  bool known = StateOf(c.path, state);
  {
    std::lock_guard<std::mutex> lock(CheckedMutex());
    if (known && LastChecked() == state) return Problem::None;
  }
  // A file cut inside its last page reads as whole: the missing bytes come back
  // as zeros within the values.
  sqlite3_stmt* st = nullptr;
  if (known && sqlite3_prepare_v2(c.db, "PRAGMA page_size", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    sqlite3_int64 page = sqlite3_column_int64(st, 0);
    if (page > 0 && state.file.size % page != 0) {
      sqlite3_finalize(st);
      return Problem::Damaged;
    }
  }
  sqlite3_finalize(st);
  st = nullptr;
  int rc = sqlite3_prepare_v2(c.db, "PRAGMA quick_check(1)", -1, &st, nullptr);
  bool ok = false;
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      const unsigned char* v = sqlite3_column_text(st, 0);
      ok = v && std::string(reinterpret_cast<const char*>(v)) == "ok";
    }
  }
  sqlite3_finalize(st);
  if (ok) {
    std::lock_guard<std::mutex> lock(CheckedMutex());
    if (known) LastChecked() = state;
    return Problem::None;
  }
  int code = rc & 0xFF;
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return Problem::Busy;
  if (code == SQLITE_ROW || code == SQLITE_CORRUPT || code == SQLITE_NOTADB) return Problem::Damaged;
  return Problem::Unreadable;
}

// Opens the database for reading only, when its folder lets nothing be created
// or written: the side files of the write-ahead log are read where they exist;
// without them the file holds everything and is read as it stands.
bool OpenForReading(Connection& c) {
  if (c.db) sqlite3_close(c.db);
  c.db = nullptr;
  c.writable = false;
  int rc = SQLITE_CANTOPEN;
  if (host::Exists(c.path + "-wal")) {
    rc = sqlite3_open_v2(c.path.c_str(), &c.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  } else {
    char* uri = sqlite3_mprintf("file:%s?immutable=1", c.path.c_str());
    if (uri) rc = sqlite3_open_v2(uri, &c.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
    sqlite3_free(uri);
  }
  if (rc != SQLITE_OK) {
    sqlite3_close(c.db);
    c.db = nullptr;
    return false;
  }
  sqlite3_busy_timeout(c.db, kBusyTimeoutMs);
  return true;
}

bool FolderWritable(const std::string& file) {
  std::size_t slash = file.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string(".") : file.substr(0, slash ? slash : 1);
  return host::MayWrite(folder);
}

std::unique_ptr<Connection> Open(win::DWORD& error) {
  const std::string& prefix = host::PrefixDir();
  if (prefix.empty() || !host::IsFolder(prefix)) {
    ReportOnce("the registry is not available: the prefix folder " + (prefix.empty() ? std::string("(none)") : prefix) +
               " does not exist; reads find nothing and writes change nothing");
    error = win::ERROR_REGISTRY_IO_FAILED;
    return nullptr;
  }
  auto c = std::make_unique<Connection>();
  c->path = host::RegistryFile();
  int rc = sqlite3_open_v2(c->path.c_str(), &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  c->writable = rc == SQLITE_OK;
  if (rc != SQLITE_OK) {
    sqlite3_close(c->db);
    c->db = nullptr;
    rc = sqlite3_open_v2(c->path.c_str(), &c->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_close(c->db);
      c->db = nullptr;
      ReportOnce("the registry " + c->path + " cannot be opened; reads find nothing and writes change nothing");
      error = win::ERROR_REGISTRY_IO_FAILED;
      return nullptr;
    }
  }
  // A write-protected file opens for reading only.
  if (c->writable && sqlite3_db_readonly(c->db, "main") == 1) c->writable = false;
  sqlite3_busy_timeout(c->db, kBusyTimeoutMs);
  sqlite3_db_config(c->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  c->Exec("PRAGMA synchronous=NORMAL");

  bool empty = false;
  Problem p = ReadIdentity(*c, empty);
  // The log's side files cannot be made in a folder without write rights.
  if (p == Problem::Unreadable && host::Exists(c->path) && !FolderWritable(c->path)) {
    if (!OpenForReading(*c)) {
      ReportOnce("the registry " + c->path + " cannot be opened; reads find nothing and writes change nothing");
      error = win::ERROR_REGISTRY_IO_FAILED;
      return nullptr;
    }
    p = ReadIdentity(*c, empty);
  }
  if (p == Problem::Foreign) p = RecheckIdentity(*c, empty);
  if (p == Problem::None && empty) {
    if (!c->writable || !Initialise(*c)) {
      ReportOnce("the registry " + c->path + " cannot be created; reads find nothing and writes change nothing");
      error = win::ERROR_REGISTRY_IO_FAILED;
      return nullptr;
    }
    p = ReadIdentity(*c, empty);
  }
  if (p == Problem::None) p = CheckIntegrity(*c);
  switch (p) {
    case Problem::None:
      break;
    case Problem::Busy:
      error = win::ERROR_BUSY;
      return nullptr;
    case Problem::Damaged:
      ReportOnce("the registry " + c->path +
                 " is damaged; it is left as it is: reads find nothing and writes change nothing");
      error = win::ERROR_REGISTRY_CORRUPT;
      return nullptr;
    case Problem::Foreign:
      ReportOnce("the registry " + c->path +
                 " is not a registry database; it is left as it is: reads find nothing and writes change nothing");
      error = win::ERROR_REGISTRY_CORRUPT;
      return nullptr;
    default:
      ReportOnce("the registry " + c->path + " cannot be read; reads find nothing and writes change nothing");
      error = win::ERROR_REGISTRY_IO_FAILED;
      return nullptr;
  }
  if (!c->writable) ReportOnce("the registry " + c->path + " is read-only; writes change nothing");
  if (c->writable) sqlite3_wal_hook(c->db, AfterCommit, nullptr);
  if (c->writable && c->seeded < kSeedGeneration) TopUpSeeds(*c);
  return c;
}

bool ParseRootList(const std::string& text, unsigned& mask) {
  mask = 0;
  std::string token;
  auto flush = [&]() -> bool {
    if (token.empty()) return true;
    std::string t;
    for (char ch : token) t.push_back(static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch));
    token.clear();
    if (t == "NONE") return true;
    if (t == "ALL") {
      mask |= 7;
      return true;
    }
    auto root = host::RegistryRootFromName(cp::Ascii(t));
    if (!root) return false;
    mask |= 1u << (*root & 0xF);
    return true;
  };
  for (char ch : text) {
    if (ch == ',' || ch == ' ' || ch == '\t' || ch == ';') {
      if (!flush()) return false;
    } else {
      token.push_back(ch);
    }
  }
  return flush();
}

std::uint64_t& Rollbacks() {
  static std::uint64_t n = 0;
  return n;
}

std::optional<std::string>& AccessOverride() {
  static std::optional<std::string> o;
  return o;
}

}  // namespace

std::int64_t RootKeyId(win::HKEY root) { return static_cast<std::int64_t>(root - win::HKEY_CLASSES_ROOT) + 1; }
bool IsRoot(win::HKEY key) { return key >= win::HKEY_CLASSES_ROOT && key <= win::HKEY_LOCAL_MACHINE; }

Connection::~Connection() {
  for (auto& [sql, st] : statements_) sqlite3_finalize(st);
  if (db) sqlite3_close(db);
}

sqlite3_stmt* Connection::Prepare(const char* sql) {
  auto it = statements_.find(sql);
  if (it != statements_.end()) {
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    return it->second;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return nullptr;
  }
  statements_.emplace(sql, st);
  return st;
}

void Connection::ResetStatements() {
  for (auto& [sql, st] : statements_) sqlite3_reset(st);
}

bool Connection::Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

std::uint64_t RollbackCount() { return Rollbacks(); }
void NoteRollback() { ++Rollbacks(); }

void ReportOnce(const std::string& what) {
  std::lock_guard<std::mutex> lock(ReportMutex());
  static std::set<std::string> said;
  if (!said.insert(what).second) return;
  std::fprintf(stderr, "zemfo: %s\n", what.c_str());
  std::fflush(stderr);
}

win::DWORD ErrorFromSqlite(Connection& conn, int rc) {
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
      return win::ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return win::ERROR_BUSY;
    case SQLITE_READONLY:
      ReportOnce("the registry " + conn.path + " is read-only; writes change nothing");
      return win::ERROR_ACCESS_DENIED;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      ReportOnce("the registry " + conn.path +
                 " is damaged; it is left as it is: reads find nothing and writes change nothing");
      return win::ERROR_REGISTRY_CORRUPT;
    case SQLITE_FULL:
      ReportOnce("the registry " + conn.path + " cannot grow: the disk is full; writes change nothing");
      return win::ERROR_REGISTRY_IO_FAILED;
    default:
      return win::ERROR_REGISTRY_IO_FAILED;
  }
}

Session::Session() {
  Group& g = TheGroup();
  if (g.depth > 0 && g.conn) {
    conn_ = g.conn.get();
    return;
  }
  owned_ = Open(error_);
  conn_ = owned_.get();
}

Session::~Session() = default;

bool Session::CanWrite() const {
  if (!conn_ || !conn_->writable) return false;
  Group& g = TheGroup();
  if (g.depth == 0) return true;
  // SQLite ends a transaction by itself after some failures (disk full, I/O):
  // the group's later writes must not then land one by one.
  if (InGroup() && g.begun && sqlite3_get_autocommit(conn_->db)) g.refused = true;
  return !g.refused;
}

WriteScope::WriteScope(Connection& conn) : conn_(conn) {
  nested_ = sqlite3_get_autocommit(conn.db) == 0;
  ok_ = conn.Exec(nested_ ? "SAVEPOINT registry_call" : "BEGIN IMMEDIATE");
}

WriteScope::~WriteScope() {
  if (ok_ && !done_) {
    NoteRollback();
    if (nested_) {
      conn_.Exec("ROLLBACK TO registry_call");
      conn_.Exec("RELEASE registry_call");
    } else {
      conn_.Exec("ROLLBACK");
    }
  }
}

win::DWORD WriteScope::Commit() {
  if (!ok_) return win::ERROR_BUSY;
  int rc = sqlite3_exec(conn_.db, nested_ ? "RELEASE registry_call" : "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return ErrorFromSqlite(conn_, rc);
  done_ = true;
  return win::ERROR_SUCCESS;
}

}  // namespace regstore

namespace host {

std::string RegistryFile() {
  const std::string& prefix = PrefixDir();
  if (prefix.empty()) return std::string();
  return prefix + (prefix.back() == '/' ? "" : "/") + "registry.sqlite";
}

void SetRegistryWriteAccess(std::optional<std::string> roots) { regstore::AccessOverride() = std::move(roots); }

bool RegistryRootWritable(win::HKEY root) {
  if (!regstore::IsRoot(root)) return false;
  unsigned mask = 1u << (win::HKEY_CURRENT_USER & 0xF);
  std::optional<std::string> setting = regstore::AccessOverride();
  if (!setting) {
    if (const char* env = std::getenv("ZEMFO_REGISTRY_WRITE")) setting = std::string(env);
  }
  if (!setting) setting = ConfigValue("registry", "write");
  if (setting) {
    unsigned parsed = 0;
    if (regstore::ParseRootList(*setting, parsed)) {
      mask = parsed;
    } else {
      regstore::ReportOnce("registry write access \"" + *setting +
                           "\" is not a list of HKCR, HKCU, HKLM; only HKEY_CURRENT_USER is writable");
    }
  }
  return (mask >> (root & 0xF)) & 1u;
}

}  // namespace host

namespace win {

RegTransaction::RegTransaction(bool write) {
  regstore::Group& g = regstore::TheGroup();
  if (g.depth++ > 0) return;
  outermost_ = true;
  g.refused = false;
  g.write = write;
  win::DWORD error = 0;
  g.conn = regstore::Open(error);
  if (!g.conn) {
    g.refused = true;
    return;
  }
  if (write && g.conn->writable) {
    if (!g.conn->Exec("BEGIN IMMEDIATE")) {
      // The lock is held elsewhere for longer than the timeout: this group's
      // writes fail, its reads go on call by call.
      g.refused = true;
      g.conn.reset();
      return;
    }
  } else if (!g.conn->Exec("BEGIN")) {
    g.conn.reset();
    return;
  }
  g.begun = true;
  g.changesAtBegin = sqlite3_total_changes64(g.conn->db);
}

RegTransaction::~RegTransaction() {
  regstore::Group& g = regstore::TheGroup();
  if (outermost_ && !done_ && g.conn) {
    g.conn->Exec("ROLLBACK");
    if (sqlite3_total_changes64(g.conn->db) != g.changesAtBegin) regstore::NoteRollback();
  }
  if (--g.depth == 0) {
    g.conn.reset();
    g.refused = false;
    g.begun = false;
  }
}

bool RegTransaction::Commit() {
  if (!outermost_ || done_) return true;
  done_ = true;
  regstore::Group& g = regstore::TheGroup();
  if (!g.conn) return !g.write;
  // Rolled back by SQLite after a failure: nothing of the group stands.
  if (sqlite3_get_autocommit(g.conn->db)) {
    regstore::NoteRollback();
    return !g.write;
  }
  if (g.conn->Exec("COMMIT")) return true;
  g.conn->Exec("ROLLBACK");
  regstore::NoteRollback();
  return false;
}

}  // namespace win
