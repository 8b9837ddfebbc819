/*
 * Runs a program with its two output streams redirected into pipes, gathers both until they close
 * and then collects the exit status. The peak memory figure is afterwards read out of the gathered
 * error text, so it needs a finished run.
 */
#include "child_process.hpp"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string_view>

extern char** environ;

namespace velmora::testing {

// `arguments` must not be empty. The program is given as a path, since `posix_spawn` does not
// search PATH.
child_run run_child(const std::vector<std::string>& arguments) {
  child_run run;
  int output[2];
  int errors[2];
  if (pipe(output) != 0) return run;
  if (pipe(errors) != 0) {
    close(output[0]);
    close(output[1]);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  posix_spawn_file_actions_addclose(&actions, errors[0]);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write ends must be closed before reading, or the pipes would never report their
  // end and the loop would not finish.
  close(output[1]);
  close(errors[1]);
  // Both pipes at once, so a child writing much to one never waits on the other.
  std::array<pollfd, 2> streams{pollfd{output[0], POLLIN, 0}, pollfd{errors[0], POLLIN, 0}};
  std::array<std::string*, 2> sinks{&run.standard_output, &run.standard_error};
  std::array<char, 65536> buffer{};
  int open_streams = spawned == 0 ? 2 : 0;
  while (open_streams > 0 && poll(streams.data(), streams.size(), -1) > 0) {
    for (std::size_t index = 0; index < streams.size(); ++index) {
      // `poll` skips negative descriptors, which is how a finished stream is retired below.
      if (streams[index].fd < 0 || streams[index].revents == 0) continue;
      const ssize_t count = read(streams[index].fd, buffer.data(), buffer.size());
      if (count > 0) {
        sinks[index]->append(buffer.data(), static_cast<std::size_t>(count));
      } else {
        streams[index].fd = -1;
        --open_streams;
      }
    }
  }
  close(output[0]);
  close(errors[0]);
  if (spawned != 0) return run;
  int status = 0;
  if (waitpid(child, &status, 0) == child) {
    // A child ended by a signal gives -1, like one that never started.
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return run;
}

std::uint64_t reported_peak_memory(const child_run& run) {
  static constexpr std::string_view prefix = "peak memory: ";
  // The last occurrence counts, so earlier output with the same words does no harm.
  const auto at = run.standard_error.rfind(prefix);
  if (at == std::string::npos) return 0;
  return std::stoull(run.standard_error.substr(at + prefix.size()));
}

}  // namespace velmora::testing
