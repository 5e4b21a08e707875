/*
 * Marks the skin of the work image, first by a fixed colour rule and then by colours measured on
 * the faces themselves. FbSkinMapRefine runs FbSkinMapBase, takes its map away as a reference and
 * starts an empty one, which a FacePainter fills face by face. The reference, cut down to its
 * core, helps to choose the tolerance, fills the holes in painted skin and finally supplies the
 * doubtful pixels. The steps share the SkinMask and read what earlier ones stored there, so their
 * order has to stay.
 */
#include "engines/beauty/retouch/skin/skin_mask.h"

#include "engines/beauty/geometry/face_regions.h"
#include "engines/beauty/geometry/points.h"
#include "engines/beauty/geometry/region_fill.h"
#include "engines/beauty/image/dilate.h"
#include "engines/beauty/image/formats.h"
#include "engines/beauty/image/jobs.h"
#include "engines/beauty/image/pointwise.h"
#include "engines/beauty/image/skin_color_rule.h"
#include "engines/beauty/retouch/skin/holes.h"

namespace vxcam::beauty {
namespace {

constexpr int kSamplesPerJob = 1 << 13;

// How colourful `rect` is, 0 to 25, from every `step`th pixel each way.
int ChromaLevel(const YccView& view, FbRect rect, int step) {
  // The sum is 64 bits wide so that a large area cannot overflow it.
  int64_t sum = 0;
  int count = 0;
  for (int y = rect.y; y < Bottom(rect); y += step) {
    for (int x = rect.x; x < Right(rect); x += step, ++count) {
      const Ycc pixel = NearestPixel(view, x, y);
      sum += SquaredChroma(pixel);
    }
  }
  // An empty rect counts as saturation 15, which gives (795 + 345) / 100 = 11. A grey one gives 3,
  // and the cap of 25 is reached from saturation 41 on.
  const int saturation = count ? int(FbISqrt(uint32_t(sum / count))) : 15;
  return std::min((53 * saturation + 345) / 100, 25);
}

// Leaves only the insides of the large patches of skin. kFbNothingDone when there is none.
FbStatus KeepCore(FbHeap* heap, int least_area, Plane map) {
  RegionList regions;
  // Growing what is not skin strips a pixel from each patch and cuts thin bridges, so that patches
  // joined by a thread are labelled and measured apart.
  if (FbStatus status = FbMaskDilate3x3(heap, map, map, kNotSkin, kSkin)) return status;
  if (FbStatus status = FbLabelRegions(heap, map, &regions, kSkin)) return status;
  // On an early return the map is left eroded and unfiltered, so the caller must not take it for
  // the core.
  if (FbStatus status = FbRegionsMarkLarge(&regions, least_area)) return status;
  FillPlane(map, kNotSkin);
  FbFillRegionLabels(map, regions, kSkin);
  return kFbOk;
}

// Strict when far more than the faces looks like skin, lenient when there is little to go by.
// Areas are in pixels of the work image: the faces', and that of the skin that the fixed rule
// found.
SkinTolerance ChooseTolerance(const RetouchContext& context, ConstPlane core) {
  // Little to go by: the smaller area under 500 pixels and the larger under 5000, at this size.
  constexpr int kReferenceArea = 320 * 240;
  constexpr int kSmallerUnder = 500;
  constexpr int kLargerUnder = 5000;
  const int64_t skin = CountSamples(core, [](int value) { return value == kSkin; });
  int64_t faces = 0;
  for (const FbFaceWork& record : context.faces) faces += Area(record.work_rect);
  const int area = context.picture.work_size.width * context.picture.work_size.height;
  // The limits grow with the work image: at 640 by 480, four times the reference, they are 2000
  // and 20000 pixels.
  if (std::min(faces, skin) < kSmallerUnder * area / kReferenceArea &&
      std::max(faces, skin) < kLargerUnder * area / kReferenceArea) {
    return SkinTolerance::kWide;
  }
  // More than five and a half times the faces.
  return skin > RoundShift(11 * faces, 1) ? SkinTolerance::kNarrow : SkinTolerance::kNormal;
}

FbRect MiddleOf(FbRect face, int roll, SkinTolerance tolerance) {
  // For a face of 200 by 200 this is the square of 120 that starts 40 in from each side.
  FbRect middle = {face.x + face.width / 5, face.y + face.height / 5,
                   face.width - 2 * face.width / 5, face.height - 2 * face.height / 5};
  if (tolerance == SkinTolerance::kNarrow) return middle;
  // Unless the tolerance is narrow, the area runs on to the far side of the rect: it starts at one
  // fifth and is four fifths long. A roll other than the four tested keeps the square.
  if (roll == 0 || roll == 180) middle.height = 4 * face.height / 5;
  if (roll == 90 || roll == -90) middle.width = 4 * face.width / 5;
  return middle;
}

FbRect WithForeheadAndNeck(FbRect face, int roll) {
  const auto [x, y, w, h] = face;
  // A quarter of the height is added beyond the forehead and half beyond the chin. For y = 100 and
  // h = 200, roll 0 gives 50 to 400 and roll 180 gives 0 to 350. The result may leave the map, so
  // the caller has to clip it.
  if (roll == 0 || roll == 180) return {x, y - (roll ? h / 2 : h / 4), w, h + h / 4 + h / 2};
  if (roll == 90 || roll == -90) return {x - (roll > 0 ? w / 2 : w / 4), y, w + w / 4 + w / 2, h};
  return face;
}

FbRect InnerMouth(const FbFace& face, Size space) {
  const auto [x, y, w, h] =
      FbMouthRectFromEyes(space.width, space.height, face.eyes[0], face.eyes[1], face.roll);
  // Takes a sixteenth off each side: a mouth 160 wide keeps the middle 140.
  return {x + w / 16, y + h / 16, w - w / 8, h - h / 8};
}

// Paints one face after another into the shared mask. The picture's chroma level is copied on
// construction, because Add overwrites the one in the mask; the painter must therefore be made
// after FbSkinMapBase, and the tolerance be set before the first Add.
class FacePainter {
 public:
  // `core` has no samples when the fixed rule found nothing.
  FacePainter(const RetouchContext& context, const FbImage& work, ConstPlane core, SkinMask& mask)
      : context_(context),
        work_(work),
        core_(core),
        mask_(mask),
        picture_level_(mask.chroma_level) {}

