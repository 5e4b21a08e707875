/*
 * Splits the skin mask into connected regions, links them to faces and lists their boxes in face
 * coordinates. FindSkinRegions tidies the mask, labels it, drops small regions and, as a rule,
 * those away from the faces, and redraws the mask from the rest. Only then are overlapping boxes
 * merged and described. The mask is both input and output, so a copy from before the tidying is
 * kept to tell which skin was lost on the way.
 */
#include "engines/beauty/retouch/skin/skin_regions.h"

#include "engines/beauty/context/faces.h"
#include "engines/beauty/geometry/region_fill.h"
#include "engines/beauty/image/dilate.h"
#include "engines/beauty/image/pointwise.h"
#include "engines/common/numeric.h"

namespace vxcam::beauty {
namespace {

constexpr int kLeastSkinPixels = 5;

// Where a face's skin may be, in the map: twice as long as the face and half as wide again.
FbRect Surroundings(const FbFaceWork& record, ConstPlane map) {
  const auto [x, y, w, h] = record.work_rect;
  const bool on_its_side = IsSideways(OrientationOf(record.face.roll));
  // An upright face of 200 by 200 at (100, 200) gives left 50, top 100, width 300 and height 400.
  // For a face on its side the two shares change places.
  const int left = std::max(x - (on_its_side ? w / 2 : w / 4), 0);
  const int top = std::max(y - (on_its_side ? h / 4 : h / 2), 0);
  return {left, top, std::min(w + (on_its_side ? w : w / 2), map.width - 1 - left),
          std::min(h + (on_its_side ? h / 2 : h), map.height - 1 - top)};
}

// Closes the gaps in scarce skin, and cuts the bridges to the background where there is plenty.
FbStatus Tidy(const RetouchContext& context, const SkinMask& mask, int skin_pixels) {
  const Plane map = mask.map.view();
  const auto grow = [&] { return FbMaskDilate3x3(context.heap, map, map, kSkin, kNotSkin); };
  const auto shrink = [&] { return FbMaskDilate3x3(context.heap, map, map, kNotSkin, kSkin); };
  if (context.settings.smoothing.broad) {  // an opening: specks and thin bridges go
    // Shrinking has to come first; the other way round would close gaps instead of removing
    // specks.
    const FbStatus status = shrink();
    return status ? status : grow();
  }
  const FbFaceWork* largest = context.LargestFace();
  if (!largest) return shrink();
  // In 1024ths of the largest face's surroundings: 2048 is twice their area, 205 about a fifth.
  // With surroundings of 120000 pixels, skin is scarce below 24023, or below 240000 under the wide
  // tolerance.
  const int scarce_q10 = mask.tolerance == SkinTolerance::kWide ? 2048 : 205;
  if (skin_pixels < RoundShift(scarce_q10 * Area(Surroundings(*largest, map)), 10)) return grow();
  const Size space = context.picture.face_size;
  // Plenty of skin is trimmed only when the face takes over an eighth of the picture: in a space
  // of 1280 by 720, more than 115200 pixels. Otherwise the map stays as it is.
  return Area(largest->face.rect) > int64_t{space.width} * space.height / 8 ? shrink() : kFbOk;
}

void MatchWithFaces(const RetouchContext& context, ConstPlane map, FbRegion& region) {
  for (int i = 0; i < std::ssize(context.faces); ++i) {
    const FbRect near = Surroundings(context.faces[i], map);
    const int overlap = int(
        std::ranges::count_if(region.points, [&](FbPoint point) { return Contains(near, point); }));
    // On a tie the earlier face keeps the region.
    if (overlap <= region.overlap_count) continue;
    region.overlap_count = overlap;
    region.best_face = i;
  }
  if (!context.faces.empty() && !context.settings.smoothing.every_region) {
    region.candidate = region.overlap_count > 0;
  }
}

// Only the box and the match with a face grow; the points and the mask no longer fit them.
void Absorb(FbRegion& region, FbRegion& other) {
  region.left = std::min(region.left, other.left);
  region.top = std::min(region.top, other.top);
  region.right = std::max(region.right, other.right);
  region.bottom = std::max(region.bottom, other.bottom);
  // Overlaps with the same face add up, 300 and 200 to 500. Between different faces the larger
  // overlap decides, and the smaller is forgotten.
  if (region.best_face == other.best_face) {
    region.overlap_count += other.overlap_count;
  } else if (other.overlap_count > region.overlap_count) {
    region.overlap_count = other.overlap_count;
    region.best_face = other.best_face;
  }
  // Keeps the absorbed region from being merged again or listed.
  other.candidate = false;
}

void MergeOverlapping(const RegionList& regions) {
  for (FbRegion& region : regions) {
    for (FbRegion& other : regions) {
      // Without the first test a region would absorb itself and lose its own mark. A box that has
      // grown is compared at its new size with the regions that follow.
      if (&region != &other && region.candidate && other.candidate &&
          !IsEmpty(Intersect(region.box(), other.box()))) {
        Absorb(region, other);
      }
    }
  }
}

SkinRegion Describe(const RetouchContext& context, ScaleQ10 to_face, const FbRegion& region) {
  // The remaining fields start out as false and empty, which is how a region too far from its face
  // is returned.
  SkinRegion skin = {to_face(region.box())};
  if (context.faces.empty()) {
    skin.belongs_to_face = !context.settings.smoothing.every_region;
  } else if (region.overlap_count > region.count() / 16) {
    // Reached when more than a sixteenth of the region's pixels lie near the face: over 100 of
    // 1600.
    const FbFace& face = context.faces[region.best_face].face;
    skin.belongs_to_face = true;
    skin.features = {{face.eyes[0], face.eyes[1]}, face.mouth};
  }
  return skin;
}

// Faces and regions share the capacity, unless the faces alone fill it.
FbStatus List(const RetouchContext& context, const SkinMask& mask, const RegionList& labelled,
              SkinRegions* regions) {
  const int faces = int(context.faces.size());
  // Three faces leave room for 97 regions; 100 faces or more leave the full 100. Regions beyond
  // that are left out in the order of the labels.
  const int room = SkinRegions::kCapacity - (faces < SkinRegions::kCapacity ? faces : 0);
  regions->slots = HeapArray<SkinRegion>::Allocate(context.heap, room);
  if (!regions->slots) return kFbNoMemory;
  const ScaleQ10 to_face = mask.MapToFace(context.picture.face_size);
  for (const FbRegion& region : labelled) {
    if (region.candidate && regions->count < room)
      regions->slots[regions->count++] = Describe(context, to_face, region);
  }
  return kFbOk;
}

}  // namespace

FbStatus FindSkinRegions(const RetouchContext& context, SkinMask& mask, SkinRegions* regions) {
  const Plane map = mask.map.view();
  const int skin_pixels = CountSamples(map, [](int value) { return value == kSkin; });
  if (skin_pixels < kLeastSkinPixels) return kFbNothingDone;
  // Taken before Tidy, which changes the map in place.
  const OwnedPlane untidied = OwnedPlane::CopyOf(context.heap, map);
  if (!untidied) return kFbNoMemory;

  RegionList labelled;
  if (FbStatus status = Tidy(context, mask, skin_pixels)) return status;
  if (FbStatus status = FbLabelRegions(context.heap, map, &labelled, kSkin)) return status;
  if (FbStatus status = FbRegionsMarkLarge(&labelled, context.picture.area_scale())) return status;
  for (FbRegion& region : labelled) {
    if (region.candidate) MatchWithFaces(context, map, region);
  }

  FillPlane(map, kNotSkin);
  // If nothing is drawn, the map stays cleared to kNotSkin.
  if (FbFillRegionLabels(map, labelled, kSkin) == 0) return kFbNothingDone;
  if (FbStatus status = FbMaskDilate(context.heap, map, map, 2, kNotSkin, kSkin)) return status;
  // Only what was kSkin before the tidying returns as doubtful; pixels that were already doubtful
  // end as kNotSkin unless a region covers them.
  CombinePlanes(map, untidied.view(), [](uint8_t core, uint8_t before) {
    return core == kNotSkin && before == kSkin ? kDoubtfulSkin : core;
  });
  // Merging waits until the map is redrawn, because Absorb clears the mark of regions whose pixels
  // are still skin.
  MergeOverlapping(labelled);
  return List(context, mask, labelled, regions);
}

}  // namespace vxcam::beauty
