// Uploads through api_request: files staged on disk, sent as multipart/form-data, with progress
// reports and cancellation.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "child_process.hpp"
#include "lib/command_handler.hpp"
#include "lib/logger.hpp"
#include "lib/upload_staging.hpp"
#include "loopback_server.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;

// Bytes that trip naive multipart code: CR LF, dashes as in a boundary, NUL, high bytes.
std::string awkward_bytes(std::size_t size) {
  // The pattern's length, 11, is given because it holds a NUL, at which a length taken from the
  // literal would stop. It repeats without a gap: bytes 5 and 16 are both NUL, and byte 11 is a CR
  // again.
  std::string bytes(size, '\0');
  static constexpr std::string_view pattern{"\r\n--x\0\xff\"abc", 11};
  for (std::size_t i = 0; i < size; ++i) bytes[i] = pattern[i % pattern.size()];
  return bytes;
}

// Stages the bytes as a single piece from offset 0 and returns the handle a request can name. The
// descriptor is closed before finish_piece, the order the store's own tests use.
std::string stage(upload_staging& staging, std::string_view bytes) {
  const auto handle = staging.create();
  const auto piece = staging.begin_piece(*handle, 0);
  const auto written = write(*piece, bytes.data(), bytes.size());
  close(*piece);
  EXPECT_EQ(written, static_cast<ssize_t>(bytes.size()));
  EXPECT_TRUE(staging.finish_piece(*handle, bytes.size(), true));
  return *handle;
}

// Describes a staged file the way the page does, with the handle under $file. The size is 0
// whatever the file holds, and the tests still expect the full content to arrive, so it must not
// decide how many bytes are sent.
json file_record(const std::string& handle, std::string name, std::string type) {
  return {{"$file", handle}, {"name", std::move(name)}, {"type", std::move(type)}, {"size", 0}};
}

// The Content-Type names no boundary. The sender has to choose one and put it into the header that
// goes out, where parts_of reads it back.
json upload_request(const std::string& url, json data) {
  return {{"url", url},
          {"method", "post"},
          {"headers", {{"Content-Type", "multipart/form-data"}}},
          {"params", json::object()},
          {"data", std::move(data)}};
}

struct upload_call {
  json reply;
  // Pairs of bytes sent and total bytes, in the order they were reported.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
};

// Runs one upload through a real command handler and waits for its outcome. An empty flag means
// the call cannot be cancelled. Refused and cancelled uploads are expected to resolve as well, so
// a caller looks at the reply to tell how the upload ended.
upload_call run_upload(upload_staging& staging, const json& request, cancel_flag cancelled = {},
                       const std::function<void()>& on_progress = {}) {
  std::ostringstream log_text;
  logger log(log_text);
  upload_call call;
  std::mutex mutex;
  std::promise<command_outcome> settled;
  {
    // The handler lives in an inner block, while the log, the mutex, the promise and the result
    // stand outside it. The callbacks refer to those, so they must outlive the handler, and the
    // result is returned only once the handler is gone.
    command_handler handler(log, staging);
    handler.handle("api_request", json{{"request", request}}.dump(),
                   {[&settled](command_outcome done) { settled.set_value(std::move(done)); },
                    [&](std::uint64_t sent, std::uint64_t total) {
                      {
                        // The lock covers just the recording. on_progress runs after it is
                        // released, so a callback that takes long does not keep the mutex.
                        std::lock_guard lock(mutex);
                        call.progress.emplace_back(sent, total);
                      }
                      if (on_progress) on_progress();
                    },
                    std::move(cancelled)});
    // Blocks the test's thread until the command settles, so whatever should happen during the
    // upload needs a thread of its own or on_progress. The promise takes one value; settling twice
    // would throw in the callback.
    const command_outcome outcome = settled.get_future().get();
    EXPECT_TRUE(outcome.is_resolved) << outcome.payload;
    call.reply = json::parse(outcome.payload);
  }
  return call;
}

// One part of a multipart body: its header lines and content.
struct received_part {
  std::string headers;
  std::string content;
};

