// The vfb module: has the device's engine beautify video frames, at once or on a worker.
#include "vxcam/vfb_module.h"

#include "framework/core/frames_in_flight.h"
#include "framework/core/module.h"
#include "framework/core/text_field.h"
#include "framework/core/worker.h"
#include "modules/vfb/log_tag.h"
#include "modules/vfb/video_beautifier.h"

namespace vxcam {
namespace {

class VfbModule final : public Module<VfbModule> {
  bool OnStart() override { return worker_.Start<&VfbModule::process_vfb>("vx_vfb_proc", this); }
  // The frames that still wait when the end begins come back unprocessed.
  void OnStop() override {
    in_flight_.LogWaiting();
    thread().Send(kVfbDeinitProcessThread);
  }
  void deinit_process_thread() { worker_.Stop("vfbPrivData"); }

  void sensor_config(camera_sensor_config_t* record) {
    if (!Given(__func__, record)) return;
    const std::string_view name = TextOf(record->sensor_name);
    const auto* row = std::ranges::find(kVfbSensors, name, &vfb_sensor_cfg_t::sensor);
    if (row == std::end(kVfbSensors)) {
      return VX_LOGW("%s: fail to enable cfg for %.*s", __func__, int(name.size()), name.data());
    }
    beautifier_.Configure(*row);
    record->level_count = kVfbLevelCount;
    VX_LOGI("%s: enable cfg for %s", __func__, record->sensor_name);
  }

  void prepare_process(vfb_prepare_t* stream) {
    if (Given(__func__, stream)) beautifier_.prepare_process(*stream);
  }

  void set_face_beauty_level(vfb_level_t* level) {
    if (Given(__func__, level)) beautifier_.SetLevel(*level);
  }

  void process_image(vfb_process_t* record) {
    if (!Given(__func__, record) || !Given(__func__, record->frame)) return;
    if (!Fits(__func__, *record->frame)) return;
    if (beautifier_.do_vfb(*record->frame) && record->rc) *record->rc = 0;
  }

  // Counted from the host's thread, so that a frame waits behind no more than the limit.
  bool Take(uint32_t event, void* param) override {
    if (event != kVfbProcessImageCb || !param) return Module::Take(event, param);
    return in_flight_.Take([&] { return Module::Take(event, param); });
  }

  void process_image_cb(vfb_process_cb_t* record) {
    if (!Given(__func__, record)) return;
    // The host has its frame back, untouched, as when there is no worker.
    if (ending() || !Fits(__func__, record->frame) || !worker_.Post(__func__, *record)) {
      in_flight_.Return({record->callback, record->cookie});
    }
  }

  // On the worker.
  void process_vfb(vfb_process_cb_t* record) {
    if (!ending()) beautifier_.do_vfb(record->frame);
    const FrameCallback done = {record->callback, record->cookie};
    if (!thread().Send(kVfbProcessImageCbDone, done)) in_flight_.Return(done);
  }

  void process_image_cb_done(FrameCallback* done) {
    if (done) in_flight_.Return(*done);
  }

  static bool Given(const char* caller, const void* argument) {
    if (!argument) VX_LOGE("%s: privdata/param is null", caller);
    return argument;
  }

  VideoBeautifier beautifier_;
  FramesInFlight in_flight_{kLogTag};  // of process_cb
  Worker worker_{kLogTag};

 public:
  using Param = vfb_param_t;
  static constexpr const char* kLogTag = kVfbLogTag;
  static constexpr char kThreadName[] = "vx_vfb";
  static constexpr char kNoInstanceText[] = "Priv data";
  // From a host they would call back a frame that is not done, or stop the worker for good.
  static constexpr std::array<uint32_t, 2> kOwnEvents = {kVfbProcessImageCbDone,
                                                         kVfbDeinitProcessThread};
  static constexpr EventRow kEvents[] = {
      Sync<&VfbModule::process_image>(kVfbProcessImage),
      Sync<&VfbModule::sensor_config>(kVfbSensorConfig),
      Async<&VfbModule::prepare_process>(kVfbPrepareProcess),
      Async<&VfbModule::process_image_cb>(kVfbProcessImageCb),
      Async<&VfbModule::set_face_beauty_level>(kVfbSetFaceBeautyLevel),
      Async<&VfbModule::process_image_cb_done>(kVfbProcessImageCbDone),
      Sync<&VfbModule::deinit_process_thread>(kVfbDeinitProcessThread),
  };
};

}  // namespace
}  // namespace vxcam

camera_module_t* init_vx_vfb_module() { return vxcam::VfbModule::init_module(); }

GT_FMT to_GT_FMT(uint32_t frame_type) {
  if (frame_type == kVfbFrameNv21) return kFbFormatNv21;
  if (frame_type == kVfbFrameNv12) return kFbFormatNv12;
  constexpr const char* kLogTag = vxcam::kVfbLogTag;
  VX_LOGE("%s: unhandled type = %d", __func__, frame_type);
  return 0;
}
