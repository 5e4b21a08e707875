// Reads each site of a mosaic from the lattice of its own colour.
#include "engines/superphoto/merge/bayer_samplers.h"

#include <tuple>

#include "engines/common/numeric.h"

namespace vxcam::superphoto::inline merge {
namespace {

// NaN gives 0.
float Within(float position, int size) {
  // The comparison is false for NaN, which std::clamp would let through to the casts to int.
  return position > 0 ? std::min(position, float(size - 1)) : 0;
}

// The nearest index of the same parity, and so of the same colour.
int OnLattice(int index, int size) {
  // With size 8, index 8 becomes 6 and 9 becomes 7. Below zero, -1 becomes 1 and -2 becomes 0.
  // Parity is lost only when the size is 1, where 0 is the one index left.
  if (index >= size) index = size - 1 - ((index - size + 1) & 1);
  return index >= 0 ? index : std::min(index & 1, size - 1);
}

uint16_t SiteAt(DeepPlane frame, int x, int y) {
  return frame.At(OnLattice(x, frame.width), OnLattice(y, frame.height));
}

// The square of one colour's lattice around a position.
struct Patch {
  // The corner (x, y) may lie outside the frame. The fractions, from 0 to 1, run along the
  // colour's kAcross and kDown, not along x and y.
  int x;
  int y;
  float fx;
  float fy;
};

// The greens are a lattice turned by 45 degrees.
struct Green {
  static constexpr FbPoint kAcross = {1, 1};
  static constexpr FbPoint kDown = {-1, 1};

  static Patch Around(float x, float y) {
    // Solves (x, y) = across * kAcross + down * kDown. Whole steps lead to p - d and p + d, whose
    // sum 2p is even, so the corner is always a green site.
    const float across = (x + y) / 2;
    const float down = (y - x) / 2;
    const int p = SaturateCast(across);
    // `across` is never negative, but `down` is wherever x exceeds y, and there truncation has to
    // be corrected to a floor. For (3, 1.5) across is 2.25 and down -0.75, so p = 2, d = -1, the
    // corner is (3, 1) and both fractions are 0.25.
    const int d = SaturateCast(down) - (down < float(SaturateCast(down)));
    return {p - d, p + d, across - float(p), down - float(d)};
  }
};

// The colour whose columns and rows have these parities.
template <int kOddX, int kOddY>
struct RedOrBlue {
  static constexpr FbPoint kAcross = {2, 0};
  static constexpr FbPoint kDown = {0, 2};

