#include "engines/beauty/geometry/mesh_render.h"

#include <cstring>

#include "engines/common/bands.h"
#include "engines/common/numeric.h"
#include "engines/common/ycc_view.h"

namespace vxcam::beauty {
namespace {

constexpr int kBands = 4;
constexpr int kMinStripRows = 10;

// A copy of the unwarped rows that the current strip reads. It slides down the image ahead of
// the strips that overwrite them.
class SourceWindow {
 public:
  SourceWindow(const FbImage& image, const FbImage& buffer, FbPoint origin)
      : image_(image), buffer_(buffer), origin_(origin) {}

  // Rows top ... end - 1, which start among or right below those held, and end no higher.
  void Cover(int top, int end) {
    const int kept = origin_.y + height_ - top;
    for (int i = 0; i < PlaneCount(buffer_.format); ++i) {
      const Plane rows = PlaneBytes(Rows(top - origin_.y, kept), i);
      std::memmove(buffer_.planes[i].data, rows.data, size_t(rows.height) * rows.stride);
    }
    origin_.y = top;
    height_ = end - top;
    // The new rows on the strips' threads: often the whole region is one strip, all of it new.
    const auto first_row = [&](int band) {
      return band == kBands ? height_ : kept + (band * (height_ - kept) / kBands & ~1);
    };
    RunBands(kBands, [&](int band) {
      const int first = first_row(band), count = first_row(band + 1) - first;
      if (count > 0) {
        CopyImage(CropImage(image_, {origin_.x, top + first, buffer_.width, count}),
                  Rows(first, count));
      }
    });
  }

  YccView view() const { return YccView::Of(Rows(0, height_)); }
  FbPoint origin() const { return origin_; }

 private:
  FbImage Rows(int first, int count) const {
    return CropImage(buffer_, {0, first, buffer_.width, count});
  }

  const FbImage image_;
  const FbImage buffer_;
  FbPoint origin_;
  int height_ = 0;
};

// The top left one of the four window pixels around a source position.
template <bool kClamp>
FbPoint Corner(const Channel& luma, FbPoint source_q8) {
  const FbPoint corner = {source_q8.x >> 8, source_q8.y >> 8};
  if (!kClamp) return corner;
  return {std::clamp(corner.x, 0, luma.width - 2), std::clamp(corner.y, 0, luma.height - 1)};
}

FbPoint SourceOf(const WarpGrid::Run& run, int index) {
  return {run.source_q8.x + index * run.step_q8.x, run.source_q8.y + index * run.step_q8.y};
}

bool StaysInside(const Channel& luma, const WarpGrid::Run& run) {
  const auto inside = [&](FbPoint source_q8) {
    const auto [x, y] = Corner<false>(luma, source_q8);
    return x >= 0 && x < luma.width - 1 && y >= 0 && y < luma.height - 1;
  };
  return inside(run.source_q8) && inside(SourceOf(run, run.length - 1));
}

// The pixels of the window around each of a chunk of source positions: where the pair above it
// and the pair below it lie, from the first sample of the window's luma, and their values, left
// then right. The window holds fewer than 2^31 bytes.
struct LumaTaps {
  static constexpr int kChunk = 64;

