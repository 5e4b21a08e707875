// The process's exit as one more end of every instance, and the host's wait for the ends that it
// began on the library's threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

#include "framework/core/module_handle.h"
#include "tests/support/fault_injection.h"
#include "tests/support/log_recorder.h"
#include "tests/support/standin_calls.h"
#include "tests/support/tally.h"
#include "tests/support/test_frame.h"
#include "tests/support/time_limit.h"
#include "vxcam/face_beauty_module.h"
#include "vxcam/hdr_module.h"
#include "vxcam/jpeg_module.h"
#include "vxcam/service_module.h"
#include "vxcam/vfb_module.h"

namespace vxcam::test {
namespace {

const TestFrame& Frame() {
  static const TestFrame frame(Picture(32, 24), 8, 2);
  return frame;
}

// Sends face beauty's callback event, whose callback runs `call` on the module's thread.
void CallBackOnTheModulesThread(camera_module_t* module, void (*call)(void* cookie), void* cookie) {
  fb_param_t param = {.process_cb_done = {call, cookie}};
  if (module->send_event(module, kFaceBeautyProcessImageCbDone, &param) != 0) _exit(4);
}

struct ExitCase {
  const char* name;
  void (*run)();
};

// Each exits with 0 from a callback on one of the library's threads, which the teardown may be
// waiting for, or runs the exit while a teardown is still to run.
const ExitCase kExits[] = {
    {"from a callback on the module's thread",
     [] {
       camera_module_t* module = init_vx_camera_module("face_beauty");
       if (!module) _exit(3);
       CallBackOnTheModulesThread(
           module, [](void*) { std::exit(0); }, nullptr);
       pause();
     }},
    {"from a callback that has ended its own instance",
     [] {
       static camera_module_t* module = init_vx_camera_module("face_beauty");
       if (!module) _exit(3);
       CallBackOnTheModulesThread(
           module,
           [](void*) {
             module->deinit_module(module);
             std::exit(0);
           },
           nullptr);
       pause();
     }},
    {"from a stream's callback on the encoder's thread, with an end queued",
     [] {
       static camera_module_t* jpeg = init_vx_camera_module("jpeg");
       if (!jpeg) _exit(3);
       static camera_image_t image = *PackedLayout(Frame().image());
       void* buffer = nullptr;
       jpeg_param_t param = {.get_buffer = {image.total_size, &buffer}};
       jpeg->send_event(jpeg, kJpegGetBuffer, &param);
       if (!buffer) _exit(4);
       PlaceFrame(image, buffer);
       const auto stream = [](void*, uint32_t, void*) {
         jpeg->deinit_module(jpeg);
         std::exit(0);
       };
       param = {.encode = {.callback = stream, .image = &image, .buffer = buffer}};
       if (jpeg->send_event(jpeg, kJpegEncodeImageOrNone, &param) != 0) _exit(5);
       pause();
     }},
    // The host ends an instance from a callback as its exit runs on another thread: the end is
    // carried out or not, and the process exits either way.
    {"on a host's thread while a callback ends its instance",
     [] {
       static camera_module_t* module = init_vx_camera_module("face_beauty");
       if (!module) _exit(3);
       static Tally inside;
       CallBackOnTheModulesThread(
           module,
           [](void*) {
             inside.Add();
             module->deinit_module(module);
           },
           nullptr);
       if (!inside.Await()) _exit(5);
       std::exit(0);
     }},
};

TEST(Exit, ComesPromptlyWithItsOwnStatusFromAnyThread) {
#ifdef VXCAM_TESTS_EMULATED
  GTEST_SKIP() << "a fresh process, which an emulator cannot start";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TimeLimit limit("exits from the library's threads");
  for (const ExitCase& exit : kExits) {
    EXPECT_EXIT(exit.run(), testing::ExitedWithCode(0), "") << exit.name;
  }
}

// The host returns from main with a frame at the engine of an instance that it never ended: the
// exit ends the instance, and the frame comes back before anything that the host made before
// the instance goes.
[[noreturn]] void ExitWithAFrameAtTheEngine() {
  static StandinCalls* const calls = new StandinCalls;    // for the whole exit
  static const LogRecorder* const log = new LogRecorder;  // likewise
  static Tally* const returned = new Tally;
  static const struct CheckedLast {
    ~CheckedLast() {
      if (returned->count() != 1) _exit(2);
    }
  } checked_last;
  // Made before the instance, so that it lasts until the exit's wait is over, as the host's frames
  // must.
  const camera_image_t frame = Frame().image();
  camera_module_t* vfb = init_vx_camera_module("vfb");
  if (!vfb) _exit(3);
  calls->Hold("process");
  vfb_param_t param = {.process_cb = {frame, Tally::AddTo, returned}};
  if (vfb->send_event(vfb, kVfbProcessImageCb, &param) != 0 || !calls->AwaitHeld()) _exit(4);
  // Lets the engine on once the exit has ended the instance.
  std::thread([] {
    if (!log->Await("exit: 1 instances end with the process")) _exit(5);
    calls->LetAll();
  }).detach();
  std::exit(0);
}

// The host exits with a job of the service's at the engine. The encoder's library, opened after
// the host's first instance, has lent the job its output buffer: the exit ends the service before
// that library's exit handlers take the buffer back, and so the job writes into its own buffer.
[[noreturn]] void ExitWithAJobAtTheEngine() {
  static StandinCalls* const calls = new StandinCalls;    // for the whole exit
  static const LogRecorder* const log = new LogRecorder;  // likewise
  static const TestFrame* const frame = new TestFrame(Picture(32, 24), 8, 2);
  camera_module_t* service = init_vx_camera_module("service");
  if (!service) _exit(3);
  const auto send = [service](uint32_t event, service_param_t param) {
    if (service->send_event(service, event, &param) != 0) _exit(3);
  };
  int created = -1, connected = -1, opened = -1;
  send(kServiceCreate, {.result = {&created}});
  send(kServiceConnect, {.result = {&connected}});
  send(kServiceCreateJob, {.create_job = {kServiceJobHdr, &opened}});
  if (created != 0 || connected != 0 || opened != 0) _exit(3);
  service_job_init_t job = {.frame_count = 3, .bytes_per_frame = frame->image().total_size};
  job.area.hdr.hdr_type = kHdrTypeDeviceLibrary;
  send(kServiceInitJob, {.init_job = job});
  for (int i = 0; i < 3; ++i) send(kServiceAddImage, {.add_image = {frame->image()}});
  const auto block = [] { return reinterpret_cast<uint8_t*>(strdup("exif")); };
  send(kServiceAddExif, {.add_exif = {block(), block(), 1, block(), block()}});
  calls->Hold("tone");
  send(kServiceStartJob, {});
  if (!calls->AwaitHeld()) _exit(4);
  std::thread([] {
    if (!log->Await("exit: 1 instances end with the process")) _exit(5);
    if (LentEncoderBuffers() != 1) _exit(6);  // taken back from a job that still writes it
    calls->LetAll();
  }).detach();
  std::exit(0);
}

// The teardown thread starts with the first instance, so that no end needs a thread that may not
// start; where it cannot be started, no instance is made.
[[noreturn]] void MakeTheFirstInstanceWithNoThreadToStart() {
  {
    const ScopedFault no_thread(Fault::kThreadStart, 0);
    if (camera_module_t* made = init_vx_camera_module("temp")) {
      made->deinit_module(made);
      _exit(2);
    }
  }
  camera_module_t* made = init_vx_camera_module("temp");
  if (!made) _exit(3);
  made->deinit_module(made);
  std::exit(0);
}

TEST(Exit, EndsTheInstancesThatTheHostLeftLive) {
#ifdef VXCAM_TESTS_EMULATED
  GTEST_SKIP() << "a fresh process, which an emulator cannot start";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TimeLimit limit("an exit with a live instance");
  EXPECT_EXIT(ExitWithAFrameAtTheEngine(), testing::ExitedWithCode(0), "");
}

TEST(Exit, EndsTheServiceBeforeTheEncodersLibraryTakesBackWhatItLent) {
#ifdef VXCAM_TESTS_EMULATED
  GTEST_SKIP() << "a fresh process, which an emulator cannot start";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TimeLimit limit("an exit with a job at the engine");
  EXPECT_EXIT(ExitWithAJobAtTheEngine(), testing::ExitedWithCode(0), "");
}

TEST(Teardown, NoInstanceIsMadeWhereItsThreadCannotStart) {
#ifdef VXCAM_TESTS_EMULATED
  GTEST_SKIP() << "a fresh process, which an emulator cannot start";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(MakeTheFirstInstanceWithNoThreadToStart(), testing::ExitedWithCode(0), "");
}

// The end that a callback queues waits for that callback to return, so a wait there could never
// end: it is refused at once.
TEST(AwaitEnded, IsRefusedAtOnceOnTheLibrarysThreads) {
  const TimeLimit limit("camera_module_await_ended from a callback");
  struct Host {
    camera_module_t* module = init_vx_camera_module("face_beauty");
    std::atomic<int> answer = 1;
    Tally called;
  } host;
  ASSERT_TRUE(host.module);
  CallBackOnTheModulesThread(
      host.module,
      [](void* cookie) {
        Host& self = *static_cast<Host*>(cookie);
        self.module->deinit_module(self.module);
        self.answer = camera_module_await_ended();
        self.called.Add();
      },
      &host);
  ASSERT_TRUE(host.called.Await());
  EXPECT_EQ(host.answer, -1);
  EXPECT_EQ(camera_module_await_ended(), 0);
}

// Host threads wait while callbacks end their instances: each wait that begins after an end was
// queued returns only once that end's callback has returned, whatever else is queued meanwhile.
TEST(AwaitEnded, ReturnsOnlyOnceTheCallbacksOfTheEndsBeforeHaveReturned) {
  const TimeLimit limit("host threads awaiting ends queued from callbacks");
  constexpr int kEnds = 200, kWaiters = 8;
  std::atomic<int> ended = 0, returned = 0, early = 0;
  Tally all_ended;
  struct Cookie {
    camera_module_t* module;
    std::atomic<int>* ended;
    std::atomic<int>* returned;
    Tally* all_ended;
  };
  std::atomic<bool> over = false;
  std::vector<std::thread> waiters;
  for (int i = 0; i < kWaiters; ++i) {
    waiters.emplace_back([&] {
      while (!over) {
        const int before = ended.load();
        if (camera_module_await_ended() != 0) ++early;
        if (returned.load() < before) ++early;
      }
    });
  }
  std::vector<std::unique_ptr<Cookie>> cookies;
  for (int i = 0; i < kEnds; ++i) {
    auto& cookie = *cookies.emplace_back(
        new Cookie{init_vx_camera_module("face_beauty"), &ended, &returned, &all_ended});
    ASSERT_TRUE(cookie.module);
    CallBackOnTheModulesThread(
        cookie.module,
        [](void* self) {
          auto& ends = *static_cast<Cookie*>(self);
          ends.module->deinit_module(ends.module);
          ++*ends.ended;
          ++*ends.returned;
          ends.all_ended->Add();
        },
        &cookie);
  }
  EXPECT_TRUE(all_ended.Await(kEnds));
  over = true;
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(camera_module_await_ended(), 0);
  EXPECT_EQ(returned, kEnds);
  EXPECT_EQ(early, 0);
}

}  // namespace
}  // namespace vxcam::test
