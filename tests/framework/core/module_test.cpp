// The registry and the module pattern.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <thread>

#include "framework/core/frames_in_flight.h"
#include "framework/core/module_handle.h"
#include "framework/core/trace_section.h"
#include "platform/host/settings.h"
#include "platform/properties.h"
#include "tests/support/fault_injection.h"
#include "tests/support/log_recorder.h"
#include "tests/support/memory_cap.h"
#include "tests/support/standin_calls.h"
#include "tests/support/tally.h"
#include "tests/support/test_frame.h"
#include "tests/support/time_limit.h"
#include "vxcam/face_beauty_module.h"
#include "vxcam/motion_detection_module.h"
#include "vxcam/sensor_module.h"
#include "vxcam/service_module.h"
#include "vxcam/temp_module.h"
#include "vxcam/vfb_module.h"

namespace vxcam::test {
namespace {

// The program's own memory. Its tests peak at 344 MiB of address space in a plain build, and their
// allocations below 1 MiB under a sanitizer or the emulator.
[[maybe_unused]] const bool kMemoryCapped = CapMemory(
    {.address_bytes = 2048 * kMiB, .sanitized_bytes = 256 * kMiB, .emulated_bytes = 256 * kMiB});

using Temp = ModuleHandle<temp_param_t>;

TEST(Registry, MakesANewInstanceOfExactlyTheNamesItHolds) {
  for (const char* name : {"", "TEMP", "tem", "blurless", "vdhdr"})
    EXPECT_FALSE(Temp(name)) << name;
  const Temp first("temp"), second("temp");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  int answer = 0, rc = 0;
  second.Send(kTempIgnore, {});
  second.Send(kTempAnswer, {.answer = &answer, .rc = &rc});
  EXPECT_EQ(answer, 99);
  EXPECT_EQ(rc, -1);
}

// Every type answers as for any event that it does not take: a host that is told 0 waits for a
// callback that never comes.
TEST(Module, RefusesAnObjectThatIsNoLiveInstance) {
  for (const char* name : {"temp", "service", "sensor", "jpeg", "face_beauty", "motion_detection",
                           "watermark", "hdr"}) {
    const LogRecorder log;
    const Temp live(name);
    auto* stranger = static_cast<camera_module_t*>(std::malloc(sizeof(camera_module_t)));
    *stranger = *live.get();
    EXPECT_EQ(stranger->send_event(stranger, 1, nullptr), -1) << name;
    stranger->deinit_module(stranger);
    EXPECT_EQ(log.Count("send_event: priv data is null"), 1);
    EXPECT_EQ(log.Count("deinit_module: priv data not found"), 1);
    std::free(stranger);  // not the module's to free
  }
}

// The host's fault, and a double free were the object freed again.
TEST(Module, ASecondDeinitOfAnInstanceIsOnlyLogged) {
  for (const char* name :
       {"hdr", "sfb", "vfb", "superphoto", "sensor", "eis", "still_denoise", "jpeg",
        "motion_detection", "face_beauty", "watermark", "temp", "service"}) {
    const LogRecorder log;
    camera_module_t* module = init_vx_camera_module(name);
    ASSERT_TRUE(module) << name;
    const auto deinit = module->deinit_module;
    deinit(module);
    deinit(module);
    // motion_detection ends its instances on the teardown thread.
    EXPECT_EQ(camera_module_await_ended(), 0);
    EXPECT_EQ(log.Count("priv data not found"), 1) << name;
  }
}

// An instance sends these to itself. From a host they would stop a worker for good, call back a
// frame that is not done, or fan a made-up reading out to subscribers.
TEST(Module, RefusesAHostTheEventsThatAnInstanceSendsItself) {
  const struct {
    const char* name;
    std::vector<uint32_t> own;
  } modules[] = {{"sensor", {104}},      {"eis", {100, 101, 102}},
                 {"vfb", {100, 101}},    {"motion_detection", {100, 101}},
                 {"face_beauty", {101}}, {"service", {100, 102, 103}}};
  std::vector<uint64_t> zeroes(sizeof(service_param_t) / sizeof(uint64_t) + 1);
  for (const auto& [name, own] : modules) {
    SCOPED_TRACE(name);
    const LogRecorder log;
    Temp module(name);
    ASSERT_TRUE(module);
    for (uint32_t event : own) module.get()->send_event(module.get(), event, zeroes.data());
    module.reset();
    // Its ending runs on, and allocates, on a thread of its own: no later test may meet it there.
    if (std::string_view(name) == "motion_detection") {
      EXPECT_TRUE(log.Await("deinit_defer: module="));
    }
    for (uint32_t event : own) {
      EXPECT_EQ(log.Count("send_event: event " + std::to_string(event) + " is the module's own"), 1)
          << event;
    }
    EXPECT_EQ(log.Count("or process thread is null"), 0);
  }
}

// A host may pass an asynchronous event's own record alone, for no more than it is copied.
TEST(Module, CopiesAHostsRecordAtTheSizeOfItsEvent) {
  const LogRecorder log;
  {
    const Temp vfb("vfb");
    const auto prepare = std::make_unique<vfb_prepare_t>(vfb_prepare_t{64, 48, 0, kVfbFrameNv21});
    const auto level = std::make_unique<vfb_level_t>(vfb_level_t{3});
    vfb.get()->send_event(vfb.get(), kVfbPrepareProcess, prepare.get());
    vfb.get()->send_event(vfb.get(), kVfbSetFaceBeautyLevel, level.get());
  }
  {
    const Temp face_beauty("face_beauty");
    const auto level = std::make_unique<fb_level_t>(fb_level_t{40});
    face_beauty.get()->send_event(face_beauty.get(), kFaceBeautySetLevel, level.get());
  }
  {
    const Temp sensor("sensor");
    const auto disable = std::make_unique<sensor_disable_t>(sensor_disable_t{nullptr});
    sensor.get()->send_event(sensor.get(), kSensorLightDisable, disable.get());
  }
  EXPECT_EQ(log.Count("VfbEngineCreate initFlag: 14"), 1);
  EXPECT_EQ(log.Count("invalid param size"), 0);
}

TEST(Module, LeavesNothingBehindWhenItCannotBeMade) {
  const LogRecorder log;
  for (const char* name : {"temp", "jpeg"}) {
    for (const Fault kind : {Fault::kAllocation, Fault::kThreadStart}) {
      for (int nth = 0;; ++nth) {
        const ScopedFault fault(kind, nth);
        const Temp module(name);
        ASSERT_EQ(!module, fault.struck()) << name << " " << nth;
        if (module) break;
      }
    }
  }
}

// Sends a frame event that gives the frame back through `callback(cookie)`.
using SendFrame = int (*)(camera_module_t*, camera_image_t, void (*)(void*), void*);

int SendVfbFrame(camera_module_t* module, camera_image_t frame, void (*callback)(void*),
                 void* cookie) {
  vfb_param_t param = {.process_cb = {frame, callback, cookie}};
  return module->send_event(module, kVfbProcessImageCb, &param);
}

int SendFaceBeautyFrame(camera_module_t* module, camera_image_t frame, void (*callback)(void*),
                        void* cookie) {
  const auto param =
      std::make_unique<fb_param_t>(fb_param_t{.process_cb = {"", frame, {}, callback, cookie}});
  return module->send_event(module, kFaceBeautyProcessPreviewCb, param.get());
}

// Where the answer to a motion query stands for a frame's.
int SendMotionQuery(camera_module_t* module, camera_image_t, void (*)(void*), void* cookie);

// A host with a fixed pool of buffers, each lent with one frame event at a time. It has a buffer
// back through the event's callback, or at once where send_event refuses the event.
class BufferPool {
 public:
  static constexpr int kSize = 4;

