/*
 * Binds the pass templates to a kernel, a sample type and a rounding. Blurs in both directions run
 * the horizontal pass into a second plane and then the vertical pass from it, since the planes of
 * a pass must not overlap. The RGB24 blur instead runs its vertical step in place on the
 * destination, with two saved rows per strip in place of a second plane.
 */
#include "engines/superphoto/filters/gauss.h"

#include "engines/superphoto/filters/separable.h"
#include "engines/superphoto/runtime/gray_image.h"

namespace vxcam::superphoto {
namespace {

// The taps add up to 1024, so they weigh by a quarter, a half and a quarter: samples 10, 20, 50
// give (10 + 2 * 20 + 50) / 4 = 25.
constexpr std::array kBinomial3{256, 512, 256};

// A negative count would ask for newly started threads, which only the code 4 passes accept. Here
// -4 and 0 both become 1, while 4 stays 4.
constexpr int NeverSpawning(int threads) { return std::max(threads, 1); }

}  // namespace

void GaussFilterHorizontal3(ConstPlane source, Plane destination, int threads) {
  HorizontalPass<kGauss3, uint8_t>(source, destination, NeverSpawning(threads));
}
void GaussFilterHorizontal4(ConstPlane source, Plane destination, int threads) {
  HorizontalPass<kGauss4, uint8_t>(source, destination, threads);
}
void GaussFilterHorizontal5(ConstPlane source, Plane destination, int threads) {
  HorizontalPass<kGauss5, uint8_t>(source, destination, NeverSpawning(threads));
}
void GaussFilterHorizontal6(ConstPlane source, Plane destination, int threads) {
  HorizontalPass<kGauss6, uint8_t>(source, destination, NeverSpawning(threads));
}
void GaussFilterHorizontal7(ConstPlane source, Plane destination, int threads) {
  HorizontalPass<kGauss7, uint8_t>(source, destination, NeverSpawning(threads));
}
void GaussFilterHorizontal7b(ConstPlane source, Plane destination, int threads) {
  HorizontalPass<kGauss7b, uint8_t>(source, destination, NeverSpawning(threads));
}
void GaussFilterVertical3(ConstPlane source, Plane destination, int threads) {
  VerticalPass<kGauss3, uint8_t>(source, destination, NeverSpawning(threads));
}
void GaussFilterVertical4(ConstPlane source, Plane destination, int threads) {
  VerticalPass<kGauss4, uint8_t>(source, destination, threads);
}
void GaussFilterVertical7b(ConstPlane source, Plane destination, int threads) {
  VerticalPass<kGauss7b, uint8_t>(source, destination, NeverSpawning(threads));
}
void vdGaussBlurHorizontal3b(ConstPlane source, Plane destination) {
  HorizontalPass<kGauss3b, uint8_t>(source, destination, 1);
}

// `image` is overwritten only by the second pass, when `scratch` already holds all that is needed
// of it. A negative `threads` reaches the passes of code 4 unchanged but counts as 1 for code 3.
void vdGaussBlur(Plane image, Plane scratch, int code, int threads) {
  if (code == 3) {
    GaussFilterHorizontal3(image, scratch, threads);
    GaussFilterVertical3(scratch, image, threads);
  } else {
    GaussFilterHorizontal4(image, scratch, threads);
    GaussFilterVertical4(scratch, image, threads);
  }
}

void vdGaussBlur7bInPlace(Plane image, Plane scratch) {
  HorizontalPass<kGauss7b, uint8_t, Rounding::kDown>(image, scratch, 1);
  VerticalPass<kGauss7b, uint8_t, Rounding::kDown>(scratch, image, 1);
}

void GaussFilterHorizontalRGB4(PlaneView<const uint16_t> source, PlaneView<uint16_t> destination,
                               int threads) {
  HorizontalPass<kGauss4, uint16_t, Rounding::kNearest, 3>(source, destination, threads);
}

void vdGaussBlur3x3RGB24(ConstPlane source, Plane destination) {
  HorizontalPass<kBinomial3, uint8_t, Rounding::kNearest, 3>(source, destination, 1);
  // Downward in place: each row is set aside before it is overwritten.
  ForEachStrip({0, source.width}, [&](Strip strip) {
    // Two rows are enough, used in turn: at y = 2 the unblurred row goes to saved[0], while
    // saved[1] still holds row 1 as it was before its own overwriting. The row below has not been
    // touched yet and is read directly.
    uint8_t saved[2][kMaxStripWidth];
    for (int y = 0; y < source.height; ++y) {
      uint8_t* const row = destination.Row(y) + strip.x;
      uint8_t* const centre = saved[y % 2];
      std::copy_n(row, strip.width, centre);
      const uint8_t* const above = y > 0 ? saved[1 - y % 2] : centre;
      const uint8_t* const below = y + 1 < source.height ? row + destination.stride : centre;
      BlurRun<kBinomial3>(Window<uint8_t, 3>{above, centre, below}, row, strip.width);
    }
  });
}

void GaussFilterHorizontal17Int32(PlaneView<const int32_t> source, PlaneView<int32_t> destination,
                                  int threads) {
  HorizontalPass<kGauss17>(source, destination, NeverSpawning(threads));
}
void GaussFilterVertical17Int32(PlaneView<const int32_t> source, PlaneView<int32_t> destination,
                                int threads) {
  VerticalPass<kGauss17>(source, destination, NeverSpawning(threads));
}

void vdGaussBlurPass17Int32(PlaneView<const int32_t> source, PlaneView<int32_t> destination,
                            bool vertical) {
  if (vertical) return VerticalPass<kGauss17, int32_t, Rounding::kDown>(source, destination, 1);
  HorizontalPass<kGauss17, int32_t, Rounding::kDown>(source, destination, 1);
}

bool vdGaussBlur17Int32(PlaneView<const int32_t> source, PlaneView<int32_t> destination) {
  // An empty plane counts as success, so that false can only mean that the scratch plane could not
  // be had.
  if (IsEmpty(source.bounds())) return true;
  const auto scratch = NewPlane<int32_t>(source.width, source.height);
  if (!scratch) return false;
  vdGaussBlurPass17Int32(source, scratch.view(), /*vertical=*/false);
  vdGaussBlurPass17Int32(scratch.view(), destination, /*vertical=*/true);
  return true;
}

}  // namespace vxcam::superphoto
