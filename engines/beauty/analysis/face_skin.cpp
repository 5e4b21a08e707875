/*
 * Builds a small mask that keeps only the skin patches on which a face's eyes sit. The picture is
 * reduced, classified by colour and freed of specks, and the remaining skin is split into regions.
 * Each face then claims the region between its eyes, and the mask is cleared and redrawn from the
 * claimed regions alone. A region's `candidate` flag changes meaning on the way: first large
 * enough, at the end claimed.
 */
#include "engines/beauty/analysis/face_skin.h"

#include "engines/beauty/context/outcome.h"
#include "engines/beauty/geometry/face_records.h"
#include "engines/beauty/geometry/face_regions.h"
#include "engines/beauty/geometry/points.h"
#include "engines/beauty/geometry/region_fill.h"
#include "engines/beauty/image/dilate.h"
#include "engines/beauty/image/image_copies.h"
#include "engines/beauty/image/jobs.h"

namespace vxcam::beauty {
namespace {

constexpr int kLongerSide = 320;
// Has to stay 1, because the classifier's bool is stored directly as a mask value.
constexpr uint8_t kSkin = 1;
constexpr int kPixelsPerJob = 1 << 13;

// Three straight lines cut a triangle out of the cb-cr plane, and luma bounds exclude very dark
// and very bright pixels. With y = 150, cb = 110 and cr = 150 all tests hold; neutral grey at 128,
// 128 fails the first, as 0 is not below -165.
constexpr bool HasSkinColor(Ycc pixel) {
  const auto [y, cb, cr] = pixel;
  return 49 * (128 - cr) < 33 * (cb - 133) && 22 * (161 - cr) > 58 * (cb - 133) &&
         27 * (cr - 161) < 25 * (cb - 84) && y >= 51 && y <= 219;
}

FbStatus ClassifyPixels(FbHeap* heap, const PreparedImage& picture, OwnedPlane* mask) {
  const int longer = picture.size.longer_side();
  const auto reduce = [&](int64_t side) {
    // A picture of 1280 by 720 becomes 320 by 180; one whose longer side is 320 or less is not
    // enlarged.
    return int(side * std::min(longer, kLongerSide) / longer);
  };
  const FbRect size = FbRectAlignEven(
      {0, 0, reduce(picture.size.width), reduce(picture.size.height)}, picture.image.format);
  OwnedImage small;
  if (FbStatus status = FbDownscaleToSize(heap, picture.image, size.width, size.height, &small)) {
    return status;
  }
  *mask = OwnedPlane::Allocate(heap, small->width, small->height);
  if (!*mask) return kFbNoMemory;
  const YccView colors = YccView::Of(*small);
  const Plane skin = mask->view();
  FbRunRowJobs(skin.height, RowsPerJob(skin.width, kPixelsPerJob), [&](int first, int end, int) {
    for (int y = first; y < end; ++y) {
      for (int x = 0; x < skin.width; ++x) skin.At(x, y) = HasSkinColor(colors.Pixel(x, y));
    }
  });
  return kFbOk;
}

// Background grows into the skin first, which wipes out patches under three pixels across, and
// then the skin grows back. The reverse order would close small holes instead.
FbStatus RemoveSpecks(FbHeap* heap, Plane mask) {
  if (FbStatus status = FbMaskDilate3x3(heap, mask, mask, 0, kSkin)) return status;
  return FbMaskDilate3x3(heap, mask, mask, kSkin, 0);
}

// `point` is relative to the region's box.
bool IsNear(const FbRegion& region, FbPoint point) {
  const ConstPlane labels = region.mask.view();
  const ConstPlane window = labels.Crop(Intersect(CentredOn(point, 5, 5), labels.bounds()));
  // The exact point may miss the skin by a little, so two region pixels in the 5 by 5 window
  // around it are enough.
  int count = 0;
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < window.width; ++x) count += window.At(x, y) != kRegionOutside;
  }
  return count > 1;
}

// Marks the regions that lie between the face's eyes, and dismisses those that only surround it.
void Claim(RegionList& regions, const FbFace& face, Size mask) {
  const FbPoint between_eyes = Midpoint(Centre(face.eyes[0]), Centre(face.eyes[1]));
  for (FbRegion& region : regions) {
    const FbPoint point = {between_eyes.x - region.left, between_eyes.y - region.top};
    // A region already marked is skipped, so a second face cannot undo the claim of the first.
    if (!region.candidate || region.mark || !region.mask.view().Contains(point.x, point.y))
      continue;
    region.candidate = region.mark = IsNear(region, point) && FaceFits(face, mask);
  }
}

}  // namespace

FbStatus MaskFaceSkin(FbHeap* heap, const PreparedImage& picture, Faces faces, OwnedPlane* mask) {
  OwnedPlane owned;
  if (FbStatus status = ClassifyPixels(heap, picture, &owned)) return status;
  const Plane skin = owned.view();
  if (FbStatus status = RemoveSpecks(heap, skin)) return status;
  RegionList regions;
  // Only real errors end the work; a picture without skin goes on and yields the mask of zeros.
  if (FbStatus status = FbLabelRegions(heap, skin, &regions, kSkin); IsError(status)) return status;

  for (FbRegion& region : regions) region.candidate = region.count() > picture.area_scale();
  const Size size = {skin.width, skin.height};
  for (const FbFace& face : faces) {
    Claim(regions, ScaledInto(face, ScaleQ10::Between(picture.size, size), size), size);
  }
  // From here a large region that no face claimed counts for nothing and is not drawn.
  for (FbRegion& region : regions) region.candidate = region.mark;
  FillPlane(skin, 0);
  FbFillRegionLabels(skin, regions, kSkin);
  *mask = std::move(owned);
  return kFbOk;
}

}  // namespace vxcam::beauty
