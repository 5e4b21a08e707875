#include "modules/hdr/event_engine.h"

#include <algorithm>

#include "engines/common/image.h"
#include "modules/fb_image_of.h"
#include "modules/hdr/log_tag.h"
#include "platform/log.h"

namespace vxcam {
namespace {

constexpr const char* kLogTag = kHdrLogTag;

// The least block that holds a heap. It is given for a configuration that has no size, so that
// creation still says why it refuses that configuration.
constexpr uint32_t kLeastBlock = 1024;

}  // namespace

EventEngine::EventEngine(const char* caller, HdrLib* library, const camera_image_t& frame,
                         Detail detail)
    : caller_(caller) {
  const HdrConfig config = {.size = sizeof(HdrConfig),
                            .mode = kHdrModeSingleShot,
                            .format = kFbFormatNv21,
                            .width = frame.planes[0].width,
                            .height = frame.planes[0].height,
                            .flags = kHdrFlagFaces};
  uint32_t size = library->ops->get_memory_size(library, &config);
  if (size == UINT32_MAX) size = kLeastBlock;
  block_ = WorkingMemory::Take(size);
  if (!block_) {
    VX_LOGE("%s: malloc failed", caller);
    return;
  }
  FbHeap* heap;
  FbStatus status = library->ops->create_heap(library, block_.data(), size, &heap);
  if (status == kFbOk) status = library->ops->create_engine(library, heap, &config, &engine_);
  if (status == kFbOk) return;
  const char* what = heap ? "hdr engine" : "heap";
  if (detail == Detail::kWithStatus) {
    VX_LOGE("%s: creat %s failed status=%d", caller, what, status);
  } else {
    VX_LOGE("%s: creat %s failed", caller, what);
  }
}

EventEngine::~EventEngine() {
  if (engine_) engine_->ops->destroy(engine_);
}

bool EventEngine::Analyze(const camera_image_t& frame, float* darker_ev, float* brighter_ev) {
  const FbImage image = FbImageOf(frame);
  const FbStatus status = engine_->ops->analyze_image(engine_, &image, darker_ev, brighter_ev);
  if (status != kFbOk) VX_LOGE("%s: AnalyzeImage fail status=%d", caller_, status);
  return status == kFbOk;
}

uint32_t EventEngine::Evaluate(const camera_image_t& frame) {
  const FbImage image = FbImageOf(frame);
  uint32_t eval = 0;
  engine_->ops->evaluate_image(engine_, &image, &eval, 0);
  return eval;
}

bool EventEngine::Register(const camera_image_t& frame) {
  const FbImage image = FbImageOf(frame);
  return engine_->ops->register_image(engine_, &image, nullptr) == kFbOk;
}

bool EventEngine::MergeInto(const camera_image_t& out) {
  constexpr HdrProcessParams kParams = {.size = sizeof(HdrProcessParams),
                                        .flags = kHdrFlagFaces | kHdrFlagStretch};
  const FbImage* result;
  if (engine_->ops->process(engine_, 0, 0, &kParams, &result) != kFbOk) {
    VX_LOGE("%s: get result failed", caller_);
    return false;
  }
  VX_LOGI("%s: res width=%d height=%d stride_0=%d stride_1=%d", caller_, result->width,
          result->height, result->planes[0].stride, result->planes[1].stride);
  const FbImage target = FbImageOf(out);
  if (target.width != result->width || target.height != result->height) {
    VX_LOGE("%s: need to resize for hdr result", caller_);
    return false;
  }
  // At an odd width the result's rows of pairs end in half a pair, which the engine makes
  // neutral, where the output's may end at the even width below or hold the last pair whole
  // (camera_image.h). They take the result's whole pairs, and the last of them again past those;
  // a row that the output declares for an odd height's last row takes the one before it.
  const Plane pairs = PlaneBytes(*result, 1);
  const camera_plane_t& chroma = out.planes[1];
  const int whole_pairs = std::min(int(PairWidth(result->width)), int(chroma.width));
  CopyPlane(LumaPlane(*result), LumaPlane(target));
  CopyPlane(pairs.Crop({0, 0, whole_pairs, pairs.height}),
            Plane(RowOf(chroma), whole_pairs, pairs.height, int(chroma.stride)));
  CompleteChroma(out, whole_pairs);
  return true;
}

}  // namespace vxcam
