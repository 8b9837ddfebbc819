/*
 * Runs a devstack inside the test process on a thread of its own and provides the clients that
 * talk to it: single HTTP calls, raw TCP exchanges, a business session that carries its cookie,
 * and an IM client over WebSocket. A business login yields the token that an IM connection signs
 * in with. The IM client has no thread: its io_context advances while one of its methods runs it,
 * frames collect in an inbox, and the reading methods separate answers from pushed events.
 */
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <velmora/common/text.hpp>

#include "common/random.hpp"

namespace velmora::devstack::testing {

running_devstack::running_devstack(stack_settings settings) : settings_(settings) {
  data_dir_ = std::filesystem::temp_directory_path() / ("velmora-devstack-test-" + random_hex(8));
  std::filesystem::create_directories(data_dir_);
  // Port 0 lets the system choose free ports, so several stacks can run side by side; start()
  // reads back the chosen ones.
  start(0, 0, 0, settings_.is_seeded);
}

// The service has to be stopped before its data directory is removed. The error_code overload
// keeps a failed removal from throwing out of the destructor.
running_devstack::~running_devstack() {
  stop();
  std::error_code ignored;
  std::filesystem::remove_all(data_dir_, ignored);
}

// The ports are copied before the thread starts run(), so callers can read them without
// synchronising with the service thread.
void running_devstack::start(unsigned short business, unsigned short file, unsigned short im,
                             bool is_seeded) {
  devstack_options options;
  options.data_dir = data_dir_;
  options.business_port = business;
  options.file_port = file;
  options.im_port = im;
  options.is_seeding_demo = is_seeded;
  options.app_key = std::string(test_app_key);
  options.is_logging = false;
  options.uploads = settings_.uploads;
  options.outgoing = settings_.outgoing;
  services_ = std::make_unique<devstack>(options);
  business_port_ = services_->business_port();
  file_port_ = services_->file_port();
  im_port_ = services_->im_port();
  thread_ = std::thread([this] { services_->run(); });
}

// The order matters: stop() makes run() return, join() waits for that, and then the object may go;
// destroying it earlier would pull it from under the running thread. The null check lets the
// destructor follow an earlier stop.
void running_devstack::stop() {
  if (!services_) return;
  services_->stop();
  thread_.join();
  services_.reset();
}

// Starts on the same ports and data directory, so addresses held by a test stay valid. Seeding is
// off because the directory already holds the data of the first run.
void running_devstack::restart() {
  stop();
  start(business_port_, file_port_, im_port_, false);
}

// Waits until the work has run, which is why the posted lambda may capture locals by reference.
// Calling it from the service thread would deadlock, as that thread would wait for itself.
void running_devstack::on_service_thread(const std::function<void(devstack&)>& work) {
  std::promise<void> done;
  asio::post(services_->io_context(), [&] {
    work(*services_);
    done.set_value();
  });
  done.get_future().wait();
}

// Sends the bytes exactly as given and collects the reply until the connection ends or 5 seconds
// pass. In the second case "<still open>" is appended, so a test can tell a closed connection from
// one kept open. A write error is ignored because the service may have answered and closed
// already.
std::string raw_exchange(unsigned short port, const std::string& request) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port));
  boost::system::error_code error;
  asio::write(socket, asio::buffer(request), error);
  std::string received;
  std::array<char, 4096> piece{};
  bool is_done = false;
  std::function<void()> read_more = [&] {
    socket.async_read_some(asio::buffer(piece),
                           [&](boost::system::error_code failed, std::size_t n) {
                             // Appended before the error check, so bytes delivered together with
                             // an error are kept.
                             received.append(piece.data(), n);
                             if (failed) {
                               is_done = true;
                             } else {
                               read_more();
                             }
                           });
  };
  read_more();
  io.run_for(std::chrono::seconds(5));
  return is_done ? received : received + "<still open>";
}

