#include "engines/beauty/api/face_params.h"
#include "engines/beauty/geometry/points.h"
#include "engines/common/pool_heap.h"
#include "tests/engines/beauty/api/detection.h"
#include "tests/support/face_scene.h"
#include "tests/support/measure.h"
#include "tests/support/scenes.h"
#include "tests/support/test_heap.h"

namespace vxcam::beauty {
namespace {

Picture SmallPortrait() { return test::FaceScene({160, 110, 110}); }

TEST(SfbEngine, FindsFacesLargestFirstWithTheirEyesAndMouth) {
  for (double roll : {0, 90, -90}) {
    const test::FacePlacement placed[] = {{1100, 600, 300, roll}, {330, 500, 200, roll}};
    Picture picture = test::FaceScene(placed[1], 1600, 1200);
    test::DrawPortrait(picture, placed[0]);
    const Detection found(FbDefaultHeap(), picture);
    ASSERT_EQ(found.status, kFbOk);
    ASSERT_EQ(found.count, 2) << roll;
    for (int i : {0, 1}) {
      const SfbFace& face = found.faces[i];
      EXPECT_GT(test::Overlap(face.rect, placed[i].box()), 0.5);
      for (int eye : {0, 1})
        EXPECT_LE(Distance(face.eyes[eye], placed[i].eye(eye)), placed[i].side / 10) << roll;
      const FbPoint centre = Centre(placed[i].box());
      const FbPoint mouth = Rotate({centre.x, centre.y + int(0.3 * placed[i].side)}, centre,
                                   Rotation::Clockwise(roll));
      EXPECT_LE(Distance(face.mouth, mouth), placed[i].side / 5) << roll;
    }
  }
}

TEST(SfbEngine, RefusesWhatItCannotWorkOn) {
  test::TestHeap heap;
  Picture flat(64, 64), narrow(62, 64);
  EXPECT_EQ(Detection(&heap, narrow).status, kFbBadArgument);
  EXPECT_EQ(Detection(nullptr, flat).status, kFbBadArgument);
  const Detection none(&heap, flat);
  EXPECT_EQ(none.status, kFbNothingDone);

  SfbEngine* engine = none.engine;
  for (auto [angle, status] :
       {std::pair{180, kFbOk}, {181, kFbBadArgument}, {-180, kFbBadArgument}}) {
    EXPECT_EQ(engine->ops->set_rotation(engine, angle), status);
  }
  std::vector<SfbFace> faces(101, {.id = 3, .rect = {0, 0, 60, 60}});
  const SfbFaceParams off = {}, bad_option = {.skin_smoothing = 9};
  EXPECT_EQ(engine->ops->process(engine, &none.image, faces.data(), 1, &off, false), kFbOk);
  EXPECT_EQ(engine->ops->process(engine, &none.image, faces.data(), 1, &bad_option, false),
            kFbBadArgument);
  EXPECT_EQ(engine->ops->process(engine, &none.image, faces.data(), 2, &off, false),
            kFbBadArgument);
  EXPECT_EQ(engine->ops->process(engine, &none.image, faces.data(), 101, &off, true),
            kFbBadArgument);
  EXPECT_EQ(engine->ops->process(engine, &none.image, nullptr, 0, nullptr, true), kFbOk);
  for (int count : {0, -1, 101})
    EXPECT_EQ(engine->ops->detect_landmarks(engine, &none.image, faces.data(), count),
              kFbBadArgument);
  EXPECT_EQ(flat, Picture(64, 64));
  EXPECT_EQ(FbHeapCreate(nullptr, 0, nullptr), kFbUnsupported);
}

TEST(SfbEngine, ParameterRecordsSurviveTheRoundTrip) {
  uint32_t words[34];
  for (uint32_t i = 0; i < 34; ++i) words[i] = i + 1;
  for (int color : {8, 15, 25, 29}) words[color] |= 0x030200;
  for (int color : {21, 22}) words[color] |= 0x04030200;
  const auto record = std::bit_cast<SfbFaceParams>(words);
  const FbParams params = ToFbParams(record);
  const SfbFaceParams back = ToSfbFaceParams(params);
  EXPECT_EQ(std::memcmp(&back, words, sizeof(words)), 0);
  // The byte of FbParams that each of these words belongs in.
  for (auto [word, offset] :
       {std::pair{1, 24}, {3, 60}, {4, 52}, {6, 40}, {7, 36}, {18, 114}, {25, 138}, {33, 184}}) {
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&params)[offset], word + 1);
  }
}

