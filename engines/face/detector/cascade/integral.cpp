// Builds integral images row by row.
#include "engines/face/detector/cascade/integral.h"

#include "engines/common/numeric.h"

namespace vxcam::face {
namespace {

// Builds each row from a running sum along it plus the finished row above, so rows must be filled
// from top to bottom. The public builders choose plain or squared levels through IntegrateToned,
// which also settles whether a tone table applies before any pixel is read. Both kinds of image
// therefore share this one loop.
template <typename Term>
void Integrate(ConstPlane source, IntegralPlane integral, int shift, FbRect region,
               bool continue_above, Term term) {
  for (int y = region.y; y < Bottom(region); ++y) {
    const uint8_t* __restrict pixels = source.Row(y) + region.x;
    uint32_t* __restrict row = integral.Row(y) + region.x;
    uint32_t running = 0;
    // Only a fresh region may begin on row 0; a continued one reads the row above, which must
    // already hold the same kind of sums over these columns.
    if (y == region.y && !continue_above) {
      for (int x = 0; x < region.width; ++x) row[x] = (running += term(pixels[x])) >> shift;
    } else {
      const uint32_t* above = row - integral.stride;
      // Shifting the running sum, not each term, keeps small squares: 9, 9, 9 at shift 4 give 0,
      // 1, 1 instead of three zeros. The running sum must not wrap before a nonzero shift, which
      // at level 255 allows 66051 pixels in a row.
      for (int x = 0; x < region.width; ++x)
        row[x] = above[x] + ((running += term(pixels[x])) >> shift);
    }
  }
}

template <bool kSquared>
void IntegrateToned(ConstPlane source, IntegralPlane integral, int shift, const FdToneTable* tone,
                    FbRect region, bool continue_above) {
  const auto term = [](uint32_t level) { return kSquared ? Square(level) : level; };
  if (tone) {
    Integrate(source, integral, shift, region, continue_above,
              [=](uint8_t level) { return term((*tone)[level]); });
  } else {
    Integrate(source, integral, shift, region, continue_above, term);
  }
}

}  // namespace

void FdIntegralImage(ConstPlane source, IntegralPlane sums, const FdToneTable* tone, FbRect region,
                     bool continue_above) {
  IntegrateToned<false>(source, sums, 0, tone, region, continue_above);
}

void FdIntegralSquares(ConstPlane source, IntegralPlane squares, int shift, const FdToneTable* tone,
                       FbRect region, bool continue_above) {
  IntegrateToned<true>(source, squares, shift, tone, region, continue_above);
}

void FdIntegralSumsSquares(ConstPlane source, IntegralPlane sums, IntegralPlane squares, int shift,
                           const FdToneTable* tone, FbRect region) {
  // Both calls take the same tone and region, so the two images describe the same pixels, and both
  // start afresh.
  FdIntegralImage(source, sums, tone, region);
  FdIntegralSquares(source, squares, shift, tone, region);
}

}  // namespace vxcam::face
