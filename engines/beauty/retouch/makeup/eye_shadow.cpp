// Eye shadow: three layers of colour, each under a template that is warped into a mask.
#include "engines/beauty/analysis/lip_mask.h"
#include "engines/beauty/geometry/face_regions.h"
#include "engines/beauty/image/color_blend.h"
#include "engines/beauty/image/pointwise.h"
#include "engines/beauty/retouch/makeup/each_face.h"
#include "engines/beauty/retouch/makeup/stages.h"
#include "engines/beauty/retouch/makeup/template_warp.h"
#include "platform/trace.h"

namespace vxcam::beauty {
namespace {

constexpr int kLayers = 3;
// White at full strength: warped onto a mask of zeros, it leaves the template's own coverage there
// as the weight for the blend.
constexpr Ink kMaskInk = {255, kOneQ8};

// The last style is three shades of the first colour.
constexpr int kShadedStyle = 4;
// These replace luma alone; in the shaded style all layers take their chroma from the first
// colour.
constexpr uint8_t kShades[kLayers] = {250, 175, 125};

// The tables hold colour and strength and serve both eyes; the shapes differ by eye.
struct Layer {
  YccTables tables;
  FbTemplateRecord shapes[2];  // by eye
};

FbStatus SetUpLayer(const RetouchContext& context, int index, Layer& layer) {
  const int style = context.settings.eye_shadow_style;
  const auto& colors = context.settings.eye_shadow_colors;
  const Ycc color =
      style == kShadedStyle ? Ycc{kShades[index], colors[0].cb, colors[0].cr} : colors[index];
  // Level 255 becomes 4096, the full weight in Q12, and level 128 becomes 2056.
  const int weight_q12 = context.settings.level(kFbEyeShadow) * 4096 / 255;
  layer.tables = {FbLevelMixTable(weight_q12, color.y), FbLevelMixTable(weight_q12, color.cb),
                  FbLevelMixTable(weight_q12, color.cr)};
  Outcome outcome;
  for (const Eye eye : kBothEyes) {
    // The list holds three layers per style in a row: style 2, layer 1 is entry (2 - 1) * 3 + 1 =
    // 4.
    outcome.Add(
        FbEyeShadowSetup(context.heap, layer.shapes[int(eye)], (style - 1) * kLayers + index, eye));
  }
  return outcome.status();
}

// The longer of the two axis distances between the corners, so that it also holds for a face lying
// sideways: corners at (10, 40) and (70, 60) give 60. The left eye stands for both.
int EyeLength(const Landmarks& landmarks) {
  const FbPoint left = landmarks[SlotsOf(Eye::kLeft).left_corner()];
  const FbPoint right = landmarks[SlotsOf(Eye::kLeft).right_corner()];
  return std::max(std::abs(left.x - right.x), std::abs(left.y - right.y));
}

// One face's mask, which is all 0 between two coats.
struct ShadowMask {
  // Lays one coat: the template is warped into the mask, the colour is blended under it, and the
  // part that was drawn is cleared for the next coat. Clearing comes before the blend's status is
  // returned. After a failed warp the mask is not cleared, so the caller must stop using it, as
  // ShadeLids does.
  FbStatus Apply(const FbTemplateRecord& shape, const YccTables& tables,
                 const FbImage& image) const {
    if (FbStatus status = FbTemplateWarp(GrayImage(plane), shape, points, kMaskInk)) return status;
    const FbRect drawn = FbLandmarkBounds(plane.width, plane.height, shape.mesh.slots, points);
    // From mask pixels to image pixels: with a step of 4, a rectangle at (10, 20) of 30 x 12
    // becomes one at (40, 80) of 120 x 48.
    const FbRect pixels = Even(FbRectScale(drawn, step * kOneQ10, step * kOneQ10));
    const FbStatus status = FbColorBlend(image, pixels, tables, plane);
    FillWithin(plane, drawn, 0);
    return status;
  }

  Plane plane;
  int step;          // image pixels per mask pixel
  Landmarks points;  // in mask pixels
};

FbStatus ShadeLids(const RetouchContext& context, std::span<const Layer> layers,
                   const Landmarks& landmarks) {
  const Size size = context.picture.size;
  const int step = MakeupMaskStep(EyeLength(landmarks), size);
  const OwnedPlane plane =
      OwnedPlane::Filled(context.heap, size.width / step, size.height / step, 0);
  if (!plane) return kFbNoMemory;
  ShadowMask mask = {plane.view(), step, landmarks};
  // Scales the mask's own copy, so the face's landmarks stay in image pixels. The mesh is placed
  // afterwards and is therefore in mask pixels too.
  for (FbPoint& point : mask.points) point = {point.x / step, point.y / step};
  PlaceMeshOnFace(MeshKind::kShadow, mask.points);

  for (const Eye eye : kBothEyes) {
    // The coats go onto the same picture one after another, so a later layer tints what the
    // earlier ones left, and their order shows.
    for (const Layer& layer : layers) {
      if (FbStatus status = mask.Apply(layer.shapes[int(eye)], layer.tables, context.picture.image))
        return status;
    }
  }
  return kFbOk;
}

}  // namespace

FbStatus FbEyeShadow(const RetouchContext& context) {
  const TraceScope trace(__func__);
  if (!AnyFaceTakesMakeup(context)) return kFbNothingDone;
  Layer layers[kLayers];
  // The templates are set up once for all faces, and a failure here leaves the picture untouched.
  for (int i = 0; i < kLayers; ++i) {
    if (FbStatus status = SetUpLayer(context, i, layers[i])) return status;
  }
  return PaintFaces(
      context, [&](const Landmarks& landmarks) { return ShadeLids(context, layers, landmarks); });
}

}  // namespace vxcam::beauty
