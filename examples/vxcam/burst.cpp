// vxcam burst: merges handheld shots of one scene into a cleaner, and optionally larger, picture.
#include <algorithm>

#include "examples/vxcam/service_job.h"

namespace vxcam::example {
namespace {

constexpr int64_t kMaxJpegSide = 65'500;  // of the encoder's stream
// The library's burst merge keeps every offset into a picture, at two bytes a pixel, within 31
// bits, and so makes none larger.
constexpr int64_t kMaxMergedPixels = (int64_t{1} << 30) - 1;
// It follows the motion between frames at a quarter of their width and height.
constexpr int kMinMergedSide = 4;

int Upscale(const Request& request) { return request.Number("--upscale", 1, 1, 4); }

}  // namespace

// Refuses, on the first frame, a frame that the library cannot merge or an enlargement that it
// cannot make.
void TakeBurstFrame(Request& request, std::string name, Picture frame) {
  if (request.frames.empty()) {
    const int64_t upscale = Upscale(request);
    const int64_t width = frame.width * upscale, height = frame.height * upscale;
    const std::string enlarged = name + " (" + SizeText(frame) + ") at " + std::to_string(upscale) +
                                 "x would be " + std::to_string(width) + "x" +
                                 std::to_string(height) + ", ";
    if (std::min(frame.width, frame.height) < kMinMergedSide) {
      Fail(name + " (" + SizeText(frame) + ") is smaller than the library merges: " +
           std::to_string(kMinMergedSide) + " pixels a side");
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
  service_job_init_t settings = {};
  settings.area.superphoto.upscale = Upscale(request);
  return {RunJob(kServiceJobSuperPhoto, request.frames, settings)};
}

}  // namespace vxcam::example
