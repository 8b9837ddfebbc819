/*
 * Returns -1 only when the limit cannot be read; if the raise is refused, the old soft limit is
 * returned instead.
 */
#include "app/descriptor_limit.hpp"

#include <sys/resource.h>

namespace velmora::devstack {

long raise_descriptor_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised{limit.rlim_max, limit.rlim_max};
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return static_cast<long>(limit.rlim_cur);
}

}  // namespace velmora::devstack
