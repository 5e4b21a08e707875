// Spot removal: shine is pulled down to a blurred, dimmed copy of the face and gets its colour
// back.
#include "engines/beauty/image/box_filter.h"
#include "engines/beauty/image/cell_blend.h"
#include "engines/beauty/image/extract_plane.h"
#include "engines/beauty/retouch/skin/bent_curve.h"
#include "engines/beauty/retouch/skin/bright_spots.h"
#include "engines/beauty/retouch/skin/merge_touching.h"
#include "engines/beauty/retouch/skin/stages.h"
#include "engines/beauty/retouch/skin/work_image.h"
#include "platform/trace.h"

namespace vxcam::beauty {
namespace {

constexpr int kShift = BrightSpots::kShift;

// Curves for the blurred copy, by the face's brightest skin. A very bright face takes none.
struct Remap {
  // Luma and Cr have their own thresholds, so one face can mix the two kinds: a brightest value of
  // 190 takes the bright curve for luma but still the dim one for Cr. From 225 up both get the
  // identity.
  const ByteTable& For(int brightest) const {
    return brightest < bright_from ? dim : brightest < 225 ? bright : kIdentityTable;
  }

  int bright_from;
  ByteTable dim;
  ByteTable bright;
};

constexpr struct {
  Remap luma;
  Remap cr;
} FbBrightSpotTables = {
    {184, BentCurve({{100, 0}, {128, -5}, {192, -21}, {224, -34}, {255, -49}}),
     BentCurve({{100, 0}, {128, -3}, {192, -12}, {224, -20}, {255, -31}})},
    {200, BentCurve({{0, 0}, {16, -5}, {64, -14}, {128, 0}, {192, 14}, {255, 0}}),
     BentCurve({{0, 0}, {16, -7}, {64, -20}, {128, 0}, {192, 20}, {255, 0}})},
};

// A blurred copy of one channel, with a sample for every 4 x 4 of its own.
class BlurredChannel {
 public:
  FbStatus Make(FbHeap* heap, Channel channel, FbRect pixels, int side, const ByteTable& curve) {
    const CellSize cell = {kShift + channel.shift_x, kShift + channel.shift_y};
    // A rectangle narrower or lower than one cell still gets one sample.
    samples_ = OwnedPlane::Allocate(heap, std::max(pixels.width >> cell.shift_x, 1),
                                    std::max(pixels.height >> cell.shift_y, 1));
    if (!samples_) return kFbNoMemory;
    map_ = {samples_.view(), cell, {pixels.x, pixels.y}};
    SampleChannel(channel, map_.origin, 1 << cell.shift_x, 1 << cell.shift_y, samples_.view());
    // The curve must follow the blur, so that it remaps the averaged level and not the single
    // highlights. Both work in place on the plane that map_ already views, so the map is good only
    // while this object lives.
    if (FbStatus status = FbBoxFilter(heap, samples_.view(), side)) return status;
    ApplyTable(curve, samples_.view());
    return kFbOk;
  }

  const CellMap& map() const { return map_; }

