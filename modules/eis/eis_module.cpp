// The eis module: pairs each video frame with its gyroscope readings and hands it to an engine.
#include "vxcam/eis_module.h"

#include <optional>

#include "framework/core/list.h"
#include "framework/core/module.h"
#include "modules/eis/engine.h"
#include "modules/eis/log_tag.h"
#include "platform/clock.h"
#include "platform/properties.h"

namespace vxcam {
namespace {

std::unique_ptr<eis_engine_t> eis_engine_init(EisCompletions& completions) {
  return get_prop("persist.camera.eis", "1") == 1 ? eis_engine_init_invensense(completions)
                                                  : eis_engine_init_morpho(completions);
}

// The gyroscope's clock runs on in suspend; the frames' does not.
int64_t ClockOffsetUs() {
  const int64_t boot = SystemTime(Clock::kBoot);
  return (boot - SystemTime(Clock::kMonotonic)) / kNanosPerMicro;
}

class EisModule final : public Module<EisModule>, EisCompletions {
  bool OnStart() override {
    thread().Send(kEisCreate);
    return true;
  }
  void OnStop() override { thread().Send(kEisDestroy); }

  void create() {}

  // The frames that the engine gives up are queued behind this event.
  void destroy() {
    gyro_.reset();
    engine_.reset();
  }

  void prepare_process(eis_prepare_t* stream) {
    if (!stream) return VX_LOGE("%s: param is null", __func__);
    destroy();
    callback_ = stream->callback;
    if (callback_) ReturnUnanswered();
    const int64_t clock_offset_us = ClockOffsetUs();
    const bool with_gyro = get_prop("camera.eis.gyroEnable", "1") != 0;
    if (!with_gyro || gyro_.emplace(clock_offset_us).Start(__func__)) {
      engine_ = eis_engine_init(*this);
      if (!engine_) VX_LOGE("%s: eis engine init failed", __func__);
    }
    if (!engine_) {
      gyro_.reset();
      return VX_LOGE("%s:error X", __func__);
    }
    engine_->prepare_eng(*stream);
    VX_LOGI("%s: X (%s), timeDiff: %lld us", __func__, with_gyro ? "With Gyro" : "No_Gryo",
            static_cast<long long>(clock_offset_us));
  }

  void process_image(eis_frame_t* frame) {
    if (!frame) return VX_LOGE("%s: param is null", __func__);
    const FrameLayout need = engine_ ? engine_->need() : FrameLayout::kPlanes;
    if (!Fits(__func__, frame->image, need) || !engine_) {
      return eng_eis_callback(eis_done_t::Dropped(*frame));
    }
    const int64_t time_us = int64_t(frame->timestamp_ns) / kNanosPerMicro;
    engine_->process_image(
        {*frame, gyro_ ? gyro_->TakeUntil(time_us) : GyroSamples::OneZeroSample()});
  }

  // Without memory for the event, the frame is called back here. That is the module's thread
  // wherever the engine gives a frame back without HandOnCompletion: on this thread, or in the
  // engine's destructor, which runs on it.
  void eng_eis_callback(eis_done_t done) override {
    if (!thread().Send(kEisProcessImageDone, done)) process_image_done(&done);
  }

  bool HandOnCompletion() override { return EventThread::HandOn(thread(), kEisProcessImageDone); }

  // Before the first prepare there is no callback to return a frame through, so it waits for one.
  void process_image_done(eis_done_t* done) {
    if (!done) return;
    if (callback_) return callback_(done->handle, done->timestamp_ns, done->dropped);
    if (!unanswered_.Add(this, *done)) VX_LOGE("%s: malloc failed", __func__);
  }

  void ReturnUnanswered() {
    while (std::optional<eis_done_t> done = unanswered_.TakeFirst()) eng_eis_callback(*done);
  }

  eis_frame_callback_t callback_ = nullptr;  // changes only while there is no engine
  IdentityList<eis_done_t> unanswered_;      // in the order sent
  std::optional<GyroQueue> gyro_;
  std::unique_ptr<eis_engine_t> engine_;

 public:
  using Param = eis_param_t;
  static constexpr const char* kLogTag = kEisLogTag;
  static constexpr char kThreadName[] = "vx_eis";
  // From a host they would end the engine under the stream, or call back a frame that is not done.
  static constexpr std::array<uint32_t, 3> kOwnEvents = {kEisCreate, kEisDestroy,
                                                         kEisProcessImageDone};
  static constexpr EventRow kEvents[] = {
      Sync<&EisModule::prepare_process>(kEisPrepareProcess),
      Sync<&EisModule::process_image>(kEisProcessImage),
      Async<&EisModule::create>(kEisCreate),
      Sync<&EisModule::destroy>(kEisDestroy),
      Async<&EisModule::process_image_done>(kEisProcessImageDone),
  };
};

}  // namespace
}  // namespace vxcam

camera_module_t* init_vx_eis_module() { return vxcam::EisModule::init_module(); }
