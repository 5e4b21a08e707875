#include "engines/hdr/ghost_marks.h"

#include "engines/common/monotone_curve.h"
#include "engines/common/simd.h"

namespace vxcam::hdr {
namespace {

constexpr int kGhostThreshold = 9;  // levels

// By merge weight: where the light frame is clipped it has nothing to offer, ghost or not.
constexpr CurvePoint kGhostWeightPoints[] = {{151, 255}, {152, 254}, {160, 231}, {176, 130},
                                             {192, 44},  {208, 9},   {224, 1},   {229, 0}};
constexpr Curve HdrGhostWeightCurve = CurveTable<uint8_t>(kGhostWeightPoints);

// The weight curve is flat, at full strength, up to this weight, and 0 from the next.
constexpr int kLastFullGhostWeight = [] {
  int weight = 0;
  while (HdrGhostWeightCurve[weight + 1] == 255) ++weight;
  return weight;
}();
constexpr int kFirstNoGhostWeight = [] {
  int weight = 255;
  while (HdrGhostWeightCurve[weight - 1] == 0) --weight;
  return weight;
}();

namespace hn = simd::hn;
using Chunk = hn::FixedTag<uint8_t, 16>;
constexpr int kChunkPixels = int(hn::MaxLanes(Chunk()));

// One vector of marks. Where its merge weights all lie on a flat stretch of the weight curve the
// chunk takes that value without a look-up, and where that value is 0 it needs no match either:
// only the look-ups that can change a mark are made, each in a loop of its own.
void MarkLumaChunk(const uint8_t* dark, const uint8_t* light, const Curve& to_light,
                   const uint8_t* weights, uint8_t* ghosts) {
  const Chunk bytes;
  const auto weight = hn::LoadU(bytes, weights);
  if (hn::AllTrue(bytes, hn::Gt(weight, hn::Set(bytes, kFirstNoGhostWeight - 1)))) {
    hn::StoreU(hn::Zero(bytes), bytes, ghosts);
    return;
  }
  alignas(16) uint8_t looked_up[kChunkPixels];
  auto strength = hn::Set(bytes, 255);
  if (!hn::AllTrue(bytes, hn::Lt(weight, hn::Set(bytes, kLastFullGhostWeight + 1)))) {
    for (int i = 0; i < kChunkPixels; ++i) looked_up[i] = HdrGhostWeightCurve[weights[i]];
    strength = hn::Load(bytes, looked_up);
  }
  for (int i = 0; i < kChunkPixels; ++i) looked_up[i] = to_light[dark[i]];
  const auto matched = hn::Load(bytes, looked_up);
  const auto level = hn::LoadU(bytes, light);
  const auto difference = hn::Sub(hn::Max(level, matched), hn::Min(level, matched));
  const auto differs = hn::Gt(difference, hn::Set(bytes, kGhostThreshold));
  hn::StoreU(hn::IfThenElseZero(differs, strength), bytes, ghosts);
}

// The mark of one pixel.
uint8_t Mark(uint8_t dark, uint8_t light, const Curve& to_light, uint8_t weight) {
  // Noise makes this unpredictable, so it is a mask and not a branch.
  const int differs = unsigned(light - to_light[dark] + kGhostThreshold) > 2 * kGhostThreshold;
  return HdrGhostWeightCurve[weight] & -differs;
}

}  // namespace

template <bool kFirst>
void HdrGhostBand(Channel dark, Channel light, const Curve& to_light, ConstPlane weights,
                  Plane ghosts) {
  for (int y = 0; y < ghosts.height; ++y) {
    const uint8_t* dark_row = dark.Row(y);
    const uint8_t* light_row = light.Row(y);
    const uint8_t* weight = weights.Row(y);
    uint8_t* __restrict ghost = ghosts.Row(y);
    for (int x = 0, at = 0; x < ghosts.width; ++x, at += dark.step) {
      const uint8_t mark = Mark(dark_row[at], light_row[at], to_light, weight[x]);
      ghost[x] = kFirst ? mark : ghost[x] | mark;
    }
  }
}

template void HdrGhostBand<true>(Channel, Channel, const Curve&, ConstPlane, Plane);
template void HdrGhostBand<false>(Channel, Channel, const Curve&, ConstPlane, Plane);

void HdrMarkLumaRow(const uint8_t* dark, const uint8_t* light, const Curve& to_light,
                    const uint8_t* weights, uint8_t* ghosts, int width) {
  const int chunked = simd::WholeVectors(width, kChunkPixels);
  for (int x = 0; x < chunked; x += kChunkPixels)
    MarkLumaChunk(dark + x, light + x, to_light, weights + x, ghosts + x);
  for (int x = chunked; x < width; ++x) ghosts[x] = Mark(dark[x], light[x], to_light, weights[x]);
}

}  // namespace vxcam::hdr
