/*
 * Builds the database, the IM service and three loopback servers on one io_context, then runs them
 * until told to stop. The constructor prunes old rows, binds a listener for each server, and only
 * then fills in the base URLs, since the ports are known by then. Each accepted socket becomes a
 * detached coroutine that works on the contexts and services held as members here.
 */
#include "app/devstack.hpp"

#include "common/clock.hpp"
#include "im/im_connection.hpp"
#include "security/secrets.hpp"
#include "seed/demo_seed.hpp"

namespace velmora::devstack {
namespace {

constexpr std::uint64_t business_body_limit = 1024 * 1024;
constexpr std::int64_t event_retention_ms = 30 * day_ms;

// Makes the data directory usable before the database opens in it, and returns the database path.
// It runs while `db_` is being initialised, so the directories exist by then.
std::filesystem::path prepared(const std::filesystem::path& data_dir) {
  auto uploads = data_dir / "uploads";
  std::filesystem::create_directories(uploads);
  // Uploads cut short by a crash or kill left their temporary files.
  for (const auto& entry : std::filesystem::directory_iterator(uploads)) {
    if (entry.path().filename().string().starts_with(partial_upload_prefix)) {
      std::filesystem::remove(entry.path());
    }
  }
  return data_dir / "devstack.sqlite";
}

std::string loopback_url(unsigned short port) { return "http://127.0.0.1:" + std::to_string(port); }

}  // namespace

// The comma operator runs `init_crypto()` before the options are moved. `options_` is the first
// member, so this comes before the database and the IM service are built.
devstack::devstack(devstack_options options)
    : options_((init_crypto(), std::move(options))),
      log_(options_.is_logging),
      db_(prepared(options_.data_dir)),
      im_(db_, options_.app_key, options_.outgoing) {
  auto now = now_ms();
  db_.sessions.prune(now);
  db_.events.prune(now - event_retention_ms);

  // The handler captures `this` and the service keeps a pointer to `log_`, so both rely on this
  // object staying in place; the class cannot be copied.
  business_service_ =
      http_service{"business",
                   business_body_limit,
                   std::chrono::seconds(30),
                   [this](http_request& request, std::string client) {
                     return handle_business_request(business_, request, std::move(client));
                   },
                   business_refusal,
                   &log_};
  business_listener_ = std::make_unique<listener>(
      io_, options_.business_port,
      [this](tcp::socket socket) {
        asio::co_spawn(io_, run_http_session(std::move(socket), business_service_), asio::detached);
      },
      log_, "business");
  file_listener_ = std::make_unique<listener>(
      io_, options_.file_port,
      [this](tcp::socket socket) {
        asio::co_spawn(io_, run_file_session(std::move(socket), files_), asio::detached);
      },
      log_, "files");
  im_listener_ = std::make_unique<listener>(
      io_, options_.im_port,
      [this](tcp::socket socket) {
        asio::co_spawn(io_, run_im_connection(std::move(socket), im_, log_, websocket_limits{}),
                       asio::detached);
      },
      log_, "im");

  // A configured port of 0 becomes a real one only on binding, so the URL asks the listener and
  // not the options.
  business_.base_url = loopback_url(business_listener_->port());
  files_.upload_dir = options_.data_dir / "uploads";
  files_.base_url = loopback_url(file_listener_->port());
  files_.limits = options_.uploads;

  // Seeding needs an empty user table, so a restart on the same data directory adds nothing twice.
  if (options_.is_seeding_demo && db_.users.is_empty()) seed_demo(db_, im_);
}

devstack::~devstack() = default;

void devstack::run() {
  business_listener_->start();
  file_listener_->start();
  im_listener_->start();
  log_.write("devstack", "business " + business_.base_url + ", files " + files_.base_url +
                             ", im ws://127.0.0.1:" + std::to_string(im_listener_->port()));
  io_.run();
}

// Posting moves the work onto the thread inside `run`, so the listeners are not touched from the
// caller's thread. They stop before `io_` does, because handlers no longer run after that.
void devstack::stop() {
  asio::post(io_, [this] {
    business_listener_->stop();
    file_listener_->stop();
    im_listener_->stop();
    io_.stop();
  });
}

}  // namespace velmora::devstack
