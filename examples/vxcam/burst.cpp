// vxcam burst: merges handheld shots of one scene into a cleaner, and optionally larger, picture.
#include <algorithm>
#include <cstdio>

#include "examples/vxcam/service_job.h"
#include "vxcam/service_proc.h"

namespace vxcam::example {
namespace {

constexpr int64_t kMaxJpegSide = 65'500;  // of the encoder's stream
// The library's burst merge keeps every offset into a picture, at two bytes a pixel, within 31
// bits, and so makes none larger.
constexpr int64_t kMaxMergedPixels = (int64_t{1} << 30) - 1;
// It follows the motion between frames at a quarter of their width and height.
constexpr int kMinMergedSide = 4;
// The library's burst picture is what every frame shows of the sharpest one, less at least this
// many rows and columns, scaled back to the frames' size by one factor for both sides, as
// superphoto.h promises. The engine cannot be asked for its crop through the public headers, so it
// is worked out here from that promise: the side that keeps the smaller share, the shorter, sets
// the factor, and the longer loses as large a share.
constexpr int kLeastCropped = 3;

int Upscale(const Request& request) { return request.Number("--upscale", 1, 1, 4); }

// Whether a burst of frames of this size leaves out more than kMostBurstCutPercent of the longer
// side. `cut_percent`, when given, receives the share that it leaves out at the least.
bool CutsTooMuch(int width, int height, double* cut_percent = nullptr) {
  const int64_t shorter = std::min(width, height);
  if (cut_percent) *cut_percent = 100.0 * kLeastCropped / double(shorter);
  return 100 * kLeastCropped > kMostBurstCutPercent * shorter;
}

}  // namespace

int LeastBurstSide() {
  int side = kMinMergedSide;
  while (CutsTooMuch(side, side)) ++side;
  return side;
}

// Refuses frames that the library cannot merge, of which the burst would keep too little, or an
// enlargement that the library cannot make, and a burst whose frames the service would not hold.
void CheckBurstSize(const Request& request, size_t frame_count, const std::string& name, int width,
                    int height) {
  const std::string size = SizeText(width, height);
  const int64_t upscale = Upscale(request);
  const int64_t enlarged_width = width * upscale, enlarged_height = height * upscale;
  const std::string enlarged = name + " (" + size + ") at " + std::to_string(upscale) +
                               "x would be " + SizeText(enlarged_width, enlarged_height) + ", ";
  if (std::min(width, height) < kMinMergedSide) {
    Fail(name + " (" + size + ") is smaller than the library merges: " +
         std::to_string(kMinMergedSide) + " pixels a side");
  }
  if (double cut = 0; CutsTooMuch(width, height, &cut)) {
    char percent[16];
    std::snprintf(percent, sizeof(percent), "%.3g %%", cut);
    Fail(name + " (" + size + ") is too thin to merge: the burst's picture would leave out " +
         percent + " of its " + (width >= height ? "width" : "height") +
         ", where vxcam takes frames of at least " + std::to_string(LeastBurstSide()) +
         " pixels a side, which lose at most " + std::to_string(kMostBurstCutPercent) + " %");
  }
  if (std::max(enlarged_width, enlarged_height) > kMaxJpegSide) {
    Fail(enlarged + (enlarged_width > kMaxJpegSide ? "wider" : "taller") +
         " than a JPEG can be: " + Grouped(kMaxJpegSide) + " pixels");
  }
  if (enlarged_width * enlarged_height > kMaxMergedPixels) {
    Fail(enlarged + "larger than the library merges: " + Grouped(kMaxMergedPixels) + " pixels");
  }
  // Each frame goes to the service as vxcam holds it: NV21, a byte and a half a pixel.
  const uint64_t frame_bytes = uint64_t(width) * uint64_t(height) * 3 / 2;
  if (const uint64_t most = service_proc_get_max_buf_size(); frame_count * frame_bytes > most) {
    Fail(std::to_string(frame_count) + " frames of " + size + " hold " +
         Grouped(frame_count * frame_bytes) + " bytes, more than the " + Grouped(most) +
         " that the service takes in one job");
  }
}

Result Burst(Request& request) {
  return {RunJob(kServiceJobSuperPhoto, request.frames, {.upscale = uint32_t(Upscale(request))})};
}

}  // namespace vxcam::example
