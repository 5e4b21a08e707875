/*
 * Weighs the dark frame against the light one and blends both into the light frame. Faces and luma
 * first give a small weight map; deghosting then runs on both frames with that map, and last each
 * frame's levels are stretched and blended strip by strip. The order matters: the dark histogram
 * is taken anew after deghosting, while the light one is carried over from before it. A failed
 * step ends the merge with its status.
 */
#include "engines/hdr/merge.h"

#include "engines/hdr/deghost.h"
#include "engines/hdr/frame.h"
#include "engines/hdr/kernels.h"
#include "engines/hdr/merge_map.h"
#include "platform/trace.h"

namespace vxcam::hdr {
namespace {

constexpr int kMergeMapWork = 12;
constexpr int kToneMergeWork = 13;

// Spreads a frame's levels, but for the darkest 0.05 % and the brightest 0.2 %, over the whole
// range. A flat frame has no such stretch.
std::optional<LevelStretch> StretchOf(const LumaHistogram& luma) {
  // Computed in 64 bits, as 20 times the count may pass 32 bits. A count of 1,000,000 gives limits
  // of 500 and 2000.
  const uint32_t darkest = 5 * uint64_t{luma.nominal_count} / 10000;
  const uint32_t brightest = 20 * uint64_t{luma.nominal_count} / 10000;
  int low = 0, high = 255;
  // With a limit of 500 and bins of 300, 150 and 100, the running count reaches 550 at level 2, so
  // `low` is 2.
  for (uint32_t count = 0; low < 255 && (count += luma.bins[low]) <= darkest;) ++low;
  // Stops at `low`, so an empty or flat histogram ends with both equal.
  for (uint32_t count = 0; high > low && (count += luma.bins[high]) <= brightest;) --high;
  if (high == low) return std::nullopt;
  return LevelStretch(low, high);
}

FbStatus HdrLutBlend(FbHeap* heap, const FbImage& light, LevelStretch light_stretch,
                     const FbImage& dark, LevelStretch dark_stretch, SmallMap merge_map) {
  const TraceScope trace(__func__);
  return HdrRunBands(heap, {0, 0, light.width, light.height}, merge_map,
                     [&](FbRect strip, ConstPlane weights) {
                       HdrStretchAndBlend(CropImage(light, strip), light_stretch,
                                          CropImage(dark, strip), dark_stretch, weights);
                     });
}

}  // namespace

FbStatus ApplyHdr(HdrStageContext& context, const FbImage& dark, const FbImage& light,
                  FaceList* faces) {
  const TraceScope trace(__func__);
  if (!IsWorkingFormat(light.format)) return kHdrBadFormat;
  const auto find_faces = [&](const FbImage& frame) {
    // Without a searcher the lists stay empty and luma alone sets the weights.
    return context.face_search ? context.face_search->HdrFaceSearch(frame) : FaceList{};
  };
  // The dark frame's faces only matter as rivals of the light frame's.
  *faces = find_faces(light);
  const OwnedPlane weights =
      crtMergeMap(context, light, faces->count ? find_faces(dark) : FaceList{}, *faces);
  if (!weights) return kFbNoMemory;
  const SmallMap merge_map = {weights.view(), context.scale_shift};
  if (FbStatus status = context.progress.Advance(kMergeMapWork)) return status;

  const Exposure lighter = {light, HdrLumaHistogram(light)};
  if (FbStatus status = AlgDeghost(context, {dark, HdrLumaHistogram(dark)}, lighter, merge_map))
    return status;

  const std::optional<LevelStretch> dark_stretch = StretchOf(HdrLumaHistogram(dark));
  const std::optional<LevelStretch> light_stretch = StretchOf(lighter.luma);
  if (!dark_stretch || !light_stretch) return kHdrNoToneRange;
  if (FbStatus status =
          HdrLutBlend(context.heap, light, *light_stretch, dark, *dark_stretch, merge_map))
    return status;
  return context.progress.Advance(kToneMergeWork);
}

}  // namespace vxcam::hdr
