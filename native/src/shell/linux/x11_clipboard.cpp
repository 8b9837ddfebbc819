/*
 * Speaks the X selection protocol directly through xcb to list what the clipboard offers and to
 * fetch one format of it. Both public functions open a reader, ask for the target names and let
 * choose_paste_route decide; only the reading one goes on to transfer content. Each request
 * follows the same path: convert asks the owner and waits for its notice, then take_property reads
 * and deletes the property the owner filled. Large content repeats the second half piece by piece.
 * The connection lives as long as the reader, and closing it makes the server destroy the window.
 */
#include "shell/linux/x11_clipboard.hpp"

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace velmora::shell::gtk {
namespace {

using namespace std::chrono_literals;

// An owner that sends nothing for this long has stopped answering (GTK waits as long).
constexpr auto silence_limit = 5s;
// GetProperty length in 32-bit units: as much as the server holds.
constexpr std::uint32_t whole_property = UINT32_MAX / 4;

// xcb hands out replies and events as malloc blocks, so they have to go back through free, not
// delete.
struct free_deleter {
  void operator()(void* block) const noexcept { std::free(block); }
};
template <class T>
using x_owned = std::unique_ptr<T, free_deleter>;

// xcb_connect returns an object even when connecting fails, and that one needs xcb_disconnect as
// well.
struct connection_closer {
  void operator()(xcb_connection_t* connection) const noexcept { xcb_disconnect(connection); }
};
using x_connection = std::unique_ptr<xcb_connection_t, connection_closer>;

using clock = std::chrono::steady_clock;

// One read: a connection and a hidden window that receives the owner's answers in a property.
class selection_reader {
 public:
  selection_reader(x_connection connection, xcb_window_t window)
      : connection_(std::move(connection)), window_(window) {
    // All four requests are sent before the first reply is awaited, so the atoms cost one round
    // trip to the server instead of four.
    const auto clipboard = intern("CLIPBOARD");
    const auto targets = intern("TARGETS");
    const auto incr = intern("INCR");
    const auto property = intern("VELMORA_CLIPBOARD");
    clipboard_ = atom_of(clipboard);
    targets_ = atom_of(targets);
    incr_ = atom_of(incr);
    property_ = atom_of(property);
  }

  std::expected<std::vector<std::pair<std::string, xcb_atom_t>>, std::string> offered_targets() {
    auto converted = convert(targets_);
    if (!converted) return std::unexpected(converted.error());
    // No owner, or one that lists nothing: nothing to paste.
    if (!*converted) return std::vector<std::pair<std::string, xcb_atom_t>>();
    auto reply = take_property();
    if (!reply) return std::unexpected("the owner sent no list of formats");
    // A list of atoms has 32-bit items. A property that is not there reads as format 0 and is
    // turned away here too.
    if (reply->format != 32) return std::unexpected("the owner's list of formats is malformed");
    // The value length is in bytes, so 40 bytes make 10 atoms. The span points into the reply,
    // which must stay alive until the loops below are done.
    const std::span atoms(
        static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get())),
        static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / sizeof(xcb_atom_t));
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    cookies.reserve(atoms.size());
    // The name requests go out together and the replies are collected afterwards, so a long list
    // does not wait for one round trip per atom.
    for (const xcb_atom_t atom : atoms) {
      cookies.push_back(xcb_get_atom_name(connection(), atom));
    }
    std::vector<std::pair<std::string, xcb_atom_t>> named;
    for (std::size_t index = 0; index < atoms.size(); ++index) {
      const x_owned<xcb_get_atom_name_reply_t> name(
          xcb_get_atom_name_reply(connection(), cookies[index], nullptr));
      // An atom whose name the server cannot give is left out; the others keep their pairing
      // because cookies and atoms share the index.
      if (!name) continue;
      named.emplace_back(
          std::string(xcb_get_atom_name_name(name.get()),
                      static_cast<std::size_t>(xcb_get_atom_name_name_length(name.get()))),
          atoms[index]);
    }
    return named;
  }

  // Receives `target`, whole or in increments: what the owner sent, or a failure with its
  // reason. Nothing sent is a failure too.
  std::expected<std::string, std::string> transfer(xcb_atom_t target, std::size_t max_bytes) {
    auto converted = convert(target);
    if (!converted) return std::unexpected(converted.error());
    if (!*converted) return std::unexpected("the clipboard owner refused the format it offered");
    auto reply = take_property();
    if (!reply) return std::unexpected("the owner's answer vanished");
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
    const auto* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
    // An owner whose content is too big for one property answers with type INCR, and the value is
    // then a size rather than the content.
    if (reply->type != incr_) {
      if (length == 0) return std::unexpected("the clipboard owner sent nothing");
      if (length > max_bytes) return std::unexpected("the clipboard content is too large to paste");
      return std::string(value, length);
    }
    std::uint32_t announced = 0;
    // The value is copied only if it is long enough; a shorter one leaves the announced size at 0,
    // which merely means no memory is reserved ahead.
    if (length >= sizeof announced) std::memcpy(&announced, value, sizeof announced);
    std::string content;
    // The announced size is a lower bound, not a promise.
    content.reserve(std::min<std::size_t>(announced, max_bytes));
    auto received = receive_increments(content, max_bytes);
    if (!received) return std::unexpected(received.error());
    return content;
  }

 private:
  xcb_connection_t* connection() const { return connection_.get(); }

  // The owner announced increments; deleting the announcement, which take_property did, asks
  // for the first piece, and each piece taken asks for the next, until an empty one ends the
  // transfer.
  std::expected<void, std::string> receive_increments(std::string& content, std::size_t max_bytes) {
    std::size_t received = 0;
    for (;;) {
      // Only a new value on our own property counts: take_property's deletion raises a
      // PropertyNotify as well, with the deleted state. A piece cannot be missed in between,
      // because the owner writes it after the deletion and xcb queues the event until it is
      // polled.
      if (!wait_for([this](const xcb_generic_event_t& event) {
            if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
            const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            return change.window == window_ && change.atom == property_ &&
                   change.state == XCB_PROPERTY_NEW_VALUE;
          })) {
        return std::unexpected("the owner stopped sending the image");
      }
      auto piece = take_property();
      if (!piece) return std::unexpected("a piece of the image vanished");
      const auto length = static_cast<std::size_t>(xcb_get_property_value_length(piece.get()));
      // An empty piece is the end mark. Coming first, it means there was no content at all.
      if (length == 0) {
        if (received == 0) return std::unexpected("the clipboard owner sent nothing");
        return {};
      }
      // Counted before appending, so the content never grows past the limit: with 16777216 allowed
      // and 16700000 received, a piece of 100000 is refused, while one that lands exactly on the
      // limit is kept.
      received += length;
      if (received > max_bytes)
        return std::unexpected("the clipboard content is too large to paste");
      content.append(static_cast<const char*>(xcb_get_property_value(piece.get())), length);
    }
  }

  xcb_intern_atom_cookie_t intern(std::string_view name) {
    // The 0 asks the server to create the atom if it does not exist yet, so a name nobody has used
    // still gets one.
    return xcb_intern_atom(connection(), 0, static_cast<std::uint16_t>(name.size()), name.data());
  }

  xcb_atom_t atom_of(xcb_intern_atom_cookie_t cookie) {
    const x_owned<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection(), cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  // Asks the owner to put `target` into our property and waits for its answer: true when it
  // did, false when it refused (or nobody owns the clipboard).
  std::expected<bool, std::string> convert(xcb_atom_t target) {
    xcb_convert_selection(connection(), window_, clipboard_, target, property_, XCB_CURRENT_TIME);
    // Requests wait in xcb's output buffer. Without the flush the owner might not see this one,
    // and the wait below would run out.
    xcb_flush(connection());
    xcb_atom_t answered = XCB_ATOM_NONE;
    const bool is_answered = wait_for([&](const xcb_generic_event_t& event) {
      // The top bit marks events sent by another client, as a selection owner's notice is: 159
      // masked with 0x7f gives 31, SelectionNotify.
      if ((event.response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
      const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
      if (notify.requestor != window_ || notify.selection != clipboard_) return false;
      // The notice names the property that was filled, or none for a refusal. With no owner the
      // server itself sends the notice with none.
      answered = notify.property;
      return true;
    });
    if (!is_answered) return std::unexpected("the clipboard owner did not answer");
    return answered != XCB_ATOM_NONE;
  }

  // Reads and deletes our property, whatever its type.
  x_owned<xcb_get_property_reply_t> take_property() {
    // The 1 asks for deletion, which the server does only when the read reaches the end of the
    // property; hence the length of 1073741823 units. In an incremental transfer this deletion is
    // also the owner's signal to send the next piece.
    const auto cookie = xcb_get_property(connection(), 1, window_, property_,
                                         XCB_GET_PROPERTY_TYPE_ANY, 0, whole_property);
    x_owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection(), cookie, nullptr));
    xcb_flush(connection());
    return reply;
  }

  // Takes events until one matches; false when the connection breaks or the owner has been
  // silent for `silence_limit`.
  template <class Predicate>
  bool wait_for(Predicate matches) {
    // The deadline belongs to one wait, and events that do not match do not extend it. A transfer
    // in pieces gets a fresh one for each piece, so ten pieces arriving 4 s apart succeed after
    // about 40 s.
    const auto deadline = clock::now() + silence_limit;
    for (;;) {
      // The queue is emptied before sleeping, because xcb may have read events off the socket
      // while fetching a reply, and poll would not wake for those. Events that do not match are
      // dropped.
      while (const x_owned<xcb_generic_event_t> event{xcb_poll_for_event(connection())}) {
        if (matches(*event)) return true;
      }
      if (xcb_connection_has_error(connection()) != 0) return false;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
      if (left <= 0ms) return false;
      // The result of poll is not needed: after data, a timeout or a signal the loop looks at the
      // queue, the connection and the clock again.
      pollfd readable{xcb_get_file_descriptor(connection()), POLLIN, 0};
      ::poll(&readable, 1, static_cast<int>(left.count()));
    }
  }

  x_connection connection_;
  // Created by open_reader on this same connection; it is the requestor of each conversion and
  // carries the property.
  xcb_window_t window_;
  xcb_atom_t clipboard_ = XCB_ATOM_NONE;
  xcb_atom_t targets_ = XCB_ATOM_NONE;
  // The property type that marks an incremental answer.
  xcb_atom_t incr_ = XCB_ATOM_NONE;
  // The one property all answers arrive in, so an answer has to be taken before the next
  // conversion is asked for.
  xcb_atom_t property_ = XCB_ATOM_NONE;
};

// Counts down while walking the server's screens: number 1 skips the first and returns the second.
// Gives null when the server has fewer screens than that. The result points into the connection's
// setup data and is valid only while the connection is open.
const xcb_screen_t* screen_number(xcb_connection_t* connection, int number) {
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (; screens.rem > 0; xcb_screen_next(&screens), --number) {
    if (number == 0) return screens.data;
  }
  return nullptr;
}

// A connection of its own and an unmapped input-only window that only receives the owner's
// answers.
std::expected<selection_reader, std::string> open_reader(const std::string& display_name) {
  // Filled in by xcb_connect from the display name: ":0.1" gives 1, and ":0" gives 0.
  int screen_index = 0;
  x_connection connection(xcb_connect(display_name.c_str(), &screen_index));
  if (xcb_connection_has_error(connection.get()) != 0) {
    return std::unexpected("cannot connect to the display");
  }
  const xcb_screen_t* screen = screen_number(connection.get(), screen_index);
  if (screen == nullptr) return std::unexpected("the display has no such screen");
  const xcb_window_t window = xcb_generate_id(connection.get());
  // Without this mask the server would send no PropertyNotify, and each incremental transfer would
  // time out. SelectionNotify needs no mask, as it is sent straight to the requestor.
  const std::array<std::uint32_t, 1> events{XCB_EVENT_MASK_PROPERTY_CHANGE};
  xcb_create_window(connection.get(), XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK,
                    events.data());
  return selection_reader(std::move(connection), window);
}

std::vector<std::string> names_of(const std::vector<std::pair<std::string, xcb_atom_t>>& offered) {
  std::vector<std::string> names;
  names.reserve(offered.size());
  for (const auto& [name, atom] : offered) names.push_back(name);
  return names;
}

// Returns the first atom offered under `name`, or none if it is not in the list.
xcb_atom_t atom_named(const std::vector<std::pair<std::string, xcb_atom_t>>& offered,
                      std::string_view name) {
  for (const auto& [offered_name, atom] : offered) {
    if (offered_name == name) return atom;
  }
  return XCB_ATOM_NONE;
}

}  // namespace

