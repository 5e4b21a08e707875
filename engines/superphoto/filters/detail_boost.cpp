/*
 * Both entry points blur the image, turn that blur into a detail plane centred on 128, blur the
 * detail, and add it back with a weight taken from its smoothed strength. They differ in blur
 * kernels and in the scale of the gain. The scratch plane carries the half-finished result of each
 * two-pass blur, so the second blur can start only after the first is complete. The image is
 * written last, since the difference needs its original pixels.
 */
#include "engines/superphoto/filters/detail_boost.h"

#include "engines/common/numeric.h"
#include "engines/superphoto/filters/box.h"
#include "engines/superphoto/filters/gauss.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/runtime/parallel.h"

namespace vxcam::superphoto {
namespace {

constexpr int kNoDetail = 128;
constexpr int kMaxDetail = 20;
constexpr int kLeastWeight = 2;
constexpr int kMostWeight = 15;
constexpr int kSmoothingBox = 7;

// Adds gain(detail, weight) to every pixel.
template <typename Gain>
void AddDetail(Plane image, ConstPlane detail, ConstPlane smoothed, int threads, Gain gain) {
  ForEachRange(image.height, threads, [=](Range rows) {
    for (int y = rows.first; y <= rows.last; ++y) {
      uint8_t* __restrict const row = image.Row(y);
      for (int x = 0; x < image.width; ++x) {
        // The smoothed plane sets only the weight; the sign comes from the detail itself. A
        // smoothed value of 133 has strength 5 and weight 7, and from strength 13 on the weight
        // stays at 15.
        const int strength = std::abs(smoothed.At(x, y) - kNoDetail);
        const int weight = std::min(strength + kLeastWeight, kMostWeight);
        row[x] = SaturateCast<uint8_t>(float(row[x]) + gain(detail.At(x, y) - kNoDetail, weight));
      }
    }
  });
}

// Runs steps(detail, smoothed) with two work planes of the image's size.
template <typename Steps>
bool WithWorkPlanes(ConstPlane image, const Steps& steps) {
  // An empty image counts as done, so false is left to mean that a work plane could not be had.
  if (IsEmpty(image.bounds())) return true;
  const OwnedPlane detail = NewPlane(image.width, image.height);
  const OwnedPlane smoothed = NewPlane(image.width, image.height);
  if (!detail || !smoothed) return false;
  steps(detail.view(), smoothed.view());
  return true;
}

}  // namespace

bool BoostDetailGauss(Plane image, Plane scratch, float amount, int threads) {
  return WithWorkPlanes(image, [&](Plane detail, Plane smoothed) {
    GaussFilterHorizontal7b(image, scratch, threads);
    GaussFilterVertical7b(scratch, detail, threads);
    vdDetailDifference(image, detail);
    GaussFilterHorizontal4(detail, scratch, threads);
    GaussFilterVertical4(scratch, smoothed, threads);
    // With weights from 2 to 15 the detail is multiplied by 0.08 to 0.6 times the amount: detail
    // 10 at weight 7 and amount 1 adds 2.8.
    const float scale = amount * 0.04f;
    AddDetail(image, detail, smoothed, threads,
              [scale](int levels, int weight) { return float(levels * weight) * scale; });
  });
}

bool vdDetailBoostBox(Plane image, Plane scratch, int size, float amount, int threads) {
  return WithWorkPlanes(image, [&](Plane detail, Plane smoothed) {
    vdBoxFilterVertical(image, scratch, size, threads);
    vdBoxFilterHorizontal(scratch, detail, size, threads);
    vdDetailDifference(image, detail);
    vdBoxFilterVertical(detail, scratch, kSmoothingBox, threads);
    vdBoxFilterHorizontal(scratch, smoothed, kSmoothingBox, threads);
    vdDetailBoost(image, detail, smoothed, amount, threads);
  });
}

void vdDetailDifference(ConstPlane image, Plane blur) {
  for (int y = 0; y < image.height; ++y) {
    uint8_t* __restrict const row = blur.Row(y);
    for (int x = 0; x < image.width; ++x) {
      row[x] = uint8_t(kNoDetail + std::clamp(image.At(x, y) - row[x], -kMaxDetail, kMaxDetail));
    }
  }
}

void vdDetailBoost(Plane image, ConstPlane detail, ConstPlane smoothed_detail, float amount,
                   int threads) {
  // At the full weight of 15 the gain is the amount itself, and at the least weight 2/15 of it.
  const float scale = amount * (1.0f / kMostWeight);
  AddDetail(image, detail, smoothed_detail, threads,
            [scale](int levels, int weight) { return float(levels) * scale * float(weight); });
}

}  // namespace vxcam::superphoto
