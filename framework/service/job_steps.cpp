// The steps of a job: each makes a processing module by name, gives it its work and ends it.
#include <algorithm>
#include <span>

#include "framework/core/allocation.h"
#include "framework/core/frame.h"
#include "framework/core/module_handle.h"
#include "framework/core/text_field.h"
#include "framework/service/job.h"
#include "platform/log.h"
#include "vxcam/face_beauty_module.h"
#include "vxcam/hdr_module.h"
#include "vxcam/still_denoise_module.h"
#include "vxcam/superphoto_module.h"
#include "vxcam/vfb_module.h"
#include "vxcam/watermark_module.h"

namespace vxcam {
namespace {

constexpr const char* kLogTag = kServiceProcLogTag;

struct Step {
  const char* function;
  const char* module;
  const char* work;  // as in "process hdr failed"
  const char* no_module = "init module failed";
};

bool HasArguments(const char* function, const void* job, const void* out, const void* proc) {
  if (!job || !out || !proc) VX_LOGE("%s: param is NULL", function);
  return job && out && proc;
}

// `drive(module, rc)` sends the events. Returns what the module left in `*rc`.
template <typename Param, typename Drive>
int RunStep(const Step& step, Drive drive) {
  int rc = -1;
  if (const ModuleHandle<Param> module(step.module); module) {
    drive(module, &rc);
    if (rc != 0) VX_LOGE("%s: process %s failed", step.function, step.work);
  } else {
    VX_LOGE("%s: %s", step.function, step.no_module);
  }
  return rc;
}

// The frames of a job for the device's HDR library, which reads every frame, and writes the output,
// as one block from its luma's base in frame 0's picture size and luma geometry, of one and a half
// times its luma's scanlines (hdr_module.h). Each of these, frames and output, that is not laid out
// so, lent or copied, is replaced by a copy in one shared layout that lasts as long as this does:
// frame 0's packed layout, its chroma given at least half the luma's scanlines. A frame of another
// picture size is left as it is, for the library refuses it.
class PackedFrames {
 public:
  // False for more frames than a job has, or when a copy cannot be made.
  bool Take(camera_image_t* const* frames, uint32_t count, const camera_image_t& out) {
    if (count > kServiceMaxFrames) return false;
    if (count > 0 && frames[0] && !(shared_ = SharedLayout(*frames[0]))) return false;
    for (uint32_t i = 0; i < count; ++i) {
      frames_[i] = frames[i];
      if (!frames[i] || !NeedsCopy(*frames[i])) continue;
      if (!(copies_[i] = CopyOf(*frames[i])).pixels) return false;
      frames_[i] = &copies_[i].frame;
    }
    return !NeedsCopy(out) || (out_ = CopyOf(out)).pixels;
  }

  camera_image_t** frames() { return frames_; }

  // What the library is to write: `out` or its copy.
  camera_image_t Output(const camera_image_t& out) const { return out_.pixels ? out_.frame : out; }

  // Lays what the library wrote into the copy, if it had one, into `out`.
  void Deliver(const camera_image_t& out) const {
    if (out_.pixels) CopyFrame(out_.frame, out);
  }

 private:
  static std::optional<camera_image_t> SharedLayout(const camera_image_t& first) {
    camera_image_t deeper = first;
    camera_plane_t& chroma = deeper.planes[1];
    chroma.scanlines = std::max(chroma.scanlines, ChromaRows(first.planes[0].scanlines));
    return PackedLayout(deeper);
  }

  // `frame` in the shared layout, declaring its own rows of pairs as far as the layout's hold them:
  // of an odd width, a frame that holds the pairs alone keeps its half pair undeclared, so that the
  // library's half pair merged from it is not taken for the frame's.
  FrameCopy CopyOf(const camera_image_t& frame) const {
    FrameCopy copy = CopyInto(frame, *shared_);
    camera_plane_t& chroma = copy.frame.planes[1];
    chroma.width = std::min(frame.planes[1].width, chroma.stride);
    chroma.height = std::min(frame.planes[1].height, chroma.scanlines);
    return copy;
  }

  bool NeedsCopy(const camera_image_t& frame) const {
    if (!shared_) return false;
    const camera_plane_t& model = shared_->planes[0];
    const bool in_place =
        !LayoutMisfit(frame, FrameLayout::kPacked) && SameGeometry(frame.planes[0], model) &&
        FrameBlock::HeldBy(frame).Holds(FrameBlock::OfRows(model.stride, model.scanlines));
    return SamePicture(frame, *shared_) && !in_place;
  }

  std::optional<camera_image_t> shared_;
  camera_image_t* frames_[kServiceMaxFrames] = {};
  FrameCopy copies_[kServiceMaxFrames];
  FrameCopy out_;
};

// This library has no such module, and so no record to send one.
int RunAbsentStep(const Step& step) {
  return RunStep<std::nullptr_t>(step, [](auto&, int*) {});
}

}  // namespace
}  // namespace vxcam

using namespace vxcam;

void do_still_denoise(service_job_t* job, service_proc_t* proc) {
  if (!HasArguments(__func__, job, job, proc)) return;
  const Step step = {__func__, "still_denoise", "still_denoise"};
  RunStep<still_denoise_param_t>(step, [&](auto& module, int* rc) {
    still_denoise_param_t param = {.frames = job->frames,
                                   .out = job->frames[0],
                                   .config_set = job->area.denoise.config_set,
                                   .count = job->frame_count,
                                   .rc = rc};
    SetText(param.sensor_name, TextOf(job->sensor_name));
    SetText(param.prefix, TextOf(job->prefix));
    module.Send(kStillDenoiseProcessImage, param);
  });
}