  int32_t upper_at[kChunk];
  int32_t lower_at[kChunk];
  uint8_t upper[2 * kChunk];
  uint8_t lower[2 * kChunk];
};

// Of positions first ... first + count - 1 of the run; count is at most a chunk.
template <int kLumaStep, bool kClamp>
void LocateTaps(const Channel& luma, const WarpGrid::Run& run, int first, int count,
                LumaTaps& taps) {
  for (int i = 0; i < count; ++i) {
    const auto [x, y] = Corner<kClamp>(luma, SourceOf(run, first + i));
    const bool has_row_below = !kClamp || y < luma.height - 1;
    taps.upper_at[i] = y * luma.stride + x * kLumaStep;
    taps.lower_at[i] = taps.upper_at[i] + (has_row_below ? luma.stride : 0);
  }
}

template <int kLumaStep>
void GatherTaps(const uint8_t* luma, int count, LumaTaps& taps) {
  for (int i = 0; i < count; ++i) {
    const uint8_t* upper = luma + taps.upper_at[i];
    const uint8_t* lower = luma + taps.lower_at[i];
    if constexpr (kLumaStep == 1) {
      std::memcpy(&taps.upper[2 * i], upper, 2);
      std::memcpy(&taps.lower[2 * i], lower, 2);
    } else {
      taps.upper[2 * i] = upper[0];
      taps.upper[2 * i + 1] = upper[kLumaStep];
      taps.lower[2 * i] = lower[0];
      taps.lower[2 * i + 1] = lower[kLumaStep];
    }
  }
}

// from + (to - from) * fraction / 256, rounded down; the sum never leaves 16 bits.
inline uint8_t Mix(uint8_t from, uint8_t to, uint8_t fraction) {
  return uint8_t(uint16_t(from * uint16_t(kOneQ8 - fraction) + to * fraction) >> 8);
}

// Bilinear, down each side of the window and then across, by where each position lies between
// the window's pixels, in 1/256 of a pixel.
template <int kLumaStep>
void MixTaps(const LumaTaps& taps, const WarpGrid::Run& run, int first, int count,
             uint8_t* __restrict out) {
  for (int i = 0; i < count; ++i) {
    const FbPoint source = SourceOf(run, first + i);
    const uint8_t down = uint8_t(source.y), across = uint8_t(source.x);
    const uint8_t left = Mix(taps.upper[2 * i], taps.lower[2 * i], down);
    const uint8_t right = Mix(taps.upper[2 * i + 1], taps.lower[2 * i + 1], down);
    out[i * kLumaStep] = Mix(left, right, across);
  }
}

template <int kLumaStep, bool kClamp>
void RenderLuma(const Channel luma, const WarpGrid::Run run, uint8_t* __restrict out) {
  LumaTaps taps;
  for (int first = 0; first < run.length; first += LumaTaps::kChunk) {
    const int count = std::min(run.length - first, LumaTaps::kChunk);
    LocateTaps<kLumaStep, kClamp>(luma, run, first, count, taps);
    GatherTaps<kLumaStep>(luma.data, count, taps);
    MixTaps<kLumaStep>(taps, run, first, count, out + first * kLumaStep);
  }
}

// Where each of a chunk of every other source position takes its chroma, from the first sample of
// each of the window's chroma channels.
struct ChromaTaps {
  static constexpr int kChunk = 64;

