// The check of a host's frame against its buffer.
#include "framework/core/frame.h"

#include <gtest/gtest.h>

#include "tests/support/guard_page.h"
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

// Rows of pairs may lie anywhere in the buffer but on a byte of the luma's picture, its padding
// included. A picture 5 x 4 in a buffer of rows of 9 bytes.
TEST(FrameMisfit, RefusesRowsOfPairsOverTheLumasPictureAndTakesThemInItsPadding) {
  static uint8_t bytes[64];
  const auto frame = [](uint32_t chroma_offset, uint32_t chroma_stride, uint32_t chroma_width) {
    return camera_image_t{
        .planes = {{bytes, 0, 9, 4, 5, 4, 36},
                   {bytes, chroma_offset, chroma_stride, 2, chroma_width, 2, chroma_stride * 2}},
        .buffer = bytes,
        .total_size = sizeof(bytes)};
  };
  const struct {
    const char* name;
    camera_image_t image;
    bool fits;
  } cases[] = {
      {"pairs in the padding of the luma's rows", frame(5, 9, 4), true},
      {"pairs behind the luma's last row, in its padding", frame(32, 9, 4), true},
      {"pairs behind the luma", frame(36, 9, 4), true},
      {"pairs over the first pixel of the luma's next row", frame(5, 9, 5), false},
      {"pairs over the luma's last pixel", frame(4, 9, 4), false},
      {"a second row of pairs over the luma's third row", frame(5, 13, 4), false},
      {"the last row of pairs over the luma's last row", frame(5, 22, 4), false},
      {"pairs at the luma's first row", frame(0, 9, 4), false},
      {"pairs wider than the luma's stride, over its next row", frame(23, 16, 14), false},
  };
  for (const auto& [name, image, fits] : cases) {
    EXPECT_EQ(FrameMisfit(image) == nullptr, fits) << name;
  }
}

// Rows of pairs that start before the luma's first row, and a luma with no picture to lie on. A
// luma 5 x 4 two rows of 9 bytes into the buffer, or 0 wide at a stride of 0.
TEST(FrameMisfit, RefusesRowsOfPairsRunningIntoTheLumaFromBeforeItAndTakesThemOnAnEmptyLuma) {
  static uint8_t bytes[64];
  const auto frame = [](camera_plane_t luma, uint32_t chroma_offset, uint32_t chroma_stride,
                        uint32_t chroma_width) {
    return camera_image_t{
        .planes = {luma,
                   {bytes, chroma_offset, chroma_stride, 2, chroma_width, 2, chroma_stride * 2}},
        .buffer = bytes,
        .total_size = sizeof(bytes)};
  };
  const camera_plane_t luma = {bytes, 18, 9, 4, 5, 4, 36}, empty = {bytes, 0, 0, 4, 0, 4, 0};
  const struct {
    const char* name;
    camera_image_t image;
    bool fits;
  } cases[] = {
      {"pairs before the luma", frame(luma, 0, 8, 4), true},
      {"a second row of pairs running into the luma's first pixel", frame(luma, 6, 8, 6), false},
      {"a second row of pairs before the luma, over its first row", frame(luma, 0, 16, 16), false},
      {"a second row of pairs on the luma's first row", frame(luma, 9, 9, 4), false},
      {"pairs behind a luma 0 wide at stride 0", frame(empty, 8, 4, 4), true},
      {"pairs at a luma 0 wide at stride 0", frame(empty, 0, 4, 4), true},
  };
  for (const auto& [name, image, fits] : cases) {
    EXPECT_EQ(FrameMisfit(image) == nullptr, fits) << name;
  }
}

// A frame of a 5 x 4 picture whose rows of pairs are `chroma_width` wide at `chroma_stride`,
// `chroma_rows` of them of `chroma_scanlines`, behind its luma at a stride of 8: one block that
// ends against a page that faults, every byte `fill`.
struct PairsFrame {
  PairsFrame(uint32_t chroma_width, uint32_t chroma_stride, uint32_t chroma_rows,
             uint32_t chroma_scanlines, uint8_t fill)
      : bytes(32 + chroma_stride * chroma_scanlines, fill) {
    image = {.planes = {{bytes.data(), 0, 8, 4, 5, 4, 32},
                        {bytes.data(), 32, chroma_stride, chroma_scanlines, chroma_width,
                         chroma_rows, chroma_stride * chroma_scanlines}},
             .buffer = bytes.data(),
             .total_size = uint32_t(bytes.size())};
  }
  std::vector<uint8_t> Bytes() const { return {bytes.data(), bytes.data() + bytes.size()}; }

  GuardedBytes bytes;
  camera_image_t image;
};

