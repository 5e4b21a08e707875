// Every door that takes a host's frame refuses one that does not fit its buffer, with its failure,
// and neither reads nor writes it.
#include <gtest/gtest.h>

#include <deque>

#include "tests/modules/misfits/doors.h"
#include "tests/support/log_recorder.h"
#include "tests/support/misfit_frames.h"
#include "tests/support/test_frame.h"

namespace vxcam::test {
namespace {

class ModuleDoor : public testing::TestWithParam<Door> {};

// Each frame under test lies in a buffer of exactly its total size, so that the sanitizer sees any
// byte read beyond it.
TEST_P(ModuleDoor, TakesAFittingFrameAndRefusesEveryMisfitUntouched) {
  const LogRecorder log;
  const Pass& pass = GetParam().pass;
  {
    std::deque<TestFrame> frames;
    EXPECT_TRUE(pass([&](const Picture& picture, Role) {
                  const TestFrame& frame = frames.emplace_back(picture);
                  return Laid{frame.image(), frame.image()};
                }).ok);
  }
  // Counted on a frame that fits, since some rows are worked out from its planes.
  const size_t misfits = MisfitsOf(TestFrame(Picture(2, 2)).image()).size();
  for (size_t misfit = 0; misfit < misfits; ++misfit) {
    std::deque<TestFrame> frames;
    std::vector<std::vector<uint8_t>> before;
    const char* name = "";
    const auto bytes_of = [](const camera_image_t& frame) {
      const auto* first = static_cast<const uint8_t*>(frame.buffer);
      return std::vector(first, first + frame.total_size);
    };
    EXPECT_FALSE(pass([&](const Picture& picture, Role role) {
                   const camera_image_t fitting = frames.emplace_back(picture).image();
                   before.push_back(bytes_of(fitting));
                   if (role != Role::kUnderTest) return Laid{fitting, fitting};
                   const MisfitFrame made = MisfitsOf(fitting)[misfit];
                   name = made.name;
                   return Laid{made.image, fitting};
                 }).ok)
        << name;
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_TRUE(bytes_of(frames[i].image()) == before[i]) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryModule, ModuleDoor, testing::ValuesIn(ModuleDoors()),
                         [](const auto& door) { return std::string(door.param.name); });
INSTANTIATE_TEST_SUITE_P(EveryJob, ModuleDoor, testing::ValuesIn(ServiceDoors()),
                         [](const auto& door) { return std::string(door.param.name); });

// The face-beauty and motion libraries are handed only a frame's buffer and find its planes from
// there, so a frame whose planes fit but whose buffer is a handle elsewhere would have them work on
// the handle.
TEST(ModuleDoor, RefusesWhereTheLibraryTakesTheBufferOneWhoseBufferIsNotItsLuma) {
  const LogRecorder log;
  for (const Door& door : ModuleDoors()) {
    const std::string_view name = door.name;
    if (!name.starts_with("motion") && !name.starts_with("face_beauty")) continue;
    std::deque<TestFrame> frames;
    uint8_t handle[16] = {};
    EXPECT_FALSE(door.pass([&](const Picture& picture, Role role) {
                       const camera_image_t fitting = frames.emplace_back(picture).image();
                       if (role != Role::kUnderTest) return Laid{fitting, fitting};
                       camera_image_t image = fitting;
                       image.buffer = handle;
                       return Laid{image, fitting};
                     })
                     .ok)
        << name;
    EXPECT_TRUE(std::ranges::all_of(handle, [](uint8_t byte) { return byte == 0; })) << name;
  }
}

}  // namespace
}  // namespace vxcam::test
