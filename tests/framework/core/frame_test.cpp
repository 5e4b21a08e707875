// The check of a host's frame against its buffer.
#include "framework/core/frame.h"

#include <gtest/gtest.h>

#include "tests/support/misfit_frames.h"
#include "tests/support/scenes.h"
#include "tests/support/test_frame.h"

namespace vxcam::test {
namespace {

TEST(FrameMisfit, TakesEveryLayoutThatACameraDeliversAndRefusesEachMisfit) {
  const Picture picture = TexturedPicture(64, 48, 1);
  for (const TestFrame& frame :
       {TestFrame(picture), TestFrame(picture, 16, 8, 32), TestFrame::ChromaApart(picture, 4, 2)}) {
    EXPECT_EQ(FrameMisfit(frame.image()), nullptr);
  }
  const Picture odd = TexturedPicture(63, 47, 2);
  EXPECT_EQ(FrameMisfit(TestFrame(odd).image()), nullptr);

  for (const auto& [name, image] : MisfitsOf(TestFrame(picture).image())) {
    EXPECT_NE(FrameMisfit(image), nullptr) << name;
  }
}

}  // namespace
}  // namespace vxcam::test
