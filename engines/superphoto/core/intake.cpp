// From each input format to the working layout.
#include "engines/superphoto/core/intake.h"

#include "engines/superphoto/formats/chroma_extraction.h"
#include "engines/superphoto/formats/layouts.h"
#include "engines/superphoto/formats/yuv_image.h"
#include "engines/superphoto/resize/halving.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/runtime/parallel.h"
#include "platform/trace.h"

namespace vxcam::superphoto {
namespace {

// The frame as one with a chroma area. A woven one is first rewritten as NV21, at `room`.
_VDYUVImage Unweave(const Engine& engine, uint8_t* data, uint8_t* room) {
  const JobSetup& setup = engine.setup;
  const auto [width, height] = setup.input;
  if (!IsWoven(setup.format))
    return {setup.format, width, height, setup.extraBytesPerRow, setup.extraRows, data};

  uint8_t* const work = engine.workBuffer.data();
  const auto convert =
      setup.format == VD_YUV_YUYV ? YUVNV21FromYUYVParallel : YUVNV21FromUYVYParallel;
  convert(data, work, width, height, engine.threads());
  std::copy_n(work, FrameBytes(VD_YUV_NV21, width, height), room);
  return {VD_YUV_NV21, width, height, 0, 0, room};
}

// `unpadded` may be the start of the frame itself: no row moves forward.
Plane UnpadLuma(const _VDYUVImage& frame, FbRect region, uint8_t* unpadded) {
  const Plane luma(frame.data, frame.width, frame.height, frame.width + frame.extraBytesPerRow);
  const Plane from = luma.Crop(region), to(unpadded, region.width, region.height);
  if (from.data == to.data && from.stride == to.stride) return to;
  for (int y = 0; y < to.height; ++y) std::memmove(to.Row(y), from.Row(y), to.width);
  return to;
}

// U, then V, unpadded at `into`, which may be the frame's own chroma area.
void SplitChroma(const Engine& engine, const _VDYUVImage& frame, bool halve, uint8_t* into,
                 Frame& planes) {
  const FbRect region = engine.geometry.region;
  const Size size = SizeOf(region) / 2, kept = size / (halve ? 2 : 1);
  const Plane u = engine.Scratch(size, 0), v = engine.Scratch(size, 1);
  // Its two rounds share one start of threads.
  const ScopedThreadPool pool(engine.threads());
  ForEachRange(size.height, engine.threads(), [&](Range rows) {
    vdGetUVData(frame, u, v, region.y, 2 * rows.first, rows.size(), region.x);
  });
  planes.u = PlaneAt(into, kept);
  planes.v = PlaneAt(into + kept.area(), kept);
  if (halve) {
    vdDownscaleHalf(u, planes.u);
    vdDownscaleHalf(v, planes.v);
    return;
  }
  // Only once every band is split: U and V cover rows of pairs that other bands read.
  ForEachRange(size.height, engine.threads(), [&](Range rows) {
    const FbRect band{0, rows.first, size.width, rows.size()};
    CopyPlane(u.Crop(band), planes.u.Crop(band));
    CopyPlane(v.Crop(band), planes.v.Crop(band));
  });
}

std::optional<Slot> TakeYuv(const Engine& engine, uint8_t* data, IntakeOptions options) {
  Slot slot;
  if (options.own_copy) slot.copy = NewArray<uint8_t>(engine.setup.input.area() * 3 / 2);
  if (options.own_copy && !slot.copy) return std::nullopt;

  uint8_t* const home = options.own_copy ? slot.copy.data() : data;
  const _VDYUVImage frame = Unweave(engine, data, home);
  const int64_t chroma_offset =
      options.own_copy
          ? engine.setup.input.area()
          : Size{frame.width + frame.extraBytesPerRow, frame.height + frame.extraRows}.area();
  slot.y = UnpadLuma(frame, engine.geometry.region, home);
  SplitChroma(engine, frame, options.half_chroma, home + chroma_offset, slot);
  return slot;
}

std::optional<Slot> TakeMosaic(const Engine& engine, uint8_t* data, IntakeOptions options) {
  const JobSetup& setup = engine.setup;
  const Mosaic whole(reinterpret_cast<uint16_t*>(data), setup.input.width, setup.input.height,
                     setup.input.width + setup.extraBytesPerRow);
  Slot slot;
  slot.mosaic = whole.Crop(engine.geometry.region);
  if (options.own_copy || setup.crop() || setup.extraBytesPerRow || setup.extraRows) {
    slot.mosaicCopy = OwnedPlaneOf<uint16_t>::CopyOf(SystemHeap(), slot.mosaic);
    if (!slot.mosaicCopy) return std::nullopt;
    slot.mosaic = slot.mosaicCopy.view();
  }
  return slot;
}

// The bytes of a caller's frame, in the layout that the C interface describes.
size_t GivenBytes(const JobSetup& setup) {
  const auto [width, height] = setup.input;
  if (setup.bayer()) return size_t(2 * (int64_t{width} + setup.extraBytesPerRow) * height);
  return size_t(FrameBytes(setup.format, width, height, setup.extraBytesPerRow, setup.extraRows));
}

bool Fill(const Engine& engine, uint8_t* data, IntakeOptions options, Slot& slot) {
  std::optional taken = (engine.setup.bayer() ? TakeMosaic : TakeYuv)(engine, data, options);
  if (!taken) return false;
  if (!options.own_copy) taken->given = {data, GivenBytes(engine.setup)};
  slot = std::move(*taken);
  return true;
}

}  // namespace

bool AddFrame(Engine& engine, uint8_t* data) {
  const TraceScope trace(__func__);
  if (engine.addedFrames == engine.setup.capacity) return false;
  // A frame is rearranged where it lies: taking in the same bytes twice would garble both frames.
  const std::span<const uint8_t> given(data, GivenBytes(engine.setup));
  if (std::ranges::any_of(engine.frames(), [&](const Slot& s) { return Overlap(s.given, given); }))
    return false;
  if (!Fill(engine, data, {}, engine.slots[engine.addedFrames])) return false;
  ++engine.addedFrames;
  return true;
}

bool AddFrameToRing(Engine& engine, uint8_t* data, IntakeOptions options) {
  const int count = std::min(engine.addedFrames + 1, engine.setup.capacity);
  Slot* const last = &engine.slots[count - 1];
  if (!Fill(engine, data, options, *last)) return false;
  std::rotate(engine.slots.begin(), last, last + 1);
  engine.addedFrames = count;
  return true;
}

bool SetCapacity(Engine& engine, int capacity) {
  HeapArray<Slot> slots = NewArray<Slot>(capacity);
  if (capacity < 1 || !slots) return false;
  engine.addedFrames = std::min(engine.addedFrames, capacity);
  std::ranges::move(engine.frames(), slots.begin());
  engine.slots = std::move(slots);
  engine.setup.capacity = capacity;
  return true;
}

}  // namespace vxcam::superphoto
