// Weight tables for the filtered resampler.
#include "engines/superphoto/resize/filter_weights.h"

#include "engines/common/numeric.h"
#include "engines/superphoto/runtime/gray_image.h"

namespace vxcam::superphoto::inline resize {
namespace {

constexpr double kAlmostOne = 0.9999;

// All three kernels take a distance that is not negative; ComputeWeights passes the absolute
// value.
double Triangle(double x) { return x < 1 ? 1 - x : 0; }

// Cubic convolution with a = -0.5.
double Cubic(double x) {
  // The two pieces meet at 0 when x is 1, and the outer one ends at 0 when x is 2. Halfway between
  // samples they give 0.5625 and -0.0625, so weights can be negative and sums can leave the byte
  // range.
  const double square = x * x, cube = square * x;
  if (x <= 1) return 1.5 * cube - 2.5 * square + 1;
  return x < 2 ? -0.5 * cube + 2.5 * square - 4 * x + 2 : 0;
}

// kPiSquaredThird is the product of the other two constants, which is what brings the quotient
// toward 1 near the centre. Changing the digits of one alone breaks that.
double Lanczos3(double x) {
  constexpr double kPi = 3.1416, kPiThird = 1.0472, kPiSquaredThird = 3.28988352;
  constexpr double kTiny = 1e-8;  // makes the quotient 1 at the centre
  if (!(x < 3)) return 0;
  return (std::sin(kPi * x) * std::sin(kPiThird * x) + kTiny) /
         (kPiSquaredThird * Square(x) + kTiny);
}

void ComputeWeights(FilterKernel kernel, double* weights, int32_t* first, int count, int taps,
                    int limit, double scale) {
  // The clamp of first[i] needs limit - taps to be at least 0. On refusal both arrays are left as
  // they were.
  if (taps < 1 || limit < taps) return;
  // When shrinking, distances are scaled down, which widens the kernel over more source samples.
  // Enlarging leaves it at its own width.
  const double stretch = std::min(scale, 1.0);
  for (int i = 0; i < count; ++i, weights += taps) {
    // The centre of output i in source samples, equal to (i + 0.5) / scale - 0.5.
    const double centre = (0.5 / scale - 0.5) + i * (1 / scale);
    const int ideal_first = SaturateCast(centre + kAlmostOne - taps / 2.0);
    // The window is shifted to lie inside the source, so a pass can read all its taps without
    // bounds checks.
    first[i] = std::clamp(ideal_first, 0, limit - taps);

    // Taps beyond the source fold onto its border.
    std::fill_n(weights, taps, 0.0);
    double sum = 0;
    for (int k = 0; k < taps; ++k) {
      // 64 bits, because ideal_first may be saturated and adding k could overflow an int.
      const int64_t sample = int64_t{ideal_first} + k;
      const double weight = kernel.value(std::abs(centre - double(sample)) * stretch);
      // With a limit of 22, the window of 19 to 22 moves to 18 to 21. Sample 22 is clamped to 21
      // and adds to its weight, giving 0, 0.125, 0.375 and 0.5.
      weights[std::clamp<int64_t>(sample, 0, limit - 1) - first[i]] += weight;
      sum += weight;
    }
    // Weights that add up to 1 keep a flat area at its own value.
    for (int k = 0; k < taps; ++k) weights[k] *= 1 / sum;
  }
}

// An existing table is released first, so *table must be null or a valid record. It stays null on
// any failure, since the new record is stored last.
int CreateTable(int mode, double scale, FbPoint size, FbPoint limit, _VDResampleTable** table) {
  vdReleaseResampleTable(table);
  const FilterKernel kernel = FilterKernel::ForMode(mode);
  const int taps = kernel.Taps(scale);
  const auto build = [&](AxisWeights& axis, int axis_size, int axis_limit) {
    // When shrinking, `axis_size` is scaled to get the outputs: 101 at 0.5 gives 51. Otherwise it
    // is already their number.
    const int count = scale < 1 ? RoundUpLeniently(axis_size * scale) : axis_size;
    return axis.Build(kernel, scale, taps, axis_limit, count, axis_size);
  };
  AxisWeights x, y;
  if (const int status = build(x, size.x, limit.x)) return status;
  if (const int status = build(y, size.y, limit.y)) return status;
  // Byte offsets depend on a plane's stride, which is not known here, so they start as 0.
  HeapArray<int32_t> row_offsets = NewZeroedArray<int32_t>(size.y);
  HeapArray<_VDResampleTable> record = NewArray<_VDResampleTable>(1);
  if (!row_offsets || !record) return VD_RESAMPLE_NO_MEMORY;

  // The fixed weights are not named here and so start null; vdConvertWeightsToFixed fills them in.
  record[0] = {.scale = scale,
               .weightsX = x.weights.Release(),
               .weightsY = y.weights.Release(),
               .firstX = x.first.Release(),
               .firstY = y.first.Release(),
               .rowOffsetsY = row_offsets.Release(),
               .taps = taps,
               .sizeX = size.x,
               .sizeY = size.y};
  *table = record.Release();
  return VD_RESAMPLE_OK;
}

// Truncates: 0.3 becomes 1228. The sum may fall short of 4096, as three weights of 1/3 give 4095.
HeapArray<int32_t> FixedWeights(const double* weights, int size, int taps) {
  HeapArray<int32_t> fixed = NewArray<int32_t>(int64_t{size} * taps);
  for (int i = 0; i < fixed.size(); ++i)
    fixed[i] = SaturateCast(weights[i] * (1 << kFixedWeightBits));
  return fixed;
}

}  // namespace

int RoundUpLeniently(double value) { return SaturateCast(value + kAlmostOne); }

// The radius is the distance at which the function reaches 0, so the two must change together. Any
// other mode gets Lanczos.
FilterKernel FilterKernel::ForMode(int mode) {
  if (mode == VD_RESAMPLE_TRIANGLE) return {Triangle, 1};
  if (mode == VD_RESAMPLE_CUBIC) return {Cubic, 2};
  return {Lanczos3, 3};
}

// Lanczos at 0.5 spans 2 * 3 / 0.5 = 12 samples.
int FilterKernel::StretchedTaps(double scale) const {
  return std::max(RoundUpLeniently(2 * radius / scale), 1);
}

VDResampleStatus AxisWeights::Build(FilterKernel kernel, double scale, int tap_count, int limit,
                                    int count, int size) {
  // Written so that a NaN scale is refused too. A source shorter than the kernel's span is refused
  // rather than given fewer taps.
  if (!(scale > 0) || limit < tap_count || size < 1) return VD_RESAMPLE_REFUSED;
  taps = tap_count;
  weights = NewZeroedArray<double>(int64_t{size} * taps);
  first = NewZeroedArray<int32_t>(size);
  if (!weights || !first) return VD_RESAMPLE_NO_MEMORY;
  ComputeWeights(kernel, weights.data(), first.data(), count, taps, limit, scale);
  return VD_RESAMPLE_OK;
}

}  // namespace vxcam::superphoto::inline resize

