// The watermark module: has the device's library draw a text into a finished frame.
#include "vxcam/watermark_module.h"

#include "framework/core/frame.h"
#include "framework/core/frame_dump.h"
#include "framework/core/module.h"
#include "modules/watermark/watermark_library.h"

namespace vxcam {
namespace {

constexpr char kDumpProperty[] = "persist.camera.wmdump";

// The library draws one watermark at a time.
std::mutex g_drawing_mutex;

class WatermarkModule final : public Module<WatermarkModule> {
  void process_image(watermark_param_t* param) {
    if (!param) return VX_LOGE("%s: param null %p %p", __func__, this, param);
    if (!param->image || !param->text) return VX_LOGE("%s: param null %p ", __func__, param->image);
    if (!Fits(__func__, *param->image)) return;
    wm_frame_info info;
    to_frame_info(&info, param);

    const std::lock_guard lock(g_drawing_mutex);
    vx_module_dump_frame("", "wm_in", 0, param->image, kDumpProperty);
    vx_watermark(&info);
    // The library draws the pairs under the luma's columns, of an odd width half of the last.
    CompleteChroma(*param->image, param->image->planes[0].width);
    vx_module_dump_frame("", "wm_out", 0, param->image, kDumpProperty);
    if (param->rc) *param->rc = 0;
  }

 public:
  using Param = watermark_param_t;
  static constexpr char kLogTag[] = "VXCAMERA_WATERMARK";
  static constexpr char kThreadName[] = "vx_wm";
  static constexpr EventRow kEvents[] = {
      Sync<&WatermarkModule::process_image>(kWatermarkProcessImage),
  };
};

}  // namespace
}  // namespace vxcam

camera_module_t* init_vx_watermark_module() { return vxcam::WatermarkModule::init_module(); }

void to_frame_info(wm_frame_info* out, const watermark_param_t* param) {
  for (int i : {0, 1}) {
    const camera_plane_t& p = param->image->planes[i];
    out->planes[i] = {p.width,  p.height, uint32_t(vxcam::ScanlineBytes(p)),
                      p.stride, p.offset, p.base};
  }
  out->text = param->text;
  out->values = param->values;
}
