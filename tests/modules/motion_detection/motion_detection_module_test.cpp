#include "vxcam/motion_detection_module.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/core/module_handle.h"
#include "framework/core/worker.h"
#include "platform/clock.h"
#include "platform/host/sensor_feed.h"
#include "tests/support/fault_injection.h"
#include "tests/support/guard_page.h"
#include "tests/support/log_recorder.h"
#include "tests/support/scenes.h"
#include "tests/support/standin_calls.h"
#include "tests/support/tally.h"
#include "tests/support/test_frame.h"

namespace vxcam::test {
namespace {

using Module = ModuleHandle<md_param_t>;

void EndAndWait(Module& module, LogRecorder& log) {
  log.Clear();
  module.reset();
  EXPECT_TRUE(log.Await("deinit_defer: module="));
  EXPECT_TRUE(host::AwaitSensor(android::kSensorGyroscope, false));
}

class Motion : public testing::Test {
 protected:
  // The instance's threads call back into the members below and into the stand-in's record, so
  // whatever a test leaves, failed or not, its end is over before they go: a call still held lets
  // the worker on, and an end that the test began itself and left before its wait is waited for.
  ~Motion() override {
    calls_.LetAll();
    if (module_) EndAndWait(module_, log_);
    EXPECT_EQ(camera_module_await_ended(), 0);
  }

  void Show(uint32_t event, uint32_t scene, const md_exposure_t* exposure = nullptr) {
    const TestFrame frame(TexturedPicture(40, 40, scene), 8, 2, 3);
    camera_image_t image = frame.image();
    module_.Send(event, {.preprocess = {&image, exposure}});
  }

  // The result, or -1 without one.
  int Detect() {
    uint8_t buffer[kMotionResultBufferSize];
    int result = 77, rc = 77;
    module_.Send(kMotionProcessImage, {.process = {buffer, &result, &rc}});
    return rc == 0 ? result : rc;
  }

  // False where send_event refuses it.
  bool Ask() {
    const auto callback = [](int result, void* cookie) {
      static_cast<Motion*>(cookie)->answer_ = result;
      static_cast<Motion*>(cookie)->results_.push_back(result);
      static_cast<Motion*>(cookie)->answers_.Add();
    };
    return module_.Send(kMotionProcessImageCb, {.process_cb = {nullptr, callback, this}});
  }

  int AskAndWait() {
    const int before = answers_.count();
    return Ask() && answers_.Await(before + 1) ? answer_ : -1;
  }