// CopyPicture reads of each plane only what the source declares and writes only what the
// destination declares, whichever is the wider or the taller, and a reader's copy is delivered so.
TEST(CopyPicture, ReadsAndWritesOnlyTheRowsAndBytesThatEachSideDeclares) {
  const struct {
    const char* name;
    uint32_t from[4], to[4];  // chroma width, stride, rows, scanlines
  } cases[] = {
      {"from the pairs alone, of the last row against the page, to more",
       {4, 4, 2, 2},
       {6, 8, 3, 3}},
      {"from more to the pairs alone, in padding", {6, 6, 3, 3}, {4, 6, 2, 3}},
  };
  for (const auto& [name, from, to] : cases) {
    for (const bool delivered : {false, true}) {
      PairsFrame source(from[0], from[1], from[2], from[3], 0);
      for (size_t i = 0; i < source.bytes.size(); ++i) source.bytes.data()[i] = uint8_t(i + 1);
      PairsFrame destination(to[0], to[1], to[2], to[3], 0xee);
      std::vector<uint8_t> expected = destination.Bytes();
      const auto at = [&](const camera_plane_t& plane, uint32_t y) {
        return expected.data() + (RowOf(plane, y) - destination.bytes.data());
      };
      const auto& [luma, chroma] = destination.image.planes;
      for (uint32_t y = 0; y < 4; ++y)
        std::copy_n(RowOf(source.image.planes[0], y), 5, at(luma, y));
      for (uint32_t y = 0; y < chroma.height; ++y) {
        for (uint32_t x = 0; x < chroma.width; ++x) {
          const bool from_source = y < std::min(from[2], 2u) && x < std::min(from[0], 4u);
          at(chroma, y)[x] = from_source ? RowOf(source.image.planes[1], y)[x]
                             : y >= 2    ? at(chroma, y - 1)[x]
                                         : at(chroma, y)[x - 2];
        }
      }
      if (delivered) {
        // A reader of rows of pairs as wide as the luma's takes a copy of the pairs alone.
        const FrameForReader reader(source.image, FrameLayout::kLumaWideChroma);
        ASSERT_TRUE(reader.get());
        if (!reader.copied()) continue;
        reader.Deliver(destination.image);
        // Deliver lays the pictures alone: the destination's declared chroma past them stays.
        for (uint32_t y = 0; y < chroma.height; ++y) {
          for (uint32_t x = 0; x < chroma.width; ++x) {
            if (y >= std::min(from[2], to[2]) || x >= std::min(from[0], to[0])) {
              at(chroma, y)[x] = 0xee;
            }
          }
        }
      } else {
        CopyPicture(source.image, destination.image);
      }
      EXPECT_TRUE(destination.Bytes() == expected) << name << (delivered ? ", delivered" : "");
    }
  }
}

// A 5 x 5 picture whose chroma declares a row of pairs for its odd last row, its last row against a
// page that faults.
struct OddHeightFrame {
  OddHeightFrame() : bytes(6 * 5 + 6 * 3) {
    image = {.planes = {{bytes.data(), 0, 6, 5, 5, 5, 30}, {bytes.data(), 30, 6, 3, 6, 3, 18}},
             .buffer = bytes.data(),
             .total_size = uint32_t(bytes.size())};
    for (size_t i = 0; i < bytes.size(); ++i) bytes.data()[i] = uint8_t(i);
  }
  const uint8_t* row_of_pairs(uint32_t y) const { return RowOf(image.planes[1], y); }

  GuardedBytes bytes;
  camera_image_t image;
};

// A writer may have filled fewer or more rows than the chroma declares: the rows past its own are
// the last of its rows again, and no row past the plane is written.
TEST(CompleteChroma, RepeatsTheWritersLastRowAndPairAndWritesNoRowPastThePlane) {
  for (const uint32_t rows : {2u, 3u, 8u}) {
    OddHeightFrame frame;
    CompleteChroma(frame.image, 4, rows);
    const uint8_t first_row[] = {30, 31, 32, 33, 32, 33};
    EXPECT_TRUE(std::equal(first_row, first_row + 6, frame.row_of_pairs(0))) << rows;
    const uint8_t* last_written = frame.row_of_pairs(std::min(rows, 3u) - 1);
    EXPECT_TRUE(std::equal(last_written, last_written + 6, frame.row_of_pairs(2))) << rows;
  }
}

// A frame that does not fit is neither read where it lies nor copied: a reader gets nothing.
TEST(FrameForReader, CopiesNoFrameThatDoesNotFit) {
  OddHeightFrame frame;
  // The chroma's rows at a stride below the luma's width, which a reader of rows of pairs as wide
  // as the luma's takes from a copy; its last row a byte past the buffer.
  camera_image_t misfit = frame.image;
  misfit.planes[1].offset = 31;
  misfit.planes[1].stride = misfit.planes[1].width = 4;
  misfit.planes[1].scanlines = 5;
  ASSERT_NE(FrameMisfit(misfit), nullptr);
  EXPECT_EQ(FrameForReader(misfit, FrameLayout::kLumaWideChroma).get(), nullptr);
}

