#include "examples/vxcam/allocator_arenas.h"

#include <malloc.h>
#include <sys/resource.h>

namespace vxcam::example {
namespace {

bool Limited(int resource) {
  rlimit limit;
  return getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

}  // namespace

void KeepArenasWithinAddressLimit() {
#ifdef M_ARENA_MAX
  if (Limited(RLIMIT_AS) || Limited(RLIMIT_DATA)) mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace vxcam::example
