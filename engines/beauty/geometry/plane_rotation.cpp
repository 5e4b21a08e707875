/*
 * Makes turned copies of 8-bit planes by walking the destination and looking up one source sample
 * for each pixel, which leaves no gaps. Positions are 64-bit Q16 sums advanced by a fixed step and
 * rounded only for the lookup, so that rounding does not add up along a row.
 */
#include "engines/beauty/geometry/plane_rotation.h"

#include "engines/common/trigonometry.h"

namespace vxcam::beauty {
namespace {

int Nearest(int64_t position_q16) { return int(RoundShiftAway(position_q16, 16)); }

void SampleTurned(ConstPlane source, Rotation rotation, Plane turned) {
  const int64_t cos = rotation.cos_q16;
  const int64_t sin = rotation.sin_q16;
  const int first_u = -(turned.width / 2);
  for (int row = 0; row < turned.height; ++row) {
    const int v = row - turned.height / 2;
    // This is the inverse turn, from an output pixel back to the source; one column further adds
    // (cos, -sin).
    int64_t x_q16 = cos * first_u + sin * v;
    int64_t y_q16 = cos * v - sin * first_u;
    uint8_t* out = turned.Row(row);
    for (int column = 0; column < turned.width; ++column, x_q16 += cos, y_q16 -= sin) {
      const int x = source.width / 2 + Nearest(x_q16);
      const int y = source.height / 2 + Nearest(y_q16);
      out[column] = source.Contains(x, y) ? source.At(x, y) : 0;
    }
  }
}

}  // namespace

FbStatus FbRotatePlane(FbHeap* heap, ConstPlane plane, int angle, OwnedPlane& turned) {
  turned = {};
  if (!plane || IsEmpty(plane.bounds())) return kFbBadArgument;
  const Rotation rotation = Rotation::Counterclockwise(angle);
  const int64_t cos = std::abs(rotation.cos_q16);
  const int64_t sin = std::abs(rotation.sin_q16);
  // The box around the turned plane: 40 by 20 at 90 degrees gives 20 by 40.
  turned = OwnedPlane::Allocate(heap, Nearest(cos * plane.width + sin * plane.height),
                                Nearest(cos * plane.height + sin * plane.width));
  if (!turned) return kFbNoMemory;
  SampleTurned(plane, rotation, turned.view());
  return kFbOk;
}

void FbResampleTransposed(Channel source, SampleWalk columns, SampleWalk rows, Plane destination) {
  int64_t x_q16 = columns.first_q16;
  for (int i = 0; i < destination.height; ++i, x_q16 += columns.step_q16) {
    // With a first position of 0 and a step of 131072, row 3 reads source column 6.
    const int x = std::clamp(Nearest(x_q16), 0, source.width - 1);
    uint8_t* out = destination.Row(i);
    int64_t y_q16 = rows.first_q16;
    for (int j = 0; j < destination.width; ++j, y_q16 += rows.step_q16) {
      out[j] = source.At(x, std::clamp(Nearest(y_q16), 0, source.height - 1));
    }
  }
}

}  // namespace vxcam::beauty
