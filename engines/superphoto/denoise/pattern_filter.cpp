#include "engines/superphoto/denoise/pattern_filter.h"

#include <algorithm>
#include <optional>
#include <random>

#include "engines/superphoto/denoise/shuffle.h"
#include "engines/superphoto/filters/mask_strip.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/runtime/parallel.h"

namespace vxcam::superphoto {
namespace {

// Past the last pattern the walk restarts at pattern 0, 4, 16 or 20, a draw masked to these bits:
// the restart varies without a division, and each run from it is at least 29 patterns long.
constexpr int kRestartPatternBits = 0b10100;
static_assert(kRestartPatternBits < kPatternCount);
constexpr float kMostShare = 0.5f;
constexpr float kBoost = 1.75f;  // of a share, for bytes that are not faint
constexpr float kAllMapped = 1.0f;

// A mask byte's strength is byte / kFullStrengthByte. The masked filter and the weighted filter's
// bands make their shares from it.
constexpr int kFullStrengthByte = 127;

// kPatternCount patterns, one after the other.
HeapArray<Offset> DrawPatterns(TapWindow window) {
  const auto for_each_point = [window](const auto& body) {
    window.Around(0, 0).ForEach(
        [&](int x, int y) {
          if (x != 0 || y != 0) body(x, y);
        },
        window.step);
  };
  int64_t length = 0;
  for_each_point([&](int, int) { ++length; });
  HeapArray<Offset> patterns = NewArray<Offset>(kPatternCount * length);

  std::minstd_rand random(Scramble(window.step));
  const auto jittered = [&](int position, int radius) {
    const int jitter = int(random() % (2 * window.step - 1)) + 1 - window.step;
    return std::clamp(position + jitter, -radius, radius);
  };
  for (Offset* next = patterns.begin(); next != patterns.end();) {
    for_each_point([&](int x, int y) {
      *next++ = {jittered(x, window.radius_x), jittered(y, window.radius_y)};
    });
  }
  return patterns;
}

// A pixel takes `filtered` times the gain of its filtered value, and `mapped` of that value through
// the output map. Without shares it is skipped.
struct Shares {
  float filtered;
  float mapped;
};
using ShareAt = FunctionRef<std::optional<Shares>(int x, int y)>;

// The two-row filters take twice as much of the map as of the gain, up to all of it: more would
// push the pixel past the map's own value.
constexpr Shares Doubled(float share) { return {share, std::min(2 * share, kAllMapped)}; }

// How a pixel's value becomes its output: `gain` of the way to the filtered mean, then `mapped` of
// the way to the output map's value.
class PixelBlend {
 public:
  PixelBlend(float mean, Shares shares, float gain, const OutputMap& map)
      : mean_(mean), gain_(shares.filtered * gain), mapped_(shares.mapped), map_(map) {}

  float gain() const { return gain_; }
  float Smoothed(int pixel) const { return gain_ * mean_ + (1 - gain_) * float(pixel); }
  float Mapped(float value) const {
    return value * (1 - mapped_) + float(map_[SaturateCast<uint8_t>(value)]) * mapped_;
  }

 private:
  float mean_;
  float gain_;
  float mapped_;
  const OutputMap& map_;
};

class Patterns {
 public:
  explicit Patterns(const PatternFilter& filter)
      : filter_(filter), offsets_(DrawPatterns(filter.window)) {}

  explicit operator bool() const { return bool(offsets_); }

  // The pixels of `rows_together` rows that lie above one another share a pattern and a share.
  void Filter(Region region, int rows_together, ShareAt share_at) const {
    region = region.Within(filter_.source.bounds());
    for (int top = region.y0; top < region.y1; top += rows_together) {
      uint32_t random = Scramble(top);
      int pattern = int(random % kPatternCount);
      for (int x = region.x0; x < region.x1; ++x) {
        const std::optional<Shares> shares = share_at(x, top);
        if (!shares) continue;
        if (++pattern == kPatternCount) pattern = (random = Scramble(random)) & kRestartPatternBits;
        for (int y = top; y < std::min(top + rows_together, region.y1); ++y) {
          const PixelBlend blend(float(Mean(x, y, pattern)), *shares, filter_.gain, filter_.map);
          Store(x, y, blend);
          if (!filter_.keep_neighbours && x >= 2) SmoothLeftNeighbour(x, y, blend);
        }
      }
    }
  }

