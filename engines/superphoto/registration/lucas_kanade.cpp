// The tracker's iteration. Windows are copied into rows of 16 lanes, so that the derivatives and
// the sums are plain vector loops wherever a window lies.
#include "engines/superphoto/registration/lucas_kanade.h"

#include <optional>

#include "engines/superphoto/runtime/parallel.h"

namespace vxcam::superphoto {
namespace {

constexpr int kLanes = 16;
constexpr int kWindowRows = 2 * TrackWindow::kLargest + 1;
constexpr int kMaxIterations = 10;
constexpr int kScharrGain = 32;
constexpr float kSettledBelow = 0.010000001f;  // a squared step
constexpr double kOscillatingBelow = 0.01;

// A window's top left pixel.
struct Corner {
  bool operator==(const Corner&) const = default;

  int x;
  int y;
};

// Columns and rows of a window, counted from its corner.
struct Offsets {
  bool empty() const { return columns.empty() || rows.empty(); }

  // Those that fall on pixels first ... last_x of rows first ... last_y.
  Offsets Within(Corner corner, int first, int last_x, int last_y) const {
    const auto cut = [first](Range range, int start, int last) {
      return Range{std::max(range.first, first - start), std::min(range.last, last - start)};
    };
    return {cut(columns, corner.x, last_x), cut(rows, corner.y, last_y)};
  }

  Range columns;
  Range rows;
};

Corner CornerAround(ImagePoint centre, TrackWindow window) {
  static constexpr int kFarOutside = 1 << 28;
  const auto nearest = [](float position) {
    return std::clamp(SaturateCast(std::floor(position + 0.5)), -kFarOutside, kFarOutside);
  };
  return {nearest(centre.x) - window.half_width, nearest(centre.y) - window.half_height};
}

// The rows must lie inside the image; columns outside it repeat its border.
void LoadRows(ConstPlane image, Corner corner, Range rows, int16_t* __restrict window) {
  const bool inside = corner.x >= 0 && corner.x + kLanes <= image.width;
  for (int y = rows.first; y <= rows.last; ++y) {
    const uint8_t* row = image.Row(corner.y + y);
    uint8_t pixels[kLanes];
    if (inside) {
      std::memcpy(pixels, row + corner.x, kLanes);
    } else {
      for (int x = 0; x < kLanes; ++x)
        pixels[x] = row[std::clamp(corner.x + x, 0, image.width - 1)];
    }
#pragma GCC unroll 1
    for (int x = 0; x < kLanes; ++x) window[y * kLanes + x] = pixels[x];
  }
}

// The neighbourhood of a source point. Only its `valid` samples mean anything.
struct Patch {
  const int16_t* samples() const { return padded + 1; }