// Splits a multipart body by the boundary named in its header. With boundary B and body
// "--B\r\nH\r\n\r\nC\r\n--B--", start is 3 and next is 11, so the part is the 6 bytes from 5 on:
// "H\r\n\r\nC". The blank line at 1 splits it into H and C. The search goes on at 13, where "--"
// follows the delimiter and ends the loop.
std::vector<received_part> parts_of(const recorded_request& request) {
  const auto content_types = request.header_values("content-type");
  EXPECT_EQ(content_types.size(), 1u);
  // EXPECT records a failure but does not stop, so the empty list must be caught here before
  // front() is used.
  if (content_types.empty()) return {};
  const std::string& type = content_types.front();
  EXPECT_TRUE(type.starts_with("multipart/form-data; boundary=")) << type;
  // The 9 is the length of "boundary=". In the body each delimiter is the boundary with two more
  // dashes in front.
  const std::string delimiter = "--" + type.substr(type.find("boundary=") + 9);
  std::vector<received_part> parts;
  std::size_t at = request.body.find(delimiter);
  while (at != std::string::npos) {
    const std::size_t start = at + delimiter.size();
    if (request.body.compare(start, 2, "--") == 0) break;  // the closing delimiter
    // The CR LF before a delimiter belongs to the delimiter, not to the content. Searching for
    // both together keeps those two bytes out of the part and is not misled by line breaks or
    // dashes in the file.
    const std::size_t next = request.body.find("\r\n" + delimiter, start);
    // A part without a following delimiter is cut short. It is left out, so the caller's check of
    // the number of parts fails.
    if (next == std::string::npos) break;
    const std::string part = request.body.substr(start + 2, next - start - 2);
    const std::size_t blank = part.find("\r\n\r\n");
    parts.push_back({part.substr(0, blank), part.substr(blank + 4)});
    // Steps over the CR LF, so that at points to the dashes of the next delimiter, as it did for
    // the first.
    at = next + 2;
  }
  return parts;
}

TEST(upload, sends_files_and_fields_as_multipart_with_cookies) {
  loopback_server server([](const recorded_request&) {
    return json_response(R"({"success":true,"url":"http://files/1"})");
  });
  upload_staging staging;
  // The content holds CR LF and double dashes over and over, so a sender that escaped, trimmed or
  // split the file at them would change it visibly.
  const std::string content = awkward_bytes(300'000);
  const std::string handle = stage(staging, content);
  json request = upload_request(
      server.url("/file/upload"),
      {{"file", file_record(handle, "photo 1.png", "image/png")}, {"userId", "u1"}, {"n", 7}});
  request["cookies"] = {"session=abc"};
  const upload_call call = run_upload(staging, request);

  EXPECT_EQ(call.reply["success"], true) << call.reply;
  EXPECT_EQ(call.reply["data"]["url"], "http://files/1");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header_values("cookie"), std::vector<std::string>{"session=abc"});
  const auto parts = parts_of(requests[0]);
  // The parts come in the order file, n, userId, although userId is given before n: a nlohmann
  // object keeps its keys sorted. The number 7 arrives as the text "7", without a Content-Type of
  // its own.
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].headers,
            "Content-Disposition: form-data; name=\"file\"; filename=\"photo 1.png\"\r\n"
            "Content-Type: image/png");
  // Compared inside EXPECT_TRUE so that a difference gives a short message instead of 300000 bytes
  // of binary.
  EXPECT_TRUE(parts[0].content == content) << "file bytes differ";
  EXPECT_EQ(parts[1].headers, "Content-Disposition: form-data; name=\"n\"");
  EXPECT_EQ(parts[1].content, "7");
  EXPECT_EQ(parts[2].headers, "Content-Disposition: form-data; name=\"userId\"");
  EXPECT_EQ(parts[2].content, "u1");
  // The staged file is gone with the call.
  EXPECT_TRUE(std::filesystem::is_empty(staging.folder()));
}

// The field name, file name and media type go into the request as given. expected_headers is the
// complete header block of the part, so one added line or parameter makes the comparison fail.
struct hostile_case {
  std::string label;
  std::string field;
  std::string file_name;
  std::string media_type;
  std::string expected_headers;
};

class upload_hostile_names : public ::testing::TestWithParam<hostile_case> {};

