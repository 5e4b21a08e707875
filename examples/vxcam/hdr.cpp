// vxcam hdr: merges the darkest and the brightest of several exposures.
#include <algorithm>
#include <numeric>
#include <optional>
#include <span>

#include "examples/vxcam/service_job.h"
#include "examples/vxcam/shortfall.h"
#include "vxcam/hdr.h"
#include "vxcam/hdr_module.h"

namespace vxcam::example {
namespace {

constexpr int kMinMergedSide = 64;  // the engine's least width and height
// The merge runs on the module's thread and four of the engine's own.
constexpr int kMergeThreads = 5;

// As the hdr module measures a frame to choose among them: the sum of every eighth luma row.
uint64_t Brightness(const Picture& picture) {
  uint64_t sum = 0;
  for (int y = 0; y < picture.height; y += 8) {
    const uint8_t* row = picture.luma() + size_t(y) * picture.width;
    sum += std::accumulate(row, row + picture.width, 0u);
  }
  return sum;
}

// Why the module failed to merge frames of the picture's size, where vxcam can tell: they are
// smaller than the engine takes, or there is no memory for the block that the module gives its
// engine, of the size that the engine asks for the module's setup, and for the merge's threads.
// Empty where neither holds.
std::string WhyNotMerged(const Picture& picture) {
  if (std::min(picture.width, picture.height) < kMinMergedSide)
    return "; HDR merges pictures of at least " + std::to_string(kMinMergedSide) + " pixels a side";
  HdrLib* library = HdrLibGet();
  const HdrConfig config = {.size = sizeof(HdrConfig),
                            .mode = kHdrModeSingleShot,
                            .format = kFbFormatNv21,
                            .width = uint32_t(picture.width),
                            .height = uint32_t(picture.height),
                            .flags = kHdrFlagFaces};
  const uint32_t block = library->ops->get_memory_size(library, &config);
  if (block == UINT32_MAX) return "";
  switch (FindShortfall(kMergeThreads, block)) {
    case Shortfall::kMemory:
      return "; there was not enough memory for the merge";
    case Shortfall::kThreads:
      return std::string("; for the merge's threads, ") + kThreadLimitReached;
    case Shortfall::kNone:
      break;
  }
  return "";
}

// The merge of `frames` into `merged` by an hdr module of its own: kHdrSucceeded or another status
// of the module's, or none where the module could not be made.
std::optional<int> Merge(std::span<camera_image_t> frames, Picture& merged) {
  camera_image_t out = merged.frame();
  camera_module_t* hdr = init_vx_camera_module("hdr");
  if (!hdr) return std::nullopt;
  int rc = -1;
  hdr_param_t param = {.burst = {.header = {},
                                 .frames = frames.data(),
                                 .count = uint32_t(frames.size()),
                                 .out = &out,
                                 .ev = {},
                                 .rc = &rc}};
  hdr->send_event(hdr, kHdrProcessImageAnalyzed, &param);
  hdr->deinit_module(hdr);
  return rc;
}

}  // namespace

// Keeps the two frames that the module would merge of those read so far, in the order given: the
// first of the darkest and the last of the brightest. Of those two the module then picks the same.
void TakeHdrFrame(Request& request, std::string name, Picture frame) {
  std::vector<Picture>& kept = request.frames;
  if (kept.size() == 2) {
    const bool first_darker = Brightness(kept[0]) <= Brightness(kept[1]);
    const uint64_t darkest = Brightness(kept[first_darker ? 0 : 1]);
    const uint64_t brightest = Brightness(kept[first_darker ? 1 : 0]);
    const uint64_t brightness = Brightness(frame);
    if (brightness >= darkest && brightness < brightest) return;
    const size_t replaced = (brightness < darkest) == first_darker ? 0 : 1;
    kept.erase(kept.begin() + ptrdiff_t(replaced));
    request.names.erase(request.names.begin() + ptrdiff_t(replaced));
  }
  TakeEvery(request, std::move(name), std::move(frame));
}

// The hdr module is sent what the service's HDR job sends it, and the merge then goes through the
// service as a copy. A job that fails to merge still gives a stream, of its first frame, and says
// nothing of it to the host; the module's own result does.
Result Hdr(Request& request) {
  std::vector<camera_image_t> frames;
  for (Picture& picture : request.frames) frames.push_back(picture.frame());
  std::optional<Picture> made = Picture::Make(request.frames[0].width, request.frames[0].height);
  if (!made) Fail("there is not enough memory for the job");
  Picture& merged = *made;
  const std::optional<int> rc = Merge(frames, merged);
  // It can be made but for want of memory for it or its thread.
  if (!rc) {
    Fail(FindShortfall(1, 0) == Shortfall::kThreads
             ? std::string("cannot make the hdr module: ") + kThreadLimitReached
             : "there is not enough memory to make the hdr module");
  }
  if (*rc == kHdrSucceeded) return {RunJob(kServiceJobCopy, std::span(&merged, 1))};
  // Asked while vxcam still holds what it held during the merge. Where no cause is found, a second
  // merge tells whether the first lacked memory that has passed: then it succeeds.
  std::string why = WhyNotMerged(merged);
  if (why.empty() && Merge(frames, merged) == kHdrSucceeded)
    why = "; there was not enough memory for the merge";
  return {RunJob(kServiceJobCopy, std::span(request.frames).first(1)),
          "the merge failed: it shows " + request.names[0] + " as it came" + why};
}

}  // namespace vxcam::example
