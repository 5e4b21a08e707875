// The face_beauty module: has the device's library beautify the faces that the host has found.
#include "vxcam/face_beauty_module.h"

#include <algorithm>

#include "framework/core/frame.h"
#include "framework/core/frame_dump.h"
#include "framework/core/frames_in_flight.h"
#include "framework/core/module.h"
#include "framework/core/text_field.h"
#include "framework/core/worker.h"
#include "modules/face_beauty/face_beauty_library.h"

namespace vxcam {
namespace {

using Mode = FaceBeautyMode;
using Parameter = FaceBeautyParameter;

constexpr char kDumpProperty[] = "persist.camera.fbdump";

// They all have the same levels.
constexpr std::string_view kSensors[] = {"imx179", "imx298", "s5k3p8", "s5k3p8sp",
                                         "imx371", "imx398", "imx376k"};
constexpr uint32_t kLevelCount = 9;

class FaceBeautyModule final : public Module<FaceBeautyModule> {
  bool OnStart() override {
    return worker_.Start<&FaceBeautyModule::process_face_beauty>("vx_fb_proc", this);
  }
  // The frames that still wait when the end begins come back unprocessed.
  void OnStop() override {
    in_flight_.LogWaiting();
    thread().Send(kFaceBeautyDeinitProcessThread);
  }
  void deinit_process_thread() { worker_.Stop("fbPrivData"); }

  // A frame of the two synchronous doors, process and process_snapshot, which Take sends as these
  // so that send_event answers -1 where the library has not processed it: the preview has no result
  // of its own to say so.
  struct AnsweredFrame {
    fb_process_t* record;
    bool* processed;
  };
  template <Mode kMode>
  void process_answered(AnsweredFrame* frame) {
    // Ended from a callback, the instance gives back what waits, unprocessed.
    if (giving_back()) return VX_LOGW("process_image: the module was ended from a callback");
    *frame->processed = process_image(frame->record, kMode, level_);
  }

  // Frames of the callback door are counted from the host's thread, so that a frame waits behind
  // no more than the limit.
  bool Take(uint32_t event, void* param) override {
    if (event == kFaceBeautyProcessPreview || event == kFaceBeautyProcessSnapshot) {
      bool processed = false;
      const AnsweredFrame frame = {static_cast<fb_process_t*>(param), &processed};
      const uint32_t answered =
          event == kFaceBeautyProcessPreview ? kPreviewAnswered : kSnapshotAnswered;
      return thread().Send(answered, frame) && processed;
    }
    if (event != kFaceBeautyProcessPreviewCb || !param) return Module::Take(event, param);
    return in_flight_.Take([&] { return Module::Take(event, param); });
  }

  // A frame for the worker, with the level that was set when it came, whatever is set while it
  // waits.
  struct Queued {
    fb_process_cb_t frame;
    float level;
  };

  void process_image_preview_cb(fb_process_cb_t* record) {
    if (!record) return VX_LOGE("%s: privdata/param is null", __func__);
    Queued queued = {*record, level_};
    if (ending() || !worker_.Post(__func__, queued)) {
      in_flight_.Return({record->callback, record->cookie});
    }
  }

  // On the worker.
  void process_face_beauty(Queued* queued) {
    fb_process_cb_t& record = queued->frame;
    if (!ending()) {
      fb_process_t by_reference = {.frame = &record.frame, .faces = &record.faces};
      process_image(&by_reference, Mode::kPreview, queued->level);
    }
    in_flight_.Return({record.callback, record.cookie});
  }

  void process_image_cb_done(fb_process_cb_done_t* done) {
    if (done) FrameCallback{done->callback, done->cookie}();
  }

  // Whether the library has processed the frame.
  bool process_image(fb_process_t* record, Mode mode, float level) {
    if (!record || !record->frame) {
      VX_LOGE("%s: privdata/param is null", __func__);
      return false;
    }
    if (!Fits(__func__, *record->frame, FrameLayout::kAtBuffer)) return false;
    const std::lock_guard lock(mutex_);
    // The library stays in the mode of the first frame.
    if (!library_) library_ = FaceBeauty_Init(mode);
    if (!library_) {
      VX_LOGE("%s: FaceBeauty_Init return null", __func__);
      return false;
    }

    const bool snapshot = mode == Mode::kSnapshot;
    FB_Info info;
    toFB_Info(&info, record->frame);
    info.level = level;
    // Rows of pairs no wider than the luma's, so that the library softens none of the bytes that
    // a host declares past the picture; Beautify completes them.
    FB_plane_info& pairs = info.planes[1];
    pairs.width = pairs.width_again = std::min(pairs.width, record->frame->planes[0].width);
    Set(snapshot ? Parameter::kSnapshotInfo : Parameter::kPreviewInfo, &info);
    if (!snapshot) {
      Beautify(*record);
      return true;
    }

    vx_module_dump_frame(record->prefix, "fb_in", 0, record->frame, kDumpProperty);
    Set(Parameter::kSnapshotSetting, &record->snapshot_setting);
    Beautify(*record);
    if (record->rc) *record->rc = 0;
    vx_module_dump_frame(record->prefix, "fb_out", 0, record->frame, kDumpProperty);
    return true;
  }

