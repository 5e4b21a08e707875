// The superphoto module: merges a burst into one frame with the SuperPhoto engine.
#include "vxcam/superphoto_module.h"

#include <algorithm>
#include <mutex>

#include "framework/core/frame.h"
#include "framework/core/frame_dump.h"
#include "framework/core/module.h"
#include "framework/core/text_field.h"
#include "modules/superphoto/tuning.h"
#include "vxcam/superphoto.h"

namespace vxcam {
namespace {

constexpr char kDumpProperty[] = "persist.camera.csdump";

// One burst at a time in the whole process: each takes every core, and much memory.
constinit std::mutex g_burst_mutex;

// The engine knows no planes and no padding. It reads and writes a frame as one block from the
// luma's base: stride x scanlines luma, then scanlines / 2 rows of chroma directly behind it.
bool Spans(const camera_image_t* frame, uint32_t stride, uint32_t scanlines) {
  return frame && frame->planes[0].stride == stride && frame->planes[0].scanlines == scanlines &&
         OneBlockSize(*frame) >= uint64_t{stride} * (scanlines + scanlines / 2);
}

// The output's stride and scanlines are the width and height of the engine's picture.
bool Holds(const camera_image_t* frame, int width, int height) {
  return width > 0 && height > 0 && Spans(frame, uint32_t(width), uint32_t(height));
}

class SuperPhotoModule final : public Module<SuperPhotoModule> {
  void process_image(superphoto_param_t* param) {
    if (!param || !param->frames || param->count == 0 || !param->frames[0] || !param->out)
      return VX_LOGE("%s: privdata/param is null", __func__);
    const std::lock_guard lock(g_burst_mutex);

    const camera_plane_t& in = param->frames[0]->planes[0];
    const camera_plane_t& out = param->out->planes[0];
    const int cores = param->cores == 2 || param->cores == 3 ? param->cores : 4;
    _VDSuperPhotoEngine* engine = nullptr;
    if (const int status = VDInitializeSuperPhotoWithCores(
            param->count, VD_YUV_NV21, in.stride, in.scanlines, 0, 0, VD_MODE_FULL_FRAME, 1.0f,
            out.stride, out.scanlines, cores, &engine))
      return VX_LOGE("%s: Error in initialization, ret=%d", __func__, status);

    const bool merged = AddBuffers(__func__, *param, engine) && Merge(__func__, *param, engine);
    if (const int status = VDReleaseSuperPhoto(&engine))
      VX_LOGE("%s: Error in release, ret=%d", __func__, status);
    if (merged && param->rc) *param->rc = 0;
  }

  static bool AddBuffers(const char* caller, const superphoto_param_t& param,
                         _VDSuperPhotoEngine* engine) {
    const camera_plane_t& first = param.frames[0]->planes[0];
    for (uint32_t i = 0; i < param.count; ++i) {
      const camera_image_t* frame = param.frames[i];
      int status = 1;
      if (Spans(frame, first.stride, first.scanlines)) {
        // Before the engine rearranges its chroma.
        vx_module_dump_frame(param.prefix, "cs_in", i, frame, kDumpProperty);
        status = VDSuperPhoto_AddFrame(frame->planes[0].base, engine);
      }
      if (status == 0) continue;
      VX_LOGE("%s: Add input frame(%d) fail, ret=%d", caller, i, status);
      return false;
    }

    const bool fits =
        Holds(param.out, VDSuperPhoto_GetOuputWidth(engine), VDSuperPhoto_GetOuputHeight(engine));
    const int status = fits ? VDSuperPhoto_AddOutputBuffer(param.out->planes[0].base, engine) : 1;
    if (status != 0) VX_LOGE("%s: Add output frame(%d) fail, ret=%d", caller, param.count, status);
    return status == 0;
  }

  static bool Merge(const char* caller, const superphoto_param_t& param,
                    _VDSuperPhotoEngine* engine) {
    const superphoto_cfg_t cfg = get_superphoto_cfg(TextOf(param.sensor_name), param.superPhotoMode,
                                                    param.count, param.scene_key);
    if (const int status =
            VDSuperPhoto_Process(cfg.luma_denoise, cfg.chroma_denoise, cfg.sharpen, 0, -1, -1.0f, 0,
                                 0, 0, cfg.ghost_sensitivity, engine)) {
      VX_LOGE("%s: Error in initialization, ret=%d", caller, status);
      return false;
    }
    vx_module_dump_frame(param.prefix, "cs_out", 0, param.out, kDumpProperty);
    return true;
  }

 public:
  using Param = superphoto_param_t;
  static constexpr auto& kLogTag = kSuperPhotoLogTag;
  static constexpr char kThreadName[] = "vx_superphoto";
  static constexpr EventRow kEvents[] = {
      Sync<&SuperPhotoModule::process_image>(kSuperPhotoProcessImage),
  };
};

}  // namespace
}  // namespace vxcam

camera_module_t* init_vx_superphoto_module() { return vxcam::SuperPhotoModule::init_module(); }