  Offsets valid;
  int16_t padded[kWindowRows * kLanes + 2];  // the first and last lanes have neighbours too
  int16_t gx[kWindowRows * kLanes];
  int16_t gy[kWindowRows * kLanes];
};

void vdScharrPatchGradients(ConstPlane image, Corner corner, Patch& patch) {
  const Range rows = patch.valid.rows;
  patch.padded[(rows.first - 1) * kLanes] = patch.padded[(rows.last + 2) * kLanes + 1] = 0;
  LoadRows(image, corner, {rows.first - 1, rows.last + 1}, patch.padded + 1);
  for (int i = rows.first * kLanes; i < (rows.last + 1) * kLanes; ++i) {
    const auto at = [&](int x, int y) { return patch.padded[1 + i + y * kLanes + x]; };
    const int16_t falling = at(1, 1) - at(-1, -1);
    const int16_t rising = at(1, -1) - at(-1, 1);
    patch.gx[i] = int16_t(3 * (falling + rising) + 10 * (at(1, 0) - at(-1, 0)));
    patch.gy[i] = int16_t(3 * (falling - rising) + 10 * (at(0, 1) - at(0, -1)));
  }
}

// [xx xy; xy yy] step = (x, y), in true gradients.
struct FlowEquations {
  int64_t xx, xy, yy, x, y;
};

FlowEquations SumEquations(const Patch& patch, const int16_t* seen, Offsets overlap) {
  const int begin = overlap.rows.first * kLanes, end = (overlap.rows.last + 1) * kLanes;
  const int16_t first = int16_t(overlap.columns.first), last = int16_t(overlap.columns.last);
  uint32_t xx = 0, yy = 0;  // sharp stripes need all 32 bits
  int32_t xy = 0, x = 0, y = 0;
  int16_t index = 0;
  for (int i = begin; i < end; ++i, ++index) {
    const int16_t lane = index & (kLanes - 1);
    const int16_t mask = -int16_t((lane >= first) & (lane <= last));
    const int16_t gx = patch.gx[i] & mask, gy = patch.gy[i] & mask;
    const int16_t difference = patch.samples()[i] - seen[i];
    xx += gx * gx;
    xy += gx * gy;
    yy += gy * gy;
    x += difference * gx;
    y += difference * gy;
  }
  constexpr int kSquaredGain = kScharrGain * kScharrGain;
  return {xx / kSquaredGain, xy / kSquaredGain, yy / kSquaredGain, x / kScharrGain,
          y / kScharrGain};
}

// From the centre of the window at `corner` to where the patch fits best. Nothing when the window
// has left the image, or the patch is flat or a straight edge.
std::optional<ImagePoint> FlowStep(const Patch& patch, ConstPlane image, Corner corner) {
  const Offsets overlap = patch.valid.Within(corner, 0, image.width - 1, image.height - 1);
  if (overlap.empty()) return std::nullopt;
  int16_t seen[kWindowRows * kLanes];
  LoadRows(image, corner, overlap.rows, seen);
  const FlowEquations e = SumEquations(patch, seen, overlap);
  const int64_t determinant = e.xx * e.yy - e.xy * e.xy;
  if (determinant <= 0) return std::nullopt;
  const double reciprocal = 1 / double(determinant);
  return ImagePoint{float(float(e.x * e.yy - e.y * e.xy) * reciprocal),
                    float(float(e.y * e.xx - e.x * e.xy) * reciprocal)};
}

// False when the point is lost.
bool Converge(const Patch& patch, ConstPlane image, TrackWindow window, ImagePoint& guess) {
  const ImagePoint half{float(window.half_width), float(window.half_height)};
  Corner previous_corner{};
  ImagePoint previous_move{};
  for (int i = 0; i < kMaxIterations; ++i) {
    const Corner corner = CornerAround(guess, window);
    if (i > 0 && corner == previous_corner) break;
    const std::optional step = FlowStep(patch, image, corner);
    if (!step) return false;
    const ImagePoint move = (ImagePoint{float(corner.x), float(corner.y)} - (guess - half)) + *step;
    guess = guess + move;
    if (move.SquaredLength() < kSettledBelow) break;
    const ImagePoint net = move + previous_move;
    if (i > 0 && std::abs(net.x) < kOscillatingBelow && std::abs(net.y) < kOscillatingBelow) {
      guess = guess - move * 0.5f;
      break;
    }
    previous_corner = corner;
    previous_move = move;
  }
  return true;
}

// The targets come in the pixels of the next coarser level and leave in this one's.
void vdTrackLevelLK(ConstPlane from, ConstPlane to, TrackWindow window, int halvings,
                    TrackedLists points) {
  const float scale = 1 / float(1 << halvings);
  const Offsets interior{{1, 2 * window.half_width - 1}, {1, 2 * window.half_height - 1}};
  Patch patch;
  for (size_t i = 0; i < points.sources.size(); ++i) {
    if (!points.status[i]) continue;
    const Corner corner = CornerAround(points.sources[i] * scale, window);
    patch.valid = interior.Within(corner, 1, from.width - 3, from.height - 3);
    if (patch.valid.empty()) {
      points.status[i] = 0;
      continue;
    }
    vdScharrPatchGradients(from, corner, patch);
    points.targets[i] = points.targets[i] * 2;
    points.status[i] = Converge(patch, to, window, points.targets[i]);
  }
}

}  // namespace

void vdTrackPyramidLK(const Pyramid& from, const Pyramid& to, int level_count, TrackWindow window,
                      TrackedLists points, ImagePoint flow) {
  window = {std::clamp(window.half_width, 0, TrackWindow::kLargest),
            std::clamp(window.half_height, 0, TrackWindow::kLargest)};
  const float beyond_coarsest = 0.5f / float(1 << level_count);
  for (size_t i = 0; i < points.sources.size(); ++i) {
    points.targets[i] = (points.sources[i] + flow) * beyond_coarsest;
  }
  for (int halvings = level_count; halvings >= 0; --halvings) {
    vdTrackLevelLK(from.Halved(halvings), to.Halved(halvings), window, halvings, points);
  }
}

}  // namespace vxcam::superphoto
