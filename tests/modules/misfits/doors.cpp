#include "tests/modules/misfits/doors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "framework/core/module_handle.h"
#include "framework/core/text_field.h"
#include "platform/host/settings.h"
#include "tests/support/face_scene.h"
#include "tests/support/log_recorder.h"
#include "tests/support/memory_cap.h"
#include "tests/support/scenes.h"
#include "tests/support/service_host.h"
#include "tests/support/standin_calls.h"
#include "tests/support/tally.h"
#include "tests/support/test_frame.h"
#include "vxcam/eis_module.h"
#include "vxcam/face_beauty_module.h"
#include "vxcam/hdr_module.h"
#include "vxcam/jpeg_module.h"
#include "vxcam/motion_detection_module.h"
#include "vxcam/sfb_module.h"
#include "vxcam/still_denoise_module.h"
#include "vxcam/superphoto_module.h"
#include "vxcam/vfb_module.h"
#include "vxcam/watermark_module.h"

namespace vxcam::test {
namespace {

// The program's own memory. Its tests peak at 609 MiB of address space in a plain build, and their
// allocations at some 30 MiB under a sanitizer or the emulator.
[[maybe_unused]] const bool kMemoryCapped = CapMemory(
    {.address_bytes = 2048 * kMiB, .sanitized_bytes = 256 * kMiB, .emulated_bytes = 256 * kMiB});

// The smallest picture that every door takes: the HDR engine wants about 66 pixels a side.
constexpr int kWidth = 96, kHeight = 72;

Picture Scene() { return TexturedPicture(kWidth, kHeight, 5); }

// A frame of a burst: texture over `level`, since the HDR engine fails a burst of flat exposures.
Picture Exposure(uint8_t level) {
  Picture picture = TexturedPicture(kWidth, kHeight, level);
  for (uint8_t& sample : std::span(picture.luma(), kWidth * kHeight)) sample = sample / 4 + level;
  return picture;
}

// What a frame shows, its padding left out.
std::vector<uint8_t> Shown(const camera_image_t& frame) { return PictureOf(frame).bytes; }

Outcome ShownIf(bool ok, const camera_image_t& frame) {
  return ok ? Outcome{true, Shown(frame)} : Outcome{};
}

template <typename T>
void Append(std::vector<uint8_t>& bytes, const T& value) {
  const auto* first = reinterpret_cast<const uint8_t*>(&value);
  bytes.insert(bytes.end(), first, first + sizeof(value));
}

// Whether the device's library was handed a frame while `run` ran.
bool Reached(const char* call, const std::function<void()>& run) {
  StandinCalls calls;
  run();
  return !calls.Take(call).empty();
}

Outcome Watermark(const Lay& lay) {
  const Laid laid = lay(Scene(), Role::kUnderTest);
  camera_image_t frame = laid.frame;
  int rc = -1;
  ModuleHandle<watermark_param_t>("watermark")
      .Send(kWatermarkProcessImage, {&frame, "42", {}, &rc});
  return ShownIf(rc == 0, laid.fitting);
}

// The frames of an event, slot `slot` the one under test and the last its output.
template <size_t kCount>
class EventFrames {
 public:
  EventFrames(const Lay& lay, int slot, const std::array<Picture, kCount>& pictures) {
    for (size_t i = 0; i < kCount; ++i) {
      const Role beside = i + 1 == kCount ? Role::kOutput : Role::kBeside;
      const Laid laid = lay(pictures[i], int(i) == slot ? Role::kUnderTest : beside);
      frames[i] = laid.frame;
      fitting[i] = laid.fitting;
    }
  }

