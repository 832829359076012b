// The registry's database: damaged, foreign, read-only or missing files are left
// alone; files cut short are damaged; transaction groups; processes killed, writing
// at the same time or sharing a fresh prefix; a prefix that cannot be written.
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/registry.h"
#include "tests/testing/HostFixtures.h"
#include "tests/testing/TempPrefix.h"

namespace {

using namespace win;
namespace fs = std::filesystem;

class RegistryStore : public testing_support::TempPrefixTest {
 protected:
  void SetUp() override { host::SetRegistryWriteAccess(std::string("HKCR,HKCU,HKLM")); }
  void TearDown() override { host::SetRegistryWriteAccess(std::nullopt); }

  std::string File() const { return machine.Prefix() + "/registry.sqlite"; }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static LONG SetText(HKEY root, const Text& path, const Text& name, const std::string& text) {
    HKEY key = 0;
    if (LONG rc = RegCreateKeyA(root, path, &key)) return rc;
    std::string data = text + '\0';
    LONG rc = RegSetValueExA(key, name, 0, REG_SZ, data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    return rc;
  }
  static std::optional<Text> Get(HKEY root, const Text& path, const Text& name) {
    return host::ReadRegistryString(root, path, name);
  }
  static int CountValues(HKEY root, const Text& path) {
    HKEY key = 0;
    if (RegOpenKeyA(root, path, &key)) return -1;
    int n = 0;
    char16_t name[64];
    for (;; ++n) {
      DWORD size = 64;
      if (RegEnumValueA(key, static_cast<DWORD>(n), name, &size, nullptr, nullptr, nullptr, nullptr)) break;
    }
    RegCloseKey(key);
    return n;
  }
};

TEST_F(RegistryStore, ADamagedFileIsLeftAsItIsAndSaidOnce) {
  std::string garbage = "this is no database";
  garbage.append(8192, '\x5a');
  std::ofstream(File(), std::ios::binary) << garbage;

  testing::internal::CaptureStderr();
  HKEY key = 0;
  EXPECT_NE(RegOpenKeyA(HKEY_CLASSES_ROOT, u".txt", &key), 0);
  EXPECT_NE(RegCreateKeyA(HKEY_CURRENT_USER, u"Software\\X", &key), 0);
  EXPECT_NE(SetText(HKEY_CURRENT_USER, u"Software\\X", u"v", "1"), 0);
  EXPECT_FALSE(Get(HKEY_CLASSES_ROOT, u".txt", u""));
  std::string said = testing::internal::GetCapturedStderr();

  EXPECT_EQ(Slurp(File()), garbage);
  EXPECT_NE(said.find("damaged"), std::string::npos) << said;
  EXPECT_EQ(said.find("damaged"), said.rfind("damaged")) << said;
}

TEST_F(RegistryStore, AnotherProgramsDatabaseIsNotTakenOver) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE photos(id INTEGER)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  std::string before = Slurp(File());

  testing::internal::CaptureStderr();
  EXPECT_NE(SetText(HKEY_CURRENT_USER, u"Software\\X", u"v", "1"), 0);
  EXPECT_FALSE(Get(HKEY_CLASSES_ROOT, u".exe", u""));
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Slurp(File()), before);
  EXPECT_NE(said.find("not a registry"), std::string::npos) << said;
}

TEST_F(RegistryStore, AMissingPrefixIsNotCreated) {
  fs::remove_all(machine.Prefix());
  testing::internal::CaptureStderr();
  EXPECT_NE(SetText(HKEY_CURRENT_USER, u"Software\\X", u"v", "1"), 0);
  EXPECT_FALSE(Get(HKEY_CURRENT_USER, u"Software\\X", u"v"));
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(fs::exists(machine.Prefix()));
  EXPECT_NE(said.find("prefix"), std::string::npos) << said;
}

