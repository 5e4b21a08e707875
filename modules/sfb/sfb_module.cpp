// The sfb module: finds the faces of a still frame and retouches them with the beautification
// engine.
#include "vxcam/sfb_module.h"

#include <cstdio>

#include "framework/core/frame.h"
#include "framework/core/frame_dump.h"
#include "framework/core/module.h"
#include "framework/core/text_field.h"
#include "framework/core/trace_section.h"
#include "modules/fb_image_of.h"
#include "modules/sfb/tuning.h"
#include "platform/properties.h"

namespace vxcam {
namespace {

// Retouches the faces of a still frame in place, with settings kept from earlier events. The
// sensor event picks a tuning row and the level event changes its skin smoothing; both write the
// template that the next frame's processing reads. No lock guards that state, so the handlers must
// run one at a time. For a frame, the engine finds the faces, each face gets a parameter record,
// the engine processes the image, and the chroma is completed. The host's rc is written only when
// all that ends well enough.
class SfbModule final : public Module<SfbModule> {
  bool OnStart() override {
    if (SfbEngineCreate(&engine_) == kFbOk) return true;
    VX_LOGE("%s: sfb engine create failed", "init_module");
    return false;
  }

  void process_image(sfb_process_t* record) {
    const TraceSection trace(__func__);
    if (!record || !record->image) return VX_LOGE("%s: privdata/param is null", __func__);
    const camera_image_t& frame = *record->image;
    for (int i : {0, 1}) {
      const camera_plane_t& p = frame.planes[i];
      VX_LOGI("%s: %s addr=%p offset=%d stride=%d scanline=%d width=%d height=%d", __func__,
              i == 0 ? "y" : "cbcr", p.base, p.offset, p.stride, p.scanlines, p.width, p.height);
    }
    // A frame refused here returns with rc untouched, as does every other early return, so the
    // host must set rc to a failure value beforehand.
    if (!Fits(__func__, frame)) return;
    // An odd last row or column has no chroma of its own, and stays as it is.
    FbImage image = FbImageOf(frame);
    // Clearing the lowest bit rounds down to even: 1081 becomes 1080, and 1080 stays. Only the
    // engine's description shrinks; the frame keeps its declared size, which the chroma completion
    // below needs.
    image.width &= ~1;
    image.height &= ~1;

    // Beautification is best effort: a picture without it is still a picture. But a search that
    // memory cut short may have missed faces, which is no picture without a face.
    SfbFace* faces = nullptr;
    int32_t count = 0;
    bool succeeded = true;
    // The outcomes differ: no memory fails the request, any other error leaves the picture as it
    // was and still reports success, and kFbNothingDone is treated like kFbOk, with the count
    // deciding what follows.
    const FbStatus status = engine_->ops->detect_faces(engine_, &image, &faces, &count);
    if (status == kFbNoMemory) {
      VX_LOGE("%s: no memory to detect faces", __func__);
      succeeded = false;
    } else if (status != kFbOk && status != kFbNothingDone) {
      VX_LOGE("%s: detect faces failed", __func__);
    } else {
      VX_LOGI("%s: faceCnt=%d", __func__, count);
      if (count == 0) VX_LOGI("%s: no face detected", __func__);
      // With no face there is nothing to retouch, and the request succeeds without allocating
      // records.
      succeeded = count == 0 || Beautify(__func__, frame, image, {faces, size_t(count)});
    }
    // Comes before the failure return, so that the list goes back to the engine on every path
    // after detection. Beautify's span points into this list, so it must not be freed sooner.
    engine_->ops->free_faces(engine_, faces, count);
    if (!succeeded) return;
    // What the frame declares past the rows of pairs of the picture and the luma's width.
    CompleteChroma(frame, frame.planes[0].width);
    if (record->rc) *record->rc = 0;
  }

  // Returns false when the records cannot be allocated or the engine reports a negative status.
  // Other statuses count as success, even one that is not kFbOk and so skipped the processing.
  bool Beautify(const char* caller, const camera_image_t& frame, const FbImage& image,
                std::span<SfbFace> faces) {
    // One zeroed record per face, in the order of the faces, since the engine is handed both
    // arrays with a single count.
    const auto records = TryCalloc<SfbFaceParams>(faces.size());
    if (!records) {
      VX_LOGE("%s: sfb engine cfg malloc failed", caller);
      return false;
    }
    FbStatus status = ChooseParams(image, faces, {records.get(), faces.size()});
    if (status == kFbOk) {
      dump_yuv_to_file("sfb_before.yuv", frame);
      status =
          engine_->ops->process(engine_, &image, faces.data(), faces.size(), records.get(), true);
      dump_yuv_to_file("sfb_after.yuv", frame);
    }
    if (status < 0) VX_LOGE("%s: beautification failed, status=%d", caller, status);
    return status >= 0;
  }

