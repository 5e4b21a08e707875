// Fetching is kept apart from arithmetic, so that the arithmetic runs in vectors.
#include "engines/superphoto/merge/samplers.h"

#include <cstring>

namespace vxcam::superphoto {
namespace {

// Copies the patch of kColumns x kRows pixels at each truncated position: row r of patch i goes to
// rows[r] + i * kColumns.
template <int kColumns, int kRows>
void Gather(ConstPlane frame, Track& track, std::array<uint8_t*, kRows> rows) {
  const auto gather_at_edge = [&](int i) {
    track.Clamp(i, 0, float(frame.width - 1), float(frame.height - 1));
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c)
        rows[r][i * kColumns + c] = frame.ClampedAt(int(track.x[i]) + c, int(track.y[i]) + r);
    }
  };
  const Range inside = track.Inside(frame.width - kColumns + 1, frame.height - kRows + 1);
  for (int i = 0; i < inside.first; ++i) gather_at_edge(i);
  for (int i = inside.last + 1; i < track.count; ++i) gather_at_edge(i);

  alignas(16) int offsets[kStripWidth];
  for (int i = inside.first; i <= inside.last; ++i)
    offsets[i] = int(track.y[i]) * frame.stride + int(track.x[i]);
  for (int r = 0; r < kRows; ++r) {
    const uint8_t* __restrict from = frame.data + (inside.empty() ? 0 : r * frame.stride);
    uint8_t* __restrict to = rows[r];
#pragma GCC unroll 8
    for (int i = inside.first; i <= inside.last; ++i)
      std::memcpy(to + i * kColumns, from + offsets[i], kColumns);
  }
}

template <auto kBlend>
void Interpolate(ConstPlane frame, Track& track, uint8_t* __restrict samples) {
  alignas(16) uint8_t upper[2 * kStripWidth];
  alignas(16) uint8_t lower[2 * kStripWidth];
  Gather<2, 2>(frame, track, {upper, lower});
  const auto fraction = [](float position) { return position - float(int(position)); };
  const int count = track.count;
  for (int i = 0; i < count; ++i) {
    samples[i] = uint8_t(kBlend(upper[2 * i], upper[2 * i + 1], lower[2 * i], lower[2 * i + 1],
                                fraction(track.x[i]), fraction(track.y[i])));
  }
}

}  // namespace

void SamplePixels(ConstPlane frame, Track& track, Destination, uint8_t* samples) {
  Gather<1, 1>(frame, track, {samples});
}

void SamplePairs(ConstPlane frame, Track& track, Destination, uint8_t* samples) {
  Gather<2, 1>(frame, track, {samples});
}

void SampleQuads(ConstPlane frame, Track& track, Destination to, uint8_t* samples) {
  for (int i = 0; i < track.count; ++i) {
    track.Clamp(i, 0, float(frame.width - 1), float(frame.height - 1));
    const int x = int(track.x[i]) & ~1;
    const int y = (int(track.y[i]) & ~1) + to.row;
    samples[2 * i] = frame.ClampedAt(x, y);
    samples[2 * i + 1] = frame.ClampedAt(x + 1, y);
  }
}

void SampleFixedPoint(ConstPlane frame, Track& track, Destination, uint8_t* samples) {
  Interpolate<BlendFixedPoint>(frame, track, samples);
}

void SampleFloat(ConstPlane frame, Track& track, Destination, uint8_t* samples) {
  Interpolate<BlendFloat>(frame, track, samples);
}

}  // namespace vxcam::superphoto
