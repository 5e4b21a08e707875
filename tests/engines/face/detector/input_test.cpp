// Every input format gives the same work image, and unsound records are refused.
#include "tests/engines/face/detector/finder.h"
#include "tests/support/guard_page.h"
#include "tests/support/scenes.h"

namespace vxcam::face {
namespace {

using test::TestPlane;

// A picture stored in one of the YCbCr formats, in buffers of their exact size; one buffer of
// planes ends against a page that faults when read. Padding, and the chroma that the detector
// should pass over, is junk.
class Stored {
 public:
  // With `separate` the record names its planes in `planes`; without it, `pixels` points to an
  // array of plane pointers. Packed and contiguous formats ignore the choice, and so does
  // kFdFormatYuv422SemiPlanar, which takes the array either way.
  Stored(const Picture& picture, FdFormat format, int padding, bool separate)
      : picture_(picture), padding_(padding) {
    image = {sizeof(FdImage), picture.width, picture.height, 0, format};
    switch (format) {
      case kFdFormatYuyv:
        // Chroma goes into the odd rows only, and the even rows keep the junk. A conversion that
        // took it from the wrong row of a pair would give 77s.
        Pack("YuZv", 1);
        break;
      case kFdFormatUyvy:
        Pack("uYvZ", 0);
        break;
      case kFdFormatYvyuReversed:
        Pack("ZvYu", 0);
        break;
      case kFdFormatYuv444Interleaved:
      case kFdFormatYuv444InterleavedAlias:
        // Six bytes for two pixels. The dots leave the first pixel's chroma as junk, so only that
        // of the second pixel, on odd rows, is real.
        Pack("Y..Zuv", 1);
        break;
      case kFdFormatYuv422SemiPlanar:
        Split({"uv"}, 1);
        break;
      case kFdFormatYuv422:
        Split({"u", "v"}, 1);
        break;
      case kFdFormatYuv420:
      case kFdFormatYuv420Contiguous:
        Split({"u", "v"}, kHalfHeight);
        break;
      case kFdFormatNv12:
      case kFdFormatNv12Contiguous:
        Split({"uv"}, kHalfHeight);
        break;
      default:
        Split({"vu"}, kHalfHeight);
    }
    image.stride = image.planes[0].stride;
    if (planes_.size() == 1) {
      image.pixels = array_[0];
    } else if (format == 11 || format == 14 || format == 16) {
      size_t size = 0;
      for (const auto& plane : planes_) size += plane.size();
      joined_ = std::make_unique<test::GuardedBytes>(size);
      uint8_t* end = joined_->data();
      for (const auto& plane : planes_) end = std::ranges::copy(plane, end).out;
      image.pixels = joined_->data();
      // The record states a padded stride even for formats 14 and 16, whose rows Pack lays out
      // tight. Their conversion must therefore go by the width, or it would read shifted rows.
      image.stride = picture.width + padding;
    } else if (!separate || format == kFdFormatYuv422SemiPlanar) {
      image.pixels = array_;
    }
    // A record has its data in one place: once `pixels` is set the planes are blanked, so a
    // conversion that looked there would find nothing.
    if (image.pixels) std::ranges::fill(image.planes, FdImagePlane{});
  }

  // Points into the buffers and the array of this object, so it must not be used after the Stored
  // is gone.
  FdImage image;

 private:
  // Negative, so that it can't equal `y % 2` and trigger the write meant for chroma planes of full
  // height.
  static constexpr int kHalfHeight = -1;

  // `pattern` spells the bytes of two pixels, whose lumas are Y and Z.
  void Pack(std::string_view pattern, int chroma_row) {
    const int rows = picture_.height / (chroma_row == kHalfHeight ? 2 : 1);
    const bool padded = image.format != 14 && image.format != 16;
    const int size = int(pattern.size());
    // `size` bytes hold two pixels. With 22 pixels and 6 of padding, "YuZv" gives 28 * 4 / 2 = 56
    // bytes a row, "YZ" gives 28 and "u" gives 14.
    const int stride = (picture_.width + padded * padding_) * size / 2;
    // Whatever isn't written below stays 77. Growing `planes_` moves the inner vectors but not
    // their bytes, so the pointers already taken for earlier planes stay good.
    std::vector<uint8_t>& plane = planes_.emplace_back(stride * rows, 77);
    for (int y = 0; y < rows; ++y) {
      // Whole pairs only: at a width of 23 the loop covers 22 pixels, and the last column stays
      // junk.
      for (int i = 0; i < picture_.width / 2 * size; ++i) {
        const char kind = pattern[i % size];
        // The picture stores v before u, so u sits in the odd column of a pair, as Z does. In
        // "YuZv" byte 5 is a u of the second pair: 5 / 4 * 2 + 1 = 3.
        const int x = i / size * 2 + (kind == 'Z' || kind == 'u');
        uint8_t& byte = plane[y * stride + i];
        if (kind == 'Y' || kind == 'Z') byte = test::LumaOf(picture_).At(x, y);
        if (kind != 'u' && kind != 'v') continue;
        if (chroma_row == kHalfHeight) byte = test::ChromaOf(picture_).At(x, y);
        // The last row of an odd height has no chroma of its own.
        const int chroma_y = std::min(y / 2, picture_.height / 2 - 1);
        if (chroma_row == y % 2) byte = test::ChromaOf(picture_).At(x, chroma_y);
      }
    }
    image.planes[planes_.size() - 1] = {stride, array_[planes_.size() - 1] = plane.data()};
  }