  // A known sensor has its own tuning; otherwise the engine suggests all but the skin's treatment.
  FbStatus ChooseParams(const FbImage& image, std::span<SfbFace> faces,
                        std::span<SfbFaceParams> records) {
    // Every face gets the same record, and the engine is not asked for suggestions.
    if (sensor_configured_) {
      std::ranges::fill(records, template_);
      return kFbOk;
    }
    const FbStatus status = engine_->ops->get_default_params(engine_, &image, faces.data(),
                                                             faces.size(), records.data());
    // Zero smoothing means no override, so the engine's own skin settings stand. That happens when
    // level 0 was chosen under a known sensor and an unknown one was configured afterwards.
    if (template_.skin_smoothing == 0) return status;
    for (SfbFaceParams& record : records) {
      record.skin_smoothing = template_.skin_smoothing;
      record.smoothing_option_b = template_.smoothing_option_b;
      record.smoothing_option_a = template_.smoothing_option_a;
      record.skin_tone = template_.skin_tone;
      record.skin_tone_area_mode = template_.skin_tone_area_mode;
    }
    return status;
  }

  static void dump_yuv_to_file(const char* name, const camera_image_t& frame) {
    // Read at each call, so the dumps can be switched on and off while the module runs.
    const int wanted = get_prop("persist.camera.sfbdump", "0");
    if (wanted == 0) return;
    VX_LOGD("%s: sfbdump=%d", __func__, wanted);
    char path[128];
    // The path holds the frame's size but no counter: a 4000 by 3000 frame gives
    // sfb_before.yuv_4000_3000.yuv, and the next frame of that size gives the same path.
    std::snprintf(path, sizeof(path), "/data/misc/camera/%s_%d_%d.yuv", name, frame.planes[0].width,
                  frame.planes[0].height);
    if (!WriteFrameFile(path, frame)) VX_LOGE("%s: can't open %s", __func__, path);
  }

  void sensor_config(camera_sensor_config_t* record) {
    if (!record) return VX_LOGE("%s: privdata/param is null", __func__);
    const std::string_view name = TextOf(record->sensor_name);
    // Compares whole names, so "s5k3p8sp" does not stop at the row of "s5k3p8".
    const auto* row = std::ranges::find(kSfbSensors, name, &sfb_sensor_cfg_t::sensor);
    sensor_configured_ = row != std::end(kSfbSensors);
    if (sensor_configured_) {
      // Replaces the whole template, including any smoothing that a level had set. A host that
      // wants a level must choose it after configuring the sensor.
      template_ = row->FaceTemplate();
      level_count_ = row->level_count;
    }
    // An unknown sensor is reported as having no levels, though the member keeps the last known
    // count and the level event goes on checking against it.
    record->level_count = sensor_configured_ ? level_count_ : 0;
    VX_LOGI("%s: %.*s.is_sensor_cfg=%d", __func__, int(name.size()), name.data(),
            sensor_configured_);
  }

  void set_face_beauty_level(sfb_level_t* record) {
    if (!record) return VX_LOGE("%s: privdata/param is null", __func__);
    // With 5 levels, indices 0 to 4 pass and give smoothing 0 to 120. Until a known sensor has
    // been configured the count is 0, so every index is ignored.
    if (record->index >= level_count_) return;
    template_.skin_smoothing = record->index * kSfbSmoothingPerLevel;
    VX_LOGI("%s sfb set face beauty level[%d]=%d", __func__, record->index,
            template_.skin_smoothing);
  }

  // Null until OnStart has created the engine, hence the check in the destructor.
  SfbEngine* engine_ = nullptr;
  // These two stay those of the last known sensor.
  SfbFaceParams template_ = {.skin_smoothing = 25,
                             .smoothing_option_b = 1,
                             .smoothing_option_a = 2,
                             .skin_tone_area_mode = 1};
  uint32_t level_count_ = 0;
  bool sensor_configured_ = false;

 public:
  using Param = sfb_param_t;
  static constexpr char kLogTag[] = "VXCAMERA_SFB";
  static constexpr char kThreadName[] = "vx_sfb";
  static constexpr EventRow kEvents[] = {
      Sync<&SfbModule::process_image>(kSfbProcessImage),
      Sync<&SfbModule::sensor_config>(kSfbSensorConfig),
      Sync<&SfbModule::set_face_beauty_level>(kSfbSetFaceBeautyLevel),
  };

  ~SfbModule() override {
    if (engine_) engine_->ops->destroy(engine_);
  }
};

}  // namespace
}  // namespace vxcam

camera_module_t* init_vx_sfb_module() { return vxcam::SfbModule::init_module(); }
