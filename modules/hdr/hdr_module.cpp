// The hdr module: exposure advice and merging, by the HDR engine or the device's library.
#include "vxcam/hdr_module.h"

#include <numeric>
#include <utility>

#include "engines/common/image.h"
#include "engines/common/numeric.h"
#include "framework/core/frame_dump.h"
#include "framework/core/module.h"
#include "framework/core/trace_section.h"
#include "framework/core/working_memory.h"
#include "modules/fb_image_of.h"
#include "modules/hdr/device_hdr.h"
#include "modules/hdr/event_engine.h"
#include "modules/hdr/log_tag.h"

namespace vxcam {
namespace {

using Detail = EventEngine::Detail;

void Dump(const char* prefix, const char* tag, int index, const camera_image_t* frame) {
  vx_module_dump_frame(prefix, tag, index, frame, "persist.camera.hdrdump");
}

int ResultOf(bool succeeded) { return succeeded ? kHdrSucceeded : kHdrFailed; }

// The engine reads every row of pairs as wide as the luma's rows: of an odd width, half a pair past
// the pairs. A frame whose rows of pairs lie closer than that is read from a copy.
constexpr FrameLayout kEngineReads = FrameLayout::kLumaWideChroma;

// Of every eighth row of a frame that fits.
uint64_t Brightness(const camera_image_t& frame) {
  const camera_plane_t& plane = frame.planes[0];
  const ConstPlane luma(RowOf(plane), int(plane.width), int(plane.height), int(plane.stride));
  uint64_t sum = 0;
  for (int y = 0; y < luma.height; y += 8)
    sum += std::accumulate(luma.Row(y), luma.Row(y) + luma.width, 0u);
  return sum;
}

// The first darkest and the last brightest, as minmax_element finds them, each weighed once rather
// than at every comparison.
template <typename Frames>
auto DarkestAndBrightest(const Frames& frames) {
  auto darkest = frames.end(), brightest = frames.end();
  uint64_t lowest = 0, highest = 0;
  for (auto frame = frames.begin(); frame != frames.end(); ++frame) {
    const uint64_t brightness = Brightness(*frame);
    if (darkest == frames.end() || brightness < lowest) darkest = frame, lowest = brightness;
    if (brightest == frames.end() || brightness >= highest) brightest = frame, highest = brightness;
  }
  return std::pair(darkest, brightest);
}

class HdrModule final : public Module<HdrModule> {
  void process_image(hdr_bracket_t* record) {
    const TraceSection trace(__func__);
    if (!record || !record->reference || !record->dark || !record->light || !record->out) {
      return VX_LOGE("%s: private=%p param=%p", __func__, this, record);
    }
    const auto& [reference, dark, light, out, rc] = *record;
    for (const camera_image_t* frame : {reference, dark, light, out}) {
      if (!Fits(__func__, *frame)) return;
    }
    Dump("", "hdr_dark", 0, dark);
    Dump("", "hdr_light", 0, light);
    Dump("", "hdr_ref", 0, reference);

    const FrameForReader readable[] = {
        {*reference, kEngineReads}, {*dark, kEngineReads}, {*light, kEngineReads}};
    if (!std::ranges::all_of(readable, &FrameForReader::get)) {
      return VX_LOGE("%s: failed to lay out the frames", __func__);
    }
    EventEngine engine(__func__, Library(__func__), *reference, Detail::kPlain);
    if (!engine) return;
    VX_LOGI("%s: analyze ref image", __func__);
    if (!RegisterChosen(__func__, engine, *readable[0].get(), *readable[1].get(),
                        *readable[2].get()))
      return VX_LOGE("%s: register image failed", __func__);
    VX_LOGI("%s: get result", __func__);
    if (!engine.MergeInto(*out)) return;
    if (rc) *rc = 0;
    Dump("", "hdr_res", 0, out);
  }

  static bool RegisterChosen(const char* caller, EventEngine& engine,
                             const camera_image_t& reference, const camera_image_t& dark,
                             const camera_image_t& light) {
    const auto use = [&](const char* choice, const camera_image_t* darker,
                         const camera_image_t* lighter) {
      VX_LOGI("%s: %s", caller, choice);
      return engine.Register(*darker) && (!lighter || engine.Register(*lighter));
    };
    switch (engine.Evaluate(reference)) {
      case HDRE_EVAL_NO_HDR:
        return use("HDRE_EVAL_NO_HDR", &reference, nullptr);
      case HDRE_EVAL_USE_DARK_AND_REF:
        return use("HDRE_EVAL_USE_DARK_AND_REF", &dark, &reference);
      case HDRE_EVAL_USE_REF_AND_LIGHT:
        return use("HDRE_EVAL_USE_REF_AND_LIGHT", &reference, &light);
      default:
        return use("HDRE_EVAL_USE_DARK_AND_LIGHT", &dark, &light);
    }
  }

