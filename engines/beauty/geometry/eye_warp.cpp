#include "engines/beauty/geometry/eye_warp.h"

#include "engines/beauty/geometry/eye_lens.h"
#include "engines/beauty/image/jobs.h"
#include "engines/common/numeric.h"
#include "engines/common/ycc_view.h"

namespace vxcam::beauty {
namespace {

constexpr int kOneQ12 = 1 << 12;

enum class Layout { kThreePlane, kSemiPlanar, kInterleaved };

// Bilinear, in eighths: between sample (x, y) and the next ones by the fractions of `phase_q12`.
uint8_t SampleBilinear(const Channel& channel, int x, int y, FbPoint phase_q12) {
  const auto mix = [](int from, int to, int position_q12) {
    return from + RoundShiftAway((position_q12 >> 9 & 7) * (to - from), 3);
  };
  const int top = mix(channel.At(x, y), channel.At(x + 1, y), phase_q12.x);
  const int bottom = mix(channel.At(x, y + 1), channel.At(x + 1, y + 1), phase_q12.x);
  return uint8_t(mix(top, bottom, phase_q12.y));
}

// Paints the lens's square from a copy of it.
template <Layout kLayout>
class LensPainter {
 public:
  LensPainter(const FbImage& copy, const FbImage& square, int radius)
      : from_(YccView::Of(copy)), to_(YccView::Of(square)), radius_(radius) {}

  // Both offsets count from the centre. Of the pixels that share a chroma sample, the one painted
  // last decides it.
  void Paint(FbPoint pixel, FbPoint source_q12) const {
    const int x = radius_ + pixel.x;
    const int y = radius_ + pixel.y;
    const FbPoint luma = {radius_ * kOneQ12 + source_q12.x, radius_ * kOneQ12 + source_q12.y};
    to_.y.At(x, y) = SampleBilinear(from_.y, luma.x >> 12, luma.y >> 12, luma);

    const FbPoint chroma = {luma.x >> from_.cb.shift_x, luma.y >> from_.cb.shift_y};
    const FbPoint phase = kLayout == Layout::kThreePlane ? chroma : luma;
    const auto paint = [&](const Channel& from, const Channel& to) {
      to.AtPixel(x, y) = SampleBilinear(from, chroma.x >> 12, chroma.y >> 12, phase);
    };
    // An interleaved pixel owns only the chroma byte beside it.
    if (kLayout != Layout::kInterleaved || x % 2 == 0) paint(from_.cb, to_.cb);
    if (kLayout != Layout::kInterleaved || x % 2 == 1) paint(from_.cr, to_.cr);
  }

 private:
  const YccView from_;
  const YccView to_;
  const int radius_;
};

// The source offsets of pixels (0, dy), (1, dy) ... of the lower right quarter. dy > 0.
void TraceRow(const EyeLens& lens, int dy, std::span<FbPoint> offsets) {
  offsets[0] = {0, lens.SourceDistance(dy * kOneQ12)};
  for (int dx = 1; dx < std::ssize(offsets); ++dx) {
    const int distance = int(ISqrt64(uint64_t(dx * dx + dy * dy) << 24));
    const int shrink_q12 = int(int64_t{lens.SourceDistance(distance)} * kOneQ12 / distance);
    offsets[dx] = {dx * shrink_q12, dy * shrink_q12};
  }
}

// From the rim toward the centre row, tracing one quarter and mirroring it. The top, bottom and
// right tips stay as they are, so that no sample needs a neighbour outside the square.
template <Layout kLayout>
void PaintDisc(const EyeLens& lens, const LensPainter<kLayout> painter,
               std::span<FbPoint> offsets) {
  const int radius = lens.radius();
  for (int dy = radius - 1; dy > 0; --dy) {
    const int reach = int(FbISqrt(radius * radius - dy * dy));
    TraceRow(lens, dy, offsets.first(reach + 1));
    for (int dx = -reach; dx <= reach; ++dx) {
      const FbPoint offset = offsets[std::abs(dx)];
      const int source_x = dx < 0 ? -offset.x : offset.x;
      painter.Paint({dx, -dy}, {source_x, -offset.y});
      painter.Paint({dx, dy}, {source_x, offset.y});
    }
  }
  for (int dx = -radius; dx < radius; ++dx) {
    const int distance = lens.SourceDistance(std::abs(dx) * kOneQ12);
    if (dx != 0) painter.Paint({dx, 0}, {dx < 0 ? -distance : distance, 0});
  }
}

// One lens: its square of the image, and room for the copy that it is painted from.
template <Layout kLayout>
class LensWarp {
 public:
  LensWarp(const FbEyeRecord& eye, int level) : lens_(eye, level) {}

