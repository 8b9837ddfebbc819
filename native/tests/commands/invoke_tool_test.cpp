// velmora-invoke: reply on stdout with exit 0, rejection text with exit 3, log on stderr.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "loopback_server.hpp"

namespace velmora::testing {
namespace {

// An exit status of -1 stands for a tool that could not be started or did not end by a normal
// exit.
struct tool_run {
  int exit_status = -1;
  std::string standard_output;
};

// The tool with its arguments in single quotes; stderr goes to `stderr_file`.
tool_run run_tool(const std::string& name, const std::string& args_json,
                  const std::string& stderr_file) {
  // Single quotes keep the shell from touching the double quotes and braces of the JSON, so
  // neither argument may hold a single quote itself. The redirection keeps the log out of the
  // pipe, which carries standard output only.
  const std::string command =
      std::string(VELMORA_INVOKE_PATH) + " '" + name + "' '" + args_json + "' 2>" + stderr_file;
  tool_run run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  // fread returns 0 at the end of the output, which ends the loop. The count is passed to append
  // because the buffer has no terminating zero.
  while (const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
    run.standard_output.append(buffer.data(), count);
  }
  // pclose waits for the command to end and returns a wait status, not the exit code, so the code
  // has to be taken out with the macros below.
  const int status = pclose(pipe);
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A file that cannot be opened reads as empty text, so a missing log shows up in the checks that
// look for expected lines.
std::string read_file(const std::string& path) {
  std::string text;
  if (FILE* file = std::fopen(path.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    while (const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), file)) {
      text.append(buffer.data(), count);
    }
    std::fclose(file);
  }
  return text;
}

class invoke_tool : public ::testing::Test {
 protected:
  // One file per test: ctest runs the tests of this suite side by side.
  std::string stderr_file = ::testing::TempDir() + "velmora_invoke_" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                            ".stderr";
};

TEST_F(invoke_tool, prints_the_reply_and_exits_0_with_the_log_on_stderr) {
  loopback_server server([](const recorded_request&) { return json_response(R"({"ok":1})"); });
  const tool_run run = run_tool(
      "api_request",
      R"({"request":{"url":")" + server.url() +
          R"(","method":"post","headers":{},"params":{},"data":{"password":"tool-secret"}}})",
      stderr_file);
  EXPECT_EQ(run.exit_status, 0);
  // Only the start is compared, up to the end of data; the members after it are left open.
  EXPECT_TRUE(run.standard_output.starts_with(R"({"success":true,"data":{"ok":1},)"))
      << run.standard_output;
  const std::string log = read_file(stderr_file);
  // These two finds show that the log was captured at all. Without them the search for the secret
  // would also pass on an empty file.
  EXPECT_NE(log.find("开始通用 API 请求"), std::string::npos);
  EXPECT_NE(log.find("解析成功"), std::string::npos);
  EXPECT_EQ(log.find("tool-secret"), std::string::npos);
}

TEST_F(invoke_tool, prints_the_rejection_and_exits_3) {
  // The empty object lacks the request key, so the command is refused over its arguments. The
  // expected text ends in a line break, which the tool prints after the rejection.
  EXPECT_EQ(run_tool("api_request", "{}", stderr_file).standard_output,
            "invalid args `request` for command `api_request`: command api_request missing "
            "required key request\n");
  const tool_run unknown = run_tool("nope", "{}", stderr_file);
  EXPECT_EQ(unknown.exit_status, 3);
  EXPECT_EQ(unknown.standard_output, "Command nope not found\n");
}

}  // namespace
}  // namespace velmora::testing
