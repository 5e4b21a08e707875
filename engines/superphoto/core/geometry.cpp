// The zoom and crop rules.
#include "engines/superphoto/core/geometry.h"

#include "engines/common/numeric.h"

namespace vxcam::superphoto {
namespace {

// Enlargements up to the first need no interpolation. A burst holds no more detail than the second,
// so what goes beyond it is left to a plain resize.
constexpr double kNearestLimit = 1.2;
constexpr float kDetailLimit = 1.5f;

// A share of the frame's whole side, not of the crop's, and the total for both edges.
constexpr double kShakeMargin = 0.05;

// Keeps every offset into a frame, at two bytes a pixel, inside 31 bits.
constexpr int kLongestSide = 1 << 16;
// Twice this is 2^31 - 2, the last even offset that a signed 32-bit integer holds.
constexpr int64_t kLargestArea = (1 << 30) - 1;

// The merge size in crop mode, as a multiple of the crop; 0 merges at the output size.
struct ZoomBand {
  // The bands run from high zoom to low, and the first that starts at or below the zoom applies.
  double from_zoom;
  float yuv_factor;
  float bayer_factor;
};
constexpr ZoomBand kZoomBands[] = {
    {4.0, 2, 2},    //
    {3.0, 1.5, 2},  //
    {2.0, 1, 2},    //
    {1.1, 1, 1},    //
    {1.0, 0, 0},    //
};

constexpr int Even(int value) { return value & ~1; }
constexpr Size Even(Size size) { return {Even(size.width), Even(size.height)}; }
constexpr bool Covers(Size a, Size b) { return a.width >= b.width && a.height >= b.height; }

int Rounded(float value) { return SaturateCast(value + 0.5); }

Size Times(Size size, double factor) {
  return Even({SaturateCast(size.width * factor), SaturateCast(size.height * factor)});
}

// The arguments are 64 bits wide so that neither the product nor a caller's sum overflows. 65536 x
// 16384 is one pixel too many. A side of 1 is refused, as rounding to even would make it 0.
bool IsUsable(int64_t width, int64_t height) {
  return std::min(width, height) >= 2 && std::max(width, height) <= kLongestSide &&
         width * height <= kLargestArea;
}

void PlanEnlargement(Size source, float ratio, Geometry& geometry) {
  // For a source of 1000 x 800, a ratio of 1.1 merges with nearest pixels and 1.3 interpolates
  // straight to the output size. A ratio of 2 merges at 1500 x 1200 and leaves the rest to the
  // resize.
  geometry.upscale = ratio > kNearestLimit;
  if (ratio > kDetailLimit) geometry.intermediate = Times(source, kDetailLimit);
}

Geometry PlanFullFrame(const JobSetup& setup, float zoom) {
  const Size input = setup.input;
  Geometry geometry{.zoom = zoom, .region = {0, 0, input.width, input.height}};
  // An output at least as large as the input on both sides is honoured, and its width then decides
  // the zoom in place of the caller's. Otherwise the requested size is ignored and the zoom scales
  // the input.
  if (Covers(setup.output, input)) {
    geometry.output = Even(setup.output);
    geometry.zoom = float(setup.output.width) / float(input.width);
  } else {
    geometry.output =
        Even({Rounded(float(input.width) * zoom), Rounded(float(input.height) * zoom)});
  }
  PlanEnlargement(input, geometry.zoom, geometry);
  return geometry;
}

// One axis of the region around a centred crop.
struct RegionSpan {
  RegionSpan(int whole, int crop, int least) {
    const int spare = whole - crop;
    // A side of 4000 with a crop of 2000 and a least length of 1000 gets a margin of 200, so it
    // starts at 900 and is 2200 long. With a crop of 400 the least length wins: the margin grows
    // to 600 and the region is 1000 long.
    const int wanted = std::max(std::min(spare, SaturateCast(whole * kShakeMargin)), least - crop);
    margin = Even(wanted);
    // An even start keeps the region on whole 2 x 2 blocks, so a Bayer pattern keeps its phase and
    // halved chroma stays aligned.
    start = Even(spare / 2 - wanted / 2);
    length = crop + margin;
  }

  int margin;
  int start;
  int length;
};

std::optional<Geometry> PlanCrop(const JobSetup& setup, float zoom) {
  const Size input = setup.input;
  const Size crop = Even({Rounded(float(input.width) / zoom), Rounded(float(input.height) / zoom)});
  // A very high zoom can round the crop down to nothing.
  if (!IsUsable(crop.width, crop.height)) return std::nullopt;

  const Size least = input / (setup.bayer() ? 2 : 4);
  const RegionSpan x(input.width, crop.width, least.width);
  const RegionSpan y(input.height, crop.height, least.height);
  Geometry geometry{.zoom = zoom,
                    .region = {x.start, y.start, x.length, y.length},
                    .margin = {x.margin, y.margin},
                    .output = Covers(setup.output, input) ? setup.output : input};
  // A single frame has nothing to merge with, so no interpolation or intermediate size is planned.
  if (setup.capacity < 2) return geometry;

  // Both sides must be strictly larger. An output equal to the input goes on to the zoom bands.
  if (setup.output.width > input.width && setup.output.height > input.height) {
    PlanEnlargement(crop, float(geometry.output.width) / float(crop.width), geometry);
    return geometry;
  }
  // The zoom is at least 1 and the last band starts there, so the search always ends inside the
  // table. A zoom of 2.5 stops at the 2.0 band: YUV merges at the crop's size, Bayer at twice
  // that.
  const ZoomBand* band = kZoomBands;
  while (zoom < band->from_zoom) ++band;
  const float factor = setup.bayer() ? band->bayer_factor : band->yuv_factor;
  geometry.upscale = factor > 0;
  if (geometry.upscale) geometry.intermediate = Times(crop, factor);
  return geometry;
}

}  // namespace

std::optional<Geometry> PlanGeometry(const JobSetup& setup) {
  const Size input = setup.input;
  if (setup.format < VD_YUV_NV21 || setup.format > VD_BAYER_RAW16) return std::nullopt;
  if (setup.extraRows < 0 || setup.extraBytesPerRow < 0) return std::nullopt;
  // The padded size is checked as well, since offsets into the caller's buffer span the padding.
  if (!IsUsable(input.width, input.height) ||
      !IsUsable(int64_t{input.width} + setup.extraBytesPerRow,
                int64_t{input.height} + setup.extraRows))
    return std::nullopt;

  const float zoom = setup.zoom >= 1 ? setup.zoom : 1;  // NaN too
  const std::optional<Geometry> geometry =
      setup.crop() ? PlanCrop(setup, zoom) : PlanFullFrame(setup, zoom);
  // A usable input can still be zoomed past the limits, so the output needs its own check.
  if (!geometry || !IsUsable(geometry->output.width, geometry->output.height)) return std::nullopt;
  return geometry;
}

}  // namespace vxcam::superphoto
