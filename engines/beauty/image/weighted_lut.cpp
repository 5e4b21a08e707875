#include "engines/beauty/image/weighted_lut.h"

#include "engines/beauty/image/jobs.h"
#include "engines/common/numeric.h"

namespace vxcam::beauty {
namespace {

// A table look-up a sample is little work: bands this size keep the threads' hand-over small
// beside it.
constexpr int kSamplesPerJob = 1 << 14;

// The unsharp mask that picks a sample's table entry.
class Sharpener {
 public:
  explicit Sharpener(int64_t strength) {
    const int64_t reciprocal_q16 = kOneQ16 / (2 * strength - 255);
    own_q16_ = int(strength * reciprocal_q16);
    blurred_q16_ = int((strength - 255) * reciprocal_q16);
  }

  // Rounding of negative values does not matter: they are clamped.
  int Index(int sample, int blurred) const {
    const int64_t index_q16 = int64_t{own_q16_} * sample + int64_t{blurred_q16_} * blurred;
    return ClampToByte(int(RoundShift(index_q16, 16)));
  }

 private:
  int own_q16_;
  int blurred_q16_;
};

// Moves `count` samples `step` bytes apart toward their table entries, indexed by the sample or,
// where it sharpens, by the sharpener from it and `blurred`. The weights are stretched by
// `step_x_q10`.
template <bool kSharpens>
void BlendRow(uint8_t* samples, int step, const uint8_t* blurred, const uint8_t* weights,
              int64_t step_x_q10, const ByteTable& table, Sharpener sharpener, int count) {
  for (int j = 0; j < count; ++j) {
    uint8_t& sample = samples[j * step];
    const int index = kSharpens ? sharpener.Index(sample, blurred[j]) : sample;
    sample += ((table[index] - sample) * weights[(j * step_x_q10) >> 10]) >> 8;
  }
}

// The samples of `channel` that an image rectangle stands for.
FbRect SampleRect(const Channel& channel, FbRect rect, GT_FMT format) {
  const int row_mask = IsInterleaved422(format) ? ~0 : ~1;
  return Intersect({(rect.x & ~1) >> channel.shift_x, (rect.y & row_mask) >> channel.shift_y,
                    std::max((rect.width & ~1) >> channel.shift_x, 1),
                    std::max((rect.height & row_mask) >> channel.shift_y, 1)},
                   {0, 0, channel.width, channel.height});
}

}  // namespace

FbStatus FbApplyLutWeighted(Component component, const FbImage& image, ConstPlane blurred,
                            FbRect rect, const ByteTable& table, ConstPlane mask, int strength) {
  if (!FbImageIsValid(&image) || !FbRectInside(rect, image.width, image.height) || !mask ||
      IsEmpty(mask.bounds())) {
    return kFbBadArgument;
  }
  if (!IsRetouchFormat(image.format)) return kFbUnsupported;
  const Channel channel = ComponentOf(image, component);
  const FbRect samples = SampleRect(channel, rect, image.format);
  if (strength != 0 && (blurred.width < samples.width || blurred.height < samples.height)) {
    return kFbBadArgument;
  }

  const Sharpener sharpener(strength);
  const int64_t step_x_q10 = (int64_t{mask.width} * kOneQ10 / rect.width) << channel.shift_x;
  const int64_t step_y_q10 = (int64_t{mask.height} * kOneQ10 / rect.height) << channel.shift_y;
  const int rows_per_job = RowsPerJob(samples.width, kSamplesPerJob);
  FbRunRowJobs(samples.height, rows_per_job, [&](int top, int end, int) {
    for (int i = top; i < end; ++i) {
      uint8_t* row = &channel.At(samples.x, samples.y + i);
      const uint8_t* weights = mask.Row(int((i * step_y_q10) >> 10));
      if (strength == 0) {
        BlendRow<false>(row, channel.step, nullptr, weights, step_x_q10, table, sharpener,
                        samples.width);
      } else {
        BlendRow<true>(row, channel.step, blurred.Row(i), weights, step_x_q10, table, sharpener,
                       samples.width);
      }
    }
  });
  return kFbOk;
}

}  // namespace vxcam::beauty
