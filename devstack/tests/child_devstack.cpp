/*
 * Runs the devstack binary as a forked child whose standard output goes to a log in its data
 * directory. The constructor polls that log for the ports the child was given, and stops when the
 * child exits or 20 seconds pass. Neither case raises an error: the ports stay 0, so a test has to
 * check is_ready() before it connects.
 */
#include "child_devstack.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.hpp"

namespace velmora::devstack::testing {
namespace {

// The start-up line names the ports: "... business http://127.0.0.1:N ... im ws://127.0.0.1:M".
bool read_ports(const std::filesystem::path& log, unsigned short& business, unsigned short& im) {
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  // A dot does not match a line break, so both addresses must stand on one line. A log that is
  // missing or lacks that line gives false, and the constructor polls again.
  static const std::regex ports(
      R"(business http://127\.0\.0\.1:(\d+).*im ws://127\.0\.0\.1:(\d+))");
  std::smatch found;
  auto content = text.str();
  if (!std::regex_search(content, found, ports)) return false;
  business = static_cast<unsigned short>(std::stoi(found[1].str()));
  im = static_cast<unsigned short>(std::stoi(found[2].str()));
  return true;
}

}  // namespace

child_devstack::child_devstack(const std::filesystem::path& data_dir,
                               std::optional<unsigned> descriptor_limit) {
  std::filesystem::create_directories(data_dir);
  log_path_ = data_dir / "devstack.log";
  const auto& log = log_path_;
  // A log left by an earlier child in the same directory would give read_ports the old ports
  // before the new child truncates it.
  std::filesystem::remove(log);
  std::vector<std::string> args{VELMORA_DEVSTACK_BINARY,
                                "--data",
                                data_dir.string(),
                                "--business-port",
                                "0",
                                "--file-port",
                                "0",
                                "--im-port",
                                "0",
                                "--seed",
                                "demo",
                                "--app-key",
                                std::string(test_app_key)};
  // Built before the fork because push_back may allocate. The pointers refer into args, which must
  // stay unchanged until execv.
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  auto log_path = log.string();
  pid_ = fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls until exec.
    int out = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0) _exit(126);
    dup2(out, STDOUT_FILENO);
    if (descriptor_limit) {
      rlimit limit{*descriptor_limit, *descriptor_limit};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (read_ports(log, business_port_, im_port_)) return;
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      // The child is reaped and its pid may be reused; -1 keeps kill_hard() from signalling
      // another process.
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

child_devstack::~child_devstack() { kill_hard(); }

std::string child_devstack::log_text() const {
  std::ifstream in(log_path_);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void child_devstack::kill_hard() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  // Reaps the child, so no zombie is left and its ports are released on return.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::size_t child_devstack::open_descriptors() const {
  std::error_code ignored;
  // On an error the iterator equals the end iterator, so a child that is gone counts as 0.
  std::filesystem::directory_iterator entries("/proc/" + std::to_string(pid_) + "/fd", ignored);
  return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

}  // namespace velmora::devstack::testing
