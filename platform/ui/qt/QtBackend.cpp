// The Qt backend: real windows drawn with Qt 6 Widgets, the program's one message
// loop over Qt's, the desktop's dialogs and clipboard. The script and the trace are
// the headless backend's: it reads the script and writes the records, and each
// action comes back here to be given to the widgets as Qt input events.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// Before Qt's headers, whose "signals" keyword glib's own headers do not expect.
#include <glib.h>
#include <xcb/xcb.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include "platform/machine.h"
#include "platform/kernel.h"
#include "platform/ui/backend.h"
#include "platform/ui/qt/FormWindow.h"
#include "platform/ui/qt/Pictures.h"

namespace ui::qt {

namespace {

QString Q(const Text& text) { return QString::fromStdU16String(text); }
Text T(const QString& text) { return text.toStdU16String(); }

// Qt's warnings go to standard error as usual and into the trace, so a test sees them.
std::function<void(const std::string&)> warningSink;
void OnQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // The offscreen platform has no window manager to stack or move windows, and
  // says so: nothing of the program is wrong there.
  if (message.startsWith(u"This plugin does not support") && QGuiApplication::platformName() == u"offscreen") return;
  std::cerr << "qt: " << message.toStdString() << "\n";
  if (type != QtDebugMsg && type != QtInfoMsg && warningSink) warningSink(message.toStdString());
  if (type == QtFatalMsg) std::abort();
}

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// Whether the X server DISPLAY names lets us in.
bool XDisplayOpens() {
  if (!Set("DISPLAY")) return false;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  bool open = connection && !xcb_connection_has_error(connection);
  if (connection) xcb_disconnect(connection);
  return open;
}

// Whether the compositor WAYLAND_DISPLAY names listens, and Qt has its plugin.
bool WaylandDisplayOpens() {
  if (!Set("WAYLAND_DISPLAY")) return false;
  QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
  if (plugins.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty()) return false;
  std::string path = std::getenv("WAYLAND_DISPLAY");
  if (path[0] != '/') {
    if (!Set("XDG_RUNTIME_DIR")) return false;
    path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + path;
  }
  sockaddr_un address{};
  if (path.size() >= sizeof(address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::copy(path.begin(), path.end(), address.sun_path);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool open = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return open;
}

// Qt ends the process when it cannot open the display it picks: a display that is
// named but not there (a session gone, no compositor plugin) runs the windows headless.
bool EnsureApplication() {
  if (QApplication::instance()) return true;
  static int argc = 1;
  static char name[] = "Zemfo.exe";
  static char platformSwitch[] = "-platform";
  static char wayland[] = "wayland";
  static char* argv[] = {name, nullptr, nullptr, nullptr};
  if (!Set("QT_QPA_PLATFORM") && !XDisplayOpens()) {
    if (!WaylandDisplayOpens()) return false;
    argv[argc++] = platformSwitch;
    argv[argc++] = wayland;
  }
  qInstallMessageHandler(OnQtMessage);
  auto* app = new QApplication(argc, argv);
  app->setQuitOnLastWindowClosed(false);
  // Qt's own dialogs (message boxes, file dialogs) have the buttons of a Russian
  // Windows: "ОК", "Да", "Нет", "Отмена".
  static QTranslator russian;
  if (russian.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&russian);
  app->setWindowIcon(ProgramIcon());
  return true;
}

// The clipboard keeper: beside the program, else where the build put it.
std::string KeeperProgram() {
  std::vector<std::string> candidates;
  char self[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string own(self, static_cast<std::size_t>(n));
    candidates.push_back(own.substr(0, own.find_last_of('/')) + "/zemfo-clipboard");
  }
  candidates.push_back(ZEMFO_CLIPBOARD_KEEPER);
  for (const std::string& path : candidates)
    if (::access(path.c_str(), X_OK) == 0) return path;
  return std::string();
}

// On X the clipboard's text lives in the program that set it. The keeper, started
// without a shell, takes it over (or hands it to the desktop's clipboard manager),
// so it outlives the program as on Windows. True once the keeper owns it.
bool HandToKeeper(const std::string& utf8) {
  std::string program = KeeperProgram();
  if (program.empty()) return false;
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return false;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  bool kept = false;
  if (spawned == 0) {
    // A keeper that ends before it has read everything must not end us.
    ::signal(SIGPIPE, SIG_IGN);
    for (std::size_t done = 0; done < utf8.size();) {
      ssize_t n = ::write(in[1], utf8.data() + done, utf8.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(in[1]);
    pollfd ready{out[0], POLLIN, 0};
    char answer = 0;
    if (::poll(&ready, 1, 3000) == 1 && ::read(out[0], &answer, 1) == 1) kept = answer == '1';
    // It goes on alone once it has the clipboard; otherwise it ends here.
    if (!kept) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  } else {
    ::close(in[1]);
  }
  ::close(out[0]);
  return kept;
}

// "Text files|*.txt|All|*.*" as Qt writes it: "Text files (*.txt);;All (*)".
QString QtFilter(const Text& filter, int index, QString& selected) {
  QStringList parts = Q(filter).split(u'|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
      if (p == u"*.*") p = QStringLiteral("*");
    }
    out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
  }
  if (index >= 1 && index <= out.size()) selected = out[index - 1];
  return out.join(QStringLiteral(";;"));
}

QString HostOf(const Text& path) {
  if (path.empty()) return QString();
  auto host = host::ToHostPath(path);
  return host ? QString::fromStdString(*host) : QString();
}

Text ProgramPathOf(const QString& hostPath) { return host::FromHostPath(hostPath.toStdString()); }

// A point of the window not covered by any of its controls.
QPoint FreePoint(QWidget* window) {
  for (int y = 2; y < window->height(); y += 4)
    for (int x = 2; x < window->width(); x += 4)
      if (!window->childAt(x, y)) return QPoint(x, y);
  return QPoint(1, 1);
}

class QtBackend : public Backend, public ScriptInput {
 public:
  QtBackend(BackendFactory headless, const StartOptions& options, bool& ok) {
    TK().scriptInput = this;
    // The readable dump at the end is for runs without windows to look at.
    StartOptions inner = options;
    inner.quietLastDump = true;
    inner_ = headless(inner, ok);
    warningSink = [this](const std::string& text) {
      if (inner_) inner_->Note("{\"event\":\"qt-warning\",\"text\":" + JsonString(text) + "}");
    };
    Toolkit& t = TK();
    t.backendWork = true;
    // Qt's loop on Linux is glib's main context of the main thread (unless QT_NO_GLIB).
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    glibLoop_ = dispatcher && dispatcher->inherits("QEventDispatcherGlib");
    if (!inner_->Scripted()) {
      // A person's run: the real screen. A script keeps the fixed metrics, so the
      // trace does not depend on the display it runs on.
      if (QScreen* screen = QGuiApplication::primaryScreen()) {
        t.screenWidth = screen->geometry().width();
        t.screenHeight = screen->geometry().height();
      }
    }
  }
  ~QtBackend() override {
    warningSink = nullptr;
    if (TK().scriptInput == this) TK().scriptInput = nullptr;
    for (auto& [form, window] : windows_) {
      window->Detach();
      delete window;
    }
  }
  const char* Name() const override { return "qt"; }

  // ------------------------------------------------------------ forms
  FormWindow* WindowOf(const Form& f) {
    auto it = windows_.find(&f);
    return it == windows_.end() ? nullptr : it->second;
  }
  void FormLoaded(Form& f) override {
    inner_->FormLoaded(f);
    if (!WindowOf(f)) windows_[&f] = new FormWindow(f);
  }
  void FormShown(Form& f) override {
    inner_->FormShown(f);
    FormWindow* w = WindowOf(f);
    if (!w) w = windows_[&f] = new FormWindow(f);
    w->Sync(true);
    w->setAttribute(Qt::WA_ShowWithoutActivating, f.TopMost());
    w->show();
    // The offscreen platform stacks nothing (and says so for each raise).
    if (!f.TopMost() && QGuiApplication::platformName() != u"offscreen") {
      w->raise();
      w->activateWindow();
    }
  }
  void FormHidden(Form& f) override {
    inner_->FormHidden(f);
    if (FormWindow* w = WindowOf(f)) w->hide();
  }
  void FormUnloaded(Form& f) override {
    inner_->FormUnloaded(f);
    if (FormWindow* w = WindowOf(f)) {
      windows_.erase(&f);
      w->Detach();
      w->hide();
      // Its own event handler may be running: it goes when the loop next turns.
      w->deleteLater();
    }
  }
  void Changed(Form& f) override {
    if (FormWindow* w = WindowOf(f)) w->MarkDirty();
  }

  // ------------------------------------------------------------ the loop
  // Brings every window to the model's state and dispatches what Qt has pending.
  // `full`: the lists' rows too, however recently they were synced (the loop goes
  // idle: the last rows a walk added must show before it waits).
  void Service(bool full = false) {
    last_ = looked_ = PaceNow();
    for (auto& [form, window] : windows_)
      if (form->Visible() || window->isVisible()) window->Sync(full);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Whether Qt has something ready for the loop: the window system's input (the
  // display connection's reader wakes the loop when it arrives), events posted from
  // any thread, timers due; glib cannot tell input from the rest. Without glib
  // (QT_NO_GLIB) only the time slice counts.
  bool QtHasWork() const { return glibLoop_ && g_main_context_pending(nullptr); }
  // Called by every DoEvents: a walk calls it several times per entry, so Qt is
  // serviced every few milliseconds, or at once when input or events wait. Asking
  // glib costs about a microsecond, so it is asked every tenth of a millisecond.
  void Pump() override {
    auto now = PaceNow();
    if (now - last_ < std::chrono::milliseconds(4)) {
      if (now - looked_ < std::chrono::microseconds(100)) return;
      looked_ = now;
      if (!QtHasWork()) return;
    }
    Service();
  }
  WaitResult WaitIdle(std::int64_t timeoutMs) override {
    Service(true);
    if (inner_->Scripted()) return inner_->WaitIdle(timeoutMs);
    Toolkit& t = TK();
    bool anyVisible = false;
    for (Form* f : t.loaded) anyVisible = anyVisible || f->Visible();
    // Nobody can give input to windows that are not on screen.
    if (!anyVisible && t.runningTimers == 0 && t.queue.empty() && timeoutMs < 0) return WaitResult::Exhausted;
    std::int64_t wait = timeoutMs;
    if (auto due = NextTimerDue()) {
      std::int64_t untilDue = std::max<std::int32_t>(0, static_cast<std::int32_t>(*due - Now()));
      if (wait < 0 || untilDue < wait) wait = untilDue;
    }
    QTimer timer;
    timer.setSingleShot(true);
    bool fired = false;
    QObject::connect(&timer, &QTimer::timeout, [&fired] { fired = true; });
    if (wait >= 0) timer.start(static_cast<int>(std::min<std::int64_t>(wait, 1 << 30)));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    if (!fired) return WaitResult::Input;
    auto due = NextTimerDue();
    if (due && static_cast<std::int32_t>(*due - Now()) <= 0) return WaitResult::Input;
    return timeoutMs >= 0 ? WaitResult::Timeout : WaitResult::Input;
  }

  // While a dialog of the desktop is up, the timers that are due still fire and the
  // windows are still drawn.
  template <class Run>
  auto WithDialogLoop(Run run) {
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [this] {
      FireDueTimers();
      for (auto& [form, window] : windows_)
        if (window->isVisible()) window->Sync(window->Dirty());
    });
    timer.start(10);
    return run();
  }

  // ------------------------------------------------------------ dialogs
  // Under a script the headless backend takes the script's answer and traces it; the
  // box comes up all the same and the answer is given in it, as a person gives it.
  int MessageBox(const Text& prompt, int style, const Text& title) override {
    std::optional<int> scripted;
    if (inner_->Scripted()) scripted = inner_->MessageBox(prompt, style, title);
    QMessageBox box;
    box.setWindowTitle(title.empty() ? QStringLiteral("Zemfo") : Q(title));
    box.setText(Q(prompt));
    switch (style & 0x70) {
      case vbCritical: box.setIcon(QMessageBox::Critical); break;
      case vbQuestion: box.setIcon(QMessageBox::Question); break;
      case vbExclamation: box.setIcon(QMessageBox::Warning); break;
      case vbInformation: box.setIcon(QMessageBox::Information); break;
      default: box.setIcon(QMessageBox::NoIcon); break;
    }
    static const std::vector<std::vector<std::pair<QMessageBox::StandardButton, int>>> sets = {
        {{QMessageBox::Ok, vbOK}},
        {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}},
        {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}},
        {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}},
        {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}},
        {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}}};
    int set = style & 7;
    const auto& buttons = sets[static_cast<std::size_t>(set < 6 ? set : 0)];
    std::vector<std::pair<QAbstractButton*, int>> made;
    for (auto [button, answer] : buttons) made.emplace_back(box.addButton(button), answer);
    std::size_t def = static_cast<std::size_t>((style >> 8) & 3);
    if (def >= made.size()) def = 0;
    box.setDefaultButton(static_cast<QPushButton*>(made[def].first));
    if (scripted) {
      QAbstractButton* answer = nullptr;
      for (auto [button, value] : made)
        if (value == *scripted) answer = button;
      QTimer::singleShot(0, &box, [&box, answer] {
        if (answer)
          QTest::mouseClick(answer, Qt::LeftButton);
        else
          QTest::keyClick(&box, Qt::Key_Escape);
      });
    }
    WithDialogLoop([&box] { return box.exec(); });
    int answer = made[def].second;
    bool answered = false;
    for (auto [button, value] : made)
      if (box.clickedButton() == button) {
        answer = value;
        answered = true;
      }
    // Closed by the title bar: Cancel where the box has it.
    if (!answered)
      for (auto [button, value] : made)
        if (value == vbCancel) answer = vbCancel;
    if (scripted) return answer;
    inner_->Note("{\"event\":\"msgbox\",\"title\":" + JsonString(title) + ",\"text\":" + JsonString(prompt) +
                 ",\"style\":" + std::to_string(style) + ",\"answer\":" + std::to_string(answer) +
                 ",\"answered\":true}");
    return answer;
  }

  std::optional<Text> InputBox(const Text& prompt, const Text& title, const Text& defaultText) override {
    std::optional<std::optional<Text>> scripted;
    if (inner_->Scripted()) scripted = inner_->InputBox(prompt, title, defaultText);
    QInputDialog dialog;
    dialog.setWindowTitle(title.empty() ? QStringLiteral("Zemfo") : Q(title));
    dialog.setLabelText(Q(prompt));
    dialog.setTextValue(Q(defaultText));
    dialog.setInputMode(QInputDialog::TextInput);
    if (scripted) {
      // The answer is typed over the offered text and Enter pressed; Escape cancels.
      QTimer::singleShot(0, &dialog, [&dialog, answer = *scripted] {
        auto* edit = dialog.findChild<QLineEdit*>();
        if (!answer || !edit) return QTest::keyClick(&dialog, Qt::Key_Escape);
        Commit(edit, *answer);
        QTest::keyClick(edit, Qt::Key_Return);
      });
    }
    std::optional<Text> result;
    if (WithDialogLoop([&dialog] { return dialog.exec(); }) == QDialog::Accepted) result = T(dialog.textValue());
    if (scripted) return result;
    // The typed text never goes into the trace.
    inner_->Note("{\"event\":\"input\",\"prompt\":" + JsonString(prompt) + ",\"title\":" + JsonString(title) +
                 ",\"answered\":" + (result ? "true" : "false") + "}");
    return result;
  }

  void NoteDialog(const char* kind, const Text& filter, const Text& title, const std::optional<Text>& result) {
    inner_->Note(std::string("{\"event\":\"dialog\",\"kind\":\"") + kind + "\",\"title\":" + JsonString(title) +
                 ",\"filter\":" + JsonString(filter) + ",\"result\":" + JsonString(result.value_or(Text())) + "}");
  }

  std::optional<Text> FileDialog(const char* kind, const Text& filter, const Text& fileName,
                                 const Text& title) override {
    if (inner_->Scripted()) return inner_->FileDialog(kind, filter, fileName, title);
    bool save = std::string(kind) == "save";
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(!title.empty() ? Q(title) : save ? QStringLiteral("Сохранить как") : QStringLiteral("Открыть"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QString selected;
    QString filters = QtFilter(filter, 0, selected);
    if (!filters.isEmpty()) dialog.setNameFilter(filters);
    if (!selected.isEmpty()) dialog.selectNameFilter(selected);
    QString start = HostOf(fileName);
    if (!start.isEmpty()) dialog.selectFile(start);
    std::optional<Text> result;
    if (WithDialogLoop([&dialog] { return dialog.exec(); }) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      result = ProgramPathOf(dialog.selectedFiles().front());
    NoteDialog(kind, filter, title, result);
    return result;
  }

  std::optional<Text> FolderDialog(const Text& title) override {
    if (inner_->Scripted()) return inner_->FolderDialog(title);
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setWindowTitle(title.empty() ? QStringLiteral("Обзор папок") : Q(title));
    std::optional<Text> result;
    if (WithDialogLoop([&dialog] { return dialog.exec(); }) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      result = ProgramPathOf(dialog.selectedFiles().front());
    NoteDialog("folder", Text(), title, result);
    return result;
  }

  // A menu's items in a popup, as the user sees them: each action runs its item's Click.
  static std::unordered_map<const Menu*, QAction*> Fill(QMenu& popup, const std::vector<Menu*>& items) {
    std::unordered_map<const Menu*, QAction*> actions;
    for (Menu* item : items) {
      if (!item->Visible()) continue;
      QAction* action = popup.addAction(Q(item->Caption()));
      action->setEnabled(item->Enabled());
      action->setCheckable(item->Checked());
      action->setChecked(item->Checked());
      QObject::connect(action, &QAction::triggered, [item] {
        if (item->OnClick) item->OnClick();
      });
      actions[item] = action;
    }
    return actions;
  }
  void Popup(Form& f, Menu& menu) override {
    inner_->Popup(f, menu);
    if (inner_->Scripted()) return;
    QMenu popup;
    Fill(popup, menu.Items());
    popup.exec(QCursor::pos());
  }

  // ------------------------------------------------------------ services
  void Clipboard(const Text& text) override {
    inner_->Clipboard(text);
    QGuiApplication::clipboard()->setText(Q(text));
    kept_ = text;
  }
  std::optional<Text> ReadClipboard() override { return T(QGuiApplication::clipboard()->text()); }
  void ClipboardCleared() override {
    QGuiApplication::clipboard()->clear();
    kept_.reset();
  }
  // The program ends: a text it set that is still on the clipboard stays there.
  void KeepClipboard() {
    if (!kept_ || QGuiApplication::platformName() != u"xcb") return;
    // Another program may have taken the clipboard since: then there is nothing to keep.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!QGuiApplication::clipboard()->ownsClipboard()) return;
    if (!HandToKeeper(QString::fromStdU16String(*kept_).toStdString()))
      std::cerr << "Zemfo: the clipboard's text cannot be kept after the program ends\n";
  }
  void Launch(const Text& command, std::uint32_t show) override { inner_->Launch(command, show); }
  // The press was on the title bar: the window moves while the left button is held.
  void Drag(Form& f) override {
    inner_->Drag(f);
    FormWindow* w = WindowOf(f);
    if (inner_->Scripted() || !w || !w->windowHandle()) return;
    // A drag begun after the button was let go (by a click handler) ends at once.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
    if (w->windowHandle()->startSystemMove()) return;
    // No window manager moves it (offscreen, a bare X server): it follows the mouse.
    follower_ = std::make_unique<Follower>(*w);
  }
  // Moves a window with the mouse until the left button is let go.
  class Follower : public QObject {
   public:
    explicit Follower(FormWindow& window) : window_(&window) { qApp->installEventFilter(this); }
    ~Follower() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::MouseButtonRelease) {
        qApp->removeEventFilter(this);
        window_ = nullptr;
      }
      if (event->type() != QEvent::MouseMove || !window_) return false;
      auto* m = static_cast<QMouseEvent*>(event);
      QPoint at = m->globalPosition().toPoint();
      // The first move only marks where the mouse is.
      if (last_ && window_->form()) {
        window_->move(window_->pos() + at - *last_);
        Form& f = *window_->form();
        QPoint corner = window_->frameGeometry().topLeft();
        f.Move(corner.x() * std::max(TK().tppX, 1), corner.y() * std::max(TK().tppY, 1), f.Width(), f.Height());
      }
      last_ = at;
      return false;
    }

   private:
    QPointer<FormWindow> window_;
    std::optional<QPoint> last_;
  };
  void LastDump() override { inner_->LastDump(); }
  void Ended(std::uint32_t code) override {
    KeepClipboard();
    inner_->Ended(code);
  }
  void Note(const std::string& json) override { inner_->Note(json); }
  bool Scripted() const override { return inner_->Scripted(); }

  // ------------------------------------------------------------ the script's input as Qt events
  // The window of a form brought up to date, so the events land where it shows things.
  FormWindow* Ready(Form& f) {
    FormWindow* w = WindowOf(f);
    if (w) w->Sync(true);
    return w;
  }
  QWidget* Target(Control& c) {
    FormWindow* w = Ready(c.Parent());
    return w ? w->WidgetOf(c) : nullptr;
  }
  static bool IsItemView(QWidget* w) { return qobject_cast<QAbstractItemView*>(w) != nullptr; }
  static void ClickAt(QWidget* w, QPoint at, int shift = 0) {
    QTest::mouseClick(w, Qt::LeftButton, Modifiers(shift), at);
  }
  // A click on an item of a list that stands for the script's select or tick.
  static void ClickItem(FormWindow* window, QWidget* w, QPoint at, int shift = 0) {
    window->SetItemInput(true);
    ClickAt(w, at, shift);
    window->SetItemInput(false);
  }

  void Click(Control& c) override {
    QWidget* w = Target(c);
    // A control without a widget of its own, or a list clicked beside its rows.
    if (!w || IsItemView(w) || qobject_cast<QComboBox*>(w)) return ScriptInput::Click(c);
    ClickAt(w, w->rect().center());
  }
  void DblClick(Control& c) override {
    QWidget* w = Target(c);
    if (!w) return ScriptInput::DblClick(c);
    QWidget* at = IsItemView(w) ? static_cast<QAbstractItemView*>(w)->viewport() : w;
    QPointF p = at->rect().center();
    QMouseEvent event(QEvent::MouseButtonDblClick, p, at->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(at, &event);
  }
  void Arrow(UpDown& upDown, bool up) override {
    QWidget* w = Target(upDown);
    auto buttons = w ? w->findChildren<QAbstractButton*>() : QList<QAbstractButton*>();
    if (buttons.size() != 2) return ScriptInput::Arrow(upDown, up);
    QAbstractButton* b = buttons[up ? 0 : 1];
    ClickAt(b, b->rect().center());
  }
  // Typed text replaces what the box holds in one edit, as an input method commits it.
  static void Commit(QLineEdit* edit, const Text& text) {
    edit->setFocus(Qt::OtherFocusReason);
    edit->deselect();
    edit->end(false);
    QInputMethodEvent event;
    event.setCommitString(Q(text), -edit->cursorPosition(), static_cast<int>(edit->text().size()));
    QApplication::sendEvent(edit, &event);
  }
  bool Type(TextBox& box, const Text& text) override {
    auto* edit = qobject_cast<QLineEdit*>(Target(box));
    if (!edit) return ScriptInput::Type(box, text);
    if (box.Locked()) return false;
    box.SetFocus();
    Commit(edit, text);
    return true;
  }
  bool Type(ComboBox& box, const Text& text) override {
    auto* combo = qobject_cast<QComboBox*>(Target(box));
    if (!combo || !combo->lineEdit()) return ScriptInput::Type(box, text);
    if (box.Locked() || box.Style() == vbComboDropdownList) return false;
    box.SetFocus();
    Commit(combo->lineEdit(), text);
    return true;
  }
  void Check(CheckBox& box, bool checked) override {
    QWidget* w = Target(box);
    if (!w) return ScriptInput::Check(box, checked);
    if (box.Checked() == checked) {
      box.SetFocus();
      return;
    }
    ClickAt(w, w->rect().center());
  }
  bool Tick(ListBox& list, int index, bool on) override {
    if (list.Style() != vbListBoxCheckbox) return false;
    FormWindow* w = Ready(list.Parent());
    QPoint at;
    QWidget* target = w ? w->ItemTarget(list, index, true, at) : nullptr;
    if (!target) return ScriptInput::Tick(list, index, on);
    if (list.Selected(index) != on) ClickItem(w, target, at);
    return true;
  }
  void Tick(TreeView& tree, Node& node, bool on) override {
    FormWindow* w = Ready(tree.Parent());
    QPoint at;
    QWidget* target = w ? w->NodeTarget(tree, node, true, at) : nullptr;
    if (!target) return ScriptInput::Tick(tree, node, on);
    if (node.Checked() != on) ClickItem(w, target, at);
  }
  void Select(ListBox& list, int index, int shift) override {
    FormWindow* w = Ready(list.Parent());
    QPoint at;
    QWidget* target = w ? w->ItemTarget(list, index, false, at) : nullptr;
    if (!target) return ScriptInput::Select(list, index, shift);
    ClickItem(w, target, at, shift);
  }
  void Select(ComboBox& box, int index) override {
    auto* combo = qobject_cast<QComboBox*>(Target(box));
    if (!combo) return ScriptInput::Select(box, index);
    // The list drops down and the item is clicked in it.
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QModelIndex item = view->model()->index(index, combo->modelColumn(), combo->rootModelIndex());
    view->scrollTo(item);
    QRect r = view->visualRect(item);
    if (!view->isVisible() || !r.isValid()) {
      combo->hidePopup();
      return ScriptInput::Select(box, index);
    }
    ClickAt(view->viewport(), r.center());
    if (view->isVisible()) combo->hidePopup();
  }
  void Select(ListView& view, ListItem& row, int shift) override {
    FormWindow* w = Ready(view.Parent());
    QPoint at;
    QWidget* target = w ? w->RowTarget(view, row, at) : nullptr;
    if (!target) return ScriptInput::Select(view, row, shift);
    ClickItem(w, target, at, shift);
  }
  void Select(TreeView& tree, Node& node) override {
    FormWindow* w = Ready(tree.Parent());
    QPoint at;
    QWidget* target = w ? w->NodeTarget(tree, node, false, at) : nullptr;
    if (!target) return ScriptInput::Select(tree, node);
    ClickItem(w, target, at);
  }
  void Key(Form& form, Control* target, int action, int code, int shift) override {
    FormWindow* window = Ready(form);
    Control* control = target ? target : form.ActiveControl();
    QWidget* w = control && window ? window->WidgetOf(*control) : window;
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit()) w = combo->lineEdit();
    int key = action == 2 ? Qt::Key_unknown : QtKey(code);
    if (!w || (action != 2 && key == Qt::Key_unknown)) return ScriptInput::Key(form, target, action, code, shift);
    if (target && target->CanTakeFocus()) target->SetFocus();
    if (w != window) w->setFocus(Qt::OtherFocusReason);
    QString text;
    if (action == 2) {
      std::string byte(1, static_cast<char>(code));
      text = Q(code < 0x80 ? Text(1, static_cast<char16_t>(code)) : cp::FromAnsi(byte));
    }
    QTest::sendKeyEvent(action == 1 ? QTest::Release : QTest::Press, w, static_cast<Qt::Key>(key), text,
                        Modifiers(shift));
  }
  // A point of a list's viewport beside its rows, where a press picks none.
  static std::optional<QPoint> BesideRows(QAbstractItemView& view) {
    QWidget* port = view.viewport();
    for (int y = port->height() - 3; y >= 2; y -= 4)
      for (int x = port->width() - 3; x >= 2; x -= 8)
        if (!view.indexAt(QPoint(x, y)).isValid()) return QPoint(x, y);
    return std::nullopt;
  }
  void Mouse(Form& form, Control* target, bool down, int button, int shift) override {
    FormWindow* window = Ready(form);
    QWidget* w = target && window ? window->WidgetOf(*target) : window;
    if (!w) return ScriptInput::Mouse(form, target, down, button, shift);
    QPoint at = target ? w->rect().center() : FreePoint(w);
    // The button goes down on a list beside its rows, so it picks no row: the script
    // picks rows with "select". A list full of rows takes it as the model's input.
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
      std::optional<QPoint> beside = BesideRows(*view);
      if (!beside) return ScriptInput::Mouse(form, target, down, button, shift);
      w = view->viewport();
      at = *beside;
    }
    Qt::MouseButton b = button == vbRightButton ? Qt::RightButton : button == vbMiddleButton ? Qt::MiddleButton : Qt::LeftButton;
    if (down)
      QTest::mousePress(w, b, Modifiers(shift), at);
    else
      QTest::mouseRelease(w, b, Modifiers(shift), at);
  }
  void Close(Form& form) override {
    FormWindow* w = Ready(form);
    if (!w) return ScriptInput::Close(form);
    // As the window manager asks when the title bar's close button is pressed.
    if (QWindow* handle = w->windowHandle()) {
      handle->close();
      return;
    }
    QCloseEvent event;
    QApplication::sendEvent(w, &event);
  }
  // The menu that holds an item (nullptr for a menu of the form's own).
  static Menu* Holder(Menu& item) {
    for (Control* c : item.Parent().Controls())
      if (auto* menu = dynamic_cast<Menu*>(c))
        if (std::find(menu->Items().begin(), menu->Items().end(), &item) != menu->Items().end()) return menu;
    return nullptr;
  }
  // The item's menu pops up over its window and the item is clicked in it.
  void Choose(Menu& item) override {
    FormWindow* w = Ready(item.Parent());
    Menu* holder = Holder(item);
    QMenu popup(w);
    auto actions = Fill(popup, holder ? holder->Items() : std::vector<Menu*>{&item});
    auto found = actions.find(&item);
    // A hidden item is not in the popup: the program may still have it chosen.
    if (!w || found == actions.end()) return ScriptInput::Choose(item);
    popup.popup(w->mapToGlobal(w->rect().center()));
    QRect r = popup.actionGeometry(found->second);
    if (!popup.isVisible() || !r.isValid()) {
      popup.hide();
      return ScriptInput::Choose(item);
    }
    ClickAt(&popup, r.center());
    if (popup.isVisible()) popup.hide();
  }
  bool Shot(Form& form, const std::string& file) override {
    FormWindow* w = Ready(form);
    if (!w) return false;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QString path = QString::fromStdString(file);
    if (file.size() > 1 && file[1] == ':') path = HostOf(cp::FromUtf8(file));
    return !path.isEmpty() && w->grab().save(path, "PNG");
  }

 private:
  std::unique_ptr<Backend> inner_;
  std::unordered_map<const Form*, FormWindow*> windows_;
  std::unique_ptr<Follower> follower_;
  std::optional<Text> kept_;                        // the clipboard text the program set last
  std::chrono::steady_clock::time_point last_{};    // Qt last serviced
  std::chrono::steady_clock::time_point looked_{};  // glib last asked
  bool glibLoop_ = false;
};

// The headless backend reads the script and writes the trace for this one.
std::unique_ptr<Backend> MakeQt(const StartOptions& options, bool& ok) {
  BackendFactory headless = FindBackend("headless");
  if (!headless) {
    std::cerr << "ZEMFO_UI: the qt backend needs the headless one for its script and trace\n";
    ok = false;
    return nullptr;
  }
  if (!EnsureApplication()) {
    std::cerr << "ZEMFO_UI: no display for the qt backend (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM) can be "
                 "opened, using headless\n";
    return headless(options, ok);
  }
  return std::make_unique<QtBackend>(headless, options, ok);
}
const BackendRegistration registered("qt", MakeQt);

}  // namespace

}  // namespace ui::qt
