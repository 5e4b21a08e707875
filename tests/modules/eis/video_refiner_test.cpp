/*
 * Checks the eis module with its video refiner, and the queue that hands gyroscope readings to
 * frames. The refiner works on a history: the fourth frame gives the first result, which is
 * written over the oldest buffer, so three frames are held until later ones or an end release
 * them. The module's tests send frames, mostly end the module, and then compare returns_, the
 * recorded library calls and the log. The queue's tests feed readings in nanoseconds and take them
 * by frame time in microseconds. The last test repeats a whole stream with a failure at one point
 * after another.
 */
#include <pthread.h>

#include <atomic>
#include <string_view>
#include <thread>
#include <vector>

#include "modules/eis/gyro_queue.h"
#include "platform/clock.h"
#include "platform/host/sensor_feed.h"
#include "tests/modules/eis/fixture.h"
#include "tests/support/fault_injection.h"
#include "tests/support/scenes.h"
#include "tests/support/scratch_device.h"

namespace vxcam::test {
namespace {

// Prepare adds the padding, so the stream has a stride of 60 and 34 scanlines.
constexpr eis_prepare_t kSmall = {.width = 48, .height = 32, .crop_percent = 80};

class VideoRefiner : public EisTest {
 protected:
  // Both sizes are read before Send adds its buffer, so frame n gets the time n * 1000.
  void SendSmall(int count) {
    while (count-- > 0) Send(Picture(48, 32, buffers_.size()), 1000 * buffers_.size());
  }

