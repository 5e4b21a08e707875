/*
 * Marks shine in a map with one weight for 4 x 4 pixels, then turns the marks into soft weights.
 * FbBrightSpotDetect allocates the map, compares each face's skin with the brightest level of its
 * smoothed version and lists the faces where something stands out. FbBrightSpotWeightMap must
 * follow on the same BrightSpots: it clears eyes and mouths of the listed faces, spreads the marks
 * in a map of half the size and writes the enlarged result back. Rectangles come in face
 * coordinates, pixels or cells, and have to be scaled before they index a map.
 */
#include "engines/beauty/retouch/skin/bright_spots.h"

#include <numeric>

#include "engines/beauty/geometry/face_regions.h"
#include "engines/beauty/image/box_filter.h"
#include "engines/beauty/image/jobs.h"
#include "engines/beauty/image/level_tables.h"
#include "engines/beauty/image/linear_resize.h"
#include "engines/beauty/image/pointwise.h"

namespace vxcam::beauty {
namespace {

// Caps the threshold: skin above this is marked even where the smoothed skin is brighter still.
constexpr int kAlwaysShine = 230;
constexpr int kCellsPerJob = 1 << 12;

// From the blurred marks to a weight. It stays at 255 from there on.
constexpr uint8_t FbBrightSpotRamp[128] = {
    0,   3,   5,   8,   10,  13,  15,  18,  21,  23,  26,  28,  31,  33,  36,  39,  41,  44,  46,
    49,  51,  54,  56,  59,  61,  64,  66,  69,  71,  74,  76,  79,  81,  84,  86,  89,  91,  94,
    96,  98,  101, 103, 106, 108, 110, 113, 115, 117, 120, 122, 124, 127, 129, 131, 134, 136, 138,
    140, 143, 145, 147, 149, 151, 154, 156, 158, 160, 162, 164, 166, 168, 170, 172, 174, 176, 178,
    180, 182, 184, 186, 188, 190, 192, 194, 196, 197, 199, 201, 203, 204, 206, 208, 210, 211, 213,
    215, 216, 218, 219, 221, 222, 224, 225, 227, 228, 230, 231, 232, 234, 235, 236, 238, 239, 240,
    241, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255};

FbRect TightHead(const FbFace& face, Size space) {
  return FbGrowFaceRectByAngleTight(face, space.width, space.height);
}

// The cells of `map` under a rectangle of pixels.
FbRect CellsOf(FbRect pixels, int cell, ConstPlane map) {
  // Rounding up skips a cell whose corner pixel lies before the rectangle: x = 10 with cells of 4
  // starts at cell 3, pixel 12. The size is rounded up too, so the result can reach a little past
  // the rectangle.
  const auto up = [cell](int value) { return DivideRoundingUp(value, cell); };
  return FbRectClip({up(pixels.x), up(pixels.y), up(pixels.width), up(pixels.height)}, map.width,
                    map.height);
}

int BrightestSkin(ConstPlane mask, ConstPlane luma) {
  uint8_t brightest = 0;
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      brightest = std::max<uint8_t>(brightest, mask.At(x, y) ? luma.At(x, y) : 0);
    }
  }
  // Stays 0 without skin, so the detection counts the skin cells before it asks.
  return brightest;
}

// Returns the number of marks.
int MarkAbove(int threshold, Channel luma, ConstPlane mask, FbRect head, Plane marks) {
  constexpr int kCell = 1 << BrightSpots::kShift;
  const FbRect cells = CellsOf(head, kCell, marks);
  // In bands of rows, each of which reads the picture's rows far apart; each worker counts its own.
  int counts[kWorkerCount] = {};
  // The jobs take separate rows and separate counters, so they need no lock. An odd last row of
  // cells is left out.
  FbRunRowJobs(cells.height & ~1, RowsPerJob(cells.width, kCellsPerJob),
               [&](int first, int end, int worker) {
                 for (int y = cells.y + first; y < cells.y + end; ++y) {
                   for (int x = cells.x; x < Right(cells); ++x) {
                     // Mask cells are twice as wide as marks: mark 5 reads pixel 20 and mask cell
                     // 2, which spans pixels 16 ... 23. Only the corner pixel of the 4 x 4 is
                     // tested, and a level equal to the threshold is not shine.
                     if (!mask.At(x / 2, y / 2) || luma.At(kCell * x, kCell * y) <= threshold)
                       continue;
                     marks.At(x, y) = 255;
                     ++counts[worker];
                   }
                 }
               });
  return std::accumulate(counts, counts + kWorkerCount, 0);
}

