// The motion_detection module: gives the device's library two frames and the gyroscope's readings
// between them.
#include "vxcam/motion_detection_module.h"

#include <array>
#include <atomic>
#include <ctime>
#include <mutex>
#include <utility>

#include "framework/core/frame.h"
#include "framework/core/frames_in_flight.h"
#include "framework/core/module.h"
#include "framework/core/worker.h"
#include "framework/sensor/gyro_subscription.h"
#include "modules/motion_detection/motion_library.h"
#include "platform/clock.h"

namespace vxcam {
namespace {

constexpr uint32_t kParameterPair[] = {20, 20};

// The library is given only the buffer, and finds the plane at `offset` from there: the plane's
// own base may lie anywhere in the buffer, so its offset from that base alone would not do.
MD_frame_info to_MD_frame_info(const camera_image_t& frame, const camera_plane_t& plane) {
  return {plane.width, plane.height, uint32_t(ScanlineBytes(plane)), plane.stride,
          OffsetInBuffer(frame, plane)};
}

MD_init_info GeometryOf(const camera_image_t& frame) {
  const auto& [luma, chroma] = frame.planes;
  return {.width = luma.width,
          .height = luma.height,
          .planes = {to_MD_frame_info(frame, luma), to_MD_frame_info(frame, chroma)}};
}

uint32_t TimeCode() {
  const int64_t now = SystemTime(Clock::kTimeOfDay);
  const time_t seconds = now / kNanosPerSecond;
  tm local = {};
  localtime_r(&seconds, &local);
  const int hhmmss = local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec;
  return hhmmss * 1000 + now % kNanosPerSecond / kNanosPerMilli;
}

MD_3A_info ConditionsOf(const md_exposure_t* exposure) {
  MD_3A_info info = {.time_code = TimeCode()};
  if (exposure) std::ranges::copy(exposure->values, info.exposure);
  return info;
}

// Sums the gyroscope's readings, which come on the sensor's thread.
class GyroSums {
 public:
  [[nodiscard]] bool Start() { return subscription_.Start(this, "camera.md.gyroRate"); }

  void gyro_callback(float x, float y, float z, int64_t) {
    const std::lock_guard lock(mutex_);
    sums_ = {sums_[0] + x, sums_[1] + y, sums_[2] + z};
  }

  std::array<float, 3> Read() {
    const std::lock_guard lock(mutex_);
    return sums_;
  }

  void Restart() {
    const std::lock_guard lock(mutex_);
    sums_ = {};
  }

 private:
  std::mutex mutex_;
  std::array<float, 3> sums_ = {};
  GyroSubscription<GyroSums> subscription_;
};

class MotionModule final : public Module<MotionModule> {
  struct Answer {
    int result;
    void (*callback)(int result, void* cookie);
    void* cookie;
  };

  bool OnStart() override {
    if (!worker_.Start<&MotionModule::process_motion_detection>("vx_motion_proc", this)) {
      return false;
    }
    if (gyro_.Start()) return true;
    VX_LOGE("%s: sensor init failed", "init_module");
    return false;
  }
  // From the start of an end on, from any thread, the answers that still wait come at once, with no
  // result: the library is asked nothing more for a host that will not see it.
  void OnStop() override {
    in_flight_.LogWaiting();
    thread().Send(kMotionDeinitProcessThread);
  }
  void deinit_process_thread() { StopWorker(); }

  // Once it has run what was posted, whose answers it hands back. After a stop the instance needs
  // it no more.
  void StopWorker() {
    if (!std::exchange(worker_stopped_, true)) worker_.Stop("mdPrivData");
  }

  void preprocess_previous_image(md_preprocess_t* record) {
    const std::lock_guard lock(library_mutex_);
    if (!Given(__func__, record) || !TakeFrame(kPrevious, record->frame)) return;
    MD_3A_info info = ConditionsOf(record->exposure);
    gyro_.Restart();
    Motion_Detection_Preprocess_Previous_Frame(library_, record->frame->buffer, &info);
  }

