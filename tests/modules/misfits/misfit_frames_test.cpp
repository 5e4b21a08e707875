// Every door of every module that takes a host's frame refuses one that does not fit its buffer,
// with the module's failure, and neither reads nor writes it.
#include <gtest/gtest.h>

#include <functional>

#include "framework/core/module_handle.h"
#include "platform/host/settings.h"
#include "tests/support/log_recorder.h"
#include "tests/support/misfit_frames.h"
#include "tests/support/scenes.h"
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

// Hands `frame` to a new instance at one door, with fitting frames wherever else the event takes
// one, and says whether the module reported success. `fitting` describes the same buffer rightly.
using Pass = std::function<bool(camera_image_t frame, const camera_image_t& fitting)>;

struct Door {
  const char* name;
  int width, height;
  Pass pass;
};

void PrintTo(const Door& door, std::ostream* out) { *out << door.name; }

constexpr int kWidth = 640, kHeight = 480;

// Of the frames that a door takes besides the one under test: texture over `level`, since the HDR
// engine fails a burst of flat exposures.
Picture Exposure(uint8_t level) {
  Picture picture = TexturedPicture(kWidth, kHeight, level);
  for (uint8_t& sample : std::span(picture.luma(), kWidth * kHeight)) sample = sample / 4 + level;
  return picture;
}

// Whether the device's library was handed a frame while `run` ran.
bool Reached(const char* call, const std::function<void()>& run) {
  StandinCalls calls;
  run();
  return !calls.Take(call).empty();
}

bool Watermark(camera_image_t frame, const camera_image_t&) {
  int rc = -1;
  ModuleHandle<watermark_param_t>("watermark")
      .Send(kWatermarkProcessImage, {&frame, "42", {}, &rc});
  return rc == 0;
}

// Reference, dark, light and out.
Pass HdrBracket(int slot) {
  return [slot](camera_image_t frame, const camera_image_t&) {
    Picture pictures[] = {Exposure(100), Exposure(20), Exposure(160), Picture(kWidth, kHeight)};
    camera_image_t frames[4];
    for (int i = 0; i < 4; ++i) frames[i] = i == slot ? frame : pictures[i].frame();
    int rc = -1;
    ModuleHandle<hdr_param_t>("hdr").Send(
        kHdrProcessImage, {.bracket = {frames, frames + 1, frames + 2, frames + 3, &rc}});
    return rc == 0;
  };
}

// Two exposures and out.
Pass HdrBurst(int slot) {
  return [slot](camera_image_t frame, const camera_image_t&) {
    Picture pictures[] = {Exposure(20), Exposure(160), Picture(kWidth, kHeight)};
    camera_image_t frames[3];
    for (int i = 0; i < 3; ++i) frames[i] = i == slot ? frame : pictures[i].frame();
    int rc = -1;
    ModuleHandle<hdr_param_t>("hdr").Send(
        kHdrProcessImageAnalyzed,
        {.burst = {.frames = frames, .count = 2, .out = frames + 2, .rc = &rc}});
    return rc == kHdrSucceeded;
  };
}

bool HdrAnalysis(camera_image_t frame, const camera_image_t&) {
  float darker = 0, brighter = 0;
  int rc = -1;
  ModuleHandle<hdr_param_t>("hdr").Send(
      kHdrAnalyzeImage,
      {.analysis = {
           .reference = &frame, .darker_ev = &darker, .brighter_ev = &brighter, .rc = &rc}});
  return rc == kHdrSucceeded;
}

bool Sfb(camera_image_t frame, const camera_image_t&) {
  int rc = -1;
  ModuleHandle<sfb_param_t>("sfb").Send(kSfbProcessImage, {.process = {&frame, &rc}});
  return rc == 0;
}

bool Vfb(camera_image_t frame, const camera_image_t&) {
  int rc = -1;
  ModuleHandle<vfb_param_t>("vfb").Send(kVfbProcessImage, {.process = {&frame, &rc}});
  return rc == 0;
}

bool VfbPosted(camera_image_t frame, const camera_image_t&) {
  return Reached("process", [&] {
    Tally done;
    ModuleHandle<vfb_param_t>("vfb").Send(kVfbProcessImageCb,
                                          {.process_cb = {frame, Tally::AddTo, &done}});
    EXPECT_TRUE(done.Await());
  });
}

// Three frames and out.
Pass SuperPhoto(int slot) {
  return [slot](camera_image_t frame, const camera_image_t&) {
    Picture pictures[] = {Exposure(90), Exposure(90), Exposure(90), Picture(kWidth, kHeight)};
    camera_image_t frames[4];
    for (int i = 0; i < 4; ++i) frames[i] = i == slot ? frame : pictures[i].frame();
    camera_image_t* burst[] = {frames, frames + 1, frames + 2};
    int rc = -1;
    ModuleHandle<superphoto_param_t>("superphoto")
        .Send(kSuperPhotoProcessImage, {0, 2, burst, frames + 3, "", "", 3, 0, &rc});
    return rc == 0;
  };
}

