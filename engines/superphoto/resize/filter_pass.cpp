// The single passes that the library offers.
#include "engines/superphoto/resize/filter_pass.h"

#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/sampling/area.h"

using namespace vxcam;
using namespace vxcam::superphoto;

namespace {

// `width` counts output pixels, while the plane is measured in bytes: 30 bytes of RGB allow at
// most 10. Pixels to the right of the outputs keep their old values. RunFilter holds back just one
// output, so an output whose taps start more than one pixel before it reads pixels that are
// already filtered.
template <int kPixelBytes, typename Weight>
void RowsInPlace(Filter<Weight> filter, Plane image, int width) {
  FilterRows<kPixelBytes>(
      filter, image, image,
      {0, 0, std::clamp(width, 0, std::max(image.width / kPixelBytes, 0)), image.height});
}

// The order must suit the taps. Going forward, rows more than one above the output are already
// overwritten; going backward, rows more than one below it are.
template <typename Weight>
void ColumnsInPlace(Filter<Weight> filter, Plane image, const _VDRect* rect, PassOrder order) {
  FilterColumns(filter, image, image, ClippedArea(rect, image.width, image.height), order);
}

// The source's height is not consulted: the offsets must keep all taps inside it, and the tables
// need an entry for each destination row.
void AllColumns(Filter<double> filter, ConstPlane source, Plane destination) {
  FilterColumns(filter, source, destination,
                {0, 0, std::min(source.width, destination.width), destination.height});
}

}  // namespace

void vdResampleHorizontalGrayInPlace(const double* weights, const int32_t* first, int taps,
                                     _VDGrayImage* image, int outWidth) {
  RowsInPlace<1>(Filter{weights, first, taps}, ViewOf(image), outWidth);
}

// Weights have 12 fraction bits, so 4096 stands for 1, and the sum is shifted without rounding.
// Two weights of 2048 on samples 10 and 11 give 10, where the double version gives 11.
void vdResampleHorizontalGrayFixedInPlace(const int32_t* weights, const int32_t* first, int taps,
                                          _VDGrayImage* image, int outWidth) {
  RowsInPlace<1>(Filter{weights, first, taps}, ViewOf(image), outWidth);
}

void vdResampleHorizontalRGBInPlace(const double* weights, const int32_t* first, int taps,
                                    _VDRGBImage* image, int outWidth) {
  RowsInPlace<kRgbBytes>(Filter{weights, first, taps}, BytesOf(image), outWidth);
}

// Tables are indexed by destination column, not from the rect's left edge: a rect at x = 100
// starts with weights[100 * taps].
void vdResampleHorizontalGrayRect(const double* weights, const int32_t* first, int taps,
                                  const _VDGrayImage* source, _VDGrayImage* destination,
                                  const _VDRect* rect) {
  const Plane from = ViewOf(source), to = ViewOf(destination);
  FilterRows<1>(Filter{weights, first, taps}, from, to,
                ClippedArea(rect, to.width, std::min(from.height, to.height)));
}

// `rowOffsets` holds byte offsets, not row numbers: with a stride of 640, a first tap in row 3 is
// 1920.
void vdResampleVerticalGrayInPlace(const double* weights, const int32_t* rowOffsets, int taps,
                                   _VDGrayImage* image, const _VDRect* rect) {
  ColumnsInPlace(Filter{weights, rowOffsets, taps}, ViewOf(image), rect, PassOrder::kForward);
}

// Running from the bottom up suits enlarging. At scale 2 with the triangle kernel, output row 10
// reads rows 4 and 5, which a downward pass would have overwritten by then.
void vdResampleVerticalGrayInPlaceUp(const double* weights, const int32_t* rowOffsets, int taps,
                                     _VDGrayImage* image, const _VDRect* rect) {
  ColumnsInPlace(Filter{weights, rowOffsets, taps}, ViewOf(image), rect, PassOrder::kBackward);
}

void vdResampleVerticalGrayFixedInPlace(const int32_t* weights, const int32_t* rowOffsets, int taps,
                                        _VDGrayImage* image, const _VDRect* rect) {
  ColumnsInPlace(Filter{weights, rowOffsets, taps}, ViewOf(image), rect, PassOrder::kForward);
}

void vdResampleVerticalGray(const double* weights, const int32_t* rowOffsets, int taps,
                            const _VDGrayImage* source, _VDGrayImage* destination) {
  AllColumns({weights, rowOffsets, taps}, ViewOf(source), ViewOf(destination));
}

// The channels of a pixel share their row weights, so the rows are filtered as plain bytes and the
// offsets need no factor of 3.
void vdResampleVerticalRGB(const double* weights, const int32_t* rowOffsets, int taps,
                           const _VDRGBImage* source, _VDRGBImage* destination) {
  AllColumns({weights, rowOffsets, taps}, BytesOf(source), BytesOf(destination));
}
