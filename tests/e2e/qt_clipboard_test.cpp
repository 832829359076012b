// The clipboard on a real X server (Xvfb) without a clipboard manager: a text the
// program sets is still there once the program has ended, served by its keeper,
// and the keeper ends when another program takes the clipboard.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/checksums_e2e.h"

namespace {

using checksums_e2e::Json;
using checksums_e2e::WinPath;
using checksums_e2e::WriteBytes;

// A client of the display of the test's own: reads and takes the clipboard.
class Client {
 public:
  explicit Client(const std::string& display) {
    connection_ = xcb_connect(display.c_str(), nullptr);
    if (!Open()) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    clipboard_ = Intern("CLIPBOARD");
    utf8_ = Intern("UTF8_STRING");
    property_ = Intern("TEST_CLIPBOARD");
  }
  ~Client() {
    if (connection_) xcb_disconnect(connection_);
  }
  bool Open() const { return connection_ && !xcb_connection_has_error(connection_); }

  xcb_window_t Owner() {
    auto* reply = xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr);
    xcb_window_t owner = reply ? reply->owner : XCB_NONE;
    std::free(reply);
    return owner;
  }
  // The clipboard's text as UTF-8; nothing when no one serves it.
  std::optional<std::string> Text() {
    xcb_convert_selection(connection_, window_, clipboard_, utf8_, property_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      xcb_generic_event_t* event = xcb_poll_for_event(connection_);
      if (!event) {
        if (xcb_connection_has_error(connection_)) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      bool notify = (event->response_type & 0x7F) == XCB_SELECTION_NOTIFY;
      xcb_atom_t property = notify ? reinterpret_cast<xcb_selection_notify_event_t*>(event)->property : XCB_NONE;
      std::free(event);
      if (!notify) continue;
      if (property == XCB_NONE) return std::nullopt;
      auto* reply = xcb_get_property_reply(connection_,
                                           xcb_get_property(connection_, 1, window_, property_,
                                                            XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
                                           nullptr);
      if (!reply) return std::nullopt;
      std::string text(static_cast<const char*>(xcb_get_property_value(reply)),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply)));
      std::free(reply);
      return text;
    }
    return std::nullopt;
  }
  void Take() {
    xcb_set_selection_owner(connection_, window_, clipboard_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
  }
  xcb_window_t Window() const { return window_; }
  xcb_connection_t* Connection() const { return connection_; }
  xcb_atom_t Intern(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
  }

 private:
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_ = XCB_NONE;
  xcb_atom_t clipboard_ = XCB_NONE, utf8_ = XCB_NONE, property_ = XCB_NONE;
};

// A clipboard manager as the desktops run one: it owns CLIPBOARD_MANAGER and, asked
// to save the clipboard, reads its text, takes the clipboard and says it is done.
class Manager {
 public:
  explicit Manager(const std::string& display) : client_(display) {
    if (!client_.Open()) return;
    xcb_connection_t* c = client_.Connection();
    manager_ = client_.Intern("CLIPBOARD_MANAGER");
    save_ = client_.Intern("SAVE_TARGETS");
    xcb_set_selection_owner(c, client_.Window(), manager_, XCB_CURRENT_TIME);
    xcb_flush(c);
  }
  bool Open() { return client_.Open(); }
  // Serves one request to save the clipboard: true when one came and was done.
  bool SaveOnce(std::chrono::seconds limit) {
    xcb_connection_t* c = client_.Connection();
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      xcb_generic_event_t* event = xcb_poll_for_event(c);
      if (!event) {
        if (xcb_connection_has_error(c)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      bool request = (event->response_type & 0x7F) == XCB_SELECTION_REQUEST;
      xcb_selection_request_event_t asked{};
      if (request) asked = *reinterpret_cast<xcb_selection_request_event_t*>(event);
      std::free(event);
      if (!request || asked.selection != manager_ || asked.target != save_) continue;
      saved = client_.Text();
      client_.Take();
      xcb_selection_notify_event_t done{};
      done.response_type = XCB_SELECTION_NOTIFY;
      done.time = asked.time;
      done.requestor = asked.requestor;
      done.selection = manager_;
      done.target = save_;
      done.property = saved ? asked.property : XCB_NONE;
      xcb_send_event(c, 0, asked.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&done));
      xcb_flush(c);
      return saved.has_value();
    }
    return false;
  }
  xcb_window_t Window() const { return client_.Window(); }
  std::optional<std::string> saved;

