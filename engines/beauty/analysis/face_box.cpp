/*
 * Measures how far each face may be reshaped and settles conflicts between neighbours. For a face
 * without a finished box, a skin mask is made once for all faces, turned upright, and read at eye
 * height to find the sides; the corners come from the eye distance alone. Afterwards every box,
 * new or old, is tested against the other faces, since `done` means both measured and free of
 * conflict. The cache must already hold an entry for each face.
 */
#include "engines/beauty/analysis/face_box.h"

#include <optional>

#include "engines/beauty/analysis/face_skin.h"
#include "engines/beauty/context/outcome.h"
#include "engines/beauty/geometry/face_records.h"
#include "engines/beauty/geometry/points.h"
#include "engines/beauty/image/rotated_patch.h"

namespace vxcam::beauty {
namespace {

using Corners = std::array<FbPoint, 4>;

// Clockwise on screen from the top left. The corners are the last pixels inside, so a rectangle 10
// wide at x = 0 has its right corners at 9.
Corners CornersOf(FbRect rect) {
  const int right = Right(rect) - 1;
  const int bottom = Bottom(rect) - 1;
  return {{{rect.x, rect.y}, {right, rect.y}, {right, bottom}, {rect.x, bottom}}};
}

// Holds columns of a patch in one use and signed offsets from the point between the eyes in the
// other, where left is negative.
struct Sides {
  int left;
  int right;
};

// The outermost columns of an upright face that have skin around the height of the eyes.
Sides SkinSides(ConstPlane skin, int eye_row) {
  // In a patch 160 high with the eyes in row 70, the band is rows 50 to 110, and a column counts
  // with more than 10 pixels of skin. The sum is a count because skin is 1 in the mask.
  const int top = std::max(eye_row - skin.height / 8, 0);
  const int bottom = std::min(eye_row + skin.height / 4, skin.height - 1);
  std::optional<Sides> sides;
  for (int x = 0; x < skin.width; ++x) {
    int count = 0;
    for (int y = top; y <= bottom; ++y) count += skin.At(x, y);
    if (count > skin.height / 16) sides = {sides ? sides->left : x, x};
  }
  // Without any such column the whole patch is taken, and the caller's clamp brings it back to a
  // plausible width.
  return sides.value_or(Sides{0, skin.width});
}

// How far the face reaches to either side of the point between its eyes, in pixels of the mask.
// The skin is believed only between 1.5 and 2.2 eye distances.
FbStatus MeasureReach(FbHeap* heap, Plane mask, const FbFace& face, int angle, Sides* reach) {
  const Rotation turn = Rotation::Counterclockwise(angle);
  // The side of an upright box that holds the turned face; a quarter turn simply swaps width and
  // height.
  const auto extent = [turn](int64_t along, int64_t across) {
    return int(RoundShift(std::abs(turn.cos_q16) * along + std::abs(turn.sin_q16) * across, 16));
  };
  const PatchGrid grid = {Centre(face.rect), extent(face.rect.width, face.rect.height),
                          extent(face.rect.height, face.rect.width), angle};
  OwnedPlane upright;
  if (FbStatus status =
          FbSampleRotatedPlane(Component::kY, heap, GrayImage(mask), grid, &upright)) {
    return status;
  }

  const auto in_patch = [&](FbRect eye) {
    // The eyes get the same turn as the patch, then move from the image's origin to the patch's
    // corner.
    const auto [x, y] = FbRotatePoint(Centre(eye), grid.centre, angle);
    return FbPoint{x - grid.centre.x + grid.width / 2, y - grid.centre.y + grid.height / 2};
  };
  const FbPoint eyes[] = {in_patch(face.eyes[0]), in_patch(face.eyes[1])};
  const FbPoint middle = Midpoint(eyes[0], eyes[1]);
  const int nearest = 3 * Distance(eyes[0], eyes[1]) / 2;
  const int farthest = 11 * Distance(eyes[0], eyes[1]) / 5;
  const Sides skin = SkinSides(upright.view(), middle.y);
  // With eyes 40 apart around column 100, the left side is held between 12 and 40. Skin from
  // column 20 is kept, and averaging it with the nearest limit gives (40 + 20) / 2 - 100 = -70.
  // The averaging halves the influence of the mask, so a reach ends between 1.5 and 1.85 eye
  // distances.
  const int left = std::clamp(skin.left, middle.x - farthest, middle.x - nearest);
  const int right = std::clamp(skin.right, middle.x + nearest, middle.x + farthest);
  *reach = {(middle.x - nearest + left) / 2 - middle.x,
            (middle.x + nearest + right) / 2 - middle.x};
  return kFbOk;
}

// Four eye distances wide and somewhat less than five high, turned with the eye line.
Corners BoxCorners(FbRect face, Bearing eye_line) {
  // With eyes 40 apart, a face of 120 by 140 grows by 20 on each side to 160 by 180. A face larger
  // than the target gives negative values and shrinks.
  const int grow_x = (4 * eye_line.distance - face.width) / 2;
  const int grow_y = (5 * eye_line.distance - face.height) / 3;
  Corners corners = CornersOf(Grow(face, grow_x, grow_y));
  for (FbPoint& corner : corners) {
    corner = Rotate(corner, Centre(face), Rotation::Clockwise(eye_line.angle));
  }
  return corners;
}

FbStatus MeasureBox(FbHeap* heap, const PreparedImage& picture, Plane mask, const FbFace& face,
                    FbFaceBoxRecord& box) {
  const Size size = {mask.width, mask.height};
  const FbFace small = ScaledInto(face, ScaleQ10::Between(picture.size, picture.work_size), size);
  // Rounding to the small mask can push a face over its edge; the box is then left as it was.
  if (!FaceFits(small, size)) return kFbNothingDone;
  const Bearing eye_line = FbRectCentresAngle(face.eyes[0], face.eyes[1], face.roll);
  Sides reach = {};
  if (FbStatus status = MeasureReach(heap, mask, small, eye_line.angle, &reach)) return status;
  // The reach was measured in mask pixels and is scaled up here, while the corners come straight
  // from the full-size face. The face's size and centre are kept so that the box can later be
  // fitted to a rectangle that has moved or grown.
  box = {.left_offset = TimesQ10(reach.left, picture.work_to_image().x),
         .right_offset = TimesQ10(reach.right, picture.work_to_image().x),
         .face_width = face.rect.width,
         .face_height = face.rect.height,
         .centre = Centre(face.rect),
         .corners = BoxCorners(face.rect, eye_line),
         .done = true,
         .measured = true};
  return kFbOk;
}

// Tested both ways, so that a face wholly inside the box and a box wholly inside the face are both
// noticed.
bool ReachesInto(const FbFaceBoxRecord& box, FbRect face) {
  const auto in_box = [&](FbPoint point) { return IsInside(point, box); };
  const auto in_face = [&](FbPoint point) { return IsInside(point, {.corners = CornersOf(face)}); };
  return std::ranges::any_of(CornersOf(face), in_box) || std::ranges::any_of(box.corners, in_face);
}

// Of two boxes that touch, the smaller one gives way; with equal areas neither does on this
// ground.
bool TouchesLarger(FbRect bounds, FbRect other) {
  return Touch(bounds, other) && Area(bounds) < Area(other);
}

void WithdrawOverlappingBoxes(Faces faces, Size image, FaceCache& cache) {
  for (const FbFace& face : faces) {
    FbFaceCache& entry = *cache.Find(face.id);
    const FbRect bounds = FbCachedFacePartBounds(cache, face, image);
    const auto conflicts = [&](const FbFace& other) {
      return &other != &face &&
             (ReachesInto(entry.face_box, other.rect) ||
              TouchesLarger(bounds, FbCachedFacePartBounds(cache, other, image)));
    };
    // Takes effect at once: a face withdrawn here has empty bounds when later faces are compared,
    // so it no longer displaces them through its box. The order of the faces therefore matters.
    entry.face_box.done = !IsEmpty(bounds) && std::ranges::none_of(faces, conflicts);
    if (entry.face_box.done) entry.ready |= MaskOf(kFbFaceReshaping);
  }
}

}  // namespace

FbRect FbCachedFacePartBounds(const FaceCache& cache, const FbFace& face, Size image) {
  const FbFaceCache* entry = cache.Find(face.id);
  if (!entry || !entry->face_box.done) return {};
  return Intersect(BoundingBox(FbScaleFaceGeometry(entry->face_box, face.rect).corners),
                   {0, 0, image.width, image.height});
}

FbStatus FbAnalyzeFaceBox(FbHeap* heap, const PreparedImage& picture, Faces faces,
                          FaceCache& cache) {
  Outcome outcome;
  OwnedPlane mask;
  for (const FbFace& face : faces) {
    FbFaceBoxRecord& box = cache.Find(face.id)->face_box;
    // A finished box is not measured again, but it still takes part in the withdrawal below, where
    // a neighbour may cost it its place.
    if (box.done) continue;
    if (!FaceFits(face, picture.size)) {
      outcome.Add(kFbBadArgument);
      continue;
    }
    if (!HasEyes(face)) continue;
    // Put off until a face needs it, as the mask covers the whole picture and serves all faces.
    if (!mask) {
      if (FbStatus status = MaskFaceSkin(heap, picture, faces, &mask)) return status;
    }
    outcome.Add(MeasureBox(heap, picture, mask.view(), face, box));
  }
  WithdrawOverlappingBoxes(faces, picture.size, cache);
  return outcome.status();
}

}  // namespace vxcam::beauty
