// Group delivery benchmark: 200 connected clients in a 200-member group on loopback.
// Measures send-to-delivery latency (p50, p99) of group messages and the group messages per
// second the IM service sustains, against a bare WebSocket relay measured in the same run.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "app/devstack.hpp"
#include "bench_clients.hpp"
#include "common/clock.hpp"
#include "common/random.hpp"
#include "relay_server.hpp"
#include "security/secrets.hpp"

namespace velmora::bench {
namespace {

using json = nlohmann::json;

constexpr std::size_t client_count = 200;
constexpr int latency_messages = 200;
constexpr std::size_t throughput_senders = 20;
constexpr int window_per_sender = 4;
constexpr auto throughput_duration = std::chrono::seconds(5);
constexpr int answer_samples = 200;
constexpr std::string_view bench_app_key = "benchappkey01";
constexpr std::string_view group_id = "bench-group";

struct figures {
  // Requests answered one at a time on one signed-in session (devstack only).
  double ping_answer_ms = 0;
  double send_answer_ms = 0;
  double p50_ms = 0;
  double p99_ms = 0;
  double messages_per_second = 0;
  double deliveries_per_second = 0;
  std::size_t samples = 0;
};

std::optional<int> tag_of(std::string_view frame) {
  auto at = frame.find("bench#");
  if (at == std::string_view::npos) return std::nullopt;
  int tag = 0;
  auto begin = frame.data() + at + 6;
  auto [end, error] = std::from_chars(begin, frame.data() + frame.size(), tag);
  if (error != std::errc{}) return std::nullopt;
  return tag;
}

std::string send_frame(int tag) {
  return json{{"id", tag},
              {"op", "sendMessage"},
              {"args",
               {{"conversationType", 3},
                {"targetId", group_id},
                {"messageType", "RC:TxtMsg"},
                {"content", {{"content", "bench#" + std::to_string(tag) + "# hello group"}}},
                {"clientId", "b" + std::to_string(tag)}}}}
      .dump();
}

// Drives one server (the devstack or the relay) through both phases.
class workload {
 public:
  // `is_delivery` tells a delivered message from other frames (answers).
  workload(asio::io_context& io, unsigned short port, bool (*is_delivery)(std::string_view))
      : io_(io),
        is_delivery_(is_delivery),
        fleet_(io, port, client_count,
               [this](std::size_t client, std::string_view frame) { on_frame(client, frame); }) {}

  client_fleet& fleet() { return fleet_; }
  void run_until(const std::function<bool()>& is_done, bench_clock::duration timeout) {
    auto deadline = bench_clock::now() + timeout;
    while (!is_done() && bench_clock::now() < deadline) io_.run_for(std::chrono::milliseconds(5));
  }

  // The median time from writing a request on client 0 to reading its answer, `count`
  // requests one at a time.
  double median_answer_ms(const std::function<std::string(int id)>& request, int count) {
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
      awaited_id_ = first_request_id + i;
      answered_at_.reset();
      auto sent_at = bench_clock::now();
      fleet_.send(0, request(awaited_id_));
      run_until([&] { return answered_at_.has_value(); }, std::chrono::seconds(2));
      if (answered_at_) {
        samples.push_back(
            std::chrono::duration<double, std::milli>(*answered_at_ - sent_at).count());
      }
    }
    return samples.empty() ? 0 : percentile(samples, 50);
  }

  figures measure() {
    figures result;
    // Phase 1: one message at a time from client 0; every other member times its delivery.
    for (int i = 0; i < latency_messages; ++i) {
      int tag = next_tag_++;
      start(tag, 0);
      run_until([&] { return delivered_[tag] >= client_count; }, std::chrono::seconds(2));
    }
    result.samples = latencies_.size();
    result.p50_ms = percentile(latencies_, 50);
    result.p99_ms = percentile(latencies_, 99);

    // Phase 2: several senders keep a window of messages in flight; a message completes when
    // it comes back to its sender through the group.
    is_throughput_ = true;
    for (std::size_t sender = 0; sender < throughput_senders; ++sender) {
      for (int w = 0; w < window_per_sender; ++w) start(next_tag_++, sender);
    }
    auto begin = bench_clock::now();
    throughput_until_ = begin + throughput_duration;
    run_until([] { return false; }, throughput_duration);
    auto elapsed = std::chrono::duration<double>(bench_clock::now() - begin).count();
    result.messages_per_second = static_cast<double>(completed_) / elapsed;
    result.deliveries_per_second = static_cast<double>(deliveries_) / elapsed;
    is_throughput_ = false;
    run_until([] { return false; }, std::chrono::milliseconds(500));
    return result;
  }

