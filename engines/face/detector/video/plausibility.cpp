#include "engines/face/detector/video/plausibility.h"

namespace vxcam::face {
namespace {

constexpr LevelRange kAnyLevel = {0, 255};
constexpr int kBrightFace = 180;  // a mean luma above which highlights lose their colour
constexpr int kHighlightLevel = 240;
constexpr int kDominantClassPercent = 85;

// Faces that were detected smaller than this have a rougher colour model and outline.
constexpr int kSmallFaceArea = Square(kLargeWindow);
constexpr int kSmallFaceShareQ10 = 179;
constexpr int kFaceShareQ10 = 358;

// In frames without a detection.
constexpr int kLongestMissWithoutColour = 20;
constexpr int kLongestMissAtFullSize = 3;

// What a pixel must be. A test that does not apply lets everything through, so one loop serves all.
struct PixelRule {
  SkinClass least_class = kNotSkin;
  LevelRange luma = kAnyLevel;
  LevelRange cb = kAnyLevel;
  LevelRange cr = kAnyLevel;
  int colourless_from = 256;  // the luma from which any chroma will do
};

// The highest class that nearly all of the face reached.
SkinClass DominantClass(const ColourModel& model) {
  const auto [none, maybe, clear] = model.skin_counts;
  const int least = kDominantClassPercent * (none + maybe + clear);
  return 100 * clear > least ? kClearSkin : 100 * (maybe + clear) > least ? kMaybeSkin : kNotSkin;
}

PixelRule RuleFor(const ColourModel& model, bool mask_enabled) {
  PixelRule rule = {.least_class = mask_enabled ? DominantClass(model) : kNotSkin};
  const bool lit = model.luma_mean >= kVeryDarkLevel;
  if (lit && model.chroma_valid) {
    rule.cb = model.cb;
    rule.cr = model.cr;
    if (model.luma_mean > kBrightFace) rule.colourless_from = kHighlightLevel;
  } else if (!lit || rule.least_class == kNotSkin) {
    rule.luma = model.luma;
  }
  return rule;
}

// The rows start at an even column, so that a pixel's chroma pair and class are those of its own
// 2 x 2 block; `first` is 1 for a region that starts on the right column of one.
int CountRow(const uint8_t* luma, const uint8_t* chroma, const uint8_t* classes, int first, int end,
             PixelRule rule) {
  int count = 0;
  for (int x = first; x < end; ++x) {
    const uint8_t* pair = chroma + (x & ~1);
    const bool coloured = rule.cb.Contains(pair[0]) && rule.cr.Contains(pair[1]);
    count += classes[x >> 1] >= rule.least_class && rule.luma.Contains(luma[x]) &&
             (coloured || luma[x] >= rule.colourless_from);
  }
  return count;
}

bool WithinFactor(int64_t a, int64_t b, int factor) { return a <= factor * b && b <= factor * a; }

bool HasFaceShape(const ScaleList& scales, FbRect rect) {
  const auto [shorter, longer] = std::minmax(rect.width, rect.height);
  return shorter >= int64_t{scales.min_face_size()} / 2 &&
         longer <= int64_t{scales.max_face_size()} * 3 / 2 && longer < shorter * 5 / 2;
}

// The less there is to tell a face from its background by, the sooner it must be detected again.
bool IsOverdue(const Face& face, FbRect rect, FbRect bounds) {
  if (!face.colour.chroma_valid && face.miss_count > kLongestMissWithoutColour) return true;
  const bool spans_picture = rect.width >= bounds.width - 1 || rect.height >= bounds.height - 1;
  return spans_picture &&
         (face.colour.luma_mean < kVeryDarkLevel || face.miss_count > kLongestMissAtFullSize);
}

}  // namespace

bool FdCheckColourModel(const FramePicture& picture, const ColourModel& model, FbRect rect,
                        int share_q10) {
  const PixelRule rule = RuleFor(model, picture.stats.mask_enabled);
  const FbRect seen = Intersect(rect, picture.image.bounds());
  const int even_x = seen.x & ~1;
  const int first = seen.x - even_x;
  int64_t count = 0;
  for (int y = seen.y; y < Bottom(seen); ++y) {
    count +=
        CountRow(&picture.image.luma().At(even_x, y), &picture.image.chroma().At(even_x, y / 2),
                 &picture.mask.view().At(even_x / 2, y / 2), first, first + seen.width, rule);
  }
  return count >= Area(rect) * share_q10 >> 10;
}

bool FdCheckTrackedFace(const Detector& detector, const Face& face, FbRect rect) {
  const bool small = face.ref_area < kSmallFaceArea;
  return HasFaceShape(detector.scales, rect) &&
         WithinFactor(Area(rect), face.ref_area, face.colour.chroma_valid ? 4 : 2) &&
         (small || WithinFactor(Area(rect), Area(face.track.prev_rect), 3)) &&
         !IsOverdue(face, rect, detector.bounds()) &&
         FdCheckColourModel(detector.frame.picture, face.colour, rect,
                            small ? kSmallFaceShareQ10 : kFaceShareQ10);
}

}  // namespace vxcam::face