using namespace vxcam;
using namespace vxcam::superphoto;

int vdCreateTriangleTable(double scale, int sizeX, int sizeY, int limitX, int limitY,
                          _VDResampleTable** table) {
  return CreateTable(VD_RESAMPLE_TRIANGLE, scale, {sizeX, sizeY}, {limitX, limitY}, table);
}

int vdCreateCubicTable(double scale, int sizeX, int sizeY, int limitX, int limitY,
                       _VDResampleTable** table) {
  return CreateTable(VD_RESAMPLE_CUBIC, scale, {sizeX, sizeY}, {limitX, limitY}, table);
}

int vdCreateLanczosTable(double scale, int sizeX, int sizeY, int limitX, int limitY,
                         _VDResampleTable** table) {
  return CreateTable(VD_RESAMPLE_LANCZOS, scale, {sizeX, sizeY}, {limitX, limitY}, table);
}

int vdConvertWeightsToFixed(_VDResampleTable* table) {
  if (!table) return VD_RESAMPLE_REFUSED;
  // Both conversions finish before either old array is replaced, so running out of memory leaves
  // the table as it was.
  HeapArray<int32_t> x = FixedWeights(table->weightsX, table->sizeX, table->taps);
  HeapArray<int32_t> y = FixedWeights(table->weightsY, table->sizeY, table->taps);
  if (!x || !y) return VD_RESAMPLE_NO_MEMORY;
  HeapFree(SystemHeap(), std::exchange(table->fixedWeightsX, x.Release()));
  HeapFree(SystemHeap(), std::exchange(table->fixedWeightsY, y.Release()));
  return VD_RESAMPLE_OK;
}

void vdReleaseResampleTable(_VDResampleTable** table) {
  // Clearing the caller's pointer first makes a second release do nothing. `table` itself must not
  // be null.
  _VDResampleTable* const record = std::exchange(*table, nullptr);
  if (!record) return;
  void* const blocks[] = {
      record->weightsX, record->weightsY, record->fixedWeightsX, record->fixedWeightsY,
      record->firstX,   record->firstY,   record->rowOffsetsY,   record};
  for (void* block : blocks) HeapFree(SystemHeap(), block);
}

// The caller supplies room for count * taps weights and `count` starts. The scale is not checked
// and must be above 0. Too few taps cut off the kernel's tails, though the weights still add up to
// 1.
void vdComputeTriangleWeights(double* weights, int32_t* first, int count, int taps, int limit,
                              double scale) {
  ComputeWeights(FilterKernel::ForMode(VD_RESAMPLE_TRIANGLE), weights, first, count, taps, limit,
                 scale);
}

void vdComputeCubicWeights(double* weights, int32_t* first, int count, int taps, int limit,
                           double scale) {
  ComputeWeights(FilterKernel::ForMode(VD_RESAMPLE_CUBIC), weights, first, count, taps, limit,
                 scale);
}

void vdComputeLanczosWeights(double* weights, int32_t* first, int count, int taps, int limit,
                             double scale) {
  ComputeWeights(FilterKernel::ForMode(VD_RESAMPLE_LANCZOS), weights, first, count, taps, limit,
                 scale);
}
