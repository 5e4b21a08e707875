/*
 * Checks the retouching levels suggested for a face, first from age and gender alone, then refined
 * by its landmarks and the pixels under them. The fixture pairs one drawn picture with face
 * records that the tests alter, and each Suggest overwrites params_, so a level needed later has
 * to be saved first. The last test scores hand-made trees, apart from any picture.
 */
#include "engines/beauty/defaults/default_params.h"

#include "engines/beauty/defaults/face_shape.h"
#include "tests/support/drawn_face.h"
#include "tests/support/scenes.h"
#include "tests/support/test_heap.h"

namespace vxcam::beauty {
namespace {

class DefaultParamsTest : public testing::Test {
 protected:
  FbFace Face(int age, int gender, bool with_landmarks) {
    FbFace face = drawn_.Record();
    face.age_code = age;
    face.gender_code = gender;
    // With a count of 0 the landmarks are ignored, which leaves only the codes to go by.
    if (!with_landmarks) face.landmark_count = 0;
    return face;
  }
  FbStatus Suggest(const FbFace& face) {
    return SuggestParams(&heap_, {}, {}, picture_.image(), {&face, 1}, {&params_, 1});
  }

  test::TestHeap heap_;
  // Must stay ahead of picture_, which is drawn from it: members are initialised in the order of
  // their declaration.
  test::DrawnFace drawn_{{320, 200}, 100};
  test::DrawnPicture picture_{kFbFormatNv21, {drawn_}, 640, 480};
  FbParams params_;
};

// Without landmarks nothing is measured, so these are the starting levels. Code 0 stands in no
// special case, and skin tone is 60 throughout.
TEST_F(DefaultParamsTest, AgeAndGenderSetTheLevels) {
  const struct {
    int age, gender;
    std::array<int, 4> enhancement_reshaping_cheeks_enlarging;
  } cases[] = {{0, 0, {100, 20, 15, 0}},
               {kFbAgeChild, 0, {100, 10, 15, 0}},
               {kFbAgeAdult, kFbGenderFemale, {100, 20, 50, 50}},
               {kFbAgeAdult, kFbGenderMale, {150, 10, 0, 25}}};
  for (const auto& [age, gender, levels] : cases) {
    ASSERT_EQ(Suggest(Face(age, gender, false)), kFbOk);
    EXPECT_EQ((std::array<int, 4>{params_.eye_enhancement.level, params_.face_reshaping.level,
                                  params_.cheek_color.level, params_.eye_enlarging.level}),
              levels);
    EXPECT_EQ(params_.skin_tone.level, 60);
  }
}

TEST_F(DefaultParamsTest, MeasurementsRefineThem) {
  // The drawn skin has a luma of 150.
  ASSERT_EQ(Suggest(Face(kFbAgeAdult, kFbGenderMale, true)), kFbOk);
  // Measured on the same skin, the man's level falls from 60 to about 47 and the woman's rises to
  // about 70.
  EXPECT_NEAR(params_.skin_tone.level, 47, 1);
  const int male_smoothing = params_.skin_smoothing.level;
  const FbFace woman = Face(kFbAgeAdult, kFbGenderFemale, true);
  ASSERT_EQ(Suggest(woman), kFbOk);
  EXPECT_NEAR(params_.skin_tone.level, 70, 1);
  // The integer division allows her level to be twice his or one more than that.
  EXPECT_EQ(params_.skin_smoothing.level / 2, male_smoothing);

  const int smooth = params_.skin_smoothing.level, open = params_.eye_enlarging.level;
  // Noise on the skin calls for more smoothing.
  test::AddNoise(LumaPlane(picture_.image()), 9, 1);
  // Rows count downwards, so this raises the upper lids by 12 pixels. Eyes that are already wide
  // open need less enlarging. The record woman is not rebuilt, so it must refer to these points
  // and not hold a copy.
  for (int upper_lid : {16, 17, 19, 20}) drawn_.landmarks[upper_lid].y -= 12;
  ASSERT_EQ(Suggest(woman), kFbOk);
  EXPECT_GT(params_.skin_smoothing.level, smooth);
  EXPECT_LT(params_.eye_enlarging.level, open);
}

TEST_F(DefaultParamsTest, FailuresAreReported) {
  FbFace face = Face(kFbAgeAdult, kFbGenderFemale, true);
  // Fails the first allocation, then the second and so on, until a call gets through without
  // reaching the one that was to fail.
  for (int nth = 0;; ++nth) {
    heap_.FailAllocation(nth);
    const FbStatus status = Suggest(face);
    EXPECT_EQ(status, heap_.has_failed() ? kFbNoMemory : kFbOk) << nth;
    if (!heap_.has_failed()) break;
  }
  // As wide as the whole picture but not starting at its left edge, so the rectangle sticks out on
  // the right.
  face.rect.width = 640;
  EXPECT_EQ(Suggest(face), kFbBadArgument);
}

// The broadest and the narrowest of the held-back faces by their labelled points, as the library
// found and fitted them.
struct FittedFace {
  // All coordinates are pixels of the photograph that the face came from, so the two faces differ
  // in scale and compare only by proportion.
  FbRect rect;
  FbPoint eyes[2];
  FbPoint points[kDetectedLandmarks];
};
// Its eyes are 56 pixels apart and its outline, points 47 to 61, runs from x 92 to 217: 125 / 56,
// about 2.2 eye distances.
constexpr FittedFace kBroadFace = {
    {111, 113, 112, 112},
    {{135, 142}, {191, 136}},
    {{154, 134}, {140, 131}, {120, 128}, {111, 126}, {117, 124}, {139, 127}, {177, 133}, {191, 128},
     {209, 124}, {213, 127}, {206, 129}, {190, 132}, {150, 139}, {143, 140}, {133, 139}, {122, 133},
     {128, 134}, {139, 134}, {178, 140}, {188, 138}, {197, 138}, {203, 135}, {194, 139}, {185, 139},
     {157, 160}, {165, 160}, {174, 160}, {180, 178}, {172, 184}, {166, 185}, {158, 184}, {149, 180},
     {142, 193}, {148, 192}, {160, 193}, {167, 193}, {173, 192}, {182, 190}, {185, 190}, {180, 197},
     {170, 203}, {164, 204}, {157, 204}, {147, 198}, {166, 195}, {165, 197}, {165, 198}, {217, 130},
     {214, 145}, {210, 160}, {203, 175}, {195, 188}, {185, 200}, {174, 212}, {158, 217}, {141, 213},
     {128, 203}, {115, 192}, {105, 178}, {98, 163},  {94, 146},  {92, 129}}};
// Its eyes are 102 pixels apart and its outline runs from x 236 to 437: 201 / 102, about 2.0 eye
// distances. It is also longer, with the chin 197 pixels below the eyes against some 78 in the
// broad face.
constexpr FittedFace kNarrowFace = {
    {200, 202, 250, 250},
    {{281, 264}, {383, 264}},
    {{307, 234}, {290, 231}, {262, 231}, {254, 233}, {260, 222}, {290, 220}, {352, 232}, {378, 223},
     {417, 230}, {421, 245}, {409, 238}, {375, 233}, {301, 268}, {286, 271}, {272, 269}, {261, 260},
     {272, 255}, {288, 256}, {359, 268}, {375, 259}, {391, 259}, {403, 266}, {387, 272}, {371, 272},
     {302, 296}, {318, 297}, {334, 298}, {338, 353}, {319, 356}, {305, 355}, {294, 355}, {282, 350},
     {277, 396}, {282, 390}, {296, 383}, {305, 385}, {318, 384}, {341, 393}, {353, 400}, {341, 410},
     {319, 420}, {306, 420}, {295, 419}, {282, 406}, {306, 399}, {307, 399}, {308, 400}, {437, 298},
     {425, 333}, {411, 366}, {393, 396}, {370, 419}, {349, 436}, {328, 453}, {299, 461}, {274, 449},
     {258, 426}, {245, 400}, {239, 370}, {236, 340}, {235, 310}, {236, 279}}};

// A broad adult face gets 50 whatever the gender. The narrow one keeps the levels set by the
// codes, 20 and 10, and so does the child, whose shape is not counted even when broad.
TEST_F(DefaultParamsTest, BroadAdultFacesAreReshaped) {
  const struct {
    const FittedFace& fitted;
    int age, gender, reshaping;
  } cases[] = {{kBroadFace, kFbAgeAdult, kFbGenderFemale, 50},
               {kNarrowFace, kFbAgeAdult, kFbGenderFemale, 20},
               {kBroadFace, kFbAgeAdult, kFbGenderMale, 50},
               {kNarrowFace, kFbAgeAdult, kFbGenderMale, 10},
               {kBroadFace, kFbAgeChild, 0, 10}};
  for (const auto& [fitted, age, gender, reshaping] : cases) {
    // Only the record takes on the fitted face; the pixels are still those of the drawn one.
    std::ranges::copy(fitted.points, drawn_.landmarks.begin());
    FbFace face = Face(age, gender, true);
    face.rect = fitted.rect;
    for (int i = 0; i < 2; ++i) {
      // The record wants boxes, while the fitted face has eye centres: (135, 142) becomes a box of
      // 30 by 30 at (120, 127).
      constexpr int kHalfSide = 15;
      const FbPoint eye = fitted.eyes[i];
      face.eyes[i] = {eye.x - kHalfSide, eye.y - kHalfSide, 2 * kHalfSide, 2 * kHalfSide};
    }
    ASSERT_EQ(Suggest(face), kFbOk);
    EXPECT_EQ(params_.face_reshaping.level, reshaping)
        << (&fitted == &kBroadFace ? "broad " : "narrow ") << age << ' ' << gender;
  }
}

TEST(FaceShape, TreesSplitOnCoordinatesInEyeDistances) {
  // Feature 0 is the x of point 48.
  constexpr ShapeNode kTree[] = {{0, 1 << 19, 1, 2}, {0, 0, -1, -1, 10}, {0, 0, -1, -1, 500}};
  // The same tree twice shows that the scores add up: 10 + 10 = 20 on the left, 500 + 500 = 1000
  // on the right.
  const ShapeTree forest[] = {kTree, kTree};
  Landmarks points;
  points.fill({100, 100});
  // With the eyes 64 pixels apart, 31 pixels from the other points are 0.484 eye distances and 32
  // are 0.5. The threshold 1 << 19 is 0.5 in units of 1 / (1 << 20), and a value equal to it goes
  // right.
  points[48].x = 131;
  EXPECT_EQ(ShapeScore(forest, ShapeFeaturesOf(points, 64)), 20);
  points[48].x = 132;
  EXPECT_EQ(ShapeScore(forest, ShapeFeaturesOf(points, 64)), 1000);
}

}  // namespace
}  // namespace vxcam::beauty
