// Gaussian blurs. Borders repeat the edge sample.
//
// The planes of one call have one size, which may be anything, and any strides; they must not
// overlap. Nothing is allocated unless a function returns bool. Fewer than two threads means the
// caller's; the passes of code 4 take -n for n threads started for the call.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::superphoto {

// One direction, rounded to nearest. The digit is the kernel code: 3 has three taps, 4 to 6 have
// five, 7 and 7b seven.
void GaussFilterHorizontal3(ConstPlane source, Plane destination, int threads);
void GaussFilterHorizontal4(ConstPlane source, Plane destination, int threads);
void GaussFilterHorizontal5(ConstPlane source, Plane destination, int threads);
void GaussFilterHorizontal6(ConstPlane source, Plane destination, int threads);
void GaussFilterHorizontal7(ConstPlane source, Plane destination, int threads);
void GaussFilterHorizontal7b(ConstPlane source, Plane destination, int threads);
void GaussFilterVertical3(ConstPlane source, Plane destination, int threads);
void GaussFilterVertical4(ConstPlane source, Plane destination, int threads);
void GaussFilterVertical7b(ConstPlane source, Plane destination, int threads);
void vdGaussBlurHorizontal3b(ConstPlane source, Plane destination);

// Both directions in place, leaving the horizontal pass in `scratch`. Codes other than 3 mean 4.
void vdGaussBlur(Plane image, Plane scratch, int code, int threads);

// The same with code 7b, each pass rounded down.
void vdGaussBlur7bInPlace(Plane image, Plane scratch);

// Three interleaved channels; the planes' widths count samples. The second is [1 2 1] in both
// directions, each rounded to nearest.
void GaussFilterHorizontalRGB4(PlaneView<const uint16_t> source, PlaneView<uint16_t> destination,
                               int threads);
void vdGaussBlur3x3RGB24(ConstPlane source, Plane destination);

// Seventeen taps with a gain of 1023/1024. Sums wrap for magnitudes above 2,099,201. The threaded
// passes round to nearest, the other two down.
void GaussFilterHorizontal17Int32(PlaneView<const int32_t> source, PlaneView<int32_t> destination,
                                  int threads);
void GaussFilterVertical17Int32(PlaneView<const int32_t> source, PlaneView<int32_t> destination,
                                int threads);
void vdGaussBlurPass17Int32(PlaneView<const int32_t> source, PlaneView<int32_t> destination,
                            bool vertical);

// Both directions through a temporary plane. False, with nothing written, when there is none.
[[nodiscard]] bool vdGaussBlur17Int32(PlaneView<const int32_t> source,
                                      PlaneView<int32_t> destination);

}  // namespace vxcam::superphoto
