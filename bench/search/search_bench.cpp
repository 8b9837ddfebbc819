// Message search benchmark: 100,000 stored messages, searched by one signed-in user through
// the IM service's `searchMessages` (one request at a time on loopback), against the sqlite3
// command line running the very statement the service runs, with the same parameters, on the
// same database file in the same run. The command line's figure is its time per statement:
// the wall time of a run of many statements less that of a run without them.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/devstack.hpp"
#include "common/clock.hpp"
#include "common/random.hpp"
#include "net/beast.hpp"
#include "security/secrets.hpp"
#include "storage/database.hpp"

namespace velmora::bench {
namespace {

using namespace velmora::devstack;
using json = nlohmann::json;
using bench_clock = std::chrono::steady_clock;

constexpr int message_count = 100'000;
constexpr int user_count = 50;
constexpr int warm_up = 5;
constexpr int samples = 60;
constexpr int page_size = 20;
constexpr std::string_view app_key = "benchappkey01";
constexpr std::string_view viewer = "s0";
constexpr std::string_view group_id = "search-group";

struct keyword_case {
  const char* what;
  const char* keyword;
};

// Through the index: a word in one message of eight, one in 20 messages, one in none; and a
// two-character Chinese word, matched with LIKE newest first.
constexpr keyword_case keywords[] = {
    {"common word", "quarterly"},
    {"rare word", "invoice-4711"},
    {"absent word", "zeppelin"},
    {"2-char Chinese", "你好"},
};

std::string message_text(int i) {
  static const char* words[] = {"meeting", "lunch",  "release", "design",
                                "review",  "budget", "travel",  "quarterly"};
  std::string text =
      "note " + std::to_string(i) + " about the " + words[i % 8] + " and the " + words[(i / 8) % 8];
  if (i % 5000 == 17) text += " invoice-4711";
  if (i % 10 == 3) text += " 你好，明天见";
  return text;
}

// Users s0..s49 in one group; a message in three goes to the group, the others are private,
// half of those between two other users (which the viewer may not find). Returns s0's token.
std::string populate(velmora::devstack::devstack& services) {
  auto& db = services.database();
  auto now = now_ms();
  transaction tx(db.db);
  db.groups.insert({std::string(group_id), "search", "", "s0", false});
  for (int u = 0; u < user_count; ++u) {
    auto id = "s" + std::to_string(u);
    db.users.insert({id, "user " + id, "", std::nullopt, std::nullopt, std::nullopt, "!"});
    db.groups.add_member(std::string(group_id),
                         {id, u == 0 ? group_role::owner : group_role::member, "", ""}, now);
  }
  for (int i = 0; i < message_count; ++i) {
    message_record m;
    m.uid = "m" + std::to_string(i);
    m.sender_id = "s" + std::to_string(1 + i % (user_count - 1));
    if (i % 3 == 0) {
      m.type = conversation_type::group;
      m.target_id = std::string(group_id);
    } else {
      m.target_id = i % 2 == 0 ? std::string(viewer) : "s" + std::to_string(1 + (i + 7) % 48);
      if (m.target_id == m.sender_id) m.target_id = std::string(viewer);
    }
    m.conversation_key = conversation_key_of(m.type, m.sender_id, m.target_id);
    m.message_type = "RC:TxtMsg";
    m.content = json{{"content", message_text(i)}}.dump();
    m.sent_time = now - message_count + i;
    db.messages.insert(m);
    db.search.add(m.id);
  }
  auto token = random_hex(32);
  db.sessions.add_credential(credential_kind::im_token, secret_digest(token), std::string(viewer),
                             now + day_ms);
  tx.commit();
  return token;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double ms_since(bench_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(bench_clock::now() - start).count();
}

// One signed-in WebSocket session; requests one at a time.
class im_session {
 public:
  im_session(unsigned short port, const std::string& token) : ws_(io_) {
    tcp::resolver resolver(io_);
    asio::connect(ws_.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
    ws_.next_layer().set_option(tcp::no_delay(true));
    ws_.handshake("127.0.0.1", "/");
    auto answer = call("connect", {{"appKey", app_key}, {"token", token}});
    if (!answer.value("ok", false)) throw std::runtime_error("connect refused: " + answer.dump());
  }

  json call(const std::string& op, const json& args) {
    const int id = ++next_id_;
    ws_.write(asio::buffer(json{{"id", id}, {"op", op}, {"args", args}}.dump()));
    for (;;) {
      beast::flat_buffer buffer;
      ws_.read(buffer);
      auto frame = json::parse(beast::buffers_to_string(buffer.data()));
      if (frame.value("id", 0) == id) return frame;  // pushes carry no id
    }
  }

 private:
  asio::io_context io_;
  websocket::stream<tcp::socket> ws_;
  int next_id_ = 0;
};

struct service_figures {
  double ping_ms = 0;
  std::vector<double> search_ms;  // per keyword
  std::vector<std::size_t> found;
};

service_figures measure_service(velmora::devstack::devstack& services, const std::string& token) {
  im_session session(services.im_port(), token);
  service_figures figures;
  std::vector<double> pings;
  for (int i = 0; i < warm_up + samples; ++i) {
    auto start = bench_clock::now();
    session.call("ping", json::object());
    if (i >= warm_up) pings.push_back(ms_since(start));
  }
  figures.ping_ms = median(pings);
  for (const auto& test : keywords) {
    std::vector<double> times;
    std::size_t found = 0;
    for (int i = 0; i < warm_up + samples; ++i) {
      auto start = bench_clock::now();
      auto answer =
          session.call("searchMessages", {{"keyword", test.keyword}, {"count", page_size}});
      if (i >= warm_up) times.push_back(ms_since(start));
      if (!answer.value("ok", false)) throw std::runtime_error("search failed: " + answer.dump());
      found = answer["result"]["messages"].size();
    }
    figures.search_ms.push_back(median(times));
    figures.found.push_back(found);
  }
  return figures;
}

// An SQL string literal as one argument of a dot-command: the command line takes the quotes
// of an argument away (and reads backslash escapes inside double quotes) before `.parameter
// set` evaluates the rest as SQL.
std::string text_parameter(std::string_view text) {
  std::string literal = "'";
  for (char c : text) {
    if (c == '\'') literal += '\'';
    literal += c;
  }
  literal += "'";
  std::string argument = "\"";
  for (char c : literal) {
    if (c == '"' || c == '\\') argument += '\\';
    argument += c;
  }
  return argument + "\"";
}

// Wall time of `sqlite3 database < script`, its output discarded.
double sqlite3_run_ms(const std::filesystem::path& database, const std::filesystem::path& script) {
  const std::string command =
      "sqlite3 '" + database.string() + "' < '" + script.string() + "' > /dev/null";
  auto start = bench_clock::now();
  const int status = std::system(command.c_str());
  const double elapsed = ms_since(start);
  if (status != 0) throw std::runtime_error("sqlite3 failed: " + command);
  return elapsed;
}

struct baseline_figures {
  double statement_ms = 0;
  long rows = -1;  // what the statement returns: the page and one more when more follow
};

// Runs `script` through the command line and reads the one number it prints.
long sqlite3_number(const std::filesystem::path& database, const std::filesystem::path& script) {
  const std::string command = "sqlite3 '" + database.string() + "' < '" + script.string() + "'";
  FILE* output = popen(command.c_str(), "r");
  if (output == nullptr) return -1;
  long number = -1;
  if (std::fscanf(output, "%ld", &number) != 1) number = -1;
  pclose(output);
  return number;
}

// The command line's time per statement: a script that binds the parameters and runs the
// statement `samples` times, less the same script without the statements; medians of 5 runs.
baseline_figures measure_sqlite3(const std::filesystem::path& database,
                                 const std::filesystem::path& dir, std::string_view keyword) {
  const std::string statement = message_search::statement(character_count(keyword) >= 3, false);
  std::string setup = ".parameter init\n";
  setup += ".parameter set ?1 " + text_parameter(viewer) + "\n";
  setup += ".parameter set ?2 " + text_parameter(message_search::match_of(keyword)) + "\n";
  setup += ".parameter set ?3 " + std::to_string(INT64_MAX) + "\n";
  // The service asks one more than the page, to know whether more follow.
  setup += ".parameter set ?4 " + std::to_string(page_size + 1) + "\n";
  const auto bare = dir / "bare.sql";
  const auto timed = dir / "timed.sql";
  const auto counted = dir / "counted.sql";
  std::ofstream(bare) << setup;
  std::ofstream(counted) << setup << "SELECT count(*) FROM (" << statement << ");\n";
  {
    std::ofstream out(timed);
    out << setup;
    for (int i = 0; i < warm_up + samples; ++i) out << statement << ";\n";
  }
  baseline_figures figures;
  figures.rows = sqlite3_number(database, counted);
  std::vector<double> bare_ms, timed_ms;
  for (int run = 0; run < 5; ++run) {
    bare_ms.push_back(sqlite3_run_ms(database, bare));
    timed_ms.push_back(sqlite3_run_ms(database, timed));
  }
  figures.statement_ms = (median(timed_ms) - median(bare_ms)) / (warm_up + samples);
  return figures;
}

}  // namespace
}  // namespace velmora::bench

int main() {
  using namespace velmora::bench;
  velmora::devstack::init_crypto();
  const auto dir = std::filesystem::temp_directory_path() /
                   ("velmora-search-bench-" + velmora::devstack::random_hex(6));
  std::filesystem::create_directories(dir);
  service_figures service;
  {
    velmora::devstack::devstack_options options;
    options.data_dir = dir / "data";
    options.business_port = 0;
    options.file_port = 0;
    options.im_port = 0;
    options.app_key = std::string(app_key);
    options.is_logging = false;
    velmora::devstack::devstack services(options);
    auto start = bench_clock::now();
    auto token = populate(services);
    std::printf("stored and indexed %d messages in %.1f s\n", message_count,
                ms_since(start) / 1000);
    std::thread server([&] { services.run(); });
    try {
      service = measure_service(services, token);
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "%s\n", failure.what());
    }
    services.stop();
    server.join();
  }
  if (service.search_ms.empty()) return 1;
  const auto database = dir / "data" / "devstack.sqlite";
  std::printf("\nmessage search over %d messages, a page of %d, median of %d (ms)\n", message_count,
              page_size, samples);
  std::printf("%-16s %6s %6s %14s %14s %8s\n", "keyword", "found", "rows", "searchMessages",
              "sqlite3 CLI", "ratio");
  for (std::size_t k = 0; k < std::size(keywords); ++k) {
    const auto baseline = measure_sqlite3(database, dir, keywords[k].keyword);
    std::printf("%-16s %6zu %6ld %14.3f %14.3f %7.2fx\n", keywords[k].what, service.found[k],
                baseline.rows, service.search_ms[k], baseline.statement_ms,
                service.search_ms[k] / baseline.statement_ms);
  }
  std::printf(
      "(found: the service's page; rows: the same statement in sqlite3, which asks for "
      "one more than the page)\n");
  std::printf("\nping on the same session: %.3f ms (the answer's round trip alone)\n",
              service.ping_ms);
  std::filesystem::remove_all(dir);
  return 0;
}