// Asks for the list of targets alone, so the answer does not depend on how large the content is.
std::expected<paste_route, std::string> x11_clipboard_paste_route(const std::string& display_name) {
  auto opened = open_reader(display_name);
  if (!opened) return std::unexpected(opened.error());
  auto offered = opened->offered_targets();
  if (!offered) return std::unexpected(offered.error());
  return choose_paste_route(names_of(*offered));
}

std::expected<clipboard_paste, std::string> read_x11_clipboard_paste(
    const std::string& display_name) {
  auto opened = open_reader(display_name);
  if (!opened) return std::unexpected(opened.error());
  auto& reader = *opened;
  auto offered = reader.offered_targets();
  if (!offered) return std::unexpected(offered.error());
  const auto names = names_of(*offered);
  // The list and the transfer are separate requests. If the clipboard changes hands in between,
  // the new owner is asked for a format the old one offered and may refuse, which ends in a
  // failure.
  switch (choose_paste_route(names)) {
    case paste_route::webkit:
      return clipboard_paste();
    case paste_route::x11_text: {
      // This route is chosen only when the target is among the names, so the lookup finds its
      // atom.
      auto text = reader.transfer(atom_named(*offered, x11_text_target), max_pasted_text_bytes);
      if (!text) return std::unexpected(text.error());
      return clipboard_paste(clipboard_text{std::move(*text)});
    }
    case paste_route::image:
      break;
  }
  // The same names are looked at again, this time for the format itself: its target picks the
  // atom, and the whole format travels with the bytes.
  auto format = choose_pasted_image_format(names);
  if (!format) return clipboard_paste();
  auto bytes = reader.transfer(atom_named(*offered, format->target), max_pasted_image_bytes);
  if (!bytes) return std::unexpected(bytes.error());
  return clipboard_paste(clipboard_image{std::move(*format), std::move(*bytes)});
}

}  // namespace velmora::shell::gtk
