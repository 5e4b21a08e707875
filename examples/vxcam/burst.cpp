// vxcam burst: merges handheld shots of one scene into a cleaner, and optionally larger, picture.
#include <algorithm>
#include <cstdio>

#include "examples/vxcam/service_job.h"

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

// Refuses, on the first frame, a frame that the library cannot merge, one of which the burst would
// keep too little, or an enlargement that the library cannot make.
void TakeBurstFrame(Request& request, std::string name, Picture frame) {
  if (request.frames.empty()) {
    const int64_t upscale = Upscale(request);
    const int64_t width = frame.width * upscale, height = frame.height * upscale;
    const std::string enlarged = name + " (" + SizeText(frame) + ") at " + std::to_string(upscale) +
                                 "x would be " + SizeText(width, height) + ", ";
    if (std::min(frame.width, frame.height) < kMinMergedSide) {
      Fail(name + " (" + SizeText(frame) + ") is smaller than the library merges: " +
           std::to_string(kMinMergedSide) + " pixels a side");
    }
    if (double cut = 0; CutsTooMuch(frame.width, frame.height, &cut)) {
      char percent[16];
      std::snprintf(percent, sizeof(percent), "%.3g %%", cut);
      Fail(name + " (" + SizeText(frame) + ") is too thin to merge: the burst's picture would " +
           "leave out " + percent + " of its " +
           (frame.width >= frame.height ? "width" : "height") +
           ", where vxcam takes frames of at least " + std::to_string(LeastBurstSide()) +
           " pixels a side, which lose at most " + std::to_string(kMostBurstCutPercent) + " %");
    }
    if (std::max(width, height) > kMaxJpegSide) {
      Fail(enlarged + (width > kMaxJpegSide ? "wider" : "taller") +
           " than a JPEG can be: " + Grouped(kMaxJpegSide) + " pixels");
    }
    if (width * height > kMaxMergedPixels) {
      Fail(enlarged + "larger than the library merges: " + Grouped(kMaxMergedPixels) + " pixels");
    }
  }
  TakeEvery(request, std::move(name), std::move(frame));
}

Result Burst(Request& request) {
  return {RunJob(kServiceJobSuperPhoto, request.frames, {.upscale = uint32_t(Upscale(request))})};
}

}  // namespace vxcam::example
