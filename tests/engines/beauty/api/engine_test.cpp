/*
 * Drives the engine through its table of calls, from detection to retouching, and checks statuses,
 * pixels and what a refused call leaves behind. A Detection owns the engine and its faces and
 * keeps an image that refers to the caller's Picture, so the picture must outlive it and is
 * retouched in place. The later calls take the same engine, image and faces. WholeRoad chains them
 * in the order defaults, landmarks, tone, process, and the heap tests compare the pictures that it
 * makes on different heaps.
 */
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
    // Listed with the larger side first, the order expected of the engine, so that found.faces[i]
    // can be compared with placed[i]. The smaller face is drawn first, which keeps drawing order
    // from passing for size order.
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
      // The mouth is taken to lie 0.3 of the side below the centre of an upright face, then turned
      // about that centre with the roll. For the side of 300 that is 90 pixels, and the engine may
      // miss it by 60; an eye may be missed by 30 only.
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
  // A blank picture yields no faces but does yield an engine: creation succeeded and only the
  // search came back with kFbNothingDone. The calls below need that engine.
  const Detection none(&heap, flat);
  EXPECT_EQ(none.status, kFbNothingDone);
  SfbEngine* engine = none.engine;
  // Recognisable values in both outputs show that a search without a result writes neither of
  // them.
  SfbFace kept, *faces_out = &kept;
  int32_t count_out = 5;
  EXPECT_EQ(engine->ops->detect_faces(engine, &none.image, &faces_out, &count_out), kFbNothingDone);
  EXPECT_EQ(std::pair(faces_out, count_out), std::pair(&kept, 5));

  // Of the two names for a half turn only 180 is accepted, so the lower bound excludes -180.
  for (auto [angle, status] :
       {std::pair{180, kFbOk}, {181, kFbBadArgument}, {-180, kFbBadArgument}}) {
    EXPECT_EQ(engine->ops->set_rotation(engine, angle), status);
  }
  // The 101 faces share id 3. One of them is a good call, two are refused for the repeated id, and
  // 101 are too many.
  std::vector<SfbFace> faces(101, {.id = 3, .rect = {0, 0, 60, 60}});
  const SfbFaceParams off = {}, bad_option = {.skin_smoothing = 9};
  EXPECT_EQ(engine->ops->process(engine, &none.image, faces.data(), 1, &off, false), kFbOk);
  EXPECT_EQ(engine->ops->process(engine, &none.image, faces.data(), 1, &bad_option, false),
            kFbBadArgument);
  EXPECT_EQ(engine->ops->process(engine, &none.image, faces.data(), 2, &off, false),
            kFbBadArgument);
  EXPECT_EQ(engine->ops->process(engine, &none.image, faces.data(), 101, &off, true),
            kFbBadArgument);
  // An empty call is fine for process, even with null faces and parameters, whereas
  // detect_landmarks and compute_tone refuse a count of 0.
  EXPECT_EQ(engine->ops->process(engine, &none.image, nullptr, 0, nullptr, true), kFbOk);
  for (int count : {0, -1, 101})
    EXPECT_EQ(engine->ops->detect_landmarks(engine, &none.image, faces.data(), count),
              kFbBadArgument);
  uint32_t brightness = 7, color = 7;
  EXPECT_EQ(engine->ops->compute_tone(engine, &none.image, faces.data(), 0, &brightness, &color),
            kFbBadArgument);
  EXPECT_EQ(std::pair(brightness, color), std::pair(7u, 7u));
  // Covers the calls above that returned kFbOk as well: parameters that are all off must leave the
  // pixels as they were.
  EXPECT_EQ(flat, Picture(64, 64));
  EXPECT_EQ(FbHeapCreate(nullptr, 0, nullptr), kFbUnsupported);

  EXPECT_EQ(SfbEngineCreate(nullptr), kFbBadArgument);
  SfbEngine* on_the_default_heap;
  // Must be an ASSERT: the pointer is uninitialised, and the next line would follow it if creation
  // had failed.
  ASSERT_EQ(SfbEngineCreate(&on_the_default_heap), kFbOk);
  on_the_default_heap->ops->destroy(on_the_default_heap);

  test::TestHeap lent;
  SfbEngine* on_a_lent_heap;
  ASSERT_EQ(SfbEngineCreate2(&lent, &on_a_lent_heap), kFbOk);
  on_a_lent_heap->ops->destroy(on_a_lent_heap);
  // A lent heap sees exactly one release once the engine is destroyed.
  EXPECT_EQ(lent.releases(), 1);
}