void ClearFeatures(const FbFace& face, Size space, Plane marks) {
  const ScaleQ10 scale = ScaleQ10::Between(space, {marks.width, marks.height});
  const auto clear = [&](FbRect rect) { FillWithin(marks, scale(rect), 0); };
  for (const FbRect eye : face.eyes) {
    // An eye that is not inside the face's rectangle is left uncleared. The mouth's place follows
    // from both eyes, which the detection requires of every face it lists.
    if (FbRectInsideRect(eye, face.rect)) clear(eye);
  }
  clear(FbMouthRectFromEyes(space.width, space.height, face.eyes[0], face.eyes[1], face.roll));
}

// In cells of 8 x 8 pixels.
struct Heads {
  FbRect bounds = {};
  // Starts at the maximum so that the first head replaces it.
  int shortest_side = INT32_MAX;
};

Heads MeasureHeads(const RetouchContext& context) {
  const ScaleQ10 scale = context.picture.face_to_image();
  Heads heads;
  for (const FbFaceWork& record : context.faces) {
    // Dividing the scale by the cell leads from face coordinates to cells in one step: a scale of
    // 2048, or two pixels to a unit, becomes 256, and a head 400 wide covers 100 cells.
    const FbRect head = FbRectScale(TightHead(record.face, context.picture.face_size),
                                    scale.x / kSpotCell, scale.y / kSpotCell);
    heads.bounds = IsEmpty(heads.bounds) ? head : Union(heads.bounds, head);
    heads.shortest_side = std::min({heads.shortest_side, head.width, head.height});
  }
  // Leaves room around the heads for the marks to spread into.
  heads.bounds = Grow(heads.bounds, heads.shortest_side / 4, heads.shortest_side / 4);
  return heads;
}

// A cell of `half` is marked when any of its four is.
void HalveMarks(ConstPlane marks, FbRect area, Plane half) {
  for (int y = area.y; y < Bottom(area); ++y) {
    const uint8_t* above = marks.Row(2 * y);
    // With an odd height or width the last row or column has no partner and is paired with itself.
    const uint8_t* below = marks.ClampedRow(2 * y + 1);
    for (int x = area.x; x < Right(area); ++x) {
      const int right = std::min(2 * x + 1, marks.width - 1);
      half.At(x, y) = above[2 * x] | above[right] | below[2 * x] | below[right];
    }
  }
}

// Clusters of marks grow and get a halo; lone ones vanish.
FbStatus SpreadMarks(FbHeap* heap, Plane marks, FbRect area, int face_side, int level) {
  if (FbStatus status = FbBoxFilter(heap, marks, area, face_side / 30)) return status;
  // Where the window covers 25 cells, one mark averages 10 and is dropped, while two give 20 and
  // fill each cell whose window holds both.
  TransformPlane(marks.Crop(area), [](int share) { return share > 16 ? 255 : 0; });

  // Blurred as a copy, since the hard marks are still needed for the maximum below.
  const OwnedPlane halo = OwnedPlane::CopyOf(heap, marks);
  if (!halo) return kFbNoMemory;
  if (FbStatus status = FbBoxFilter(heap, halo.view(), area, face_side / 8)) return status;
  // A level of 255 gives 3072, or 0.75, so a full mark comes to 191.
  const int strength_q12 = level * 4096 / 340;
  // The maximum keeps the clusters at full weight while the halo fills in around them. The index
  // stops at 127, the ramp's last entry.
  CombinePlanes(marks.Crop(area), halo.view().Crop(area), [=](uint8_t mark, int blurred) {
    return RoundShift(std::max(mark, FbBrightSpotRamp[std::min(blurred, 127)]) * strength_q12, 12);
  });
  // Softens the steps that the hard marks leave against their halo.
  return FbBoxFilter(heap, marks, area, std::max(face_side / 24, 2));
}

}  // namespace