 private:
  void start(int tag, std::size_t sender) {
    if (static_cast<std::size_t>(tag) >= sent_at_.size()) {
      sent_at_.resize(static_cast<std::size_t>(tag) + 1024);
      sender_of_.resize(sent_at_.size());
      delivered_.resize(sent_at_.size());
    }
    sent_at_[static_cast<std::size_t>(tag)] = bench_clock::now();
    sender_of_[static_cast<std::size_t>(tag)] = sender;
    fleet_.send(sender, send_frame(tag));
  }

  void on_frame(std::size_t client, std::string_view frame) {
    if (client == 0 && awaited_id_ != 0 && is_answer_to(frame, awaited_id_)) {
      answered_at_ = bench_clock::now();
      awaited_id_ = 0;
      return;
    }
    if (!is_delivery_(frame)) return;
    auto tag = tag_of(frame);
    if (!tag || static_cast<std::size_t>(*tag) >= sent_at_.size()) return;
    auto index = static_cast<std::size_t>(*tag);
    ++delivered_[index];
    if (!is_throughput_) {
      if (client != sender_of_[index]) {
        latencies_.push_back(
            std::chrono::duration<double, std::milli>(bench_clock::now() - sent_at_[index])
                .count());
      }
      return;
    }
    ++deliveries_;
    if (client == sender_of_[index]) {
      ++completed_;
      if (bench_clock::now() < throughput_until_) start(next_tag_++, client);
    }
  }

  // Answers are written with sorted keys, so they start with their id.
  static bool is_answer_to(std::string_view frame, int id) {
    return frame.starts_with("{\"id\":" + std::to_string(id) + ",");
  }

  // Far above the tags of the delivery phases, which are request ids too.
  static constexpr int first_request_id = 1'000'000'000;