TEST_F(RegistryStore, AReadOnlyFileRefusesWritesAndKeepsItsValues) {
  ASSERT_EQ(SetText(HKEY_CURRENT_USER, u"Software\\RO", u"v", "kept"), 0);
  const std::vector<std::string> files = {machine.Prefix(), File(), File() + "-wal", File() + "-shm"};
  // Root writes to read-only files: the look is taken by a child without privileges,
  // to which the prefix and its registry belong, as a user's own do.
  if (geteuid() == 0)
    for (const std::string& f : files) lchown(f.c_str(), 65534, 65534);
  for (const std::string& f : files) chmod(f.c_str(), f == machine.Prefix() ? 0555 : 0444);
  auto report = machine.RunUnprivileged([&] {
    std::string wrong;
    testing::internal::CaptureStderr();
    if (SetText(HKEY_CURRENT_USER, u"Software\\RO", u"v", "changed") == 0) wrong += "a value was rewritten; ";
    if (SetText(HKEY_CURRENT_USER, u"Software\\RO2", u"v", "new") == 0) wrong += "a key was created; ";
    auto seen = Get(HKEY_CURRENT_USER, u"Software\\RO", u"v");
    testing::internal::GetCapturedStderr();
    if (seen != std::optional<Text>(u"kept")) wrong += "the kept value was not read; ";
    return wrong;
  });
  chmod(machine.Prefix().c_str(), 0755);
  for (const std::string& f : files)
    if (f != machine.Prefix()) chmod(f.c_str(), 0644);
  if (!report) GTEST_SKIP() << "no unprivileged child can be made here";
  EXPECT_EQ(*report, "");
  EXPECT_EQ(Get(HKEY_CURRENT_USER, u"Software\\RO", u"v"), std::optional<Text>(u"kept"));
  EXPECT_FALSE(Get(HKEY_CURRENT_USER, u"Software\\RO2", u"v"));
}

TEST_F(RegistryStore, AGroupChangesAllOrNothing) {
  {
    host::RegistryTransaction group(true);
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, u"Software\\G", u"a", "1"), 0);
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, u"Software\\G", u"b", "2"), 0);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, u"Software\\G", u"a"), std::optional<Text>(u"1"));  // seen inside
  }  // not committed
  EXPECT_EQ(CountValues(HKEY_CURRENT_USER, u"Software\\G"), -1);
  {
    host::RegistryTransaction group(true);
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, u"Software\\G", u"a", "1"), 0);
    {
      host::RegistryTransaction inner(true);  // nested: part of the outer group
      ASSERT_EQ(SetText(HKEY_CURRENT_USER, u"Software\\G", u"b", "2"), 0);
    }
    EXPECT_TRUE(group.Commit());
  }
  EXPECT_EQ(CountValues(HKEY_CURRENT_USER, u"Software\\G"), 2);
}

