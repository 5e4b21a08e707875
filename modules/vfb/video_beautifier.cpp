#include "modules/vfb/video_beautifier.h"

#include <atomic>
#include <cstdio>

#include "framework/core/frame.h"
#include "framework/core/frame_dump.h"
#include "modules/fb_image_of.h"
#include "modules/vfb/log_tag.h"
#include "platform/log.h"
#include "platform/properties.h"

namespace vxcam {
namespace {

constexpr const char* kLogTag = kVfbLogTag;

constexpr uint32_t kFlagsOfEveryStream = 4 | 16;
constexpr int kAngle = -180;

std::atomic<int> g_dump_number = 0;

// The picture's rows at the luma's stride, padding and all: `height` rows of luma, then the
// chroma's rows of pairs from where they lie, behind the luma's scanlines.
void Dump(const char* side, const char* file_side, int number, const camera_image_t& frame,
          uint32_t faces) {
  const camera_plane_t& luma = frame.planes[0];
  VX_LOGI("Dump svfb YUV %s[%d]: %dx%d", side, number, luma.stride, luma.height);
  char path[96];
  std::snprintf(path, sizeof(path), "/data/misc/camera/SVFB_%s-%d_%dx%d-%d.dump", file_side, number,
                luma.stride, luma.height, faces);
  camera_image_t rows = frame;
  for (camera_plane_t& plane : rows.planes) plane.width = plane.stride;
  rows.planes[1].height = ChromaRows(luma);
  if (!WriteFrameFile(path, rows)) VX_LOGE("do_vfb: can't write %s", path);
}

// A dump is of a frame of one block, whose rows all have the luma's stride.
bool CanDump(const camera_image_t& frame) {
  if (!LayoutMisfit(frame, FrameLayout::kOneBlock)) return true;
  VX_LOGE("do_vfb: the frame cannot be dumped");
  return false;
}

}  // namespace

void VideoBeautifier::Configure(const vfb_sensor_cfg_t& sensor) {
  const std::lock_guard lock(mutex_);
  sensor_ = &sensor;
  params_ = {.smoothing = 40, .toning = 10, .option_f = 1};
  frame_number_ = 0;
  SendParameters();  // to an engine that a frame has made already
}

void VideoBeautifier::prepare_process(const vfb_prepare_t& stream) {
  const std::lock_guard lock(mutex_);
  stream_ = stream;
  stream_.flags |= kFlagsOfEveryStream;
  dumping_ = get_prop("persist.camera.svfb.dump", "0") != 0;
  VX_LOGI("VfbEngineCreate initFlag: %x", stream_.flags);
  if (const int status = CreateEngine(stream_.flags)) {
    return VX_LOGE("%s: vfb engine create fail %d", __func__, status);
  }
  frame_number_ = 0;
  face_params_ = {};
  params_ = {.option_a = 1, .option_d = 128, .option_f = 1, .face = &face_params_};
  SendParameters();
}

void VideoBeautifier::SetLevel(const vfb_level_t& level) {
  const std::lock_guard lock(mutex_);
  if (!sensor_ || level.index >= kVfbLevelCount) return;
  level_ = level.index;
  const bool face_mode = level.mode_flags & kVfbFlagFaceMode;
  const uint8_t smoothing = (face_mode ? sensor_->face_mode : sensor_->normal_mode)[level_];
  face_params_.toning = 3 * sensor_->normal_mode[level_] / 5;
  if (face_params_.smoothing == smoothing) return;
  VX_LOGI("svfb set face beauty level[%d]=%d, mode: %x", level_, smoothing, level.mode_flags);
  face_params_.smoothing = smoothing;
  SendParameters();
}

bool VideoBeautifier::do_vfb(const camera_image_t& frame) {
  const std::lock_guard lock(mutex_);
  const camera_plane_t& luma = frame.planes[0];
  FbImage image = FbImageOf(frame);
  image.format = to_GT_FMT(stream_.frame_type);
  if (!FitEngineTo(luma)) return false;

  const bool face_mode = stream_.flags & kVfbFlagFaceMode;
  const uint32_t faces = face_mode ? FindFaces(image) : 0;
  const bool dump = face_mode && dumping_ && CanDump(frame);
  const int dump_number = dump ? g_dump_number++ : 0;
  if (dump) Dump("input", "In", dump_number, frame, faces);
  engine_->ops->process(engine_.get(), frame_number_++, &image, 0, kAngle);
  // The engine writes the picture's rows of pairs, as wide as the luma's.
  CompleteChroma(frame, luma.width);
  if (dump) Dump("output", "Out", dump_number, frame, faces);
  return true;
}

// Replaces the engine, and returns the library's status.
int VideoBeautifier::CreateEngine(uint32_t flags) {
  engine_.reset();
  VfbEngine* engine = nullptr;
  const int status =
      VfbEngineCreate(stream_.width, stream_.height, to_GT_FMT(stream_.frame_type), flags, &engine);
  if (status == 0) engine_.reset(engine);
  return status;
}

void VideoBeautifier::SendParameters() {
  if (engine_) engine_->ops->set_parameters(engine_.get(), &params_);
}

bool VideoBeautifier::FitEngineTo(const camera_plane_t& luma) {
  if (engine_ && luma.width == stream_.width && luma.height == stream_.height) return true;
  VX_LOGI("do_vfb: engine create");
  stream_.width = luma.width;
  stream_.height = luma.height;
  if (const int status = CreateEngine(0)) VX_LOGW("do_vfb: vfb engine create fail %d", status);
  SendParameters();
  return bool(engine_);
}

// When there surely is none, the level goes to the whole picture instead.
uint32_t VideoBeautifier::FindFaces(const FbImage& image) {
  VfbFaceList list = {.count = kMaxFaces, .faces = faces_};
  if (engine_->ops->detect(engine_.get(), frame_number_, &image, kAngle) != 0 ||
      engine_->ops->get_faces(engine_.get(), &list) != 0) {
    return 0;
  }
  if (list.count == 0 && sensor_) {
    params_.smoothing = sensor_->normal_mode[level_];
    params_.toning = 4 * params_.smoothing / 5;
    VX_LOGD("No face - apply image effect: smooth: %d, toning: %d", params_.smoothing,
            params_.toning);
    SendParameters();
  }
  return list.count;
}

}  // namespace vxcam