  // Whatever can fail, before any pixel changes.
  FbStatus Prepare(FbHeap* heap, const FbImage& image) {
    bounds_ = lens_.Bounds();
    bounds_.width += ChromaShiftX(image.format);  // to the end of the last chroma sample
    bounds_.height += ChromaShiftY(image.format);
    if (!FbRectInside(bounds_, image.width, image.height)) return kFbFailed;
    if (lens_.radius() == 0) return kLayout == Layout::kSemiPlanar ? kFbBadArgument : kFbOk;
    square_ = CropImage(image, bounds_);
    if (const FbStatus status =
            copy_.Allocate(heap, square_.width, square_.height, square_.format)) {
      return status;
    }
    offsets_ = HeapArray<FbPoint>::Allocate(heap, lens_.radius());
    return offsets_ ? kFbOk : kFbNoMemory;
  }

  // After a successful Prepare.
  void Paint() const {
    if (lens_.radius() == 0) return;
    CopyImage(square_, *copy_);
    PaintDisc<kLayout>(lens_, {*copy_, square_, lens_.radius()}, offsets_.span());
  }

  FbRect bounds() const { return bounds_; }

 private:
  const EyeLens lens_;
  FbRect bounds_ = {};
  FbImage square_ = {};
  OwnedImage copy_;
  HeapArray<FbPoint> offsets_;
};

template <Layout kLayout>
FbStatus WarpEye(FbHeap* heap, const FbImage& image, const FbEyeRecord& eye, int level) {
  LensWarp<kLayout> warp(eye, level);
  if (const FbStatus status = warp.Prepare(heap, image)) return status;
  warp.Paint();
  return kFbOk;
}

// Apart, the two lenses are painted side by side; where they meet, the second reads what the first
// painted.
template <Layout kLayout>
FbStatus WarpEyes(FbHeap* heap, const FbImage& image, std::span<const FbEyeRecord, 2> eyes,
                  int level) {
  LensWarp<kLayout> warps[] = {{eyes[0], level}, {eyes[1], level}};
  for (LensWarp<kLayout>& warp : warps) {
    if (const FbStatus status = warp.Prepare(heap, image)) return status;
  }
  if (IsEmpty(Intersect(warps[0].bounds(), warps[1].bounds()))) {
    return FbRunJobs(2, [&](int i) {
      warps[i].Paint();
      return FbStatus{kFbOk};
    });
  }
  for (const LensWarp<kLayout>& warp : warps) warp.Paint();
  return kFbOk;
}

}  // namespace

FbStatus FbEyeWarpThreePlane(FbHeap* heap, const FbImage& image, const FbEyeRecord& eye,
                             int level) {
  if (PlaneCount(image.format) != 3 || !YccView::Of(image).cb) return kFbUnsupported;
  return WarpEye<Layout::kThreePlane>(heap, image, eye, level);
}

FbStatus FbEyeWarpSemiPlanar(FbHeap* heap, const FbImage& image, const FbEyeRecord& eye,
                             int level) {
  if (image.format != kFbFormatNv12) return kFbUnsupported;
  return WarpEye<Layout::kSemiPlanar>(heap, image, eye, level);
}

FbStatus FbEyeWarpPacked422(FbHeap* heap, const FbImage& image, const FbEyeRecord& eye, int level) {
  if (!IsInterleaved422(image.format)) return kFbBadArgument;
  return WarpEye<Layout::kInterleaved>(heap, image, eye, level);
}

FbStatus FbEyeWarpPair(FbHeap* heap, const FbImage& image, std::span<const FbEyeRecord, 2> eyes,
                       int level) {
  if (IsInterleaved422(image.format))
    return WarpEyes<Layout::kInterleaved>(heap, image, eyes, level);
  if (image.format == kFbFormatNv12) return WarpEyes<Layout::kSemiPlanar>(heap, image, eyes, level);
  if (PlaneCount(image.format) != 3 || !YccView::Of(image).cb) return kFbUnsupported;
  return WarpEyes<Layout::kThreePlane>(heap, image, eyes, level);
}

}  // namespace vxcam::beauty
