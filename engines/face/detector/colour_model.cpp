/*
 * Samples the middle of a face box in up to two passes. The first gathers the luma percentiles,
 * mean and deviation, and counts skin classes when the mask is enabled. The second widens the
 * chroma ranges over the samples whose luma lies within those percentiles, so it can only run
 * after the first. It is left out when colour is not wanted or when the picture or the face is too
 * dark.
 */
#include "engines/face/detector/colour_model.h"

#include "engines/face/detector/geometry.h"

namespace vxcam::face {
namespace {

constexpr int kMiddleQ10 = 410;  // of each side
constexpr int kGridSide = 10;    // samples
constexpr int kShadowPercentileQ10 = 154;
constexpr int kHighlightPercentileQ10 = 1004;
constexpr int kBrightestColour = 240;

struct Sample {
  uint8_t luma;
  uint8_t cb;
  uint8_t cr;
  uint8_t skin_class;
};

// Takes about 40% of each side, but at least kGridSide pixels and never more than the side itself.
// A side of 100 gives 40, one of 20 gives 10 rather than 8, and one of 6 stays 6.
FbRect MiddleOf(FbRect face) {
  const auto middle = [](int side) {
    return std::min(std::max(MulQ10(side, kMiddleQ10), kGridSide), side);
  };
  const int width = middle(face.width);
  const int height = middle(face.height);
  return {face.x + (face.width - width) / 2, face.y + (face.height - height) / 2, width, height};
}

// A grid of samples over a large box, every pixel of a small one.
template <typename Visit>
void ForEachSample(const FramePicture& picture, FbRect box, Visit visit) {
  // The shorter side decides for both, so a box of 15 by 200 is read in full.
  const bool sparse = std::min(box.width, box.height) >= 2 * kGridSide;
  const int columns = sparse ? kGridSide : box.width;
  const int rows = sparse ? kGridSide : box.height;
  const int step_x_q16 = box.width * kOneQ16 / columns;
  const int step_y_q16 = box.height * kOneQ16 / rows;
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      // The Q16 step spreads the samples over sides that are no multiple of the grid. A width of
      // 25 has a step of 2.5 pixels, which puts column 3 at 7. When every pixel is read the step
      // is exactly 1.
      const int dx = i * step_x_q16 >> 16;
      const int dy = j * step_y_q16 >> 16;
      // Chroma and mask have one entry for each 2 by 2 block of pixels, and the chroma plane
      // interleaves its two values.
      const FbPoint block = {box.x / 2 + dx / 2, box.y / 2 + dy / 2};
      const uint8_t* pair = &picture.image.chroma().At(2 * block.x, block.y);
      visit(Sample{picture.image.luma().At(box.x + dx, box.y + dy), pair[0], pair[1],
                   picture.mask.view().At(block.x, block.y)});
    }
  }
}

bool CountsAsFace(const FdFrameStats& stats, Sample sample) {
  return !stats.mask_enabled || sample.skin_class >= stats.mask_selector;
}

void MeasureLuma(const FramePicture& picture, FbRect box, ColourModel& model) {
  Histogram levels;
  Moments moments;
  ForEachSample(picture, box, [&](Sample sample) {
    // The mean, deviation and skin counts take in every sample. Only the percentiles are limited
    // to those that count as face.
    moments.Add(sample.luma);
    if (picture.stats.mask_enabled) ++model.skin_counts[sample.skin_class];
    if (CountsAsFace(picture.stats, sample)) levels.Add(sample.luma);
  });
  model.luma = Percentiles(levels, kShadowPercentileQ10, kHighlightPercentileQ10);
  model.luma_mean = moments.mean();
  model.luma_deviation = moments.deviation();
}

// The ranges stay inverted, and so contain nothing, when no sample is lit well enough.
void MeasureChroma(const FramePicture& picture, FbRect box, ColourModel& model) {
  const LevelRange lit = {model.luma.low, std::min(model.luma.high, kBrightestColour)};
  const auto widen = [](LevelRange& range, int level) {
    range = {std::min(range.low, level), std::max(range.high, level)};
  };
  model.cb = model.cr = {255, 0};
  ForEachSample(picture, box, [&](Sample sample) {
    if (!lit.Contains(sample.luma) || !CountsAsFace(picture.stats, sample)) return;
    widen(model.cb, sample.cb);
    widen(model.cr, sample.cr);
  });
}

}  // namespace

ColourModel MeasureColourModel(const FramePicture& picture, FbRect face, bool use_colour) {
  const FbRect box = MiddleOf(face);
  ColourModel model;
  MeasureLuma(picture, box, model);
  // The face's own mean is tested as well as the picture's brightness, so a face in deep shadow
  // gets no colour in a bright scene.
  model.chroma_valid =
      use_colour && picture.stats.brightness >= kDarkLevel && model.luma_mean >= kVeryDarkLevel;
  if (model.chroma_valid) MeasureChroma(picture, box, model);
  return model;
}

}  // namespace vxcam::face