// The gyro stabiliser, for a stream that a known device has a tuning for.
constexpr int kVideoWidth = 1280, kVideoHeight = 720;

bool Eis(camera_image_t frame, const camera_image_t&) {
  struct HostBuffer : eis_host_buffer_t {
    eis_host_slot_t own_slot;
    eis_host_frame_t record;
    std::vector<uint32_t> dropped;
  } buffer;
  buffer.record = {.host_head = {kVideoWidth, kVideoHeight, kVideoWidth, kVideoHeight},
                   .pixels = static_cast<uint8_t*>(frame.buffer)};
  buffer.own_slot.frame = &buffer.record;
  buffer.slot = &buffer.own_slot;
  const auto returned = [](void* handle, uint64_t, uint32_t dropped) {
    static_cast<HostBuffer*>(handle)->dropped.push_back(dropped);
  };

  const host::SettingOverride device("ro.product.device", "Kerrow");
  ModuleHandle<eis_param_t> eis("eis");
  eis.Send(kEisPrepareProcess, {.prepare = {.width = kVideoWidth,
                                            .height = kVideoHeight,
                                            .stride = kVideoWidth,
                                            .scanlines = kVideoHeight,
                                            .callback = returned,
                                            .crop_percent = 80}});
  eis.Send(kEisProcessImage, {.frame = {frame, 7, 1, 2, &buffer}});
  eis.reset();
  EXPECT_EQ(buffer.dropped.size(), 1u);
  return buffer.dropped == std::vector<uint32_t>{0};
}

// Frame 0 with out, frame 1, and out alone; out must have frame 0's pixels.
Pass StillDenoise(int slot) {
  return [slot](camera_image_t frame, const camera_image_t& fitting) {
    Picture second = Exposure(30);
    camera_image_t frames[] = {slot == 0 ? frame : fitting, slot == 1 ? frame : second.frame()};
    camera_image_t out = slot == 1 ? fitting : frame;
    camera_image_t* burst[] = {frames, frames + 1};
    int rc = -1;
    ModuleHandle<still_denoise_param_t>("still_denoise")
        .Send(kStillDenoiseProcessImage, {"", "", burst, &out, 0, 2, &rc});
    return rc == 0;
  };
}

// The frame is the first that the instance is given, so that it sets up the library, or it comes
// after a pair that did, which the library must not then be asked to compare.
Pass Motion(uint32_t event, bool after_a_pair = false) {
  return [event, after_a_pair](camera_image_t frame, const camera_image_t&) {
    const LogRecorder log;
    int result = -1, rc = -1;
    alignas(8) uint8_t results[kMotionResultBufferSize];
    {
      ModuleHandle<md_param_t> motion("motion_detection");
      Picture earlier = Exposure(50);
      camera_image_t fitting = earlier.frame();
      for (const uint32_t place : {kMotionPreprocessPrevious, kMotionPreprocessCurrent}) {
        if (after_a_pair) motion.Send(place, {.preprocess = {&fitting, nullptr, 0}});
      }
      motion.Send(event, {.preprocess = {&frame, nullptr, 0}});
      motion.Send(kMotionProcessImage, {.process = {results, &result, &rc}});
    }
    EXPECT_TRUE(log.Await("deinit_defer: module="));
    return rc == 0;
  };
}

bool FaceBeautySnapshot(camera_image_t frame, const camera_image_t&) {
  int rc = -1;
  ModuleHandle<fb_param_t>("face_beauty")
      .Send(kFaceBeautyProcessSnapshot, {.process = {"", &frame, nullptr, 0, 0, &rc}});
  return rc == 0;
}

bool FaceBeautyPreview(camera_image_t frame, const camera_image_t&) {
  return Reached("process", [&] {
    ModuleHandle<fb_param_t>("face_beauty")
        .Send(kFaceBeautyProcessPreview, {.process = {"", &frame, nullptr, 0, 0, nullptr}});
  });
}

bool FaceBeautyPosted(camera_image_t frame, const camera_image_t&) {
  return Reached("process", [&] {
    Tally done;
    ModuleHandle<fb_param_t> face_beauty("face_beauty");
    face_beauty.Send(kFaceBeautyProcessPreviewCb,
                     {.process_cb = {"", frame, {}, Tally::AddTo, &done}});
    EXPECT_TRUE(done.Await());
  });
}