// A reader of rows of pairs as wide as the luma's reads in place a frame whose rows of pairs lie
// just that far apart, and copies one whose rows lie closer; a writer of them takes in place only
// rows of pairs declared that wide. A 5 x 4 picture, its chroma behind its luma.
TEST(FrameForReader, ReadsInPlaceRowsOfPairsAsFarApartAsTheLumaIsWide) {
  static uint8_t bytes[40];
  const auto frame = [](uint32_t chroma_stride, uint32_t chroma_width) {
    return camera_image_t{
        .planes = {{bytes, 0, 5, 4, 5, 4, 20},
                   {bytes, 20, chroma_stride, 2, chroma_width, 2, chroma_stride * 2}},
        .buffer = bytes,
        .total_size = sizeof(bytes)};
  };
  const struct {
    const char* name;
    camera_image_t image;
    bool wide_rows, wide_pairs;
  } cases[] = {
      {"the pairs and half the last at the luma's width", frame(5, 5), true, true},
      {"the pairs alone at the luma's width", frame(5, 4), true, false},
      {"the pairs alone at a stride of just them", frame(4, 4), false, false},
  };
  for (const auto& [name, image, wide_rows, wide_pairs] : cases) {
    EXPECT_EQ(!LayoutMisfit(image, FrameLayout::kLumaWideChroma), wide_rows) << name;
    EXPECT_EQ(!LayoutMisfit(image, FrameLayout::kLumaWidePairs), wide_pairs) << name;
    const FrameForReader reader(image, FrameLayout::kLumaWideChroma);
    EXPECT_EQ(reader.copied(), !wide_rows) << name;
    EXPECT_EQ(reader.get() == &image, wide_rows) << name;
  }
}

// A copy of a 5 x 5 picture declares the frame's own rows of pairs, up to the luma's width, and a
// row for the odd last row where the frame declares one, as a reader or a dump of the copy sees
// them; it makes them no fewer than the picture's.
TEST(PackedLayout, DeclaresTheFramesOwnRowsOfPairsAtAnOddSize) {
  static uint8_t bytes[64];
  const auto frame = [](uint32_t chroma_width, uint32_t chroma_rows) {
    return camera_image_t{
        .planes = {{bytes, 0, 7, 5, 5, 5, 35},
                   {bytes, 35, 7, chroma_rows, chroma_width, chroma_rows, 7 * chroma_rows}},
        .buffer = bytes,
        .total_size = sizeof(bytes)};
  };
  const struct {
    const char* name;
    camera_image_t image;
    uint32_t width, rows;
  } cases[] = {
      {"the last pair whole and a row for the odd row", frame(6, 3), 5, 3},
      {"half the last pair", frame(5, 2), 5, 2},
      {"the pairs alone", frame(4, 2), 4, 2},
  };
  for (const auto& [name, image, width, rows] : cases) {
    const std::optional<camera_image_t> layout = PackedLayout(image);
    ASSERT_TRUE(layout) << name;
    EXPECT_EQ(layout->planes[1].width, width) << name;
    EXPECT_EQ(layout->planes[1].height, rows) << name;
    // Scaled, the picture is even: its rows of pairs cover it.
    const std::optional<camera_image_t> doubled = PackedLayout(image, 2);
    ASSERT_TRUE(doubled) << name;
    EXPECT_EQ(doubled->planes[1].width, std::max(2 * width, 10u)) << name;
    EXPECT_EQ(doubled->planes[1].height, std::max(2 * rows, 5u)) << name;
  }
}

// Only the descriptor is scaled: nothing is read. A 16384-square frame's block of 384 MiB times 9
// fits 32 bits; times 16, its luma alone is 2^32 bytes.
TEST(PackedLayout, RefusesAScaledLayoutPastThirtyTwoBits) {
  constexpr uint32_t kSide = 16384;
  const camera_image_t frame = {
      .planes = {{nullptr, 0, kSide, kSide, kSide, kSide, kSide * kSide},
                 {nullptr, kSide * kSide, kSide, kSide / 2, kSide, kSide / 2, kSide * kSide / 2}},
      .total_size = kSide * kSide / 2 * 3};
  const std::optional<camera_image_t> tripled = PackedLayout(frame, 3);
  ASSERT_TRUE(tripled);
  EXPECT_EQ(tripled->total_size, 9u * kSide * kSide / 2 * 3);
  EXPECT_FALSE(PackedLayout(frame, 4));
}

// One 64 x 48 picture described the ways a camera or a host lays it out, and which readers each
// serves. Only the descriptors matter: nothing reads the bytes.
constexpr uint32_t kWidth = 64, kHeight = 48, kLuma = kWidth * kHeight;

