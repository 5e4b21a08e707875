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

TEST(FaceShape, TreesSplitOnCoordinatesInEyeDistances) {
  // Feature 0 is the x of point 48.
  constexpr ShapeNode kTree[] = {{0, 1 << 19, 1, 2}, {0, 0, -1, -1, 10}, {0, 0, -1, -1, 500}};
  const ShapeTree forest[] = {kTree, kTree};
  Landmarks points;
  points.fill({100, 100});
  points[48].x = 131;
  EXPECT_EQ(ShapeScore(forest, points, 64), 20);
  points[48].x = 132;
  EXPECT_EQ(ShapeScore(forest, points, 64), 1000);
}

}  // namespace
}  // namespace vxcam::beauty
