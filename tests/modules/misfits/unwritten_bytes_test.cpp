// Every door gives one result at an odd width whatever its outputs and its frames' padding held
// before: each byte of a result comes from the pictures that it was given. An odd width's rows of
// pairs may end at the even width below, at a stride of just those bytes, hold half of the last
// pair, or hold it whole; an odd height's chroma may declare a row for the odd row of luma.
#include <gtest/gtest.h>
#include <malloc.h>

#include <deque>
#include <memory>
#include <optional>

#include "framework/core/frame.h"
#include "tests/modules/misfits/doors.h"
#include "tests/support/guard_page.h"
#include "tests/support/log_recorder.h"

namespace vxcam::test {
namespace {

// How a frame of an odd width W lies: its rows of pairs W + `chroma_excess` bytes wide, at a stride
// of W + `chroma_stride_excess` (the luma's where that is null), behind the luma's rows at a stride
// of W + `luma_stride_excess`. Of an odd height H the chroma declares (H + 1) / 2 rows, one for the
// odd row of luma, which has no pairs of its own. The frames beside the one under test may have
// rows of pairs W + `beside_chroma_excess` bytes wide. Rows of pairs `in_luma_padding` lie instead
// in the padding of the luma's first rows, which is just as wide, each directly behind the luma's
// pictured bytes, where a byte written past them is the next luma row's first.
struct OddLayout {
  const char* name;
  int chroma_excess;
  std::optional<int> chroma_stride_excess;
  bool odd_height = false;
  uint32_t luma_stride_excess = 3;
  std::optional<int> beside_chroma_excess = {};
  bool in_luma_padding = false;