  static Patch Around(float x, float y) {
    // The last column of this parity at or before x. With kOddX = 1, 4.6 gives column 3 and
    // fraction 0.8, as sites of a colour lie two apart. 0.4 gives column -1, which SiteAt later
    // turns into 1.
    const int column = ((SaturateCast(x) + kOddX) & ~1) - kOddX;
    const int row = ((SaturateCast(y) + kOddY) & ~1) - kOddY;
    return {column, row, (x - float(column)) / 2, (y - float(row)) / 2};
  }
};

// Writes every second sample. Only the middle loop, which fetches, cannot run in vectors.
template <typename Colour>
void InterpolateColour(DeepPlane frame, const Track& track, float dx, float dy, uint16_t* samples) {
  // A block is two samples wide, so a strip holds at most this many, and `track.count` must not
  // exceed it.
  constexpr int kBlocks = kStripWidth / 2;
  constexpr FbPoint kCorners[] = {
      {0, 0},
      Colour::kAcross,
      Colour::kDown,
      {Colour::kAcross.x + Colour::kDown.x, Colour::kAcross.y + Colour::kDown.y}};
  const int count = track.count;
  int xs[kBlocks], ys[kBlocks];
  float fx[kBlocks], fy[kBlocks];
  uint16_t corners[4][kBlocks];

  for (int i = 0; i < count; ++i) {
    const Patch patch =
        Colour::Around(Within(track.x[i] + dx, frame.width), Within(track.y[i] + dy, frame.height));
    std::tie(xs[i], ys[i], fx[i], fy[i]) = std::tie(patch.x, patch.y, patch.fx, patch.fy);
  }
  for (int i = 0; i < count; ++i) {
    const int x = xs[i];
    const int y = ys[i];
    // One test serves both lattices: green reaches from x - 1 to x + 1, red and blue from x to x +
    // 2, and all of them two rows down.
    if (x >= 1 && x + 2 < frame.width && y >= 0 && y + 2 < frame.height) {
      for (int c = 0; c < 4; ++c) corners[c][i] = frame.At(x + kCorners[c].x, y + kCorners[c].y);
    } else {
      for (int c = 0; c < 4; ++c)
        corners[c][i] = SiteAt(frame, x + kCorners[c].x, y + kCorners[c].y);
    }
  }
  for (int i = 0; i < count; ++i) {
    corners[0][i] = uint16_t(BlendFixedPoint(corners[0][i], corners[1][i], corners[2][i],
                                             corners[3][i], Fractions::Of(fx[i], fy[i])));
  }
  for (int i = 0; i < count; ++i) samples[2 * i] = corners[0][i];
}

}  // namespace

void SampleMosaic(DeepPlane frame, Track& track, Destination to, float row_step,
                  uint16_t* samples) {
  // `x_step` spans a block of two pixels, so half of it leads to the block's right-hand site.
  const float column_step = track.x_step / 2;
  // Each call fills every other sample, and the two together fill the row. Upper rows alternate
  // green and the colour of odd columns, lower rows the colour of odd rows and green.
  if (to.row == 0) {
    InterpolateColour<Green>(frame, track, 0, 0, samples);
    InterpolateColour<RedOrBlue<1, 0>>(frame, track, column_step, 0, samples + 1);
  } else {
    InterpolateColour<RedOrBlue<0, 1>>(frame, track, 0, row_step, samples);
    InterpolateColour<Green>(frame, track, column_step, row_step, samples + 1);
  }
}

void SampleMosaicQuads(DeepPlane frame, Track& track, Destination to, uint16_t* samples) {
  for (int i = 0; i < track.count; ++i) {
    // Rounds to the start of the nearest quad: 4.9 gives 4 and 5 gives 6. At the right edge of 8
    // columns, 7 gives 8, and SiteAt brings sites 8 and 9 back to 6 and 7, the last quad.
    const int x = (SaturateCast(Within(track.x[i], frame.width)) + 1) & ~1;
    const int y = ((SaturateCast(Within(track.y[i], frame.height)) + 1) & ~1) + to.row;
    samples[2 * i] = SiteAt(frame, x, y);
    samples[2 * i + 1] = SiteAt(frame, x + 1, y);
  }
}

void SampleRgbAsMosaic(DeepPlane frame, Track& track, Destination to, uint16_t* samples) {
  constexpr int kChannels[2][2] = {{1, 0}, {2, 1}};  // by the parities of row and column
  const int width = frame.width / kRgbChannels;
  for (int i = 0; i < track.count; ++i) {
    track.Clamp(i, 0, float(width - 1), float(frame.height - 1));
    const int x = SaturateCast(track.x[i]);
    const int y = SaturateCast(track.y[i]);
    // The parities are those of the output pixel, not of the place read in the frame, so an area
    // may start on any column.
    const int channel = kChannels[to.y & 1][(to.x + i) & 1];
    const int left = x * kRgbChannels + channel;
    const int right = std::min(x + 1, width - 1) * kRgbChannels + channel;
    const uint16_t* upper = frame.Row(y);
    const uint16_t* lower = frame.ClampedRow(y + 1);
    samples[i] =
        uint16_t(BlendFixedPoint(upper[left], upper[right], lower[left], lower[right],
                                 Fractions::Of(track.x[i] - float(x), track.y[i] - float(y))));
  }
}

}  // namespace vxcam::superphoto::inline merge
