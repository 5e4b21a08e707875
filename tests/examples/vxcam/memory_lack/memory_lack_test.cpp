#include "examples/vxcam/memory_lack.h"

#include <gtest/gtest.h>

#include <bits/functexcept.h>

#include <string>

#include "tests/support/memory_cap.h"

namespace vxcam::example {
namespace {

// The program's own memory: it runs in 20 MB of address space.
[[maybe_unused]] const bool kMemoryCapped = test::CapMemory({.address_bytes = 512 * test::kMiB,
                                                             .sanitized_bytes = 256 * test::kMiB,
                                                             .emulated_bytes = 256 * test::kMiB});

// Where memory runs short, vxcam ends in one line that says so, for either failure that the
// standard library's allocations give for it (thrown there: vxcam's own code has no exceptions),
// and however long the names in the line: one of some 9 KB, more than the line holds, keeps its
// ends and the reason.
TEST(MemoryLackTest, EndsInOneLineThatSaysSo) {
#ifdef VXCAM_TESTS_EMULATED
  GTEST_SKIP() << "a fresh process, which an emulator cannot start";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static const std::string long_name = "first" + std::string(9000, '/') + "last.jpg";
  const struct {
    const char* reading;
    void (*fail)();
    const char* said;
  } cases[] = {
      {nullptr, std::__throw_bad_alloc, "^vxcam: there is not enough memory for the job\n$"},
      {nullptr, std::__throw_bad_array_new_length,
       "^vxcam: there is not enough memory for the job\n$"},
      {long_name.c_str(), std::__throw_bad_alloc,
       "^vxcam: cannot read first/+\\.\\.\\./+last\\.jpg: there is not enough memory to read "
       "it\n$"},
  };
  for (const auto& [reading, fail, said] : cases) {
    SCOPED_TRACE(said);
    EXPECT_EXIT(
        {
          EndWhereMemoryRunsShort();
          SayReading(reading);
          fail();
        },
        testing::ExitedWithCode(1), said);
  }
}

}  // namespace
}  // namespace vxcam::example
