#include "engines/common/bands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <optional>
#include <vector>

#include "tests/support/fault_injection.h"

namespace vxcam {
namespace {

// Under a crew the bands still run side by side, and start no thread.
TEST(BandCrew, RunsRoundAfterRoundOnItsOwnThreads) {
  const BandCrew crew(4);
  for (int round = 0; round < 20; ++round) {
    std::latch all_running(4);
    std::vector<int> runs(4);
    const test::ScopedFault no_thread(test::Fault::kThreadStart, 0);
    RunBands(4, [&](int band) {
      ++runs[band];
      // A band that its maker ran alone would wait for ever.
      if (!no_thread.struck()) all_running.arrive_and_wait();
    });
    EXPECT_EQ(runs, std::vector(4, 1));
    ASSERT_FALSE(no_thread.struck());
  }
}

TEST(BandCrew, IsAtHandOnlyOnItsThreadOutsideItsRounds) {
  EXPECT_FALSE(HandsBandsToCrew());
  {
    const BandCrew crew(3);
    EXPECT_TRUE(HandsBandsToCrew());
    std::atomic<int> at_hand = 0;
    RunBands(3, [&](int) { at_hand += HandsBandsToCrew(); });
    EXPECT_EQ(at_hand, 0);
    EXPECT_TRUE(HandsBandsToCrew());
  }
  EXPECT_FALSE(HandsBandsToCrew());
}

// Bands that run bands of their own start threads for them; a round larger than the crew, or a crew
// whose threads did not start, leaves some members several bands.
TEST(BandCrew, RunsEveryBandOnceWhateverItsSize) {
  for (const int failed_start : {-1, 0, 1}) {
    std::optional<test::ScopedFault> fault;
    if (failed_start >= 0) fault.emplace(test::Fault::kThreadStart, failed_start);
    const BandCrew crew(3);
    fault.reset();
    std::atomic<int> runs[3][5] = {};
    RunBands(3, [&](int band) { RunBands(5, [&](int inner) { ++runs[band][inner]; }); });
    RunBands(5, [&](int band) { ++runs[0][band]; });
    for (int band = 0; band < 3; ++band) {
      for (int inner = 0; inner < 5; ++inner) {
        EXPECT_EQ(runs[band][inner], 1 + (band == 0)) << failed_start << " " << band;
      }
    }
  }
}

}  // namespace
}  // namespace vxcam