// Two checks work together: the header block must match exactly, and there must be a single part
// whose content is still "x". Text that broke out of a name would show up in one or the other.
TEST_P(upload_hostile_names, cannot_add_header_lines_or_parameters) {
  loopback_server server([](const recorded_request&) { return json_response("{}"); });
  upload_staging staging;
  const std::string handle = stage(staging, "x");
  const hostile_case& hostile = GetParam();
  run_upload(staging,
             upload_request(
                 server.url("/u"),
                 {{hostile.field, file_record(handle, hostile.file_name, hostile.media_type)}}));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto parts = parts_of(requests[0]);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].headers, hostile.expected_headers);
  EXPECT_EQ(parts[0].content, "x");
}

// In names, each quote, semicolon, CR and LF becomes one underscore, and other characters stay:
// the field f"\r\n;x holds four of them in a row and turns into f____x. A media type is not
// repaired but replaced as a whole by application/octet-stream if it is empty, has parameters or
// has a line break. An empty file name becomes blob.
INSTANTIATE_TEST_SUITE_P(
    cases, upload_hostile_names,
    ::testing::Values(
        hostile_case{"line_break_in_file_name", "file", "a.png\r\nX-Injected: 1\r\n\r\nbody",
                     "image/png",
                     "Content-Disposition: form-data; name=\"file\"; "
                     "filename=\"a.png__X-Injected: 1____body\"\r\nContent-Type: image/png"},
        hostile_case{"quote_and_parameter_in_file_name", "file", "a\"; name=\"evil.png",
                     "text/plain",
                     "Content-Disposition: form-data; name=\"file\"; "
                     "filename=\"a__ name=_evil.png\"\r\nContent-Type: text/plain"},
        hostile_case{"hostile_field_name", "f\"\r\n;x", "a", "text/plain",
                     "Content-Disposition: form-data; name=\"f____x\"; filename=\"a\"\r\n"
                     "Content-Type: text/plain"},
        hostile_case{"media_type_with_a_header_line", "file", "a", "text/plain\r\nX-Injected: 1",
                     "Content-Disposition: form-data; name=\"file\"; filename=\"a\"\r\n"
                     "Content-Type: application/octet-stream"},
        hostile_case{"media_type_with_parameters", "file", "a", "text/html; charset=utf-8",
                     "Content-Disposition: form-data; name=\"file\"; filename=\"a\"\r\n"
                     "Content-Type: application/octet-stream"},
        hostile_case{"empty_file_name_and_type", "file", "", "",
                     "Content-Disposition: form-data; name=\"file\"; filename=\"blob\"\r\n"
                     "Content-Type: application/octet-stream"}),
    [](const auto& test_case) { return test_case.param.label; });

// --- Handles and data the command refuses ---------------------------------------------------

TEST(upload, refuses_unknown_reused_and_misplaced_file_records) {
  loopback_server server([](const recorded_request&) { return json_response("{}"); });
  upload_staging staging;
  // This handle is spent by a successful upload, so that the first refused case can name it again.
  const std::string used = stage(staging, "once");
  EXPECT_EQ(
      run_upload(staging, upload_request(server.url(), {{"file", file_record(used, "a", "")}}))
          .reply["success"],
      true);

  const std::string nested = stage(staging, "n");
  const std::string plain = stage(staging, "p");
  // A file record is only accepted with multipart/form-data. Here the same kind of record goes out
  // under a JSON content type, where there is no place for the bytes.
  json as_json = upload_request(server.url(), {{"file", file_record(plain, "a", "")}});
  as_json["headers"] = {{"Content-Type", "application/json"}};
  // Each request is paired with the exact details it must give. A reused handle and one that never
  // existed get the same message, and a file record nested in another object is refused because of
  // its field, meta.
  const std::vector<std::pair<json, std::string>> refused{
      {upload_request(server.url(), {{"file", file_record(used, "a", "")}}),
       "数据错误: unknown or already used file handle: " + used},
      {upload_request(server.url(), {{"file", file_record(std::string(32, 'a'), "a", "")}}),
       "数据错误: unknown or already used file handle: " + std::string(32, 'a')},
      {upload_request(server.url(),
                      {{"meta", {{"inner", file_record(nested, "a", "")}}}, {"userId", "u"}}),
       "数据错误: field `meta` is an object; a form field is a file, a string, a number or a "
       "boolean"},
      {as_json, "数据错误: files are sent only with Content-Type multipart/form-data"},
  };
  for (const auto& [request, details] : refused) {
    const json reply = run_upload(staging, request).reply;
    EXPECT_EQ(reply["success"], false) << details;
    EXPECT_EQ(reply["error"], "请求数据无效") << details;
    EXPECT_EQ(reply["details"], details);
  }
  // The one request is the successful upload at the start; none of the four refused calls got as
  // far as the server.
  EXPECT_EQ(server.requests().size(), 1u);
  // Refused calls still used up (and removed) the files they named.
  EXPECT_TRUE(std::filesystem::is_empty(staging.folder()));
}

