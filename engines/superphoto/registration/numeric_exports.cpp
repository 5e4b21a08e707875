// The exported operations on arrays.
#include "engines/common/numeric.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "vxcam/superphoto_numeric.h"

namespace vxcam::superphoto {
namespace {

// Calls move(from, to) for each entry of the merged run.
template <typename Move>
void MergeDescending(const int32_t* keys, int lo, int mid, int hi, const Move& move) {
  // The runs are lo to mid - 1 and mid to hi, with hi included. On equal keys the right run goes
  // first: 9 4 | 7 4 is taken from places 0, 2, 3, 1. Testing right > hi first keeps the read
  // within the run.
  for (int left = lo, right = mid, to = lo; to <= hi; ++to) {
    const bool from_left = right > hi || (left < mid && keys[left] > keys[right]);
    move(from_left ? left++ : right++, to);
  }
}

// Integer sums wrap, because plain signed overflow would be undefined.
int32_t AddProduct(int32_t sum, int32_t a, int32_t b) { return WrapAdd(sum, WrapMul(a, b)); }
float AddProduct(float sum, float a, float b) { return sum + a * b; }

// Reflects as often as it takes, so a kernel may be longer than the signal.
int Mirrored(int index, int count) {
  // The edge sample is repeated: with a count of 3, index -1 gives 0, -2 gives 1, 3 gives 2 and 4
  // gives 1. The period is 64-bit because twice the count may not fit an int.
  const int64_t period = 2 * int64_t{count};
  const int64_t phase = (index < 0 ? -1 - index : index) % period;
  return int(phase < count ? phase : period - 1 - phase);
}

template <typename T>
int FilterTwice(T* signal, int count, const T* kernel, int taps) {
  if (!signal || count < 1) return 0;
  // Without a kernel the signal becomes zeros, which still counts as success; 1 is returned only
  // when memory runs out, with the signal untouched.
  if (!kernel || taps < 1) {
    std::fill_n(signal, count, T{});
    return 0;
  }
  // The first pass looks back by taps - 1 samples and the second looks ahead by as many, so a
  // symmetric kernel causes no delay. The extra taps - 1 entries feed the second pass at the end.
  // Kernel 1 1 on 1 2 3 gives 2 3 5 6, then 5 8 11; nothing is normalised.
  const HeapArray<T> once = NewZeroedArray<T>(int64_t{count} + taps - 1);
  if (!once) return 1;
  for (int i = 0; i < once.size(); ++i) {
    for (int k = 0; k < taps; ++k) {
      once[i] = AddProduct(once[i], signal[Mirrored(i - (taps - 1) + k, count)], kernel[k]);
    }
  }
  for (int i = 0; i < count; ++i) {
    signal[i] = 0;
    for (int k = 0; k < taps; ++k) signal[i] = AddProduct(signal[i], once[i + k], kernel[k]);
  }
  return 0;
}

}  // namespace
}  // namespace vxcam::superphoto

using namespace vxcam;
using namespace vxcam::superphoto;

// `out` must not overlap `keys`, which are still being read while it is written.
void vdMergeDescendingInt(const int32_t* keys, int32_t* out, int lo, int mid, int hi) {
  if (!keys || !out) return;
  MergeDescending(keys, lo, mid, hi, [&](int from, int to) { out[to] = keys[from]; });
}

void vdMergeDescendingIntWithIndex(const int32_t* keys, int32_t* outKeys, const int32_t* companion,
                                   int32_t* outCompanion, int lo, int mid, int hi) {
  if (!keys || !outKeys || !companion || !outCompanion) return;
  MergeDescending(keys, lo, mid, hi, [&](int from, int to) {
    outKeys[to] = keys[from];
    outCompanion[to] = companion[from];
  });
}

int vdFilterTwiceInt(int32_t* signal, int count, const int32_t* kernel, int taps) {
  return FilterTwice(signal, count, kernel, taps);
}

int vdFilterTwiceFloat(float* signal, int count, const float* kernel, int taps) {
  return FilterTwice(signal, count, kernel, taps);
}

// `rect` holds left, top, right and bottom, the last two exclusive, and is clipped to the image.
// Pixels count where the mask is 0, or everywhere without a mask. The result is also 0 for a mask
// of another size or when no pixel remains.
float vdMaskedRectMean(const _VDGrayImage* image, const _VDGrayImage* mask, const int32_t rect[4]) {
  const ConstPlane pixels = ViewOf(image);
  const ConstPlane hidden = ViewOf(mask);
  if (!pixels || !rect) return 0;
  if (hidden && (hidden.width != pixels.width || hidden.height != pixels.height)) return 0;
  int64_t sum = 0;
  int64_t count = 0;
  for (int y = std::max(rect[1], 0); y < std::min(rect[3], pixels.height); ++y) {
    for (int x = std::max(rect[0], 0); x < std::min(rect[2], pixels.width); ++x) {
      if (hidden && hidden.At(x, y) != 0) continue;
      sum += pixels.At(x, y);
      ++count;
    }
  }
  return count > 0 ? float(double(sum) / double(count)) : 0;
}

// The first of equal maxima wins. Null, empty and single-entry input all give 0.
int vdArgMaxInt(const int32_t* values, int count) {
  return values && count > 1 ? int(std::max_element(values, values + count) - values) : 0;
}

uint32_t vdIdentity(uint32_t value) { return value; }