  int32_t cb_at[kChunk];
  int32_t cr_at[kChunk];
};

// Of positions first, first + 2 ... of the run, `count` of them, at most a chunk.
template <bool kClamp>
void LocateChroma(const YccView& from, const WarpGrid::Run& run, int first, int count,
                  ChromaTaps& taps) {
  const int shift = from.cb.shift_y, step = from.cb.step;
  const int cb_stride = from.cb.stride, cr_stride = from.cr.stride;
  for (int k = 0; k < count; ++k) {
    const FbPoint corner = Corner<kClamp>(from.y, SourceOf(run, first + 2 * k));
    const int row = corner.y >> shift;
    const int column = (corner.x >> 1) * step;
    taps.cb_at[k] = row * cb_stride + column;
    taps.cr_at[k] = row * cr_stride + column;
  }
}

// The run starts at pixel (x, y). Of each pair, the first pixel decides the chroma, but in a
// interleaved image the second.
template <int kLumaStep, bool kClamp>
void RenderChroma(const YccView from, const WarpGrid::Run run, const YccView& to, int x, int y) {
  const int first = (x ^ (kLumaStep - 1)) & 1;
  const int step = to.cb.step;
  uint8_t* const cb = to.cb.Row(y >> to.cb.shift_y) + ((x + first) >> 1) * step;
  uint8_t* const cr = to.cr.Row(y >> to.cr.shift_y) + ((x + first) >> 1) * step;
  const uint8_t* const cb_from = from.cb.data;
  const uint8_t* const cr_from = from.cr.data;
  ChromaTaps taps;
  const int pairs = (run.length - first + 1) >> 1;
  for (int done = 0; done < pairs; done += ChromaTaps::kChunk) {
    const int count = std::min(pairs - done, ChromaTaps::kChunk);
    LocateChroma<kClamp>(from, run, first + 2 * done, count, taps);
    for (int k = 0; k < count; ++k) {
      cb[(done + k) * step] = cb_from[taps.cb_at[k]];
      cr[(done + k) * step] = cr_from[taps.cr_at[k]];
    }
  }
}

template <int kLumaStep, bool kClamp>
void RenderRun(const YccView& from, const WarpGrid::Run& run, const YccView& to, int x, int y) {
  RenderLuma<kLumaStep, kClamp>(from.y, run, &to.y.At(x, y));
  if ((y & to.cb.shift_y) == 0) RenderChroma<kLumaStep, kClamp>(from, run, to, x, y);
}

template <int kLumaStep>
void RenderBand(const WarpGrid& grid, const SourceWindow& window, const YccView& to, FbRect band) {
  const YccView from = window.view();
  for (int y = band.y; y < Bottom(band); ++y) {
    for (int x = band.x; x < Right(band);) {
      WarpGrid::Run run = grid.RunFrom(x, y);
      run.length = std::min(run.length, Right(band) - x);
      // A cell that no face moved keeps its pixels: rendering it would only shift them by the
      // rounding of the steps.
      if (run.still) {
        x += run.length;
        continue;
      }
      run.source_q8.x -= window.origin().x * kOneQ8;
      run.source_q8.y -= window.origin().y * kOneQ8;
      (StaysInside(from.y, run) ? RenderRun<kLumaStep, false>
                                : RenderRun<kLumaStep, true>)(from, run, to, x, y);
      x += run.length;
    }
  }
}

void RenderStrip(const WarpGrid& grid, const SourceWindow& window, const FbImage& image,
                 FbRect strip) {
  const auto render = IsInterleaved422(image.format) ? RenderBand<2> : RenderBand<1>;
  const YccView to = YccView::Of(image);
  // Even, so that no two bands share a chroma row.
  const auto first_row = [&](int band) { return strip.y + (band * strip.height / kBands & ~1); };
  RunBands(kBands, [&](int band) {
    const int top = first_row(band);
    render(grid, window, to, {strip.x, top, strip.width, first_row(band + 1) - top});
  });
}

bool CanRender(GT_FMT format) {
  return IsInterleaved422(format) || format == kFbFormatYuv422 || format == kFbFormatNv12 ||
         format == kFbFormatYuv420;
}

int StripRows(GT_FMT format, int width, int margin, int window_bytes) {
  const int luma_rows = window_bytes / width;
  const int rows = ChromaShiftY(format) ? 2 * luma_rows / 3 : luma_rows / 2;
  return std::max((rows - 2 * margin) & ~1, kMinStripRows);
}

}  // namespace

FbStatus RenderRegion(FbHeap* heap, const WarpGrid& grid, const FbImage& image, FbRect region,
                      int window_bytes) {
  if (!CanRender(image.format)) return kFbBadArgument;
  const int margin = grid.VerticalReach();
  const int strip_rows =
      std::min(StripRows(image.format, region.width, margin, window_bytes), region.height);
  OwnedImage buffer;
  const int window_rows = std::min(strip_rows + 2 * margin, image.height);
  if (const FbStatus status = buffer.Allocate(heap, region.width, window_rows, image.format)) {
    return status;
  }
  SourceWindow window(image, *buffer, {region.x, std::max(region.y - margin, 0)});
  for (int top = region.y; top < Bottom(region); top += strip_rows) {
    const int end = std::min(top + strip_rows, Bottom(region));
    window.Cover(std::max(top - margin, 0), std::min(end + margin, image.height));
    RenderStrip(grid, window, image, {region.x, top, region.width, end - top});
  }
  return kFbOk;
}

}  // namespace vxcam::beauty
