// The C interface of the merges.
#include "engines/superphoto/merge/bayer_merge.h"
#include "engines/superphoto/merge/bayer_samplers.h"
#include "engines/superphoto/merge/kernels.h"
#include "engines/superphoto/merge/warp_merge.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "vxcam/superphoto_merge.h"

namespace sp = vxcam::superphoto;

namespace {

using vxcam::HeapArray;
using vxcam::PlaneView;

// Means that the arguments were accepted, not that the output was written: a job that cannot be
// prepared or a grid of another size also ends with it.
constexpr int kDone = 0;
constexpr int kFailed = 1;

// What make(i) returns for each i below `count`. False when memory runs out.
template <typename T>
class Collected {
 public:
  template <typename Make>
  Collected(int count, Make make) : count_(count), items_(sp::NewArray<T>(std::max(count, 1))) {
    // At least one item is allocated even for a count of 0, so that an empty list is not mistaken
    // for a failed allocation. `make` is not called if there is no memory.
    for (int i = 0; items_ && i < count; ++i) items_[i] = make(i);
  }

  explicit operator bool() const { return bool(items_); }
  // The span points into this object, which must therefore outlive the merge that reads it.
  operator std::span<const T>() const { return {items_.data(), size_t(count_)}; }

 private:
  int count_;
  HeapArray<T> items_;
};

PlaneView<uint16_t> ViewOf(const _VDBayerImage& image) {
  // An image of any type but 0 gets a view without data, though it keeps its size.
  return {image.type == 0 ? nullptr : static_cast<uint16_t*>(image.data), image.width,
          image.height};
}
vxcam::Plane ViewOf(const _VDGrayImage& image) { return sp::ViewOf(&image); }

// Only the first record of a list says how large its frames are.
template <typename Sample>
PlaneView<const Sample> SizedLike(PlaneView<Sample> first, PlaneView<Sample> plane) {
  return {plane.data, first.width, first.height};
}

// Reads the caller's records as views. The array holds one more record than there are frames, the
// last being the output.
template <typename Sample>
class RecordList {
 public:
  // Null records make an empty list.
  template <typename Record>
  RecordList(const Record* records, int frame_count)
      : frames_(records ? frame_count : 0,
                [&](int i) { return SizedLike(ViewOf(records[0]), ViewOf(records[i])); }),
        output_(records ? ViewOf(records[frame_count]) : PlaneView<Sample>()) {}

  // Tells only whether memory was found. A list made from null records is true as well, which lets
  // the second plane be left out.
  explicit operator bool() const { return bool(frames_); }
  operator sp::PlaneListOf<Sample>() const { return {frames_, output_}; }

 private:
  Collected<PlaneView<const Sample>> frames_;
  PlaneView<Sample> output_;
};

// The entry after the last one that is read only marks that there are images.
Collected<vxcam::ConstPlane> WeightsOf(_VDGrayImage* const* images, int count) {
  // With a count of 0, as for a single frame, the list is one empty plane and images[0] is not
  // looked at. Null images give a list of no entries, so the two cases stay distinct.
  return {images ? count + 1 : 0, [&](int i) {
            return i < count ? SizedLike(sp::ViewOf(images[0]), sp::ViewOf(images[i]))
                             : vxcam::ConstPlane();
          }};
}

// Has to come before the lists are built, because they read as many records as `frame_count` says.
bool IsJob(const void* list, const float* forward_grids, int frame_count) {
  return list && forward_grids && frame_count >= 1 && frame_count <= sp::kMaxMergeFrames;
}

// The floats are viewed in place, not copied, and must hold a full grid for each frame. Null gives
// an empty list, as the inverse grids may be missing.
sp::TransformGrids GridsOf(const float* grids, int frame_count) {
  return {reinterpret_cast<const sp::TransformGrid*>(grids), size_t(grids ? frame_count : 0)};
}

sp::MergeTable TableOf(const uint8_t* table, int frame_count) {
  // One entry for each possible sum of 8-bit samples: three frames reach 3 * 255 = 765, which
  // takes 766 entries.
  return {table, size_t(table ? 255 * frame_count + 1 : 0)};
}

// Flags out of range count as the nearest valid one: 7 as 1, -5 as -1.
sp::CellGrid CellGridOf(int flag) { return sp::CellGrid(std::clamp(flag, -1, 1)); }

// A caller's own layout of cells: every frame has `columns` x `rows` of them. Grids that the
// device could not address, as planes cannot be (see job.cpp), are refused on every machine.
bool IsCellLayout(int columns, int rows, int frame_count) {
  const int64_t cells = int64_t{columns} * rows * frame_count;
  return columns >= 1 && rows >= 1 && cells <= INT32_MAX / int64_t{sizeof(sp::Transform)};
}

}  // namespace