TEST_F(RegistryStore, AProcessKilledInsideAGroupChangesNothing) {
  ASSERT_EQ(SetText(HKEY_CURRENT_USER, u"Software\\K", u"old", "1"), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    host::RegistryTransaction group(true);
    HKEY key = 0;
    RegOpenKeyA(HKEY_CURRENT_USER, u"Software\\K", &key);
    RegDeleteValueA(key, u"old");
    for (int i = 0; i < 100; ++i) SetText(HKEY_CURRENT_USER, u"Software\\K", cp::Ascii("n" + std::to_string(i)), "x");
    _exit(0);  // ends without committing, as a killed process would
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(CountValues(HKEY_CURRENT_USER, u"Software\\K"), 1);
  EXPECT_EQ(Get(HKEY_CURRENT_USER, u"Software\\K", u"old"), std::optional<Text>(u"1"));
}

TEST_F(RegistryStore, TwoProcessesWritingAtOnceLoseNothing) {
  ASSERT_EQ(SetText(HKEY_CURRENT_USER, u"Software\\Both", u"start", "0"), 0);
  std::vector<pid_t> children;
  for (char tag : {'a', 'b'}) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      for (int i = 0; i < 200; ++i)
        failures += SetText(HKEY_CURRENT_USER, u"Software\\Both", cp::Ascii(std::string(1, tag) + std::to_string(i)),
                            "x") != 0;
      _exit(failures ? 1 : 0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(CountValues(HKEY_CURRENT_USER, u"Software\\Both"), 401);
}

// Many short runs of a writing program, each ending without closing anything, with
// another process reading inside the log for part of them: the log stops growing
// once the reader is gone, and every value written is there. The log is read whole
// by every process that opens the registry first.
TEST_F(RegistryStore, ManyShortRunsKeepTheLogSmallAndLoseNothing) {
  constexpr int kRuns = 150, kValuesPerRun = 4, kReaderFrom = 30, kReaderUntil = 80;
  constexpr std::int64_t kLogBound = 1 << 20;
  const std::string payload(200, 'p');
  auto name = [](int run, int k) { return cp::Ascii("r" + std::to_string(run) + "-" + std::to_string(k)); };
  ASSERT_EQ(SetText(HKEY_CURRENT_USER, u"Software\\Runs", u"start", "0"), 0);

  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t reader = -1;
  std::int64_t largestAfterReader = 0;
  for (int run = 0; run < kRuns; ++run) {
    if (run == kReaderFrom) {
      reader = fork();
      ASSERT_GE(reader, 0);
      if (reader == 0) {
        // Holds a read transaction on the log's newest state until released.
        sqlite3* db = nullptr;
        sqlite3_stmt* st = nullptr;
        bool ok = sqlite3_open_v2(File().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
                  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
                  sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM vals", -1, &st, nullptr) == SQLITE_OK &&
                  sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        char byte = ok ? 'y' : 'n';
        if (write(ready[1], &byte, 1) != 1) _exit(2);
        if (read(release[0], &byte, 1) != 1) _exit(2);
        _exit(ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 1);
      }
      char byte = 0;
      ASSERT_EQ(read(ready[0], &byte, 1), 1);
      ASSERT_EQ(byte, 'y') << "the reader could not begin";
    }
    if (run == kReaderUntil) {
      char byte = 'x';
      ASSERT_EQ(write(release[1], &byte, 1), 1);
      int status = 0;
      ASSERT_EQ(waitpid(reader, &status, 0), reader);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      for (int k = 0; k < kValuesPerRun; ++k)
        failures += SetText(HKEY_CURRENT_USER, u"Software\\Runs", name(run, k), payload + std::to_string(run)) != 0;
      _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << run;
    if (run >= kReaderUntil + 10) {
      std::error_code ec;
      std::int64_t size = static_cast<std::int64_t>(fs::file_size(File() + "-wal", ec));
      if (!ec) largestAfterReader = std::max(largestAfterReader, size);
    }
  }
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
  EXPECT_LE(largestAfterReader, kLogBound);

  EXPECT_EQ(CountValues(HKEY_CURRENT_USER, u"Software\\Runs"), 1 + kRuns * kValuesPerRun);
  for (int run = 0; run < kRuns; ++run)
    for (int k = 0; k < kValuesPerRun; ++k)
      ASSERT_EQ(Get(HKEY_CURRENT_USER, u"Software\\Runs", name(run, k)),
                std::optional<Text>(cp::Ascii(payload + std::to_string(run))))
          << "run " << run << " value " << k;
}

// A writer killed at any moment, inside a commit or inside the checkpoint that
// follows one, loses none of the values it was told were written.
TEST_F(RegistryStore, AWriterKilledAtAnyMomentLosesNothingItWasToldWasWritten) {
  const std::string payload(300, 'k');
  auto name = [](int round, int i) { return cp::Ascii("k" + std::to_string(round) + "-" + std::to_string(i)); };
  for (int round = 0; round < 8; ++round) {
    const int told = 20 + round * 29;  // rounds end at different points of the log
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(done[0]);
      for (int i = 0;; ++i) {
        if (SetText(HKEY_CURRENT_USER, u"Software\\Killed", name(round, i), payload) != 0) _exit(1);
        if (write(done[1], &i, sizeof i) != sizeof i) _exit(1);
      }
    }
    close(done[1]);
    int last = -1, i = 0;
    while (last + 1 < told && read(done[0], &i, sizeof i) == sizeof i) last = i;
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(done[0]);
    ASSERT_EQ(last + 1, told) << "round " << round << ": the writer stopped";
    for (int k = 0; k < told; ++k)
      ASSERT_EQ(Get(HKEY_CURRENT_USER, u"Software\\Killed", name(round, k)), std::optional<Text>(cp::Ascii(payload)))
          << "round " << round << " value " << k;
  }
}

// Moves everything the log holds into the database file, so the file alone is
// the registry.
void Checkpoint(const std::string& file) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}


// A file cut short is damaged even where its first page and identity are whole:
// nothing is read from it, nothing written to it, and it stays as it is.
TEST_F(RegistryStore, AFileCutShortIsDamaged) {
  const std::string filler(100, 'v');
  for (int i = 0; i < 300; ++i)
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, u"Software\\Big", cp::Ascii("v" + std::to_string(i)), filler), 0);
  Checkpoint(File());
  const std::string whole = Slurp(File());
  ASSERT_GE(whole.size(), 32u * 1024);
  ASSERT_TRUE(Get(HKEY_CURRENT_USER, u"Software\\Big", u"v299"));

  for (std::size_t cut : {std::size_t{1}, std::size_t{4096}, whole.size() - 2048}) {
    const std::string shorter = whole.substr(0, whole.size() - cut);
    std::ofstream(File(), std::ios::binary | std::ios::trunc) << shorter;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Get(HKEY_CURRENT_USER, u"Software\\Big", u"v0")) << "cut " << cut;
    EXPECT_FALSE(Get(HKEY_CLASSES_ROOT, u".txt", u"")) << "cut " << cut;
    EXPECT_NE(SetText(HKEY_CURRENT_USER, u"Software\\New", u"v", "x"), 0) << "cut " << cut;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Slurp(File()), shorter) << "cut " << cut;
    // Said once per process: only the first cut tells it.
    if (cut == 1) {
      EXPECT_NE(said.find("damaged"), std::string::npos) << said;
    }
  }
  std::ofstream(File(), std::ios::binary | std::ios::trunc) << whole;
  EXPECT_EQ(Get(HKEY_CURRENT_USER, u"Software\\Big", u"v299"), cp::Ascii(filler));
}

