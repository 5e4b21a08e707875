// An instance that a host ends from one of the instance's own callbacks, for every module that
// calls a host back and every callback that its header lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <unistd.h>

#include "framework/core/frames_in_flight.h"
#include "framework/core/module_handle.h"
#include "framework/core/text_field.h"
#include "platform/host/sensor_feed.h"
#include "platform/host/settings.h"
#include "tests/modules/eis/fixture.h"
#include "tests/support/fault_injection.h"
#include "tests/support/log_recorder.h"
#include "tests/support/misfit_frames.h"
#include "tests/support/service_host.h"
#include "tests/support/standin_calls.h"
#include "tests/support/tally.h"
#include "tests/support/test_frame.h"
#include "tests/support/time_limit.h"
#include "vxcam/eis_module.h"
#include "vxcam/face_beauty_module.h"
#include "vxcam/jpeg_module.h"
#include "vxcam/motion_detection_module.h"
#include "vxcam/sensor_listener.h"
#include "vxcam/sensor_module.h"
#include "vxcam/service_module.h"
#include "vxcam/vfb_module.h"

namespace vxcam::test {
namespace {

// A host whose callback, the first time it is called, waits for `go` and then ends the instance
// that called it, or does `action` instead. Every call counts, the first too.
struct Ender {
  static void Call(void* self) { static_cast<Ender*>(self)->Called(); }

  void Called() {
    if (first.exchange(false)) {
      go.Await();
      if (start) {
        EXPECT_TRUE(start->Await());
      }
      if (before_end) before_end();
      // No thread can be started for the end, as where the process has run out of them.
      std::optional<ScopedFault> no_thread;
      if (starve) no_thread.emplace(Fault::kThreadStart, 0, Callers::kThisThread);
      if (action) {
        action();
      } else {
        module->deinit_module(module);
      }
      ended.Add();
    }
    calls.Add();
  }

