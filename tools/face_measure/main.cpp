// face_measure DATA_FOLDER: the detector's accuracy on photographs that its models never saw.
#include <cstdio>

#include "tools/dataset/face_square.h"
#include "tools/dataset/parallel.h"
#include "tools/dataset/random.h"
#include "tools/face_measure/trial.h"

namespace vxcam::face::measure {
namespace {

using namespace dataset;

constexpr int kShorterSide = 240;
constexpr double kLeastOverlap = 0.5;  // intersection over union
constexpr int kMostRollError = 25;
constexpr float kMostEyeError = 0.1f;  // of the face's width

struct Face {
  LabelledFace labels;
  Picture picture;
};

// How the faces of one row of the report are shown.
struct Staging {
  // Report fills these by position, as in {0, 22, 40} for the roll and the two sides, so their
  // order matters.
  int roll = 0;  // either way, in turn
  float least_side = 40;
  float most_side = 160;
  float gain = 1;
  bool backdrop = true;  // otherwise the photograph stands alone, on gray
};

struct Outcome {
  bool found = false;
  bool eyes = false;
};

Point Centre(FbRect rect) {
  // Pixel centres are whole numbers: a rectangle at 10 with a width of 4 covers pixels 10 to 13,
  // and its centre is 11.5.
  return {rect.x + (rect.width - 1) / 2.f, rect.y + (rect.height - 1) / 2.f};
}

// Two squares of 40 pixels, one shifted by 10, share 1200 of 2000 pixels, which is 0.6; shifted by
// 14 they come to 0.48 and miss kLeastOverlap.
double Overlap(FbRect a, FbRect b) {
  const FbRect both = Intersect(a, b);
  const double shared = both.width * both.height;
  return shared / (a.width * a.height + b.width * b.height - shared);
}

// Black and white, sepia and the like: one tint all over.
bool IsMonochrome(const Picture& picture) {
  constexpr int kTolerance = 4;
  const uint8_t* chroma = picture.chroma();
  for (int i = 0; i < picture.width * picture.height / 2; ++i) {
    // The two kinds of chroma byte alternate, so i % 2 compares each with the first of its own
    // kind.
    if (std::abs(chroma[i] - chroma[i % 2]) > kTolerance) return false;
  }
  return true;
}

// Lays the face on a face-free photograph, at a random size and place. A monochrome face gets a
// colourless backdrop, as it had in its own photograph.
Outcome Try(const Face& face, const Picture& backdrop, const Staging& staging, int roll,
            Random random) {
  const TurnedSquare square = FaceSquare(face.labels);
  const float side = random.LogUniform(staging.least_side, staging.most_side);
  // Half the diagonal of a square is 0.71 of its side, so the face's square stays in the picture,
  // but for a sliver, at any roll. A side of 160 leaves the centre 112 to 128 down the 240 rows;
  // sides above 171 would leave no room.
  const float margin = 0.7f * side;
  const Point centre = {random.Uniform(margin, kLongerSide - margin),
                        random.Uniform(margin, kShorterSide - margin)};
  const Warp warp = Warp::Similarity(square.centre, centre, side / square.side, roll);
  Picture picture = staging.backdrop ? backdrop : Picture(kLongerSide, kShorterSide);
  // The chroma bytes follow the luma, and 128 is neutral. This must precede DrawPicture, which
  // puts the face on top.
  if (IsMonochrome(face.picture))
    std::fill(picture.bytes.begin() + kLongerSide * kShorterSide, picture.bytes.end(), 128);
  DrawPicture(face.picture, warp, picture);
  Dim(picture, staging.gain);

  const FbRect truth = {int(centre.x - side / 2 + 1), int(centre.y - side / 2 + 1),
                        int(side + 0.5f), int(side + 0.5f)};
  // An eye rectangle without width counts as not found. The allowed distance grows with the face:
  // 8 pixels for a side of 80.
  const auto is_at = [&](FbRect eye, Point place) {
    return eye.width > 0 && Length(Centre(eye) - warp(place)) <= kMostEyeError * side;
  };
  for (const FdFace& found : Detect(picture)) {
    // The photographed head may itself be tilted, so the roll expected is the one added here plus
    // that of its labelled square. The first face that fits decides the outcome; other detections
    // are not counted against the detector here.
    if (Overlap(found.rect, truth) > kLeastOverlap &&
        std::abs(found.reportRoll - roll - square.roll) <= kMostRollError)
      return {true, is_at(found.eyeRectA, face.labels.LeftEye()) &&
                        is_at(found.eyeRectB, face.labels.RightEye())};
  }
  return {};
}

void ReportFaces(const char* title, std::span<const Face> faces, std::span<const Picture> backdrops,
                 Staging staging) {
  std::atomic<int> found = 0, eyes = 0;
  // Every row seeds face i alike, so rows with the same range of sides show it at the same size
  // and place, and their figures can be compared. Odd faces turn one way and even ones the other.
  ParallelFor(faces.size(), [&](size_t i) {
    const Outcome outcome = Try(faces[i], backdrops[i % backdrops.size()], staging,
                                i % 2 ? staging.roll : -staging.roll, Random(1).Fork(i));
    found += outcome.found;
    eyes += outcome.eyes;
  });
  // The eyes are a share of the faces found, not of all; the maximum avoids dividing by zero when
  // none was.
  std::printf("| %s | %d | %zu | %.1f %% | %.1f %% |\n", title, staging.roll, faces.size(),
              100. * found / faces.size(), 100. * eyes / std::max<int>(found, 1));
}

// These have no labels, but each shows one large face near the middle.
void ReportHeadShots(std::span<const Picture> shots, int roll) {
  std::atomic<int> found = 0;
  ParallelFor(shots.size(), [&](size_t i) {
    const int turn = i % 2 ? roll : -roll;
    // Fits the longer side of the shot to the square picture.
    const float scale = float(kLongerSide) / std::max(shots[i].width, shots[i].height);
    // Counts a shot once, however many faces fit. Lacking labels, it accepts a face at least an
    // eighth of the picture wide, turned as the shot was, with its centre less than a third of the
    // picture's side from the middle.
    found += std::ranges::any_of(
        Detect(Centred(shots[i], kLongerSide, kLongerSide, scale, turn)), [&](const FdFace& face) {
          return face.rect.width >= kLongerSide / 8 &&
                 std::abs(face.reportRoll - turn) <= kMostRollError &&
                 Length(Centre(face.rect) - Centre({0, 0, kLongerSide, kLongerSide})) <
                     kLongerSide / 3;
        });
  });
  std::printf("| Head shots | %d | %zu | %.1f %% | |\n", roll, shots.size(),
              100. * found / shots.size());
}

// Each photograph is shown in up to eight orientations, which steadies a figure made of few events.
void ReportFalseFaces(std::span<const Picture> photographs, int orientations) {
  const size_t count = photographs.size() * orientations;
  std::atomic<int> false_faces = 0;
  // Item i stands for one photograph in one orientation. Halving the orientation gives the quarter
  // turns and its lowest bit the last argument: orientation 5 is turned by 180 degrees with that
  // argument 1. A single orientation leaves the photograph upright.
  ParallelFor(count, [&](size_t i) {
    const Picture& photograph = photographs[i / orientations];
    const int orientation = i % orientations;
    const float scale = float(kLongerSide) / photograph.width;
    false_faces += Detect(Centred(photograph, kLongerSide, kLongerSide, scale, orientation / 2 * 90,
                                  orientation % 2))
                       .size();
  });
  std::printf("False faces in %d orientation(s): %d in %zu photographs, %.3f each.\n", orientations,
              int(false_faces), count, 1. * false_faces / count);
}

std::vector<Picture> LoadAll(const std::vector<std::string>& paths) {
  std::vector<Picture> pictures;
  for (const std::string& path : paths) pictures.push_back(LoadPhotograph(path));
  return pictures;
}

// The labels say nothing of skin or light, so the faces are ranked by the luma of their cheeks.
std::vector<Face> DarkestFifth(std::vector<Face> faces) {
  // Sorts from dark to light by the sum of both cheeks; equal sums keep the order of the labels,
  // so the choice is repeatable.
  std::ranges::stable_sort(faces, {}, [](const Face& face) {
    int sum = 0;
    for (const Point eye : {face.labels.LeftEye(), face.labels.RightEye()}) {
      // Goes from the eye 0.45 of the way that leads from between the eyes to the mouth, so it
      // follows the head's tilt. With the mouth 60 pixels straight below, the cheek is 27 below
      // the eye.
      const Point cheek =
          eye +
          (face.labels.Mouth() - (face.labels.LeftEye() + face.labels.RightEye()) * 0.5f) * 0.45f;
      sum += Luma(face.picture).ClampedAt(int(cheek.x), int(cheek.y));
    }
    return sum;
  });
  // Rounds down: 23 faces leave 4. The list was passed by value, so the caller's faces keep their
  // number and order.
  faces.resize(faces.size() / 5);
  return faces;
}

void Report(const std::string& data_folder) {
  std::array<std::vector<Face>, 3> by_view;
  for (const LabelledFace& labels : ReadFaces(data_folder, Split::kHeldBack))
    by_view[int(labels.view)].push_back({labels, LoadPhotograph(labels.path)});
  // The names follow the order of View, which indexes the array above.
  const auto& [frontal, half_profiles, profiles] = by_view;
  const std::vector<Picture> head_shots = LoadAll(ListJpegs(data_folder + "/head_shots"));
  const std::vector<Picture> face_free =
      LoadAll(ListFaceFreePhotographs(data_folder, Split::kHeldBack));
  std::vector<Picture> backdrops;
  // Scaled once to the picture's full width and shared by all rows; Try draws on a copy.
  for (const Picture& photograph : face_free)
    backdrops.push_back(
        Centred(photograph, kLongerSide, kShorterSide, float(kLongerSide) / photograph.width, 0));

  std::puts(
      "| Faces | Roll, either way | Count | Found | Both eyes, of those found "
      "|\n|---|---|---|---|---|");
  for (const int roll : {0, 30, 60, 90, 15, 45}) ReportFaces("Frontal", frontal, backdrops, {roll});
  for (const int roll : {0, 30, 60, 90})
    ReportFaces("Frontal, no backdrop", frontal, backdrops, {.roll = roll, .backdrop = false});
  for (const int roll : {0, 30, 60, 90}) ReportHeadShots(head_shots, roll);
  // Empty braces keep the defaults: upright, sides of 40 to 160 pixels, full brightness, on a
  // backdrop.
  ReportFaces("Frontal, darkest fifth", DarkestFifth(frontal), backdrops, {});
  ReportFaces("Frontal, picture at half the brightness", frontal, backdrops, {.gain = 0.5f});
  ReportFaces("Frontal, picture at a quarter", frontal, backdrops, {.gain = 0.25f});
  ReportFaces("Frontal, 22 to 40 pixels", frontal, backdrops, {0, 22, 40});
  ReportFaces("Frontal, 14 to 22 pixels", frontal, backdrops, {0, 14, 22});
  ReportFaces("Half profile", half_profiles, backdrops, {});
  ReportFaces("Profile", profiles, backdrops, {});
  std::puts("");
  for (const int orientations : {1, 8}) ReportFalseFaces(face_free, orientations);
}

}  // namespace
}  // namespace vxcam::face::measure

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: face_measure DATA_FOLDER\n", stderr);
    return EXIT_FAILURE;
  }
  vxcam::face::measure::Report(argv[1]);
  return EXIT_SUCCESS;
}