http_reply http_call(unsigned short port, http::verb method, const std::string& target,
                     const std::string& body, const std::map<std::string, std::string>& headers) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port));
  http_request request{method, target, 11};
  request.set(http::field::host, "127.0.0.1");
  for (const auto& [name, value] : headers) request.set(name, value);
  // The map lookup is case-sensitive while the request's fields are not: a caller's type survives
  // only under the spelling "Content-Type", otherwise this default replaces it.
  if (!headers.contains("Content-Type")) request.set(http::field::content_type, "application/json");
  request.body() = body;
  request.prepare_payload();
  boost::system::error_code error;
  // A refused upload may be answered before the whole body is written: read the answer anyway.
  http::write(socket, request, error);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  http::read(socket, buffer, parser, error);
  http_reply reply;
  // A failed read gives a default-made reply instead of an exception.
  if (error) return reply;
  auto response = parser.release();
  reply.status = response.result_int();
  reply.body = response.body();
  for (const auto& field : response) {
    // Names are lower-cased so that tests can look them up in one spelling. If a header repeats,
    // the last value wins.
    reply.headers[common::ascii_lower(field.name_string())] = std::string(field.value());
  }
  return reply;
}

// Takes the cookie's value from between the first '=' and the first ';': in "rong_auth_cookie=abc;
// Path=/" start is 17 and the length 20 - 17 = 3, giving "abc". Without a ';' the rest of the text
// is taken. A reply that sets no cookie leaves the current session in place.
json business_client::remember(const http_reply& reply) {
  auto set_cookie = reply.headers.find("set-cookie");
  if (set_cookie != reply.headers.end()) {
    const auto& text = set_cookie->second;
    auto start = text.find('=') + 1;
    cookie_ = text.substr(start, text.find(';') - start);
    cookie_header_ = "rong_auth_cookie=" + cookie_;
  }
  return reply.envelope();
}

std::map<std::string, std::string> business_client::headers() const {
  if (cookie_header_.empty()) return {};
  return {{"Cookie", cookie_header_}};
}

json business_client::login_phone(const std::string& phone, const std::string& password) {
  return remember(
      http_call(port_, http::verb::post, "/user/login",
                json{{"region", "86"}, {"phone", phone}, {"password", password}}.dump()));
}

json business_client::login_email(const std::string& email, const std::string& password) {
  return remember(http_call(port_, http::verb::post, "/user/email_login",
                            json{{"email", email}, {"password", password}}.dump()));
}

// Sends the session cookie but does not take up a new one from the reply, unlike post().
json business_client::get(const std::string& target) {
  return http_call(port_, http::verb::get, target, {}, headers()).envelope();
}

json business_client::post(const std::string& target, const json& body) {
  return remember(http_call(port_, http::verb::post, target, body.dump(), headers()));
}

// An '@' selects the e-mail login, anything else the phone login. If the login is refused there is
// no token string, and get() throws.
std::string im_token_for(unsigned short business_port, const std::string& login) {
  business_client client(business_port);
  auto reply = login.find('@') != std::string::npos
                   ? client.login_email(login, std::string(demo_password_text))
                   : client.login_phone(login, std::string(demo_password_text));
  return reply["result"]["token"].get<std::string>();
}

// Starts the read loop once the handshake is done; it makes progress whenever a later method runs
// io_.
im_client::im_client(unsigned short port) : ws_(io_) {
  ws_.next_layer().connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port));
  ws_.handshake("127.0.0.1", "/");
  read_next();
}

// Closing the socket ends the pending read, whose handler uses this object. Polling runs that
// handler while the members still exist, and restart() is needed first because a stopped context
// would run nothing.
im_client::~im_client() {
  boost::system::error_code ignored;
  ws_.next_layer().close(ignored);
  io_.restart();
  io_.poll();
}

// Each finished read starts the next, so one read is outstanding at a time. An error ends the
// chain and stays in read_error_, where read_frame() and wait_closed() look for it.
void im_client::read_next() {
  ws_.async_read(buffer_, [this](boost::system::error_code error, std::size_t) {
    if (error) {
      read_error_ = error;
      return;
    }
    inbox_.push_back(beast::buffers_to_string(buffer_.data()));
    buffer_.consume(buffer_.size());
    read_next();
  });
}

