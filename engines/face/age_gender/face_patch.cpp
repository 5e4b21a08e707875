// A square around the face is reduced by a whole factor, smoothed, and sampled along the eye line.
#include "engines/face/age_gender/face_patch.h"

#include <cstdlib>

#include "engines/common/numeric.h"
#include "engines/face/age_gender/pupils.h"
#include "engines/face/kit/angle.h"

namespace vxcam::face::age_gender {
namespace {

// Turns a face with two eyes into an upright 32 x 32 patch, in Q10 fixed point. The eye line gives
// the turn and the step between samples; from these follow a reduction factor and the square of
// the image to read. That square is reduced and smoothed in a stack buffer before the turned grid
// is sampled from it. A square that does not fit in the image gives no patch.
constexpr int kEyeDistanceInPatchQ10 = 14894;
constexpr int kCoveredSide = kPatchSide + 2;  // in patch pixels
// Keeps `shift` in ReduceByMeans at 24 or less, so that sum * reciprocal, at most 255 << shift,
// fits in 32 bits.
constexpr int kMaxFactor = 255;
// The factor leaves at most two pixels to a step along either axis, and a turn doubles the side.
constexpr int kMaxReducedSide = 4 * kCoveredSide + 2;

struct PointQ10 {
  int64_t x, y;
};

// All Q10.
struct EyeLine {
  // The place that lies so far from the middle of the eyes, as the face sees it.
  PointQ10 At(int64_t right, int64_t down) const {
    return {middle.x + ((right * cosine + down * sine) >> 10),
            middle.y + ((down * cosine - right * sine) >> 10)};
  }