int do_hdr(service_job_t* job, camera_image_t* out, service_proc_t* proc) {
  if (!HasArguments(__func__, job, out, proc)) return -1;
  const service_hdr_area_t& hdr = job->area.hdr;
  PackedFrames packed;
  camera_image_t* const* slots = job->frames;
  const bool device_library = hdr.hdr_type == kHdrTypeDeviceLibrary;
  if (device_library) {
    if (!packed.Take(job->frames, job->frame_count, *out)) {
      VX_LOGE("%s: failed to pack the frames", __func__);
      return -1;
    }
    slots = packed.frames();
  }
  // The module takes the descriptors by value, in one array.
  camera_image_t frames[kServiceMaxFrames];
  uint32_t count = 0;
  for (const camera_image_t* frame : std::span(slots, kServiceMaxFrames)) {
    if (frame && count < job->frame_count) frames[count++] = *frame;
  }
  if (count == 0) {
    VX_LOGE("%s: failed to find image", __func__);
    return -1;
  }
  camera_image_t result = device_library ? packed.Output(*out) : *out;
  const int status = RunStep<hdr_param_t>({__func__, "hdr", "hdr"}, [&](auto& module, int* rc) {
    hdr_header_t header = {.prefix = {}};
    SetText(header.prefix, TextOf(job->prefix));
    std::memcpy(header.prefix, &hdr.hdr_type, sizeof(header.type));
    module.Send(kHdrProcessImageAnalyzed,
                {.burst = {header, frames, count, &result, {hdr.ev[0], hdr.ev[1]}, rc}});
  });
  packed.Deliver(*out);
  return status;
}

int do_superphoto(service_job_t* job, camera_image_t* out, service_proc_t* proc) {
  if (!HasArguments(__func__, job, out, proc)) return -1;
  // The module lays out each frame as its engine reads it.
  const Step step = {__func__, "superphoto", "superphoto"};
  return RunStep<superphoto_param_t>(step, [&](auto& module, int* rc) {
    superphoto_param_t param = {.scene_key = job->area.superphoto.scene_key,
                                .cores = job->frame_count < kServiceSuperPhotoFewFrames
                                             ? uint32_t{kServiceSuperPhotoFewCores}
                                             : uint32_t{kServiceSuperPhotoCores},
                                .frames = job->frames,
                                .out = out,
                                .count = job->frame_count,
                                .superPhotoMode = job->area.superphoto.superPhotoMode,
                                .rc = rc};
    SetText(param.sensor_name, TextOf(job->sensor_name));
    SetText(param.prefix, TextOf(job->prefix));
    module.Send(kSuperPhotoProcessImage, param);
  });
}

int do_blurless(service_job_t* job, camera_image_t* out, service_proc_t* proc) {
  if (!HasArguments(__func__, job, out, proc)) return -1;
  return RunAbsentStep({__func__, "blurless", "blurless", "init blurless module failed"});
}

int do_vdhdr(service_job_t* job, camera_image_t* out, service_proc_t* proc) {
  if (!HasArguments(__func__, job, out, proc)) return -1;
  return RunAbsentStep({__func__, "vdhdr", "hdr"});
}

void do_face_beauty(service_job_t* job, camera_image_t* out, service_proc_t* proc,
                    const fb_face_data_t* faces, uint32_t level, uint32_t extra) {
  if (!HasArguments(__func__, job, out, proc)) return;
  RunStep<fb_param_t>({__func__, "face_beauty", "fb"}, [&](auto& module, int* rc) {
    // A level that the module did not take would retouch at the one it had: none is asked.
    fb_param_t param = {.level = {float(level)}};
    if (!module.Send(kFaceBeautySetLevel, param)) return;
    param.process = {.frame = out, .faces = faces, .snapshot_setting = extra, .rc = rc};
    module.Send(kFaceBeautyProcessSnapshot, param);
  });
}

void do_vfb(service_job_t* job, camera_image_t* out, service_proc_t* proc) {
  if (!HasArguments(__func__, job, out, proc)) return;
  RunStep<vfb_param_t>({__func__, "vfb", "vfb"}, [&](auto& module, int* rc) {
    vfb_param_t param = {.sensor = {}};
    SetText(param.sensor.sensor_name, TextOf(job->sensor_name));
    module.Send(kVfbSensorConfig, param);
    // As for face beauty, a size or level that the module did not take fails the step.
    const camera_plane_t& luma = out->planes[0];
    const uint32_t level = job->area.superphoto.beauty_level;
    if (module.Send(kVfbPrepareProcess,
                    {.prepare = {luma.width, luma.height, kVfbFlagFaceMode, kVfbFrameNv21}}) &&
        module.Send(kVfbSetFaceBeautyLevel, {.level = {level, 0, kVfbFlagFaceMode}})) {
      module.Send(kVfbProcessImage, {.process = {out, rc}});
    }
  });
}

void do_watermark(service_job_t* job, camera_image_t* out, service_proc_t* proc) {
  if (!HasArguments(__func__, job, out, proc) || !job->watermark.text[0]) return;
  const Step step = {__func__, "watermark", "watermark", "init watermark module failed"};
  RunStep<watermark_param_t>(step, [&](auto& module, int* rc) {
    char text[sizeof(job->watermark.text) + 1];
    SetText(text, TextOf(job->watermark.text));
    module.Send(kWatermarkProcessImage, {out, text, job->watermark.values, rc});
  });
}