  void preprocess_current_image(md_preprocess_t* record) {
    const std::lock_guard lock(library_mutex_);
    if (!Given(__func__, record) || !TakeFrame(kCurrent, record->frame)) return;
    MD_3A_info info = ConditionsOf(record->exposure);
    std::ranges::copy(gyro_.Read(), info.gyro);
    Motion_Detection_Preprocess_Current_Frame(library_, record->frame->buffer, &info);
  }

  // Whether `frame` may go to the library for `place`. A refused frame leaves the one before it
  // there, which the library must not be asked to compare: no answer until the place is filled.
  bool TakeFrame(int place, const camera_image_t* frame) {
    stale_[place] = !init_lib(place, frame);
    return !stale_[place];
  }

  // Whether the library holds a frame to compare for each place.
  bool Answers() const { return library_ && !stale_[kPrevious] && !stale_[kCurrent]; }

  // Whether the library is ready for this frame. It is told the geometry when it is set up and
  // reads every frame with it, so a frame that differs in any of it sets the library up anew, and
  // the frame that it held for the other place is gone with the old set-up.
  bool init_lib(int place, const camera_image_t* frame) {
    if (!Given(__func__, frame) || !Fits(__func__, *frame, FrameLayout::kAtBuffer)) return false;
    const MD_init_info geometry = GeometryOf(*frame);
    if (library_) {
      if (geometry == geometry_) return true;
      VX_LOGI("%s: the frame's geometry differs: set up anew", __func__);
      Motion_Detection_Deinit(std::exchange(library_, nullptr));
      stale_[place == kPrevious ? kCurrent : kPrevious] = true;
    }
    geometry_ = geometry;
    library_ = Motion_Detection_Init(&geometry_);
    if (!library_) VX_LOGE("%s: init failed", __func__);
    return library_;
  }

  void process_image(md_process_t* record) {
    if (!Given(__func__, record)) return;
    const std::lock_guard lock(library_mutex_);
    const bool answers = Answers();
    if (record->result) {
      *record->result =
          answers ? Motion_Detection_Process(library_, record->result_buffer) : kMotionNoResult;
    }
    if (record->rc) *record->rc = answers && record->result ? 0 : -1;
  }

  // Counted from the host's thread, so that a request waits behind no more than the limit.
  bool Take(uint32_t event, void* param) override {
    if (event == kMotionStopCallback) return Stop();
    if (event != kMotionProcessImageCb || !param) return Module::Take(event, param);
    if (stopped_) {
      VX_LOGE("send_event: the callbacks are stopped; no request is taken");
      return false;
    }
    return in_flight_.Take([&] { return Module::Take(event, param); });
  }

  // Holds from the moment it is sent: the requests that wait come back at once, without a result,
  // rather than each worked out first, and no more are taken. The first wait stops the worker,
  // which hands back what it holds; the second, behind those, waits for their callbacks. Where
  // the waits are refused, as from a callback of the instance's own, the stop holds all the same,
  // and the requests come back after the callback.
  bool Stop() {
    if (!stopped_.exchange(true)) {
      VX_LOGI("%s: the requests that wait come back without a result", "stop_callback");
    }
    if (Module::Take(kMotionStopCallback, nullptr)) Module::Take(kMotionStopCallback, nullptr);
    return true;
  }

  void process_image_cb(md_process_cb_t* record) {
    if (!Given(__func__, record)) return;
    Answer answer = {kMotionNoResult, record->callback, record->cookie};
    if (stopped_ || ending() || !worker_.Post(__func__, answer)) {
      process_image_cb_done(&answer);
    }
  }

  // On the worker. The answer goes back to the module's thread in this event's own record, which
  // needs no memory, so that its callback runs there however short memory runs.
  void process_motion_detection(Answer* answer) {
    if (!stopped_ && !ending()) {
      const std::lock_guard lock(library_mutex_);
      if (Answers()) answer->result = Motion_Detection_Process(library_, result_buffer_);
    }
    if (!EventThread::HandOn(thread(), kMotionProcessImageCbDone)) process_image_cb_done(answer);
  }