FbStatus FbBrightSpotDetect(const RetouchContext& context, const SpotSkin& skin,
                            ConstPlane smoothed_luma, BrightSpots* spots) {
  constexpr int kCell = 1 << BrightSpots::kShift;
  const PreparedImage& picture = context.picture;
  const Size space = picture.face_size;
  spots->weights = OwnedPlane::Filled(context.heap, DivideRoundingUp(picture.size.width, kCell),
                                      DivideRoundingUp(picture.size.height, kCell), 0);
  // Room for every face; faces without shine take no slot, so `count` can stay below the size.
  spots->slots = HeapArray<ShinyFace>::Allocate(context.heap, context.faces.size());
  if (!spots->weights || !spots->slots) return kFbNoMemory;

  const ConstPlane mask = skin.mask.view();
  for (int i = 0; i < std::ssize(context.faces); ++i) {
    const FbFace& face = context.faces[i].face;
    if (!HasEyes(face)) continue;
    const FbRect head = TightHead(face, space);
    const FbRect pixels = picture.face_to_image()(head);
    const FbRect cells = CellsOf(pixels, kSpotCell, mask);
    const int skin_cells = CountSamples(mask.Crop(cells), [](int value) { return value != 0; });
    if (skin_cells == 0) continue;
    const int brightest = BrightestSkin(mask.Crop(cells), smoothed_luma.Crop(cells));
    // The threshold comes from smoothed luma but is held against the picture's own, so what stands
    // out is what the smoothing had levelled, or what passes the cap.
    const int marks = MarkAbove(std::min(brightest, kAlwaysShine), picture.ycc.y, mask, pixels,
                                spots->weights.view());
    if (marks == 0) continue;

    const auto margin = EdgeOffsets::Grow(face.rect.width / 4, face.rect.width / 4);
    // Much shine takes the wider window. A skin cell holds four marks, so 1000 skin cells tip over
    // at 21 marks of 4000, about half a percent; a face 320 long then gets 20 instead of 10.
    const int blur = LongerSide(face.rect) / (marks > skin_cells / 50 ? 16 : 32);
    // The pointer leads into the context, whose faces must outlive the spots. The means go by the
    // face's place in the context, not by its slot.
    spots->slots[spots->count++] = {&face,
                                    FbOffsetClipRect(head, margin, space.width, space.height),
                                    skin.means[i], brightest, blur};
  }
  return kFbOk;
}

FbStatus FbBrightSpotWeightMap(const RetouchContext& context, const BrightSpots& spots) {
  const Plane weights = spots.weights.view();
  // Comes before the spreading, which would carry marks on eyes and mouths onto the skin around
  // them.
  for (const ShinyFace& shiny : spots.faces())
    ClearFeatures(*shiny.face, context.picture.face_size, weights);

  const OwnedPlane half = OwnedPlane::Filled(context.heap, DivideRoundingUp(weights.width, 2),
                                             DivideRoundingUp(weights.height, 2), 0);
  if (!half) return kFbNoMemory;
  const Heads heads = MeasureHeads(context);
  const FbRect area = Intersect(heads.bounds, half.view().bounds());
  HalveMarks(weights, area, half.view());
  if (FbStatus status = SpreadMarks(context.heap, half.view(), area, heads.shortest_side,
                                    context.settings.level(kFbSpotRemoval))) {
    return status;
  }
  // Overwrites the whole map. Outside `area` the half-size map is still 0, so marks there vanish
  // as well.
  FbResizeGrayBilinear(half.view(), weights);
  return kFbOk;
}

}  // namespace vxcam::beauty
