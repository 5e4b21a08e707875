// Landmarks, age and gender through the engine.
#include "engines/beauty/api/sfb_face.h"
#include "engines/beauty/geometry/landmarks.h"
#include "engines/beauty/geometry/points.h"
#include "tests/engines/beauty/api/detection.h"
#include "tests/support/face_scene.h"
#include "tests/support/scenes.h"
#include "tests/support/test_heap.h"

namespace vxcam::beauty {
namespace {

using Points = std::vector<FbPoint>;

// The portrait's face, with true eyes: the detector is misled by its spectacles.
SfbFace Described(test::FacePlacement placed) {
  const FbPoint centre = Centre(placed.box());
  return {.id = 1,
          .rect = placed.box(),
          .roll = int(placed.roll),
          .eyes = {placed.eye(0), placed.eye(1)},
          .mouth = Rotate({centre.x, centre.y + int(0.3 * placed.side)}, centre,
                          Rotation::Clockwise(placed.roll))};
}

// An engine at work on faces that the test describes.
struct Sitting {
  Sitting(Picture scene, std::vector<SfbFace> described)
      : picture(std::move(scene)), faces(std::move(described)) {
    EXPECT_EQ(SfbEngineCreate2(&heap, &engine), kFbOk);
  }
  ~Sitting() {
    for (SfbFace& face : faces) FreeLandmarks(&heap, face);
    engine->ops->destroy(engine);
  }

  FbStatus Fit() {
    return engine->ops->detect_landmarks(engine, &image, faces.data(), faces.size());
  }
  std::vector<SfbFaceParams> Suggest() {
    std::vector<SfbFaceParams> params(faces.size());
    EXPECT_EQ(
        engine->ops->get_default_params(engine, &image, faces.data(), faces.size(), params.data()),
        kFbOk);
    return params;
  }
  Points Fitted(int i) const {
    return {faces[i].landmarks, faces[i].landmarks + kDetectedLandmarks};
  }

  test::TestHeap heap;
  Picture picture;
  const FbImage image = picture.image();
  std::vector<SfbFace> faces;
  SfbEngine* engine = nullptr;
};

constexpr test::FacePlacement kPlaced = {200, 170, 160};
Picture Scene() { return test::FaceScene(kPlaced, 400, 400); }

TEST(SfbFaceKits, LipColourFollowsLandmarksFittedAfterTheDefaults) {
  Sitting fresh(Scene(), {Described(kPlaced)}), sitting(Scene(), {Described(kPlaced)});
  ASSERT_EQ(fresh.Fit(), kFbOk);
  SfbFace& face = sitting.faces[0];
  const SfbFaceParams suggested = sitting.Suggest()[0];
  ASSERT_EQ(face.landmark_count, 0);
  const FbPoint codes = face.landmarks[0];
  EXPECT_EQ(codes.x, kFbAgeAdult);
  EXPECT_EQ(suggested.cheek_color, codes.y == kFbGenderFemale ? 50u : 0u);

  ASSERT_EQ(sitting.Fit(), kFbOk);
  ASSERT_EQ(face.landmark_count, kFbLandmarkSlots);
  EXPECT_EQ(sitting.Fitted(0), fresh.Fitted(0));
  EXPECT_EQ(face.landmarks[kFbLandmarkSlots], codes);
  EXPECT_TRUE(face.ready_features & 1 << kFbLipColor);
  const FbRect lips =
      Grow(BoundingBox({face.landmarks + kOuterLips[0], std::size(kOuterLips)}), 8, 8);
  EXPECT_TRUE(Contains(lips, face.mouth));
  for (int slot : kInnerLips) EXPECT_TRUE(Contains(lips, face.landmarks[slot])) << slot;
  for (int slot : {12, 43, 67}) EXPECT_EQ(face.raw_landmarks[slot], face.landmarks[slot]);

  const SfbFaceParams lips_only = {.lip_color = 255, .lip_rgb = {40, 0, 220}};
  SfbEngine* engine = sitting.engine;
  ASSERT_EQ(engine->ops->process(engine, &sitting.image, &face, 1, &lips_only, false), kFbOk);
  Points changed;
  const ConstPlane before = test::ChromaOf(fresh.picture), after = test::ChromaOf(sitting.picture);
  for (int y = 0; y < sitting.picture.height; ++y) {
    for (int x = 0; x < sitting.picture.width; ++x) {
      if (before.At(x, y / 2) != after.At(x, y / 2) ||
          test::LumaOf(fresh.picture).At(x, y) != test::LumaOf(sitting.picture).At(x, y))
        changed.push_back({x, y});
    }
  }
  EXPECT_GT(changed.size(), 300u);
  EXPECT_EQ(Union(BoundingBox(changed), lips), lips);
}

// The demo's portrait at half, once or twice its size, in halves.
Picture PortraitAt(int halves) {
  const Picture portrait = test::Portrait();
  Picture picture(portrait.width * halves / 2, portrait.height * halves / 2);
  const ConstPlane luma = test::LumaOf(portrait), chroma = test::ChromaOf(portrait);
  const auto average = [&](ConstPlane plane, int x0, int y0, int x1, int y1) {
    return uint8_t((plane.At(x0, y0) + plane.At(x1, y0) + plane.At(x0, y1) + plane.At(x1, y1) + 2) /
                   4);
  };
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const int x0 = x * 2 / halves, x1 = std::min((x * 2 + 1) / halves, portrait.width - 1);
      const int y0 = y * 2 / halves, y1 = std::min((y * 2 + 1) / halves, portrait.height - 1);
      picture.luma()[y * picture.width + x] = average(luma, x0, y0, x1, y1);
    }
  }
  // Each Cr Cb pair is taken from the nearest one.
  for (int y = 0; y < picture.height / 2; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const int from = (x / 2 * 2 / halves) * 2 + x % 2;
      picture.chroma()[y * picture.width + x] = chroma.At(from, y * 2 / halves);
    }
  }
  return picture;
}

