// The eis engine over the device's video refiner. It works on a thread of its own, three frames
// behind: the result for each frame goes into the buffer of the oldest one that it holds.
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "framework/core/frame_dump.h"
#include "framework/core/worker.h"
#include "modules/eis/engine.h"
#include "modules/eis/log_tag.h"
#include "modules/eis/refiner_library.h"
#include "modules/eis/refiner_tuning.h"

// Runs each frame through the library together with its gyro samples and the two frames before it.
// prepare_eng sizes, initialises and tunes the library for a stream; process_image then queues
// frames for the worker, where image_stabilization refines them and shifts the held ones along. A
// frame's buffer goes back through the completions, either with a result or as dropped. The
// pointers defined here are null until Start has loaded the library, so prepare_eng may only
// follow a Start that succeeded.
VXCAM_DEFINE_POINTERS(VXCAM_REFINER_FUNCTIONS)

namespace vxcam {
namespace {

constexpr const char* kLogTag = kRefinerLogTag;
constexpr double kViewAngleDegrees = 76.6;

// The video of a stream that was enlarged to leave room for the shake.
std::optional<VideoSize> VideoOfEnlarged(uint32_t frame_width) {
  // Known by width alone. Any other width makes OutputSize keep the size of the frame.
  if (frame_width == 1428 || frame_width == 1600) return k720p;
  if (frame_width == 2134 || frame_width == 2276 || frame_width == 2400) return k1080p;
  return std::nullopt;
}

VideoSize OutputSize(uint32_t width, uint32_t height) {
  return VideoOfEnlarged(width).value_or(VideoSize{width, height});
}

VideoSize CropSize(const eis_prepare_t& stream) {
  const auto scaled = [&](uint64_t side) {
    // Rounded down to an even number, as chroma has one sample for two pixels: 1280x720 at 84
    // percent gives 1075 and 604, so 1074x604. The sides are 64 bits wide to keep the product from
    // overflowing.
    return uint32_t(side * stream.crop_percent / 100) & ~1u;
  };
  return VideoOfEnlarged(stream.width)
      .value_or(VideoSize{scaled(stream.width), scaled(stream.height)});
}

// Belongs between initialize, which sets up the context, and start. The output size is separate
// from the crop given to initialize: a 1920x1080 stream at 90 percent has a crop of 1728x972 but
// an output of 1920x1080.
void Tune(refiner::Context* context, const RefinerTuning& tuning, VideoSize output) {
  morpho_VideoRefiner_setMode(context, tuning.mode);
  morpho_VideoRefiner_setViewAngle(context, 2, kViewAngleDegrees);
  morpho_VideoRefiner_setSpatialNRLevel(context, tuning.spatial_nr);
  morpho_VideoRefiner_setTemporalLumaNRLevel(context, tuning.temporal_luma_nr);
  morpho_VideoRefiner_setTemporalChromaNRLevel(context, tuning.temporal_chroma_nr);
  morpho_VideoRefiner_setLumaEnhanceLevel(context, tuning.luma_enhance);
  morpho_VideoRefiner_setChromaEnhanceLevel(context, tuning.chroma_enhance);
  morpho_VideoRefiner_setFrameRate(context, tuning.fps);
  morpho_VideoRefiner_setFixLevel(context, tuning.fix_level);
  morpho_VideoRefiner_setMovingSubjectLevel(context, tuning.moving_subject);
  morpho_VideoRefiner_setNoMovementLevel(context, tuning.no_movement);
  morpho_VideoRefiner_setFeaturelessLevel(context, tuning.featureless);
  morpho_VideoRefiner_setDelayFrameNum(context, 1);
  morpho_VideoRefiner_setRollingShutterCoeff(context, tuning.rolling_shutter);
  morpho_VideoRefiner_setScanlineOrientation(context, 0);
  morpho_VideoRefiner_setOutputImageSize(context, output.width, output.height);
  morpho_VideoRefiner_setImageGyroTimeLag(context, tuning.gyro_time_lag);
}

// A frame's readings on the refiner's axes, one array for each.
class GyroArrays {
 public:
  explicit GyroArrays(std::span<const gyro_sample_t> samples)
      : rates_(TryCalloc<double>(3 * samples.size())),
        times_(TryCalloc<int64_t>(samples.size())),
        count_(rates_ && times_ ? samples.size() : 0) {
    for (int i = 0; i < count_; ++i) {
      // The first two axes trade places and all three change sign: a sample with x 1, y 2, z 3
      // becomes -2, -1, -3.
      Axis(0)[i] = -samples[i].y;
      Axis(1)[i] = -samples[i].x;
      Axis(2)[i] = -samples[i].z;
      times_[i] = samples[i].time_us;
    }
  }

