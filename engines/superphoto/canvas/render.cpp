// Rendering a rectangle of the canvas through a homography, in five pixel layouts.
#include <cstring>

#include "engines/superphoto/canvas/lattice.h"
#include "engines/superphoto/runtime/gray_image.h"

using namespace vxcam;
using namespace vxcam::superphoto;

namespace {

// A layout renders units of kPixels pixels. Render() reads the unit at the sample point and the one
// `below` it, knows how many pixels of the row `remain` from there, and is called only when all
// four neighbours exist.

// Three interpolated colours, and perhaps an opaque fourth sample.
template <typename T, int kSamplesPerPixel>
struct Interleaved {
  using Sample = T;
  static constexpr int kPixels = 1;
  static constexpr int kSamples = kSamplesPerPixel;
  static constexpr int kColours = 3;
  // Written where the sample point misses the source. Layouts of three samples leave the 255
  // unread.
  static constexpr T kOutside[] = {0, 0, 0, 255};

  // The right neighbour of a sample lies kSamples further on, in the same channel.
  static void Render(const T* unit, const T* below, SamplePoint at, int, T* out) {
    for (int c = 0; c < kColours; ++c) {
      out[c] = SaturateCast<T>(
          MixFour(unit[c], unit[c + kSamples], below[c], below[c + kSamples], at.fx, at.fy));
    }
    // An empty range for three samples; for four it writes 255, whatever the source holds there.
    std::copy(kOutside + kColours, kOutside + kSamples, out + kColours);
  }
};

// Two pixels share one U and one V, so the pair is the smallest unit that can be moved without
// mixing up the chroma.
struct CopiedPairs {
  using Sample = uint8_t;
  static constexpr int kPixels = 2;
  static constexpr int kSamples = 4;
  static constexpr uint8_t kOutside[kSamples] = {};

  // Ignores the fractions: the pair that holds the sample point is copied whole.
  static void Render(const uint8_t* unit, const uint8_t*, SamplePoint, int, uint8_t* out) {
    std::memcpy(out, unit, kSamples);
  }
};

struct BlendedPairs : CopiedPairs {
  static void Render(const uint8_t* unit, const uint8_t* below, SamplePoint at, int remain,
                     uint8_t* out) {
    // For Y0 U Y1 V, the byte that holds the component's next sample, or its last in the row.
    constexpr int kNext[] = {2, 5, 4, 7};
    // At the row's end Y0 still has Y1 to its right, while U, Y1 and V have no successor and blend
    // with themselves.
    constexpr int kLast[] = {2, 1, 2, 3};
    // The next pair exists when at least four pixels remain. In a row of 640, the pair at 636 uses
    // kNext and the one at 638 uses kLast, since offsets 4 to 7 would leave the row.
    const int* right = remain >= 2 * kPixels ? kNext : kLast;
    const auto column = [&](int i) { return Mix<float>(unit[i], below[i], at.fy); };
    // One weight serves all four bytes; this one puts the luma in its true place where any can.
    const float across = std::clamp(at.fx, 0.f, 1.f);
    // FromUnitStart() may have raised fx above 1. A point 0.25 into pixel 5 becomes pair 4 with fx
    // 1.25, clamped to 1: Y0 then takes pixel 5, and Y1 takes pixel 6.
    for (int i = 0; i < kSamples; ++i) {
      out[i] = SaturateCast<uint8_t>(Mix(column(i), column(right[i]), across));
    }
  }
};

struct CanvasRect {
  int x0, x1, y0, y1;
};

// Returns the area ratio.
template <typename Layout, typename Sample = typename Layout::Sample>
float RenderCanvas(const Sample* source, Sample* output, int width, int height,
                   const float* to_source, CanvasRect rect) {
  // Samples for each pixel: 3 or 4 for the interleaved layouts, 4 / 2 = 2 for the pairs.
  constexpr ptrdiff_t kPerPixel = Layout::kSamples / Layout::kPixels;
  // One step serves both axes, so y1 affects the area ratio but not the picture. Columns 100 to
  // 1380 shown in 640 pixels give a step of 2, and a pair layout then walks 320 points at a step
  // of 4. The test avoids a division by zero.
  const float step = width > 0 ? Extent(rect.x0, rect.x1) / float(width) : 0;
  const Lattice lattice = {
      rect.x0, rect.y0, width / Layout::kPixels, height, step * Layout::kPixels, step};
  lattice.Walk(to_source, [&](SamplePoint point) {
    const SamplePoint at = FromUnitStart<Layout::kPixels>(point);
    // Tested after the move to the unit's start, because that is where Render() reads. Source and
    // output share one width and height.
    if (at.Inside(width, height)) {
      const Sample* unit = source + (ptrdiff_t{at.y} * width + at.x) * kPerPixel;
      Layout::Render(unit, unit + width * kPerPixel, at, width - at.x, output);
    } else {
      std::copy_n(Layout::kOutside, Layout::kSamples, output);
    }
    // Advances for points outside too, or all later pixels would shift.
    output += Layout::kSamples;
  });
  // Worked out in double, since the differences and their product may exceed an int. A 1280 x 960
  // rectangle in a 640 x 480 picture gives 4.
  const double area = (double(rect.x1) - rect.x0) * (double(rect.y1) - rect.y0);
  return float(area) / float(double(width) * height);
}

}  // namespace