  // Set after the base has made module_, but before a test body prepares its first stream.
  const host::SettingOverride engine_{"persist.camera.eis", "0"};
};

TEST_F(VideoRefiner, EveryFrameReturnsOnceAcrossASecondPrepareAndTeardown) {
  const host::SettingOverride no_gyro("camera.eis.gyroEnable", "0");
  Prepare(kSmall);
  SendSmall(5);
  // The second prepare ends the first stream, which still holds buffers 2, 3 and 4: they come back
  // dropped.
  Prepare(kSmall);
  SendSmall(1);
  Send(Picture(48, 16), 6000);  // too small
  module_.reset();
  // Frame 3 completes the history, so its result returns in buffer 0 with time 3000, and that of
  // frame 4 in buffer 1. Dropped buffers keep their own times. Frame 6 is refused on arrival and
  // so overtakes frame 5, which waits until the module ends.
  EXPECT_EQ(returns_, (std::vector<Return>{{0, 3000, 0},
                                           {1, 4000, 0},
                                           {2, 2000, 1},
                                           {4, 4000, 1},
                                           {3, 3000, 1},
                                           {6, 6000, 1},
                                           {5, 5000, 1}}));
  // The 19 calls before these set the library up, from initialize to start. Frames 0 to 2 cause no
  // process call, and each processed frame is passed with the two before it.
  const Calls calls = calls_.Take();
  EXPECT_EQ(Calls(calls.begin() + 19, calls.begin() + 22),
            (Calls{"process 3 after 2 1", "process 4 after 3 2", "finalize"}));
  EXPECT_EQ(log_.Count("X (No_Gryo)"), 2);
}

// The result would later be written over it as one block from the luma's base, and the library
// reads the stream's picture from each plane: a frame that does not hold them is dropped at once.
TEST_F(VideoRefiner, AFrameThatItCannotReadOrWriteIsDroppedAtOnce) {
  const host::SettingOverride no_gyro("camera.eis.gyroEnable", "0");
  const Picture picture(48, 32);
  const auto as_described = [](camera_image_t&) {};
  // Each fits its buffer and has its chroma behind its luma.
  TestFrame narrow_chroma = TestFrame::ChromaAtStride(
      TestFrame::TopLeft(picture, 40, 32, kExtraColumns + 8, kExtraRows), 40);
  // 30 rows and 4 extra make the 34 luma scanlines of the stream. The table then describes the
  // chroma as 15 scanlines, one short of the 16 that 32 rows need.
  TestFrame few_chroma_rows = TestFrame::TopLeft(picture, 48, 30, kExtraColumns, kExtraRows + 2);
  struct {
    const char* name;
    TestFrame frame;
    std::function<void(camera_image_t&)> describe;
    const char* refusal;
  } cases[] = {
      {"chroma apart", TestFrame::ChromaApart(picture, kExtraColumns, kExtraRows), as_described,
       "process_image: the frame is not laid out as its reader takes it"},
      {"chroma rows narrower than the stream", std::move(narrow_chroma), as_described,
       "process_image: the frame does not fit this stream"},
      {"fewer chroma scanlines than half the stream's rows", std::move(few_chroma_rows),
       [](camera_image_t& image) { image.planes[1].scanlines = kSmall.height / 2 - 1; },
       "process_image: the frame does not fit this stream"},
  };
  // Not const, because the frame is moved out of its case.
  for (auto& [name, frame, describe, refusal] : cases) {
    SCOPED_TRACE(name);
    log_.Clear();
    returns_.clear();
    buffers_.clear();
    module_ = ModuleHandle<eis_param_t>(init_vx_eis_module());
    Prepare(kSmall);
    Send(std::move(frame), 0, describe);
    // Had the bad frame been kept, these three would complete a history of four, and buffer 0
    // would return first with time 3000 and a result. Instead it returns with its own time,
    // dropped.
    SendSmall(3);
    module_.reset();
    EXPECT_EQ(returns_.front(), Return(0, 0, 1));
    EXPECT_EQ(log_.Count(refusal), 1);
  }
}

TEST_F(VideoRefiner, TheOldestBufferGetsTheClosedUpResultAndOneFrameIsDumped) {
  const ScratchDevice device;
  const host::SettingOverride dump("camera.eis.dump", "1");
  const Picture scene = TexturedPicture(1428, 800, 1), flat(1428, 800);
  Prepare({.width = 1428, .height = 800, .crop_percent = 90});
  // The scene comes fourth, so its result belongs in buffer 0. The fifth frame is processed as
  // well, yet the dumps must still hold the fourth and its result.
  for (const Picture* picture : {&flat, &flat, &flat, &scene, &flat}) Send(*picture);
  module_.reset();
  EXPECT_TRUE(HoldsCentre(buffers_[0], scene));
  const auto bytes = [&](int number, size_t size) {
    return std::string(buffers_[number].record.pixels, buffers_[number].record.pixels + size);
  };
  // The input is dumped with its padding: 1428 + 12 by 800 + 2. Comparing inside EXPECT_TRUE keeps
  // a failure from printing megabytes.
  EXPECT_TRUE(device.Read("/data/misc/camera/Eis_In_1440x802.dump") ==
              bytes(3, 1440 * 802 * 3 / 2));
  // The 720 rows of luma are followed by 16 more before the chroma, which starts at row 736.
  EXPECT_TRUE(device.Read("/data/misc/camera/Eis_Out_1280x736.dump") ==
              bytes(0, 1280 * 736 * 3 / 2));
}

// The dump is of the stream's stride, but a frame read at its own holds fewer bytes.
TEST_F(VideoRefiner, DumpsNoMoreOfAFrameThanItsPlanes) {
  const ScratchDevice device;
  const host::SettingOverride dump("camera.eis.dump", "1");
  // The stream's stride becomes 48 + 76 = 124, while the frames keep their own 60.
  Prepare(kSmall, kExtraColumns + 64);
  SendSmall(4);
  module_.reset();
  EXPECT_EQ(returns_.front(), Return(0, 3000, 0));
  const uint8_t* const frame = buffers_[3].record.pixels;
  // The name carries the stream's stride, but the file holds 60 * 34 * 3 / 2 = 3060 bytes; at a
  // stride of 124 it would be 6324, more than the frame's planes have.
  EXPECT_TRUE(device.Read("/data/misc/camera/Eis_In_124x34.dump") ==
              std::string(frame, frame + 60 * 34 * 3 / 2));
}

// Where the chroma shares the luma's base, its offset says where it is.
TEST_F(VideoRefiner, ReadsTheChromaWhereItsOffsetPutsIt) {
  const Picture scene = TexturedPicture(1428, 800, 2), flat(1428, 800);
  Prepare({.width = 1428, .height = 800, .crop_percent = 90});
  for (const Picture* picture : {&flat, &flat, &flat, &scene, &flat}) {
    // A reader that took the base alone would find luma in place of chroma, and the chroma rows
    // that HoldsCentre compares would differ.
    Send(*picture, 0, Layout::kChromaAtBuffer);
  }
  module_.reset();
  EXPECT_TRUE(HoldsCentre(buffers_[0], scene));
}

TEST_F(VideoRefiner, IsTunedByStreamAndProperties) {
  // 90 percent of 1920 x 1080 is the crop of 1728 x 972 in the first call below.
  Prepare({.width = 1920, .height = 1080, .mode_flag = 1, .crop_percent = 90});
  EXPECT_EQ(
      calls_.Take(),
      (Calls{"initialize 1920x1080 crop 1728x972 motion 3 accuracy 1", "Mode 1", "ViewAngle 2 76.6",
             "SpatialNRLevel 2", "TemporalLumaNRLevel 2", "TemporalChromaNRLevel 2",
             "LumaEnhanceLevel 2", "ChromaEnhanceLevel 2", "FrameRate 30", "FixLevel 4",
             "MovingSubjectLevel 3", "NoMovementLevel 2", "FeaturelessLevel 0", "DelayFrameNum 1",
             "RollingShutterCoeff 60", "ScanlineOrientation 0", "OutputImageSize 1920x1080",
             "ImageGyroTimeLag 80000", "start"}));
  // Values are mapped or replaced, not passed on: mode 2 becomes Mode 3, while motion 5 and
  // accuracy 4 give way to the 3 and 1 of the stream above. Widths 2276 and 1600 get crops of 1920
  // x 1080 and 1280 x 720 rather than 80 percent of their height. For 4268 x 1084, 80 percent is
  // 3414 x 867, made even as 3414 x 866.
  const struct {
    const char *property, *value;
    uint32_t width, mode_flag;
    const char* call;
  } cases[] = {
      {"mode", "2", 1920, 0, "Mode 3"},
      {"mode", "3", 1920, 0, "Mode 0"},
      {"mode", "-1", 1920, 1, "Mode 3"},
      {"mode", "1", 1920, 0, "ImageGyroTimeLag 25000"},
      {"motion", "4", 2276, 0, "initialize 2276x1084 crop 1920x1080 motion 4 accuracy 1"},
      {"motion", "5", 1600, 0, "initialize 1600x1084 crop 1280x720 motion 3 accuracy 1"},
      {"accuracy", "4", 4268, 0, "initialize 4268x1084 crop 3414x866 motion 3 accuracy 1"}};
  for (const auto& [property, value, width, mode_flag, call] : cases) {
    const std::string key = std::string("persist.camera.eis.") + property;
    // Ends with its round, so no property carries over into the next case.
    const host::SettingOverride setting(key.c_str(), value);
    Prepare({.width = width, .height = 1084, .mode_flag = mode_flag, .crop_percent = 80});
    EXPECT_EQ(calls_.Take(call), Calls{call});
  }
}

TEST_F(VideoRefiner, AReadingReachesItWithItsFrameOnItsAxes) {
  const auto gyro_of_frame_at = [&](uint64_t time) {
    Send(Picture(48, 32), time);
    // Three frames are always held back, so once all but three have returned, this one has been
    // processed and its gyro calls are recorded.
    EXPECT_TRUE(returned_.Await(buffers_.size() - 3));
    return calls_.Take("gyro");
  };
  Prepare(kSmall);
  SendSmall(3);
  // With no reading waiting, the library still gets one sample of zero. The minus signs come from
  // the turned axes.
  const Calls zero_sample = {"gyro -0 -0 -0 at 0"};
  EXPECT_EQ(gyro_of_frame_at(0), zero_sample);

  // The event below must not be fed before the module has switched the gyroscope on.
  ASSERT_TRUE(host::AwaitSensor(android::kSensorGyroscope, true));
  const int64_t now = SystemTime(Clock::kMonotonic);
  host::FeedSensorEvent(android::kSensorGyroscope, SystemTime(Clock::kBoot), 1, 2, 3);
  Calls early;
  // The reading reaches the queue on another thread at some later moment. Until then a frame gets
  // the sample of zero; once a reading waits that is too late for the frame, it gets none at all.
  // That change shows the reading has arrived, and 30 seconds bound the wait.
  while ((early = gyro_of_frame_at(now - kNanosPerSecond)) == zero_sample) {
    ASSERT_LT(SystemTime(Clock::kMonotonic), now + 30 * kNanosPerSecond);
  }
  EXPECT_EQ(early, Calls());
  const Calls late = gyro_of_frame_at(now + kNanosPerSecond);
  ASSERT_EQ(late.size(), 1u);
  // The reading 1, 2, 3 becomes -2, -1, -3. This prefix is 17 characters long, and the time
  // follows it.
  EXPECT_TRUE(late[0].starts_with("gyro -2 -1 -3 at "));
  // The event was stamped on the boot clock but must arrive on the frames' monotonic one, in
  // microseconds, to within a second.
  EXPECT_NEAR(std::stod(late[0].substr(17)), now / 1000, 1e6);
}

TEST(GyroQueue, AReadingAtTheFramesTimeGoesWithItAndALaterOneWaits) {
  GyroQueue queue(/*clock_offset_us=*/500);
  ASSERT_TRUE(queue.Start("test"));
  // Cut to microseconds and less the offset of 500, these are 999, 1000 and 1001. The first two
  // belong to a frame at 1000.
  for (const int64_t time_ns : {1'499'000, 1'500'999, 1'501'000})
    queue.gyro_callback(1, 2, 3, time_ns);
  const GyroSamples first = queue.TakeUntil(1000);
  ASSERT_EQ(first.count, 2u);
  EXPECT_EQ(first.view()[0].time_us, 999);
  EXPECT_EQ(first.view()[1].time_us, 1000);
  // None, not even a sample of zero, because the reading at 1001 still waits.
  EXPECT_EQ(queue.TakeUntil(1000).count, 0u);
}

// One reading stamped ahead of the others would otherwise hold back every later one until the
// queue had filled behind it, some five seconds of frames without readings.
TEST(GyroQueue, AReadingStampedAheadHoldsNoOtherBack) {
  GyroQueue queue(/*clock_offset_us=*/0);
  ASSERT_TRUE(queue.Start("test"));
  // The second reading is far ahead, and the two after it must pass it. Its time doubles as x,
  // which a float holds exactly up to 16777216.
  for (const int64_t time_us : {1000, 9'000'000, 1001, 1002}) {
    queue.gyro_callback(float(time_us), 0, 0, time_us * 1000);
  }
  const GyroSamples now = queue.TakeUntil(2000);
  ASSERT_EQ(now.count, 3u);
  EXPECT_EQ(now.view()[0].time_us, 1000);
  EXPECT_EQ(now.view()[1].time_us, 1001);
  EXPECT_EQ(now.view()[2].time_us, 1002);
  const GyroSamples later = queue.TakeUntil(9'000'000);
  ASSERT_EQ(later.count, 1u);
  EXPECT_EQ(later.view()[0].x, 9'000'000);
}

// The readings come on the sensor's thread while frames take them on the module's: each is taken
// once, in order, and none is lost or torn.
TEST(GyroQueue, TakesEachReadingOnceWhileMoreArrive) {
  // Half the capacity, so that no reading gives way however slowly this thread takes them.
  constexpr int kReadings = int(GyroQueue::kCapacity) / 2;
  GyroQueue queue(/*clock_offset_us=*/0);
  ASSERT_TRUE(queue.Start("test"));
  std::thread sensor([&] {
    // Reading i carries i in its x and its time and -i in its y, so one mixed from two readings
    // would show below.
    for (int i = 1; i <= kReadings; ++i) queue.gyro_callback(float(i), float(-i), 0, i * 1000);
  });
  std::vector<gyro_sample_t> taken;
  // Goes by the time of the last reading taken, as a take may find nothing new. The last reading's
  // time is kReadings, which ends the loop.
  for (int64_t until = 0; until < kReadings; until = taken.empty() ? 0 : taken.back().time_us) {
    const GyroSamples some = queue.TakeUntil(kReadings);
    for (const gyro_sample_t& sample : some.view()) {
      if (sample.time_us != 0) taken.push_back(sample);  // not the one sample of zero
    }
  }
  sensor.join();
  ASSERT_EQ(taken.size(), size_t(kReadings));
  for (int i = 0; i < kReadings; ++i) {
    EXPECT_EQ(taken[i].time_us, i + 1);
    EXPECT_EQ(taken[i].x, i + 1);
    EXPECT_EQ(taken[i].y, -(i + 1));
  }
}

// Readings that no frame takes, as where the frames' times lag the sensor's clock, would otherwise
// pile up without end.
TEST(GyroQueue, KeepsTheNewestReadingsUpToItsCapacity) {
  constexpr uint32_t kCapacity = GyroQueue::kCapacity;
  // Exactly full loses nothing and gives no warning. Two more push out readings 1 and 2, so that
  // the oldest left is 3, with a single warning.
  for (const uint32_t sent : {kCapacity, kCapacity + 2}) {
    SCOPED_TRACE(sent);
    const LogRecorder log;
    GyroQueue queue(/*clock_offset_us=*/0);
    ASSERT_TRUE(queue.Start("test"));
    for (uint32_t i = 1; i <= sent; ++i) queue.gyro_callback(float(i), 0, 0, i * 1000);
    const uint32_t lost = sent - kCapacity;
    EXPECT_EQ(log.Count("readings wait for a later frame; the oldest give way"), lost ? 1 : 0);
    const GyroSamples taken = queue.TakeUntil(sent);
    ASSERT_EQ(taken.count, kCapacity);
    EXPECT_EQ(taken.view().front().time_us, 1 + lost);
    EXPECT_EQ(taken.view().front().x, 1 + lost);
    EXPECT_EQ(taken.view().back().time_us, sent);
    EXPECT_EQ(queue.TakeUntil(sent).count, 1u);  // none waits: one sample of zero
  }
}

// Once each time that readings give way, in each queue: not for every reading lost, and not once
// for good once a frame has taken readings again, nor for every queue once one has warned.
TEST(GyroQueue, WarnsOnceEachTimeTheOldestGiveWay) {
  constexpr uint32_t kCapacity = GyroQueue::kCapacity;
  constexpr char kWarning[] = "readings wait for a later frame; the oldest give way";
  const LogRecorder log;
  GyroQueue first(/*clock_offset_us=*/0), second(/*clock_offset_us=*/0);
  ASSERT_TRUE(first.Start("test") && second.Start("test"));
  int64_t time = 0;
  // Time runs on across calls and queues, so a new reading is later than those before it, and
  // TakeUntil(time) empties a queue.
  const auto overflow = [&](GyroQueue& queue) {
    for (uint32_t i = 0; i < kCapacity + 3; ++i) queue.gyro_callback(0, 0, 0, ++time * 1000);
  };
  overflow(first);
  // Every reading now displaces an older one, but no frame has taken any since the first warning,
  // so there is no second.
  overflow(first);
  EXPECT_EQ(log.Count(kWarning), 1);
  overflow(second);
  EXPECT_EQ(log.Count(kWarning), 2);
  // Taking the readings is what lets the next overflow of this queue warn again.
  EXPECT_EQ(first.TakeUntil(time).count, kCapacity);
  overflow(first);
  EXPECT_EQ(log.Count(kWarning), 3);
}

TEST_F(VideoRefiner, WithoutItsLibraryTheGyroscopeIsOffAndFramesAreDropped) {
  const ScratchDevice device;
  // Removed before the prepare, which is what tries to load it.
  device.Remove("/system/lib/libmorpho_video_refiner.so");
  Prepare(kSmall);
  EXPECT_TRUE(host::AwaitSensor(android::kSensorGyroscope, false));
  SendSmall(1);
  module_.reset();
  EXPECT_EQ(returns_, (std::vector<Return>{{0, 0, 1}}));
  for (const char* line : {"EIS_ENGINE: load_api: failed to open lib", "EIS_DYNAMIC_LOAD fail",
                           "prepare_process: eis engine init failed", "prepare_process:error X"}) {
    EXPECT_EQ(log_.Count(line), 1) << line;
  }
}

// The parameter is the kind of failure, so the test below runs once for allocations and once for
// thread starts.
class VideoRefinerFaults : public VideoRefiner, public testing::WithParamInterface<Fault> {};

// Each frame also comes back on the module's thread, as the header says, where a host may end the
// instance: on the refiner's own thread that end would wait for itself.
TEST_P(VideoRefinerFaults, LoseNoFrameAndCallBackOnTheModulesThread) {
  // Static, so that the callback, a lambda without captures, can count in `elsewhere`. The tallies
  // also keep their counts from round to round and from one parameter to the next, which is why a
  // round compares with `before`.
  static Tally returned[5];
  static std::atomic<int> elsewhere;
  elsewhere = 0;
  std::vector<TestFrame> frames;
  for (size_t i = 0; i < std::size(returned); ++i) frames.emplace_back(Picture(48, 32));
  const eis_frame_callback_t callback = [](void* tally, uint64_t, uint32_t) {
    // A thread's name takes at most 16 bytes, its terminator included.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    if (std::string_view(name) != "vx_eis") ++elsewhere;
    Tally::AddTo(tally);
  };
  // Round n lets the failure numbered n happen, from 0 on. The first round to end without one has
  // been through the whole stream, so no later number could strike.
  for (int nth = 0;; ++nth) {
    const int before = returned[0].count();
    // Made before the fault is set, so the failure falls in the prepare, the frames or the end,
    // and not in the making of the instance.
    module_ = ModuleHandle<eis_param_t>(init_vx_eis_module());
    const ScopedFault fault(GetParam(), nth);
    module_.Send(kEisPrepareProcess, {.prepare = {48, 32, 48, 32, 0, callback, 0, 80}});
    for (size_t i = 0; i < frames.size(); ++i) {
      module_.Send(kEisProcessImage, {.frame = {frames[i].image(), 0, 0, 0, &returned[i]}});
    }
    // Within the fault's scope, so failures during the end are tried as well. After it no callback
    // is outstanding and the counts are final.
    module_.reset();
    // Exactly one more: a lost frame would leave the count behind, and one returned twice would
    // take it too far.
    for (const Tally& tally : returned) ASSERT_EQ(tally.count(), before + 1) << nth;
    ASSERT_EQ(elsewhere, 0) << nth;
    if (!fault.struck()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(, VideoRefinerFaults,
                         testing::Values(Fault::kAllocation, Fault::kThreadStart));

}  // namespace
}  // namespace vxcam::test
