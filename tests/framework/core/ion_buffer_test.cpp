/*
 * Checks ion_alloc and ion_free through shared memory, the log and a count of open descriptors,
 * with mmap wrapped so that it can fail.
 */
#include "vxcam/ion_buffer.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <filesystem>

#include "tests/support/log_recorder.h"

namespace vxcam::test {
namespace {

bool g_refuse_mappings = false;

extern "C" void* RealMmap(void*, size_t, int, int, int, off_t) asm("__real_" MAPPING);
extern "C" void* WrapMmap(void* at, size_t size, int access, int flags, int fd,
                          off_t offset) asm("__wrap_" MAPPING);
void* WrapMmap(void* at, size_t size, int access, int flags, int fd, off_t offset) {
  return g_refuse_mappings ? MAP_FAILED : RealMmap(at, size, access, flags, fd, offset);
}

auto OpenDescriptors() {
  // The listing's own descriptor is in both counts, so it cancels out.
  return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
}

TEST(Ion, SharesWholePagesAndLeavesNoDescriptorOpen) {
  const LogRecorder log;
  const auto before = OpenDescriptors();

  // 4097 bytes round up to two pages of 4096; the last byte is read back through the descriptor.
  ion_buffer_t* mapped = ion_alloc(4097, 0, 1);
  ASSERT_TRUE(mapped);
  EXPECT_EQ(mapped->length, 8192u);
  static_cast<char*>(mapped->address)[8191] = 'x';
  char seen = 0;
  EXPECT_EQ(pread(mapped->shared_fd, &seen, 1, 8191), 1);
  EXPECT_EQ(seen, 'x');
  ion_free(mapped);

  ion_buffer_t* unmapped = ion_alloc(1, 1, 0);
  EXPECT_EQ(unmapped->flags, 1u);
  EXPECT_EQ(unmapped->address, nullptr);
  ion_free(unmapped);
  ion_free(nullptr);

  EXPECT_EQ(ion_alloc(UINT32_MAX, 0, 1), nullptr);
  g_refuse_mappings = true;
  // Only the mapping fails here, so the descriptor already obtained must be closed for the final
  // count to match.
  EXPECT_EQ(ion_alloc(1, 0, 1), nullptr);
  g_refuse_mappings = false;
  EXPECT_EQ(log.Count("Ion alloc failed"), 1);
  EXPECT_EQ(log.Count("Ion map failed"), 1);
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace vxcam::test