  FbStatus Add(const FbFaceWork& record) {
    const FbRect rect = record.work_rect;
    FaceColor color;
    if (FbStatus status =
            color.Measure(work_, MiddleOf(rect, record.face.roll, mask_.tolerance), mask_.tolerance,
                          std::min(rect.width, rect.height), std::min(work_.width, work_.height))) {
      return status;
    }
    const int level = ChromaLevel(YccView::Of(work_), FbRectAlignEven(rect, kFbFormatYuyv), 2);
    // Capped by the picture's level, not by that of the face before, so the order of the faces
    // does not lower it step by step. The mask ends up with the level of the last face measured.
    mask_.chroma_level = std::min(level, picture_level_);
    Paint(color);
    return core_ ? FillHoles(record) : kFbOk;
  }

 private:
  void Paint(const FaceColor color) const {
    const int level = mask_.chroma_level;
    // The broad style's narrower band leaves fewer colours out as grey.
    const int grey_band = context_.settings.smoothing.broad ? 10 * level / 11 : level;
    const YccView view = YccView::Of(work_);
    const Plane map = mask_.map.view();
    // Each job writes only its own rows and only ever sets kSkin, so the jobs need no lock and the
    // faces add up.
    FbRunRowJobs(map.height, RowsPerJob(map.width, kSamplesPerJob), [&](int first, int end, int) {
      for (int y = first; y < end; ++y) {
        for (int x = 0; x < map.width; ++x) {
          const Ycc pixel = NearestPixel(view, x, y);
          if (!IsGrey(pixel, grey_band) && color.Matches(pixel)) map.At(x, y) = kSkin;
        }
      }
    });
  }