  camera_image_t frames[kCount];
  camera_image_t fitting[kCount];  // the same pixels, rightly described
};

// Reference, dark, light and out.
Pass HdrBracket(int slot) {
  return [slot](const Lay& lay) {
    EventFrames<4> event(lay, slot,
                         {Exposure(100), Exposure(20), Exposure(160), Picture(kWidth, kHeight)});
    camera_image_t* frames = event.frames;
    int rc = -1;
    ModuleHandle<hdr_param_t>("hdr").Send(
        kHdrProcessImage, {.bracket = {frames, frames + 1, frames + 2, frames + 3, &rc}});
    return ShownIf(rc == 0, event.fitting[3]);
  };
}

// Dark, light, reference and out, merged by the device's library, which reads each as one block
// from its luma's base in the dark frame's geometry.
Pass DeviceHdrBracket(int slot) {
  return [slot](const Lay& lay) {
    EventFrames<4> event(lay, slot,
                         {Exposure(20), Exposure(160), Exposure(90), Picture(kWidth, kHeight)});
    int rc = -1;
    ModuleHandle<hdr_param_t>("hdr").Send(
        kHdrProcessImageAnalyzed,
        {.burst = {{kHdrTypeDeviceLibrary}, event.frames, 3, event.frames + 3, {}, &rc}});
    return ShownIf(rc == kHdrSucceeded, event.fitting[3]);
  };
}

// Two exposures and out.
Pass HdrBurst(int slot) {
  return [slot](const Lay& lay) {
    EventFrames<3> event(lay, slot, {Exposure(20), Exposure(160), Picture(kWidth, kHeight)});
    camera_image_t* frames = event.frames;
    int rc = -1;
    ModuleHandle<hdr_param_t>("hdr").Send(
        kHdrProcessImageAnalyzed,
        {.burst = {.frames = frames, .count = 2, .out = frames + 2, .rc = &rc}});
    return ShownIf(rc == kHdrSucceeded, event.fitting[2]);
  };
}

Outcome HdrAnalysis(const Lay& lay) {
  camera_image_t frame = lay(Exposure(180), Role::kUnderTest).frame;
  float darker = 0, brighter = 0;
  int rc = -1;
  ModuleHandle<hdr_param_t>("hdr").Send(
      kHdrAnalyzeImage,
      {.analysis = {
           .reference = &frame, .darker_ev = &darker, .brighter_ev = &brighter, .rc = &rc}});
  if (rc != kHdrSucceeded) return {};
  Outcome outcome = {true};
  Append(outcome.result, darker);
  Append(outcome.result, brighter);
  return outcome;
}

// The skin is smoothed only where the engine finds a face.
Outcome Sfb(const Lay& lay) {
  const Laid laid = lay(FaceScene({160, 120, 110}), Role::kUnderTest);
  camera_image_t frame = laid.frame;
  int rc = -1;
  ModuleHandle<sfb_param_t>("sfb").Send(kSfbProcessImage, {.process = {&frame, &rc}});
  return ShownIf(rc == 0, laid.fitting);
}

// A frame before any prepare is smoothed at the sensor config's default.
void ConfigureSensor(const ModuleHandle<vfb_param_t>& vfb) {
  vfb_param_t param = {.sensor = {}};
  SetText(param.sensor.sensor_name, "imx298");
  vfb.Send(kVfbSensorConfig, param);
}

Outcome Vfb(const Lay& lay) {
  const Laid laid = lay(Scene(), Role::kUnderTest);
  camera_image_t frame = laid.frame;
  int rc = -1;
  const ModuleHandle<vfb_param_t> vfb("vfb");
  ConfigureSensor(vfb);
  vfb.Send(kVfbProcessImage, {.process = {&frame, &rc}});
  return ShownIf(rc == 0, laid.fitting);
}

Outcome VfbPosted(const Lay& lay) {
  const Laid laid = lay(Scene(), Role::kUnderTest);
  const bool reached = Reached("process", [&] {
    Tally done;
    const ModuleHandle<vfb_param_t> vfb("vfb");
    ConfigureSensor(vfb);
    vfb.Send(kVfbProcessImageCb, {.process_cb = {laid.frame, Tally::AddTo, &done}});
    EXPECT_TRUE(done.Await());
  });
  return ShownIf(reached, laid.fitting);
}

// Three frames and out.
Pass SuperPhoto(int slot) {
  return [slot](const Lay& lay) {
    EventFrames<4> event(lay, slot,
                         {Exposure(90), Exposure(90), Exposure(90), Picture(kWidth, kHeight)});
    camera_image_t* frames = event.frames;
    camera_image_t* burst[] = {frames, frames + 1, frames + 2};
    int rc = -1;
    ModuleHandle<superphoto_param_t>("superphoto")
        .Send(kSuperPhotoProcessImage, {0, 2, burst, frames + 3, "", "", 3, 0, &rc});
    return ShownIf(rc == 0, event.fitting[3]);
  };
}

// A stream that either stabiliser takes, on a known device: cropped to 90 %, a video of 1280 x 720
// whose chroma starts at row 736, the luma's rows rounded up to 32.
constexpr int kVideoFrameWidth = 1428, kVideoFrameHeight = 800;
constexpr int kVideoWidth = 1280, kVideoHeight = 720, kVideoScanlines = 736;

// The closed-up video at the start of a frame.
std::vector<uint8_t> VideoAt(const uint8_t* pixels) {
  std::vector<uint8_t> video(pixels, pixels + kVideoWidth * kVideoHeight);
  const uint8_t* chroma = pixels + kVideoWidth * kVideoScanlines;
  video.insert(video.end(), chroma, chroma + kVideoWidth * kVideoHeight / 2);
  return video;
}

// The gyro stabiliser ("1") stabilises each frame alone; the video refiner ("0") holds three and
// writes the oldest's result when the fourth comes. Each frame is of the stream's layout.
Pass Eis(const char* engine) {
  return [engine](const Lay& lay) {
    struct HostBuffer : eis_host_buffer_t {
      eis_host_slot_t own_slot;
      eis_host_frame_t record;
      std::vector<uint32_t> dropped;
    };
    const host::SettingOverride device("ro.product.device", "Kerrow");
    const host::SettingOverride choice("persist.camera.eis", engine);
    const bool refiner = engine[0] == '0';
    const Picture flat(kVideoFrameWidth, kVideoFrameHeight);
    const Picture scene = TexturedPicture(kVideoFrameWidth, kVideoFrameHeight, 1);
    const std::vector<const Picture*> pictures =
        refiner ? std::vector{&flat, &flat, &flat, &scene, &flat} : std::vector{&scene};

    std::deque<HostBuffer> buffers;
    std::vector<Laid> frames;
    {
      ModuleHandle<eis_param_t> eis("eis");
      for (const Picture* picture : pictures) {
        const Laid& laid = frames.emplace_back(lay(*picture, Role::kUnderTest));
        HostBuffer& buffer = buffers.emplace_back();
        const camera_plane_t& luma = laid.fitting.planes[0];
        buffer.record = {.host_head = {luma.width, luma.height, luma.stride, luma.scanlines},
                         .pixels = RowOf(luma)};
        buffer.own_slot.frame = &buffer.record;
        buffer.slot = &buffer.own_slot;
        if (frames.size() > 1) continue;
        eis.Send(kEisPrepareProcess,
                 {.prepare = {.width = luma.width,
                              .height = luma.height,
                              .stride = luma.stride,
                              .scanlines = luma.scanlines,
                              .callback =
                                  [](void* handle, uint64_t, uint32_t dropped) {
                                    static_cast<HostBuffer*>(handle)->dropped.push_back(dropped);
                                  },
                              .crop_percent = 90}});
      }
      for (size_t i = 0; i < frames.size(); ++i) {
        eis.Send(kEisProcessImage, {.frame = {frames[i].frame, 7, 1, 2, &buffers[i]}});
      }
    }
    for (const HostBuffer& buffer : buffers) EXPECT_EQ(buffer.dropped.size(), 1u);
    const HostBuffer& first = buffers.front();
    if (first.dropped != std::vector<uint32_t>{0}) return Outcome{};
    return Outcome{true, VideoAt(first.own_slot.frame->pixels)};
  };
}

// Frame 0 with out, frame 1, and out alone; out must have frame 0's pixels.
Pass StillDenoise(int slot) {
  return [slot](const Lay& lay) {
    const Laid first = lay(Scene(), slot == 1 ? Role::kBeside : Role::kUnderTest);
    const Laid second = lay(Exposure(30), slot == 1 ? Role::kUnderTest : Role::kBeside);
    camera_image_t frames[] = {slot == 2 ? first.fitting : first.frame, second.frame};
    camera_image_t out = first.frame;
    camera_image_t* burst[] = {frames, frames + 1};
    int rc = -1;
    // A sensor whose tuning merges two frames.
    ModuleHandle<still_denoise_param_t>("still_denoise")
        .Send(kStillDenoiseProcessImage, {"imx298", "", burst, &out, 0, 2, &rc});
    return ShownIf(rc == 0, first.fitting);
  };
}

// How the frame under test meets the other frame of its pair.
enum class Pair {
  kAlike,             // laid out alike, the frame under test first
  kAfterAPair,        // the place's second frame, after a pair laid out alike
  kAfterAPackedPair,  // the place's second frame, after a packed pair
};

// The previous frame shows the scene, the current one the same luma in other colours, so that the
// library finds the motion only where it reads each plane of each frame as it is laid out. A pair
// may be compared only when both frames are of one geometry.
Pass Motion(uint32_t event, Pair pair) {
  return [event, pair](const Lay& lay) {
    const LogRecorder log;
    const uint32_t other =
        event == kMotionPreprocessPrevious ? kMotionPreprocessCurrent : kMotionPreprocessPrevious;
    const auto picture_for = [](uint32_t place) {
      Picture picture = Scene();
      if (place == kMotionPreprocessCurrent) {
        CopyPlane(TexturedPlane(kWidth, kHeight / 2, 77), ChromaOf(picture));
      }
      return picture;
    };
    int result = -1, rc = -1;
    alignas(8) uint8_t results[kMotionResultBufferSize] = {};
    {
      ModuleHandle<md_param_t> motion("motion_detection");
      const auto show = [&](uint32_t place, camera_image_t frame) {
        motion.Send(place, {.preprocess = {&frame, nullptr, 0}});
      };
      std::deque<TestFrame> packed;
      const auto beside = [&](uint32_t place) {
        if (pair == Pair::kAfterAPackedPair) {
          return packed.emplace_back(picture_for(place)).image();
        }
        return lay(picture_for(place), Role::kBeside).frame;
      };
      // The earlier pair shows no motion, so that its frame cannot stand in for the one under test.
      if (pair != Pair::kAlike) {
        show(event, beside(other));
        show(other, beside(other));
      }
      show(event, lay(picture_for(event), Role::kUnderTest).frame);
      if (pair == Pair::kAlike) show(other, beside(other));
      motion.Send(kMotionProcessImage, {.process = {results, &result, &rc}});
    }
    EXPECT_TRUE(log.Await("deinit_defer: module="));
    if (rc != 0) return Outcome{};
    Outcome outcome = {true, std::vector<uint8_t>(std::begin(results), std::end(results))};
    Append(outcome.result, result);
    return outcome;
  };
}

// Level 0, the default, leaves the picture as it is.
ModuleHandle<fb_param_t> FaceBeauty() {
  ModuleHandle<fb_param_t> face_beauty("face_beauty");
  face_beauty.Send(kFaceBeautySetLevel, {.level = {20}});
  return face_beauty;
}

Outcome FaceBeautySnapshot(const Lay& lay) {
  const Laid laid = lay(Scene(), Role::kUnderTest);
  camera_image_t frame = laid.frame;
  int rc = -1;
  FaceBeauty().Send(kFaceBeautyProcessSnapshot, {.process = {"", &frame, nullptr, 0, 0, &rc}});
  return ShownIf(rc == 0, laid.fitting);
}

Outcome FaceBeautyPreview(const Lay& lay) {
  const Laid laid = lay(Scene(), Role::kUnderTest);
  camera_image_t frame = laid.frame;
  const bool reached = Reached("process", [&] {
    FaceBeauty().Send(kFaceBeautyProcessPreview, {.process = {"", &frame, nullptr, 0, 0, nullptr}});
  });
  return ShownIf(reached, laid.fitting);
}

Outcome FaceBeautyPosted(const Lay& lay) {
  const Laid laid = lay(Scene(), Role::kUnderTest);
  const bool reached = Reached("process", [&] {
    Tally done;
    const ModuleHandle<fb_param_t> face_beauty = FaceBeauty();
    face_beauty.Send(kFaceBeautyProcessPreviewCb,
                     {.process_cb = {"", laid.frame, {}, Tally::AddTo, &done}});
    EXPECT_TRUE(done.Await());
  });
  return ShownIf(reached, laid.fitting);
}

// The frame lies outside the buffer that the request names, which is lent for its size.
Outcome Jpeg(const Lay& lay) {
  const Laid laid = lay(Scene(), Role::kUnderTest);
  camera_image_t frame = laid.frame;
  std::vector<ServiceHost::Stream> streams;
  const auto arrived = [](void* jpeg, uint32_t size, void* cookie) {
    const auto* bytes = static_cast<const uint8_t*>(jpeg);
    static_cast<std::vector<ServiceHost::Stream>*>(cookie)->emplace_back(bytes, bytes + size);
  };
  {
    ModuleHandle<jpeg_param_t> jpeg("jpeg");
    void* buffer = nullptr;
    jpeg.Send(kJpegGetBuffer, {.get_buffer = {laid.fitting.total_size, &buffer}});
    jpeg.Send(kJpegEncodeImage,
              {.encode = {
                   .callback = arrived, .user_data = &streams, .image = &frame, .buffer = buffer}});
  }
  if (streams.size() != 1 || streams[0].empty()) return {};
  return {true, std::move(streams[0])};
}

const Door kModuleDoors[] = {
    {"watermark", Watermark},
    {"hdr_bracket_reference", HdrBracket(0)},
    {"hdr_bracket_dark", HdrBracket(1)},
    {"hdr_bracket_light", HdrBracket(2)},
    {"hdr_bracket_out", HdrBracket(3)},
    {"hdr_burst_first", HdrBurst(0)},
    {"hdr_burst_second", HdrBurst(1)},
    {"hdr_burst_out", HdrBurst(2)},
    {"hdr_analysis", HdrAnalysis},
    {"hdr_device_light", DeviceHdrBracket(1)},
    {"sfb", Sfb},
    {"vfb", Vfb},
    {"vfb_posted", VfbPosted},
    {"superphoto_first", SuperPhoto(0)},
    {"superphoto_last", SuperPhoto(2)},
    {"superphoto_out", SuperPhoto(3)},
    {"eis_gyro_stabiliser", Eis("1")},
    {"eis_video_refiner", Eis("0")},
    {"still_denoise_first_and_out", StillDenoise(0)},
    {"still_denoise_second", StillDenoise(1)},
    {"still_denoise_out", StillDenoise(2)},
    {"motion_previous", Motion(kMotionPreprocessPrevious, Pair::kAlike)},
    {"motion_current", Motion(kMotionPreprocessCurrent, Pair::kAlike)},
    {"motion_previous_after_a_pair", Motion(kMotionPreprocessPrevious, Pair::kAfterAPair)},
    {"motion_current_after_a_pair", Motion(kMotionPreprocessCurrent, Pair::kAfterAPair)},
    {"motion_previous_after_a_packed_pair",
     Motion(kMotionPreprocessPrevious, Pair::kAfterAPackedPair)},
    {"motion_current_after_a_packed_pair",
     Motion(kMotionPreprocessCurrent, Pair::kAfterAPackedPair)},
    {"face_beauty_preview", FaceBeautyPreview},
    {"face_beauty_posted", FaceBeautyPosted},
    {"face_beauty_snapshot", FaceBeautySnapshot},
    {"jpeg", Jpeg},
};

// A job whose every frame is laid out by the table, copied into the service or lent to it. Its
// stream is the result.
Pass ServiceJob(uint32_t type, std::vector<Picture> (*pictures)(), bool by_reference,
                const service_job_area_t& area = {}) {
  return [=](const Lay& lay) {
    // A sensor whose denoise tuning merges two frames.
    TestJob job = {.type = type,
                   .by_reference = by_reference,
                   .settings = {.sensor_name = "imx298", .area = area}};
    // Room for a copied frame's packed copy, as the header asks, which total_size is not when it
    // counts only the luma's block.
    for (const Picture& picture : pictures()) {
      const Laid laid = lay(picture, Role::kUnderTest);
      job.frames.push_back(laid.frame);
      const auto& [luma, chroma] = laid.fitting.planes;
      job.settings.bytes_per_frame =
          std::max({job.settings.bytes_per_frame, laid.fitting.total_size,
                    luma.stride * (luma.scanlines + chroma.scanlines)});
    }
    ServiceHost host;
    EXPECT_TRUE(host.Submit(job));
    host.End();
    if (host.streams.size() != 1 || host.streams[0].empty()) return Outcome{};
    return Outcome{true, std::move(host.streams[0])};
  };
}

std::vector<Picture> OneFrame() { return {Scene()}; }
std::vector<Picture> DenoiseBurst() { return {Scene(), Exposure(30)}; }
std::vector<Picture> HdrBracketOfTwo() { return {Exposure(20), Exposure(160)}; }
// Dark, light and reference.
std::vector<Picture> HdrBracketOfThree() { return {Exposure(20), Exposure(160), Exposure(90)}; }
std::vector<Picture> SuperPhotoBurst() { return {Exposure(90), Exposure(90), Exposure(90)}; }

const service_job_area_t kDeviceHdr = {.hdr = {.hdr_type = kHdrTypeDeviceLibrary}};

// Each step that can beautify, at the face_beauty module's strongest level, or the vfb module's.
const service_job_area_t kBeautifiedHdr = {.hdr = {.beautify = 1, .beauty_level = 80}};
const service_job_area_t kBeautifiedDeviceHdr = {
    .hdr = {.hdr_type = kHdrTypeDeviceLibrary, .beautify = 1, .beauty_level = 80}};
const service_job_area_t kBeautifiedBurst = {.superphoto = {.beautify = 1, .beauty_level = 80}};
const service_job_area_t kVideoBeautifiedBurst = {
    .superphoto = {.beautify = 1, .beauty_level = 8, .use_video_beauty = 1}};
const service_job_area_t kBeautifiedVdHdr = {.vdhdr = {.beautify = 1, .beauty_level = 80}};

const Door kServiceDoors[] = {
    {"copy_job_copied", ServiceJob(kServiceJobCopy, OneFrame, false)},
    {"copy_job_lent", ServiceJob(kServiceJobCopy, OneFrame, true)},
    {"denoise_job_copied", ServiceJob(kServiceJobDenoise, DenoiseBurst, false)},
    {"denoise_job_lent", ServiceJob(kServiceJobDenoise, DenoiseBurst, true)},
    {"hdr_job_copied", ServiceJob(kServiceJobHdr, HdrBracketOfTwo, false)},
    {"hdr_job_lent", ServiceJob(kServiceJobHdr, HdrBracketOfTwo, true)},
    {"device_hdr_job_copied", ServiceJob(kServiceJobHdr, HdrBracketOfThree, false, kDeviceHdr)},
    {"device_hdr_job_lent", ServiceJob(kServiceJobHdr, HdrBracketOfThree, true, kDeviceHdr)},
    {"superphoto_job_copied", ServiceJob(kServiceJobSuperPhoto, SuperPhotoBurst, false)},
    {"superphoto_job_lent", ServiceJob(kServiceJobSuperPhoto, SuperPhotoBurst, true)},
    {"blurless_job_copied", ServiceJob(kServiceJobBlurless, OneFrame, false)},
    {"blurless_job_lent", ServiceJob(kServiceJobBlurless, OneFrame, true)},
    {"vdhdr_job_copied", ServiceJob(kServiceJobVdHdr, OneFrame, false)},
    {"vdhdr_job_lent", ServiceJob(kServiceJobVdHdr, OneFrame, true)},
    {"hdr_job_beautified_copied",
     ServiceJob(kServiceJobHdr, HdrBracketOfTwo, false, kBeautifiedHdr)},
    {"hdr_job_beautified_lent", ServiceJob(kServiceJobHdr, HdrBracketOfTwo, true, kBeautifiedHdr)},
    {"device_hdr_job_beautified_copied",
     ServiceJob(kServiceJobHdr, HdrBracketOfThree, false, kBeautifiedDeviceHdr)},
    {"superphoto_job_beautified_copied",
     ServiceJob(kServiceJobSuperPhoto, SuperPhotoBurst, false, kBeautifiedBurst)},
    {"superphoto_job_video_beautified_copied",
     ServiceJob(kServiceJobSuperPhoto, SuperPhotoBurst, false, kVideoBeautifiedBurst)},
    {"blurless_job_beautified_copied",
     ServiceJob(kServiceJobBlurless, OneFrame, false, kBeautifiedBurst)},
    {"vdhdr_job_beautified_copied",
     ServiceJob(kServiceJobVdHdr, OneFrame, false, kBeautifiedVdHdr)},
};

}  // namespace

std::span<const Door> ModuleDoors() { return kModuleDoors; }
std::span<const Door> ServiceDoors() { return kServiceDoors; }

}  // namespace vxcam::test
