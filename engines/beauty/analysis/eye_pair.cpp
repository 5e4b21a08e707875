/*
 * Analyses the two eyes of a face independently, then uses each to check the other. The first pass
 * runs one job per eye and accepts the pair by iris size and distance. The second compares the
 * eyes as mirror images, may move the brighter iris, and looks for a bright spot in each eye.
 * Results are kept relative to the face rectangle, but all picture access needs image coordinates,
 * so the second pass shifts the records out and back again.
 */
#include "engines/beauty/analysis/eye_pair.h"

#include <tuple>

#include "engines/beauty/analysis/eye.h"
#include "engines/beauty/analysis/eye_crop.h"
#include "engines/beauty/geometry/points.h"
#include "engines/beauty/image/extract_plane.h"
#include "engines/beauty/image/jobs.h"
#include "engines/beauty/image/mirror_ssim.h"
#include "engines/beauty/image/regions.h"

namespace vxcam::beauty {
namespace {

// Mirror similarities, Q10.
constexpr int kLeastFirstSimilarity = 205;
// About 0.4. It applies only if the search found a better place than the first fit.
constexpr int kLeastBestSimilarity = 410;
// About 0.66, the least similarity that may move an iris.
constexpr int kConvincingSimilarity = 677;
// About 0.2, the least improvement over the first fit that may move an iris.
constexpr int kConvincingGain = 206;

constexpr int kLeastHighlightLevel = 241;

using Eyes = std::array<FbEyeRecord, 2>;

// The lids are single coordinates, rows on an upright face and columns on one lying on its side.
// With dx 30 and dy 40 they move by 40 in the first case and by 30 in the second.
FbEyeRecord Moved(FbEyeRecord eye, int dx, int dy, int roll) {
  eye.region.x += dx;
  eye.region.y += dy;
  eye.iris_centre = {eye.iris_centre.x + dx, eye.iris_centre.y + dy};
  const int across_lids = IsSideways(OrientationOf(roll)) ? dx : dy;
  eye.upper_lid += across_lids;
  eye.lower_lid += across_lids;
  return eye;
}

FbEyeRecord RelativeTo(const FbFace& face, const FbEyeRecord& eye) {
  return Moved(eye, -face.rect.x, -face.rect.y, face.roll);
}

FbEyeRecord InImage(const FbFace& face, const FbEyeRecord& eye) {
  return Moved(eye, face.rect.x, face.rect.y, face.roll);
}

FbRect SquareAround(FbPoint centre, int reach, int side) {
  return {centre.x - reach, centre.y - reach, side, side};
}

// The order is total over similarity and place, so the winner does not depend on how the rows were
// split between workers.
struct MirrorMatch {
  // Of equal similarities the first in reading order, as one scan of them would keep.
  bool operator<(const MirrorMatch& other) const {
    return std::tuple(similarity, -centre.y, -centre.x) <
           std::tuple(other.similarity, -other.centre.y, -other.centre.x);
  }

