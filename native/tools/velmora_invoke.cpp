// velmora-invoke [--stage FILE]... NAME 'ARGS-JSON': runs one command through the bridge's
// handler, as the page would. Prints the reply JSON and exits 0 when resolved, prints the
// rejection text and exits 3 when rejected; the command's log lines go to stderr.
//
// --stage FILE stages a copy of FILE for an upload, as the page does with a File; the text
// @staged:N@ in ARGS-JSON (N counting the --stage options from 0) becomes its handle.
// --peak-memory prints the process's peak resident memory as the last line on stderr
// ("peak memory: N bytes"); a parent's rusage would count the parent's own peak in.
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_handler.hpp"
#include "lib/logger.hpp"
#include "lib/upload_staging.hpp"

namespace {

constexpr int exit_rejected = 3;
constexpr int exit_usage = 2;

std::string stage_copy(velmora::upload_staging& staging, const std::filesystem::path& source) {
  auto handle = staging.create();
  if (!handle) throw std::runtime_error(handle.error());
  auto piece = staging.begin_piece(*handle, 0);
  if (!piece) throw std::runtime_error(piece.error());
  close(*piece);
  std::filesystem::copy_file(source, staging.folder() / *handle,
                             std::filesystem::copy_options::overwrite_existing);
  auto finished = staging.finish_piece(*handle, std::filesystem::file_size(source), true);
  if (!finished) throw std::runtime_error(finished.error());
  return *handle;
}

// The high-water mark of this process's own memory (VmHWM), in bytes.
std::string peak_memory_line() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) {
      return "peak memory: " + std::to_string(std::stoull(line.substr(6)) * 1024) + " bytes";
    }
  }
  return "peak memory: unknown";
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> staged_sources;
  bool is_peak_reported = false;
  int next = 1;
  for (; next < argc; ++next) {
    const std::string_view option = argv[next];
    if (option == "--peak-memory") {
      is_peak_reported = true;
    } else if (option == "--stage" && next + 1 < argc) {
      staged_sources.emplace_back(argv[++next]);
    } else {
      break;
    }
  }
  if (argc - next != 2) {
    std::cerr << "usage: velmora-invoke [--peak-memory] [--stage FILE]... NAME 'ARGS-JSON'\n";
    return exit_usage;
  }
  try {
    const std::string name = argv[next];
    std::string args = argv[next + 1];
    std::promise<velmora::command_outcome> settled;
    std::future<velmora::command_outcome> outcome = settled.get_future();
    {
      velmora::logger log(std::cerr);
      velmora::upload_staging staging;
      for (std::size_t index = 0; index < staged_sources.size(); ++index) {
        const std::string handle = stage_copy(staging, staged_sources[index]);
        replace_all(args, "@staged:" + std::to_string(index) + "@", handle);
      }
      velmora::command_handler handler(log, staging);
      const bool is_taken = handler.handle(
          name, args,
          {[&settled](velmora::command_outcome done) { settled.set_value(std::move(done)); },
           {},
           {}});
      if (!is_taken) settled.set_value({false, "Command " + name + " not found"});
      outcome.wait();
    }  // the handler stops and the log is written out before the reply is printed
    const velmora::command_outcome result = outcome.get();
    std::cout << result.payload << '\n';
    if (is_peak_reported) std::cerr << peak_memory_line() << '\n';
    return result.is_resolved ? 0 : exit_rejected;
  } catch (const std::exception& error) {
    std::cerr << "velmora-invoke: " << error.what() << '\n';
    return 1;
  }
}
