// The making of an engine.
#include "engines/superphoto/core/engine.h"

#include "engines/superphoto/formats/yuv_image.h"
#include "engines/superphoto/ghost/ghost_mask.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/runtime/log.h"
#include "platform/trace.h"

namespace vxcam::superphoto {
namespace {

Size AsRegistered(const Engine& engine, Size size) {
  return size / (engine.setup.bayer() ? kMosaicPerLuma : 1);
}

// The motion weights have a pixel for each square of the motion scale that is tracked of a frame,
// and need one: the fewest pixels on a side of what is read of each frame.
int LeastSide(const JobSetup& setup, const Switches& switches, Size read) {
  const int mosaic = setup.bayer() ? kMosaicPerLuma : 1;
  const Size tracked = read / mosaic;
  return mosaic * vdGetMotionScale(tracked.width, tracked.height, switches.algorithm);
}

bool ReadsEnough(const JobSetup& setup, const Switches& switches, const char* what, Size read) {
  const int least = LeastSide(setup, switches, read);
  if (std::min(read.width, read.height) >= least) return true;
  VX_LOGE("SP: Error: %s %d x %d, under %d pixels on a side", what, read.width, read.height, least);
  return false;
}

// Enough for the greediest step. While frames are registered it holds the tracker's pyramids with
// the ghost masks' scratch behind them; before and after, one plane, or a whole picture
// whose format is being converted.
int64_t vdGetWorkBufferSize(const Engine& engine) {
  const Size masks = WeightImageSize(engine);
  const int64_t motion =
      engine.registration->PyramidBytes() + GhostWorkBytes(masks.width, masks.height);
  if (engine.setup.bayer()) return motion;
  const Geometry& geometry = engine.geometry;
  const int64_t plane =
      std::max({engine.setup.input.area(), geometry.merge_size().area(), geometry.output.area()});
  const bool converted = engine.setup.format == VD_YUV_I420 || IsWoven(engine.setup.format);
  return std::max(motion, converted ? 2 * plane : plane);
}

bool vdCreateEngineBuffers(Engine& engine) {
  const Size tracked = AsRegistered(engine, SizeOf(engine.geometry.region));
  engine.registration = vdCreateOFRegistration(tracked.width, tracked.height, false);
  if (!engine.registration) return false;
  engine.workBuffer = NewArray<uint8_t>(vdGetWorkBufferSize(engine));
  engine.slots = NewArray<Slot>(engine.setup.capacity);
  return engine.workBuffer && engine.slots;
}

}  // namespace

HeapPtr<_VDSuperPhotoEngine> CreateEngine(const JobSetup& setup, const Switches& switches) {
  const TraceScope trace(__func__);
  if (!ReadsEnough(setup, switches, "frames of", setup.input)) return nullptr;
  const std::optional geometry = PlanGeometry(setup);
  HeapPtr<_VDSuperPhotoEngine> engine = HeapNew<_VDSuperPhotoEngine>(SystemHeap());
  if (!engine || !geometry || setup.capacity < 1) return nullptr;
  engine->setup = setup;
  engine->geometry = *geometry;
  engine->switches = switches;
  if (!ReadsEnough(setup, switches, "a crop and margin of", SizeOf(geometry->region)) ||
      !vdCreateEngineBuffers(*engine)) {
    return nullptr;
  }
  return engine;
}

MotionSettings MotionSettingsOf(const Engine& engine) {
  const Size margin = AsRegistered(engine, engine.geometry.margin);
  return {.algorithm = engine.switches.algorithm,
          .coarseTracking = engine.switches.coarseTracking,
          .marginX = margin.width,
          .marginY = margin.height,
          .threads = engine.threads()};
}

Size WeightImageSize(const Engine& engine) {
  const Size tracked = AsRegistered(engine, SizeOf(engine.geometry.region));
  return tracked / vdGetMotionScale(tracked.width, tracked.height, engine.switches.algorithm);
}

int64_t vdGetOFMemoryUsage(const _VDOFRegistration& tracker, Algorithm algorithm) {
  constexpr int kCornerBytesPerPixel = 4 * sizeof(float);
  const int level = vdGetDetectionLevel(tracker.width, tracker.height, algorithm) + 1;
  return kCornerBytesPerPixel * (SizeOf(tracker) / (2 << level)).area() + tracker.PyramidBytes();
}

_VDYUVImage vdGetOutputBuffer(const Engine& engine) {
  const auto [width, height] = engine.geometry.output;
  return {engine.setup.format, width, height, 0, 0, engine.resultCode ? nullptr : engine.output};
}

}  // namespace vxcam::superphoto