int vdWarpMergeDispatch(const _VDGrayImage* planes, const _VDGrayImage* second_planes,
                        _VDGrayImage* const* weights, const float* inverse_grids,
                        const float* forward_grids, int x0, int x1, int y0, int y1, int frame_count,
                        const uint8_t* table, const uint8_t* second_table, int cell_grid,
                        int threads, int mode, int upscale) {
  if (!IsJob(planes, forward_grids, frame_count)) return kFailed;
  const RecordList<uint8_t> first(planes, frame_count);
  const RecordList<uint8_t> second(second_planes, frame_count);
  // How many weight images are read depends on the mode, so the caller's array must be as long as
  // that mode needs.
  const auto images = WeightsOf(weights, sp::WeightedFrames(sp::MergeMode(mode), frame_count));
  if (!first || !second || !images) return kFailed;
  // The C arguments give both x before both y, while the rectangle takes its first corner and then
  // its second. Any `upscale` other than 1 counts as off.
  sp::vdWarpMergeDispatch(first, second, images, GridsOf(inverse_grids, frame_count),
                          GridsOf(forward_grids, frame_count), {x0, y0, x1, y1},
                          TableOf(table, frame_count), TableOf(second_table, frame_count),
                          CellGridOf(cell_grid), threads, sp::MergeMode(mode), upscale == 1);
  return kDone;
}

int vdWarpMergePlane(const _VDGrayImage* planes, _VDGrayImage* const* weights,
                     const float* inverse_grids, const float* forward_grids, int x0, int x1, int y0,
                     int y1, int frame_count, const uint8_t* table, int cell_grid, int threads,
                     int mode, int upscale) {
  // Without a second list and table, the shared entry point merges a single plane.
  return vdWarpMergeDispatch(planes, nullptr, weights, inverse_grids, forward_grids, x0, x1, y0, y1,
                             frame_count, table, nullptr, cell_grid, threads, mode, upscale);
}

// Merges one rectangle on the calling thread, with a single transform per frame.
int vdAccumulateWarpedFrames(const _VDGrayImage* planes, _VDGrayImage* const* weights,
                             const _VDRect* rect, const float* forward_cell, const float*,
                             int cell_columns, int cell_rows, int frame_count, int cell_grid,
                             const uint8_t* table) {
  if (!IsJob(planes, forward_cell, frame_count) || !rect ||
      !IsCellLayout(cell_columns, cell_rows, frame_count))
    return kFailed;
  const RecordList<uint8_t> list(planes, frame_count);
  const auto images = WeightsOf(weights, frame_count - 1);
  const Collected<sp::TransformGrid> grids(frame_count, [&](int i) {
    const auto* cells = reinterpret_cast<const sp::Transform*>(forward_cell);
    // `forward_cell` points at the wanted cell in the first frame's layout, and the same cell of
    // the next frame lies a whole layout further on. With 3 x 2 cells, frame 2 uses transform 12.
    return sp::UniformGrid(cells[ptrdiff_t{i} * cell_columns * cell_rows]);
  });
  if (!list || !images || !grids) return kFailed;

  sp::WarpMergeJob job = {.planes = list,
                          .weights = images,
                          .forward_grids = grids,
                          .table = TableOf(table, frame_count),
                          .cell_grid = CellGridOf(cell_grid)};
  if (!job.Prepare(frame_count - 1)) return kDone;
  const vxcam::Plane output = job.planes.output;
  // Both ends of the rectangle are included, hence the - 1. One that lies wholly outside the
  // output becomes empty.
  const _VDRect inside = {std::max(rect->x0, 0), std::max(rect->y0, 0),
                          std::min(rect->x1, output.width - 1),
                          std::min(rect->y1, output.height - 1)};
  // Every cell of a frame's grid holds the same transform, so naming cell 0 is enough.
  sp::vdAccumulateWarpedFrames(job, sp::AreaOf(0, inside));
  return kDone;
}