TEST(LayoutMisfit, SaysWhichReadersEachLayoutServes) {
  static uint8_t bytes[2 * 4096 + 3 * kLuma];
  uint8_t* const start = bytes;
  const auto frame = [&](uint32_t luma_offset, uint8_t* chroma_base, uint32_t chroma_offset,
                         uint32_t chroma_stride = kWidth) {
    return camera_image_t{.planes = {{start, luma_offset, kWidth, kHeight, kWidth, kHeight, kLuma},
                                     {chroma_base, chroma_offset, chroma_stride, kHeight / 2,
                                      kWidth, kHeight / 2, chroma_stride * kHeight / 2}},
                          .buffer = start,
                          .total_size = sizeof(bytes)};
  };
  camera_image_t handle = frame(0, start + kLuma, 0);
  handle.buffer = start + 1;
  // Each plane at a base of its own, 4096 bytes into the buffer.
  camera_image_t inside = frame(0, start + 4096 + kLuma, 0);
  inside.planes[0].base = start + 4096;
  // The chroma's rows fit from its own base, and run past the buffer's last byte.
  camera_image_t past_the_end = frame(0, start + sizeof(bytes) - kLuma / 4, 0);
  camera_image_t a_byte_past = frame(0, start + sizeof(bytes) - kLuma / 2 + 1, 0);
  static uint8_t elsewhere[kLuma / 2];
  camera_image_t outside = frame(0, elsewhere, 0);
  outside.total_size = kLuma;
  // A block of no bytes, as of an empty picture at stride 0, lies behind the luma as much as any.
  const camera_image_t empty = {.planes = {{start}, {start}}, .buffer = start};

  enum Serves { kAt = 1, kBehind = 2, kBlock = 4, kPack = 8 };
  const struct {
    const char* name;
    camera_image_t image;
    int serves;
  } cases[] = {
      {"packed", frame(0, start + kLuma, 0), kAt | kBehind | kBlock | kPack},
      {"chroma at the buffer, offset by the luma", frame(0, start, kLuma),
       kAt | kBehind | kBlock | kPack},
      {"luma 4096 bytes in, chroma behind it", frame(4096, start, 4096 + kLuma),
       kAt | kBehind | kBlock},
      {"a gap between the planes", frame(0, start, kLuma + 64), kAt},
      {"chroma at twice the stride", frame(0, start, kLuma, 2 * kWidth), kAt | kBehind},
      {"chroma in a block of its own", frame(0, start + 4096 + 2 * kLuma, 0), kAt},
      {"a buffer that is a handle", handle, kBehind | kBlock | kPack},
      {"each plane at its own base within the buffer", inside, kAt | kBehind | kBlock | kPack},
      {"chroma rows past the buffer's end", past_the_end, 0},
      {"chroma rows that end a byte past the buffer", a_byte_past, 0},
      {"chroma in a block that the buffer does not hold", outside, 0},
      {"an empty picture at stride 0", empty, kAt | kBehind | kBlock | kPack},
  };
  for (const auto& [name, image, serves] : cases) {
    EXPECT_EQ(LayoutMisfit(image, FrameLayout::kPlanes), nullptr) << name;
    EXPECT_EQ(!LayoutMisfit(image, FrameLayout::kAtBuffer), bool(serves & kAt)) << name;
    EXPECT_EQ(!LayoutMisfit(image, FrameLayout::kChromaBehind), bool(serves & kBehind)) << name;
    EXPECT_EQ(!LayoutMisfit(image, FrameLayout::kOneBlock), bool(serves & kBlock)) << name;
    EXPECT_EQ(!LayoutMisfit(image, FrameLayout::kPacked), bool(serves & kPack)) << name;
    // What a one-block reader reads from the luma's first row lies within the frame.
    if (serves & kBlock) {
      EXPECT_TRUE(FrameBlock::HeldBy(image).Holds(FrameBlock::ReadFrom(image.planes[0]))) << name;
    }
    // Both planes, up to the end of the chroma's scanlines, and none of the bytes beyond.
    const camera_plane_t& chroma = image.planes[1];
    EXPECT_EQ(ChromaBehindBytes(image),
              serves & kBehind
                  ? std::optional<uint64_t>(RowOf(chroma) + chroma.stride * chroma.scanlines -
                                            RowOf(image.planes[0]))
                  : std::nullopt)
        << name;
  }
  // A frame that does not fit meets no need, and says why.
  for (const auto& [name, image] : MisfitsOf(frame(0, start + kLuma, 0))) {
    EXPECT_STREQ(LayoutMisfit(image, FrameLayout::kOneBlock), FrameMisfit(image)) << name;
  }
}

}  // namespace
}  // namespace vxcam::test