// Processes starting together on a prefix without a registry: each of them finds
// the database it or another one created, none calls it foreign.
TEST_F(RegistryStore, ProcessesSharingAFreshPrefixAllUseIt) {
  constexpr int kRounds = 100, kProcesses = 6;
  for (int round = 0; round < kRounds; ++round) {
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(File() + suffix);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        bool ok = p % 2 ? Get(HKEY_CLASSES_ROOT, u".txt", u"") == std::optional<Text>(u"txtfile")
                        : SetText(HKEY_CURRENT_USER, u"Software\\Race", cp::Ascii("p" + std::to_string(p)), "x") == 0;
        _exit(ok ? 0 : 1);
      }
      children.push_back(pid);
    }
    int failed = 0;
    for (pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ASSERT_EQ(failed, 0) << "round " << round;
  }
}

// A prefix on a read-only file system: the registry's side files cannot be made,
// yet what it holds is read; writes still change nothing. Both ways the files may
// be found: with the log's side files, and with everything moved into the
// database and the side files gone.
TEST_F(RegistryStore, APrefixThatCannotBeWrittenIsRead) {
  testing_support::SmallDisk disk(machine.Root() + "/ro-prefix", 4 << 20);
  if (disk.Path().empty()) GTEST_SKIP() << disk.Why();
  const std::string file = disk.Path() + "/registry.sqlite";
  ::setenv("ZEMFO_PREFIX", disk.Path().c_str(), 1);
  host::StartOptions start;
  start.prefix = disk.Path();
  start.currentDir = machine.Data();
  ASSERT_TRUE(host::StartPlatform(start));
  ASSERT_EQ(SetText(HKEY_CURRENT_USER, u"Software\\RO", u"v", "kept"), 0);

  for (bool sideFiles : {true, false}) {
    const char* how = sideFiles ? "with side files" : "without side files";
    if (!sideFiles) {
      ASSERT_TRUE(disk.SetReadOnly(false));
      Checkpoint(file);
      fs::remove(file + "-wal");
      fs::remove(file + "-shm");
    }
    ASSERT_EQ(fs::exists(file + "-wal"), sideFiles);
    if (!disk.SetReadOnly(true)) GTEST_SKIP() << "cannot remount the tmpfs read-only";
    testing::internal::CaptureStderr();
    EXPECT_EQ(Get(HKEY_CURRENT_USER, u"Software\\RO", u"v"), std::optional<Text>(u"kept")) << how;
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, u".txt", u""), std::optional<Text>(u"txtfile")) << how;
    EXPECT_NE(SetText(HKEY_CURRENT_USER, u"Software\\RO", u"v", "changed"), 0) << how;
    testing::internal::GetCapturedStderr();
  }
  ASSERT_TRUE(disk.SetReadOnly(false));
  EXPECT_EQ(Get(HKEY_CURRENT_USER, u"Software\\RO", u"v"), std::optional<Text>(u"kept"));
  ::setenv("ZEMFO_PREFIX", machine.Prefix().c_str(), 1);
  start.prefix = machine.Prefix();
  host::StartPlatform(start);
}

}  // namespace

