#include "engines/superphoto/bayer/demosaic.h"

#include <cstdlib>

#include "engines/superphoto/runtime/gray_image.h"
#include "platform/file.h"

// A "colour site" is a red or blue one. Each estimate is the mean of two neighbours, corrected by
// the curvature of a guide: the site's own colour for green, and green for the colours.
namespace vxcam::superphoto {
namespace {

// Curvatures up to these are trusted in full.
constexpr int kGentleColourCurvature = 24;
constexpr int kGentleGreenCurvature = 16;

// About the edge sample, which keeps the colour of a position.
constexpr int Reflect(int position, int size) {
  return position < 0 ? -position : std::min(position, 2 * (size - 1) - position);
}

uint16_t ToRaw(int value) { return uint16_t(std::clamp(value, 0, kRawWhite)); }

int Spread(int a, int b, int c, int d) { return std::max({a, b, c, d}) - std::min({a, b, c, d}); }

// Where the guide varies more than what it guides, its full curvature would ring.
int Damp(int curvature, int spread, int guide_spread) {
  const uint32_t ratio_q16 =
      (uint32_t(std::min(spread + 3, UINT16_MAX)) << 16) / uint32_t(guide_spread + 3);
  return int(int64_t{curvature} * ratio_q16 >> 16);
}

// Two samples on opposite sides of a site, and the guide's curvature along their line.
struct Line {
  int Roughness() const { return std::abs(first - second) + std::abs(curvature); }

  int first;
  int second;
  int curvature;
};

// Rows y - 2 ... y + 2 of a plane, reflected at its edges.
class RowsAround {
 public:
  template <typename RowAt>
  RowsAround(int y, int height, RowAt row_at) {
    for (int i = -2; i <= 2; ++i) rows_[i + 2] = row_at(Reflect(y + i, height));
  }
  int At(int x, int dy) const { return rows_[dy + 2][x]; }

 private:
  const uint16_t* rows_[5];
};

uint16_t GreenAtColourSite(const RowsAround& raw, int x) {
  const int left = raw.At(x - 2, 0), right = raw.At(x + 2, 0), up = raw.At(x, -2),
            down = raw.At(x, 2);
  const Line across = {raw.At(x - 1, 0), raw.At(x + 1, 0), 2 * raw.At(x, 0) - left - right};
  const Line upright = {raw.At(x, -1), raw.At(x, 1), 2 * raw.At(x, 0) - up - down};
  const Line line = across.Roughness() < upright.Roughness() ? across : upright;
  int correction = line.curvature + 2;
  if (std::abs(line.curvature) > kGentleColourCurvature) {
    const int spread = Spread(across.first, across.second, upright.first, upright.second);
    const int guide_spread = 3 * Spread(left, right, up, down) >> 2;
    if (spread < guide_spread) correction = Damp(line.curvature, spread, guide_spread);
  }
  return ToRaw((2 * (line.first + line.second) + correction) >> 2);
}

void InterpolateGreenPixels(const RowsAround raw, int y, uint16_t* __restrict green, int width) {
  const int first = 1 - y % 2, last = first + width - 2;  // colour sites
  for (int x = y % 2; x < width; x += 2) green[x] = uint16_t(raw.At(x, 0));
  for (int x = first + 2; x < last; x += 2) green[x] = GreenAtColourSite(raw, x);
  for (const int x : {first, last}) {
    const int beside = raw.At(Reflect(x - 1, width), 0) + raw.At(Reflect(x + 1, width), 0);
    green[x] = uint16_t((beside + raw.At(x, -1) + raw.At(x, 1)) >> 2);
  }
}

// Estimates red and blue for one row, from the raw rows around it and their complete green.
struct ColourEstimator {
  // The line through column x in direction (dx, dy).
  Line Through(int x, int dx, int dy) const {
    return {raw.At(x - dx, -dy), raw.At(x + dx, dy),
            2 * green.At(x, 0) - green.At(x - dx, -dy) - green.At(x + dx, dy)};
  }

