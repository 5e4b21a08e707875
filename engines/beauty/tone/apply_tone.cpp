// Brightens a picture, its face more than the rest, and corrects its colour.
#include <numeric>

#include "engines/beauty/image/box_filter.h"
#include "engines/beauty/image/cell_walker.h"
#include "engines/beauty/image/jobs.h"
#include "engines/beauty/image/tone_curves.h"
#include "engines/beauty/image/tone_rows.h"
#include "engines/beauty/tone/color_gains.h"
#include "engines/beauty/tone/samples.h"
#include "engines/beauty/tone/tone.h"

namespace vxcam::beauty {
namespace {

constexpr int kMaskSide = 640;
// Even, so that no two jobs share a chroma row where one serves two rows of luma.
constexpr int kRowsPerJob = 100;

struct Correction {
  ByteTable background;
  ByteTable face;
  // Indexed by the sum of a pixel's three channels, which spares the lookup a division by 3.
  std::array<int32_t, kChannelSums> gains_by_sum[3];
};

FbStatus PlanBrightness(const ToneSamples& samples, int level, Correction& correction) {
  // Identity tables leave the levels alone and save the histograms, while PlanColor can still run
  // on them.
  if (level == 0) {
    std::iota(correction.face.begin(), correction.face.end(), 0);
    correction.background = correction.face;
    return kFbOk;
  }
  ToneCurves curves;
  if (FbStatus status = FbToneCurvesFromHistogram(*samples.picture, *samples.face, &curves))
    return status;
  // The background gets the mild curve and the face the strong one, each stretched between its own
  // dark and white points.
  correction.background = FbLevelLutPair(curves.mild, curves.dark, curves.white, curves.clipped);
  correction.face =
      FbLevelLutPair(curves.strong, curves.face_dark, curves.face_white, curves.clipped);
  return kFbOk;
}

// The colour is judged on the face as it will look once it is brightened.
void PlanColor(const FbImage& face, int brightness, Correction& correction) {
  // Mixes the face's curve with the plain level by brightness out of 255. At brightness 128, a
  // level of 100 whose curve gives 150 becomes 125.
  ByteTable brightened;
  for (int v = 0; v < 256; ++v)
    brightened[v] = (brightness * correction.face[v] + (255 - brightness) * v) / 255;
  // Overwrites the face sample, so PlanBrightness, which reads it too, has to come first.
  ApplyTable(brightened, PlaneBytes(face, 0));
  const ColorGains gains = FbComputeToneCurves(face);
  for (int c = 0; c < 3; ++c) {
    for (int sum = 0; sum < kChannelSums; ++sum)
      correction.gains_by_sum[c][sum] = gains[c][sum / 3];
  }
}

// 255 on the face, fading to 0 around it, at 1 / 2^shift of the image's size.
FbStatus MakeFaceWeightMask(FbHeap* heap, const FbImage& image, FbRect face, int shift,
                            OwnedPlane* mask) {
  // The sides of a chroma cell in pixels; the mask's size and the face's box are aligned to them.
  const int even_x = 1 << ChromaShiftX(image.format), even_y = 1 << ChromaShiftY(image.format);
  const int width = AlignUp(image.width >> shift, even_x),
            height = AlignUp(image.height >> shift, even_y);
  *mask = OwnedPlane::Filled(heap, width, height, 0);
  if (!*mask) return kFbNoMemory;

  // A face of 800 x 600 at shift 2 has a spread of 50: its box of 200 x 150 grows by 25 on each
  // side, because the blur then eats inward from the edges as well.
  const int spread = (std::max(face.width, face.height) >> shift) / 4;
  const FbRect grown = {((face.x >> shift) - spread / 2) & -even_x,
                        ((face.y >> shift) - spread / 2) & -even_y,
                        AlignUp((face.width >> shift) + spread, even_x),
                        AlignUp((face.height >> shift) + spread, even_y)};
  FillPlane(mask->view().Crop(FbRectClip(grown, width, height)), 255);
  return FbBoxFilterRepeat(heap, mask->view(), spread, 3);
}

}  // namespace

ByteTable FbLevelLutPair(const ByteTable& curve, int dark, int white, bool in_gamma) {
  // The curve's levels and both bounds pass through the same power, so they stay comparable.
  const auto domain = [&](int level) {
    return in_gamma ? SaturateCast(255 * std::pow(level / 255.0, 0.8) + 0.5) : level;
  };
  const int low = domain(dark), high = domain(white);
  ByteTable table;
  for (int i = 0; i < 256; ++i) {
    const int level = domain(curve[i]);
    // The two tests leave only low <= level < high for the division, so it never divides by zero,
    // even if the bounds meet or cross. Without gamma, bounds of 20 and 220 take level 120 to 129.
    table[i] = level >= high ? 255
               : level < low ? 0
                             : RoundShift(255 * kOneQ10 * (level - low + 1) / (high - low), 10);
  }
  return table;
}

// Needs at least one face: the mask is built round the first, and others get the face's curve only
// as far as that mask reaches them.
FbStatus ApplyTone(FbHeap* heap, const FbImage& image, Faces faces, int brightness, int color) {
  const HeapPtr<Correction> correction = HeapNew<Correction>(heap);
  if (!correction) return kFbNoMemory;
  ToneSamples samples;
  if (FbStatus status = TakeToneSamples(heap, image, faces, &samples)) return status;
  if (FbStatus status = PlanBrightness(samples, brightness, *correction)) return status;
  PlanColor(*samples.face, brightness, *correction);
  const auto& [background, face, gains] = *correction;
  // The balance points into `correction`, which must therefore outlive the jobs. A `color` of 255
  // gives 127 * 180 / 255 = 89.
  const ColorBalance balance = {{gains[0].data(), gains[1].data(), gains[2].data()},
                                uint8_t(color / 2 * 180 / 255)};

  // Brings the mask's longer side near kMaskSide: 2560 x 1920 pixels give shift 2 and a mask of
  // 640 x 480.
  const int shift =
      FbLog2(FbNearestPow2((std::max(image.width, image.height) + kMaskSide / 2) / kMaskSide));
  OwnedPlane mask;
  if (FbStatus status = MakeFaceWeightMask(heap, image, faces.front().rect, shift, &mask))
    return status;

  // Called once for each row, it returns a function that holds that row's mask weights. Two blends
  // follow: the mask chooses between the curves, then brightness sets how far to go. With curves
  // giving 120 and 160 for level 100, a weight of 128 makes the target 140, and brightness 128
  // goes half way, to 120.
  const auto curve_for_row = [&](int y) {
    return [&, weights = UpsampledRow(mask.view(), {shift, shift}, y)](int x, Rgb pixel) {
      const auto brighten = [&, weight = weights[x]](int v) {
        const int target = background[v] + ((face[v] - background[v]) * weight >> 8);
        return v + (brightness * (target - v) >> 8);
      };
      return Rgb{brighten(pixel.r), brighten(pixel.g), brighten(pixel.b)};
    };
  };
  // A height of 250 makes three jobs, the last with 50 rows.
  return FbRunJobs(DivideRoundingUp(image.height, kRowsPerJob), [&](int job) {
    return ToneRows(image, job * kRowsPerJob, std::min((job + 1) * kRowsPerJob, image.height),
                    balance, curve_for_row);
  });
}

}  // namespace vxcam::beauty