  // Whether the chroma lies at the luma's stride, as one block.
  bool OneBlock() const {
    return !in_luma_padding &&
           (!chroma_stride_excess || uint32_t(*chroma_stride_excess) == luma_stride_excess);
  }
};

// A picture's top left, one column short so that its width W is odd, and for an odd height one row
// short, in one block laid out as `layout` says, its last byte against an unreadable page. Every
// other byte holds `fill`, and so does all of an output.
class FilledFrame {
 public:
  FilledFrame(const Picture& picture, const OddLayout& layout, uint8_t fill, Role role) {
    const uint32_t width = picture.width - 1, height = picture.height - layout.odd_height;
    const int excess = role == Role::kBeside
                           ? layout.beside_chroma_excess.value_or(layout.chroma_excess)
                           : layout.chroma_excess;
    const uint32_t chroma_width = width + excess, chroma_rows = (height + 1) / 2;
    const uint32_t stride =
        layout.in_luma_padding ? width + chroma_width : width + layout.luma_stride_excess;
    const uint32_t chroma_stride =
        layout.chroma_stride_excess ? width + *layout.chroma_stride_excess : stride;
    const uint32_t luma_bytes = stride * height;
    const uint32_t chroma_offset = layout.in_luma_padding ? width : luma_bytes;
    bytes_ = std::make_unique<GuardedBytes>(
        std::max<size_t>(luma_bytes, chroma_offset + size_t{chroma_stride} * chroma_rows), fill);
    uint8_t* const block = bytes_->data();
    image_ = {.planes = {{block, 0, stride, height, width, height, luma_bytes},
                         {block, chroma_offset, chroma_stride, chroma_rows, chroma_width,
                          chroma_rows, chroma_stride * chroma_rows}},
              .buffer = block,
              .total_size = uint32_t(bytes_->size())};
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
  std::unique_ptr<GuardedBytes> bytes_;
  camera_image_t image_;
};

// Each byte that glibc's allocator hands out holds `fill` until it is written, as fresh memory
// holds whatever it held: for the buffers that the service and the encoder allocate. A sanitizer's
// allocator does not take the setting. 0 turns it off.
void FillFreshMemory(uint8_t fill) { mallopt(M_PERTURB, fill ? fill ^ 0xff : 0); }

// What the frames' and outputs' bytes outside the pictures hold, and fresh memory: glibc's setting
// cannot make fresh memory 0xff.
struct Fill {
  uint8_t frames;
  uint8_t fresh;
};
constexpr Fill kFills[] = {{0x00, 0x55}, {0xff, 0xaa}};

// The doors whose headers take a frame only where its chroma lies at the luma's stride: the jpeg
// module's encoder and the device's HDR library.
bool RefusesChromaAtItsOwnStride(std::string_view door) {
  return door == "jpeg" || door.starts_with("hdr_device");
}

Outcome PassLaidOut(const Pass& pass, const OddLayout& layout, Fill fill) {
  FillFreshMemory(fill.fresh);
  std::deque<FilledFrame> frames;
  Outcome outcome = pass([&](const Picture& picture, Role role) {
    const camera_image_t frame = frames.emplace_back(picture, layout, fill.frames, role).image();
    return Laid{frame, frame};
  });
  FillFreshMemory(0);
  return outcome;
}

class OddWidth : public testing::TestWithParam<Door> {};

TEST_P(OddWidth, GivesOneResultWhateverItsOutputsHeld) {
  const auto& [door, pass] = GetParam();
  const OddLayout layouts[] = {
      {"W - 1", -1, {}},
      {"W", 0, {}},
      {"W + 1", 1, {}},
      // Nothing follows the last pair of the last row: a reader of W bytes a row faults.
      {"W - 1 at a stride of W - 1", -1, -1},
      // The declared row is the output's, to be written as much as any.
      {"W, of an odd height, with a row of pairs for its odd row", 0, {}, true},
      {"W + 1, of an odd height, with a row of pairs for its odd row", 1, {}, true},
      // A reader of every frame's half pair finds padding in the others.
      {"W beside frames of W - 1", 0, {}, false, 3, -1},
      // A writer of rows of pairs as wide as the luma's would write on the luma's picture.
      {"W - 1 in the padding of the luma's rows", -1, {}, false, 3, {}, true},
  };
  std::vector<Outcome> firsts;
  for (const OddLayout& layout : layouts) {
    const Outcome outcomes[] = {PassLaidOut(pass, layout, kFills[0]),
                                PassLaidOut(pass, layout, kFills[1])};
    // Motion detection compares only frames of one geometry, the widths of their planes included.
    const bool taken =
        (layout.OneBlock() || !RefusesChromaAtItsOwnStride(door)) &&
        !(layout.beside_chroma_excess && std::string_view(door).starts_with("motion"));
    EXPECT_TRUE(outcomes[0].ok == taken && outcomes[1].ok == taken)
        << "chroma rows of " << layout.name;
    EXPECT_TRUE(outcomes[0].result == outcomes[1].result) << "chroma rows of " << layout.name;
    firsts.push_back(outcomes[0]);
  }
  // The pairs alone give the same picture at whatever stride they lie, which a door that gave up
  // on one and showed a frame as it came would not.
  for (const std::string_view elsewhere :
       {"W - 1 at a stride of W - 1", "W - 1 in the padding of the luma's rows"}) {
    const size_t i = std::ranges::find(layouts, elsewhere, &OddLayout::name) - layouts;
    if (firsts[i].ok) {
      EXPECT_TRUE(firsts[i].result == firsts[0].result) << elsewhere;
    }
  }
}

// Of an odd width W, the chroma's last pair may be whole where the luma's stride is W, its second
// byte past that stride: the result is the same as where the luma's stride has room for it.
TEST_P(OddWidth, GivesOneResultWhateverTheLumasStride) {
  const auto& [door, pass] = GetParam();
  if (RefusesChromaAtItsOwnStride(door)) GTEST_SKIP() << "takes only a chroma at the luma's stride";
  const Outcome roomy = PassLaidOut(pass, {"W + 1 behind a luma at W + 3", 1, 3}, kFills[0]);
  const Outcome tight = PassLaidOut(pass, {"W + 1 behind a luma at W", 1, 3, false, 0}, kFills[0]);
  EXPECT_TRUE(roomy.ok && tight.ok);
  EXPECT_TRUE(roomy.result == tight.result);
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