  static int Finish(Line line, int spread, int guide_spread) {
    const bool damped = std::abs(line.curvature) > kGentleGreenCurvature && spread < guide_spread;
    const int correction = damped ? Damp(line.curvature, spread, guide_spread) : line.curvature + 1;
    return (line.first + line.second + correction) >> 1;
  }

  int Between(int x, int dx, int dy) const {
    const Line line = Through(x, dx, dy);
    return Finish(line, std::abs(line.first - line.second),
                  std::abs(green.At(x - dx, -dy) - green.At(x + dx, dy)));
  }

  int FromCorners(int x) const {
    const auto corners = [x](const RowsAround& rows) {
      return Spread(rows.At(x - 1, -1), rows.At(x + 1, -1), rows.At(x - 1, 1), rows.At(x + 1, 1));
    };
    const Line falling = Through(x, 1, 1), rising = Through(x, 1, -1);
    return Finish(falling.Roughness() < rising.Roughness() ? falling : rising, corners(raw),
                  corners(green));
  }

  // The unguided mean of the samples dx columns and dy rows away on either side.
  int PlainMean(int x, int dx, int dy, int width) const {
    const int left = Reflect(x - dx, width), right = Reflect(x + dx, width);
    return (raw.At(left, -dy) + raw.At(right, -dy) + raw.At(left, dy) + raw.At(right, dy) + 2) >> 2;
  }

  RowsAround raw;
  RowsAround green;
};

void InterpolateRedAndBluePixels(const ColourEstimator colours, int y, uint16_t* __restrict rgb,
                                 int width) {
  const int parity = y % 2;
  // `own` is the colour that this row samples, `other` that of the rows above and below.
  const auto store = [&](int x, int own, int other) {
    rgb[3 * x + 2 * parity] = ToRaw(own);
    rgb[3 * x + 1] = ToRaw(colours.green.At(x, 0));
    rgb[3 * x + 2 - 2 * parity] = ToRaw(other);
  };
  for (int x = 2 + parity; x < width - 2; x += 2)
    store(x, colours.Between(x, 1, 0), colours.Between(x, 0, 1));
  for (int x = 3 - parity; x < width - 2; x += 2)
    store(x, colours.raw.At(x, 0), colours.FromCorners(x));
  for (const int x : {0, 1, width - 2, width - 1}) {
    const int colour_site = (x + parity) % 2;
    store(x, colours.PlainMean(x, 1 - colour_site, 0, width),
          colours.PlainMean(x, colour_site, 1, width));
  }
}

}  // namespace

int vdInterpolateBayerImage(ConstMosaic mosaic, Rgb48 rgb) {
  const int width = mosaic.width, height = mosaic.height;
  if (width < 4 || width % 2 != 0 || height < 3) return 1;
  const auto ring = NewPlane<uint16_t>(width, 3);
  if (!ring) return 1;

  const auto green_row = [green = ring.view()](int y) { return green.Row(y % 3); };
  const auto raw_around = [&](int y) {
    return RowsAround(y, height, [&](int row) { return mosaic.Row(row); });
  };
  InterpolateGreenPixels(raw_around(0), 0, green_row(0), width);
  for (int y = 0; y < height; ++y) {
    if (y + 1 < height) InterpolateGreenPixels(raw_around(y + 1), y + 1, green_row(y + 1), width);
    InterpolateRedAndBluePixels({raw_around(y), {y, height, green_row}}, y, rgb.Row(y), width);
  }
  return 0;
}

int saveRGB(const char* path, ConstRgb48 rgb) {
  File file(std::fopen(path, "wb"));
  const int32_t size[] = {rgb.width / 3, rgb.height};
  if (!file || !WriteAll(file, size, sizeof(size))) return EOF;
  for (int y = 0; y < rgb.height; ++y) {
    if (!WriteAll(file, rgb.Row(y), rgb.width * sizeof(uint16_t))) return EOF;
  }
  return std::fclose(file.release());
}

}  // namespace vxcam::superphoto