  PointQ10 middle;
  int cosine, sine;  // counterclockwise
  int64_t length;
};

// The rise is taken upwards because rows count downwards. Projecting the eyes' offset on its own
// direction gives the length without a square root, and 0 for coinciding eyes.
EyeLine Join(FbPoint left, FbPoint right) {
  const int dx = right.x - left.x, rise = left.y - right.y;
  const int32_t angle = FfdAtan2(rise, dx);
  const int cosine = FaCos(angle) >> 6, sine = FaSin(angle) >> 6;
  return {{(int64_t{left.x} + right.x) * kOneQ10 / 2, (int64_t{left.y} + right.y) * kOneQ10 / 2},
          cosine,
          sine,
          std::abs(int64_t{dx} * cosine + int64_t{rise} * sine)};
}

// By (1, 6, 1) / 8, mirrored at the ends.
void SmoothLine(uint8_t* line, int count, int step) {
  int previous = line[step];
  for (int i = 0; i < count; ++i, line += step) {
    const int next = i + 1 < count ? line[step] : previous;
    // The unsmoothed value is carried to the next step, so the line can be overwritten in place:
    // 0, 80, 0 becomes 20, 60, 20.
    previous = std::exchange(*line, uint8_t((previous + 6 * *line + next) / 8));
  }
}

void Smooth(Plane plane) {
  for (int y = 0; y < plane.height; ++y) SmoothLine(plane.Row(y), plane.width, 1);
  for (int x = 0; x < plane.width; ++x) SmoothLine(plane.data + x, plane.height, plane.stride);
}

// Black outside.
uint8_t Bilinear(ConstPlane plane, int x_q10, int y_q10) {
  // The shift rounds down, so -1 gives pixel -1 and is refused, where a division would give 0.
  const int x = x_q10 >> 10, y = y_q10 >> 10;
  if (!plane.Contains(x, y) || !plane.Contains(x + 1, y + 1)) return 0;
  const auto along = [&](const uint8_t* row) {
    return row[x] * kOneQ10 + (row[x + 1] - row[x]) * (x_q10 % kOneQ10);
  };
  const int top = along(plane.Row(y)), bottom = along(plane.Row(y + 1));
  return uint8_t(RoundShift(top + ((bottom - top) * (y_q10 % kOneQ10) >> 10), 10));
}

// `corner` is the first sample and `across` the step along a row.
Patch SampleGrid(ConstPlane plane, PointQ10 corner, PointQ10 across) {
  Patch patch;
  for (int y = 0; y < kPatchSide; ++y) {
    for (int x = 0; x < kPatchSide; ++x) {
      // The step down a column is `across` turned by a quarter: (-across.y, across.x).
      View(patch).At(x, y) = Bilinear(plane, int(corner.x + x * across.x - y * across.y),
                                      int(corner.y + x * across.y + y * across.x));
    }
  }
  return patch;
}

}  // namespace

void ReduceByMeans(ConstPlane source, int factor, Plane reduced) {
  const uint32_t area = Square(factor);
  const int shift = std::bit_width(256 * area - 1);
  // Rounded down, so a mean can come out one low: for factor 3 this is 4096 / 9 = 455, and nine
  // pixels of 100 give 900 * 455 >> 12 = 99.
  const uint32_t reciprocal = (1u << shift) / area;
  for (int y = 0; y < reduced.height; ++y) {
    for (int x = 0; x < reduced.width; ++x) {
      const ConstPlane block = source.Crop({x * factor, y * factor, factor, factor});
      uint32_t sum = 0;
      for (int j = 0; j < factor; ++j) {
        for (int i = 0; i < factor; ++i) sum += block.At(i, j);
      }
      // The block is read whole before this write, and later blocks do not reach back to written
      // pixels, which lets both planes start at the same place.
      reduced.At(x, y) = uint8_t(sum * reciprocal >> shift);
    }
  }
}

std::optional<Patch> SamplePatch(ConstPlane image, FbPoint left_eye, FbPoint right_eye) {
  constexpr int kOneQ20 = kOneQ10 * kOneQ10;
  const EyeLine eyes = Join(left_eye, right_eye);
  const int64_t step = eyes.length * kOneQ10 / kEyeDistanceInPatchQ10;
  const int64_t step_x = std::abs(eyes.cosine) * step, step_y = std::abs(eyes.sine) * step;
  // Level eyes 100 pixels apart, with a cosine of 1024, give a step of 7040 (6.875 pixels), a
  // factor of 4 and a side of 234 / 4 + 2 = 60. Coinciding eyes give a factor of 0.
  const int64_t factor = DivideRoundingUp(std::max(step_x, step_y), 2 * kOneQ20);
  if (factor == 0 || factor > kMaxFactor) return std::nullopt;

  const int side = int(DivideRoundingUp((step_x + step_y) * kCoveredSide, kOneQ20) / factor) + 2;
  const int extent = side * int(factor);
  // The patch runs from 0.6 eye distances above the eyes to 1.6 below, so its centre is 0.5 below.
  const PointQ10 centre = eyes.At(0, eyes.length / 2);
  const int64_t left = (centre.x >> 10) - extent / 2, top = (centre.y >> 10) - extent / 2;
  if (left < 0 || top < 0 || left + extent >= image.width || top + extent >= image.height)
    return std::nullopt;

  uint8_t pixels[kMaxReducedSide * kMaxReducedSide];
  const Plane reduced(pixels, side, side);
  ReduceByMeans(image.Crop({int(left), int(top), extent, extent}), int(factor), reduced);
  Smooth(reduced);

  const PointQ10 corner = eyes.At(-(11 * eyes.length / 10), -(6 * eyes.length / 10));
  return SampleGrid(reduced,
                    {(corner.x - left * kOneQ10) / factor, (corner.y - top * kOneQ10) / factor},
                    {(step * eyes.cosine >> 10) / factor, -(step * eyes.sine >> 10) / factor});
}

std::optional<Patch> NormaliseFace(ConstPlane image, FaFaceInput& face) {
  // The eyes stay moved even when SamplePatch then gives nothing.
  if (!RefineEyes(image, face)) return std::nullopt;
  return SamplePatch(image, face.eyes[0], face.eyes[1]);
}

}  // namespace vxcam::face::age_gender