TEST(SfbEngine, ParameterRecordsSurviveTheRoundTrip) {
  // The bit_cast below compiles only while SfbFaceParams is exactly these 34 words, 136 bytes,
  // long.
  uint32_t words[34];
  // Each word gets a value of its own, so a field copied to the wrong place shows up in the
  // comparison.
  for (uint32_t i = 0; i < 34; ++i) words[i] = i + 1;
  // The colours get different bytes, so a swap of channels shows too: word 8 becomes 9 | 0x030200
  // = 0x030209. Its top byte stays zero, while words 21 and 22 fill all four bytes.
  for (int color : {8, 15, 25, 29}) words[color] |= 0x030200;
  for (int color : {21, 22}) words[color] |= 0x04030200;
  const auto record = std::bit_cast<SfbFaceParams>(words);
  const FbParams params = ToFbParams(record);
  const SfbFaceParams back = ToSfbFaceParams(params);
  EXPECT_EQ(std::memcmp(&back, words, sizeof(words)), 0);
  // The byte of FbParams that each of these words belongs in.
  for (auto [word, offset] :
       {std::pair{1, 24}, {3, 60}, {4, 52}, {6, 40}, {7, 36}, {18, 114}, {25, 138}, {33, 184}}) {
    // The round trip alone would miss two fields that are swapped on the way there and again on
    // the way back. The low byte is enough here: word 25 holds 26 | 0x030200, whose low byte is
    // still 26.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&params)[offset], word + 1);
  }
}

TEST(SfbEngine, ToneIsRatedWithoutAChangeAndLiftsADimFace) {
  Picture picture = SmallPortrait();
  const Detection found(FbDefaultHeap(), picture);
  ASSERT_EQ(found.count, 1);
  // Uses EXPECT throughout, because a googletest ASSERT returns without a value and cannot stand
  // in a lambda that returns one.
  const auto rate = [&] {
    const Picture before = picture;
    uint32_t brightness = 0, color = 0;
    EXPECT_EQ(found.engine->ops->compute_tone(found.engine, &found.image, found.faces, 1,
                                              &brightness, &color),
              kFbOk);
    EXPECT_TRUE(brightness >= 1 && brightness <= 5);
    EXPECT_TRUE(color >= 1 && color <= 5);
    EXPECT_EQ(picture, before);
    return brightness;
  };
  const auto apply = [&](std::array<uint32_t, 2> levels) {
    return found.engine->ops->apply_tone(found.engine, &found.image, found.faces, 1, levels.data());
  };
  const uint32_t well_lit = rate();
  // A dim face before a background that ramps from dark to mid gray.
  const FbRect rect = found.faces[0].rect;
  // A view of the picture's own pixels, so what is written here is what found.image shows the
  // engine. Detection is not run again; the face found in the bright picture stays in use.
  const Plane luma = test::LumaOf(picture);
  for (int y = 0; y < luma.height; ++y) {
    for (int x = 0; x < luma.width; ++x) {
      uint8_t& level = luma.At(x, y);
      const bool in_face = !IsEmpty(Intersect({x, y, 1, 1}, rect));
      // Inside the face the level is halved. Outside it runs from 10 in the first column to 10 +
      // 110 = 120 in the last.
      level = in_face ? level / 2 : uint8_t(10 + 110 * x / (luma.width - 1));
    }
  }
  EXPECT_LT(rate(), well_lit);

  const ConstPlane face = luma.Crop(rect);
  // Kept as a number because face is a view: after apply it reads the lifted pixels.
  const double dim = test::Mean(face);
  EXPECT_NEAR(dim, 70, 15);
  // Two zero levels are reported as nothing done, not as success. The first level alone, at 255,
  // must raise the mean by 30 or more.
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
  // Relies on kFbOk being zero: any other status, kFbNothingDone included, ends the road here and
  // becomes its result.
  if (FbStatus status = ops.get_default_params(found.engine, &found.image, found.faces, 1, &params))
    return status;
  EXPECT_EQ(std::tuple(params.teeth_whitening, params.skin_tone, params.spot_removal),
            std::tuple(50u, 60u, 80u));
  if (FbStatus status = ops.detect_landmarks(found.engine, &found.image, found.faces, 1))
    return status;
  if (FbStatus status = ops.apply_tone(found.engine, &found.image, found.faces, 1, levels))
    return status;
  // The status is taken before found is destroyed, which then frees the faces with their engine.
  return ops.process(found.engine, &found.image, found.faces, 1, &params, true);
}

TEST(SfbEngine, APoolHeapGivesTheSamePicture) {
  // picture is copied before either road runs, so both start from the same pixels.
  Picture expected = SmallPortrait(), picture = expected;
  ASSERT_GE(WholeRoad(FbDefaultHeap(), expected), kFbOk);
  // The pool lives in these 8 MiB, so the vector has to outlast the engine, which WholeRoad
  // destroys before it returns.
  std::vector<uint8_t> memory(8 << 20);
  FbHeap* pool;
  ASSERT_EQ(FdPoolHeapCreate(memory.data(), memory.size(), &pool), kFbOk);
  ASSERT_GE(WholeRoad(pool, picture), kFbOk);
  EXPECT_EQ(picture, expected);
}