  LogRecorder log_;
  StandinCalls calls_;
  Tally answers_;
  int answer_ = -1;
  std::vector<int> results_;  // of the answers, in order
  Module module_{init_vx_motion_detection_module()};
};

TEST_F(Motion, AnswersOnceItHasFrames) {
  calls_.Fail("init");
  Show(kMotionPreprocessPrevious, 1);
  EXPECT_EQ(log_.Count("init_lib: init failed"), 1);
  int result = 77, rc = 77;
  module_.Send(kMotionProcessImage, {.process = {nullptr, &result, &rc}});
  EXPECT_EQ(result, kMotionNoResult);
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(AskAndWait(), kMotionNoResult);

  calls_.Fail("");
  Show(kMotionPreprocessPrevious, 1);
  Show(kMotionPreprocessCurrent, 1);
  EXPECT_EQ(Detect(), 0);
  Show(kMotionPreprocessCurrent, 2);
  EXPECT_EQ(Detect(), 1);
  EXPECT_EQ(AskAndWait(), 1);
  module_.Send(kMotionDeinitProcessThread);  // the module's own: the worker stays
  EXPECT_EQ(AskAndWait(), 1);
  EndAndWait(module_, log_);
  EXPECT_EQ(calls_.Take().back(), "deinit");
}

// The library still holds the frame before the refused one, and must not be asked to compare it.
TEST_F(Motion, ARefusedFrameGivesNoAnswerUntilAnotherTakesItsPlace) {
  for (const auto& [refused, other] :
       {std::pair<uint32_t, uint32_t>(kMotionPreprocessPrevious, kMotionPreprocessCurrent),
        {kMotionPreprocessCurrent, kMotionPreprocessPrevious}}) {
    SCOPED_TRACE(refused);
    Show(kMotionPreprocessPrevious, 1);
    Show(kMotionPreprocessCurrent, 2);
    ASSERT_EQ(Detect(), 1);
    calls_.Take();
    const TestFrame frame(TexturedPicture(40, 40, 1), 8, 2, 3);
    camera_image_t misfit = frame.image();
    misfit.buffer = misfit.planes[1].base;  // which the library would take for the luma's base
    module_.Send(refused, {.preprocess = {&misfit}});
    EXPECT_EQ(calls_.Take(), Calls());
    int result = 77, rc = 77;
    module_.Send(kMotionProcessImage, {.process = {nullptr, &result, &rc}});
    EXPECT_EQ(std::pair(result, rc), std::pair(int(kMotionNoResult), -1));
    EXPECT_EQ(AskAndWait(), kMotionNoResult);
    Show(other, 1);
    EXPECT_EQ(Detect(), -1);
    Show(refused, 1);
    EXPECT_EQ(Detect(), 0);
    EXPECT_EQ(AskAndWait(), 0);
  }
}

// A picture's luma `offset` bytes into a buffer that ends with its chroma, against a page that
// cannot be read. Its size fields say `claimed_size` for the luma.
class GuardedFrame {
 public:
  GuardedFrame(const Picture& picture, uint32_t stride, uint32_t offset, uint32_t claimed_size)
      : bytes_(offset + FrameBlock::OfRows(stride, picture.height).bytes()) {
    const uint32_t width = picture.width, height = picture.height;
    const uint32_t luma_bytes = stride * height;
    image_ = {.planes = {{bytes_.data(), offset, stride, height, width, height, claimed_size},
                         {bytes_.data(), offset + luma_bytes, stride, height / 2, width, height / 2,
                          claimed_size / 2}},
              .buffer = bytes_.data(),
              .total_size = uint32_t(bytes_.size())};
    const uint8_t* source = picture.luma();
    for (const camera_plane_t& plane : image_.planes) {
      for (uint32_t y = 0; y < plane.height; ++y, source += width) {
        std::copy_n(source, width, RowOf(plane, y));
      }
    }
  }

  camera_image_t image() const { return image_; }

