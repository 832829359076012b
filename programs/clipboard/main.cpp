// zemfo-clipboard: keeps a text on the X clipboard once the program that set it
// has ended, as xclip does. It owns the CLIPBOARD selection and answers every
// request for it until another program takes the clipboard or the display goes;
// where a clipboard manager runs, the text is handed to it and the keeper ends.
//
// Standard input: the text, UTF-8. Standard output: "1" once the selection is
// ours, then closed; nothing when it cannot be had (the exit code says why).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string ReadAll(int fd) {
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return text;
    }
  }
}

// The text as ISO 8859-1 for the old STRING target: what it cannot hold becomes "?".
std::string Latin1(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t code = c;
    std::size_t length = 1;
    if (c >= 0xF0) {
      length = 4;
    } else if (c >= 0xE0) {
      length = 3;
    } else if (c >= 0xC0) {
      length = 2;
      if (i + 1 < utf8.size()) code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
    }
    out += code < 0x100 && length <= 2 ? static_cast<char>(code) : '?';
    i += length;
  }
  return out;
}

class Keeper {
 public:
  explicit Keeper(std::string text) : text_(std::move(text)), latin1_(Latin1(text_)) {}

  // 0 when the selection is ours.
  int Start() {
    connection_ = xcb_connect(nullptr, nullptr);
    if (!connection_ || xcb_connection_has_error(connection_)) return 3;
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (!screen) return 3;
    window_ = xcb_generate_id(connection_);
    std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    for (Atom* a :
         {&clipboard_, &targets_, &timestamp_, &utf8_, &text_atom_, &plain_utf8_, &manager_, &save_, &property_})
      a->id = Intern(a->name);
    // The longest reply one request carries (no INCR transfers): a bigger text is refused.
    maxBytes_ = static_cast<std::size_t>(xcb_get_maximum_request_length(connection_)) * 4 - 64;
    // A time of the server's for the ownership, as the conventions ask: the time of
    // a change to a property of our own.
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window_, property_.id, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection_);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> hold(event, &std::free);
      if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
        since_ = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
        break;
      }
    }
    if (xcb_connection_has_error(connection_)) return 3;
    xcb_set_selection_owner(connection_, window_, clipboard_.id, since_);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, clipboard_.id), nullptr);
    bool ours = owner && owner->owner == window_;
    std::free(owner);
    return ours ? 0 : 4;
  }

  // Serves the selection until it is taken or handed over.
  void Serve() {
    xcb_get_selection_owner_reply_t* manager =
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, manager_.id), nullptr);
    if (manager && manager->owner != XCB_NONE) {
      // The manager asks for our targets and their data, keeps them, takes the
      // clipboard and says when it is done.
      xcb_convert_selection(connection_, window_, manager_.id, save_.id, property_.id, since_);
    }
    std::free(manager);
    xcb_flush(connection_);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> hold(event, &std::free);
      switch (event->response_type & 0x7F) {
        case XCB_SELECTION_REQUEST: Answer(*reinterpret_cast<xcb_selection_request_event_t*>(event)); break;
        case XCB_SELECTION_CLEAR:
          if (reinterpret_cast<xcb_selection_clear_event_t*>(event)->selection == clipboard_.id) return;
          break;
        case XCB_SELECTION_NOTIFY: {
          auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
          // Saved: the manager serves the text from now on.
          if (notify->selection == manager_.id && notify->property != XCB_NONE) return;
          break;
        }
        default: break;
      }
      xcb_flush(connection_);
    }
  }

  ~Keeper() {
    if (connection_) xcb_disconnect(connection_);
  }

 private:
  struct Atom {
    const char* name;
    xcb_atom_t id = XCB_NONE;
  };

  xcb_atom_t Intern(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
  }

  void Answer(const xcb_selection_request_event_t& request) {
    // Clients of the old conventions name no property: the target is the property.
    xcb_atom_t property = request.property != XCB_NONE ? request.property : request.target;
    bool given = false;
    if (request.selection == clipboard_.id && (request.time == XCB_CURRENT_TIME || request.time >= since_)) {
      if (request.target == targets_.id) {
        const xcb_atom_t offered[] = {targets_.id,    timestamp_.id, utf8_.id,
                                      plain_utf8_.id, text_atom_.id, XCB_ATOM_STRING};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(std::size(offered)), offered);
        given = true;
      } else if (request.target == timestamp_.id) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_INTEGER, 32, 1,
                            &since_);
        given = true;
      } else if (request.target == utf8_.id || request.target == plain_utf8_.id || request.target == text_atom_.id ||
                 request.target == XCB_ATOM_STRING) {
        bool old = request.target == XCB_ATOM_STRING;
        const std::string& bytes = old ? latin1_ : text_;
        xcb_atom_t type = utf8_.id;
        if (old) type = XCB_ATOM_STRING;
        if (request.target == plain_utf8_.id) type = plain_utf8_.id;
        if (bytes.size() <= maxBytes_) {
          xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, type, 8,
                              static_cast<std::uint32_t>(bytes.size()), bytes.data());
          given = true;
        }
      }
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = given ? property : XCB_NONE;
    xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
  }

  std::string text_;
  std::string latin1_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_ = XCB_NONE;
  xcb_timestamp_t since_ = XCB_CURRENT_TIME;
  std::size_t maxBytes_ = 0;
  Atom clipboard_{"CLIPBOARD"}, targets_{"TARGETS"}, timestamp_{"TIMESTAMP"}, utf8_{"UTF8_STRING"}, text_atom_{"TEXT"},
      plain_utf8_{"text/plain;charset=utf-8"}, manager_{"CLIPBOARD_MANAGER"}, save_{"SAVE_TARGETS"},
      property_{"ZEMFO_CLIPBOARD"};
};

}  // namespace

int main() {
  // Nothing of the caller's stays open here: not its pipes, which a caller waiting
  // for their end would wait on, and not its files, whose locks would outlive it.
  ::close_range(3, ~0u, 0);
  std::string text = ReadAll(0);
  // Its own session: the end of the caller's terminal or process group is not ours.
  ::setsid();
  ::signal(SIGHUP, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  Keeper keeper(std::move(text));
  int code = keeper.Start();
  if (code == 0 && ::write(1, "1", 1) != 1) code = 5;
  int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (null > 2) ::close(null);
  }
  if (code != 0) return code;
  keeper.Serve();
  return 0;
}
