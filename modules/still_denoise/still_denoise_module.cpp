// The still_denoise module: has the device's library merge a low-light burst into its first frame.
#include "vxcam/still_denoise_module.h"

#include "framework/core/frame_dump.h"
#include "framework/core/module.h"
#include "framework/core/text_field.h"
#include "framework/core/trace_section.h"
#include "modules/still_denoise/denoiser_library.h"
#include "modules/still_denoise/tuning.h"
#include "platform/properties.h"
#include "vxcam/ion_buffer.h"

VXCAM_DEFINE_POINTERS(VXCAM_DENOISER_FUNCTIONS)

namespace vxcam {
namespace {

constexpr char kLogTag[] = "VXCAMERA_STILL_DENOISE";
constexpr char kHandler[] = "process_image";
constexpr char kDumpProperty[] = "persist.camera.lldump";

using Burst = std::span<camera_image_t* const>;
using IonBuffer = std::unique_ptr<ion_buffer_t, decltype(&ion_free)>;

still_denoise_cfg_t get_config_by_sensor(const still_denoise_param_t& param) {
  for (const auto& [sensor, config_set, cfg] : kDenoiseTunings) {
    if (sensor == TextOf(param.sensor_name) && config_set == param.config_set &&
        cfg.images == param.count) {
      VX_LOGI("%s: load photosolid cfg for %s", __func__, sensor.data());
      return cfg;
    }
  }
  return kDefaultDenoiseTuning;
}

bool Succeeded(const char* call, int status) {
  if (status != 0) VX_LOGE("%s: morpho_ImageStabilizer4_%s ret=%x", kHandler, call, status);
  return status == 0;
}

void Tune(denoiser::Context* context, const still_denoise_cfg_t& cfg) {
  morpho_ImageStabilizer4_setNumberOfMergeImages(context, cfg.images);
  morpho_ImageStabilizer4_setImageFormat(context, kImageDataFormat);
  morpho_ImageStabilizer4_setObjBlurCorrectionLevel(context, cfg.blur_correction);
  morpho_ImageStabilizer4_setLumaNoiseReductionLevel(context, cfg.luma_reduction);
  morpho_ImageStabilizer4_setChromaNoiseReductionLevel(context, cfg.chroma_reduction);
  morpho_ImageStabilizer4_setChromaNoiseReductionTimes(context, cfg.chroma_passes);
  morpho_ImageStabilizer4_setGain(context, cfg.gain);
  morpho_ImageStabilizer4_setGamma(context, cfg.gamma);
  morpho_ImageStabilizer4_setSharpnessEnhanceLevel(context, cfg.sharpness);
}

IonBuffer AllocateScratch(const char* name, const camera_plane_t& luma) {
  IonBuffer buffer(ion_alloc(luma.stride * luma.height, /*cached=*/0, /*map=*/1), ion_free);
  if (!buffer) VX_LOGE("%s: %s ion_alloc faile", kHandler, name);
  return buffer;
}

// The library reads every row of pairs as wide as the luma's rows, of an odd width half a pair past
// the pairs, and writes frame 0's so. A frame whose rows of pairs lie closer than that is merged
// from a copy, and so is frame 0 where its rows of pairs are narrower than that: the byte past them
// is not its to write. The copy's result is laid back into frame 0's planes.
constexpr FrameLayout kLibraryReads = FrameLayout::kLumaWideChroma;
constexpr FrameLayout kLibraryWrites = FrameLayout::kLumaWidePairs;

void MergeAndClose(denoiser::Context* context, Burst burst, const camera_image_t& first) {
  const FrameForReader output(first, kLibraryWrites);
  std::optional<FrameForReader> others[kMaxDenoiseImages];
  for (size_t i = 1; i < burst.size(); ++i) others[i].emplace(*burst[i], kLibraryReads);
  const auto readable = [&](size_t i) { return i == 0 ? output.get() : others[i]->get(); };
  for (size_t i = 0; i < burst.size(); ++i) {
    if (!readable(i)) return VX_LOGE("%s: failed to lay out the frames", kHandler);
  }
  // The library may keep the records' addresses until it has the result.
  morpho_ImageData images[kMaxDenoiseImages] = {to_morpho_ImageDataEx(*output.get())};
  Succeeded("start", morpho_ImageStabilizer4_startEx(context, &images[0], burst.size()));
  for (size_t i = 0; i < burst.size(); ++i) {
    images[i] = to_morpho_ImageDataEx(*readable(i));
    Succeeded("addImage", morpho_ImageStabilizer4_addImageEx(context, &images[i]));
  }
  const bool merged = Succeeded("getResult", morpho_ImageStabilizer4_getResult(context));
  if (merged) {
    output.Deliver(first);
    // The library writes the picture's rows of pairs, each as wide as the luma's. Where a frame
    // holds only the pairs of an odd width, the half pair that it merged holds that frame's
    // padding: frame 0 ends in the pair before it again, as past what the library wrote.
    const auto narrower = [](const camera_image_t* a, const camera_image_t* b) {
      return a->planes[1].width < b->planes[1].width;
    };
    const camera_plane_t& luma = first.planes[0];
    const uint32_t written =
        std::min(luma.width, std::ranges::min(burst, narrower)->planes[1].width);
    CompleteChroma(first, written, ChromaRows(luma));
  }
  if (!merged || !Succeeded("reset", morpho_ImageStabilizer4_reset(context))) return;
  Succeeded("finalize", morpho_ImageStabilizer4_finalize(context));
}

// The library must be loaded.
void Denoise(Burst burst, const camera_image_t& first, still_denoise_cfg_t cfg) {
  const TraceSection trace("morpho_image_stabilizer");
  if (cfg.images > burst.size()) {
    VX_LOGE("%s: cfg->input_image_cnt(%d) exceed input_image_cnt(%d)", kHandler, cfg.images,
            int(burst.size()));
    cfg.images = burst.size();
  }
  const camera_plane_t& luma = first.planes[0];
  const int size =
      morpho_ImageStabilizer4_getBufferSize(luma.width, luma.height, cfg.images, kImageDataFormat);
  const MallocPtr<void> work(size > 0 ? std::malloc(size) : nullptr);
  if (!work) return VX_LOGE("%s: malloc failed", kHandler);

  denoiser::Context context = {};
  const int status =
      morpho_ImageStabilizer4_initialize(&context, work.get(), size, luma.width, luma.height);
  if (!Succeeded("initialize fail", status)) return;
  Tune(&context, cfg);

  const IonBuffer scratch1 = AllocateScratch("buf1", luma);
  if (!scratch1) return;
  const IonBuffer scratch2 = AllocateScratch("buf2", luma);
  if (!scratch2) return;
  morpho_ImageStabilizer4_setInternalBuffers(&context, scratch1->address, scratch2->address);
  MergeAndClose(&context, burst.first(cfg.images), first);
}

bool HoldsItsFrames(const still_denoise_param_t& param) {
  if (!param.out || (!param.frames && param.count > 0)) return false;
  return std::ranges::count(Burst(param.frames, param.count), nullptr) == 0;
}

class StillDenoiseModule final : public Module<StillDenoiseModule> {
  // Whatever the library fails to do, frame 0 is still a picture.
  void process_image(still_denoise_param_t* param) {
    if (!param || !HoldsItsFrames(*param)) {
      return VX_LOGE("%s: private=%p param=%p", __func__, this, param);
    }
    const Burst burst(param->frames, param->count);
    const auto fits = [](const camera_image_t* frame) { return Fits(kHandler, *frame); };
    if (!fits(param->out) || !std::ranges::all_of(burst, fits)) return;
    const camera_image_t& first = burst.empty() ? *param->out : *burst[0];
    if (!SamePixels(first, *param->out)) {
      return VX_LOGE("%s: morpho lib need 1st input buffer as output buffer", __func__);
    }
    const still_denoise_cfg_t cfg = get_config_by_sensor(*param);
    for (size_t i = 0; i < burst.size(); ++i) {
      vx_module_dump_frame(param->prefix, "lowlight_in", i, burst[i], kDumpProperty);
    }
    if (const auto library =
            VXCAM_LOAD_LIBRARY(VXCAM_DENOISER_FUNCTIONS, kLogTag, denoiser::kPath)) {
      if (get_prop("persist.camera.still_denoise.en", "1") == 1) {
        Denoise(burst, first, cfg);
      } else {
        VX_LOGD("%s: still denoise disabled by persist.camera.still_denoise.en", __func__);
      }
    }
    // Unmerged, as of an empty picture, frame 0 is the host's: what it declares past its pairs is
    // completed all the same. A merge has done so already.
    CompleteChroma(first, PairWidth(first.planes[0].width + 1));
    if (param->rc) *param->rc = 0;
    vx_module_dump_frame(param->prefix, "lowlight_out", 0, &first, kDumpProperty);
  }

 public:
  using Param = still_denoise_param_t;
  static constexpr const char* kLogTag = vxcam::kLogTag;
  static constexpr char kThreadName[] = "vx_denoise";
  static constexpr EventRow kEvents[] = {
      Sync<&StillDenoiseModule::process_image>(kStillDenoiseProcessImage),
  };
};

}  // namespace
}  // namespace vxcam

camera_module_t* init_vx_still_denoise_module() { return vxcam::StillDenoiseModule::init_module(); }
