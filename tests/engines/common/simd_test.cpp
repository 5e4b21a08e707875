#include <gtest/gtest.h>

#include "engines/common/simd.h"

namespace vxcam::simd {
namespace {

// A build that lost its machine's flags would still pass every kernel's test, in emulated vectors.
TEST(Simd, TargetsTheMachinesOwnVectors) {
#if defined(__x86_64__)
  EXPECT_EQ(HWY_TARGET, HWY_SSE4);
#elif defined(__arm__)
  EXPECT_EQ(HWY_TARGET, HWY_NEON);
#endif
  EXPECT_EQ(int(hn::Lanes(Full<uint8_t>())), 16);
}

TEST(Simd, WholeVectorsLeaveTheTailToThePlainLoop) {
  for (auto [count, whole] : {std::pair{0, 0}, {3, 0}, {4, 4}, {7, 4}, {8, 8}, {13, 12}}) {
    EXPECT_EQ(WholeVectors(count, 4), whole) << count;
  }
}

}  // namespace
}  // namespace vxcam::simd
