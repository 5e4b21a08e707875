// Skin tone: three curves, applied as far as a map at an eighth of the resolution says skin.
#include "engines/beauty/geometry/face_records.h"
#include "engines/beauty/geometry/face_regions.h"
#include "engines/beauty/geometry/points.h"
#include "engines/beauty/image/box_filter.h"
#include "engines/beauty/image/cell_blend.h"
#include "engines/beauty/image/level_tables.h"
#include "engines/beauty/image/pointwise.h"
#include "engines/beauty/retouch/skin/skin_tone_curves.h"
#include "engines/beauty/retouch/skin/stages.h"
#include "engines/beauty/retouch/skin/work_image.h"
#include "platform/trace.h"

namespace vxcam::beauty {
namespace {

// One map pixel stands for 8 by 8 pixels of the picture.
constexpr int kMapShift = 3;

// A face that fills much of the picture comes with neck and shoulders, which must match it.
bool TonesAllSkin(const RetouchContext& context) {
  const bool asked = context.settings.skin_tone_area_mode == kToneOfAllSkin;
  const FbFaceWork* longest = context.LongestFace();
  if (!longest) return asked;
  const bool tints = SkinToneMode(context.settings.skin_tone_curve_mode) == SkinToneMode::kTint;
  const int picture_side = context.picture.face_size.longer_side();
  // Tinting is not spread to all skin on request alone, but a large face overrides that. With a
  // picture side of 1280, a face 493 long gives 12800 / 493 = 25 and passes; 492 gives 26 and does
  // not.
  return (asked && !tints) || 10 * picture_side / LongerSide(longest->face.rect) < 26;
}

// Turns the likelihood of skin into the weight of the curves.
class ToneArea {
 public:
  ToneArea(const RetouchContext& context, Plane map)
      : context_(context),
        map_(map),
        space_(context.picture.face_size),
        to_map_(ScaleQ10::Between(space_, {map.width, map.height})),
        area_(OwnedPlane::Allocate(context.heap, map.width, map.height)) {
    const FbFaceWork* longest = context.LongestFace();
    // Without a face, a fifth of the picture's longer side stands in, so that the blur windows
    // still have a scale.
    const int side = longest ? LongerSide(longest->face.rect) : space_.longer_side() / 5;
    // A map 160 wide, a face space of 1280 and a face 400 long give 50 map pixels.
    face_side_ = int(int64_t{map.width} * side / space_.width);
  }

  FbStatus Shape() const {
    // The constructor cannot report a failed allocation, so it is checked here, before any step
    // uses `area_`.
    if (!area_) return kFbNoMemory;
    if (FbStatus status = FbBoxFilter(context_.heap, map_, Window(12))) return status;
    if (FbStatus status = FbBoxFilter(context_.heap, map_, face_side_ / 16)) return status;
    if (TonesAllSkin(context_)) {
      const FbStatus status = SoftenBeyondFaces();
      return status ? status : SpareOtherFaces();
    }
    // With no face KeepToFaces would multiply the map by an area of zeros and wipe it out, so it
    // is only blurred once more.
    return context_.faces.empty() ? FbBoxFilter(context_.heap, map_, Window(8)) : KeepToFaces();
  }

 private:
  int Window(int parts_of_face) const { return std::max(face_side_ / parts_of_face, 3); }

  FbStatus SoftenBeyondFaces() const {
    const Plane area = area_.view();
    // Here the area steers the blur and not the tone: 255 beyond the faces, 0 inside them, where
    // the map should keep its detail.
    FillPlane(area, 255);
    const int factor = RatioQ10(LongerSide(area.bounds()), space_.longer_side());
    for (const FbFaceWork& record : context_.faces) {
      const auto [x, y, w, h] = FbRectScale(record.face.rect, factor, factor);
      // A face of 60 by 80 keeps an interior 40 wide and 74 high, starting 10 in from the left;
      // the cheeks' borders and the chin are left to the blur.
      const FbRect interior = {x + w / 6, y, w - w / 3, h - (w - w / 3) / 6};
      FillWithin(area, interior, 0);
    }
    // Blurring the steering area first avoids a visible step where the softened part of the map
    // begins.
    if (FbStatus status = FbBoxFilterRepeat(context_.heap, area, Window(8), 2)) return status;
    return FbBoxFilterWeighted(context_.heap, map_, Window(8), area);
  }