void im_client::write(const std::string& text) {
  bool is_done = false;
  ws_.async_write(asio::buffer(text),
                  [&](boost::system::error_code, std::size_t) { is_done = true; });
  io_.restart();
  // Running the context also completes reads, so frames that arrive during the write land in the
  // inbox. The wait ends early if no handler runs for 5 seconds.
  while (!is_done && io_.run_one_for(std::chrono::seconds(5)) > 0) {
  }
}

// Frames already in the inbox are handed out even after the connection has ended; nullopt means
// that none was left or came in time. Malformed text yields a discarded json value, as parsing is
// told not to throw.
std::optional<json> im_client::read_frame(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  io_.restart();
  while (inbox_.empty() && !read_error_) {
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    io_.run_one_for(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
  }
  if (inbox_.empty()) return std::nullopt;
  auto text = std::move(inbox_.front());
  inbox_.pop_front();
  return json::parse(text, nullptr, false);
}

json im_client::call(const std::string& op, const json& args) {
  int id = next_id_++;
  write(json{{"id", id}, {"op", op}, {"args", args}}.dump());
  return answer_to(id);
}

// Pushed events met on the way are kept for next_event(), but an answer with a different id is
// dropped, so answers to overlapping requests must be awaited in the order they arrive. The 5
// seconds apply to each frame, not to the whole wait. Silence becomes an error with code -1, which
// callers check like a refusal.
json im_client::answer_to(int id) {
  for (;;) {
    auto frame = read_frame(std::chrono::seconds(5));
    if (!frame) return json{{"ok", false}, {"error", {{"code", -1}, {"message", "no answer"}}}};
    if (frame->contains("push")) {
      pending_events_.push_back((*frame)["event"]);
    } else if ((*frame)["id"] == id) {
      return *frame;
    }
  }
}

json im_client::connect(const std::string& token, std::string_view app_key) {
  return call("connect", json{{"appKey", app_key}, {"token", token}});
}

// Events set aside by answer_to() come first, which keeps the order of arrival. A frame that is no
// push is used up and gives nullopt, the same as a timeout.
std::optional<json> im_client::next_event(std::chrono::milliseconds timeout) {
  if (!pending_events_.empty()) {
    auto event = pending_events_.front();
    pending_events_.erase(pending_events_.begin());
    return event;
  }
  auto frame = read_frame(timeout);
  if (!frame || !frame->contains("push")) return std::nullopt;
  return (*frame)["event"];
}

void im_client::send_raw(const std::string& text) { write(text); }

std::optional<int> im_client::close_with(std::uint16_t code) {
  bool is_done = false;
  ws_.async_close(websocket::close_reason(code),
                  [&](boost::system::error_code) { is_done = true; });
  io_.restart();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!is_done && std::chrono::steady_clock::now() < deadline) {
    // Short slices let the loop check the deadline again even when no handler runs.
    io_.run_one_for(std::chrono::milliseconds(100));
  }
  // The reason is the service's close frame, once the closing handshake is done.
  if (!is_done || ws_.reason().code == websocket::close_code::none) return std::nullopt;
  return ws_.reason().code;
}

// Discards remaining frames until reading fails or a timeout passes without one; each frame starts
// the timeout anew. A connection that is still open gives nullopt.
std::optional<int> im_client::wait_closed(std::chrono::milliseconds timeout) {
  while (read_frame(timeout)) {
  }
  if (read_error_ == websocket::error::closed) return ws_.reason().code;
  // Ended without a close frame: what a browser reports as 1006.
  if (read_error_) return static_cast<int>(websocket::close_code::abnormal);
  return std::nullopt;
}

// The counter belongs to one client, so the random suffix keeps the ids of two clients with equal
// counts apart.
json im_client::send_text(conversation_type type, const std::string& target,
                          const std::string& text) {
  return call("sendMessage",
              json{{"conversationType", static_cast<int>(type)},
                   {"targetId", target},
                   {"messageType", "RC:TxtMsg"},
                   {"content", {{"content", text}}},
                   {"clientId", "c" + std::to_string(next_client_id_++) + "-" + random_hex(4)}});
}

}  // namespace velmora::devstack::testing
