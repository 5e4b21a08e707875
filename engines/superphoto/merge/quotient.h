// Turns weighted sums into output samples.
#pragma once

#include "engines/superphoto/merge/row_stepper.h"

namespace vxcam::superphoto::inline merge {

// With a table the mean is scaled to the frame count first, and never rounded.
enum class Quotient {
  kExact,              // sum / total, truncated
  kReciprocal,         // sum * (1 / total) in single precision, truncated
  kReciprocalRounded,  // the same with 0.5 added
};

// A total of 0 comes with a sum of 0, and gives 0.
template <typename Sample, typename Sum>
void DivideRow(Quotient quotient, int factor, const Sum* __restrict sums,
               const Sum* __restrict totals, int count, Sample* __restrict means) {
  if (quotient == Quotient::kExact) {
    // Wide enough for the integer quotient, and unlike that it runs in vectors.
    using Real = std::conditional_t<sizeof(Sum) <= 2, float, double>;
    for (int i = 0; i < count; ++i)
      means[i] = Sample(int(Real(factor) * Real(sums[i]) / Real(std::max<Sum>(totals[i], 1))));
    return;
  }
  const float half = quotient == Quotient::kReciprocalRounded ? 0.5f : 0;
  for (int i = 0; i < count; ++i) {
    const float scale = float(factor) / float(std::max<Sum>(totals[i], 1));
    means[i] = Sample(int(scale * float(sums[i]) + half));
  }
}

template <typename Sample, typename Sum>
void StoreMeans(const WarpMergeJobOf<Sample>& job, Quotient quotient, const Sum* sums,
                const Sum* totals, int count, Sample* output) {
  if (job.table.empty()) return DivideRow(quotient, 1, sums, totals, count, output);
  if (quotient == Quotient::kReciprocalRounded) quotient = Quotient::kReciprocal;
  int indices[kStripWidth];
  DivideRow(quotient, job.frame_count(), sums, totals, count, indices);
  const uint8_t* table = job.table.data();
  for (int i = 0; i < count; ++i) output[i] = table[indices[i]];
}

}  // namespace vxcam::superphoto::inline merge