 private:
  GuardedBytes bytes_;
  camera_image_t image_;
};

// The library is told the geometry when it is set up and reads every frame with it, whatever the
// frame's own descriptor says; a read with another frame's geometry runs into the unreadable page.
TEST_F(Motion, ReadsEachFrameWithItsOwnGeometry) {
  struct Layout {
    int width, height;
    uint32_t stride, offset;
  };
  const struct {
    const char* name;
    Layout first, second;
  } cases[] = {
      {"the luma at another offset", {64, 48, 64, 4608}, {64, 48, 64, 0}},
      {"rows closer together", {64, 48, 128, 0}, {64, 48, 64, 0}},
      {"a smaller picture", {64, 48, 64, 0}, {32, 24, 32, 0}},
  };
  for (const auto& [name, first, second] : cases) {
    SCOPED_TRACE(name);
    // Every size field claims the first frame's luma, which no check verifies.
    const uint32_t claimed = first.stride * uint32_t(first.height);
    const auto show = [&](uint32_t event, const Layout& layout, uint32_t scene) {
      const GuardedFrame frame(TexturedPicture(layout.width, layout.height, scene), layout.stride,
                               layout.offset, claimed);
      camera_image_t image = frame.image();
      module_.Send(event, {.preprocess = {&image, nullptr}});
    };
    show(kMotionPreprocessPrevious, first, 1);
    show(kMotionPreprocessCurrent, first, 1);
    ASSERT_EQ(Detect(), 0);
    calls_.Take();

    // Set up anew, the library has no previous frame of this geometry to compare.
    show(kMotionPreprocessCurrent, second, 2);
    EXPECT_EQ(calls_.Take("init"),
              Calls{"init " + std::to_string(second.width) + "x" + std::to_string(second.height)});
    EXPECT_EQ(Detect(), -1);
    EXPECT_EQ(AskAndWait(), kMotionNoResult);
    show(kMotionPreprocessPrevious, second, 1);
    EXPECT_EQ(Detect(), 1);
    show(kMotionPreprocessPrevious, second, 2);
    EXPECT_EQ(Detect(), 0);

    // And the first geometry again.
    show(kMotionPreprocessPrevious, first, 1);
    show(kMotionPreprocessCurrent, first, 1);
    EXPECT_EQ(Detect(), 0);
    EXPECT_EQ(calls_.Take("init").size(), 1u);
  }
}

// Else a host that waits for its answer before it ends the instance would wait for ever.
TEST_F(Motion, AnswersEveryRequestThatItTookOnceAndTakesNoneAfterTheStop) {
  int taken = 0;
  for (int i = 0; i < 50; ++i) taken += Ask();
  Show(kMotionPreprocessPrevious, 1);
  for (int i = 0; i < 50; ++i) taken += Ask();
  EXPECT_TRUE(module_.Send(kMotionStopCallback));
  EXPECT_EQ(answers_.count(), taken);
  EXPECT_FALSE(Ask());
  EXPECT_TRUE(module_.Send(kMotionStopCallback));
  EndAndWait(module_, log_);
  EXPECT_EQ(answers_.count(), taken);
}

// The host can use no answer that is worked out after it has asked for no more: at a stop or an end
// those that wait come at once, without a result.
TEST_F(Motion, WorksOutNoAnswerThatWaitsAtAStopOrAnEnd) {
  for (const bool end : {false, true}) {
    SCOPED_TRACE(end ? "an end" : "a stop");
    if (!module_) module_ = Module(init_vx_motion_detection_module());
    Show(kMotionPreprocessPrevious, 1);
    Show(kMotionPreprocessCurrent, 2);
    calls_.Take();
    results_.clear();
    const int before = answers_.count();
    calls_.Hold("process");
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Ask());
    ASSERT_TRUE(calls_.AwaitHeld());  // the first, on the worker
    if (end) {
      log_.Clear();
      module_.reset();
      // The teardown has begun; the answers on the module's thread may have come back already.
      ASSERT_TRUE(log_.Await("requests in flight; those that wait come back unprocessed"));
      calls_.LetAll();
      EXPECT_TRUE(log_.Await("deinit_defer: module="));
    } else {
      // It returns once the worker has left the library, and every answer has come back.
      std::thread stop([&] { EXPECT_TRUE(module_.Send(kMotionStopCallback)); });
      ASSERT_TRUE(log_.Await("stop_callback: the requests that wait come back without a result"));
      calls_.LetAll();
      stop.join();
      EXPECT_EQ(answers_.count(), before + 3);
      EndAndWait(module_, log_);
    }
    EXPECT_TRUE(answers_.Await(before + 3));
    EXPECT_EQ(results_, std::vector<int>(3, kMotionNoResult));
    EXPECT_EQ(calls_.Take("process").size(), 1u);
  }
}

// From a callback of the instance's own the stop cannot wait for the answers behind it, and holds
// all the same: they come back once the callback has returned, without a result.
TEST_F(Motion, StopsFromACallbackOfItsOwnWithoutWaiting) {
  Show(kMotionPreprocessPrevious, 1);
  Show(kMotionPreprocessCurrent, 2);
  struct Stopper {
    Module* module;
    std::atomic<int> rc = 77;
    Tally called;
  } stopper{&module_};
  const auto stop = [](int, void* cookie) {
    auto& self = *static_cast<Stopper*>(cookie);
    self.rc = self.module->Send(kMotionStopCallback) ? 0 : -1;
    self.called.Add();
  };
  calls_.Hold("process");
  ASSERT_TRUE(module_.Send(kMotionProcessImageCb, {.process_cb = {nullptr, stop, &stopper}}));
  ASSERT_TRUE(calls_.AwaitHeld());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Ask());
  calls_.LetAll();
  ASSERT_TRUE(stopper.called.Await());
  EXPECT_EQ(stopper.rc, 0);
  EXPECT_TRUE(answers_.Await(3));
  EXPECT_FALSE(Ask());
  EndAndWait(module_, log_);
  EXPECT_EQ(results_, std::vector<int>(3, kMotionNoResult));
}