bool Jpeg(camera_image_t frame, const camera_image_t& fitting) {
  int streams = 0;
  const auto arrived = [](void*, uint32_t size, void* count) {
    *static_cast<int*>(count) += size > 0;
  };
  ModuleHandle<jpeg_param_t> jpeg("jpeg");
  void* buffer = nullptr;
  jpeg.Send(kJpegGetBuffer, {.get_buffer = {fitting.total_size, &buffer}});
  jpeg.Send(
      kJpegEncodeImage,
      {.encode = {.callback = arrived, .user_data = &streams, .image = &frame, .buffer = buffer}});
  jpeg.reset();
  return streams == 1;
}

const Door kDoors[] = {
    {"watermark", kWidth, kHeight, Watermark},
    {"hdr_bracket_reference", kWidth, kHeight, HdrBracket(0)},
    {"hdr_bracket_dark", kWidth, kHeight, HdrBracket(1)},
    {"hdr_bracket_light", kWidth, kHeight, HdrBracket(2)},
    {"hdr_bracket_out", kWidth, kHeight, HdrBracket(3)},
    {"hdr_burst_first", kWidth, kHeight, HdrBurst(0)},
    {"hdr_burst_second", kWidth, kHeight, HdrBurst(1)},
    {"hdr_burst_out", kWidth, kHeight, HdrBurst(2)},
    {"hdr_analysis", kWidth, kHeight, HdrAnalysis},
    {"sfb", kWidth, kHeight, Sfb},
    {"vfb", kWidth, kHeight, Vfb},
    {"vfb_posted", kWidth, kHeight, VfbPosted},
    {"superphoto_first", kWidth, kHeight, SuperPhoto(0)},
    {"superphoto_last", kWidth, kHeight, SuperPhoto(2)},
    {"superphoto_out", kWidth, kHeight, SuperPhoto(3)},
    {"eis", kVideoWidth, kVideoHeight, Eis},
    {"still_denoise_first_and_out", kWidth, kHeight, StillDenoise(0)},
    {"still_denoise_second", kWidth, kHeight, StillDenoise(1)},
    {"still_denoise_out", kWidth, kHeight, StillDenoise(2)},
    {"motion_previous", kWidth, kHeight, Motion(kMotionPreprocessPrevious)},
    {"motion_current", kWidth, kHeight, Motion(kMotionPreprocessCurrent)},
    {"motion_previous_after_a_pair", kWidth, kHeight, Motion(kMotionPreprocessPrevious, true)},
    {"motion_current_after_a_pair", kWidth, kHeight, Motion(kMotionPreprocessCurrent, true)},
    {"face_beauty_preview", kWidth, kHeight, FaceBeautyPreview},
    {"face_beauty_posted", kWidth, kHeight, FaceBeautyPosted},
    {"face_beauty_snapshot", kWidth, kHeight, FaceBeautySnapshot},
    {"jpeg", kWidth, kHeight, Jpeg},
};

class ModuleDoor : public testing::TestWithParam<Door> {};

// The frame under test lies in a buffer of exactly its total size, so that the sanitizer sees any
// byte read beyond it.
TEST_P(ModuleDoor, TakesAFittingFrameAndRefusesEveryMisfitUntouched) {
  const LogRecorder log;
  const auto& [name, width, height, pass] = GetParam();
  const Picture scene = TexturedPicture(width, height, 5);
  {
    const TestFrame frame(scene);
    EXPECT_TRUE(pass(frame.image(), frame.image()));
  }
  const TestFrame frame(scene);
  const camera_image_t fitting = frame.image();
  const std::span bytes(static_cast<const uint8_t*>(fitting.buffer), fitting.total_size);
  const std::vector before(bytes.begin(), bytes.end());
  for (const auto& [misfit, image] : MisfitsOf(fitting)) {
    EXPECT_FALSE(pass(image, fitting)) << misfit;
    EXPECT_TRUE(std::ranges::equal(bytes, before)) << misfit;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryModule, ModuleDoor, testing::ValuesIn(kDoors),
                         [](const auto& door) { return std::string(door.param.name); });

// The face-beauty and motion libraries are handed a frame's buffer for its luma's base, so a frame
// whose planes fit but whose buffer is a handle elsewhere would have them work on the handle.
TEST(ModuleDoor, RefusesWhereTheLibraryTakesTheBufferOneWhoseBufferIsNotItsLuma) {
  const LogRecorder log;
  const Picture scene = TexturedPicture(kWidth, kHeight, 5);
  for (const Door& door : kDoors) {
    const std::string_view name = door.name;
    if (!name.starts_with("motion") && !name.starts_with("face_beauty")) continue;
    const TestFrame frame(scene);
    camera_image_t image = frame.image();
    uint8_t handle[16] = {};
    image.buffer = handle;
    EXPECT_FALSE(door.pass(image, frame.image())) << name;
    EXPECT_TRUE(std::ranges::all_of(handle, [](uint8_t byte) { return byte == 0; })) << name;
  }
}

}  // namespace
}  // namespace vxcam::test
