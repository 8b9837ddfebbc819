/*
 * Wires the application together and runs it to the end. The logger, the upload store and the
 * command handler come first, then the application context is built on a thread with a larger
 * stack, and last the window gets references to all it needs. Calls from the page pass through one
 * closure into the command handler, and outcomes return through the reply that came with the call.
 * A failure at any of these checked steps ends the process.
 */
#include "lib/run.hpp"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "lib/app_context.hpp"
#include "lib/command_handler.hpp"
#include "lib/large_stack_thread.hpp"
#include "lib/logger.hpp"
#include "lib/upload_staging.hpp"
#include "shell/shell.hpp"

namespace velmora {
namespace {

constexpr std::size_t context_thread_stack = 8 * 1024 * 1024;
constexpr int fatal_exit_status = 101;

// std::exit does not unwind the stack, so destructors of run()'s locals do not execute on this
// path.
[[noreturn]] void fail_fatally(const std::string& message) {
  std::cerr << message << std::endl;
  std::exit(fatal_exit_status);
}

application_context build_context() {
  // Filled by the other thread and read here only after the join, so no lock is needed. Still
  // empty then means that creation threw, and `failure` holds the text.
  std::optional<application_context> context;
  std::string failure;
  const auto started = run_on_thread_with_stack(context_thread_stack, "app-context", [&] {
    // The work must not throw out of its thread, so the exception is carried back as text.
    try {
      context =
          make_application_context({assets::page_asset_table(), assets::shell_resource_table()});
    } catch (const std::exception& error) {
      failure = error.what();
    }
  });
  if (!started) fail_fatally("unable to create thread with 8MiB stack: " + started.error());
  if (!context) {
    fail_fatally("the generated application context failed fatally during creation: " + failure);
  }
  return std::move(*context);
}

std::unique_ptr<upload_staging> open_upload_staging() {
  try {
    return std::make_unique<upload_staging>();
  } catch (const std::exception& error) {
    fail_fatally(std::string("cannot prepare the upload folder: ") + error.what());
  }
}

// Product commands go to the handler; an unknown name is rejected here, at once.
shell::call_handler route_calls_to(command_handler& commands) {
  return [&commands](shell::page_call call) {
    // Copied because two paths may need it: the closure given to the handler, and the rejection
    // below when the handler declines the name. Only one of them answers a given call.
    const shell::call_reply reply = call.reply;
    const bool is_taken =
        commands.handle(call.name, call.args_json,
                        {[reply](command_outcome outcome) {
                           reply({outcome.is_resolved, std::move(outcome.payload)});
                         },
                         std::move(call.progress), std::move(call.cancelled)});
    if (!is_taken) reply({false, "Command " + std::string(call.name) + " not found"});
  };
}

}  // namespace

void run() {
  // Declaration order is lifetime order. Locals are destroyed in reverse, so the window goes
  // before the handler its callback refers to, and the handler before the store and the log it
  // uses.
  logger log(std::cout);
  const std::unique_ptr<upload_staging> staging = open_upload_staging();
  command_handler commands(log, *staging);
  application_context context = build_context();
  auto window = shell::shell::create({.window = std::move(context.main_window),
                                      .page_assets = context.page_assets,
                                      .bridge_script = std::move(context.bridge_script),
                                      .on_call = route_calls_to(commands),
                                      .staging = staging.get()});
  if (auto ran = window->run(); !ran) {
    fail_fatally("error while running the application: " + ran.error());
  }
}

}  // namespace velmora