  asio::io_context& io_;
  bool (*is_delivery_)(std::string_view);
  int awaited_id_ = 0;
  std::optional<bench_clock::time_point> answered_at_;
  client_fleet fleet_;
  std::vector<bench_clock::time_point> sent_at_;
  std::vector<std::size_t> sender_of_;
  std::vector<std::size_t> delivered_;
  std::vector<double> latencies_;
  int next_tag_ = 0;
  bool is_throughput_ = false;
  bench_clock::time_point throughput_until_;
  std::size_t completed_ = 0;
  std::size_t deliveries_ = 0;
};

// Pushes start with {"event" (keys are written sorted); answers with {"id".
bool is_im_push(std::string_view frame) { return frame.starts_with("{\"event\""); }
bool is_any_frame(std::string_view) { return true; }

// 200 users in one group, each with an IM token; returns the tokens.
std::vector<std::string> populate(velmora::devstack::devstack& services) {
  auto& db = services.database();
  std::vector<std::string> tokens;
  auto now = velmora::devstack::now_ms();
  velmora::devstack::transaction tx(db.db);
  db.groups.insert({std::string(group_id), "bench", "", "b0", false});
  for (std::size_t i = 0; i < client_count; ++i) {
    auto id = "b" + std::to_string(i);
    db.users.insert(
        {id, "user " + std::to_string(i), "", std::nullopt, std::nullopt, std::nullopt, "!"});
    db.groups.add_member(
        std::string(group_id),
        {id, i == 0 ? velmora::devstack::group_role::owner : velmora::devstack::group_role::member,
         "", ""},
        now);
    tokens.push_back(velmora::devstack::random_hex(32));
    db.sessions.add_credential(velmora::devstack::credential_kind::im_token,
                               velmora::devstack::secret_digest(tokens.back()), id,
                               now + velmora::devstack::day_ms);
  }
  tx.commit();
  return tokens;
}

std::optional<figures> measure_devstack(const std::filesystem::path& data_dir) {
  velmora::devstack::devstack_options options;
  options.data_dir = data_dir;
  options.business_port = 0;
  options.file_port = 0;
  options.im_port = 0;
  options.app_key = std::string(bench_app_key);
  options.is_logging = false;
  velmora::devstack::devstack services(options);
  auto tokens = populate(services);
  std::thread server([&] { services.run(); });

  asio::io_context io;
  workload load(io, services.im_port(), is_im_push);
  std::optional<figures> result;
  if (load.fleet().connect_all(std::chrono::seconds(20))) {
    // Sign every client in; their answers are not deliveries, so count them by hand.
    client_fleet& fleet = load.fleet();
    for (std::size_t i = 0; i < fleet.size(); ++i) {
      fleet.send(i, json{{"id", 0},
                         {"op", "connect"},
                         {"args", {{"appKey", bench_app_key}, {"token", tokens[i]}}}}
                        .dump());
    }
    load.run_until([] { return false; }, std::chrono::milliseconds(1500));
    auto ping_ms = load.median_answer_ms(
        [](int id) {
          return json{{"id", id}, {"op", "ping"}}.dump();
        },
        answer_samples);
    // A private message: the sender's own session gets its push, then the answer.
    auto send_ms = load.median_answer_ms(
        [](int id) {
          return json{{"id", id},
                      {"op", "sendMessage"},
                      {"args",
                       {{"conversationType", 1},
                        {"targetId", "b1"},
                        {"messageType", "RC:TxtMsg"},
                        {"content", {{"content", "answer timing"}}},
                        {"clientId", "answer-" + std::to_string(id)}}}}
              .dump();
        },
        answer_samples);
    result = load.measure();
    result->ping_answer_ms = ping_ms;
    result->send_answer_ms = send_ms;
  }
  load.fleet().close_all();
  io.run_for(std::chrono::milliseconds(100));
  services.stop();
  server.join();
  return result;
}

std::optional<figures> measure_relay() {
  asio::io_context server_io{1};
  relay_server relay(server_io);
  relay.start();
  std::thread server([&] { server_io.run(); });
  asio::io_context io;
  workload load(io, relay.port(), is_any_frame);
  std::optional<figures> result;
  if (load.fleet().connect_all(std::chrono::seconds(20))) result = load.measure();
  load.fleet().close_all();
  io.run_for(std::chrono::milliseconds(100));
  asio::post(server_io, [&] {
    relay.stop();
    server_io.stop();
  });
  server.join();
  return result;
}

void print_row(const char* name, double ours, double base) {
  std::printf("%-24s %12.2f %12.2f %9.2fx\n", name, ours, base, base > 0 ? ours / base : 0.0);
}

}  // namespace
}  // namespace velmora::bench

int main() {
  using namespace velmora::bench;
  velmora::devstack::init_crypto();
  auto data_dir = std::filesystem::temp_directory_path() /
                  ("velmora-devstack-bench-" + velmora::devstack::random_hex(6));
  std::filesystem::create_directories(data_dir);
  auto ours = measure_devstack(data_dir);
  std::filesystem::remove_all(data_dir);
  auto base = measure_relay();
  if (!ours || !base) {
    std::fprintf(stderr, "benchmark failed: clients could not connect\n");
    return 1;
  }
  std::printf("velmora-devstack group delivery: %zu clients on loopback, %zu-member group\n",
              client_count, client_count);
  std::printf("baseline: bare WebSocket relay (same session code, no JSON or storage)\n\n");
  std::printf("%-24s %12s %12s %10s\n", "", "devstack", "baseline", "ratio");
  print_row("latency p50 (ms)", ours->p50_ms, base->p50_ms);
  print_row("latency p99 (ms)", ours->p99_ms, base->p99_ms);
  print_row("group messages/s", ours->messages_per_second, base->messages_per_second);
  print_row("deliveries/s", ours->deliveries_per_second, base->deliveries_per_second);
  std::printf("\nlatency samples: devstack %zu, baseline %zu\n", ours->samples, base->samples);
  std::printf("\nanswers on one signed-in session, %d requests one at a time (baseline: ping)\n",
              answer_samples);
  std::printf("%-24s %12s %12s %10s\n", "", "sendMessage", "ping", "ratio");
  print_row("answer p50 (ms)", ours->send_answer_ms, ours->ping_answer_ms);
  return 0;
}
