// Every door gives one result at an odd width whatever its outputs and its frames' padding held
// before: each byte of a result comes from the pictures that it was given. An odd width's rows of
// pairs may end at the even width below, at a stride of just those bytes, hold half of the last
// pair, or hold it whole; an odd height's chroma may declare a row for the odd row of luma.
#include <gtest/gtest.h>
#include <malloc.h>

#include <deque>
#include <memory>
#include <optional>
#include <random>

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

// A frame of the picture's top left, its width and height each one short or not, laid out at
// random: its rows of pairs from the pairs alone to a few bytes wider than the picture, the
// picture's rows of pairs or a row or two more, at the luma's stride or their own, directly behind
// the luma's scanlines or further on, in one block that ends against an unreadable page. Every
// byte that the picture does not give holds `fill`, and so does all of an output.
struct RandomLayout {
  uint32_t width_short, height_short;
  uint32_t pair_excess;  // bytes past the pairs of the even width below
  uint32_t extra_rows_of_pairs, extra_chroma_scanlines;
  uint32_t luma_stride_excess, extra_luma_scanlines;
  std::optional<uint32_t> chroma_stride_excess;  // past its width; at the luma's stride if none
  uint32_t gap;  // bytes between the luma's scanlines and the chroma's first row

  static RandomLayout Draw(std::mt19937& random) {
    const auto upto = [&](uint32_t most) {
      return std::uniform_int_distribution<uint32_t>(0, most)(random);
    };
    RandomLayout layout = {upto(1), upto(1), upto(9), upto(2) / 2 + upto(1) * upto(1),
                           upto(1), upto(8), upto(2)};
    if (upto(1)) layout.chroma_stride_excess = upto(5);
    if (upto(2) == 0) layout.gap = upto(16);
    return layout;
  }

  friend std::ostream& operator<<(std::ostream& out, const RandomLayout& l) {
    return out << "{" << l.width_short << " " << l.height_short << " " << l.pair_excess << " "
               << l.extra_rows_of_pairs << " " << l.extra_chroma_scanlines << " "
               << l.luma_stride_excess << " " << l.extra_luma_scanlines << " "
               << (l.chroma_stride_excess ? int(*l.chroma_stride_excess) : -1) << " " << l.gap
               << "}";
  }
};

class RandomFrame {
 public:
  RandomFrame(const Picture& picture, const RandomLayout& layout, uint8_t fill, Role role) {
    const uint32_t width = picture.width - layout.width_short;
    const uint32_t height = picture.height - layout.height_short;
    const uint32_t chroma_width = PairWidth(width) + layout.pair_excess;
    const uint32_t chroma_rows = ChromaRows(height) + layout.extra_rows_of_pairs;
    const uint32_t chroma_scanlines = chroma_rows + layout.extra_chroma_scanlines;
    const uint32_t stride = width + layout.luma_stride_excess;
    const uint32_t scanlines = height + layout.extra_luma_scanlines;
    const uint32_t chroma_stride = layout.chroma_stride_excess
                                       ? chroma_width + *layout.chroma_stride_excess
                                       : std::max(stride, chroma_width);
    const uint32_t chroma_offset = stride * scanlines + layout.gap;
    bytes_ = std::make_unique<GuardedBytes>(chroma_offset + chroma_stride * chroma_scanlines, fill);
    uint8_t* const block = bytes_->data();
    image_ = {.planes = {{block, 0, stride, scanlines, width, height, stride * scanlines},
                         {block, chroma_offset, chroma_stride, chroma_scanlines, chroma_width,
                          chroma_rows, chroma_stride * chroma_scanlines}},
              .buffer = block,
              .total_size = uint32_t(bytes_->size())};
    if (role == Role::kOutput) return;
    const camera_plane_t& luma = image_.planes[0];
    for (uint32_t y = 0; y < height; ++y) {
      std::copy_n(picture.luma() + size_t{y} * picture.width, width, RowOf(luma, y));
    }
    // The picture's own pairs, of an odd width the last whole where the rows hold it.
    const uint32_t pairs = std::min(chroma_width, PairWidth(width + 1));
    for (uint32_t y = 0; y < ChromaRows(height); ++y) {
      std::copy_n(picture.chroma() + size_t{y} * picture.width, pairs, RowOf(image_.planes[1], y));
    }
  }

  camera_image_t image() const { return image_; }

 private:
  std::unique_ptr<GuardedBytes> bytes_;
  camera_image_t image_;
};

// Where the declared chroma of a result of `width` x `height`, as PictureOf shows it, is not as
// camera_image.h has it: past the result's rows of pairs the last of them again, and past
// `written` bytes of a row the pair before again. Empty when it is.
std::string Incomplete(const std::vector<uint8_t>& result, uint32_t width, uint32_t height,
                       uint32_t chroma_width, uint32_t chroma_rows, uint32_t written) {
  const uint8_t* const chroma = result.data() + size_t{width} * height;
  const auto at = [&](uint32_t x, uint32_t y) { return chroma[size_t{y} * chroma_width + x]; };
  for (uint32_t y = 0; y < chroma_rows; ++y) {
    for (uint32_t x = 0; x < chroma_width; ++x) {
      const bool past_rows = y >= ChromaRows(height);
      if (!past_rows && x < written) continue;
      const int expected = past_rows ? (y == 0 ? kNeutralChroma : at(x, y - 1))
                                     : (x < 2 ? kNeutralChroma : at(x - 2, y));
      if (at(x, y) != expected) {
        return "(" + std::to_string(x) + ", " + std::to_string(y) + ") holds " +
               std::to_string(at(x, y)) + " for " + std::to_string(expected);
      }
    }
  }
  return "";
}