  // The bottom of the similarity range, so the entry of a worker that got no rows loses to a match
  // above it.
  int similarity = -kOneQ10;
  FbPoint centre = {};
};

// Where, within an iris radius of the bright eye, the picture best mirrors the dark one.
MirrorMatch BestMirror(const FbImage& image, const FbEyeRecord& dark, const FbEyeRecord& bright) {
  // Radii 12 and 13 give diameter 25, side 26 and step 2. Around a bright iris at x = 200 in an
  // image 640 wide, the squares then start at 175, 177 and so on to 199, and their centres run
  // from 187 to 211.
  const int diameter = dark.iris_radius + bright.iris_radius;
  const int side = diameter + 1;
  const int step = std::max(side / 10, 1);
  const FbRect model = SquareAround(dark.iris_centre, diameter / 2, side);
  const auto candidates = [&](int centre, int extent) {
    const int first = std::max(std::min(centre - diameter, extent - side - 1), 0);
    return std::pair(first, std::min(first + side, extent - side));
  };
  const auto [left, right] = candidates(bright.iris_centre.x, image.width);
  const auto [top, bottom] = candidates(bright.iris_centre.y, image.height);

  // The rows of candidates on the job's threads, each keeping its own best.
  MirrorMatch best[kWorkerCount];
  // Jobs count candidate rows, not pixel rows, hence the multiplication by step inside. Each
  // worker writes only its own slot, so no lock is needed.
  FbRunRowJobs(DivideRoundingUp(bottom - top, step), 1, [&](int first, int end, int worker) {
    for (int y = top + first * step; y < std::min(top + end * step, bottom); y += step) {
      for (int x = left; x < right; x += step) {
        const MirrorMatch match = {FbMirrorSsim(image, model, {x, y, side, side}),
                                   {x + diameter / 2, y + diameter / 2}};
        best[worker] = std::max(best[worker], match);
      }
    }
  });
  return *std::max_element(std::begin(best), std::end(best));
}

// False when the eyes are not alike. The darker one has less glare, so its fit is trusted.
bool AlignAsMirrorImages(const PreparedImage& picture, Eyes& eyes) {
  const int radius = (eyes[0].iris_radius + eyes[1].iris_radius) / 2;
  const FbRect a = SquareAround(eyes[0].iris_centre, radius, 2 * radius + 1);
  const FbRect b = SquareAround(eyes[1].iris_centre, radius, 2 * radius + 1);
  const auto [width, height] = picture.size;
  // Both squares are read in full below, so an iris too near the edge of the image ends the
  // comparison here.
  if (!FbRectInside(a, width, height) || !FbRectInside(b, width, height)) return false;
  const int similarity = FbMirrorSsim(picture.image, a, b);
  if (similarity < kLeastFirstSimilarity) return false;

  // The comparison gives 1 when the second square is at least as bright, so a tie makes the second
  // eye the one that may move.
  const int bright = FbCompareRectLuma(picture.ycc.y, a, b) == 1 ? 1 : 0;
  const MirrorMatch best = BestMirror(picture.image, eyes[1 - bright], eyes[bright]);
  // Both the level and the gain must be met: a first similarity of 400 needs 677, and one of 500
  // needs 706.
  if (best.similarity >= std::max(kConvincingSimilarity, similarity + kConvincingGain)) {
    eyes[bright].iris_centre = best.centre;
  }
  // Alike if no place was better than the first, or if the better one reaches 410. Going from 300
  // to 380 fails; going from 300 to 420 passes, though the iris stays where it was.
  return best.similarity <= similarity || best.similarity >= kLeastBestSimilarity;
}

// Both or neither, relative to the face.
FbStatus FindHighlights(FbHeap* heap, const PreparedImage& picture, const FbFace& face,
                        const Eyes& eyes, std::array<FbPoint, 2>& highlights) {
  // Collected apart from the result, so a failure on the second eye does not leave one highlight
  // behind.
  std::array<FbPoint, 2> points;
  for (int i = 0; i < 2; ++i) {
    const FbRect rect = FbRectAlignEven(eyes[i].region, picture.image.format);
    if (FbStatus status = FbFindEyeHighlight(heap, picture.ycc.y, rect, &points[i])) return status;
    points[i] = {points[i].x - face.rect.x, points[i].y - face.rect.y};
  }
  highlights = points;
  return kFbOk;
}

// Within the face, of an eye that is relative to it.
FbRect IrisBox(const FbEyeRecord& eye, FbRect face) {
  // At the left or top edge the box is pushed inward at full size, while at the right or bottom it
  // is trimmed. A centre at x = 5 with radius 8 gives x = 0 and a width of 17, if the face is that
  // wide.
  const int x = std::max(eye.iris_centre.x - eye.iris_radius, 0);
  const int y = std::max(eye.iris_centre.y - eye.iris_radius, 0);
  const int side = 2 * eye.iris_radius + 1;
  return {x, y, std::min(face.width - x, side), std::min(face.height - y, side)};
}

}  // namespace

bool IrisesMatch(const FbEyeRecord& a, const FbEyeRecord& b) {
  if (a.iris_radius < 1 || b.iris_radius < 1) return false;
  // Ten times the mean radius, which keeps the divisions below in integers. Radii 10 and 14 give
  // 120; the difference of 4 becomes 33 percent, and centres 110 apart are 9 radii apart. Radii 10
  // and 20 give 66 percent and do not match.
  const int ten_radii = 5 * (a.iris_radius + b.iris_radius);
  const int radii_apart = 10 * Distance(a.iris_centre, b.iris_centre) / ten_radii;
  return std::abs(a.iris_radius - b.iris_radius) * 1000 / ten_radii < 60 && radii_apart >= 7 &&
         radii_apart <= 13;
}

FbStatus FindEyePair(FbHeap* heap, const PreparedImage& picture, const FbFace& face,
                     EyePair* pair) {
  *pair = {};
  // Each job writes its own element of `eyes`, so the two share only the heap and the picture.
  const FbStatus status = FbRunJobs(2, [&](int i) {
    const FbRect square = FbRectAlignEven(face.eyes[i], picture.image.format);
    return FbAnalyzeFaceJob(heap, picture.ycc.y, square, face.roll, &pair->eyes[i]);
  });
  if (status != kFbOk) return status;
  pair->face_width = face.rect.width;
  pair->accepted = IrisesMatch(pair->eyes[0], pair->eyes[1]);
  if (!pair->accepted) return kFbNothingDone;
  // Reached only by an accepted pair; the records of a refused one stay in image coordinates.
  for (FbEyeRecord& eye : pair->eyes) eye = RelativeTo(face, eye);
  return kFbOk;
}

FbStatus RefineEyePair(FbHeap* heap, const PreparedImage& picture, const FbFace& face,
                       const EyePair& pair, RefinedEyePair* refined) {
  RefinedEyePair result = {.eyes = {InImage(face, pair.eyes[0]), InImage(face, pair.eyes[1])},
                           .face_width = pair.face_width,
                           .done = true};
  result.reliable = AlignAsMirrorImages(picture, result.eyes);
  // Only lack of memory ends the work. An eye without a highlight leaves both highlights at their
  // defaults and the pair still reliable.
  if (result.reliable &&
      FindHighlights(heap, picture, face, result.eyes, result.highlights) == kFbNoMemory) {
    return kFbNoMemory;
  }
  for (FbEyeRecord& eye : result.eyes) {
    eye = RelativeTo(face, eye);
    // Replaces the region that the highlight search has just used, so this must come after it.
    eye.region = IrisBox(eye, face.rect);
  }
  *refined = result;
  return result.reliable ? kFbOk : kFbNothingDone;
}

// Compares sums rather than means, so the rectangles should be of equal size.
int FbCompareRectLuma(Channel luma, FbRect a, FbRect b) {
  const auto sum = [luma](FbRect rect) {
    int64_t total = 0;
    for (int y = rect.y; y < Bottom(rect); ++y) {
      for (int x = rect.x; x < Right(rect); ++x) total += luma.At(x, y);
    }
    return total;
  };
  return sum(a) > sum(b) ? 2 : 1;
}

FbStatus FbFindEyeHighlight(FbHeap* heap, Channel luma, FbRect rect, FbPoint* highlight) {
  rect = Intersect(rect, {0, 0, luma.width, luma.height});
  if (IsEmpty(rect)) return kFbFailed;
  const OwnedPlane copy = OwnedPlane::Allocate(heap, rect.width, rect.height);
  if (!copy) return kFbNoMemory;
  SampleChannel(luma, {rect.x, rect.y}, 1, 1, copy.view());
  const int pixels = rect.width * rect.height;
  // Reading the copy as a single span relies on its rows lying back to back.
  const uint8_t brightest = std::ranges::max(std::span(copy.view().data, pixels));
  if (brightest < kLeastHighlightLevel) return kFbFailed;

  RegionList spots;
  if (FbStatus status = FbLabelRegions(heap, copy.view(), &spots, brightest)) return status;
  const auto box_area = [](const FbRegion& spot) { return Area(spot.box()); };
  const FbRegion& largest = *std::ranges::max_element(spots, {}, box_area);
  // Measured by the spot's box, not its pixel count. In a 30 by 20 rectangle a box of 60 pixels
  // passes with 10, while one of 64 gives 9 and fails.
  if (pixels / box_area(largest) < 10) return kFbFailed;
  const FbRect box = largest.box();
  *highlight = {rect.x + box.x + (box.width + 1) / 2, rect.y + box.y + (box.height + 1) / 2};
  return kFbOk;
}

}  // namespace vxcam::beauty
