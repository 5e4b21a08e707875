// The superphoto module: merges a burst into one frame with the SuperPhoto engine.
#include "vxcam/superphoto_module.h"

#include <mutex>

#include "framework/core/frame_dump.h"
#include "framework/core/module.h"
#include "framework/core/text_field.h"
#include "framework/core/trace_section.h"
#include "modules/superphoto/engine_blocks.h"
#include "modules/superphoto/tuning.h"
#include "vxcam/superphoto.h"

namespace vxcam {
namespace {

constexpr char kDumpProperty[] = "persist.camera.csdump";

// One burst at a time in the whole process: each takes every core, and much memory.
constinit std::mutex g_burst_mutex;

class SuperPhotoModule final : public Module<SuperPhotoModule> {
  void process_image(superphoto_param_t* param) {
    const TraceSection trace(__func__);
    if (!param || !param->frames || param->count == 0 || !param->frames[0] || !param->out)
      return VX_LOGE("%s: privdata/param is null", __func__);
    if (!BurstFits(__func__, *param)) return;
    const std::lock_guard lock(g_burst_mutex);
    EngineFrames frames;
    if (!frames.Take(param->frames, param->count))
      return VX_LOGE("%s: failed to lay out the frames", __func__);

    const EngineShape shape = EngineShape::Of(param->frames[0]->planes[0], param->out->planes[0]);
    const int cores = param->cores == 2 || param->cores == 3 ? param->cores : 4;
    _VDSuperPhotoEngine* engine = nullptr;
    if (const int status = VDInitializeSuperPhotoWithCores(
            param->count, VD_YUV_NV21, shape.width, shape.height, shape.extra_rows,
            shape.extra_bytes_per_row, VD_MODE_FULL_FRAME, 1.0f, shape.out_width, shape.out_height,
            cores, &engine))
      return VX_LOGE("%s: Error in initialization, ret=%d", __func__, status);

    const EngineOutput output(*param->out, VDSuperPhoto_GetOuputWidth(engine),
                              VDSuperPhoto_GetOuputHeight(engine));
    const bool merged = AddBuffers(__func__, *param, frames, output, engine) &&
                        Merge(__func__, *param, output, engine);
    if (const int status = VDReleaseSuperPhoto(&engine))
      VX_LOGE("%s: Error in release, ret=%d", __func__, status);
    if (merged && param->rc) *param->rc = 0;
  }

  // A frame that is missing fails where it would be added.
  static bool BurstFits(const char* caller, const superphoto_param_t& param) {
    if (!Fits(caller, *param.out)) return false;
    const camera_image_t& first = *param.frames[0];
    for (uint32_t i = 0; i < param.count; ++i) {
      const camera_image_t* frame = param.frames[i];
      if (!frame) continue;
      if (!Fits(caller, *frame)) return false;
      if (const char* misfit = EngineFrames::Misfit(*frame, first)) {
        VX_LOGE("%s: frame(%u) cannot be merged: %s", caller, i, misfit);
        return false;
      }
    }
    return true;
  }

  static bool AddBuffers(const char* caller, const superphoto_param_t& param,
                         const EngineFrames& frames, const EngineOutput& output,
                         _VDSuperPhotoEngine* engine) {
    for (uint32_t i = 0; i < param.count; ++i) {
      int status = 1;
      if (const camera_image_t* frame = frames[i]) {
        // Before the engine rearranges its chroma.
        vx_module_dump_frame(param.prefix, "cs_in", i, frame, kDumpProperty);
        status = VDSuperPhoto_AddFrame(RowOf(frame->planes[0]), engine);
      }
      if (status == 0) continue;
      VX_LOGE("%s: Add input frame(%d) fail, ret=%d", caller, i, status);
      return false;
    }

    const int status = output ? VDSuperPhoto_AddOutputBuffer(output.buffer(), engine) : 1;
    if (status != 0) VX_LOGE("%s: Add output frame(%d) fail, ret=%d", caller, param.count, status);
    return status == 0;
  }

  static bool Merge(const char* caller, const superphoto_param_t& param, const EngineOutput& output,
                    _VDSuperPhotoEngine* engine) {
    const superphoto_cfg_t cfg = get_superphoto_cfg(TextOf(param.sensor_name), param.superPhotoMode,
                                                    param.count, param.scene_key);
    if (const int status =
            VDSuperPhoto_Process(cfg.luma_denoise, cfg.chroma_denoise, cfg.sharpen, 0, -1, -1.0f, 0,
                                 0, 0, cfg.ghost_sensitivity, engine)) {
      VX_LOGE("%s: Error in initialization, ret=%d", caller, status);
      return false;
    }
    output.Deliver();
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