void vdProjectPointF(const float matrix[9], float x, float y, float* outX, float* outY) {
  const auto apply = [&](const float* row) { return row[1] * y + row[0] * x + row[2]; };
  // The third row gives the divisor of the homography; for an affine matrix, with 0, 0, 1 there,
  // it is 1.
  float depth = apply(matrix + 6);
  // A point whose depth is exactly 0 has no finite image; dividing by 1 keeps the division
  // defined.
  if (depth == 0) depth = 1;
  *outX = apply(matrix) / depth;
  *outY = apply(matrix + 3) / depth;
}

void vdProjectPoint(const float matrix[9], int x, int y, float* outX, float* outY) {
  vdProjectPointF(matrix, float(x), float(y), outX, outY);
}

int vdWarpPerspectiveRGB16(const uint16_t* source, uint16_t** output, int width, int height,
                           int* outWidth, int* outHeight, const float toSource[9], int x0, int x1,
                           int y0, int y1, float* areaRatio) {
  *outWidth = width;
  *outHeight = height;
  // A null `*output` asks for a new array, which then belongs to the caller; otherwise the
  // caller's own buffer is filled.
  if (!*output) {
    // Negative sizes count as 0, and the product is formed in 64 bits so that it cannot wrap
    // before the cap below.
    const int64_t pixels = int64_t{std::max(width, 0)} * std::max(height, 0);
    *output = NewArray<uint16_t>(std::min<int64_t>(pixels, INT32_MAX) * 3).Release();
    // By now the output size has been set, but the area ratio has not.
    if (!*output) return VD_WARP_NO_MEMORY;
  }
  *areaRatio = RenderCanvas<Interleaved<uint16_t, 3>>(source, *output, width, height, toSource,
                                                      {x0, x1, y0, y1});
  return 0;
}

// Unlike the 16-bit version it never allocates: `output` must hold 3 * width * height bytes.
int vdWarpPerspectiveRGB24(const uint8_t* source, uint8_t* output, int width, int height,
                           int* outWidth, int* outHeight, const float toSource[9], int x0, int x1,
                           int y0, int y1, float* areaRatio) {
  *outWidth = width;
  *outHeight = height;
  *areaRatio = RenderCanvas<Interleaved<uint8_t, 3>>(source, output, width, height, toSource,
                                                     {x0, x1, y0, y1});
  return 0;
}

// `output` must hold 4 * width * height bytes. Alpha comes out as 255 inside the source and
// outside it alike.
int vdWarpPerspectiveRGBA(const uint8_t* source, uint8_t* output, int width, int height,
                          int* outWidth, int* outHeight, const float toSource[9], int x0, int x1,
                          int y0, int y1, float* areaRatio) {
  *outWidth = width;
  *outHeight = height;
  *areaRatio = RenderCanvas<Interleaved<uint8_t, 4>>(source, output, width, height, toSource,
                                                     {x0, x1, y0, y1});
  return 0;
}

void vdWarpPerspectiveYUYV(const uint8_t* source, uint8_t* output, int width, int height,
                           const float toSource[9], int x0, int x1, int y0, int y1,
                           float* areaRatio) {
  *areaRatio =
      RenderCanvas<BlendedPairs>(source, output, width, height, toSource, {x0, x1, y0, y1});
}

void vdWarpPerspectiveYUYVNearest(const uint8_t* source, uint8_t* output, int width, int height,
                                  const float toSource[9], int x0, int x1, int y0, int y1,
                                  float* areaRatio) {
  *areaRatio = RenderCanvas<CopiedPairs>(source, output, width, height, toSource, {x0, x1, y0, y1});
}