// The header names the module's thread for every callback, which a host may rely on to keep its
// own state unlocked, however short memory runs.
TEST_F(Motion, AnswersOnTheModulesThreadHoweverShortMemoryRuns) {
  static std::atomic<int> elsewhere;
  static Tally answered;
  elsewhere = 0;
  const auto callback = [](int, void*) {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    if (std::string_view(name) != "vx_motion") ++elsewhere;
    answered.Add();
  };
  Show(kMotionPreprocessPrevious, 1);
  Show(kMotionPreprocessCurrent, 2);
  for (int nth = 0;; ++nth) {
    const int before = answered.count();
    const ScopedFault fault(Fault::kAllocation, nth);
    if (module_.Send(kMotionProcessImageCb, {.process_cb = {nullptr, callback, nullptr}})) {
      ASSERT_TRUE(answered.Await(before + 1)) << nth;
    }
    ASSERT_EQ(elsewhere, 0) << nth;
    if (!fault.struck()) break;
  }
}

// A slow host: the callback of the first answer waits until the gate opens.
class SlowMotion : public Motion {
 protected:
  static constexpr int kLimit = 8;  // requests in flight, as the header says

  ~SlowMotion() override { held_.gate.Add(); }

  // The first request, whose callback holds, and `count` more behind it.
  void AskHeld(int count) {
    ASSERT_TRUE(AskSlowly());
    ASSERT_TRUE(held_.reached.Await());
    for (int i = 0; i < count; ++i) EXPECT_TRUE(AskSlowly()) << i;
  }

  bool AskSlowly() {
    const auto callback = [](int, void* held) { HeldCallback::Return(held); };
    return module_.Send(kMotionProcessImageCb, {.process_cb = {nullptr, callback, &held_}});
  }

  HeldCallback held_;
};

// Each would otherwise wait behind all the others, for as long as their callbacks take, and be
// stale when it comes.
TEST_F(SlowMotion, TakesNoMoreRequestsThanItsLimitBehindASlowCallback) {
  AskHeld(kLimit);
  EXPECT_FALSE(AskSlowly());
  EXPECT_EQ(log_.Count("send_event: 8 requests wait for their callbacks"), 1);
  held_.gate.Add();
  EXPECT_TRUE(held_.returned.Await(1 + kLimit));
  EXPECT_TRUE(AskSlowly());
  EXPECT_TRUE(held_.returned.Await(2 + kLimit));
  EXPECT_EQ(held_.returned.count(), 2 + kLimit);
}

// The stop waits for the callback that runs, and for those that wait behind it, each given back
// without the library being asked for it.
TEST_F(SlowMotion, StopsOnceEveryRequestThatWaitsHasComeBack) {
  Show(kMotionPreprocessPrevious, 1);
  Show(kMotionPreprocessCurrent, 2);
  AskHeld(kLimit);
  calls_.Take();
  bool stopped = false;
  std::thread stop([&] { stopped = module_.Send(kMotionStopCallback); });
  EXPECT_TRUE(log_.Await("stop_callback: the requests that wait come back without a result"));
  EXPECT_EQ(held_.returned.count(), 0);
  held_.gate.Add();
  stop.join();
  EXPECT_TRUE(stopped);
  EXPECT_EQ(held_.returned.count(), 1 + kLimit);
  EXPECT_LE(calls_.Take("process").size(), 1u);  // one may have been in the library
  EXPECT_FALSE(AskSlowly());
  EndAndWait(module_, log_);
  EXPECT_EQ(held_.returned.count(), 1 + kLimit);
}