  // The faces that were analysed but are not in this call get their own, with their own settings.
  FbStatus SpareOtherFaces() const {
    constexpr int kMargin = 3;
    FillPlane(area_.view(), 255);
    for (const FbFaceCache& entry : context_.analyses) {
      const auto is_it = [&](const FbFaceWork& record) { return record.face.id == entry.face.id; };
      // Faces in this call are not cut out, and when the call has no faces at all, nothing is.
      if (context_.faces.empty() || std::ranges::any_of(context_.faces, is_it)) continue;
      FbFace face = FbCopyScaledFace(entry.face, to_map_);
      // The margin is in map pixels, so about 24 pixels of the picture on a side are spared as
      // well.
      face.rect = Grow(face.rect, kMargin, kMargin);
      FbMarkFaceRect(context_.picture.image.format, face, 0, area_.view());
    }
    return FadeByArea();
  }

  FbStatus KeepToFaces() const {
    FillPlane(area_.view(), 0);
    for (const FbFaceWork& record : context_.faces) {
      const FbFace face = FbCopyScaledFace(record.face, to_map_);
      FbMarkFaceRect(context_.picture.image.format, face, 255, area_.view());
    }
    return FadeByArea();
  }

  FbStatus FadeByArea() const {
    // With a face side of 50 the window is 12; three passes turn the hard outline into a gradual
    // one before it scales the map.
    if (FbStatus status = FbBoxFilterRepeat(context_.heap, area_.view(), Window(4), 3))
      return status;
    MultiplyPlanes(map_, area_.view());
    return kFbOk;
  }

  const RetouchContext& context_;
  const Plane map_;
  const Size space_;
  const ScaleQ10 to_map_;
  const OwnedPlane area_;
  int face_side_;  // in map pixels
};

}  // namespace

FbStatus FbSkinTone(const RetouchContext& context) {
  const TraceScope trace(__func__);
  const Settings& settings = context.settings;
  const PreparedImage& picture = context.picture;
  const FbFaceWork* longest = context.LongestFace();
  if (!longest && !settings.run_without_faces) return kFbNothingDone;
  const Size size = {picture.size.width >> kMapShift, picture.size.height >> kMapShift};
  // A picture under 8 pixels on either side has no map.
  if (size.width == 0 || size.height == 0) return kFbBadArgument;

  OwnedImage work;
  if (FbStatus status = MakeWorkImage(context, &work)) return status;
  const OwnedPlane map = OwnedPlane::Allocate(context.heap, size.width, size.height);
  if (!map) return kFbNoMemory;
  SkinModel skin;
  // Besides the map this fills `skin`, from which the curves are made below, so it has to come
  // before them. Without a face it gets a null pointer.
  if (FbStatus status = FbSkinMapFromFace(*work, longest ? &longest->face : nullptr,
                                          picture.face_size, map.view(), &skin)) {
    return status;
  }
  // Changes the map in place; the blend below uses it as the weight.
  if (FbStatus status = ToneArea(context, map.view()).Shape()) return status;

  // The strength of the effect goes into the curves, while the map says only where and how far
  // they apply.
  const YccTables curves =
      MakeSkinToneCurves(SkinToneMode(settings.skin_tone_curve_mode), settings.level(kFbSkinTone),
                         skin, settings.skin_tone_color);
  FbLutBlendMasked(picture.ycc, {0, 0, picture.size.width, picture.size.height}, curves,
                   {map.view(), {kMapShift, kMapShift}});
  return kFbOk;
}

}  // namespace vxcam::beauty