  void process_image_analyzed(hdr_burst_t* burst) {
    const TraceSection trace(__func__);
    if (!burst) return VX_LOGE("%s: private=%p param=%p", __func__, this, burst);
    VX_LOGI("%s: HDR type %d", __func__, burst->header.type);
    int rc = kHdrFailed;
    if (BurstFits(__func__, *burst)) {
      rc = burst->header.type == kHdrTypeDeviceLibrary
               ? device_library_.process_image_analyzed_arcsoft(*burst)
               : ResultOf(process_image_analyzed_silvermark(*burst));
    }
    if (burst->rc) *burst->rc = rc;
  }

  // Those of its frames and its output that it has; the merge fails without them.
  static bool BurstFits(const char* caller, const hdr_burst_t& burst) {
    const std::span frames(burst.frames, burst.frames ? burst.count : 0);
    return (!burst.out || Fits(caller, *burst.out)) &&
           std::ranges::all_of(frames,
                               [&](const camera_image_t& frame) { return Fits(caller, frame); });
  }

  bool process_image_analyzed_silvermark(const hdr_burst_t& burst) {
    if (!burst.out || (!burst.frames && burst.count > 0)) return false;
    const std::span frames(burst.frames, burst.count);
    // The engine takes two frames, the darker first. Padding must not sway the choice.
    const auto [darkest, brightest] = DarkestAndBrightest(frames);

    EventEngine engine(__func__, Library(__func__), *burst.out, Detail::kWithStatus);
    if (!engine) return false;
    VX_LOGI("%s: input_image_size %d", __func__, burst.count);
    for (uint32_t i = 0; i < burst.count; ++i) {
      Dump(burst.header.prefix, "hdr_in_ev", i < 2 ? SaturateCast(burst.ev[i] * 100) : int(i),
           &frames[i]);
    }
    for (size_t i = 0; i < std::min<size_t>(frames.size(), 2); ++i) {
      const auto frame = i == 0 ? darkest : brightest;
      const FrameForReader readable(*frame, kEngineReads);
      if (!readable.get()) {
        VX_LOGE("%s: failed to lay out image (%d)", __func__, int(frame - frames.begin()));
        return false;
      }
      if (engine.Register(*readable.get())) continue;
      VX_LOGE("%s: register image (%d) failed", __func__, int(frame - frames.begin()));
      return false;
    }
    if (!engine.MergeInto(*burst.out)) return false;
    Dump(burst.header.prefix, "hdr_out", 0, burst.out);
    return true;
  }

  void analyze_image(hdr_analysis_t* analysis) {
    const TraceSection trace(__func__);
    if (!analysis) return VX_LOGE("%s: private=%p param=%p", __func__, this, analysis);
    int rc = kHdrFailed;
    if (!analysis->reference || Fits(__func__, *analysis->reference)) {
      rc = analysis->header.type == kHdrTypeDeviceLibrary
               ? device_library_.analyze_image_arcsoft(*analysis)
               : ResultOf(analyze_image_silvermark(*analysis));
    }
    if (analysis->rc) *analysis->rc = rc;
  }

  bool analyze_image_silvermark(const hdr_analysis_t& analysis) {
    if (!analysis.reference) return false;
    Dump(analysis.header.prefix, "hdr_analyze", 0, analysis.reference);
    const FrameForReader readable(*analysis.reference, kEngineReads);
    if (!readable.get()) return false;
    EventEngine engine(__func__, Library(__func__), *analysis.reference, Detail::kWithStatus);
    return engine && engine.Analyze(*readable.get(), analysis.darker_ev, analysis.brighter_ev);
  }

  HdrLib* Library(const char* caller) {
    if (library_) return library_;
    library_ = HdrLibGet();
    const HdrVersionInfo& v = *library_->ops->get_version(library_);
    VX_LOGI("%s: HDR library version: %d.%d.%d.%d API version: %d.%d", caller, v.major, v.minor,
            v.revision, v.build, v.api_version >> 16, v.api_version & 0xffff);
    return library_;
  }

  HdrLib* library_ = nullptr;
  DeviceHdr device_library_;
  const WorkingMemoryUser keeps_engine_memory_;

 public:
  using Param = hdr_param_t;
  static constexpr const char* kLogTag = kHdrLogTag;
  static constexpr char kThreadName[] = "vx_hdr";
  static constexpr EventRow kEvents[] = {
      Sync<&HdrModule::process_image>(kHdrProcessImage),
      Sync<&HdrModule::process_image_analyzed>(kHdrProcessImageAnalyzed),
      Sync<&HdrModule::analyze_image>(kHdrAnalyzeImage),
  };
};

}  // namespace
}  // namespace vxcam

camera_module_t* init_vx_hdr_module() { return vxcam::HdrModule::init_module(); }
