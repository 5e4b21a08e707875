#include "vxcam/motion_detection_module.h"

#include <gtest/gtest.h>

#include "framework/core/module_handle.h"
#include "framework/core/worker.h"
#include "platform/clock.h"
#include "platform/host/sensor_feed.h"
#include "tests/support/fault_injection.h"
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
  ~Motion() override {
    if (module_) EndAndWait(module_, log_);
  }

  void Show(uint32_t event, uint32_t scene, const md_exposure_t* exposure = nullptr,
            int side = 40) {
    const TestFrame frame(TexturedPicture(side, side, scene), 8, 2, 3);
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

  void Ask() {
    const auto callback = [](int result, void* cookie) {
      static_cast<Motion*>(cookie)->answer_ = result;
      static_cast<Motion*>(cookie)->answers_.Add();
    };
    module_.Send(kMotionProcessImageCb, {.process_cb = {nullptr, callback, this}});
  }

  int AskAndWait() {
    const int before = answers_.count();
    Ask();
    return answers_.Await(before + 1) ? answer_ : -1;
  }

  LogRecorder log_;
  StandinCalls calls_;
  Tally answers_;
  int answer_ = -1;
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
    Show(refused, 1, nullptr, 20);  // smaller than the first, which the library was set up for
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

TEST_F(Motion, NoCallbackComesAfterTheStop) {
  for (int i = 0; i < 50; ++i) Ask();
  Show(kMotionPreprocessPrevious, 1);
  for (int i = 0; i < 50; ++i) Ask();
  module_.Send(kMotionStopCallback);
  const int answered = answers_.count();
  Ask();
  EndAndWait(module_, log_);
  EXPECT_EQ(answers_.count(), answered);
}

TEST_F(Motion, TheLibraryIsCalledOnceAtATime) {
  Show(kMotionPreprocessPrevious, 1);
  for (int i = 0; i < 100; ++i) {
    Ask();
    Show(kMotionPreprocessCurrent, 1 + i % 2);
  }
  EXPECT_TRUE(answers_.Await(100));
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