 private:
  int Mean(int x, int y, int pattern) const {
    const ConstPlane source = filter_.source;
    const int length = offsets_.size() / kPatternCount;
    const int centre = source.At(x, y);
    WeightedMean<int64_t> mean;
    mean.Add(centre, kLevelWeightTop);
    for (const Offset tap : offsets_.span().subspan(pattern * length, length)) {
      if (!source.Contains(x + tap.x, y + tap.y)) continue;
      const int sample = source.At(x + tap.x, y + tap.y);
      mean.Add(sample, filter_.weights[sample - centre]);
    }
    return int(mean.sum / mean.weight);
  }

  void Store(int x, int y, const PixelBlend& blend) const {
    filter_.destination.At(x, y) =
        SaturateCast<uint8_t>(blend.Mapped(blend.Smoothed(filter_.source.At(x, y))));
  }

  // Rewrites the pixel on the left: its value smoothed toward this pixel's mean and mapped, then
  // `gain` of the way to the mean of its two written neighbours.
  void SmoothLeftNeighbour(int x, int y, const PixelBlend& blend) const {
    const uint8_t* const in = filter_.source.Row(y);
    uint8_t* const out = filter_.destination.Row(y);
    const float gain = blend.gain();
    out[x - 1] =
        SaturateCast<uint8_t>(blend.Mapped(std::trunc(blend.Smoothed(in[x - 1]))) * (1 - gain) +
                              gain / 2 * float(out[x - 2] + out[x]));
  }

