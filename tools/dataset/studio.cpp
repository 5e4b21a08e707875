// Mirroring, scaling and turning the labelled photographs, and jittering their eyes.
#include "tools/dataset/studio.h"

#include <numbers>

#include "tools/dataset/parallel.h"

namespace vxcam::dataset {
namespace {

// Entry i is the landmark that moves to place i when the picture is mirrored. The eye groups at 12
// and 18 change places, so LeftEye() still gives the eye on the picture's left. Applying the table
// twice gives back the first order.
constexpr uint8_t kMirroredPoint[kLandmarkCount] = {
    6,  11, 10, 9,  8,  7,  0,  5,  4,  3,  2,  1,                // brows
    18, 23, 22, 21, 20, 19, 12, 17, 16, 15, 14, 13,               // eyes
    26, 25, 24, 31, 30, 29, 28, 27,                               // nose
    38, 37, 36, 35, 34, 33, 32, 43, 42, 41, 40, 39, 44, 45, 46,   // mouth
    61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47};  // jaw

// Changes only the labels; the photograph stays as it is, and DrawFace and DrawChroma mirror it as
// they read it.
LabelledFace Mirrored(const LabelledFace& face, int width) {
  LabelledFace mirrored = face;
  mirrored.yaw = -face.yaw;
  for (int i = 0; i < kLandmarkCount; ++i) {
    const Point p = face.landmarks[kMirroredPoint[i]];
    mirrored.landmarks[i] = {width - 1 - p.x, p.y};
  }
  return mirrored;
}

// Repeats the tile across and, from a random starting row, downwards, wrapping at its last row.
// The final copy in a row is cut off at the target's edge.
void Tile(ConstPlane tile, Plane target, Random& random) {
  const int shift = random.Below(tile.height);
  for (int y = 0; y < target.height; ++y) {
    for (int x = 0; x < target.width; x += tile.width) {
      std::copy_n(tile.Row((y + shift) % tile.height), std::min(tile.width, target.width - x),
                  target.Row(y) + x);
    }
  }
}

// The crops end close to the jaw. They fade into the background over a random distance, so that a
// model finds neither an edge nor streaks there to go by.
void DrawFace(ConstPlane photograph, bool mirrored, const Warp& warp, Plane target,
              Random& random) {
  const int fade = 4 + random.Below(20);
  // The padded picture starts `fade` pixels left of and above the photograph, so its points are
  // moved back by that much before the photograph's own warp applies.
  const Warp to_target = Warp{.offset = {float(-fade), float(-fade)}}.Then(warp);
  Picture padded(photograph.width + 2 * fade, photograph.height + 2 * fade);
  // Fetches the background that already lies under the padded area, so the target must hold it
  // before the face is drawn.
  DrawWarped(target, to_target.Inverse(), Luma(padded), Sampling::kPoint);
  for (int y = -fade; y < photograph.height + fade; ++y) {
    for (int x = -fade; x < photograph.width + fade; ++x) {
      // Zero inside the photograph and `fade` on the outermost ring. With a fade of 10, a pixel 4
      // outside takes 60 % of the nearest edge pixel and 40 % of the background; the ring itself
      // is pure background, so no seam shows.
      const int beyond = std::max({0, -x, -y, x + 1 - photograph.width, y + 1 - photograph.height});
      const int own = photograph.ClampedAt(mirrored ? photograph.width - 1 - x : x, y);
      uint8_t& pixel = Luma(padded).At(x + fade, y + fade);
      pixel = uint8_t(own + (pixel - own) * beyond / fade);
    }
  }
  DrawWarped(Luma(padded), to_target, target);
}

// From the nearest sample of the photograph; the background stays gray.
void DrawChroma(const Picture& photograph, bool mirrored, const Warp& warp, Picture& target) {
  const Warp back = warp.Inverse();
  for (int y = 0; y < target.height; y += 2) {
    for (int x = 0; x < target.width; x += 2) {
      // Chroma has half the resolution, so one sample serves a block of 2 by 2 pixels, and the
      // block's middle is what is mapped back.
      const auto [column, row] = Nearest(back({x + 0.5f, y + 0.5f}));
      if (!Luma(photograph).Contains(column, row)) continue;
      // The two chroma bytes of a sample lie side by side, so the column is rounded down to an
      // even one: column 7 reads bytes 6 and 7.
      const int pair = (mirrored ? photograph.width - 1 - column : column) & ~1;
      std::copy_n(photograph.chroma() + row / 2 * photograph.width + pair, 2,
                  target.chroma() + y / 2 * target.width + x);
    }
  }
}

Point WithinDisc(float radius, Random& random) {
  // The square root spreads the points evenly over the disc's area. Without it half of them would
  // fall within half the radius, which is only a quarter of the area.
  const float distance = radius * std::sqrt(random.Uniform(0, 1));
  const float angle = random.Within(std::numbers::pi_v<float>);
  return {distance * std::cos(angle), distance * std::sin(angle)};
}

}  // namespace

Studio::Studio(const std::string& data_folder, Split split, bool frontal_only) {
  std::vector<LabelledFace> faces = ReadFaces(data_folder, split);
  const View last_view = frontal_only ? View::kFrontal : View::kHalfProfile;
  // Relies on View being declared from frontal to profile.
  std::erase_if(faces, [&](const LabelledFace& face) { return face.view > last_view; });
  photographs_.resize(faces.size());
  ParallelFor(faces.size(), [&](size_t i) { photographs_[i] = LoadPhotograph(faces[i].path); });
  // Photograph k becomes faces 2k and 2k + 1, the second mirrored. Stage depends on this when it
  // takes index / 2 as the photograph and index % 2 as the mirroring.
  for (size_t i = 0; i < faces.size(); ++i) {
    faces_.push_back(faces[i]);
    faces_.push_back(Mirrored(faces[i], photographs_[i].width));
  }
  for (const std::string& path : ListFaceFreePhotographs(data_folder, split))
    backgrounds_.push_back(LoadPhotograph(path));
}

StagedFace Studio::Stage(size_t index, const Staging& staging, Random& random) const {
  index %= faces_.size();
  const LabelledFace& face = faces_[index];
  const float eye_distance = random.LogUniform(staging.eye_distance.low, staging.eye_distance.high);
  // Rounded down to an even number, as chroma covers pixels in pairs: an eye distance of 28 gives
  // 156.8 and so 156.
  const int side = int(eye_distance * staging.side) & ~1;
  const Warp stretch = {.y_axis = {0, 1 + random.Within(staging.max_stretch)}};
  const Point centre = {side / 2 + random.Within(1), side / 2 + random.Within(1)};
  // The quarter turn goes by photograph, so a face and its mirror image get the same one: faces 0
  // and 1 none, 2 and 3 a turn of 90 degrees.
  const float roll = staging.mean_roll + random.Within(staging.max_roll) +
                     (staging.any_way_up ? index / 2 % 4 * 90 : 0);
  const Warp warp =
      stretch.Then(Warp::Similarity(stretch(face.Mean(0, kLandmarkCount)), centre,
                                    eye_distance / Length(face.RightEye() - face.LeftEye()), roll));

  // The staged face refers to the labels in faces_, so the studio must outlive it.
  StagedFace staged = {Picture(side, side), face, warp, eye_distance};
  Tile(Luma(backgrounds_[random.Below(backgrounds_.size())]), Luma(staged.picture), random);
  DrawFace(Luma(photographs_[index / 2]), index % 2, warp, Luma(staged.picture), random);
  if (staging.in_colour) DrawChroma(photographs_[index / 2], index % 2, warp, staged.picture);
  return staged;
}

// Both eyes share one random radius, but each is moved within it on its own.
std::array<Point, 2> StagedFace::JitteredEyes(Interval error, Random& random) const {
  const float radius = eye_distance * random.Uniform(error.low, error.high);
  return {warp(labels.LeftEye()) + WithinDisc(radius, random),
          warp(labels.RightEye()) + WithinDisc(radius, random)};
}

}  // namespace vxcam::dataset
