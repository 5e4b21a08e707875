// Area averaging in one pass over the source, at two precisions.
#include "engines/face/landmarks/area_shrink.h"

#include "engines/common/numeric.h"

namespace vxcam::face::landmarks {
namespace {

// The source pixels that one shrunk pixel spans, in units of 2^-bits.
constexpr int Span(int source, int shrunk, int bits) {
  return int((int64_t{source} << bits) / shrunk);
}

// Exact sums with coverage in 1/256 pixel, for factors up to about 16.
struct FineMean {
  static constexpr int kBits = 8;

  uint64_t WholeRow(uint32_t sum) const { return uint64_t{sum} << kBits; }
  uint64_t PartOfRow(uint32_t sum, int part) const { return uint64_t{sum} * part; }
  uint8_t Finish(uint64_t total) const { return uint8_t((reciprocal_area * total) >> 32); }

  uint32_t reciprocal_area;
};

// Coverage in 1/64 pixel; each row's sum is turned into a mean at once.
struct CoarseMean {
  static constexpr int kBits = 6;

  uint64_t WholeRow(uint32_t sum) const { return RoundShift(x_factor_q12 * sum, 12 + kBits); }
  uint64_t PartOfRow(uint32_t sum, int part) const {
    return DivideRoundingUp(WholeRow(sum) * part, 1 << kBits);
  }
  uint8_t Finish(uint64_t total) const {
    return ClampToByte(int(RoundShift(y_factor_q12 * total, 12)));
  }

  uint32_t x_factor_q12;
  uint32_t y_factor_q12;
};

// Sums a row over `count` spans; a pixel on the border between two is shared out.
template <int kBits>
void SumSpans(const uint8_t* row, int span, uint32_t* sums, int count) {
  uint32_t carry = 0;
  int excess = 0;
  for (int x = 0; x < count; ++x) {
    const int pixels = DivideRoundingUp(span - excess, 1 << kBits);
    uint32_t sum = 0;
    for (int i = 0; i < pixels; ++i) sum += *row++;
    excess += (pixels << kBits) - span;
    const uint32_t beyond = excess * row[-1];
    sums[x] = carry + (sum << kBits) - beyond;
    carry = beyond;
  }
}

template <typename Mean>
void Shrink(ConstPlane source, Plane shrunk, Mean mean) {
  const int x_span = Span(source.width, shrunk.width, Mean::kBits);
  const int y_span = Span(source.height, shrunk.height, Mean::kBits);
  uint64_t totals[kMaxShrunkWidth] = {};
  uint32_t sums[kMaxShrunkWidth];
  int missing = y_span;  // of the shrunk row's height
  for (int source_y = 0, y = 0; y < shrunk.height; ++source_y) {
    SumSpans<Mean::kBits>(source.Row(source_y), x_span, sums, shrunk.width);
    for (int x = 0; x < shrunk.width; ++x) totals[x] += mean.WholeRow(sums[x]);
    missing -= 1 << Mean::kBits;
    if (missing > 0) continue;

    uint8_t* row = shrunk.Row(y++);
    for (int x = 0; x < shrunk.width; ++x) {
      const uint64_t beyond = mean.PartOfRow(sums[x], -missing);
      row[x] = mean.Finish(totals[x] - beyond);
      totals[x] = beyond;
    }
    missing += y_span;
  }
}

}  // namespace

void ShrinkByArea(ConstPlane source, Plane shrunk) {
  const int y_span = Span(source.height, shrunk.height, FineMean::kBits);
  const int64_t area_q16 = int64_t{Span(source.width, shrunk.width, FineMean::kBits)} * y_span;
  if (y_span > kOneQ8 && area_q16 >> 16 <= 257) {
    Shrink(source, shrunk, FineMean{uint32_t((int64_t{1} << 32) / area_q16)});
  } else {
    Shrink(source, shrunk,
           CoarseMean{uint32_t((shrunk.width << 12) / source.width),
                      uint32_t((shrunk.height << 12) / source.height)});
  }
}

}  // namespace vxcam::face::landmarks