  camera_module_t* module = nullptr;
  std::function<void()> before_end;
  std::function<void()> action;
  const Tally* start = nullptr;  // where set, awaited after `go` too
  bool starve = false;
  std::atomic<bool> first = true;
  Tally go, ended, calls;
};

// A module, and how it is driven so that the callback under test ends it. `Drive` sends what it
// needs through `ender` and says how many callbacks the host is owed.
struct Case {
  const char* name;
  const char* callback;
  std::function<int(Ender& ender, StandinCalls& calls)> drive;
  // What the library was asked to do, where the frames that wait must come back unprocessed.
  const char* work = nullptr;
  int work_done = 0;
  int streams = 0;  // of the service's jobs that had started
  // For the service: the instance is the creator of the process, not a client of the test's.
  bool creates = false;
};

constexpr int kFrames = FramesInFlight::kLimit;

int SendFrames(uint32_t event, void* param, Ender& ender, int count = kFrames) {
  int taken = 0;
  for (int i = 0; i < count; ++i)
    taken += ender.module->send_event(ender.module, event, param) == 0;
  ender.go.Add();
  return taken;
}

void Configure(camera_module_t* module, uint32_t event, const char* sensor) {
  camera_sensor_config_t config = {};
  SetText(config.sensor_name, sensor);
  ASSERT_EQ(module->send_event(module, event, &config), 0);
}

const TestFrame& Frame() {
  static const TestFrame frame(Picture(32, 24), 8, 2);
  return frame;
}

// The service: a client that is not the creator, connected to the process of the creator that
// the test makes, disconnects and ends itself. The frames and the job that wait come back unread.
camera_module_t* Connect(Ender& ender) {
  camera_module_t* client = ender.module;
  int rc = -1;
  service_param_t param = {.result = {&rc}};
  EXPECT_EQ(client->send_event(client, kServiceConnect, &param), 0);
  EXPECT_EQ(rc, 0);
  ender.before_end = [client] { client->send_event(client, kServiceDisconnect, nullptr); };
  return client;
}

void Send(camera_module_t* client, uint32_t event, service_param_t param = {}) {
  EXPECT_EQ(client->send_event(client, event, &param), 0) << event;
}

// Opens a copy job for `frames` frames.
void OpenJob(camera_module_t* client, int frames) {
  int rc = -1;
  Send(client, kServiceCreateJob, {.create_job = {kServiceJobCopy, &rc}});
  EXPECT_EQ(rc, 0);
  Send(client, kServiceInitJob,
       {.init_job = {.frame_count = uint32_t(frames),
                     .bytes_per_frame = Frame().image().total_size}});
}

// Each comes back through `done` alone where it is copied, through `release` where it is lent.
void AddFrames(camera_module_t* client, Ender& ender, int frames, bool lent) {
  const auto done = [](camera_image_t*, void* self) { Ender::Call(self); };
  for (int i = 0; i < frames; ++i) {
    service_add_image_t add = {Frame().image(), lent ? nullptr : +done, &ender,
                               lent ? &ender : nullptr, lent ? Ender::Call : nullptr};
    Send(client, kServiceAddImage, {.add_image = add});
  }
}

void AddExif(camera_module_t* client) {
  const auto block = [] { return reinterpret_cast<uint8_t*>(strdup("exif")); };
  Send(client, kServiceAddExif, {.add_exif = {block(), block(), 1, block(), block()}});
}

constexpr int kJobFrames = 3;

// A stream of the video refiner, each frame in a buffer of its own, which the refiner writes its
// result into. It holds three when the first comes back: the others come back dropped, each once.
int SendToRefiner(Ender& ender) {
  constexpr int kRefinerFrames = 4;
  const host::SettingOverride refiner("persist.camera.eis", "0");
  static std::deque<EisHost> hosts;  // outlive the callbacks
  EisHost& host = hosts.emplace_back();
  host.on_return = [&host, &ender](const EisHost::HostBuffer& buffer) {
    EXPECT_EQ(host.ReturnsOf(buffer), 1) << "frame " << buffer.number;
    Ender::Call(&ender);
  };
  eis_param_t param = {.prepare = {48, 32, 60, 34, 0, EisHost::Returned, 0, 80, 0, 30000, 30000}};
  EXPECT_EQ(ender.module->send_event(ender.module, kEisPrepareProcess, &param), 0);
  int taken = 0;
  for (int i = 0; i < kRefinerFrames; ++i) {
    EisHost::HostBuffer& buffer = host.Add(TestFrame(Picture(48, 32), 12, 2));
    param = {.frame = {buffer.frame.image(), uint64_t(i) * 1000, 0, 0, &buffer}};
    taken += ender.module->send_event(ender.module, kEisProcessImage, &param) == 0;
  }
  ender.go.Add();
  return taken;
}

const Case kCases[] = {
    // The callback runs on the module's thread once every frame is with the worker, which is
    // beautifying the second: that one is done, and the rest come back as they came.
    {"vfb", "process_cb on the module's thread",
     [](Ender& ender, StandinCalls& calls) {
       Configure(ender.module, kVfbSensorConfig, "imx179");
       calls.Hold("process");
       ender.before_end = [&calls] { ASSERT_TRUE(calls.AwaitHeld()); };
       vfb_param_t param = {.process_cb = {Frame().image(), Ender::Call, &ender}};
       const int taken = SendFrames(kVfbProcessImageCb, &param, ender);
       EXPECT_TRUE(calls.AwaitHeld());
       // Behind the frames. Without a record it takes not the engine's lock, which the worker has.
       EXPECT_EQ(ender.module->send_event(ender.module, kVfbProcessImage, nullptr), 0);
       calls.Let();
       EXPECT_TRUE(ender.ended.Await());
       calls.LetAll();
       return taken;
     },
     "process", 2},
    {"face_beauty", "process_cb on the worker",
     [](Ender& ender, StandinCalls&) {
       auto param = std::make_unique<fb_param_t>(
           fb_param_t{.process_cb = {"", Frame().image(), {}, Ender::Call, &ender}});
       return SendFrames(kFaceBeautyProcessPreviewCb, param.get(), ender);
     },
     "process", 1},
    {"face_beauty", "process_cb_done on the module's thread",
     [](Ender& ender, StandinCalls&) {
       fb_param_t param = {.process_cb_done = {Ender::Call, &ender}};
       return SendFrames(kFaceBeautyProcessImageCbDone, &param, ender, 1);
     }},
    {"motion_detection", "process_cb on the module's thread",
     [](Ender& ender, StandinCalls&) {
       md_param_t param = {
           .process_cb = {nullptr, [](int, void* self) { Ender::Call(self); }, &ender}};
       return SendFrames(kMotionProcessImageCb, &param, ender);
     }},
    // Readings queued behind the one that ends the instance reach nobody.
    {"sensor", "a gyroscope reading",
     [](Ender& ender, StandinCalls&) {
       const auto reading = [](float, float, float, int64_t, void* self) { Ender::Call(self); };
       sensor_param_t param = {.enable = {{.vector = reading}, &ender, 5}};
       EXPECT_EQ(ender.module->send_event(ender.module, kSensorGyroscopeEnable, &param), 0);
       EXPECT_TRUE(host::AwaitSensor(android::kSensorGyroscope, true));
       for (int i = 0; i < 3; ++i) host::FeedSensorEvent(android::kSensorGyroscope, i, 1, 2, 3);
       ender.go.Add();
       return 1;
     }},
    {"eis", "the frame callback",
     [](Ender& ender, StandinCalls&) {
       const auto returned = [](void* self, uint64_t, uint32_t) { Ender::Call(self); };
       eis_param_t param = {.prepare = {32, 24, 32, 24, 0, returned, 0, 100, 0, 30000, 30000}};
       EXPECT_EQ(ender.module->send_event(ender.module, kEisPrepareProcess, &param), 0);
       param = {.frame = {Frame().image(), 0, 0, 0, &ender}};
       ender.go.Add();
       return int(ender.module->send_event(ender.module, kEisProcessImage, &param) == 0);
     }},
    {"eis", "the refiner's result, which holds three frames",
     [](Ender& ender, StandinCalls&) { return SendToRefiner(ender); }},
    // The encoder calls back on a thread of its own, which the module's teardown waits for. The
    // request behind is encoded or refused, and heard of either way.
    {"jpeg", "a stream on the encoder's thread",
     [](Ender& ender, StandinCalls&) {
       static camera_image_t images[2];
       const auto stream = [](void*, uint32_t, void* self) { Ender::Call(self); };
       for (camera_image_t& image : images) {
         image = *PackedLayout(Frame().image());
         void* buffer = nullptr;
         jpeg_param_t param = {.get_buffer = {image.total_size, &buffer}};
         EXPECT_EQ(ender.module->send_event(ender.module, kJpegGetBuffer, &param), 0);
         EXPECT_TRUE(buffer);
         PlaceFrame(image, buffer);
         param = {.encode = {
                      .callback = stream, .user_data = &ender, .image = &image, .buffer = buffer}};
         EXPECT_EQ(ender.module->send_event(ender.module, kJpegEncodeImageOrNone, &param), 0);
       }
       ender.go.Add();
       return 2;
     }},
    // The request behind, which could be encoded, waits when the callback ends the module: it is
    // refused, and heard of with no stream.
    {"jpeg", "a refused request's, on the module's thread",
     [](Ender& ender, StandinCalls&) {
       static camera_image_t image;
       image = *PackedLayout(Frame().image());
       void* buffer = nullptr;
       jpeg_param_t param = {.get_buffer = {image.total_size, &buffer}};
       EXPECT_EQ(ender.module->send_event(ender.module, kJpegGetBuffer, &param), 0);
       PlaceFrame(image, buffer);
       static std::atomic<int> streams;
       streams = 0;
       const auto heard = [](void*, uint32_t size, void* self) {
         if (size > 0) ++streams;
         Ender::Call(self);
       };
       // In a buffer that was never lent, which the module's thread refuses.
       param = {.encode = {.callback = heard, .user_data = &ender, .buffer = &image}};
       EXPECT_EQ(ender.module->send_event(ender.module, kJpegEncodeImageOrNone, &param), 0);
       param = {
           .encode = {.callback = heard, .user_data = &ender, .image = &image, .buffer = buffer}};
       EXPECT_EQ(ender.module->send_event(ender.module, kJpegEncodeImageOrNone, &param), 0);
       ender.go.Add();
       EXPECT_TRUE(ender.calls.Await(2));
       EXPECT_EQ(streams, 0);
       return 2;
     }},
    // The stream of a job that the client started, on the encoder's thread, which is not the
    // client's: the teardown runs there.
    {"service", "the JPEG callback",
     [](Ender& ender, StandinCalls&) {
       camera_module_t* client = Connect(ender);
       const auto stream = [](void*, uint32_t, void* self) { Ender::Call(self); };
       Send(client, kServiceSetCallback, {.set_callback = {stream, &ender}});
       OpenJob(client, 1);
       Send(client, kServiceAddImage, {.add_image = {Frame().image()}});
       AddExif(client);
       Send(client, kServiceStartJob);
       ender.go.Add();
       return 1;
     }},
    // The creator's own stream, on the JPEG stage's thread: its end tears the process down.
    {"service", "the creator's JPEG callback",
     [](Ender& ender, StandinCalls&) {
       camera_module_t* creator = ender.module;
       int rc = -1;
       Send(creator, kServiceCreate, {.result = {&rc}});
       EXPECT_EQ(rc, 0);
       Send(creator, kServiceConnect, {.result = {&rc}});
       EXPECT_EQ(rc, 0);
       const auto stream = [](void*, uint32_t, void* self) { Ender::Call(self); };
       Send(creator, kServiceSetCallback, {.set_callback = {stream, &ender}});
       OpenJob(creator, 1);
       Send(creator, kServiceAddImage, {.add_image = {Frame().image()}});
       AddExif(creator);
       Send(creator, kServiceStartJob);
       ender.go.Add();
       return 1;
     },
     nullptr, 0, 0, true},
    // The copies report on the client's thread, behind the frames still to be copied.
    {"service", "done of a copied frame",
     [](Ender& ender, StandinCalls&) {
       camera_module_t* client = Connect(ender);
       OpenJob(client, kJobFrames);
       AddFrames(client, ender, kJobFrames, false);
       ender.go.Add();
       return kJobFrames;
     }},
    {"service", "release of a frame that does not fit its buffer",
     [](Ender& ender, StandinCalls&) {
       camera_module_t* client = Connect(ender);
       OpenJob(client, kJobFrames);
       const camera_image_t misfit = MisfitsOf(Frame().image())[0].image;
       Send(client, kServiceAddImage,
            {.add_image = {misfit, nullptr, nullptr, &ender, Ender::Call}});
       AddFrames(client, ender, kJobFrames, true);
       AddExif(client);
       Send(client, kServiceStartJob);
       ender.go.Add();
       return 1 + kJobFrames;
     }},
    // The job's frames are all in when the callback ends the client: the start_job behind it
    // discards the job rather than start it.
    {"service", "release of a misfit after the job's frames",
     [](Ender& ender, StandinCalls&) {
       camera_module_t* client = Connect(ender);
       OpenJob(client, kJobFrames);
       AddFrames(client, ender, kJobFrames, true);
       const camera_image_t misfit = MisfitsOf(Frame().image())[0].image;
       Send(client, kServiceAddImage,
            {.add_image = {misfit, nullptr, nullptr, &ender, Ender::Call}});
       AddExif(client);
       Send(client, kServiceStartJob);
       ender.go.Add();
       return 1 + kJobFrames;
     }},
    {"service", "release of a cancelled job",
     [](Ender& ender, StandinCalls&) {
       camera_module_t* client = Connect(ender);
       OpenJob(client, kJobFrames);
       AddFrames(client, ender, kJobFrames, true);
       Send(client, kServiceCancelJob);
       AddFrames(client, ender, 2, true);  // with no job to take them
       Send(client, kServiceStartJob);
       ender.go.Add();
       return kJobFrames + 2;
     }},
    {"service", "release of a job that failed to start",
     [](Ender& ender, StandinCalls&) {
       camera_module_t* client = Connect(ender);
       OpenJob(client, kJobFrames);
       AddFrames(client, ender, kJobFrames, true);
       Send(client, kServiceStartJob);  // without exif
       ender.go.Add();
       return kJobFrames;
     }},
    // Not the client's own thread: the teardown runs there, and waits for nothing of that thread.
    {"service", "release on the job thread",
     [](Ender& ender, StandinCalls&) {
       camera_module_t* client = Connect(ender);
       OpenJob(client, kJobFrames);
       AddFrames(client, ender, kJobFrames, true);
       AddExif(client);
       Send(client, kServiceStartJob);
       ender.go.Add();
       return kJobFrames;
     },
     nullptr, 0, 1},
};

class EndedFromItsCallback : public testing::TestWithParam<Case> {};

INSTANTIATE_TEST_SUITE_P(Modules, EndedFromItsCallback, testing::ValuesIn(kCases),
                         [](const auto& test) {
                           std::string name =
                               std::string(test.param.name) + "_" + test.param.callback;
                           std::ranges::replace_if(
                               name, [](char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });

// Whether the instance has been made and freed: each logs its module's address.
bool Freed(const LogRecorder& log, const camera_module_t* module) {
  char line[32];
  std::snprintf(line, sizeof(line), "module=%p ", static_cast<const void*>(module));
  return log.Count(line) == 2;
}

// Ends the case's instance from its callback: deinit_module returns there, every frame that was
// taken comes back once, and the instance is freed once its threads have left it.
void EndFromItsCallback(const Case& test, bool starve) {
  const TimeLimit limit(std::string(test.name) + " ended from " + test.callback);
  const LogRecorder log;
  StandinCalls calls;
  // The service's clients need a process, which only its creator ends.
  std::optional<ServiceHost> creator;
  if (std::string_view(test.name) == "service" && !test.creates) creator.emplace();
  Ender ender;
  ender.starve = starve;
  ender.module = init_vx_camera_module(test.name);
  ASSERT_TRUE(ender.module);
  const int owed = test.drive(ender, calls);
  ASSERT_TRUE(ender.ended.Await());
  // Freed, with its threads, once the teardown that the callback began has run.
  ASSERT_EQ(camera_module_await_ended(), 0);
  EXPECT_TRUE(Freed(log, ender.module));
  // Where the callback's thread is not the instance's, the rest come on it after the first.
  EXPECT_TRUE(ender.calls.Await(owed));
  if (creator) {
    // Nothing of the client's holds admission: the process admits the creator's job.
    EXPECT_TRUE(creator->Open(kServiceJobCopy));
    creator->client.Send(kServiceCancelJob);
    creator->End();
    EXPECT_EQ(creator->delivered.count(), test.streams);
  }
  EXPECT_EQ(ender.calls.count(), owed);
  if (test.work) {
    EXPECT_EQ(calls.Take(test.work).size(), size_t(test.work_done));
  }
  EXPECT_EQ(log.Count("a synchronous event from the thread's own handler"), 0);
}

TEST_P(EndedFromItsCallback, ReturnsAtOnceAndGivesBackWhatWaits) {
  EndFromItsCallback(GetParam(), false);
}

// The end needs no thread of its own: what the instance holds is given back all the same.
TEST_P(EndedFromItsCallback, GivesBackWhatWaitsWhereNoThreadCanStart) {
  EndFromItsCallback(GetParam(), true);
}

// Two instances of one module whose callbacks end each other, or where one ends the other while
// the other sends it a synchronous event back. `drive` has the instance call `ender` back once and
// says how many callbacks it owes; `send_back`, where the module has a synchronous event for a
// host, sends it to `to`.
struct Pair {
  const char* name;
  std::function<int(Ender& ender)> drive;
  std::function<void(camera_module_t* to)> send_back;
  // Whether both callbacks run at once, on threads of their own, and so may wait for each other.
  bool overlap = true;
  const char* engine = nullptr;  // of a module that has more than one, the one that `drive` uses
};

// A frame of the instance's own, which two instances at work at once would otherwise share.
camera_image_t OwnFrame() {
  static std::mutex mutex;
  static std::vector<std::unique_ptr<TestFrame>> frames;
  const std::lock_guard lock(mutex);
  frames.push_back(std::make_unique<TestFrame>(Picture(32, 24), 8, 2));
  return frames.back()->image();
}

int SendOne(Ender& ender, uint32_t event, void* param) {
  const int taken = ender.module->send_event(ender.module, event, param) == 0;
  ender.go.Add();
  return taken;
}

void SendSensorConfig(camera_module_t* to, uint32_t event) {
  camera_sensor_config_t config = {};
  SetText(config.sensor_name, "imx179");
  to->send_event(to, event, &config);
}

const Pair kPairs[] = {
    {"vfb",
     [](Ender& ender) {
       vfb_param_t param = {.process_cb = {OwnFrame(), Ender::Call, &ender}};
       return SendOne(ender, kVfbProcessImageCb, &param);
     },
     [](camera_module_t* to) { SendSensorConfig(to, kVfbSensorConfig); }},
    {"face_beauty",
     [](Ender& ender) {
       auto param = std::make_unique<fb_param_t>(
           fb_param_t{.process_cb = {"", OwnFrame(), {}, Ender::Call, &ender}});
       return SendOne(ender, kFaceBeautyProcessPreviewCb, param.get());
     },
     [](camera_module_t* to) { SendSensorConfig(to, kFaceBeautySensorConfig); }},
    {"motion_detection",
     [](Ender& ender) {
       md_param_t param = {
           .process_cb = {nullptr, [](int, void* self) { Ender::Call(self); }, &ender}};
       return SendOne(ender, kMotionProcessImageCb, &param);
     },
     [](camera_module_t* to) {
       uint32_t pair[2];
       md_param_t param = {.parameter = {kMotionParameterPair, pair}};
       to->send_event(to, kMotionGetParameter, &param);
     }},
    {"eis",
     [](Ender& ender) {
       const auto returned = [](void* self, uint64_t, uint32_t) { Ender::Call(self); };
       eis_param_t param = {.prepare = {32, 24, 32, 24, 0, returned, 0, 100, 0, 30000, 30000}};
       EXPECT_EQ(ender.module->send_event(ender.module, kEisPrepareProcess, &param), 0);
       param = {.frame = {Frame().image(), 0, 0, 0, &ender}};
       return SendOne(ender, kEisProcessImage, &param);
     },
     nullptr},
    {"eis", [](Ender& ender) { return SendToRefiner(ender); }, nullptr, true, "refiner"},
    // One encoder serves both instances, on one thread of its own.
    {"jpeg",
     [](Ender& ender) {
       auto image = std::make_unique<camera_image_t>(*PackedLayout(Frame().image()));
       void* buffer = nullptr;
       jpeg_param_t param = {.get_buffer = {image->total_size, &buffer}};
       EXPECT_EQ(ender.module->send_event(ender.module, kJpegGetBuffer, &param), 0);
       PlaceFrame(*image, buffer);
       const auto stream = [](void*, uint32_t, void* self) { Ender::Call(self); };
       param = {
           .encode = {
               .callback = stream, .user_data = &ender, .image = image.get(), .buffer = buffer}};
       static std::vector<std::unique_ptr<camera_image_t>> kept;
       kept.push_back(std::move(image));
       return SendOne(ender, kJpegEncodeImageOrNone, &param);
     },
     [](camera_module_t* to) {
       void* buffer = nullptr;
       jpeg_param_t param = {.get_buffer = {64, &buffer}};
       to->send_event(to, kJpegGetBuffer, &param);
       param = {.release_buffer = {buffer}};
       to->send_event(to, kJpegReleaseBuffer, &param);
     },
     false},
    // The done of a copied frame, on each client's own thread.
    {"service",
     [](Ender& ender) {
       camera_module_t* client = Connect(ender);
       OpenJob(client, 1);
       // Its job has said its bytes by the time the other client asks for one.
       service_proc_release(service_client_get_proc(client));
       AddFrames(client, ender, 1, false);
       ender.go.Add();
       return 1;
     },
     [](camera_module_t* to) {
       int rc = -1;
       service_param_t param = {.result = {&rc}};
       to->send_event(to, kServiceConnect, &param);
     }},
};

class EndedByOneAnother : public testing::TestWithParam<Pair> {};

INSTANTIATE_TEST_SUITE_P(Modules, EndedByOneAnother, testing::ValuesIn(kPairs),
                         [](const auto& test) {
                           const Pair& pair = test.param;
                           return std::string(pair.name) +
                                  (pair.engine ? std::string("_") + pair.engine : "");
                         });

// Every deinit_module returns, every frame comes back once, and both instances are freed.
TEST_P(EndedByOneAnother, FromTheirCallbacks) {
  const Pair& test = GetParam();
  for (const bool sending_back : {false, true}) {
    if (sending_back && !test.send_back) continue;
    SCOPED_TRACE(sending_back ? "one ends the other, which sends back" : "each ends the other");
    const TimeLimit limit(std::string(test.name) + " instances ended by one another");
    std::optional<ServiceHost> creator;
    if (std::string_view(test.name) == "service") creator.emplace();
    const LogRecorder log;
    Ender a, b;
    a.module = init_vx_camera_module(test.name);
    b.module = init_vx_camera_module(test.name);
    ASSERT_TRUE(a.module && b.module);
    // Where the callbacks run at once, each waits for the other to have begun.
    // Neither callback goes on before both instances have taken their work.
    Tally driven, met;
    a.start = b.start = &driven;
    const auto meet = [&] {
      met.Add();
      if (test.overlap) {
        EXPECT_TRUE(met.Await(2));
      }
    };
    a.action = [&] {
      meet();
      b.module->deinit_module(b.module);
    };
    b.action = [&] {
      meet();
      if (sending_back) {
        test.send_back(a.module);
      } else {
        a.module->deinit_module(a.module);
      }
    };
    const int owed = test.drive(a) + test.drive(b);
    driven.Add();
    ASSERT_TRUE(a.ended.Await() && b.ended.Await());
    if (sending_back) a.module->deinit_module(a.module);
    ASSERT_EQ(camera_module_await_ended(), 0);
    EXPECT_TRUE(Freed(log, a.module) && Freed(log, b.module));
    EXPECT_TRUE(a.calls.Await() && b.calls.Await());
    EXPECT_EQ(a.calls.count() + b.calls.count(), owed);
  }
}

// A frame sent once the instance's end has begun, here from the callback that began it, is
// refused: taken, it would never come back.
TEST(EndedFromItsCallback, RefusesAFrameSentOnceItsEndHasBegun) {
  for (const Pair& test : kPairs) {
    const std::string_view name = test.name;
    if (name != "vfb" && name != "face_beauty" && name != "motion_detection") continue;
    SCOPED_TRACE(test.name);
    const TimeLimit limit(std::string(test.name) + " sent a frame once its end has begun");
    Ender ender, late;
    ender.module = late.module = init_vx_camera_module(test.name);
    ASSERT_TRUE(ender.module);
    int late_taken = -1;
    ender.action = [&] {
      ender.module->deinit_module(ender.module);
      late_taken = test.drive(late);
    };
    EXPECT_EQ(test.drive(ender), 1);
    ASSERT_TRUE(ender.ended.Await());
    ASSERT_EQ(camera_module_await_ended(), 0);
    EXPECT_EQ(late_taken, 0);
    EXPECT_EQ(ender.calls.count(), 1);
    EXPECT_EQ(late.calls.count(), 0);
  }
}

// Host threads send to a service client while another instance's callback ends it: each send
// finds the client whole, or is refused as one to an instance being ended.
TEST(EndedFromAnotherCallback, ASendThatOverlapsTheEndIsServedOrRefused) {
  const TimeLimit limit("sends to a client ended from another instance's callback");
  constexpr int kRounds = 100, kSenders = 3;
  for (int round = 0; round < kRounds; ++round) {
    Ender ender;
    ender.module = init_vx_camera_module("vfb");
    camera_module_t* target = init_vx_camera_module("service");
    ASSERT_TRUE(ender.module && target);
    ender.action = [&] { target->deinit_module(target); };
    // The type's own, which reads nothing of an ended object.
    const auto send = target->send_event;
    Tally sending;
    std::thread hosts[kSenders];
    for (std::thread& host : hosts) {
      host = std::thread([&] {
        sending.Add();
        for (int turn = 0;; ++turn) {
          int rc = -1;
          service_param_t param = {.create_job = {kServiceJobCopy, &rc}};
          if (send(target, turn % 2 ? kServiceCancelJob : kServiceCreateJob, &param) != 0) return;
        }
      });
    }
    ASSERT_TRUE(sending.Await(kSenders));
    vfb_param_t param = {.process_cb = {Frame().image(), Ender::Call, &ender}};
    SendOne(ender, kVfbProcessImageCb, &param);
    ASSERT_TRUE(ender.ended.Await());
    for (std::thread& host : hosts) host.join();
    ender.module->deinit_module(ender.module);
    ASSERT_EQ(camera_module_await_ended(), 0);
    EXPECT_EQ(ender.calls.count(), 1);
  }
}

// One thread ends a sensor instance while the instance's own callback makes another and ends it:
// both ends return.
TEST(EndedFromAnotherThread, ASensorWhoseCallbackMakesAndEndsAnother) {
  const TimeLimit limit("a sensor ended while its callback makes another");
  const LogRecorder log;
  Ender ender;
  ender.module = init_vx_camera_module("sensor");
  ASSERT_TRUE(ender.module);
  const auto send = ender.module->send_event;
  Tally inside;
  ender.before_end = [&] { inside.Add(); };
  ender.action = [&] {
    // Until the end has begun on the host's thread, which waits for this callback.
    while (!log.Count("send_event: the instance is being ended")) {
      send(ender.module, kSensorLightDisable, nullptr);
    }
    camera_module_t* other = init_vx_camera_module("sensor");
    ASSERT_TRUE(other);
    other->deinit_module(other);
  };
  const auto reading = [](float, float, float, int64_t, void* self) { Ender::Call(self); };
  sensor_param_t param = {.enable = {{.vector = reading}, &ender, 5}};
  ASSERT_EQ(ender.module->send_event(ender.module, kSensorGyroscopeEnable, &param), 0);
  ASSERT_TRUE(host::AwaitSensor(android::kSensorGyroscope, true));
  host::FeedSensorEvent(android::kSensorGyroscope, 0, 1, 2, 3);
  ender.go.Add();
  ASSERT_TRUE(inside.Await());
  ender.module->deinit_module(ender.module);
  EXPECT_EQ(ender.ended.count(), 1);
  EXPECT_EQ(camera_module_await_ended(), 0);
}

// Has a new jpeg instance encode one frame and end itself from the stream's callback, which this
// awaits. 3, 4 or 5 where a step failed, else 0.
int EndFromAStream(Ender& ender) {
  ender.module = init_vx_camera_module("jpeg");
  if (!ender.module) return 3;
  static camera_image_t image;
  image = *PackedLayout(Frame().image());
  void* buffer = nullptr;
  jpeg_param_t param = {.get_buffer = {image.total_size, &buffer}};
  ender.module->send_event(ender.module, kJpegGetBuffer, &param);
  if (!buffer) return 4;
  PlaceFrame(image, buffer);
  const auto stream = [](void*, uint32_t, void* self) { Ender::Call(self); };
  param = {.encode = {.callback = stream, .user_data = &ender, .image = &image, .buffer = buffer}};
  ender.module->send_event(ender.module, kJpegEncodeImageOrNone, &param);
  ender.go.Add();
  return ender.calls.Await() ? 0 : 5;
}

// Ends a jpeg instance from the stream's callback and exits as soon as the callback is over. The
// teardown that the callback began closes the encoder's library; it is to be over before the
// process's static objects go, so that nothing of the library runs while the process exits.
[[noreturn]] void ExitRightAfterAnEndFromAStream() {
  static const LogRecorder* const log = new LogRecorder;  // for the whole exit
  static char freed_line[64];
  // Made before the library's own objects, and so gone after them.
  static const struct FreedAtExit {
    ~FreedAtExit() {
      if (!log->Count(freed_line)) _exit(2);
    }
  } freed_at_exit;
  Ender ender;
  if (const int failed = EndFromAStream(ender)) _exit(failed);
  std::snprintf(freed_line, sizeof(freed_line), "deinit_module: module=%p ",
                static_cast<void*>(ender.module));
  std::exit(0);
}

// A motion detector's deinit_module does not wait, on any thread, and the process exits right
// after it: its teardown, which ends its sensor instance, is over before anything of the process
// goes that the teardown uses.
[[noreturn]] void ExitRightAfterAMotionDetectorsEnd() {
  camera_module_t* detector = init_vx_camera_module("motion_detection");
  if (!detector) _exit(3);
  if (!host::AwaitSensor(android::kSensorGyroscope, true)) _exit(4);
  detector->deinit_module(detector);
  std::exit(0);
}

// The process exits while a motion detector's end, queued as its deinit_module returned, is still
// being dismantled: the teardown goes on as the process's static objects go, and the sensor
// service that it switches the gyroscope off through is still there.
[[noreturn]] void ExitWhileAMotionDetectorIsDismantled() {
  // Made first, so that the teardown thread goes after everything below.
  camera_module_t* first = init_vx_camera_module("temp");
  if (!first) _exit(3);
  first->deinit_module(first);
  const camera_image_t frame = Frame().image();
  static StandinCalls* const calls = new StandinCalls;  // for the whole exit
  // Made before the sensor service is first used, and so gone after any static object of its:
  // only then does the teardown go on.
  static const struct LetTheTeardownOn {
    ~LetTheTeardownOn() {
      calls->LetAll();
      if (camera_module_await_ended() != 0) _exit(6);
    }
  } let_on;
  camera_module_t* detector = init_vx_camera_module("motion_detection");
  if (!detector) _exit(3);
  if (!host::AwaitSensor(android::kSensorGyroscope, true)) _exit(4);
  // Sets the library up, so that the teardown closes it before its sensor instance ends.
  camera_image_t previous = frame;
  md_param_t param = {.preprocess = {&previous}};
  detector->send_event(detector, kMotionPreprocessPrevious, &param);
  calls->Hold("deinit");
  detector->deinit_module(detector);
  if (!calls->AwaitHeld()) _exit(5);
  std::exit(0);
}

TEST(EndedFromItsCallback, TheProcessMayExitOnceTheCallbackHasReturned) {
#ifdef VXCAM_TESTS_EMULATED
  GTEST_SKIP() << "a fresh process, which an emulator cannot start";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitRightAfterAnEndFromAStream(), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(ExitRightAfterAMotionDetectorsEnd(), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(ExitWhileAMotionDetectorIsDismantled(), testing::ExitedWithCode(0), "");
}

// A camera process that runs for days ends instances from their callbacks after jobs that open
// and close libraries. The process waits at exit for the teardown before the exit handlers of the
// libraries still open, and the waits that it registers for that do not grow with such rounds.
TEST(EndedFromItsCallback, TheWaitsAtExitDoNotGrowWithJobsThatOpenLibraries) {
  const TimeLimit limit("waits at exit across jobs that open libraries and ends from callbacks");
  const LogRecorder log;
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    // As a job's step does, it opens the encoder's library and closes it again.
    ASSERT_TRUE(ModuleHandle<jpeg_param_t>("jpeg"));
    Ender ender;
    ender.module = init_vx_camera_module("vfb");
    ASSERT_TRUE(ender.module);
    vfb_param_t param = {.process_cb = {Frame().image(), Ender::Call, &ender}};
    SendOne(ender, kVfbProcessImageCb, &param);
    ASSERT_TRUE(ender.ended.Await());
    ASSERT_EQ(camera_module_await_ended(), 0);
  }
  EXPECT_LE(log.Count("the process waits at exit for the teardown"), 1);
}

}  // namespace
}  // namespace vxcam::test