// The detector puts the eyes on the rims of her spectacles, a fifth too far apart, and the mouth
// that it infers from them below her lips. The fit must still find them. It does not yet: its
// coarse level stretches the face down onto her neck and collar, and her lower lip ends on her chin
// at every size. Enable this once the fit recovers from such a start.
TEST(SfbFaceKits, DISABLED_TheLipsOfThePortraitAreFoundAtAnySize) {
  // Her lips from corner to corner, marked by eye on the photograph at its own size.
  constexpr FbRect kLips = {227, 270, 80, 25};
  for (const int halves : {1, 2, 4}) {
    test::TestHeap heap;
    Picture picture = PortraitAt(halves);
    Detection found(&heap, picture);
    ASSERT_EQ(found.status, kFbOk);
    ASSERT_EQ(found.count, 1);
    SfbFace& face = found.faces[0];
    ASSERT_EQ(found.engine->ops->detect_landmarks(found.engine, &found.image, &face, 1), kFbOk);
    // Points may stray by the fits' mean lip error: 4 pixels, 5 % of her eye distance.
    const FbRect lips = {(kLips.x - 4) * halves / 2, (kLips.y - 4) * halves / 2,
                         (kLips.width + 8) * halves / 2, (kLips.height + 8) * halves / 2};
    for (const int slot : kOuterLips)
      EXPECT_TRUE(Contains(lips, face.landmarks[slot])) << halves << " halves, slot " << slot;
  }
}

TEST(SfbFaceKits, ALargeTurnedPictureGivesTheTurnedPointsAndTheSameCodes) {
  Sitting upright(Scene(), {Described(kPlaced)});
  const test::FacePlacement placed = {920, 800, 640, 90};
  Sitting turned(test::FaceScene(placed, 1600, 1600), {Described(placed)});
  ASSERT_EQ(upright.Fit(), kFbOk);
  ASSERT_EQ(turned.Fit(), kFbOk);
  int total = 0;
  for (int i = 0; const FbPoint p : upright.Fitted(0))
    total += Distance(turned.faces[0].landmarks[i++], {1598 - 4 * p.y, 4 * p.x + 2});
  EXPECT_LT(total / kDetectedLandmarks, 16);  // 5 % of the eye distance
  EXPECT_EQ(CodesOf(turned.faces[0]), CodesOf(upright.faces[0]));
}

