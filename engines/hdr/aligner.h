// Measures how far a hand-held camera moved between frames.
//
// Each frame is reduced to the sums of its columns and of its rows. Differentiated, these profiles
// hardly depend on the exposure, and a translation shifts each along its own axis.
#pragma once

#include "engines/common/image.h"

namespace vxcam::hdr {

// The size at which a frame is projected.
struct AlignmentScale {
  static AlignmentScale For(int64_t width, int64_t height);

  bool reduced() const { return ratio_q8 != 256; }

  int ratio_q8;  // frame pixels per working pixel
  int width;
  int height;
};

class HdrAligner {
 public:
  enum class SearchCentre { kZero, kPreviousShift };

  explicit HdrAligner(FbHeap* heap, SearchCentre centre = SearchCentre::kZero)
      : heap_(heap), centre_(centre) {}

  // Matches `image` against the one added before it. After a failure, kFbBadArgument for another
  // size included, the aligner starts afresh.
  [[nodiscard]] FbStatus HdrAlignerAddImage(const FbImage& image);

  // In frame pixels: what the latest image shows at p, the one before showed at p + shift.
  FbPoint HdrAlignerGetShift() const;

  void HdrAlignerReset() { *this = HdrAligner(heap_, centre_); }

 private:
  struct Axis {
    HeapArray<int32_t> reference;
    HeapArray<int32_t> current;
    int shift_q8 = 0;  // in working pixels
  };

  FbStatus Start(const FbImage& source);
  FbStatus Project(const FbImage& source);

  FbHeap* heap_;
  SearchCentre centre_;
  FbRect bounds_ = {};  // empty before the first image
  AlignmentScale scale_ = {};
  GT_FMT format_ = 0;
  OwnedPlane working_;  // the projected component, reduced; empty at full size
  Axis columns_;
  Axis rows_;
};

// The shift of `second` against `first`.
[[nodiscard]] FbStatus MeasureShift(FbHeap* heap, const FbImage& first, const FbImage& second,
                                    FbPoint* shift);

// Replaces two frames of one size by views of what both show, cropped to the map grid. The shift is
// held within `limit` when both of its fields are positive.
[[nodiscard]] FbStatus AlignImages(FbHeap* heap, FbImage& a, FbImage& b, FbPoint limit,
                                   int scale_shift);

}  // namespace vxcam::hdr
