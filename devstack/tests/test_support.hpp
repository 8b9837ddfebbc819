#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/devstack.hpp"
#include "net/beast.hpp"

namespace velmora::devstack::testing {

using json = nlohmann::json;

inline constexpr std::string_view test_app_key = "testappkey001";

struct stack_settings {
  bool is_seeded = true;
  upload_limits uploads;
  outgoing_caps outgoing;
};

// A devstack on free ports over a fresh temporary data directory, served on its own thread.
class running_devstack {
 public:
  explicit running_devstack(bool is_seeded = true)
      : running_devstack(stack_settings{is_seeded, {}, {}}) {}
  explicit running_devstack(stack_settings settings);
  ~running_devstack();
  running_devstack(const running_devstack&) = delete;
  running_devstack& operator=(const running_devstack&) = delete;

  // Stops the service and starts a new one on the same data directory and ports.
  void restart();
  // Runs `work` on the service's thread (the database is not shared across threads).
  void on_service_thread(const std::function<void(devstack&)>& work);

  unsigned short business_port() const { return business_port_; }
  unsigned short file_port() const { return file_port_; }
  unsigned short im_port() const { return im_port_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }

 private:
  void start(unsigned short business, unsigned short file, unsigned short im, bool is_seeded);
  void stop();

  stack_settings settings_;
  std::filesystem::path data_dir_;
  std::unique_ptr<devstack> services_;
  std::thread thread_;
  unsigned short business_port_ = 0;
  unsigned short file_port_ = 0;
  unsigned short im_port_ = 0;
};

struct http_reply {
  unsigned status = 0;
  std::string body;
  std::map<std::string, std::string> headers;  // lower-case names
  json envelope() const { return json::parse(body, nullptr, false); }
};

// Writes `request` as it stands to 127.0.0.1:port and returns all the service sends back until
// it closes the connection (or 5 s pass).
std::string raw_exchange(unsigned short port, const std::string& request);

// One blocking HTTP/1.1 request to 127.0.0.1:port.
http_reply http_call(unsigned short port, http::verb method, const std::string& target,
                     const std::string& body = {},
                     const std::map<std::string, std::string>& headers = {});

// A business server client that keeps the session cookie of its last sign-in.
class business_client {
 public:
  explicit business_client(unsigned short port) : port_(port) {}
  // Signs in by phone ("86", phone) or e-mail; returns the envelope.
  json login_phone(const std::string& phone, const std::string& password);
  json login_email(const std::string& email, const std::string& password);
  json get(const std::string& target);
  json post(const std::string& target, const json& body);
  const std::string& cookie() const { return cookie_; }
  void set_cookie_header(std::string header) { cookie_header_ = std::move(header); }

 private:
  json remember(const http_reply& reply);
  std::map<std::string, std::string> headers() const;

  unsigned short port_;
  std::string cookie_;
  std::string cookie_header_;
};

// The IM token of a demo account, signed in by e-mail or phone.
std::string im_token_for(unsigned short business_port, const std::string& login);

// A blocking IM client: requests wait for their answer and keep the pushes that arrive
// meanwhile for `next_event`.
class im_client {
 public:
  explicit im_client(unsigned short port);
  ~im_client();

  json call(const std::string& op, const json& args = json::object());
  // Waits for the answer to a request sent raw with this id.
  json answer_to(int id);
  // Connects; returns the answer frame.
  json connect(const std::string& token, std::string_view app_key = test_app_key);
  // The next pushed event, or nothing within the time-out.
  std::optional<json> next_event(std::chrono::milliseconds timeout = std::chrono::seconds(3));
  // Sends a raw text frame.
  void send_raw(const std::string& text);
  // Starts the closing handshake with `code`; returns the code the service closes with.
  std::optional<int> close_with(std::uint16_t code);
  // Reads until the service closes; returns the close code (1006 when the connection ended
  // without a close frame), or nothing on time-out.
  std::optional<int> wait_closed(std::chrono::milliseconds timeout = std::chrono::seconds(3));
  json send_text(conversation_type type, const std::string& target, const std::string& text);

 private:
  std::optional<json> read_frame(std::chrono::milliseconds timeout);
  // Keeps one read outstanding for the client's life: a cancelled WebSocket read would leave
  // the stream unusable, so time-outs only stop waiting.
  void read_next();
  void write(const std::string& text);

  asio::io_context io_;
  websocket::stream<tcp::socket> ws_;
  beast::flat_buffer buffer_;
  std::deque<std::string> inbox_;
  std::optional<boost::system::error_code> read_error_;
  std::vector<json> pending_events_;
  int next_id_ = 1;
  int next_client_id_ = 1;
};

inline constexpr std::string_view demo_password_text = "velmora-demo";

}  // namespace velmora::devstack::testing