TEST_F(Motion, TheLibraryIsCalledOnceAtATime) {
  Show(kMotionPreprocessPrevious, 1);
  int asked = 0;
  for (int i = 0; i < 100; ++i) {
    asked += Ask();
    Show(kMotionPreprocessCurrent, 1 + i % 2);
  }
  EXPECT_TRUE(answers_.Await(asked));
  EXPECT_EQ(calls_.Take("overlapping"), Calls());
}

TEST_F(Motion, SumsTheGyroscopeSinceThePreviousFrame) {
  ASSERT_TRUE(host::AwaitSensor(android::kSensorGyroscope, true));
  EXPECT_EQ(host::StateOfSensor(android::kSensorGyroscope).period_ns, 5 * kNanosPerMilli);
  host::FeedSensorEvent(android::kSensorGyroscope, 1, 1, 2, 3);
  host::FeedSensorEvent(android::kSensorGyroscope, 2, 10, 20, 30);
  const md_exposure_t exposure = {4, {5, 6, 7}};
  const int64_t deadline = SystemTime(Clock::kMonotonic) + 30 * kNanosPerSecond;
  do {
    ASSERT_LT(SystemTime(Clock::kMonotonic), deadline);
    Show(kMotionPreprocessCurrent, 1, &exposure);
  } while (calls_.Take().back() != "current exposure 5 6 7 gyro 11 22 33");

  Show(kMotionPreprocessPrevious, 1, &exposure);
  Show(kMotionPreprocessCurrent, 1);
  EXPECT_EQ(calls_.Take(),
            (Calls{"previous exposure 5 6 7 gyro 0 0 0", "current exposure 0 0 0 gyro 0 0 0"}));
}

TEST_F(Motion, HasOneParameter) {
  const auto send = [&](uint32_t event, uint32_t type, uint32_t* pair) {
    int rc = 77;
    module_.Send(event, {.parameter = {type, pair, &rc}});
    return rc;
  };
  uint32_t pair[2] = {};
  EXPECT_EQ(send(kMotionSetParameter, 1, pair), 0);
  EXPECT_EQ(send(kMotionGetParameter, 2, pair), -1);
  EXPECT_EQ(pair[0], 0u);
  EXPECT_EQ(send(kMotionGetParameter, 1, nullptr), -1);
  EXPECT_EQ(send(kMotionGetParameter, 1, pair), 0);
  EXPECT_TRUE(pair[0] == 20 && pair[1] == 20);
}

// The host does not wait for an instance to end, and may end its process meanwhile: whatever the
// ending still uses must outlast the process's static objects.
TEST(MotionLife, LetsTheProcessEndWhileAnInstanceEnds) {
#ifdef VXCAM_TESTS_EMULATED
  GTEST_SKIP() << "a fresh process, which an emulator cannot start";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto end_and_leave = [] {
    camera_module_t* module = init_vx_motion_detection_module();
    if (!module) std::exit(1);
    module->deinit_module(module);
    std::exit(0);
  };
  EXPECT_EXIT(end_and_leave(), testing::ExitedWithCode(0), "");
}

TEST(MotionLife, SurvivesEveryThreadThatCannotStart) {
  LogRecorder log;
  for (int nth = 0;; ++nth) {
    const ScopedFault fault(Fault::kThreadStart, nth);
    if (Module module(init_vx_motion_detection_module()); module) EndAndWait(module, log);
    if (!fault.struck()) break;
  }
}

}  // namespace
}  // namespace vxcam::test
