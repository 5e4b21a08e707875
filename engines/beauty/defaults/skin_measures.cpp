/*
 * Measures a face's skin in two independent ways. For brightness, a reduced copy of the picture is
 * sampled upright around the face, a skin likeness map is made from it, and luma is summed within
 * the jaw's bounds where the likeness is high enough. For roughness, the middle of the face is
 * resized to a fixed scale, turned into a map of fine contrast, blackened around the eyes and
 * summed up through a histogram.
 */
#include "engines/beauty/defaults/skin_measures.h"

#include "engines/beauty/analysis/skin_map.h"
#include "engines/beauty/context/prepared_image.h"
#include "engines/beauty/geometry/landmarks.h"
#include "engines/beauty/geometry/points.h"
#include "engines/beauty/image/box_filter.h"
#include "engines/beauty/image/extract_plane.h"
#include "engines/beauty/image/histogram.h"
#include "engines/beauty/image/image_copies.h"
#include "engines/beauty/image/nearest_resize.h"
#include "engines/beauty/image/rotated_patch.h"

namespace vxcam::beauty {
namespace {

constexpr int kLumaCopySide = 640;
constexpr int kLeastSkinLikePercent = 35;
constexpr int kFirstJawPoint = 47;

constexpr int64_t kTextureCropSide = 200;
constexpr int kDetailWindow = 21;
constexpr int kAverageWindow = 7;
constexpr int kEyeMargin = 11;

// A face turned upright, in three full planes, with its jaw's bounds in it.
struct UprightFace {
  // Borrows the planes, so the result must not outlive this object.
  FbImage image() const {
    FbImage yuv = {kFbFormatYuv444, planes[0].view().width, planes[0].view().height};
    for (int i = 0; i < 3; ++i) yuv.planes[i] = {planes[i].view().stride, planes[i].view().data};
    return yuv;
  }

