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
    if (!with_landmarks) face.landmark_count = 0;
    return face;
  }
  FbStatus Suggest(const FbFace& face) {
    return SuggestParams(&heap_, {}, {}, picture_.image(), {&face, 1}, {&params_, 1});
  }

  test::TestHeap heap_;
  test::DrawnFace drawn_{{320, 200}, 100};
  test::DrawnPicture picture_{kFbFormatNv21, {drawn_}, 640, 480};
  FbParams params_;
};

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
  EXPECT_NEAR(params_.skin_tone.level, 47, 1);
  const int male_smoothing = params_.skin_smoothing.level;
  const FbFace woman = Face(kFbAgeAdult, kFbGenderFemale, true);
  ASSERT_EQ(Suggest(woman), kFbOk);
  EXPECT_NEAR(params_.skin_tone.level, 70, 1);
  EXPECT_EQ(params_.skin_smoothing.level / 2, male_smoothing);

  const int smooth = params_.skin_smoothing.level, open = params_.eye_enlarging.level;
  test::AddNoise(LumaPlane(picture_.image()), 9, 1);
  for (int upper_lid : {16, 17, 19, 20}) drawn_.landmarks[upper_lid].y -= 12;
  ASSERT_EQ(Suggest(woman), kFbOk);
  EXPECT_GT(params_.skin_smoothing.level, smooth);
  EXPECT_LT(params_.eye_enlarging.level, open);
}

TEST_F(DefaultParamsTest, FailuresAreReported) {
  FbFace face = Face(kFbAgeAdult, kFbGenderFemale, true);
  for (int nth = 0;; ++nth) {
    heap_.FailAllocation(nth);
    const FbStatus status = Suggest(face);
    EXPECT_EQ(status, heap_.has_failed() ? kFbNoMemory : kFbOk) << nth;
    if (!heap_.has_failed()) break;
  }
  face.rect.width = 640;
  EXPECT_EQ(Suggest(face), kFbBadArgument);
}

// Two held-back faces as the library found and fitted them: one of the broadest by their labelled
// points, and the narrowest.
struct FittedFace {
  FbRect rect;
  FbPoint eyes[2];
  FbPoint points[kDetectedLandmarks];
};
constexpr FittedFace kBroadFace = {
    {138, 125, 158, 158},
    {{177, 170}, {240, 165}},
    {{192, 152}, {174, 153}, {145, 157}, {134, 162}, {139, 152}, {172, 147}, {224, 149}, {241, 139},
     {267, 137}, {272, 143}, {263, 142}, {240, 146}, {187, 174}, {177, 177}, {163, 178}, {148, 173},
     {157, 168}, {172, 167}, {229, 168}, {240, 157}, {253, 156}, {264, 160}, {253, 166}, {240, 169},
     {202, 188}, {214, 186}, {226, 184}, {239, 216}, {229, 221}, {219, 222}, {209, 223}, {194, 222},
     {183, 253}, {191, 249}, {210, 242}, {221, 242}, {230, 239}, {246, 241}, {254, 244}, {246, 252},
     {232, 260}, {223, 262}, {213, 263}, {194, 259}, {221, 250}, {221, 250}, {222, 251}, {289, 178},
     {291, 201}, {289, 223}, {285, 244}, {279, 265}, {268, 284}, {250, 301}, {227, 308}, {200, 309},
     {176, 302}, {155, 290}, {138, 274}, {123, 253}, {115, 228}, {109, 202}}};
constexpr FittedFace kNarrowFace = {
    {129, 133, 138, 138},
    {{165, 165}, {238, 170}},
    {{187, 160}, {170, 157}, {148, 152}, {143, 151}, {145, 145}, {169, 151}, {220, 164}, {239, 155},
     {264, 154}, {266, 160}, {260, 159}, {237, 161}, {185, 172}, {178, 171}, {165, 170}, {153, 164},
     {158, 162}, {172, 163}, {223, 174}, {236, 166}, {249, 167}, {256, 170}, {243, 175}, {231, 174},
     {192, 197}, {203, 198}, {214, 199}, {223, 225}, {211, 232}, {202, 234}, {193, 231}, {181, 222},
     {168, 232}, {176, 234}, {191, 239}, {201, 241}, {211, 240}, {226, 237}, {233, 236}, {224, 246},
     {210, 254}, {201, 255}, {192, 253}, {177, 243}, {201, 243}, {201, 245}, {201, 246}, {276, 170},
     {270, 189}, {264, 208}, {256, 226}, {247, 244}, {233, 260}, {218, 273}, {201, 277}, {183, 270},
     {171, 255}, {160, 239}, {152, 221}, {146, 201}, {142, 181}, {138, 161}}};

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
    constexpr FbPoint kShift = {150, 50};
    constexpr int kHalfEyeSquare = 15;
    const auto shifted = [&](FbPoint p) { return FbPoint{p.x + kShift.x, p.y + kShift.y}; };
    std::ranges::transform(fitted.points, drawn_.landmarks.begin(), shifted);
    FbFace face = Face(age, gender, true);
    face.rect = {fitted.rect.x + kShift.x, fitted.rect.y + kShift.y, fitted.rect.width,
                 fitted.rect.height};
    for (int i = 0; i < 2; ++i) {
      const FbPoint eye = shifted(fitted.eyes[i]);
      face.eyes[i] = {eye.x - kHalfEyeSquare, eye.y - kHalfEyeSquare, 2 * kHalfEyeSquare,
                      2 * kHalfEyeSquare};
    }
    ASSERT_EQ(Suggest(face), kFbOk);
    EXPECT_EQ(params_.face_reshaping.level, reshaping)
        << (&fitted == &kBroadFace ? "broad " : "narrow ") << age << ' ' << gender;
  }
}

TEST(FaceShape, TreesSplitOnCoordinatesInEyeDistances) {
  // Feature 0 is the x of point 48.
  constexpr ShapeNode kTree[] = {{0, 1 << 19, 1, 2}, {0, 0, -1, -1, 10}, {0, 0, -1, -1, 500}};
  const ShapeTree forest[] = {kTree, kTree};
  Landmarks points;
  points.fill({100, 100});
  points[48].x = 131;
  EXPECT_EQ(ShapeScore(forest, ShapeFeaturesOf(points, 64)), 20);
  points[48].x = 132;
  EXPECT_EQ(ShapeScore(forest, ShapeFeaturesOf(points, 64)), 1000);
}

}  // namespace
}  // namespace vxcam::beauty