 private:
  OwnedPlane samples_;
  CellMap map_ = {};
};

void Darken(CellRun run) {
  for (int i = 0; i < run.count; ++i) {
    const uint8_t luma = run.samples[i];
    const uint8_t weight = run.weights[i];
    // The weights add up to 255 but the shift divides by 256, so the result leans dark: luma 200
    // at weight 0 would come out as 199. The test for a weight above 0 below keeps such pixels
    // exact. The sum is at most 65025 and fits 16 bits.
    const uint8_t dimmed = uint16_t(run.values[i] * weight + luma * (255 - weight)) >> 8;
    run.samples[i] = ((weight > 0) & (run.values[i] < luma)) ? dimmed : luma;
  }
}

// Rounds to nearest: a step down in both Cb and Cr would show as a green halo.
void Recolor(CellRun run, uint8_t reference) {
  for (int i = 0; i < run.count; ++i) {
    const uint8_t target = (run.values[i] + reference) / 2;
    const uint8_t weight = run.weights[i];
    // Here the weights add up to kOneQ8, so weight 0 gives the sample back unchanged and needs no
    // test. With a blurred value of 120 and a reference of 110 the target is 115; at weight 128 a
    // sample of 125 becomes 120.
    run.samples[i] = uint16_t(target * weight + run.samples[i] * (kOneQ8 - weight) + 128) >> 8;
  }
}

// Luma only falls. Chroma heads for halfway between the blurred copy and the skin's `reference`.
void FbCellBlendDarken(Component component, const FbImage& image, const CellMap& values,
                       const CellMap& weights, FbRect pixels, uint8_t reference) {
  // Both maps have the same type, and BlendCells takes the weights first while this function takes
  // the values first; the compiler would not notice a swap.
  BlendCells(ComponentOf(image, component), pixels, weights, values, [=](CellRun run) {
    component == Component::kY ? Darken(run) : Recolor(run, reference);
  });
}

FbStatus ReduceShine(const RetouchContext& context, const ShinyFace& shiny, ConstPlane weights) {
  const PreparedImage& picture = context.picture;
  const FbRect exact = picture.face_to_image()(shiny.rect);
  const auto align = [](int value) { return AlignUp(value, 1 << kShift); };
  // The origin is rounded up to whole cells as well as the size, so that the samples of the
  // blurred copies start on the same grid as the weights.
  const FbRect pixels = {align(exact.x), align(exact.y), align(exact.width), align(exact.height)};
  // Converts the blur from face space to cells of the weight plane: 240 cells across a face space
  // of 480 turn a blur of 20 into a side of 10. Chroma takes half, 5, because a sample of a
  // subsampled channel covers twice the pixels.
  const int side = std::max(weights.width * shiny.blur / picture.face_size.width, 3);
  const int chroma_side = std::max(side / 2, 3);

  FbHeap* const heap = context.heap;
  const ByteTable& luma_curve = FbBrightSpotTables.luma.For(shiny.brightest);
  const ByteTable& cr_curve = FbBrightSpotTables.cr.For(shiny.brightest);
  BlurredChannel y, cb, cr;
  // All three copies are made before the first blend, so a failure here leaves this face as it
  // was; faces reduced earlier keep their change.
  if (FbStatus status = y.Make(heap, picture.ycc.y, pixels, side, luma_curve)) return status;
  if (FbStatus status = cb.Make(heap, picture.ycc.cb, pixels, chroma_side, kIdentityTable))
    return status;
  if (FbStatus status = cr.Make(heap, picture.ycc.cr, pixels, chroma_side, cr_curve)) return status;

  const CellMap weight_map = {weights, {kShift, kShift}};
  // The reference of 0 is a filler, since Darken does not take one.
  FbCellBlendDarken(Component::kY, picture.image, y.map(), weight_map, pixels, 0);
  FbCellBlendDarken(Component::kCb, picture.image, cb.map(), weight_map, pixels, shiny.skin.cb);
  FbCellBlendDarken(Component::kCr, picture.image, cr.map(), weight_map, pixels, shiny.skin.cr);
  return kFbOk;
}

FbStatus FbBrightSpotReduce(const RetouchContext& context, const BrightSpots& spots) {
  // Each pass samples the picture that earlier passes have changed, so a pixel inside two
  // rectangles would be pulled down twice. That is why the faces go through MergeTouching first.
  for (const ShinyFace& shiny : MergeTouching(spots.faces())) {
    if (FbStatus status = ReduceShine(context, shiny, spots.weights.view())) return status;
  }
  return kFbOk;
}

// Of the faces with eyes, in pixels.
int ShortestFaceSide(const RetouchContext& context) {
  int side = context.picture.size.longer_side();
  for (const FbFaceWork& record : context.faces) {
    const FbRect rect = context.picture.face_to_image()(record.face.rect);
    if (HasEyes(record.face)) side = std::min({side, rect.width, rect.height});
  }
  return side;
}

FbStatus FindShine(const RetouchContext& context, BrightSpots* spots) {
  OwnedImage work;
  SpotSkin skin;
  if (FbStatus status = MakeWorkImage(context, &work)) return status;
  if (FbStatus status = FbSpotSkinMask(context, *work, &skin)) return status;

  const OwnedPlane luma =
      OwnedPlane::Allocate(context.heap, skin.mask.view().width, skin.mask.view().height);
  if (!luma) return kFbNoMemory;
  // One sample for each cell of the skin mask, taken from the full picture and not the work image,
  // so that luma and mask share their coordinates in the detector.
  SampleChannel(context.picture.ycc.y, {0, 0}, kSpotCell, kSpotCell, luma.view());
  if (FbStatus status = FbBoxFilter(context.heap, luma.view(), ShortestFaceSide(context) / 48))
    return status;
  return FbBrightSpotDetect(context, skin, luma.view(), spots);
}

}  // namespace

FbStatus FbSpotStage(const RetouchContext& context) {
  const TraceScope trace(__func__);
  // Without a face that has eyes the stage reports that nothing was done; with one but no shine
  // found, it reports success below. The weight map has to be made before the reduction, which
  // reads spots.weights.
  if (std::ranges::none_of(context.faces, HasEyes, &FbFaceWork::face)) return kFbNothingDone;
  BrightSpots spots;
  if (FbStatus status = FindShine(context, &spots)) return status;
  if (spots.count == 0) return kFbOk;
  if (FbStatus status = FbBrightSpotWeightMap(context, spots)) return status;
  return FbBrightSpotReduce(context, spots);
}

}  // namespace vxcam::beauty