class DeclaredChroma : public testing::TestWithParam<Door> {};

// Every door that writes a picture gives one result whatever its frames' padding and its outputs
// held, and ends what an output declares past that result as camera_image.h says: the doors whose
// writers give the pairs under the luma's columns past the luma's width, the others past the last
// pair whole.
TEST_P(DeclaredChroma, CompletesWhatAnOutputDeclaresPastItsResult) {
  const LogRecorder log;
  const auto& [door, pass] = GetParam();
  const std::string_view name = door;
  const bool pairs_under_the_luma = name == "watermark" || name == "sfb" ||
                                    name.starts_with("vfb") || name.starts_with("face_beauty") ||
                                    name.starts_with("still_denoise");
  std::mt19937 random(60);
  int taken = 0;
  for (int i = 0; i < 16; ++i) {
    const RandomLayout layout = RandomLayout::Draw(random);
    Outcome outcomes[2];
    camera_image_t shape = {};
    for (int fill : {0, 1}) {
      FillFreshMemory(kFills[fill].fresh);
      std::deque<RandomFrame> frames;
      outcomes[fill] = pass([&](const Picture& picture, Role role) {
        shape = frames.emplace_back(picture, layout, kFills[fill].frames, role).image();
        return Laid{shape, shape};
      });
      FillFreshMemory(0);
    }
    EXPECT_EQ(outcomes[0].ok, outcomes[1].ok) << layout;
    if (!outcomes[0].ok || !outcomes[1].ok) continue;
    ++taken;
    EXPECT_TRUE(outcomes[0].result == outcomes[1].result) << layout;
    const auto& [luma, chroma] = shape.planes;
    const uint32_t written = pairs_under_the_luma ? luma.width : PairWidth(luma.width + 1);
    EXPECT_EQ(Incomplete(outcomes[0].result, luma.width, luma.height, chroma.width, chroma.height,
                         written),
              "")
        << layout;
  }
  EXPECT_GT(taken, 0);
}

// An empty picture, 0 wide or 0 high, at a stride of `stride`: one block of both planes, its
// chroma `chroma_rows` rows of `chroma_width` bytes behind the luma's rows, every byte `fill`.
struct EmptyLayout {
  uint32_t width, height, chroma_width, chroma_rows;
};

class EmptyFrame {
 public:
  EmptyFrame(const EmptyLayout& layout, uint32_t stride, uint8_t fill)
      : bytes_(size_t{stride} * (layout.height + layout.chroma_rows), fill) {
    const auto& [width, height, chroma_width, chroma_rows] = layout;
    uint8_t* const block = bytes_.data();
    image_ = {.planes = {{block, 0, stride, height, width, height, stride * height},
                         {block, stride * height, stride, chroma_rows, chroma_width, chroma_rows,
                          stride * chroma_rows}},
              .buffer = block,
              .total_size = uint32_t(bytes_.size())};
  }

  camera_image_t image() const { return image_; }

 private:
  GuardedBytes bytes_;
  camera_image_t image_;
};

// An empty picture is taken or refused by one rule, whatever its stride, and what its outputs
// declare of chroma is completed as of any picture: a row of neutral pairs, then that row again.
TEST_P(DeclaredChroma, TakesOrRefusesAnEmptyPictureWhateverItsStride) {
  const LogRecorder log;
  const auto& [door, pass] = GetParam();
  const EmptyLayout layouts[] = {{0, 0, 0, 1}, {0, 6, 0, 3}, {6, 0, 6, 2}};
  for (const EmptyLayout& layout : layouts) {
    std::vector<Outcome> outcomes;
    for (const uint32_t stride : {layout.width, layout.width + 31}) {
      for (const Fill& fill : kFills) {
        std::deque<EmptyFrame> frames;
        outcomes.push_back(pass([&](const Picture&, Role) {
          const camera_image_t frame = frames.emplace_back(layout, stride, fill.frames).image();
          return Laid{frame, frame};
        }));
      }
    }
    const auto& [width, height, chroma_width, chroma_rows] = layout;
    const std::string name = std::to_string(width) + " x " + std::to_string(height);
    for (const Outcome& outcome : outcomes) {
      EXPECT_EQ(outcome.ok, outcomes[0].ok) << name;
      EXPECT_TRUE(outcome.result == outcomes[0].result) << name;
    }
    if (outcomes[0].ok) {
      EXPECT_EQ(Incomplete(outcomes[0].result, width, height, chroma_width, chroma_rows, 0), "")
          << name;
    }
  }
}

// The doors whose result is a picture: not HDR's analysis, motion detection's answer, the encoder's
// stream or the stabilisers' video.
std::vector<Door> WritingPictures(std::span<const Door> doors) {
  std::vector<Door> writing;
  std::ranges::copy_if(TakingOddPictures(doors), std::back_inserter(writing), [](const Door& door) {
    const std::string_view name = door.name;
    return name != "hdr_analysis" && name != "jpeg" && !name.starts_with("motion");
  });
  return writing;
}

INSTANTIATE_TEST_SUITE_P(EveryModule, DeclaredChroma,
                         testing::ValuesIn(WritingPictures(ModuleDoors())),
                         [](const auto& door) { return std::string(door.param.name); });

}  // namespace
}  // namespace vxcam::test
