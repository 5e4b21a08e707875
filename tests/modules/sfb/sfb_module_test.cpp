/*
 * Sends commands to the sfb module through a handle and, in one test, calls the engine's ops table
 * directly, using flat pictures and drawn face scenes. A sensor is configured first, then pictures
 * are processed, and results are judged by comparing whole pictures, the return code and the
 * recorded log lines. Most comparisons are paired with a check that the retouch changed something,
 * since two untouched pictures would also agree.
 */
#include "vxcam/sfb_module.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "framework/core/module_handle.h"
#include "framework/core/text_field.h"
#include "modules/sfb/tuning.h"
#include "platform/device_path.h"
#include "platform/host/settings.h"
#include "tests/support/face_scene.h"
#include "tests/support/fault_injection.h"
#include "tests/support/log_recorder.h"
#include "tests/support/scratch_device.h"

namespace vxcam {
namespace {

struct Sfb {
  // The module writes `level_count` into the same `param` that carried the name, so it is read
  // back after the send.
  int Configure(const char* sensor) {
    sfb_param_t param = {.sensor = {}};
    SetText(param.sensor.sensor_name, sensor);
    module.Send(kSfbSensorConfig, param);
    return param.sensor.level_count;
  }

  // Takes the picture by value: `frame` points into this copy, which is changed in place while the
  // caller's original stays for comparison. `rc` starts at -1 so that a command that never sets it
  // counts as failed.
  Picture Process(Picture picture, int* rc_out = nullptr) {
    camera_image_t frame = picture.frame();
    int rc = -1;
    module.Send(kSfbProcessImage, {.process = {&frame, &rc}});
    if (rc_out) {
      *rc_out = rc;
    } else {
      EXPECT_EQ(rc, 0);
    }
    return picture;
  }

