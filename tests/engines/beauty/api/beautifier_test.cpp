/*
 * Drives the engine through its table of functions, as a host program would, and checks what it
 * reports and what it does to the picture. Most tests switch on eye enlarging alone, because it
 * leaves a plain change in the pixels, and compare the working picture with an untouched copy.
 * Analysis can be a call of its own, whose findings later calls use, or happen within the retouch.
 * Tone has separate calls that need no feature level. A result object handed out by the engine has
 * to be released by the caller, even after a refusal.
 */
#include "engines/beauty/geometry/face_records.h"
#include "tests/engines/beauty/test_beautifier.h"

namespace vxcam::beauty {
namespace {

using test::DrawnFace;
using test::DrawnPicture;

FbParams Enlarging() {
  FbParams params = BlankParams();
  params.eye_enlarging.level = 255;
  return params;
}

// The members depend on their order: the face is drawn into before_, which is then copied to
// picture_. Each test gets a new fixture, but within one test changes to picture_ add up.
class BeautifierTest : public testing::Test {
 protected:
  DrawnFace face_{{320, 200}, 100};
  const DrawnPicture before_{kFbFormatNv21, {face_}, 640, 480};
  DrawnPicture picture_ = before_;
};

TEST_F(BeautifierTest, OnlyFeaturesWithALevelRun) {
  EXPECT_EQ(TestBeautifier().Process(picture_.image(), {face_.Record()}).status, kFbOk);
  EXPECT_EQ(picture_, before_);

  TestBeautifier beautifier(Enlarging());
  const FbImage image = picture_.image();
  const FbFace face = face_.Record();
  FbResult* result;
  // This call goes past the helper to get at the result object itself.
  ASSERT_EQ(beautifier.object->ops->process(beautifier.object, 0, nullptr, &image, &face, 1,
                                            &result, nullptr, nullptr),
            kFbOk);
  EXPECT_NE(picture_, before_);
  EXPECT_EQ(result->ops->query(result, kFbOk), MaskOf(kFbEyeEnlarging));
  // The mask 0x1ffff has one bit for each of the seventeen features. Those that did not run count
  // as warnings, not as errors.
  EXPECT_EQ(result->ops->query(result, kFbQueryWarnings), 0x1ffff & ~MaskOf(kFbEyeEnlarging));
  EXPECT_EQ(result->ops->query(result, kFbQueryErrors), 0u);
  // Of a feature that did not run and one that succeeded, the success is reported. An empty mask
  // and bit 17, one past the last feature, are refused.
  EXPECT_EQ(result->ops->get_status(result, MaskOf(kFbSkinSmoothing, kFbEyeEnlarging)), kFbOk);
  EXPECT_EQ(result->ops->get_status(result, 0), kFbBadArgument);
  EXPECT_EQ(result->ops->get_status(result, MaskOf(17)), kFbBadArgument);
  result->ops->release(result);
}

TEST_F(BeautifierTest, ARefusedFaceListStillGivesAResult) {
  TestBeautifier beautifier(Enlarging());
  FbBeautifier* b = beautifier.object;
  const FbImage image = picture_.image();
  // A count of 1 without a list is a bad argument, while a negative count is merely nothing to do.
  // In both cases the caller gets a result in which no feature ran.
  for (auto [count, status] : {std::pair{1, kFbBadArgument}, {-1, kFbNothingDone}}) {
    FbResult* result;
    EXPECT_EQ(b->ops->process(b, 0, nullptr, &image, nullptr, count, &result, nullptr, nullptr),
              status);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->ops->query(result, kFbNotRun), 0x1ffffu);
    result->ops->release(result);
  }
}

TEST_F(BeautifierTest, NeitherTheModeNorTheRecordsSizesChangeAnything) {
  // Runs the retouch and then the tone on a fresh copy, so that the size fields of both records
  // are put to use.
  const auto retouch = [&](uint32_t mode, uint32_t face_size, uint32_t levels_size) {
    DrawnPicture picture = before_;
    const FbImage image = picture.image();
    FbFace face = face_.Record();
    face.size = face_size;
    const FbToneLevels levels = {levels_size, 200, 200};
    TestBeautifier beautifier(Enlarging());
    FbBeautifier* b = beautifier.object;
    EXPECT_EQ(b->ops->process(b, mode, nullptr, &image, &face, 1, nullptr, nullptr, nullptr),
              kFbOk);
    EXPECT_EQ(b->ops->apply_tone(b, &image, &face, 1, &levels), kFbOk);
    return picture;
  };
  const DrawnPicture expected = retouch(0, sizeof(FbFace), sizeof(FbToneLevels));
  EXPECT_NE(expected, before_);
  for (auto [mode, face_size, levels_size] :
       {std::tuple{7u, 96u, 12u}, {0u, 12u, 12u}, {0u, 96u, 0u}})
    EXPECT_EQ(retouch(mode, face_size, levels_size), expected) << mode << face_size << levels_size;
}

TEST_F(BeautifierTest, UnusableFacesLeaveThePictureAlone) {
  const FbFace good = face_.Record();
  // The number 2 keeps this face from being a repeat of the good one, so what is refused is the
  // eye at column 630, which leaves the picture of 640 columns.
  FbFace outside = face_.Record(2), narrow_eye = good;
  outside.eyes[1].x = 630;
  narrow_eye.eyes[0].width = 15;
  // A repeated face or one outside the picture spoils the whole call, although the good face is in
  // the list as well. A face that is too small or has too narrow an eye is only passed over. With
  // options 1 the limit lies between 127 and 128 pixels.
  const struct {
    std::vector<FbFace> faces;
    uint32_t options;
    FbStatus status;
  } cases[] = {{{good, good}, 3, kFbBadArgument},
               {{good, outside}, 3, kFbBadArgument},
               {{{.rect = {0, 0, 39, 200}}}, 3, kFbNothingDone},
               {{{.rect = {0, 0, 127, 127}}}, 1, kFbNothingDone},
               {{{.rect = {0, 0, 128, 128}}}, 1, kFbPartlyDone},
               {{narrow_eye}, 3, kFbPartlyDone},
               {{}, 2, kFbPartlyDone}};
  for (const auto& [faces, options, status] : cases) {
    FbParams params = Enlarging();
    params.options = options;
    EXPECT_EQ(TestBeautifier(params).Process(picture_.image(), faces).status, status)
        << &faces - &cases[0].faces;
    EXPECT_EQ(picture_, before_);
  }
}

TEST_F(BeautifierTest, AnEarlierAnalysisServesLaterCalls) {
  // The picture from a single call on a new engine is the measure for the one made in two steps
  // below.
  ASSERT_EQ(TestBeautifier(Enlarging()).Process(picture_.image(), {face_.Record()}).status, kFbOk);

  // Anonymous faces keep their own analysis although the first is too small to be retouched.
  TestBeautifier beautifier(Enlarging());
  FbBeautifier* b = beautifier.object;
  const std::vector<FbFace> faces = {{.rect = {0, 0, 20, 20}}, face_.Record(0)};
  DrawnPicture again = before_;
  const FbImage image = again.image();
  uint32_t ready;
  // Nothing has been analysed yet, so the call is refused, but it fills in the mask all the same.
  EXPECT_EQ(b->ops->get_face_result(b, 2, &ready), kFbBadArgument);
  EXPECT_EQ(ready, MaskOf(kFbEyeEnlarging));
  ASSERT_EQ(b->ops->analyze_faces(b, &image, faces.data(), 2, nullptr), kFbOk);
  // Analysis only reads the picture.
  EXPECT_EQ(again, before_);
  ASSERT_EQ(b->ops->get_face_result(b, 2, &ready), kFbOk);
  EXPECT_TRUE(ready & MaskOf(kFbEyeEnlarging));
  EXPECT_EQ(beautifier.Process(image, faces).status, kFbOk);
  EXPECT_EQ(again, picture_);

  FbParams params[2];
  ASSERT_EQ(b->ops->get_default_params(b, &image, faces.data(), 2, params), kFbOk);
  // The defaults are made for each face: the one too small to be retouched gets level 0, the other
  // 100.
  EXPECT_EQ(params[0].eye_enhancement.level, 0);
  EXPECT_EQ(params[1].eye_enhancement.level, 100);
}

TEST_F(BeautifierTest, RectanglesMayBeThoseOfAReducedCopy) {
  DrawnPicture expected = before_;
  ASSERT_EQ(TestBeautifier(Enlarging()).Process(expected.image(), {face_.Record()}).status, kFbOk);
  // Only the size is filled in, as it just tells in which picture the rectangles were measured.
  // The factor of 512 out of 1024 halves the record to match.
  const FbImage half = {.width = 320, .height = 240};
  ASSERT_EQ(TestBeautifier(Enlarging())
                .Process(picture_.image(), {FbCopyScaledFace(face_.Record(), {512, 512})}, &half)
                .status,
            kFbOk);
  const FbRect changed = picture_.ChangesFrom(before_), wanted = expected.ChangesFrom(before_);
  // Halving the record loses single pixels, so the changed area is compared within a margin and
  // not sample by sample.
  EXPECT_NEAR(changed.x, wanted.x, 8);
  EXPECT_NEAR(changed.width, wanted.width, 16);
}

TEST_F(BeautifierTest, ToneNeedsFacesInsideThePicture) {
  TestBeautifier beautifier;
  FbBeautifier* b = beautifier.object;
  const FbImage image = picture_.image();
  const FbToneLevels levels = {sizeof(FbToneLevels), 255, 255};
  // 441 + 200 is one column too many for a width of 640, and 440 + 200 just fits. The refused face
  // comes first because the accepted one changes the picture for good.
  for (auto [x, status] : {std::pair{441, kFbBadArgument}, {440, kFbOk}}) {
    const FbFace face = {.rect = {x, 0, 200, 200}};
    uint8_t brightness = 0, color = 0;
    EXPECT_EQ(b->ops->compute_tone(b, &image, &face, 1, &brightness, &color), status);
    // A refused call leaves the brightness at the zero it was given.
    EXPECT_EQ(brightness != 0, status == kFbOk);
    EXPECT_EQ(b->ops->apply_tone(b, &image, &face, 1, &levels), status);
    EXPECT_EQ(picture_ != before_, status == kFbOk);
  }
}

TEST_F(BeautifierTest, TheHostCanCancelAtTheStartOrTheEnd) {
  // The lambda captures nothing, so it can serve as a plain function pointer; the stage to stop at
  // comes through the user pointer. A return value other than zero cancels.
  const auto stop_at = [](void* wanted, int32_t stage, int32_t) -> int32_t {
    return stage == *static_cast<int*>(wanted);
  };
  for (int stage : {0, 2}) {
    EXPECT_EQ(TestBeautifier(Enlarging())
                  .Process(picture_.image(), {face_.Record()}, nullptr, stop_at, &stage)
                  .status,
              kFbCancelled);
    // Cancelling at stage 0 leaves the picture untouched. At stage 2 the pixels are already
    // changed although the status says cancelled, so a host that wants the old picture must keep a
    // copy.
    EXPECT_EQ(picture_ == before_, stage == 0);
  }
}

}  // namespace
}  // namespace vxcam::beauty
