// The executable's fatal start-up path: without a display the shell cannot start, and the
// process ends with status 101 and the error on standard error.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct finished_run {
  int status;
  std::string output;
};

finished_run run_without_display(const std::string& arguments) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME=/nonexistent " +
                              std::string(VELMORA_EXE_PATH) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  std::array<char, 4096> buffer{};
  while (const auto read = fread(buffer.data(), 1, buffer.size(), pipe))
    output.append(buffer.data(), read);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(startup, WithoutADisplayEndsFatallyWithTheShellsError) {
  // Arguments change nothing, not even how it fails.
  for (const std::string arguments : {"", "--help --display=:0 https://example.com/"}) {
    const auto run = run_without_display(arguments);
    EXPECT_EQ(run.status, 101) << arguments;
    EXPECT_NE(run.output.find("error while running the application: cannot open the display"),
              std::string::npos)
        << run.output;
  }
}

}  // namespace