  void SendTo(refiner::Context* context) const {
    // Read again for each frame, so either property can turn the gyro data off while the stream
    // runs.
    if (!get_prop("camera.eis.gyroEnable", "1") || !get_prop("camera.eis.gyro_data", "1")) return;
    morpho_VideoRefiner_updateGyroData(context, Axis(0), Axis(1), Axis(2), times_.get(), count_);
  }

 private:
  // The three arrays share one allocation, end to end: with 5 samples, axis 1 starts at element 5.
  double* Axis(int axis) const { return rates_.get() + axis * count_; }

  MallocPtr<double[]> rates_;
  MallocPtr<int64_t[]> times_;
  int count_;
};

// A block of `stride` x `scanlines` from `pixels`, as much of it as lies in the `room` bytes there.
void Dump(const char* side, const uint8_t* pixels, uint32_t stride, uint32_t scanlines,
          uint64_t room) {
  char path[64];
  std::snprintf(path, sizeof(path), "/data/misc/camera/Eis_%s_%dx%d.dump", side, stride, scanlines);
  DumpBytes(path, pixels, std::min(FrameBlock::OfRows(stride, scanlines).bytes(), room));
}

class VideoRefiner final : public eis_engine_t {
 public:
  explicit VideoRefiner(EisCompletions& completions) : completions_(completions) {}

  ~VideoRefiner() override {
    if (!library_) return;
    // The worker must stop first, since it uses held_ and the context. Frames still held have had
    // no completion, so they are reported as dropped here. finalize comes last, while the work
    // buffer and the library, both members, still exist.
    worker_.Stop("engine");
    for (const Age age : {kOldest, kDelayed1, kDelayed2}) {
      if (held_[age]) completions_.eng_eis_callback(eis_done_t::Dropped(*held_[age]));
    }
    if (work_) morpho_VideoRefiner_finalize(&context_);
  }

  FrameLayout need() const override { return FrameLayout::kChromaBehind; }

  bool Start() {
    if (!worker_.Start<&VideoRefiner::image_stabilization>(
            "vx_eis_proc", this, "eis_engine_init_morpho: thread init failed")) {
      return false;
    }
    library_ = VXCAM_LOAD_LIBRARY(VXCAM_REFINER_FUNCTIONS, kLogTag, refiner::kPath);
    if (!library_) VX_LOGE("eis_engine_init_morpho: EIS_DYNAMIC_LOAD fail");
    return bool(library_);
  }

  void prepare_eng(const eis_prepare_t& stream) override {
    stream_ = stream;
    output_ = OutputSize(stream.width, stream.height);
    // Armed once for each prepare_eng; the first refined frame disarms it.
    dump_armed_ = get_prop("camera.eis.dump", "0") != 0;
    const RefinerTuning tuning(stream);
    const VideoSize crop = CropSize(stream);
    VX_LOGI(
        "[EIS] In %s: in %d x %d, stride/scanline %d x %d, out %d x %d, outImage %d x %d, "
        "cropRatio %d",
        __func__, stream.width, stream.height, stream.stride, stream.scanlines, crop.width,
        crop.height, output_.width, output_.height, stream.crop_percent);

    const int size =
        morpho_VideoRefiner_getBufferSize(stream.width, stream.height, kImageDataFormat,
                                          tuning.motion, tuning.accuracy, tuning.mode, 0);
    // A size of zero or less counts as a failed allocation. work_ then stays null, which makes
    // process_image drop each frame and keeps the destructor from calling finalize.
    work_.reset(size > 0 ? std::malloc(size) : nullptr);
    if (!work_) return VX_LOGE("%s: malloc failed", __func__);
    morpho_VideoRefiner_initialize(&context_, work_.get(), size, stream.width, stream.height,
                                   crop.width, crop.height, kImageDataFormat, tuning.motion,
                                   tuning.accuracy);
    Tune(&context_, tuning, output_);
    morpho_VideoRefiner_start(&context_);
  }

  void process_image(eis_request_t request) override {
    // Made before the request is moved from, because the failure path below still needs the frame.
    const eis_done_t dropped = eis_done_t::Dropped(request.frame);
    auto queued =
        work_ && Fits(request.frame.image) ? TryNew<eis_request_t>(std::move(request)) : nullptr;
    Handover handover = {.request = queued.get()};
    // The worker owns the request once Post succeeds, so it is released only then. If Post fails,
    // `queued` still frees it and the frame is reported as dropped.
    if (queued && worker_.Post(__func__, handover) && queued.release()) return;
    completions_.eng_eis_callback(dropped);
  }

 private:
  // The worker's record. It goes on to the module's thread as the completion of the oldest frame,
  // which is why that comes first.
  struct Handover {
    eis_done_t completion;
    eis_request_t* request;
  };
  // Indices into held_, from the oldest frame to the newest; the last one is their count.
  enum Age { kOldest, kDelayed2, kDelayed1, kHeldFrames };

