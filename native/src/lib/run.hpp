#pragma once

namespace velmora {

// Thread: main. Builds the application context on its own large-stack thread, installs the
// command handler and runs the window shell until the window closes. Fatal failures end the
// process with status 101 and a line on standard error.
void run();

}  // namespace velmora