  void Beautify(const fb_process_t& record) {
    faces_ = {.buffer = record.frame->buffer, .face_record_word = record.face_record_word};
    if (record.faces) toFace_detect_info(&faces_, record.faces);
    Set(Parameter::kFaces, &faces_);
    FaceBeauty_Process(library_, record.frame->buffer);
    CompleteChroma(*record.frame, record.frame->planes[0].width);
  }

  void Set(Parameter kind, void* value) { FaceBeauty_SetParameter(library_, kind, value); }

  // From the next frame on.
  void set_face_beauty_level(fb_level_t* record) {
    if (!record) return VX_LOGE("%s: privdata/param is null", __func__);
    level_ = record->level / 10;
  }

  void sensor_config(camera_sensor_config_t* record) {
    if (!record) return VX_LOGE("%s: privdata/param is null", __func__);
    const std::string_view name = TextOf(record->sensor_name);
    if (std::ranges::find(kSensors, name) == std::end(kSensors)) {
      return VX_LOGW("%s: fail to enable cfg for %.*s", __func__, int(name.size()), name.data());
    }
    record->level_count = kLevelCount;
    VX_LOGI("%s: enable cfg for %s", __func__, record->sensor_name);
  }

  std::mutex mutex_;  // frames come on both threads
  void* library_ = nullptr;
  FB_face_detect_info faces_;
  float level_ = 0;  // the module's thread's

  FramesInFlight in_flight_{kLogTag};  // of process_cb
  Worker worker_{kLogTag};

 public:
  using Param = fb_param_t;
  static constexpr char kLogTag[] = "VXCAMERA_FB";
  static constexpr char kThreadName[] = "vxcam_fb";
  // From a host it would stop the worker for good, and every later frame would go unprocessed.
  // The two answered doors are the host's two synchronous ones, as Take sends them.
  enum : uint32_t { kPreviewAnswered = kFaceBeautyDeinitProcessThread + 1, kSnapshotAnswered };
  static constexpr std::array<uint32_t, 3> kOwnEvents = {kFaceBeautyDeinitProcessThread,
                                                         kPreviewAnswered, kSnapshotAnswered};
  static constexpr EventRow kEvents[] = {
      Async<&FaceBeautyModule::process_image_preview_cb>(kFaceBeautyProcessPreviewCb),
      Async<&FaceBeautyModule::set_face_beauty_level>(kFaceBeautySetLevel),
      Sync<&FaceBeautyModule::sensor_config>(kFaceBeautySensorConfig),
      Async<&FaceBeautyModule::process_image_cb_done>(kFaceBeautyProcessImageCbDone),
      Sync<&FaceBeautyModule::deinit_process_thread>(kFaceBeautyDeinitProcessThread),
      Sync<&FaceBeautyModule::process_answered<Mode::kPreview>>(kPreviewAnswered),
      Sync<&FaceBeautyModule::process_answered<Mode::kSnapshot>>(kSnapshotAnswered),
  };

  ~FaceBeautyModule() override {
    if (library_) FaceBeauty_Deinit(library_);
  }
};

}  // namespace
}  // namespace vxcam

camera_module_t* init_vx_face_beauty_module() { return vxcam::FaceBeautyModule::init_module(); }

void toFB_Info(FB_Info* out, const camera_image_t* frame) {
  *out = {.stride = frame->planes[0].stride, .height = frame->planes[0].height, .plane_count = 2};
  for (int i : {0, 1}) {
    const camera_plane_t& p = frame->planes[i];
    out->planes[i] = {p.width, p.width, uint32_t(vxcam::ScanlineBytes(p)), p.stride,
                      vxcam::OffsetInBuffer(*frame, p)};
  }
}

void toFace_detect_info(FB_face_detect_info* out, const fb_face_data_t* faces) {
  out->face_count = std::min<uint32_t>(faces->face_count, kFaceBeautyMaxFaces);
  std::copy_n(faces->faces, out->face_count, out->faces);
}