  // The library reads the stream's picture from each plane at its own stride, and later writes a
  // result over the frame as one block from the luma's first row.
  bool Fits(const camera_image_t& frame) const {
    // Takes the smaller stride because a row of interleaved chroma has as many bytes as a row of
    // luma. Without room for the chroma behind the luma the size counts as 0, and the frame is
    // refused.
    const auto& [luma, chroma] = frame.planes;
    const bool fits = stream_.width <= std::min(luma.stride, chroma.stride) &&
                      stream_.height <= luma.scanlines &&
                      ChromaRows(stream_.height) <= chroma.scanlines &&
                      ChromaBehindBytes(frame).value_or(0) >=
                          FrameBlock::OfRows(output_.width, output_.scanlines()).bytes();
    if (!fits) VX_LOGE("process_image: the frame does not fit this stream");
    return fits;
  }

  // On the worker, like the rest.
  void image_stabilization(Handover* handover) {
    const std::unique_ptr<eis_request_t> request(handover->request);
    // The first three frames only fill held_ and complete nothing. The fourth is refined into the
    // first one's buffer, which goes back with the fourth's timestamp.
    if (held_[kOldest]) {
      Refine(*request);
      handover->completion = {held_[kOldest]->handle, request->frame.timestamp_ns, 0};
      // When the record can't go on to the module's thread, the callback is made from the worker,
      // so that the buffer still gets back.
      if (!completions_.HandOnCompletion()) completions_.eng_eis_callback(handover->completion);
    } else {
      VX_LOGI("process not ready, skip process");
    }
    // Only after Refine, which needs the old positions: with frames 1, 2, 3 held, frame 4 leaves
    // 2, 3, 4. The oldest slot is given up here, its buffer having been completed above.
    held_ = {held_[kDelayed2], held_[kDelayed1], request->frame};
  }

  void Refine(const eis_request_t& request) {
    morpho_ImageData current = AsInput(request.frame);
    morpho_ImageData delayed1 = AsInput(*held_[kDelayed1]);
    morpho_ImageData delayed2 = AsInput(*held_[kDelayed2]);
    morpho_ImageData output = AsOutput(*held_[kOldest]);
    const bool dump = std::exchange(dump_armed_, false);
    if (dump) {
      Dump("In", current.luma, stream_.stride, stream_.scanlines,
           ChromaBehindBytes(request.frame.image).value_or(0));
    }
    const GyroArrays gyro(request.gyro.view());
    // Sent before processEx, so that the library has this frame's readings when it works on it.
    gyro.SendTo(&context_);
    morpho_VideoRefiner_processEx(&context_, &output, &current, &delayed1, &delayed2);
    if (dump) {
      Dump("Out", output.luma, output_.width, output_.scanlines(),
           ChromaBehindBytes(held_[kOldest]->image).value_or(0));
    }
  }

  morpho_ImageData AsInput(const eis_frame_t& frame) const {
    const auto& [luma, chroma] = frame.image.planes;
    return {stream_.width, stream_.height, RowOf(luma),  RowOf(chroma),
            nullptr,       luma.stride,    chroma.stride};
  }

  // Describes the result as one packed block: rows as wide as the output, with the chroma right
  // after the luma's scanlines. The frame's own strides and chroma position don't apply to it,
  // which is why Fits checks the room for the whole block.
  morpho_ImageData AsOutput(const eis_frame_t& frame) const {
    const auto [width, height] = output_;
    uint8_t* luma = RowOf(frame.image.planes[0]);
    const uint64_t luma_bytes = FrameBlock::OfRows(width, output_.scanlines()).luma_bytes();
    return {width, height, luma, luma + luma_bytes, nullptr, width, width};
  }

  EisCompletions& completions_;
  SharedLibrary library_;
  MallocPtr<void> work_;  // set when the library is initialised
  refiner::Context context_ = {};
  eis_prepare_t stream_ = {};
  VideoSize output_ = {};
  bool dump_armed_ = false;
  // Empty slots mean that the stream is still filling up. Only the worker uses these until the
  // destructor has stopped it.
  std::array<std::optional<eis_frame_t>, kHeldFrames> held_;
  Worker worker_{kLogTag};
};

}  // namespace

std::unique_ptr<eis_engine_t> eis_engine_init_morpho(EisCompletions& completions) {
  auto engine = TryNew<VideoRefiner>(completions);
  if (!engine) VX_LOGE("%s: obj malloc failed", __func__);
  // If Start fails, the engine is destroyed on return; without a library its destructor makes no
  // completions and no library calls.
  if (engine && engine->Start()) return engine;
  VX_LOGE("%s:error X", __func__);
  return nullptr;
}

}  // namespace vxcam
