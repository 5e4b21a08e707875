/*
 * Turns raw or RGB frames into small 8-bit gray images. A sparse histogram yields a black and a
 * white level, and Stretch maps what lies between them to 0 ... 255. The unit of the levels must
 * suit the reducer: raw frames use sums of four samples, which ReduceRows scales up to its block,
 * while the RGB path uses single green samples. The burst functions take the levels from the
 * reference frame alone and apply them to all frames, so that brightness stays comparable. Their
 * caller owns the returned array and images.
 */
#include "engines/superphoto/bayer/small_luma.h"

#include <array>

#include "engines/common/numeric.h"
#include "engines/superphoto/runtime/parallel.h"
#include "engines/superphoto/runtime/records.h"

namespace vxcam::superphoto {
namespace {

constexpr int kReduction = 4;  // of a burst's small images
constexpr int kQuadBias = 2;
constexpr int kGreen = 1;

template <int kBins>
class LevelHistogram {
 public:
  void Count(int value) {
    // Values above the range share the last bin, so samples with more bits than expected cannot
    // index past the array.
    ++bins_[std::min(value, kBins - 1)];
    ++total_;
  }

  // The last bin below 0.1 % (or else the first), and the first that reaches 99.9 %.
  Levels Extremes() const {
    Levels levels{};
    // count is cumulative, so the loop ends at the last bin at the latest, and at once with both
    // levels 0 when nothing was counted. For 1000 values of which the lowest is 40, black stops at
    // 39, and white is the bin where the count reaches 999.
    for (int count = bins_[0];; count += bins_[++levels.white]) {
      if (count < total_ * 0.001) levels.black = levels.white;
      if (count >= total_ * 0.999) return levels;
    }
  }

 private:
  std::array<int, kBins> bins_{};
  int total_ = 0;
};

template <int kSide, typename Sample>
int BlockSum(PlaneView<const Sample> mosaic, int left, int top) {
  int sum = 0;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) sum += mosaic.At(left + x, top + y);
  }
  return sum;
}

template <int kBits, typename Sample>
Levels QuadLevels(PlaneView<const Sample> mosaic) {
  constexpr int kTile = 16;
  LevelHistogram<(4 << kBits)> histogram;
  // One quad stands for each 16 x 16 tile. The even step starts each quad on the same site of the
  // pattern, and the bounds leave room for its second row and column.
  for (int y = 0; y < mosaic.height - 1; y += kTile) {
    for (int x = 0; x < mosaic.width - 1; x += kTile)
      histogram.Count(BlockSum<2>(mosaic, x, y) + kQuadBias);
  }
  return histogram.Extremes();
}

Levels GetMinAndMax8BPP(ConstPlane mosaic) { return QuadLevels<8>(mosaic); }
Levels GetMinAndMax10BPP(ConstMosaic mosaic) { return QuadLevels<10>(mosaic); }

// These levels are plain green samples.
Levels vdGetRGB16bitsMinAndMax(ConstRgb48 rgb) {
  constexpr int kRowStep = 24, kPixelStep = 8;
  LevelHistogram<kRawWhite + 1> histogram;
  for (int y = 0; y < rgb.height; y += kRowStep) {
    for (int x = 0; x < rgb.width; x += 3 * kPixelStep) histogram.Count(rgb.At(x + kGreen, y));
  }
  return histogram.Extremes();
}

// Maps the sum of `terms` values between the levels to 0 ... 255. Equal levels give a threshold.
class Stretch {
 public:
  Stretch(Levels levels, int terms)
      : black_(terms * Limit(levels.black)),
        scale_(255.0f / float(terms * Limit(levels.white) - black_)) {}

  uint8_t operator()(int sum) const { return SaturateCast<uint8_t>(float(sum - black_) * scale_); }

 private:
  // Far beyond any sum, yet safe from overflow.
  static int Limit(int level) { return std::clamp(level, -(1 << 24), 1 << 24); }

  int black_;
  float scale_;
};

template <int kSide, typename Sample>
void ReduceRows(PlaneView<const Sample> mosaic, Plane small, Range rows, Levels levels) {
  constexpr int kQuads = kSide * kSide / 4;
  // The levels of 8-bit mosaics were taken from quad sums with the bias added, so a block adds it
  // once per quad: 2 for a side of 2, 8 for a side of 4.
  constexpr int kBias = sizeof(Sample) == 1 ? kQuads * kQuadBias : 0;
  // Sums are gathered apart, since a loop with floating point is not vectorised on ARMv7.
  constexpr int kStrip = 256;
  const Stretch stretch(levels, kQuads);
  // The range includes its last row. It is cut to the small image and to the complete blocks of
  // the mosaic, and small rows outside it keep their content.
  const int last = std::min({rows.last, small.height - 1, mosaic.height / kSide - 1});
  for (int y = std::max(rows.first, 0); y <= last; ++y) {
    for (int left = 0; left < small.width; left += kStrip) {
      const int count = std::min(kStrip, small.width - left);
      int sums[kStrip];
      for (int i = 0; i < count; ++i)
        sums[i] = BlockSum<kSide>(mosaic, kSide * (left + i), kSide * y) + kBias;
      std::transform(sums, sums + count, small.Row(y) + left, stretch);
    }
  }
}