  OwnedPlane planes[3];
  FbRect jaw;
};

FbStatus SampleUpright(FbHeap* heap, const FbImage& image, const FbFace& face,
                       UprightFace* upright) {
  OwnedImage copy;
  if (FbStatus status = FbDownscaleToMax(heap, image, kLumaCopySide, &copy)) return status;
  const ScaleQ10 to_copy =
      ScaleQ10::Between({image.width, image.height}, {copy->width, copy->height});
  const int angle = FbRectCentresAngle(face.eyes[0], face.eyes[1], face.roll).angle;

  Landmarks points = LoadLandmarks(face);
  // The two slots after the detected points take the face rectangle's corners, so that the bounds
  // cover rectangle and landmarks alike. The far corner is the last pixel inside, hence the -1.
  points[kDetectedLandmarks] = {face.rect.x, face.rect.y};
  points[kDetectedLandmarks + 1] = {Right(face.rect) - 1, Bottom(face.rect) - 1};
  const FbRect bounds = BoundingBox(std::span(points).first<kDetectedLandmarks + 2>());
  const auto jaw = std::span(points).subspan<kFirstJawPoint, kDetectedLandmarks - kFirstJawPoint>();
  // Rewrites the jaw part of `points`, so the bounds had to be taken first, from the points as
  // they lie in the picture.
  FbRotatePoints(jaw, Centre(bounds), angle, jaw);

  const FbRect box =
      Intersect(FbRectAlignEven(to_copy(bounds), image.format), {0, 0, copy->width, copy->height});
  if (IsEmpty(box)) return kFbNothingDone;
  // Clipped to the box, then moved to its origin: with the box at 100 and the jaw at 130, the jaw
  // starts at 30. The clipping keeps the loops in MeasureSkinLuma inside the planes.
  const FbRect jaw_box = Intersect(to_copy(BoundingBox(jaw)), box);
  upright->jaw = {jaw_box.x - box.x, jaw_box.y - box.y, jaw_box.width, jaw_box.height};
  for (Component component : {Component::kY, Component::kCb, Component::kCr}) {
    const PatchGrid grid = {Centre(box), box.width, box.height, angle};
    if (FbStatus status =
            FbSampleRotatedPlane(component, heap, *copy, grid, &upright->planes[int(component)]))
      return status;
  }
  return kFbOk;
}

// Replaces each sample by the local mean of its distance from its surroundings.
FbStatus ToFineContrast(FbHeap* heap, Plane luma) {
  // The blur goes into a copy because the loop below needs the original samples as well.
  const OwnedPlane blurred = OwnedPlane::CopyOf(heap, luma);
  if (!blurred) return kFbNoMemory;
  if (FbStatus status = FbBoxFilter(heap, blurred.view(), kDetailWindow)) return status;
  for (int y = 0; y < luma.height; ++y) {
    for (int x = 0; x < luma.width; ++x)
      luma.At(x, y) = std::abs(luma.At(x, y) - blurred.view().At(x, y));
  }
  return FbBoxFilter(heap, luma, kAverageWindow);
}

// Contrast below 3 is noise and above 17 an edge; what lies between is texture.
int RoughnessOf(ConstPlane contrast) {
  // 100 pixels all at contrast 4 give a texture of 100; less 73, then times 150 / 100, that is 40.
  // `contrast` must not be empty, since its pixel count is the divisor.
  const Histogram histogram(contrast);
  int64_t texture = 0;
  for (int level = 3; level <= 17; ++level)
    texture += (level - 3) * (histogram.Below(level + 1) - histogram.Below(level));
  const int64_t pixels = histogram.total();
  return int(std::clamp<int64_t>(150 * (texture - 73 * pixels / 100) / pixels, 0, 255));
}

}  // namespace

FbStatus MeasureSkinLuma(FbHeap* heap, const FbImage& image, const FbFace& face, SkinLuma* skin) {
  UprightFace upright;
  if (FbStatus status = SampleUpright(heap, image, face, &upright)) return status;
  const ConstPlane luma = upright.planes[0].view();
  const OwnedPlane likeness = OwnedPlane::Allocate(heap, luma.width, luma.height);
  if (!likeness) return kFbNoMemory;
  if (FbStatus status = FbSkinMapFromRegion(upright.image(), likeness.view())) return status;

  // The percentile is taken over the whole patch, not the jaw alone. Only pixels strictly above it
  // count, so a flat map yields none and the result is kFbNothingDone.
  const int threshold = Histogram(likeness.view()).Percentile(kLeastSkinLikePercent);
  *skin = {};
  for (int y = upright.jaw.y; y < Bottom(upright.jaw); ++y) {
    for (int x = upright.jaw.x; x < Right(upright.jaw); ++x) {
      if (likeness.view().At(x, y) <= threshold) continue;
      skin->sum += luma.At(x, y);
      ++skin->count;
    }
  }
  return skin->count > 0 ? kFbOk : kFbNothingDone;
}

FbStatus MeasureRoughness(FbHeap* heap, const FbImage& image, const FbFace& face, int* roughness) {
  if (!IsSampledFormat(image.format)) return kFbUnsupported;
  // A quarter of the longer side goes from each edge: 400 x 300 leaves 200 x 100, and 400 x 180
  // leaves nothing.
  const int trim = std::max(face.rect.width, face.rect.height) / 4;
  const FbRect middle = FbRectAlignEven({face.rect.x + trim, face.rect.y + trim,
                                         face.rect.width - 2 * trim, face.rect.height - 2 * trim},
                                        image.format);
  if (IsEmpty(middle)) return kFbNothingDone;
  // Brings the longer side to 200, up or down, so that the filter windows cover a like share of
  // large and small faces: 300 x 150 becomes 200 x 100.
  const auto reduced = [&](int side) {
    return int(side * kTextureCropSide / std::max(middle.width, middle.height));
  };
  const FbRect size =
      FbRectAlignEven({0, 0, reduced(middle.width), reduced(middle.height)}, image.format);
  if (IsEmpty(size)) return kFbNothingDone;

  OwnedImage crop;
  const OwnedPlane contrast = OwnedPlane::Allocate(heap, size.width, size.height);
  if (!contrast) return kFbNoMemory;
  if (FbStatus status = crop.Allocate(heap, size.width, size.height, image.format)) return status;
  if (FbStatus status = FbResizeImage({image, 0, 0}, middle, *crop)) return status;
  if (FbStatus status = FbExtractPlane(*crop, Component::kY, contrast.view())) return status;
  if (FbStatus status = ToFineContrast(heap, contrast.view())) return status;

  const ScaleQ10 to_crop =
      ScaleQ10::Between({middle.width, middle.height}, {size.width, size.height});
  for (const FbRect& square : face.eyes) {
    // An empty square would otherwise grow by the margin into a black patch of its own.
    if (IsEmpty(square)) continue;
    const FbRect eye =
        to_crop({square.x - middle.x, square.y - middle.y, square.width, square.height});
    // The margin takes in the ring where the 21-wide window, reaching 10 samples, mixed the eye
    // into its mean. The eyes are painted after the contrast is taken, since black squares in the
    // crop would add edges.
    const FbRect grown = Grow(eye, kEyeMargin, kEyeMargin);
    FbFillRectBlack(GrayImage(contrast.view()), Intersect(grown, size));
  }
  *roughness = RoughnessOf(contrast.view());
  return kFbOk;
}

}  // namespace vxcam::beauty