TEST(SfbEngine, ToneIsRatedWithoutAChangeAndLiftsADimFace) {
  Picture picture = SmallPortrait();
  const Detection found(FbDefaultHeap(), picture);
  ASSERT_EQ(found.count, 1);
  const auto rate = [&] {
    const Picture before = picture;
    uint32_t brightness = 0, color = 0;
    EXPECT_EQ(found.engine->ops->compute_tone(found.engine, &found.image, found.faces, 1,
                                              &brightness, &color),
              kFbOk);
    EXPECT_TRUE(color >= 1 && color <= 5);
    EXPECT_EQ(picture, before);
    return brightness;
  };
  const auto apply = [&](std::array<uint32_t, 2> levels) {
    return found.engine->ops->apply_tone(found.engine, &found.image, found.faces, 1, levels.data());
  };
  const uint32_t well_lit = rate();
  std::transform(picture.luma(), picture.chroma(), picture.luma(), [](int y) { return y / 2; });
  EXPECT_LT(rate(), well_lit);

  const ConstPlane face = test::LumaOf(picture).Crop(found.faces[0].rect);
  const double dim = test::Mean(face);
  EXPECT_EQ(apply({0, 0}), kFbNothingDone);
  EXPECT_EQ(apply({255, 0}), kFbOk);
  EXPECT_GE(test::Mean(face), dim + 30);
}

// Every call of one picture's road, until one fails.
FbStatus WholeRoad(FbHeap* heap, Picture& picture) {
  const Detection found(heap, picture);
  if (found.status != kFbOk) return found.status;
  SfbFaceParams params;
  const uint32_t levels[] = {100, 100};
  const SfbEngineOps& ops = *found.engine->ops;
  if (FbStatus status = ops.get_default_params(found.engine, &found.image, found.faces, 1, &params))
    return status;
  EXPECT_EQ(std::tuple(params.teeth_whitening, params.skin_tone, params.spot_removal),
            std::tuple(50u, 60u, 80u));
  if (FbStatus status = ops.detect_landmarks(found.engine, &found.image, found.faces, 1))
    return status;
  if (FbStatus status = ops.apply_tone(found.engine, &found.image, found.faces, 1, levels))
    return status;
  return ops.process(found.engine, &found.image, found.faces, 1, &params, true);
}

TEST(SfbEngine, APoolHeapGivesTheSamePicture) {
  Picture expected = SmallPortrait(), picture = expected;
  ASSERT_GE(WholeRoad(FbDefaultHeap(), expected), kFbOk);
  std::vector<uint8_t> memory(8 << 20);
  FbHeap* pool;
  ASSERT_EQ(FdPoolHeapCreate(memory.data(), memory.size(), &pool), kFbOk);
  ASSERT_GE(WholeRoad(pool, picture), kFbOk);
  EXPECT_EQ(picture, expected);
}

TEST(SfbEngine, AFailedAllocationNeverLeaksOrSwapsColours) {
  const Picture original = test::FaceScene({60, 56, 80}, 120, 120);
  for (int nth = 0;; ++nth) {
    test::TestHeap heap;
    heap.FailAllocation(nth);
    Picture picture = original;
    const FbStatus status = WholeRoad(&heap, picture);
    EXPECT_LT(test::RmsDifference(test::ChromaOf(picture), test::ChromaOf(original)), 10) << nth;
    if (heap.has_failed()) continue;
    EXPECT_GE(status, kFbOk);
    EXPECT_NE(picture, original);
    break;
  }
}

}  // namespace
}  // namespace vxcam::beauty