TEST(upload, reports_monotonic_progress_ending_at_the_total) {
  loopback_server server([](const recorded_request&) { return json_response("{}"); });
  upload_staging staging;
  // Large enough that the sending has to take many steps, yet the checks do not depend on how many
  // reports come.
  const std::string handle = stage(staging, awkward_bytes(8 * 1024 * 1024));
  const upload_call call =
      run_upload(staging, upload_request(server.url(), {{"file", file_record(handle, "a", "")}}));
  // back() on an empty vector is undefined, so the test must stop here if nothing was reported.
  ASSERT_FALSE(call.progress.empty());
  const auto total = call.progress.back().second;
  // The total counts the whole body, delimiters and part headers included, so it is larger than
  // the 8 MiB of the file.
  EXPECT_GT(total, 8u * 1024 * 1024);
  EXPECT_EQ(call.progress.back().first, total);
  for (std::size_t i = 1; i < call.progress.size(); ++i) {
    // Strictly greater: a report that repeats the previous count fails as well. The total has to
    // be known at the first report and must not change afterwards.
    EXPECT_GT(call.progress[i].first, call.progress[i - 1].first);
    EXPECT_EQ(call.progress[i].second, total);
  }
}

// A server that reads the head and a little of the body, then stops reading until told to go on,
// and reports how much body it got before the client went away.
class stalling_server {
 public:
  // The address is zero-initialised, so the port is 0 and the system picks a free one; getsockname
  // reads it back for url(). The thread starts last, once the socket it accepts on is listening.
  stalling_server() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 1);
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // Wakes serve() if nobody called resume(), as the join would otherwise wait on a stalled thread.
  // The check of resumed_ is needed because setting a promise twice throws. The listener is closed
  // only when the thread no longer uses it.
  ~stalling_server() {
    if (!resumed_) resume_.set_value();
    thread_.join();
    close(listener_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // A future can be taken from a promise once, so stalled() and ended() may each be called a
  // single time.
  std::future<void> stalled() { return stalled_.get_future(); }
  void resume() {
    resume_.set_value();
    resumed_ = true;
  }
  // Body bytes received before the connection ended.
  std::future<std::size_t> ended() { return ended_.get_future(); }

 private:
  // Handles one connection. While it waits for resume() it reads nothing, so the socket buffers
  // fill up and the client gets stuck in the middle of its body.
  void serve() {
    const int connection = accept(listener_, nullptr, nullptr);
    std::vector<char> buffer(65536);
    std::size_t received = 0;
    bool has_stalled = false;
    for (ssize_t count; (count = read(connection, buffer.data(), buffer.size())) > 0;) {
      received += static_cast<std::size_t>(count);
      // has_stalled makes this happen once; without it the next read would set the promise again
      // and throw. The count includes the request head, which is small next to the 1 MiB
      // threshold.
      if (!has_stalled && received > 1024 * 1024) {
        has_stalled = true;
        stalled_.set_value();
        resume_future_.wait();
      }
    }
    // Reached when read() gives 0 for an orderly close or a negative value for a reset; a client
    // that breaks off may cause either.
    ended_.set_value(received);
    close(connection);
  }

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::promise<void> stalled_;
  std::promise<void> resume_;
  // Must stay below resume_, since members are initialised in the order of their declaration and
  // this one takes its future from it.
  std::shared_future<void> resume_future_ = resume_.get_future().share();
  std::promise<std::size_t> ended_;
  // A plain bool is enough as long as the thread that called resume() is joined before the
  // destructor reads it.
  bool resumed_ = false;
  std::thread thread_;
};

TEST(upload, cancelling_ends_the_connection_and_answers_cancelled) {
  upload_staging staging;
  // Far more than the 1 MiB the server reads before it stalls, so most of the body is still unsent
  // at the moment of cancelling.
  constexpr std::size_t size = 48 * 1024 * 1024;
  const std::string handle = stage(staging, awkward_bytes(size));
  auto server = std::make_unique<stalling_server>();
  auto stalled = server->stalled();
  auto ended = server->ended();
  const auto cancelled = std::make_shared<std::atomic<bool>>(false);
  // run_upload blocks this thread until the outcome is there, so cancelling needs a second one.
  // The flag is raised before resume(): in the opposite order the server could drain the body and
  // the upload finish before the cancellation was seen.
  std::thread canceller([&] {
    stalled.wait();
    cancelled->store(true);
    server->resume();
  });
  const upload_call call = run_upload(
      staging, upload_request(server->url(), {{"file", file_record(handle, "a", "")}}), cancelled);
  canceller.join();
  EXPECT_EQ(call.reply["success"], false);
  EXPECT_EQ(call.reply["error"], "请求已取消");
  EXPECT_EQ(call.reply["data"], nullptr);
  // get() waits until the server has seen the connection end, so the number is final.
  EXPECT_LT(ended.get(), size);  // the connection ended before the body was through
  EXPECT_TRUE(std::filesystem::is_empty(staging.folder()));
}

// The flag is already set when the command starts. The staged file must still be removed, although
// not a byte of it was sent: a cancelled call uses up its files like any other.
TEST(upload, a_call_cancelled_before_it_starts_sends_nothing) {
  loopback_server server([](const recorded_request&) { return json_response("{}"); });
  upload_staging staging;
  const std::string handle = stage(staging, "x");
  const upload_call call =
      run_upload(staging, upload_request(server.url(), {{"file", file_record(handle, "a", "")}}),
                 std::make_shared<std::atomic<bool>>(true));
  EXPECT_EQ(call.reply["error"], "请求已取消");
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(std::filesystem::is_empty(staging.folder()));
}

// The file goes from disk to the socket; the host never holds it whole.
TEST(upload, peak_memory_stays_far_below_the_file_size) {
  loopback_server server([](const recorded_request&) { return json_response("{}"); });
  // The process id in the name keeps test runs that go on at the same time out of each other's
  // folder.
  const auto folder =
      std::filesystem::temp_directory_path() / ("velmora-upload-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto file = folder / "big.bin";
  constexpr std::uint64_t size = 64 * 1024 * 1024;
  {
    // The stream lives in its own block, so it is flushed and closed before the child opens the
    // file. Writing 64 blocks of 1 MiB avoids building the whole file in memory.
    std::ofstream out(file, std::ios::binary);
    const std::string block = awkward_bytes(1024 * 1024);
    for (std::uint64_t written = 0; written < size; written += block.size()) out << block;
  }
  // The file is staged inside the child, so its handle cannot be known here; the request carries
  // @staged:0@ in its place.
  const json request = upload_request(
      server.url(),
      {{"file", file_record("@staged:0@", "big.bin", "application/zip")}, {"userId", "u"}});
  // A separate process is measured because this one runs the server, which keeps the received
  // body, more than 64 MiB, in memory.
  const child_run run = run_child({VELMORA_INVOKE_PATH, "--peak-memory", "--stage", file.string(),
                                   "api_request", json{{"request", request}}.dump()});
  // Comes before the first ASSERT, so that a failing run does not leave the file behind.
  std::filesystem::remove_all(folder);
  ASSERT_EQ(run.exit_status, 0) << run.standard_output;
  EXPECT_EQ(json::parse(run.standard_output)["success"], true);
  ASSERT_EQ(server.requests().size(), 1u);
  // The framing comes on top of the file, so a full upload is larger than it. This rules out a low
  // peak that comes from sending too little.
  EXPECT_GT(server.requests()[0].body.size(), size);
  // Half the file plus the process's own needs: holding the file once already fails.
  const std::uint64_t peak = reported_peak_memory(run);
  // A peak of 0 would satisfy the upper bound below without anything having been measured.
  ASSERT_GT(peak, 0u) << run.standard_error;
  EXPECT_LT(peak, size / 2 + 40 * 1024 * 1024) << peak;
}

}  // namespace
}  // namespace velmora::testing
