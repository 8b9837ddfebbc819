// Uploads one large file as multipart/form-data to a loopback server twice in one run: through
// `api_request` (velmora-invoke, the file staged as the page stages it) and with the curl command
// line. Prints the time ratio and each process's peak memory.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "loopback_server.hpp"

namespace {

using clock_type = std::chrono::steady_clock;
using velmora::testing::child_run;
using velmora::testing::run_child;

constexpr std::uint64_t mebibyte = 1024 * 1024;

struct measured {
  double milliseconds = 0;
  std::uint64_t peak_rss = 0;
};

// /usr/bin/time reports the peak of its own child, which a rusage taken here would not: a
// child's rusage counts in this process's peak (the loopback server holds the bodies).
measured measure(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"/usr/bin/time", "-f", "peak memory: %M KiB"});
  const auto start = clock_type::now();
  const child_run run = run_child(arguments);
  const double elapsed =
      std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
  const auto reported = run.standard_error.rfind("peak memory: ");
  if (run.exit_status != 0 || reported == std::string::npos) {
    std::cerr << arguments[3] << " failed: " << run.standard_output << run.standard_error << '\n';
    std::exit(1);
  }
  return {elapsed, std::stoull(run.standard_error.substr(reported + 13)) * 1024};
}

void write_file(const std::filesystem::path& path, std::uint64_t size) {
  std::ofstream out(path, std::ios::binary);
  std::string block(mebibyte, '\0');
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7919 % 251);
  for (std::uint64_t written = 0; written < size; written += block.size()) out << block;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t size = (argc > 1 ? std::stoull(argv[1]) : 100) * mebibyte;
  // The server runs in this process; only the two clients are measured.
  velmora::testing::loopback_server server([](const velmora::testing::recorded_request&) {
    return velmora::testing::json_response(R"({"success":true,"url":"http://files/1"})");
  });
  const auto folder =
      std::filesystem::temp_directory_path() / ("velmora-upload-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto file = folder / "upload.bin";
  write_file(file, size);

  const nlohmann::json request = {
      {"url", server.url("/file/upload")},
      {"method", "post"},
      {"headers", {{"Content-Type", "multipart/form-data"}}},
      {"cookies", {"session=bench"}},
      {"params", nlohmann::json::object()},
      {"data",
       {{"file", {{"$file", "@staged:0@"}, {"name", "upload.bin"}, {"type", "application/zip"}}},
        {"userId", "u1"}}}};
  const std::vector<std::string> invoke{VELMORA_INVOKE_PATH, "--stage", file.string(),
                                        "api_request", nlohmann::json{{"request", request}}.dump()};
  const std::vector<std::string> curl{"/usr/bin/curl", "-s", "-o", "/dev/null", "-H",
                                      "Cookie: session=bench", "-F",
                                      "file=@" + file.string() + ";type=application/zip", "-F",
                                      "userId=u1", server.url("/file/upload")};
  measure(invoke);  // warm-up (page cache)
  const measured command = measure(invoke);
  const measured reference = measure(curl);
  std::filesystem::remove_all(folder);

  const auto in_mib = [](std::uint64_t bytes) { return static_cast<double>(bytes) / mebibyte; };
  std::cout << "file: " << size / mebibyte << " MiB\n"
            << "api_request (velmora-invoke, staging included): " << command.milliseconds
            << " ms, peak RSS " << in_mib(command.peak_rss) << " MiB\n"
            << "curl command line: " << reference.milliseconds << " ms, peak RSS "
            << in_mib(reference.peak_rss) << " MiB\n"
            << "time ratio api_request / curl: " << command.milliseconds / reference.milliseconds
            << '\n';
}
