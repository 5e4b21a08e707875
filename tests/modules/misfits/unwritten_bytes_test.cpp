// Every door gives one result at an odd width whatever its outputs and its frames' padding held
// before: each byte of a result comes from the pictures that it was given. An odd width's rows of
// pairs may end at the even width below, hold half of the last pair, or hold it whole.
#include <gtest/gtest.h>
#include <malloc.h>

#include <deque>

#include "framework/core/frame.h"
#include "tests/modules/misfits/doors.h"
#include "tests/support/log_recorder.h"

namespace vxcam::test {
namespace {

// A picture's top left, one column short so that its width W is odd, in one packed block at a
// stride of W + 3, its rows of pairs W - 1, W or W + 1 bytes wide. Every other byte holds `fill`,
// and so does all of an output.
class FilledFrame {
 public:
  FilledFrame(const Picture& picture, int chroma_excess, uint8_t fill, Role role) {
    const uint32_t width = picture.width - 1, height = picture.height, stride = width + 3;
    const uint32_t chroma_width = width + chroma_excess, chroma_rows = height / 2;
    bytes_.assign(size_t{stride} * (height + chroma_rows), fill);
    image_ = {.planes = {{bytes_.data(), 0, stride, height, width, height, stride * height},
                         {bytes_.data(), stride * height, stride, chroma_rows, chroma_width,
                          chroma_rows, stride * chroma_rows}},
              .buffer = bytes_.data(),
              .total_size = uint32_t(bytes_.size())};
    if (role == Role::kOutput) return;
    for (int i : {0, 1}) {
      const camera_plane_t& plane = image_.planes[i];
      const uint8_t* rows = i == 0 ? picture.luma() : picture.chroma();
      for (uint32_t y = 0; y < plane.height; ++y) {
        std::copy_n(rows + size_t{y} * picture.width, plane.width, RowOf(plane, y));
      }
    }
  }

  camera_image_t image() const { return image_; }

 private:
  std::vector<uint8_t> bytes_;
  camera_image_t image_;
};

// Each byte that glibc's allocator hands out holds `fill` until it is written, as fresh memory
// holds whatever it held: for the buffers that the service and the encoder allocate. A sanitizer's
// allocator does not take the setting. 0 turns it off.
void FillFreshMemory(uint8_t fill) { mallopt(M_PERTURB, fill ? fill ^ 0xff : 0); }

constexpr uint8_t kFills[] = {0x55, 0xaa};

class OddWidth : public testing::TestWithParam<Door> {};

TEST_P(OddWidth, GivesOneResultWhateverItsOutputsHeld) {
  const Pass& pass = GetParam().pass;
  for (const auto& [chroma_width, excess] : {std::pair("W - 1", -1), {"W", 0}, {"W + 1", 1}}) {
    Outcome outcomes[2];
    for (int i : {0, 1}) {
      FillFreshMemory(kFills[i]);
      std::deque<FilledFrame> frames;
      outcomes[i] = pass([&](const Picture& picture, Role role) {
        const camera_image_t frame = frames.emplace_back(picture, excess, kFills[i], role).image();
        return Laid{frame, frame};
      });
    }
    FillFreshMemory(0);
    EXPECT_TRUE(outcomes[0].ok && outcomes[1].ok) << "chroma rows of " << chroma_width;
    EXPECT_TRUE(outcomes[0].result == outcomes[1].result) << "chroma rows of " << chroma_width;
  }
}

// All but those that take no odd picture: the stabilisers take the sizes of video streams alone,
// and motion detection compares a frame only with one of its own geometry, where these doors show
// it after a pair of their own, of the even size.
std::vector<Door> TakingOddPictures(std::span<const Door> doors) {
  std::vector<Door> taking;
  std::ranges::copy_if(doors, std::back_inserter(taking), [](const Door& door) {
    const std::string_view name = door.name;
    return !name.starts_with("eis") && !name.ends_with("after_a_packed_pair");
  });
  return taking;
}

INSTANTIATE_TEST_SUITE_P(EveryModule, OddWidth, testing::ValuesIn(TakingOddPictures(ModuleDoors())),
                         [](const auto& door) { return std::string(door.param.name); });
INSTANTIATE_TEST_SUITE_P(EveryJob, OddWidth, testing::ValuesIn(ServiceDoors()),
                         [](const auto& door) { return std::string(door.param.name); });

}  // namespace
}  // namespace vxcam::test