  const PatternFilter& filter_;
  const HeapArray<Offset> offsets_;
};

// The strips stop short of the picture's last row and column.
std::array<Region, 4> Strips(const PatternFilter& filter) {
  const FbRect picture = filter.source.bounds();
  const Region region = filter.region.Within({0, 0, picture.width - 1, picture.height - 1});
  return EdgeStrips(region, picture, filter.window);
}

// The rest of the region, where no window passes the picture's edges. It starts on the top strip's
// last row and the left strip's last column and ends on the right strip's first column, each a
// radius from the picture's edge, so that no row or column lies unfiltered between it and a strip.
// Toward the bottom it stops at the region's end or a radius from the picture's edge, and the
// bottom strip reaches up to it from below.
Region Interior(const PatternFilter& filter) {
  const int radius_y = filter.window.radius_y, radius_x = filter.window.radius_x;
  const FbRect picture = filter.source.bounds();
  const Region region = filter.region.Within(picture);
  return {std::max(region.x0, radius_x), std::max(region.y0, radius_y),
          std::min(region.x1, picture.width - radius_x),
          std::min(region.y1, picture.height - radius_y)};
}

int MaskOverRegion(const PatternFilter& filter, int x, int y) {
  const auto index = [](int position, int first, int end, int mask_extent) {
    const float scale = float(mask_extent - 1) / std::max(float(end) - float(first), 1.0f);
    return SaturateCast((float(position) - float(first)) * scale + 0.5f);
  };
  const Region& region = filter.region;
  return filter.mask.ClampedAt(index(x, region.x0, region.x1, filter.mask.width),
                               index(y, region.y0, region.y1, filter.mask.height));
}

std::optional<int> MapIndex(FactorMap::Coordinate axis, int count, int x, int y) {
  const float distance = std::abs(axis.per_x * float(x) + axis.per_y * float(y) + axis.offset);
  if (!(distance <= axis.extent)) return {};
  return std::min(SaturateCast(0.5f + float(count) / axis.extent * distance), count - 1);
}

// What a band of the factor map's rows makes of a mask byte's share, the factor times its strength.
enum class ShareRule {
  kBoosted,    // kBoost times it, up to kMostShare
  kPlain,      // as it is
  kFadingIn,   // times a ramp that rises to 1 over the kFadeRows before the boosted band
  kFadingOut,  // times a ramp that falls from 1 to 0 over the kFadeRows after it
  kHalved,     // times a half
};

// The map's rows in bands, from its first. Bytes below kFaintByte take the band's faint rule: only
// the middle band boosts them, they fade away over kFadeRows on either side of it, after the fade
// that follows it they keep half, and before the fade that leads into it they take nothing.
struct ShareBand {
  int last_row;
  ShareRule strong;
  ShareRule faint;
};
constexpr int kFaintByte = 13;
constexpr int kBoostedFirst = 140;
constexpr int kBoostedLast = 210;
constexpr int kFadeRows = 20;
constexpr float kFadePerRow = 1.0f / kFadeRows;
static_assert(kFadePerRow == 0.05f);  // the ramps' products are pinned with this float
constexpr ShareBand kShareBands[] = {
    {kBoostedFirst - 1, ShareRule::kBoosted, ShareRule::kFadingIn},
    {kBoostedLast, ShareRule::kBoosted, ShareRule::kBoosted},
    {kBoostedLast + kFadeRows, ShareRule::kPlain, ShareRule::kFadingOut},
    {FactorMap::kRows - 1, ShareRule::kPlain, ShareRule::kHalved},
};

const ShareBand& BandOf(int map_row) {
  for (const ShareBand& band : kShareBands) {
    if (map_row <= band.last_row) return band;
  }
  return std::end(kShareBands)[-1];
}

// Each product keeps its order: another would move the last bit of some shares.
float MappedShare(float factor, int map_row, int mask_byte) {
  const float strength = float(mask_byte) * (1.0f / kFullStrengthByte);
  const ShareBand& band = BandOf(map_row);
  switch (mask_byte < kFaintByte ? band.faint : band.strong) {
    case ShareRule::kBoosted:
      return std::min(kBoost * factor * strength, kMostShare);
    case ShareRule::kPlain:
      return factor * strength;
    case ShareRule::kFadingIn: {
      const float ramp = float(map_row - (kBoostedFirst - kFadeRows)) * kFadePerRow;
      return factor * strength * std::clamp(ramp, 0.0f, 1.0f);
    }
    case ShareRule::kFadingOut:
      return factor * (float(kBoostedLast + kFadeRows - map_row) * kFadePerRow) * strength;
    case ShareRule::kHalved:
      return factor * 0.5f * strength;
  }
  return 0;
}

// The masked filter boosts the filtered share from this byte on. It draws the faint line one byte
// lower than the weighted filter's bands, whose faint bytes lie below kFaintByte.
constexpr int kFaintestBoostedByte = 12;

// The range filter's share grows by this for each level of its mask byte, 1 / 200: from byte 100 on
// the pixel is all mapped, and at 200 it takes the whole gain.
constexpr float kRangeSharePerByte = 0.005f;

}  // namespace

bool vdMaskedPatternFilter(const PatternFilter& filter, int threads) {
  if (!HasSamples(filter.mask)) return true;
  const Patterns patterns(filter);
  if (!patterns) return false;
  const MaskScale mask_index(filter.mask.height, filter.source.height);
  const auto share_at = [&](int x, int y) -> std::optional<Shares> {
    const int byte = filter.mask.ClampedAt(mask_index(x), mask_index(y));
    if (byte == 0) return {};
    // The share is half the byte's strength, boosted from kFaintestBoostedByte on. The mapped
    // share is twice that, the strength itself, until the pixel is all mapped at kFullStrengthByte:
    // beyond that it would push the pixel past the map's value.
    const float share = float(byte) / (2 * kFullStrengthByte);
    return Shares{byte >= kFaintestBoostedByte ? std::min(kBoost * share, kMostShare) : share,
                  std::min(2 * share, kAllMapped)};
  };
  for (const Region strip : Strips(filter)) patterns.Filter(strip, 1, share_at);
  const Region inner = Interior(filter);
  if (inner.y1 <= inner.y0) return true;
  ForEachRange(inner.y1 - inner.y0, threads, [&](Range rows) {
    patterns.Filter({inner.x0, inner.y0 + rows.first, inner.x1, inner.y0 + rows.last + 1}, 1,
                    share_at);
  });
  return true;
}

bool vdPatternRangeFilter(const PatternFilter& filter) {
  if (!HasSamples(filter.mask)) return true;
  const Patterns patterns(filter);
  if (!patterns) return false;
  const auto share_at = [&](int x, int y) -> std::optional<Shares> {
    const int byte = MaskOverRegion(filter, x, y);
    if (byte == 0) return {};
    return Doubled(float(byte) * kRangeSharePerByte);
  };
  for (const Region strip : Strips(filter)) patterns.Filter(strip, 2, share_at);
  patterns.Filter(Interior(filter), 2, share_at);
  return true;
}

bool vdWeightedPatternRangeFilter_impl(const PatternFilter& filter, const FactorMap& map) {
  if (!HasSamples(filter.mask)) return true;
  const Patterns patterns(filter);
  if (!patterns) return false;
  patterns.Filter(filter.region, 2, [&](int x, int y) -> std::optional<Shares> {
    const int byte = MaskOverRegion(filter, x, y);
    const std::optional<int> row = MapIndex(map.row, FactorMap::kRows, x, y);
    const std::optional<int> column = MapIndex(map.column, FactorMap::kColumns, x, y);
    if (byte == 0 || !row || !column) return {};
    const float factor = map.factors.ClampedAt(*column, *row);
    if (factor == 0) return {};
    return Doubled(MappedShare(factor, *row, byte));
  });
  return true;
}

}  // namespace vxcam::superphoto
