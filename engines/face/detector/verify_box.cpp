/*
 * Scores a box that the caller says holds a face, by searching it for eyes. FdDetectEx checks the
 * request and picks the smallest picture that still shows the box well enough. In still mode a box
 * at a right angle is judged on the detector's own integral images if they fit the picture.
 * Otherwise the box is cropped, reduced or turned into a small patch with integral images of its
 * own. Both ways end in FdEyeConfidence, which leaves the score at the 0 set beforehand when it
 * finds no eye.
 */
#include "engines/face/detector/verify_box.h"

#include <cstdlib>

#include "engines/face/detector/eye_search.h"
#include "engines/face/detector/geometry.h"
#include "engines/face/detector/report.h"

namespace vxcam::face {
namespace {

// Face widths in pixels.
constexpr int kSmallestJudged = 42;
// Two pixels above kSmallestJudged; the large image is used when the scaled box is narrower than
// this.
constexpr int kSmallestInSmallImage = 44;
constexpr int kSmallestReduced = 86;

// About one percent. 640 by 480 has an aspect of 1365, and so has 160 by 120; 160 by 119 has 1376,
// which is 11 away and refused.
constexpr int kAspectToleranceQ10 = 10;

struct BoxInImage {
  FdImage image;
  FbRect box;
};

int AspectQ10(const FdImage& image) { return image.width * kOneQ10 / image.height; }

// Each axis has its own ratio and rounds down: from 640 to 160 pixels across, an x of 101 becomes
// 25.
FbRect ScaleBox(const BoxInImage& from, const FdImage& to) {
  const auto across = [&](int length) { return length * to.width / from.image.width; };
  const auto down = [&](int length) { return length * to.height / from.image.height; };
  return {across(from.box.x), down(from.box.y), across(from.box.width), down(from.box.height)};
}

FbStatus FdEyeConfidence(const Detector& detector, EyeSource source, FbRect box, int roll,
                         int32_t& score) {
  // Too small a box is not an error: the score stays as the caller set it.
  if (std::min(box.width, box.height) < kSmallestJudged) return kFbOk;
  Face face;
  face.pass.roll = roll;
  // Only a lack of memory is passed on. After any other outcome the eye rectangles decide, and one
  // eye of nonzero width is enough for a score.
  if (FdFindEyes(detector, source, face, box, true) == kFbNoMemory) return kFbNoMemory;
  if (face.eyeRectA.width != 0 || face.eyeRectB.width != 0) {
    score = std::min(CombineEyeScores(face.eye_verdicts_a.latest, face.eye_verdicts_b.latest), 100);
  }
  return kFbOk;
}

// Goes by the size of the picture, once a scan region has been integrated; pixels are not
// compared.
bool IsCurrentFrame(const Detector& detector, const FdImage& image) {
  return !IsEmpty(detector.frame.integrals.region) &&
         detector.bounds() == FbRect{0, 0, image.width, image.height};
}

FbStatus JudgeInFrame(const Detector& detector, FbRect box, int roll, int32_t& score) {
  const FdIntegrals integrals = detector.frame.View();
  return FdEyeConfidence(detector, {detector.frame.picture.image.luma(), &integrals}, box, roll,
                         score);
}

// The box with room for its corners to turn, or as it is where the image has no such room.
FbRect TurnedBounds(const BoxInImage& source, int angle) {
  const FbRect box = source.box;
  // The sines are Q16 and their signs do not matter for the extent. A 100 by 100 box at 45 degrees
  // needs 70 + 70 = 140 each way, and its corner moves 20 up and left.
  const int64_t cos = std::abs(FdCosDeg(angle));
  const int64_t sin = std::abs(FdSinDeg(angle));
  const int width = int((box.width * cos >> 16) + (box.height * sin >> 16));
  const int height = int((box.height * cos >> 16) + (box.width * sin >> 16));
  const FbRect turned = {box.x - (width - box.width) / 2, box.y - (height - box.height) / 2, width,
                         height};
  // Turning can make a long box shorter: 200 by 50 at 60 degrees is only about 143 wide. The
  // untouched box is used then, so that the face is not cut.
  const bool fits = width >= box.width && height >= box.height &&
                    FbRectInside(turned, source.image.width, source.image.height);
  return fits ? turned : box;
}

// Whole chroma blocks: the origin rounds down and the size up, as far as the image goes.
FbRect AlignToBlocks(FbRect rect, const FdImage& image) {
  // An x of 5 with a width of 9 becomes 4 and 10. An odd last column or row of the image belongs
  // to no whole block and is left out.
  return Intersect({rect.x & ~1, rect.y & ~1, AlignUp(rect.width, 2), AlignUp(rect.height, 2)},
                   {0, 0, image.width & ~1, image.height & ~1});
}

void ReduceNearest(ConstPlane source, Plane reduced) {
  // The steps round down, so the last index stays inside the source. 200 pixels reduced to 64 give
  // a step of 3.125, and x = 10 reads pixel 31.
  const int step_x_q16 = source.width * kOneQ16 / reduced.width;
  const int step_y_q16 = source.height * kOneQ16 / reduced.height;
  for (int y = 0; y < reduced.height; ++y) {
    const uint8_t* row = source.Row(y * step_y_q16 >> 16);
    for (int x = 0; x < reduced.width; ++x) reduced.At(x, y) = row[x * step_x_q16 >> 16];
  }
}

uint8_t SampleOrBlack(ConstPlane source, int64_t x_q16, int64_t y_q16) {
  const int x = int(x_q16 >> 16);
  const int y = int(y_q16 >> 16);
  // The outermost pixels count as black too, which ensures that the neighbours at x + 1 and y + 1
  // exist.
  if (x < 1 || y < 1 || x >= source.width - 1 || y >= source.height - 1) return 0;
  const int fx = int(x_q16 & 0xffff);
  const int fy = int(y_q16 & 0xffff);
  // fx * fy in Q16. Halving both first keeps the product below 2^30, within an int. Halfway
  // between pixels, 16384 * 16384 >> 14 is 16384, a quarter for each of the four neighbours.
  const int fxy = (fx >> 1) * (fy >> 1) >> 14;
  return uint8_t(((kOneQ16 - fx - fy + fxy) * source.At(x, y) + (fx - fxy) * source.At(x + 1, y) +
                  (fy - fxy) * source.At(x, y + 1) + fxy * source.At(x + 1, y + 1)) >>
                 16);
}

// Fills `upright` with the box of `source`, which holds a face of the given roll.
void TurnUpright(ConstPlane source, FbRect box, int roll, Plane upright) {
  // Works backwards, from each patch pixel to its place in the source, so the patch gets no holes.
  // Offsets are Q8 and the sines Q16, so a shift by 8 gives Q16; 64 bits hold the products.
  const int64_t cos = FdCosDeg(roll);
  const int64_t sin = FdSinDeg(-roll);
  const int step_x_q8 = box.width * kOneQ8 / upright.width;
  const int step_y_q8 = box.height * kOneQ8 / upright.height;
  const FbPoint centre = Centre(box);
  for (int j = 0; j < upright.height; ++j) {
    const int v = (j - upright.height / 2) * step_y_q8;
    for (int i = 0; i < upright.width; ++i) {
      const int u = (i - upright.width / 2) * step_x_q8;
      upright.At(i, j) = SampleOrBlack(source, centre.x * kOneQ16 + (u * cos >> 8) + (v * sin >> 8),
                                       centre.y * kOneQ16 + (v * cos >> 8) - (u * sin >> 8));
    }
  }
}

// The eye model takes right angles as they are; any other face is turned upright first.
FbStatus JudgeInCrop(const Detector& detector, const BoxInImage& source, int angle,
                     int32_t& score) {
  const bool turned = !IsRightAngle(angle);
  const FbRect wanted = turned ? TurnedBounds(source, angle) : source.box;
  const FbRect crop = AlignToBlocks(wanted, source.image);
  // The crop starts at the even floor of `wanted`, and the face is measured from there.
  FbRect face = {source.box.x - crop.x, source.box.y - crop.y, source.box.width, source.box.height};
  // A face at a right angle fills the whole crop, including what the alignment added.
  if (!turned) face = {0, 0, crop.width, crop.height};
  if (std::min(face.width, face.height) < kSmallestJudged) return kFbOk;
  // Narrower faces keep their size, others shrink to the model's patch width. Height follows in
  // proportion, so a wide box can become too low and is tested again.
  const int width = face.width < kSmallestReduced ? face.width : kEyePatchWidth;
  const int height = face.height * width / face.width;
  if (height < kSmallestJudged) return kFbOk;

  const WorkImage pixels = WorkImage::Allocate(detector.heap, crop.width, crop.height);
  const Patch patch = Patch::Allocate(detector.heap, width, height);
  if (!pixels || !patch) return kFbNoMemory;
  FdConvert(source.image, crop, pixels, Placement::kAtOrigin);
  if (turned) {
    TurnUpright(pixels.luma(), face, angle, patch.pixels());
  } else {
    ReduceNearest(pixels.luma(), patch.pixels());
  }
  const FdIntegrals integrals = patch.Integrate(detector.frame.picture);
  // A turned patch is upright, so its roll is 0; a right angle is left to the eye search.
  return FdEyeConfidence(detector, {patch.pixels(), &integrals}, patch.pixels().bounds(),
                         turned ? 0 : angle, score);
}

}  // namespace

FbStatus FdDetectEx(Detector& detector, const FdDetectExRequest* request, int32_t* score) {
  // The angle must already be in the range that WrapDegrees returns. A refused request leaves
  // *score untouched.
  if (!request || !score || !request->rect || WrapDegrees(request->angle) != request->angle) {
    return kFbBadArgument;
  }
  const std::optional<FdImage> image = ReadImageRecord(request->image);
  if (!image || !FbRectInside(*request->rect, image->width, image->height)) return kFbBadArgument;
  const BoxInImage large = {*image, *request->rect};
  BoxInImage smallest = large;
  if (request->smallImage) {
    const std::optional<FdImage> small = ReadImageRecord(request->smallImage);
    if (!small || std::abs(AspectQ10(*small) - AspectQ10(*image)) > kAspectToleranceQ10) {
      return kFbBadArgument;
    }
    const FbRect box = ScaleBox(large, *small);
    // From 640 to 160 pixels across, a box 200 wide becomes 50 and the small image is used; one of
    // 160 becomes 40, and the large image stays.
    if (box.width >= kSmallestInSmallImage) smallest = {*small, box};
  }

  *score = 0;
  // Video keeps only parts of its frames, and sets whole ones aside for the scan.
  if (IsRightAngle(request->angle) && !detector.settings.video()) {
    for (const BoxInImage& source : {large, smallest}) {
      if (!IsCurrentFrame(detector, source.image)) continue;
      return JudgeInFrame(detector, source.box, request->angle, *score);
    }
    // Only a request at a right angle gets here. One at another angle keeps the buffers, so a
    // later request can still be judged in the frame.
    FdFreeWorkBuffers(detector);  // the caller has moved on to another picture
  }
  return JudgeInCrop(detector, smallest, request->angle, *score);
}

}  // namespace vxcam::face
