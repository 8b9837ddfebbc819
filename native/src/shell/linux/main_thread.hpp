#pragma once

#include <functional>

namespace velmora::shell::gtk {

// Thread: any. Queues `work` on the default main context; it runs in a later loop iteration,
// never inside this call. An exception from `work` is logged and goes no further.
void post_to_main(std::function<void()> work);

}  // namespace velmora::shell::gtk