  // Blemishes miss the face's own colour, but are to be smoothed most of all.
  FbStatus FillHoles(const FbFaceWork& record) const {
    const Plane map = mask_.map.view();
    const FbFace& face = record.face;
    const FbRect head = Intersect(WithForeheadAndNeck(record.work_rect, face.roll), map.bounds());
    RegionList holes;
    // The search covers what all faces so far have painted inside this head. A gap that reaches a
    // side of `head` may be open background and is no candidate.
    if (FbStatus status = FindHoles(context_.heap, map, head, &holes)) return status;

    const Size space = context_.picture.face_size;
    // The eyes and the mouth are in face coordinates, so each map pixel is converted before the
    // test.
    const ScaleQ10 to_face = mask_.MapToFace(space);
    const FbRect features[] = {face.eyes[0], face.eyes[1], InnerMouth(face, space)};
    for (const FbRegion& hole : holes) {
      if (!hole.candidate) continue;
      // The whole box of the hole is visited, not just its own pixels. Taking the larger value
      // leaves painted skin alone and adds only what the core accepts, which relies on kSkin being
      // greater than kNotSkin.
      for (int y = hole.top; y <= hole.bottom; ++y) {
        for (int x = hole.left; x <= hole.right; ++x) {
          const FbPoint point = {TimesQ10(x, to_face.x), TimesQ10(y, to_face.y)};
          if (std::ranges::none_of(features, [&](FbRect rect) { return Contains(rect, point); }))
            map.At(x, y) = std::max(map.At(x, y), core_.At(x, y));
        }
      }
    }
    return kFbOk;
  }

  const RetouchContext& context_;
  const FbImage& work_;
  const ConstPlane core_;
  SkinMask& mask_;
  const int picture_level_;
};

}  // namespace

FbStatus FbSkinMapBase(FbHeap* heap, const FbImage& work, SkinMask* mask) {
  if (!FbImageIsValid(&work)) return kFbBadArgument;
  if (!IsMeasuredFormat(work.format)) return kFbUnsupported;
  mask->map = OwnedPlane::Allocate(heap, work.width, work.height);
  if (!mask->map) return kFbNoMemory;

  const YccView view = YccView::Of(work);
  const Plane map = mask->map.view();
  const int level = mask->chroma_level = ChromaLevel(view, map.bounds(), 16);
  const int group = 1 << view.cb.shift_x;  // pixels that share their chroma share the verdict
  FbRunRowJobs(map.height, RowsPerJob(map.width, kSamplesPerJob), [&](int first, int end, int) {
    for (int y = first; y < end; ++y) {
      for (int x = 0; x < map.width; x += group) {
        const Ycc pixel = NearestPixel(view, x, y);
        const bool is_skin = PassesSkinColorRule(pixel, level) && !IsGrey(pixel);
        // The clamp serves a group cut off by the right edge: at width 5 with groups of 2, the
        // last one starts at 4 and its second write falls on 4 again.
        map.At(x, y) = map.ClampedAt(x + group - 1, y) = is_skin ? kSkin : kNotSkin;
      }
    }
  });
  return kFbOk;
}

FbStatus FbSkinMapRefine(const RetouchContext& context, const FbImage& work, SkinMask* mask) {
  if (FbStatus status = FbSkinMapBase(context.heap, work, mask)) return status;
  // The base map moves out as the new one moves in, so `mask` keeps the chroma level that was just
  // measured.
  const OwnedPlane base =
      std::exchange(mask->map, OwnedPlane::Filled(context.heap, work.width, work.height, kNotSkin));
  if (!mask->map) return kFbNoMemory;

  Outcome outcome;
  outcome.Add(KeepCore(context.heap, context.picture.area_scale(), base.view()));
  // Finding no core is not a failure: the faces are still painted, but with an empty `core` that
  // rules out hole filling and doubtful skin.
  if (outcome.failed()) return outcome.status();
  const Plane core = outcome.status() == kFbOk ? base.view() : Plane{};
  mask->tolerance = ChooseTolerance(context, core);

  FacePainter painter(context, work, core, *mask);
  for (const FbFaceWork& record : context.faces) outcome.Add(painter.Add(record));
  // Under the narrow tolerance the fixed rule accepts far more than the faces account for, so its
  // extra pixels are dropped instead of being marked doubtful.
  if (core && mask->tolerance != SkinTolerance::kNarrow) {
    CombinePlanes(mask->map.view(), core, [](uint8_t by_face, uint8_t by_rule) {
      return by_face == kNotSkin && by_rule == kSkin ? kDoubtfulSkin : by_face;
    });
  }
  return outcome.status();
}

}  // namespace vxcam::beauty
