#include "engines/face/detector/skin_mask.h"

#include "engines/common/skin_wedge.h"

namespace vxcam::face {
namespace {

constexpr int kBlownOutLevel = 240;

// Clear skin lies inside the skin wedge by `level`. Of the rest, a block whose red leads its green
// may be skin, and one whose red does not is skin only when it is blown out.
void ClassifyRow(const uint8_t* luma, const uint8_t* chroma, int level, uint8_t* __restrict classes,
                 int blocks) {
  for (int i = 0; i < blocks; ++i) {
    const int cb = chroma[2 * i];
    const int cr = chroma[2 * i + 1];
    const int coloured = InSkinWedge(cb, cr, level) ? kClearSkin : kMaybeSkin;
    const int colourless = luma[2 * i] > kBlownOutLevel ? kClearSkin : kNotSkin;
    classes[i] = uint8_t(kRedOverGreen.Lead(cb, cr) > 0 ? coloured : colourless);
  }
}

// The blocks that `mask_rect` touches.
FbRect MaskBlocks(const FramePicture& picture) {
  const FbRect rect = picture.mask_rect;
  const int x = rect.x >> 1;
  const int y = rect.y >> 1;
  return Intersect({x, y, ((Right(rect) + 1) >> 1) - x, ((Bottom(rect) + 1) >> 1) - y},
                   picture.mask.view().bounds());
}

}  // namespace

void FdBrightnessMask(FramePicture& picture) {
  if (!picture.stats.mask_enabled) return;
  const FbRect blocks = MaskBlocks(picture);
  const ConstPlane luma = picture.image.luma();
  const ConstPlane chroma = picture.image.chroma();
  for (int y = blocks.y; y < Bottom(blocks); ++y) {
    ClassifyRow(&luma.At(2 * blocks.x, 2 * y), &chroma.At(2 * blocks.x, y),
                picture.stats.mask_level, &picture.mask.view().At(blocks.x, y), blocks.width);
  }
}

void IntegrateMask(Frame& frame, bool measure) {
  FdFrameStats& stats = frame.picture.stats;
  stats.mask_coverage_q10 = stats.half_weight_q10 = stats.weight_q10 = kOneQ10;
  const FbRect blocks = MaskBlocks(frame.picture);
  if (IsEmpty(blocks)) return;
  const IntegralPlane sums = frame.integrals.mask_sums.view();
  FdIntegralImage(frame.picture.mask.view(), sums, nullptr, blocks);
  if (!measure || stats.mask_selector == kNotSkin) return;

  const int64_t weight = sums.At(Right(blocks) - 1, Bottom(blocks) - 1);
  const auto mean_q10 = [&](int64_t sum) {
    return int(std::min<int64_t>(sum * kOneQ10 / (blocks.width * blocks.height), kOneQ10));
  };
  stats.mask_coverage_q10 = mean_q10(weight / stats.mask_selector);
  stats.half_weight_q10 = mean_q10(weight / 2);
  stats.weight_q10 = mean_q10(weight);
}

}  // namespace vxcam::face