TEST(SfbFaceKits, HopelessFacesDoNotDisturbAGoodOne) {
  Sitting alone(Scene(), {Described(kPlaced)});
  ASSERT_EQ(alone.Fit(), kFbOk);
  const FbRect all = {0, 0, 400, 400};
  Sitting mixed(Scene(), {{.id = 2, .rect = all, .eyes = {{90, 90}, {90, 90}}},
                          {.id = 3, .rect = all, .eyes = {{-9000, 90}, {90, 90}}},
                          {.id = 4, .rect = all, .eyes = {{1, 1}, {70, 1}}},
                          {.id = 5, .rect = {0, 0, 4, 4}, .eyes = {{1, 1}, {2, 1}}},
                          Described(kPlaced)});
  for (const bool after_defaults : {false, true}) {
    if (after_defaults) mixed.Suggest();
    // The analysis, which comes last, refuses eyes outside the picture.
    EXPECT_EQ(mixed.Fit(), kFbBadArgument);
    for (int i = 0; i < 4; ++i) {
      const SfbFace& face = mixed.faces[i];
      EXPECT_EQ(face.landmark_count, i < 2 ? 0 : kFbLandmarkSlots);
      ASSERT_EQ(face.landmarks != nullptr, i >= 2 || after_defaults);
      EXPECT_TRUE(!face.landmarks || CodesOf(face) == FbPoint{}) << i;
    }
    EXPECT_EQ(mixed.Fitted(4), alone.Fitted(0));
    EXPECT_EQ(CodesOf(mixed.faces[4]), CodesOf(alone.faces[0]));
  }
}

TEST(SfbFaceKits, AnonymousFacesRetouchedOneByOneKeepTheirOwnAnalysis) {
  const auto retouched = [](int first_id, int second_id) {
    Sitting sitting(Scene(), {{.id = first_id, .rect = {0, 0, 40, 40}}, Described(kPlaced)});
    sitting.faces[1].id = second_id;
    EXPECT_EQ(sitting.Fit(), kFbOk);
    const SfbFaceParams params[2] = {{}, {.eye_enlarging = 255, .face_reshaping = 255}};
    SfbEngine* engine = sitting.engine;
    EXPECT_GE(engine->ops->process(engine, &sitting.image, sitting.faces.data(), 2, params, true),
              kFbOk);
    return sitting.picture;
  };
  const Picture numbered = retouched(7, 3);
  EXPECT_NE(numbered, Scene());
  EXPECT_EQ(retouched(0, 0), numbered);
}

TEST(SfbFaceKits, AFreshEngineSuggestsSkinLevelsForASmallFace) {
  Sitting sitting(Scene(), {Described(kPlaced), {.id = 2, .rect = {0, 0, 20, 20}}});
  ASSERT_EQ(sitting.Fit(), kFbOk);
  EXPECT_EQ(sitting.Suggest()[1].skin_smoothing, 50u);
}

TEST(SfbFaceKits, TheDefaultsKeepTheCodesOfAFittedFace) {
  Sitting sitting(Scene(), {Described(kPlaced)});
  ASSERT_EQ(sitting.Fit(), kFbOk);
  const Points fitted = sitting.Fitted(0);
  for (const auto& [gender, cheeks] : {std::pair{kFbGenderFemale, 50u}, {kFbGenderMale, 0u}}) {
    CodesOf(sitting.faces[0]).y = gender;
    EXPECT_EQ(sitting.Suggest()[0].cheek_color, cheeks);
  }
  EXPECT_EQ(sitting.Fitted(0), fitted);
}

}  // namespace
}  // namespace vxcam::beauty
