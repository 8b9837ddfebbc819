#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "business/business_server.hpp"
#include "common/log.hpp"
#include "files/file_server.hpp"
#include "im/im_service.hpp"
#include "net/http_session.hpp"
#include "net/listener.hpp"
#include "storage/stores.hpp"

namespace velmora::devstack {

struct devstack_options {
  std::filesystem::path data_dir;
  unsigned short business_port = 8080;  // 0 picks a free port
  unsigned short file_port = 8000;
  unsigned short im_port = 8090;
  bool is_seeding_demo = false;
  std::string app_key;
  bool is_logging = true;
  upload_limits uploads;
  outgoing_caps outgoing;
};

// The three services on one io_context and one database. The constructor opens the data
// directory, seeds it when asked and binds the ports (throwing when it cannot); `run`
// serves on the calling thread until `stop`.
class devstack {
 public:
  explicit devstack(devstack_options options);
  devstack(const devstack&) = delete;
  devstack& operator=(const devstack&) = delete;
  ~devstack();

  void run();
  // Thread-safe: ends `run` soon after. Every answered request has been committed.
  void stop();
  asio::io_context& io_context() { return io_; }

  unsigned short business_port() const { return business_listener_->port(); }
  unsigned short file_port() const { return file_listener_->port(); }
  unsigned short im_port() const { return im_listener_->port(); }
  stores& database() { return db_; }
  im_service& im() { return im_; }
  // The threads that hash passwords, apart from the I/O thread.
  asio::thread_pool& hashing_threads() { return hashing_; }

 private:
  devstack_options options_;
  request_log log_;
  stores db_;
  im_service im_;
  business_context business_{db_, im_, {}, hashing_, {}};
  file_context files_{db_, {}, {}, {}, &log_, {}};
  http_service business_service_;
  // Destroyed before the services above: pending sessions still refer to them.
  asio::io_context io_;
  // Destroyed (joined) first: a hash that finishes meanwhile completes into io_, which is
  // still alive then.
  asio::thread_pool hashing_{2};
  std::unique_ptr<listener> business_listener_;
  std::unique_ptr<listener> file_listener_;
  std::unique_ptr<listener> im_listener_;
};

}  // namespace velmora::devstack