  ModuleHandle<sfb_param_t> module{"sfb"};
};

TEST(SfbModule, EachSensorHasItsLevels) {
  test::LogRecorder log;
  Sfb sfb;
  for (auto [sensor, levels] : {std::pair{"ov8858", 5}, {"s5k3p", 0}, {"imx179", 9}})
    EXPECT_EQ(sfb.Configure(sensor), levels);
  // imx179 was configured last and has 9 levels, so index 8 is the last valid one and 9 must set
  // and log nothing.
  for (uint32_t index : {8, 9}) sfb.module.Send(kSfbSetFaceBeautyLevel, {.level = {index}});
  EXPECT_EQ(log.Count("sfb set face beauty level[8]=240"), 1);
  EXPECT_EQ(log.Count("sfb set face beauty level"), 1);
}

TEST(SfbModule, APictureWithoutAUsableFacePassesUnchanged) {
  test::LogRecorder log;
  for (const Picture& picture : {Picture(320, 240), Picture(32, 32)})
    EXPECT_EQ(Sfb().Process(picture), picture);
  EXPECT_EQ(log.Count("no face detected"), 1);
  EXPECT_EQ(log.Count("detect faces failed"), 1);
}

TEST(SfbModule, EachPictureIsRetouchedAfresh) {
  const Picture first = test::FaceScene({300, 220, 200}, 640, 480),
                second = test::FaceScene({360, 260, 240}, 640, 480);
  for (const char* sensor : {"imx298", "unknown"}) {
    // Only `used` sees `first`; equal results for `second` show that nothing carries over between
    // pictures.
    Sfb used, fresh;
    used.Configure(sensor);
    fresh.Configure(sensor);
    EXPECT_NE(used.Process(first), first);
    EXPECT_EQ(used.Process(second), fresh.Process(second));
  }
}

// The host keeps its own copy of the frame when the module does not report success, so a success
// is the whole retouch: a face searched without its eyes, or retouched in part, is a failure.
TEST(SfbModule, AFailedRetouchIsNotReportedAsSuccess) {
  const Picture scene = test::FaceScene({300, 220, 200}, 640, 480);
  for (const char* sensor : {"imx298", "unknown"}) {
    SCOPED_TRACE(sensor);
    Sfb sfb;
    sfb.Configure(sensor);
    const Picture whole = sfb.Process(scene);
    ASSERT_NE(whole, scene);
    int refused = 0;
    // Tries 0, 1, 2, 3, 4, 6, 8, 11, 14, 18 and so on, until `nth` lies past the last allocation
    // and no fault strikes.
    for (int nth = 0;; nth += 1 + nth / 4) {  // ever more sparsely
      test::LogRecorder log;
      int rc;
      Picture retouched;
      {
        const test::ScopedFault fault(test::Fault::kAllocation, nth);
        retouched = sfb.Process(scene, &rc);
        if (!fault.struck()) break;
      }
      // The recorder is new in each round, so these counts belong to this fault alone. A fault
      // that logs none of these lines must still yield the whole retouch.
      const bool failed = log.Count("beautification failed") + log.Count("cfg malloc failed") +
                              log.Count("no memory to detect faces") >
                          0;
      EXPECT_EQ(rc, failed ? -1 : 0) << nth;
      if (rc == 0) {
        EXPECT_EQ(retouched, whole) << nth;
      }
      refused += failed;
    }
    EXPECT_GT(refused, 0);
  }
}

// The engine swaps the chroma of an NV21 frame for its stages and back again.
TEST(SfbEngine, TheSensorTemplateTreatsEitherChromaOrderAlike) {
  const Picture scene = test::FaceScene({300, 220, 200}, 640, 480);
  SfbEngine* engine;
  ASSERT_EQ(SfbEngineCreate(&engine), kFbOk);
  const size_t luma_size = size_t(scene.width) * scene.height;
  const auto swap_chroma = [luma_size](Picture& picture) {
    for (size_t i = luma_size; i < picture.bytes.size(); i += 2)
      std::swap(picture.bytes[i], picture.bytes[i + 1]);
  };
  Picture nv21 = scene, nv12 = scene;
  // Same colours in the other byte order: swaps start at byte 307200, behind the 640 x 480 luma.
  swap_chroma(nv12);
  FbImage images[] = {nv21.image(), nv12.image()};
  images[1].format = kFbFormatNv12;
  SfbFaceParams params =
      std::ranges::find(kSfbSensors, "imx298", &sfb_sensor_cfg_t::sensor)->FaceTemplate();
  params.skin_smoothing = 6 * kSfbSmoothingPerLevel;
  for (const FbImage& image : images) {
    SfbFace* faces = nullptr;
    int32_t count = 0;
    ASSERT_EQ(engine->ops->detect_faces(engine, &image, &faces, &count), kFbOk);
    ASSERT_EQ(count, 1);
    // Unlike detection, processing may return codes above `kFbOk`.
    EXPECT_GE(engine->ops->process(engine, &image, faces, count, &params, true), kFbOk);
    engine->ops->free_faces(engine, faces, count);
  }
  engine->ops->destroy(engine);
  EXPECT_NE(nv21, scene);
  EXPECT_TRUE(std::equal(nv21.bytes.begin(), nv21.bytes.begin() + luma_size, nv12.bytes.begin()));
  // Swapping again restores NV21 order, so whole pictures can be compared.
  swap_chroma(nv12);
  EXPECT_EQ(nv21, nv12);
}

TEST(SfbModule, DumpsOnRequest) {
  const test::ScratchDevice device;
  const host::SettingOverride dump("persist.camera.sfbdump", "1");
  Sfb().Process(test::FaceScene({160, 110, 110}));
  for (const char* name : {"/data/misc/camera/sfb_before.yuv_320_240.yuv",
                           "/data/misc/camera/sfb_after.yuv_320_240.yuv"}) {
    // 320 x 240 luma plus half as much chroma: 115200 bytes.
    EXPECT_EQ(std::filesystem::file_size(DevicePath(name).c_str()), 320u * 240 * 3 / 2);
  }
}

}  // namespace
}  // namespace vxcam