  void Split(std::initializer_list<std::string_view> chroma_planes, int chroma_row) {
    // The pattern has no chroma, so the 0 matters only in not being kHalfHeight, which would halve
    // the rows of the luma.
    Pack("YZ", 0);
    for (std::string_view pattern : chroma_planes) Pack(pattern, chroma_row);
  }

  const Picture& picture_;
  const int padding_;
  std::vector<std::vector<uint8_t>> planes_;
  std::unique_ptr<test::GuardedBytes> joined_;
  const uint8_t* array_[3] = {};
};

TEST(Input, EveryYccFormatConvertsAnyRegionAlike) {
  // Regions and what of them is converted; odd pictures are read up to their last whole block.
  const struct {
    FbPoint size;  // width, height
    // The corner is rounded down to even, and so is the size: x 3 becomes 2 and width 15 becomes
    // 14.
    FbRect region, kept;
  } cases[] = {{{22, 14}, {3, 5, 15, 9}, {2, 4, 14, 8}},
               {{23, 17}, {1, 1, 22, 16}, {0, 0, 22, 16}},
               {{21, 14}, {0, 0, 21, 14}, {0, 0, 20, 14}},
               {{22, 13}, {0, 1, 22, 12}, {0, 0, 22, 12}}};
  for (const auto& [size, region, kept] : cases) {
    Picture picture(size.x, size.y);
    test::Random random(5);
    // Zero is left out of the source, so a zero in the work image can only be a pixel that was not
    // converted.
    for (uint8_t& byte : picture.bytes) byte = uint8_t(random.Between(1, 255));
    for (const FdFormat format : {2, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}) {
      for (const bool variant : {false, true}) {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y << ", format " << format
                                        << ", variant " << variant);
        const Stored stored(picture, format, 6, variant);
        const WorkImage work = WorkImage::Allocate(SystemHeap(), size.x, size.y);
        FdConvert(ReadImageRecord(&stored.image).value(), region, work,
                  variant ? Placement::kInPlace : Placement::kAtOrigin);
        // At the origin, work pixel (0, 0) comes from the corner of `kept`; in place, coordinates
        // stay the same.
        const FbPoint shift = variant ? FbPoint{} : FbPoint{kept.x, kept.y};
        const auto expected = [&](ConstPlane source, int rows_per_row, int swap) {
          const int height = rows_per_row == 1 ? source.height & ~1 : source.height;
          return TestPlane::Generate(source.width & ~1, height, [&](int x, int y) {
            // The test against `kept` is made in luma coordinates: chroma row 3 stands for picture
            // row 6, before any shift.
            const FbRect pixel = {x + shift.x, y * rows_per_row + shift.y, 1, 1};
            if (IsEmpty(Intersect(pixel, kept))) return 0;
            // The work image has Cb before Cr and the picture the reverse. A swap of 1 exchanges
            // neighbours, so work column 4 expects source column 5.
            return int{source.At(pixel.x ^ swap, pixel.y / rows_per_row)};
          });
        };
        EXPECT_EQ(TestPlane(work.luma()), expected(test::LumaOf(picture), 1, 0));
        EXPECT_EQ(TestPlane(work.chroma()), expected(test::ChromaOf(picture), 2, 1));
      }
    }
  }
}

TEST(Input, RgbAndGrayConvertFromRowsThatRunUpward) {
  // The expected values are those of full-range BT.601: pure red has luma 0.299 * 255 = 76, and
  // its Cr is capped at 255.
  const struct {
    FdFormat format;
    std::vector<uint8_t> lower_right;
    int luma, cb, cr;
  } cases[] = {{kFdFormatRgb, {255, 0, 0}, 76, 85, 255},
               {kFdFormatRgb, {255, 255, 255}, 255, 128, 128},
               {kFdFormatBgr, {255, 0, 0}, 29, 255, 107},
               {kFdFormatBgrx, {0, 255, 0, 9}, 150, 44, 21},
               {kFdFormatGray, {200}, 200, 128, 128}};
  for (const auto& [format, pixel, luma, cb, cr] : cases) {
    const int stride = 3 * int(pixel.size());
    std::vector<uint8_t> bytes(3 * stride);
    // This is the middle pixel of the nine. Only the upper left 2 x 2 block is converted, and
    // there it is the lower right one.
    std::ranges::copy(pixel, bytes.begin() + stride + pixel.size());
    // Starts at the last row in memory, and the negative stride walks back from there. Taken as
    // positive, it would leave the buffer after one row.
    const FdImage image = {sizeof(FdImage), 3, 3, -stride, format, &bytes[2 * stride]};
    const WorkImage work = WorkImage::Allocate(SystemHeap(), 3, 3);
    FdConvert(ReadImageRecord(&image).value(), {0, 0, 3, 3}, work, Placement::kAtOrigin);
    EXPECT_EQ(TestPlane(work.luma()), TestPlane::FromRows({{0, 0}, {0, uint8_t(luma)}}));
    // One pair stands for the block and comes from its lower right pixel alone: the three black
    // pixels around it don't dilute the expected Cb and Cr.
    EXPECT_EQ(TestPlane(work.chroma()), TestPlane::FromRows({{uint8_t(cb), uint8_t(cr)}}));
  }
}

TEST(Input, TheCallersFormatsGiveIdenticalFaces) {
  const struct {
    test::FacePlacement face;
    FbPoint size;  // width, height
  } scenes[] = {{{120, 80, 64}, {238, 160}},
                {{160, 120, 64}, {321, 240}},
                {{160, 120, 64}, {320, 241}},
                {{32, 31, 36}, {65, 63}}};
  for (const auto& [face, size] : scenes) {
    const auto [width, height] = size;
    const Picture picture = test::FaceScene(face, width, height);
    for (const Entry& entry : {kBeauty, kHdr}) {
      Finder finder(entry);
      const std::vector<FdFace> faces = finder.Find(picture);
      EXPECT_FALSE(faces.empty()) << width << " x " << height;
      for (const FdFormat format : {9, 11, 14, 15, 16, 17}) {
        // The temporary Stored lives until the whole expression ends, so its buffers last through
        // Find.
        EXPECT_TRUE(SameFaces(finder.Find(Stored(picture, format, 2, entry.hdr()).image), faces))
            << width << " x " << height << ", format " << format;
      }
    }
  }
}

TEST(Input, UnsoundRecordsAreRefused) {
  const Picture picture(16, 8);
  const Stored two(picture, kFdFormatNv21, 0, true), three(picture, kFdFormatYuv420, 0, true);
  // Static, since the damages are plain function pointers, and a lambda that converts to one can't
  // capture a local.
  static const uint8_t* const kNoChroma[] = {two.image.planes[0].data, nullptr};
  static const FdImage kShort = {24};
  using Damage = void (*)(FdImage&);
  // Each entry breaks one rule of a 16 x 8 record. A stride of 15, for instance, is one byte less
  // than a row.
  const Damage damages[] = {
      [](FdImage& image) { image.size = offsetof(FdImage, pixels) + 1; },
      [](FdImage& image) { image.size = offsetof(FdImage, planes); },
      [](FdImage& image) { image.width = 0; },
      [](FdImage& image) { image.height = -8; },
      [](FdImage& image) { image.height = kMaxImageSide + 1; },
      [](FdImage& image) { image.stride = 15; },
      [](FdImage& image) { image.format = 0; },
      [](FdImage& image) { image.format = 18; },
      [](FdImage& image) { image.format |= 0x100; },
      [](FdImage& image) { image.format = kFdFormatNv12Contiguous; },
      [](FdImage& image) { image.format = kFdFormatYuv422SemiPlanar; },
      [](FdImage& image) { image.planes[0].stride = 15; },
      [](FdImage& image) { image.planes[1].stride -= 1; },
      [](FdImage& image) { image.planes[image.format == 9 ? 2 : 1].data = nullptr; },
      [](FdImage& image) { image.format = 15, image.pixels = kNoChroma, image.planes[0] = {}; },
      [](FdImage& image) { image.companion = &kShort; },
  };
  Finder finder(kBeauty);
  EXPECT_EQ(finder.ops().detectStill(finder, nullptr, nullptr, nullptr), kFbBadArgument);
  for (const FdImage& sound : {two.image, three.image}) {
    // The undamaged record must pass first, so that a refusal below is due to the damage alone.
    EXPECT_EQ(finder.Detect(sound), kFdNoFace);
    for (const Damage& damage : damages) {
      // A fresh copy each time, so that damages don't add up.
      FdImage image = sound;
      damage(image);
      EXPECT_EQ(finder.Detect(image), kFbBadArgument) << &damage - damages;
    }
  }
}

TEST(Input, ShortRecordsAndOddSizesAreReadWithinTheirBounds) {
  Finder finder(kBeauty.With(kFdFlagSecondPass));
  for (auto [width, height] : {FbPoint{1, 1}, {2, 1}, {1, 40}, {23, 17}, {57, 61}, {3001, 27}}) {
    const TestPlane gray = test::RandomPlane(width, height, 4, 90, 160);
    // The stated size ends just before `angleHint`, so the detector must do without that field and
    // those after it.
    const FdImage whole = {offsetof(FdImage, angleHint), width, height, width, 1, gray.data()};
    // The copy has exactly the stated size, so a read beyond it leaves the allocation, where a
    // memory checker can notice it.
    std::vector<uint8_t> record(whole.size);
    std::memcpy(record.data(), &whole, record.size());
    EXPECT_EQ(finder.Detect(*reinterpret_cast<const FdImage*>(record.data())), kFdNoFace);
  }
}

}  // namespace
}  // namespace vxcam::face