template <typename Sample>
bool Reduce(PlaneView<const Sample> mosaic, Plane small, Range rows, Levels levels) {
  // Integer division lets a few surplus columns go unused: 4003 across 1000 is still a side of 4.
  // An empty mosaic gives 0 and thus false, which vdBayerToSmallY relies on when it tries both
  // sample sizes.
  const int side = small && small.width > 0 ? mosaic.width / small.width : 0;
  if (side == 2) ReduceRows<2>(mosaic, small, rows, levels);
  if (side == 4) ReduceRows<4>(mosaic, small, rows, levels);
  return side == 2 || side == 4;
}

void SampleGreen(ConstRgb48 rgb, Plane small, Levels levels) {
  if (small.width == 0) return;
  const int step = rgb.width / 3 / small.width;
  const Stretch stretch(levels, 1);
  for (int y = 0; y < small.height; ++y) {
    // The step comes from the widths alone, so step * y can pass the bottom. A 7 x 40 source with
    // a 1 x 10 small image has a step of 7, and its last row, 63, is clamped to 39.
    const uint16_t* row = rgb.ClampedRow(step * y);
    for (int x = 0; x < small.width; ++x) small.At(x, y) = stretch(row[3 * step * x + kGreen]);
  }
}

template <typename Record>
bool IsBurst(Record* const* frames, int count, int reference) {
  // A reference within range also means that count is at least 1, so callers may read frames[0].
  return frames && reference >= 0 && reference < count &&
         std::all_of(frames, frames + count,
                     [](const Record* frame) { return frame && frame->data; });
}

// For frames of the given size. All or nothing.
_VDGrayImage** NewSmallImages(int count, int width, int height) {
  auto images = NewZeroedArray<_VDGrayImage*>(count);
  for (_VDGrayImage*& image : images)
    image = vdCreateGrayImage(width / kReduction, height / kReduction);
  // Ownership passes to the caller only when no image is missing; otherwise those that were made
  // are released here.
  if (std::ranges::count(images, nullptr) == 0) return images.Release();
  for (_VDGrayImage*& image : images) vdReleaseGrayImage(&image);
  return nullptr;
}

}  // namespace

Levels vdGetBayerMinAndMax(ConstMosaic mosaic) { return GetMinAndMax10BPP(mosaic); }

bool vdBayerToSmallY(ConstMosaic mosaic, Plane small, Levels levels) {
  return Reduce(mosaic, small, {0, small.height - 1}, levels);
}

}  // namespace vxcam::superphoto

using namespace vxcam;
using namespace vxcam::superphoto;

void vdGetBayerMinAndMax(const _VDBayerImage* image, int* min, int* max) {
  // Unusable arguments leave min and max as they were, so callers should set them beforehand.
  if (!image || !min || !max || BayerSampleBytes(image->type) == 0) return;
  const ConstPlane bytes = MosaicOf<uint8_t>(image);
  const Levels levels = bytes ? GetMinAndMax8BPP(bytes) : GetMinAndMax10BPP(MosaicOf(image));
  *min = levels.black;
  *max = levels.white;
}

int vdBayerToSmallY(const _VDBayerImage* source, _VDGrayImage* destination, int firstRow,
                    int lastRow, int min, int max) {
  const auto reduce = [&](auto mosaic) {
    return Reduce(mosaic, ViewOf(destination), {firstRow, lastRow}, {min, max});
  };
  // At most one of the two views has samples, so the order of the attempts does not matter. The
  // result is 1 if neither fits at a side of 2 or 4.
  return reduce(MosaicOf<const uint16_t>(source)) || reduce(MosaicOf<const uint8_t>(source)) ? 0
                                                                                             : 1;
}

_VDGrayImage** vdGetSmallYImagesFromBayer(_VDBayerImage* const* frames, int count, int reference) {
  if (!IsBurst(frames, count, reference)) return nullptr;
  // The first frame sets the size of all small images, even when another one is the reference.
  _VDGrayImage** images = NewSmallImages(count, frames[0]->width, frames[0]->height);
  if (!images) return nullptr;
  int min = 0, max = 0;
  vdGetBayerMinAndMax(frames[reference], &min, &max);
  for (int i = 0; i < count; ++i) {
    FillPlane(ViewOf(images[i]), 0);  // all that a frame of unsuitable size gets
    vdBayerToSmallY(frames[i], images[i], 0, images[i]->height - 1, min, max);
  }
  return images;
}

_VDGrayImage** VDGetSmallYImagesFromRGB16bits(_VDRGBImage* const* frames, int count, int reference,
                                              int width, int height) {
  // The upper bound keeps 3 * width below within int.
  if (!IsBurst(frames, count, reference) || width > INT32_MAX / 3 || width < 0) return nullptr;
  _VDGrayImage** images = NewSmallImages(count, width, height);
  if (!images) return nullptr;
  const auto frame = [&](int i) {
    // The view is built from the arguments and not from the record, so each frame must hold at
    // least width * height pixels of three 16-bit samples, without padding between rows.
    return ConstRgb48(static_cast<const uint16_t*>(frames[i]->data), 3 * width, height);
  };
  const Levels levels = vdGetRGB16bitsMinAndMax(frame(reference));
  for (int i = 0; i < count; ++i) SampleGreen(frame(i), ViewOf(images[i]), levels);
  return images;
}
