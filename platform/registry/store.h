// The registry's database: connections, the schema, first-run entries, write
// access and transaction groups. Not for use outside platform/registry.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/registry.h"

namespace regstore {

// Fixed ids of the three roots in the keys table.
std::int64_t RootKeyId(win::HKEY root);
bool IsRoot(win::HKEY key);

class Connection {
 public:
  ~Connection();
  sqlite3* db = nullptr;
  bool writable = false;
  std::string path;
  std::string instance;  // differs for every database ever created
  int seeded = 0;        // the generation of first-run entries it holds

  // A prepared statement kept for the connection's life, reset and unbound.
  sqlite3_stmt* Prepare(const char* sql);
  // Runs a statement without results; false on failure.
  bool Exec(const char* sql);
  // Resets every kept statement: one left on a row holds a read transaction, and a
  // connection holding one is refused the write lock at once instead of waiting.
  void ResetStatements();

 private:
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

// The connection a call works through: the running group's, or one opened for
// the call alone. error() holds the Windows code when none could be had.
class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  Connection* get() const { return conn_; }
  win::DWORD error() const { return error_; }
  // Whether the session may write (database writable, group not refused).
  bool CanWrite() const;
  bool InGroup() const { return owned_ == nullptr && conn_ != nullptr; }

 private:
  std::unique_ptr<Connection> owned_;
  Connection* conn_ = nullptr;
  win::DWORD error_ = 0;
};

// Makes one call's several statements one change: a transaction of its own, or a
// savepoint inside the running group. Rolled back unless Commit succeeds.
class WriteScope {
 public:
  explicit WriteScope(Connection& conn);
  ~WriteScope();
  bool ok() const { return ok_; }
  win::DWORD Commit();

 private:
  Connection& conn_;
  bool ok_ = false;
  bool nested_ = false;
  bool done_ = false;
};

// A Windows code for an SQLite result, telling standard error once about a
// damaged, read-only or unreachable database.
win::DWORD ErrorFromSqlite(Connection& conn, int rc);
// Says once per process what is wrong with the registry.
void ReportOnce(const std::string& what);

// Counts this process's rolled-back changes: what was read inside one (a key's
// generation among them) may never have existed, so caches must not outlive it.
std::uint64_t RollbackCount();
void NoteRollback();

}  // namespace regstore