  // Each request that was taken comes here once. An answer may have been on its way when the host
  // asked for no more, or ended the instance.
  void process_image_cb_done(Answer* answer) {
    if (!answer) return;
    if (stopped_ || ending()) answer->result = kMotionNoResult;
    in_flight_.Return([&] {
      if (answer->callback) answer->callback(answer->result, answer->cookie);
    });
  }

  // Its sender waits for the callback that runs, if one does.
  void stop_callback() { StopWorker(); }

  void set_parameter(md_parameter_t* record) {
    if (Given(__func__, record) && record->rc) *record->rc = 0;
  }

  void get_parameter(md_parameter_t* record) {
    if (!Given(__func__, record)) return;
    int rc = -1;
    if (record->type != kMotionParameterPair) {
      VX_LOGE("%s: unhandled case. type = %d", __func__, record->type);
    } else if (record->pair) {
      std::ranges::copy(kParameterPair, record->pair);
      rc = 0;
    } else {
      VX_LOGE("%s: invalid pointer", __func__);
    }
    if (record->rc) *record->rc = rc;
  }

  bool Given(const char* caller, const void* argument) const {
    if (!argument) VX_LOGE("%s: mdPrivData(%p) or mdParam(%p) is null", caller, this, argument);
    return argument;
  }

  enum { kPrevious, kCurrent };

  std::mutex library_mutex_;    // the library is called on the module's thread and on the worker
  void* library_ = nullptr;     // under the mutex while both threads run
  MD_init_info geometry_ = {};  // the library's, while there is one
  // By place, under the mutex: the library holds no frame there to compare, for the last one
  // offered was refused, or came before the library was set up anew.
  std::array<bool, 2> stale_ = {};
  std::atomic<bool> stopped_ = false;                               // set on the host's thread
  bool worker_stopped_ = false;                                     // the module thread's
  FramesInFlight in_flight_{kLogTag, "requests"};                   // of process_cb
  alignas(8) uint8_t result_buffer_[kMotionResultBufferSize] = {};  // the worker's
  GyroSums gyro_;
  Worker worker_{kLogTag};

 public:
  using Param = md_param_t;
  static constexpr char kLogTag[] = "VXCAMERA_MOTION_DETECTION";
  static constexpr char kThreadName[] = "vx_motion";
  // The host does not wait for the library to close.
  static constexpr bool kHostWaitsForEnd = false;
  static constexpr char kDismantledAs[] = "deinit_defer";
  // From a host they would give a callback a result that no frame had, or stop the worker for good.
  static constexpr std::array<uint32_t, 2> kOwnEvents = {kMotionProcessImageCbDone,
                                                         kMotionDeinitProcessThread};
  static constexpr EventRow kEvents[] = {
      Sync<&MotionModule::process_image>(kMotionProcessImage),
      Async<&MotionModule::process_image_cb>(kMotionProcessImageCb),
      Sync<&MotionModule::set_parameter>(kMotionSetParameter),
      Sync<&MotionModule::get_parameter>(kMotionGetParameter),
      Sync<&MotionModule::stop_callback>(kMotionStopCallback),
      Sync<&MotionModule::preprocess_current_image>(kMotionPreprocessCurrent),
      Sync<&MotionModule::preprocess_previous_image>(kMotionPreprocessPrevious),
      Async<&MotionModule::process_image_cb_done>(kMotionProcessImageCbDone),
      Sync<&MotionModule::deinit_process_thread>(kMotionDeinitProcessThread),
  };

  ~MotionModule() override {
    if (library_) Motion_Detection_Deinit(library_);
  }
};

}  // namespace
}  // namespace vxcam

camera_module_t* init_vx_motion_detection_module() { return vxcam::MotionModule::init_module(); }