  struct Buffer {
    BufferPool* pool;
    int index;
    TestFrame frame;
  };

  BufferPool() {
    for (int i = 0; i < kSize; ++i) buffers_.push_back({this, i, TestFrame(Picture(32, 24), 8, 2)});
  }

  // Waits as long as it takes: only the time limit ends a wait for a frame that never comes.
  Buffer& Lend() {
    std::unique_lock lock(mutex_);
    returned_.wait(lock, [&] { return std::ranges::count(lent_, false) > 0; });
    const int index = int(std::ranges::find(lent_, false) - lent_.begin());
    lent_[index] = true;
    return buffers_[index];
  }

  static void Return(void* lent) {
    auto* buffer = static_cast<Buffer*>(lent);
    BufferPool& pool = *buffer->pool;
    const std::lock_guard lock(pool.mutex_);
    EXPECT_TRUE(pool.lent_[buffer->index]) << "a buffer came back twice";
    pool.lent_[buffer->index] = false;
    pool.returned_.notify_all();
  }

  void AwaitAll() {
    std::unique_lock lock(mutex_);
    returned_.wait(lock, [&] { return std::ranges::count(lent_, true) == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable returned_;
  std::array<bool, kSize> lent_ = {};
  std::vector<Buffer> buffers_;
};

int SendMotionQuery(camera_module_t* module, camera_image_t, void (*)(void*), void* cookie) {
  const auto answered = [](int, void* buffer) { BufferPool::Return(buffer); };
  md_param_t param = {.process_cb = {nullptr, answered, cookie}};
  return module->send_event(module, kMotionProcessImageCb, &param);
}

// Where memory runs short now and then, every frame event is either refused by send_event or
// comes back through its callback: a host with four buffers never waits for ever.
TEST(Module, AFrameEventIsRefusedOrComesBackWhereMemoryRunsShort) {
  const std::pair<const char*, SendFrame> modules[] = {{"vfb", SendVfbFrame},
                                                       {"face_beauty", SendFaceBeautyFrame},
                                                       {"motion_detection", SendMotionQuery}};
  constexpr int kFrames = 300;
  for (const auto& [name, send_frame] : modules) {
    for (const uint32_t seed : {1u, 2u}) {
      SCOPED_TRACE(testing::Message() << name << " seed " << seed);
      const LogRecorder log;
      BufferPool pool;
      Temp module(name);
      ASSERT_TRUE(module);
      int refused = 0;
      {
        const TimeLimit limit(std::string(name) + "'s frames");
        const ScopedFaultRate fault(Fault::kAllocation, 50'000, seed);
        for (int i = 0; i < kFrames; ++i) {
          BufferPool::Buffer& buffer = pool.Lend();
          if (send_frame(module.get(), buffer.frame.image(), BufferPool::Return, &buffer) != 0) {
            ++refused;
            BufferPool::Return(&buffer);
          }
        }
        pool.AwaitAll();
      }
      module.reset();
      EXPECT_GT(refused, 0);
      EXPECT_LT(refused, kFrames / 2);
      // Its ending runs on, and allocates, on a thread of its own: no later test may meet it there.
      if (std::string_view(name) == "motion_detection") {
        EXPECT_TRUE(log.Await("deinit_defer: module="));
      }
    }
  }
}

// Modules that process a preview frame on a worker of their own.
class PreviewModule : public testing::TestWithParam<std::pair<const char*, SendFrame>> {
 protected:
  // The first frame, which the callback holds, and then `count` more behind it.
  void SendHeld(int count) {
    ASSERT_EQ(Send(), 0);
    ASSERT_TRUE(held_.reached.Await());
    for (int i = 0; i < count; ++i) EXPECT_EQ(Send(), 0) << i;
  }

  int Send() {
    return GetParam().second(module_.get(), frame_.image(), HeldCallback::Return, &held_);
  }

  static constexpr int kLimit = FramesInFlight::kLimit;
  const LogRecorder log_;
  StandinCalls calls_;
  const TimeLimit limit_{"the frames"};
  const TestFrame frame_{Picture(32, 24), 8, 2};
  HeldCallback held_;
  Temp module_{GetParam().first};
};

INSTANTIATE_TEST_SUITE_P(Module, PreviewModule,
                         testing::Values(std::pair<const char*, SendFrame>("vfb", SendVfbFrame),
                                         std::pair<const char*, SendFrame>("face_beauty",
                                                                           SendFaceBeautyFrame)),
                         [](const auto& test) { return std::string(test.param.first); });

// Each would otherwise wait behind all the others, for as long as their callbacks take.
TEST_P(PreviewModule, TakesNoMoreFramesThanItsLimitBehindASlowCallback) {
  SendHeld(kLimit);
  EXPECT_EQ(Send(), -1);
  EXPECT_EQ(log_.Count("send_event: 8 frames wait for their callbacks"), 1);
  held_.gate.Add();
  EXPECT_TRUE(held_.returned.Await(1 + kLimit));
  EXPECT_EQ(Send(), 0);
  EXPECT_TRUE(held_.returned.Await(2 + kLimit));
  EXPECT_EQ(calls_.Take("process").size(), 2u + kLimit);
}

// A teardown would otherwise process each frame that waits, and wait for each one's callback.
TEST_P(PreviewModule, GivesTheFramesThatWaitBackAtOnceAtItsTeardown) {
  SendHeld(kLimit);
  std::thread teardown([&] { module_.reset(); });
  EXPECT_TRUE(log_.Await("deinit_module: 8 frames in flight"));
  held_.gate.Add();
  teardown.join();
  EXPECT_EQ(held_.returned.count(), 1 + kLimit);
  EXPECT_EQ(calls_.Take("process").size(), 1u);
}

TEST(Trace, FollowsItsPropertyAtEveryCreation) {
  const LogRecorder log;
  for (const char* value : {"1", "0", "abc"}) {
    const host::SettingOverride property("persist.camera.trace", value);
    init_vx_camera_module("");
    EXPECT_EQ(g_trace_enable, *value == '1');
    const TraceSection section("work");
  }
  EXPECT_EQ(log.Count("TRACE: begin work"), 1);
  EXPECT_EQ(log.Count("TRACE: end"), 1);
  EXPECT_EQ(get_prop("never.set", "5"), 5);
}

}  // namespace
}  // namespace vxcam::test