// Ids start again at 1 for each picture, so nothing of an earlier one's analysis may be kept.
TEST(SfbEngine, TheNextPictureIsRetouchedAsByAFreshEngine) {
  const SfbFaceParams params = {.eye_enlarging = 255, .lip_color = 255, .lip_rgb = {200, 30, 30}};
  const auto retouch = [&](const Detection& found) {
    const SfbEngineOps& ops = *found.engine->ops;
    EXPECT_EQ(ops.detect_landmarks(found.engine, &found.image, found.faces, found.count), kFbOk);
    EXPECT_EQ(ops.process(found.engine, &found.image, found.faces, 1, &params, false), kFbOk);
  };
  const Picture second = test::FaceScene({190, 130, 90}, 320, 240);
  Picture expected = second;
  {
    // Supplies the reference: the second picture retouched by an engine that has seen no other.
    const Detection fresh(FbDefaultHeap(), expected);
    ASSERT_EQ(fresh.count, 1);
    retouch(fresh);
  }
  Picture first = SmallPortrait(), picture = second;
  // Not const, unlike in the other tests, since the second search replaces its faces and count.
  Detection found(FbDefaultHeap(), first);
  ASSERT_EQ(found.count, 1);
  retouch(found);
  // found.image stays bound to the first picture, so the calls for the second one must be given
  // this image instead.
  const FbImage image = picture.image();
  const SfbEngineOps& ops = *found.engine->ops;
  // The first faces have to go before detect_faces overwrites the pointer to them. Those of the
  // second search are freed by found's destructor.
  ops.free_faces(found.engine, found.faces, found.count);
  ASSERT_EQ(ops.detect_faces(found.engine, &image, &found.faces, &found.count), kFbOk);
  ASSERT_EQ(found.count, 1);
  EXPECT_EQ(ops.detect_landmarks(found.engine, &image, found.faces, 1), kFbOk);
  EXPECT_EQ(ops.process(found.engine, &image, found.faces, 1, &params, false), kFbOk);
  // Without this the test would also pass if neither engine had retouched anything.
  EXPECT_NE(picture, second);
  EXPECT_EQ(picture, expected);
}

TEST(SfbEngine, RepeatedIdsAfterAGoodCallChangeNothing) {
  Picture picture = SmallPortrait();
  const Detection found(FbDefaultHeap(), picture);
  ASSERT_EQ(found.count, 1);
  const SfbEngineOps& ops = *found.engine->ops;
  const SfbFaceParams params = {.eye_enlarging = 255, .face_reshaping = 255};
  ASSERT_EQ(ops.process(found.engine, &found.image, found.faces, 1, &params, false), kFbOk);
  const Picture retouched = picture;
  SfbFace twins[] = {found.faces[0], found.faces[0]};
  // The one face found has id 1, so 4 is new to the engine and only the repetition can be the
  // reason for the refusal. It has to come before the first pixel is written.
  for (SfbFace& twin : twins) twin.id = 4;
  EXPECT_EQ(ops.process(found.engine, &found.image, twins, 2, &params, false), kFbBadArgument);
  EXPECT_EQ(picture, retouched);
}

// A road that an allocation failed says so with kFbNoMemory, unless it did without and made the
// picture of a whole road: a face searched without its eyes, or retouched in part, is no success.
TEST(SfbEngine, AFailedAllocationIsSaidAndNeverLeaksOrSwapsColours) {
  const Picture original = test::FaceScene({60, 56, 80}, 120, 120);
  Picture whole = original;
  const FbStatus done = WholeRoad(FbDefaultHeap(), whole);
  ASSERT_GE(done, kFbOk);
  ASSERT_NE(whole, original);
  // Each round fails one allocation later than the last, on a new heap and a fresh copy of the
  // picture. The loop ends with the first round in which no allocation was left to fail.
  for (int nth = 0;; ++nth) {
    test::TestHeap heap;
    heap.FailAllocation(nth);
    Picture picture = original;
    const FbStatus status = WholeRoad(&heap, picture);
    // Checked whatever the status: a road that breaks off while Cr and Cb are exchanged must still
    // put them back, or the chroma would be far from the original.
    EXPECT_LT(test::RmsDifference(test::ChromaOf(picture), test::ChromaOf(original)), 10) << nth;
    if (status != kFbNoMemory) {
      EXPECT_EQ(status, done) << nth;
      EXPECT_EQ(picture, whole) << nth;
    }
    // Tested last, so that the round without a failure is compared with the whole picture too.
    if (!heap.has_failed()) break;
  }
}

}  // namespace
}  // namespace vxcam::beauty