namespace {

TEST_F(RegistryStore, FreshMachineHasTheFileClassesTheShellReads) {
  const struct {
    HKEY root;
    const char16_t* path;
    const char16_t* value;
  } entries[] = {
      {HKEY_CLASSES_ROOT, u".txt", u"txtfile"},
      {HKEY_CLASSES_ROOT, u"txtfile\\shell\\open\\command", u"%SystemRoot%\\system32\\NOTEPAD.EXE %1"},
      {HKEY_CLASSES_ROOT, u".lnk", u"lnkfile"},
      {HKEY_CLASSES_ROOT, u".exe", u"exefile"},
      {HKEY_CLASSES_ROOT, u"exefile\\shell\\open\\command", u"\"%1\" %*"},
      {HKEY_CLASSES_ROOT, u".bat", u"batfile"},
      {HKEY_CLASSES_ROOT, u"batfile\\shell\\open\\command", u"\"%1\" %*"},
      {HKEY_CLASSES_ROOT, u"batfile\\shell\\edit\\command", u"%SystemRoot%\\System32\\NOTEPAD.EXE %1"},
      {HKEY_CLASSES_ROOT, u"Drive\\shell\\find\\command", u"%SystemRoot%\\Explorer.exe"},
      {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\explorer.exe",
       u"%SystemRoot%\\explorer.exe"},
  };
  for (const auto& e : entries) EXPECT_EQ(Get(e.root, e.path, u""), Text(e.value)) << cp::ToUtf8(e.path);
}

TEST_F(RegistryStore, OlderMachineGetsTheLaterEntriesOnceAndKeepsItsOwn) {
  ASSERT_EQ(SetText(HKEY_CLASSES_ROOT, u"txtfile\\shell\\open\\command", u"", "C:\\Editor\\ed.exe %1"), 0);
  ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, u"batfile\\shell\\open\\command"), 0);
  ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, u".bat"), 0);
  // As a database written before the batch class was part of a new machine.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE meta SET value = '1' WHERE name = 'seeded'", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  EXPECT_EQ(Get(HKEY_CLASSES_ROOT, u".bat", u""), Text(u"batfile"));
  EXPECT_EQ(Get(HKEY_CLASSES_ROOT, u"batfile\\shell\\open\\command", u""), Text(u"\"%1\" %*"));
  EXPECT_EQ(Get(HKEY_CLASSES_ROOT, u"txtfile\\shell\\open\\command", u""), Text(u"C:\\Editor\\ed.exe %1"));
  // Once: what the user removes afterwards stays removed.
  ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, u".bat"), 0);
  host::StartPlatform({.prefix = machine.Prefix()});
  EXPECT_EQ(Get(HKEY_CLASSES_ROOT, u".bat", u""), std::nullopt);
}

}  // namespace
