#include "child_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

extern char** environ;

namespace velmora::testing {

child_run run_child(const std::vector<std::string>& arguments) {
  child_run run;
  int output[2];
  if (pipe(output) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  if (spawned == 0) {
    std::array<char, 65536> buffer{};
    for (ssize_t count; (count = read(output[0], buffer.data(), buffer.size())) > 0;) {
      run.standard_output.append(buffer.data(), static_cast<std::size_t>(count));
    }
  }
  close(output[0]);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) == child) {
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peak_rss_bytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // KiB on Linux
  }
  return run;
}

}  // namespace velmora::testing