 private:
  Client client_;
  xcb_atom_t manager_ = XCB_NONE, save_ = XCB_NONE;
};

bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // An ended process that nobody has reaped yet is a zombie ("Z").
  std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// The clipboard keepers of this build that serve this display.
std::vector<pid_t> Keepers(const std::string& display) {
  std::vector<pid_t> found;
  const std::filesystem::path keeper = std::filesystem::path(ZEMFO_BINARY_DIR) / "zemfo-clipboard";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::filesystem::path exe = std::filesystem::read_symlink(entry.path() / "exe", error);
    if (error || exe != keeper) continue;
    std::ifstream in(entry.path() / "environ", std::ios::binary);
    std::string variables((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    pid_t pid = static_cast<pid_t>(std::stol(name));
    if (variables.find(std::string("DISPLAY=") + display + '\0') != std::string::npos && Running(pid))
      found.push_back(pid);
  }
  return found;
}

class XClipboard : public checksums_e2e::ChecksumRun {
 protected:
  void SetUp() override {
    ChecksumRun::SetUp();
    alsoQt_ = false;
    std::string why = StartServer();
    if (!why.empty()) GTEST_SKIP() << "no X server for the test: " << why;
    std::filesystem::create_directories(root_ / "runtime");
    std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all);
  }
  // Click the full checksum, Esc, as a person copies it to paste elsewhere.
  zemfo_test::RunResult CopyChecksum() {
    WriteBytes(data_ / "file.bin", checksums_e2e::AsciiBytes(3000, 1));
    return Run("/FCR " + WinPath(data_ / "file.bin"), {"click frmFileCRC.frCRC(0)", "key frmFileCRC press 27"},
               {{"ZEMFO_UI", "qt"},
                {"DISPLAY", display_},
                {"QT_QPA_PLATFORM", "xcb"},
                {"XDG_RUNTIME_DIR", (root_ / "runtime").string()}});
  }
  std::string Copied() {
    std::vector<const Json*> copied = Events("clipboard");
    EXPECT_EQ(copied.size(), 1u);
    return copied.empty() ? std::string() : (*copied[0])["text"].text;
  }
  // Waits for the process to end; false when it is still there at the deadline.
  static bool Ends(pid_t pid) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Running(pid) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !Running(pid);
  }
  void TearDown() override {
    // Nothing of the run outlives the test: a keeper left goes, then the server.
    if (!display_.empty())
      for (pid_t pid : Keepers(display_)) ::kill(pid, SIGKILL);
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
    ChecksumRun::TearDown();
  }

  // Xvfb on a display number of its own choosing; an empty text once it is up.
  std::string StartServer() {
    int ready[2];
    if (::pipe(ready) != 0) return "no pipe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string log = (root_ / "xvfb.log").string();
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "800x600x24"};
    std::vector<char*> argv;
    argv.reserve(args.size());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int spawned = ::posix_spawnp(&server_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    if (spawned != 0) {
      ::close(ready[0]);
      server_ = 0;
      return "Xvfb cannot be started (Debian's xvfb)";
    }
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    char c = 0;
    while (::poll(&wait, 1, 20000) == 1 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ready[0]);
    if (number.empty()) return "Xvfb did not start: " + checksums_e2e::ReadBytes(log);
    display_ = ":" + number;
    return std::string();
  }

  pid_t server_ = 0;
  std::string display_;
};

TEST_F(XClipboard, AChecksumCopiedBySingleFileWindowOutlivesTheProgram) {
  Client client(display_);
  ASSERT_TRUE(client.Open());
  auto result = CopyChecksum();
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  std::string text = Copied();
  EXPECT_EQ(text.rfind('x', 0), 0u) << text;

  EXPECT_EQ(client.Text(), text) << "read after the program ended";
  std::vector<pid_t> keepers = Keepers(display_);
  ASSERT_EQ(keepers.size(), 1u);
  EXPECT_EQ(client.Text(), text) << "read again";

  // Another program takes the clipboard: the keeper's work is done.
  client.Take();
  EXPECT_TRUE(Ends(keepers[0]));
  EXPECT_EQ(client.Owner(), client.Window());
}

TEST_F(XClipboard, WhereAClipboardManagerRunsTheTextIsHandedToIt) {
  Manager manager(display_);
  ASSERT_TRUE(manager.Open());
  bool saved = false;
  std::thread desktop([&] { saved = manager.SaveOnce(std::chrono::seconds(30)); });
  auto result = CopyChecksum();
  desktop.join();
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  ASSERT_TRUE(saved);
  EXPECT_EQ(manager.saved, Copied());
  // The manager serves it now: no keeper stays.
  for (pid_t pid : Keepers(display_)) EXPECT_TRUE(Ends(pid));
  Client client(display_);
  EXPECT_EQ(client.Owner(), manager.Window());
}

}  // namespace
