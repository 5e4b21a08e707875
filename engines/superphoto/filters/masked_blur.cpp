/*
 * Blurs a picture by amounts read from a coarse map. For code 5, BlockGrid turns pixel positions
 * into map entries, MaskStrip stretches these over a strip, and the weights then gate the blurred
 * samples or mix them in. The code 7b functions share Blend7b, which looks up its mask pixel by
 * pixel. In the vertical passes `image` supplies the unblurred samples as well as taking the
 * result.
 */
#include "engines/superphoto/filters/masked_blur.h"

#include "engines/superphoto/filters/gauss.h"
#include "engines/superphoto/filters/mask_strip.h"
#include "engines/superphoto/filters/separable.h"

namespace vxcam::superphoto {
namespace {

// Which entry of the map governs a pixel.
class BlockGrid {
 public:
  // The side comes from the widths alone and serves for rows too. Widths of 650 and 40 give 16, so
  // pixel 649 falls in block 40, one past the map, and reads its edge. A map wider than the plane
  // gives 1.
  BlockGrid(ConstPlane plane, ConstPlane map)
      : side_(std::max(plane.width / std::max(map.width, 1), 1)) {}

  int Across(int index) const { return index / side_; }

  // In the direction of the blur, blocks start at the first pixel that has all its taps.
  int Along(int index, int extent) const {
    constexpr int kRadius = kGauss5.size() / 2;
    if (index < kRadius || index >= extent - kRadius) return Across(index);
    // With a side of 16, pixel 17 still belongs to block 0 and pixel 18 opens block 1, where plain
    // division would change at 16. The two pixels at either end keep plain division.
    return Across(kRadius) + Across(index - kRadius);
  }

 private:
  int side_;
};

void ReplaceWhereWeighted(const uint8_t* blur, const uint8_t* weights, uint8_t* __restrict row,
                          int count) {
  for (int i = 0; i < count; ++i) {
    if (weights[i]) row[i] = blur[i];
  }
}

void MixInBlur(Window<uint8_t, 5> window, const uint8_t* weights, uint8_t* __restrict row,
               int count) {
  // Weights must not exceed 16, which MaskStrip ensures. Weight 4 with blur 100 and sample 200
  // gives (400 + 2400) >> 4 = 175; weight 0 returns the sample exactly.
  for (int i = 0; i < count; ++i) row[i] = Mix(weights[i], Blur<kGauss5>(window, i), row[i]);
}

void Blend7b(ConstPlane source, Plane image, Plane detail, ConstPlane mask, Range columns,
             Range rows) {
  constexpr int kRadius = kGauss7b.size() / 2;
  for (int y = rows.first; y <= rows.last; ++y) {
    const auto window = VerticalWindow<kGauss7b.size()>(source, 0, y);
    uint8_t* const row = image.Row(y);
    if (y < kRadius || y >= source.height - kRadius) {
      for (int x = columns.first; x <= columns.last; ++x) {
        const uint8_t blur = Blur<kGauss7b, Rounding::kDown>(window, x);
        // Must come before the row is overwritten, as it needs the unblurred sample: 100 with a
        // blur of 90 stores 110 here.
        detail.At(x, y) = ClampToByte(2 * row[x] - blur);
        row[x] = blur;
      }
    } else {
      for (int x = columns.first; x <= columns.last; ++x) {
        const int blur = Blur<kGauss7b>(window, x);
        const int halves = HasSamples(mask) ? mask.ClampedAt(x / 2, y / 2) : 0;
        // An entry of 0 gives the blur, 2 the sample itself, and more than 2 sharpens, hence the
        // clamp: sample 100, blur 90 and entry 4 give 110.
        row[x] = ClampToByte(blur + (((row[x] - blur) * halves) >> 1));
      }
    }
  }
}

}  // namespace

void GaussFilterHorizontal5WithMask(ConstPlane source, Plane destination, ConstPlane map,
                                    int threads) {
  const BlockGrid grid(source, map);
  ForEachRange(source.height, threads, [&](Range rows) {
    ForEachStrip({0, source.width}, [&](Strip strip) {
      // Built inside the range's own call because it remembers the last stretched row, which
      // threads must not share. Rows of one block then reuse the weights.
      MaskStrip blocks(map, strip, [&](int x) { return grid.Along(x, source.width); });
      uint8_t blur[kMaxStripWidth];
      for (int y = rows.first; y <= rows.last; ++y) {
        BlurAlongRow<kGauss5>(source.Row(y), source.width, strip, blur);
        ReplaceWhereWeighted(blur, blocks.Weights(grid.Across(y)), destination.Row(y) + strip.x,
                             strip.width);
      }
    });
  });
}

void GaussFilterVertical5WithMask(ConstPlane source, Plane image, ConstPlane map, int threads) {
  const BlockGrid grid(source, map);
  ForEachRange(source.height, threads, [&](Range rows) {
    ForEachStrip({0, source.width}, [&](Strip strip) {
      MaskStrip blocks(map, strip, [&](int x) { return grid.Across(x); });
      for (int y = rows.first; y <= rows.last; ++y) {
        MixInBlur(VerticalWindow<5>(source, strip.x, y),
                  blocks.Weights(grid.Along(y, source.height)), image.Row(y) + strip.x,
                  strip.width);
      }
    });
  });
}

void vdGaussBlur5WithMask(Plane image, Plane scratch, ConstPlane map, int threads) {
  GaussFilterHorizontal5(image, scratch, threads);
  GaussFilterVertical5WithMask(scratch, image, map, threads);
}

void GaussBlendVertical7bWithMask(ConstPlane source, Plane image, Plane detail, ConstPlane mask,
                                  int threads) {
  ForEachRange(source.height, threads, [&](Range rows) {
    Blend7b(source, image, detail, mask, {0, source.width - 1}, rows);
  });
}

void vdGaussBlendVertical7bWithMask(ConstPlane source, Plane image, Plane detail, ConstPlane mask,
                                    Range columns) {
  Blend7b(source, image, detail, mask, columns, {0, source.height - 1});
}

}  // namespace vxcam::superphoto