int warpAllAndMapRawBayerSC(const _VDBayerImage* mosaics, _VDGrayImage* const* weights,
                            const float*, const float* forward_grids, int, int, int, int,
                            int frame_count, const uint8_t*, int threads, int grid_size,
                            int upscale) {
  // Tested before the pointers, so a grid of another size returns 0 even when lists are null.
  if (grid_size != sp::kGridSide) return kDone;
  if (!IsJob(mosaics, forward_grids, frame_count)) return kFailed;
  const RecordList<uint16_t> list(mosaics, frame_count);
  const auto images = WeightsOf(weights, frame_count - 1);
  if (!list || !images) return kFailed;
  sp::warpAllAndMapRawBayer(list, images, GridsOf(forward_grids, frame_count), threads,
                            upscale == 1);
  return kDone;
}

int warpAllAndMapRGB2BayerSC(_VDRGBImage* const* frames, int frame_width, _VDBayerImage* output,
                             _VDGrayImage* const* weights, const float*, const float* forward_grids,
                             int, int, int, int, int frame_count, const uint8_t*, int threads,
                             int grid_size, int upscale) {
  if (grid_size != sp::kGridSide) return kDone;
  if (!IsJob(frames, forward_grids, frame_count) || !output) return kFailed;
  // The width comes in pixels but views count samples. Clamping first keeps the product within an
  // int, and a negative width becomes 0, for which there is no kernel.
  const int row_size = std::clamp(frame_width, 0, INT32_MAX / sp::kRgbChannels) * sp::kRgbChannels;
  // The reference is never read, and need not be there.
  const Collected<sp::DeepPlane> views(frame_count, [&](int i) {
    // The first frame takes the place of the reference, whose own entry is thus not looked at. The
    // list still needs a view there, because its length is the frame count.
    const _VDRGBImage* frame = frames[i == frame_count - 1 ? 0 : i];
    if (!frame || !frames[0]) return sp::DeepPlane();
    // All views take the height of the first frame, so the others must have at least as many rows.
    // A null frame gets an empty view instead, and if the first is null they all do.
    return sp::DeepPlane(static_cast<const uint16_t*>(frame->data), row_size, frames[0]->height);
  });
  const auto images = WeightsOf(weights, frame_count - 1);
  if (!views || !images) return kFailed;
  sp::warpAllAndMapRGB2Bayer({views, ViewOf(*output)}, images, GridsOf(forward_grids, frame_count),
                             threads, upscale == 1);
  return kDone;
}

// Second names.
extern "C" {
// An alias is a second symbol for the same code, so it must have its target's exact signature,
// which decltype ensures. The target has to be defined in this same source file and is named by
// its linker symbol.
[[gnu::alias("vdWarpMergeDispatch")]] decltype(vdWarpMergeDispatch) vdWarpMergePlanes;
// Distinct from the function of this name in the namespace: this one takes the C arguments.
[[gnu::alias("warpAllAndMapRawBayerSC")]] decltype(warpAllAndMapRawBayerSC) warpAllAndMapRawBayer;
[[gnu::alias(
    "warpAllAndMapRGB2BayerSC")]] decltype(warpAllAndMapRGB2BayerSC) warpAllAndMapRGB2Bayer;
}
