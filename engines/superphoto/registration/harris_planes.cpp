// The Harris steps as passes over planes.
#include "engines/superphoto/registration/harris_planes.h"

#include "engines/superphoto/registration/harris_cells.h"
#include "engines/superphoto/runtime/gray_image.h"

namespace vxcam::superphoto {
namespace {

using namespace harris;

// Computes the corner response of a whole image in separate passes, then picks peaks from the
// finished plane. vdDetectHarrisCorners has ResponseOf run gradients, products, smoothing and
// response in that order, each pass reading what the one before it wrote. It then hands the rows
// of each cell to PickCorners. A failed allocation in any pass comes back as an empty plane, and
// so as no corners. vdHarrisSmooth9 and vdHarrisSmoothThreePlanes offer another way to smooth,
// from one plane into another without a scratch plane.
constexpr int kDetectorThreads = 4;

// Calls body(y, count) for all but the `margin` outermost rows; `count` columns are as far inside.
template <typename T, typename Body>
void ForEachInnerRow(PlaneView<T> plane, int margin, int threads, const Body& body) {
  const int count = plane.width - 2 * margin;
  // A plane too small for an inner row gets no call, so a body can rely on a count of at least 1.
  if (count < 1 || plane.height <= 2 * margin) return;
  ForEachRange(plane.height - 2 * margin, threads, [&](Range rows) {
    for (int y = rows.first; y <= rows.last; ++y) body(y + margin, count);
  });
}

OwnedPlaneOf<int32_t> NewZeroPlane(int width, int height) {
  return OwnedPlaneOf<int32_t>::Filled(SystemHeap(), width, height, 0);
}

bool WriteProducts(ConstPlane image, HarrisTensor products) {
  // The gradients live only for this call, so their memory is free again before smoothing asks for
  // its scratch plane.
  const auto gx = NewPlane<int16_t>(image.width, image.height);
  const auto gy = NewPlane<int16_t>(image.width, image.height);
  if (!gx || !gy) return false;
  vdHarrisGradients(image, gx.view(), gy.view(), kDetectorThreads);
  vdHarrisProducts(gx.view(), gy.view(), products, kDetectorThreads);
  return true;
}

OwnedPlaneOf<int32_t> ResponseOf(ConstPlane image) {
  const auto plane = [&] { return NewPlane<int32_t>(image.width, image.height); };
  const auto xx = plane(), yy = plane(), xy = plane();
  const HarrisTensor tensor{xx.view(), yy.view(), xy.view()};
  if (!xx || !yy || !xy || !WriteProducts(image, tensor)) return {};
  for (const HarrisPlane product : {tensor.xx, tensor.yy, tensor.xy}) {
    if (!vdHarrisSmoothThreaded(product, kDetectorThreads)) return {};
  }
  // Allocated only after smoothing, so that it never exists together with a scratch plane.
  OwnedPlaneOf<int32_t> response = plane();
  if (response) vdHarrisResponse(tensor, response.view(), kDetectorThreads);
  return response;
}

}  // namespace

int vdDetectHarrisCorners(ConstPlane image, std::span<ImagePoint> corners, int threshold,
                          int max_points) {
  const OwnedPlaneOf<int32_t> response = ResponseOf(image);
  if (!response) return 0;
  const auto scan = [&](CellPeaks& peaks) {
    const FbRect cell = peaks.cell();
    // Cells stay 8 pixels from the edges and the window reaches 3 further out, so the unwritten
    // outermost responses are never read.
    for (int y = cell.y; y < Bottom(cell); ++y) {
      peaks.ScanRow(y,
                    VerticalWindow<kPeakSide, int32_t>(response.view(), cell.x - kPeakRadius, y));
    }
    return true;
  };
  // This scan never returns false, so there is a value to take.
  return *PickCorners(image.width, image.height, corners, threshold, max_points, 1, scan);
}

void vdHarrisGradients(ConstPlane image, PlaneView<int16_t> gx, PlaneView<int16_t> gy,
                       int threads) {
  // Only inner pixels are computed below, but the products pass reads every pixel, so the border
  // needs a defined value.
  FillPlane(gx, 0);
  FillPlane(gy, 0);
  ForEachInnerRow(image, 1, threads, [&](int y, int count) {
    GradientRun(&image.At(1, y), image.stride, &gx.At(1, y), &gy.At(1, y), count);
  });
}

void vdHarrisProducts(PlaneView<const int16_t> gx, PlaneView<const int16_t> gy,
                      HarrisTensor products, int threads) {
  ForEachInnerRow(gx, 0, threads, [&](int y, int count) {
    ProductRun(gx.Row(y), gx.Row(y), products.xx.Row(y), count);
    ProductRun(gy.Row(y), gy.Row(y), products.yy.Row(y), count);
    ProductRun(gx.Row(y), gy.Row(y), products.xy.Row(y), count);
  });
}

void vdHarrisResponse(HarrisTensor smoothed, HarrisPlane response, int threads) {
  ForEachInnerRow(response, 1, threads, [&](int y, int count) {
    ResponseRun({&smoothed.xx.At(1, y), &smoothed.yy.At(1, y), &smoothed.xy.At(1, y)},
                &response.At(1, y), count);
  });
}

bool vdHarrisSmoothThreaded(HarrisPlane plane, int threads) {
  // The zeros are needed: smoothing across skips kReach columns on each side, while smoothing down
  // reads every column.
  const auto storage = NewZeroPlane(plane.width, plane.height);
  if (!storage) return false;
  const HarrisPlane across = storage.view();
  ForEachInnerRow(plane, 0, threads, [&](int y, int count) {
    if (count >= kTaps)
      SmoothAcross(&plane.At(kReach, y), &across.At(kReach, y), count - 2 * kReach);
  });
  // A separate pass, since each row reads kReach rows above and below that another thread may have
  // smoothed across. It also overwrites the plane that the first pass was still reading.
  ForEachInnerRow(plane, 0, threads, [&](int y, int count) {
    if (y < kReach || y >= plane.height - kReach) return;
    SmoothDown(VerticalWindow<kTaps, int32_t>(across, 0, y), plane.Row(y), count);
  });
  return true;
}

void vdHarrisSmooth9(HarrisPlane source, HarrisPlane destination) {
  ForEachStrip({kReach, source.width - 2 * kReach}, [&](Strip strip) {
    // Stored kReach rows too low, so that each finished row replaces one that is no longer needed.
    for (int y = kReach; y < source.height; ++y) {
      SmoothAcross(&source.At(strip.x, y - kReach), &destination.At(strip.x, y), strip.width);
    }
    // Row y needs rows y - 4 to y + 4 smoothed across, which are stored at y to y + 8, hence the
    // window around y + kReach. For y = 10 it reads stored rows 10 to 18; row 11 starts at 11, so
    // row 10 can then be replaced.
    for (int y = kReach; y < source.height - 2 * kReach; ++y) {
      // Row y is itself the first row of the window, so the result is collected here and copied
      // once the whole strip is done.
      int32_t finished[kMaxStripWidth];
      SmoothDown(VerticalWindow<kTaps, int32_t>(destination, strip.x, y + kReach), finished,
                 strip.width);
      std::copy_n(finished, strip.width, &destination.At(strip.x, y));
    }
  });
}

void vdHarrisSmoothThreePlanes(HarrisTensor source, HarrisTensor destination) {
  static constexpr std::array kPlanes{&HarrisTensor::xx, &HarrisTensor::yy, &HarrisTensor::xy};
  // Each part takes a different plane, so no two write to the same one.
  vdRunParallelOnThreads(kPlanes.size(), [&](Part part) {
    vdHarrisSmooth9(source.*kPlanes[part.index], destination.*kPlanes[part.index]);
  });
}

}  // namespace vxcam::superphoto
