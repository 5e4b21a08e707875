#include "engines/superphoto/tone/maptable.h"

#include "engines/common/numeric.h"

namespace vxcam::superphoto {
namespace {

// Each of these shares of the dark samples goes to its level, given for 8 bits. The last level
// is also the brightest that counts as dark.
struct Anchor {
  float share;
  int level;
};
constexpr Anchor kAnchors[] = {{0.1f, 15}, {0.3f, 46}, {0.5f, 76}, {0.75f, 115}, {0.9995f, 153}};
constexpr int kAnchorCount = std::size(kAnchors);

constexpr float kClippingPenalty[kHighestToneLevel + 1] = {1024, 1024, 1024, 1024, 512, 512,
                                                           512,  256,  256,  128,  64};

using Bins = std::span<const int32_t>;

struct Knot {
  int in;
  int out;
};

// A polyline from the origin to white, whose output is then multiplied by the stretch.
struct Curve {
  std::array<Knot, kAnchorCount + 1> knots;
  float stretch;
};

// From no effect at level 0 to the full effect at 10.
class Strength {
 public:
  explicit Strength(int level) : share_(float(std::clamp(level, 0, kHighestToneLevel) * 0.1)) {}

  int Mix(int full, double none) const {
    return SaturateCast(share_ * float(full) + (1.0 - share_) * none);
  }

 private:
  float share_;
};

int PercentileWhitePoint(Bins bins) {
  const int bin = FirstBinPassing(bins, 0.9995 * SampleCount(bins));
  return bin < std::ssize(bins) ? bin : 0;
}

float StretchFor(int white_point, int levels, Strength strength) {
  const int top = levels - 1;
  if (white_point == top) return 1;
  return float(top) / float(strength.Mix(std::max(white_point, levels / 8), top));
}

// The lowest stretched level that holds more than `count` samples, or `limit` if that is lower.
int StretchedLevelPassing(Bins bins, float count, float stretch, int limit) {
  const int bin = FirstBinPassing(bins, count);
  int level = 0;
  while (level < limit && SaturateCast(float(level) * (1 / stretch)) < bin) ++level;
  return level;
}

// At full strength the knots are the anchors, none of them darkening. With less, the last one
// moves toward the diagonal and the others toward the line from the origin to it.
Curve FitCurve(Bins bins, int level, int white_point) {
  const int levels = int(bins.size()), scale = levels / 256;
  const Strength strength(level);
  Curve curve{.stretch = StretchFor(white_point, levels, strength)};

  const int dark_limit = kAnchors[kAnchorCount - 1].level * scale;
  const float dark_count = float(SampleCount(bins.first(dark_limit + 1)));
  for (int i = 0; i < kAnchorCount; ++i) {
    const int out = kAnchors[i].level * scale;
    const float count = dark_count * kAnchors[i].share;
    curve.knots[i] = {StretchedLevelPassing(bins, count, curve.stretch, out), out};
  }

  Knot& last = curve.knots[kAnchorCount - 1];
  last.in = strength.Mix(last.in, last.out);
  const Knot line = last;
  const float inverse_length2 = 1 / float(Square(line.in) + Square(line.out));
  for (Knot& knot : std::span(curve.knots).first(kAnchorCount)) {
    const int along = knot.in * line.in + knot.out * line.out;
    knot = {strength.Mix(knot.in, float(along * line.in) * inverse_length2),
            strength.Mix(knot.out, float(along * line.out) * inverse_length2)};
  }
  curve.knots.back() = {levels - 1, levels - 1};
  return curve;
}

struct Pen {
  float least_slope;
  float greatest_slope;
  bool steps_first;  // each entry takes the height at its end rather than at its start
};

// A segment starts where the one before ended, which is off its knot if the slope was limited.
template <typename Table>
Table Draw(const Curve& curve, Pen pen) {
  Table table;
  const int top = int(table.size()) - 1;
  float y = 0;
  for (int x = 0; const Knot knot : curve.knots) {
    if (knot.in <= x) continue;
    const float slope =
        std::clamp((float(knot.out) - y) / float(knot.in - x), pen.least_slope, pen.greatest_slope);
    for (; x < knot.in; ++x, y += slope)
      table[x] =
          std::clamp(SaturateCast((pen.steps_first ? y + slope : y) * curve.stretch), 0, top);
  }
  table[top] = top;
  return table;
}

int WhitePointOf(const Histogram& histogram, int level, WhitePoint kind) {
  switch (kind) {
    case WhitePoint::kNone:
      return 255;
    case WhitePoint::kPercentile:
      return PercentileWhitePoint(histogram);
    case WhitePoint::kBestTrade:
      return BestWhitePoint(histogram, level, 0);
    case WhitePoint::kLowest:
      break;
  }
  return 0;
}

}  // namespace

int BestWhitePoint(const Histogram& histogram, int level, int fallback) {
  constexpr int kLowestCandidate = 30;
  const float penalty = kClippingPenalty[std::clamp(level, 0, kHighestToneLevel)];
  int best = fallback;
  float best_score = 0;
  int64_t brightness_below = 0;
  for (int white = 0, clipped = SampleCount(histogram); white < 256; ++white) {
    clipped -= histogram[white];
    if (white >= kLowestCandidate) {
      const float score = 255 / float(white) * float(brightness_below) - penalty * float(clipped);
      if (score > best_score) {
        best_score = score;
        best = white;
      }
    }
    brightness_below += int64_t{white} * histogram[white];
  }
  return best;
}

Lut getHDRilluminationMaptable(int level, WhitePoint white_point, const Histogram& histogram) {
  const Curve curve = FitCurve(histogram, level, WhitePointOf(histogram, level, white_point));
  return Draw<Lut>(curve, {.least_slope = 0.1f, .greatest_slope = 5 / curve.stretch});
}

Lut vdBuildIlluminationMaptable(int level, ConstPlane luma, WhitePoint white_point) {
  return getHDRilluminationMaptable(level, white_point, getHist(luma));
}

BayerMaptable getMaptable2Bayer(int level, PlaneView<const uint16_t> mosaic) {
  std::array<int32_t, 1024> bins{};
  CountGrid(mosaic, 16, 16, bins, [](int sample) { return std::min(sample, 1023); });
  return Draw<BayerMaptable>(FitCurve(bins, level, PercentileWhitePoint(bins)),
                             {-INFINITY, INFINITY, true});
}

}  // namespace vxcam::superphoto
