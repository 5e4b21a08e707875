/*
 * Sharpens a mosaic in place against the samples two columns or rows away, which share the colour
 * of the site. Rows are overwritten while later ones still need their old values, so a ring of
 * three rows keeps the originals of the current row and the two above it; the row below is read
 * from the mosaic, where it is still untouched.
 */
#include "engines/superphoto/bayer/sharpen.h"

#include "engines/common/numeric.h"
#include "engines/superphoto/runtime/gray_image.h"

namespace vxcam::superphoto {
namespace {

void SharpenRow(const uint16_t* above, const uint16_t* row, const uint16_t* below, float amount,
                uint16_t* __restrict out, int width) {
  const float own_weight = amount + 1.0f, neighbour_weight = amount * 0.25f;
  for (int x = 2; x < width - 2; ++x) {
    const int neighbours = row[x - 2] + row[x + 2] + above[x] + below[x];
    // With an amount of 0.5, a sample of 100 among neighbours of 90 becomes 150 - 360 * 0.125 =
    // 105.
    const int sharp =
        SaturateCast(float(row[x]) * own_weight - float(neighbours) * neighbour_weight);
    // The rounded weights need not sum to one, which would darken flat areas by a level.
    out[x] = uint16_t(std::clamp<int>(neighbours == 4 * row[x] ? row[x] : sharp, 0, kRawWhite));
  }
}

}  // namespace

bool vdSharpenBayer16(Mosaic mosaic, float amount) {
  if (mosaic.width < 5 || mosaic.height < 5) return true;
  const auto ring = NewPlane<uint16_t>(mosaic.width, 3);
  if (!ring) return false;
  const auto original = [rows = ring.view()](int y) { return rows.Row(y % 3); };
  // Rows 0 and 1 are only stored. Row y + 1 then takes the slot of row y - 2, which is no longer
  // needed.
  for (int y = 0; y < mosaic.height - 2; ++y) {
    std::copy_n(mosaic.Row(y), mosaic.width, original(y));
    if (y >= 2)
      SharpenRow(original(y - 2), original(y), mosaic.Row(y + 2), amount, mosaic.Row(y),
                 mosaic.width);
  }
  return true;
}

}  // namespace vxcam::superphoto
