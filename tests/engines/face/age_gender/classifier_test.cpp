// The classifier through its factory, on a real face.
#include "engines/common/image.h"
#include "engines/face/age_gender/decision.h"
#include "tests/support/scenes.h"
#include "tests/support/test_heap.h"

namespace vxcam::face {
namespace {

using age_gender::Finding;

const FaKit* const kKit = FaGetFactory();
const FaFaceInput kFace = {.rect = {180, 140, 170, 170}, .eyes = {{222, 190}, {305, 187}}, .id = 7};

// Gives each test a fresh classifier, made after the members exist and destroyed before the heap
// goes. The picture must be declared before image, whose initialiser reads it.
class Classifier : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(kKit->factory->create(kKit, &heap, &self), kFbOk); }
  void TearDown() override { EXPECT_EQ(self->ops->destroy(self), kFbOk); }

  FbStatus Configure(FaParams params) { return self->ops->set_params(self, &params); }
  FbStatus Classify(std::vector<FaFaceInput> faces) {
    return self->ops->classify(self, kFaAgeAndGender, faces.data(), faces.size(), &image);
  }
  Finding Read(decltype(FaClassifierOps::get_age) getter, int index, FbStatus expected) {
    // Starting from -1 shows whether a getter wrote its outputs: a refused index has to leave both
    // as they were.
    Finding finding = {-1, -1};
    EXPECT_EQ(getter(self, index, &finding.code, &finding.confidence), expected);
    return finding;
  }
  Finding Age(int index, FbStatus expected = kFbOk) {
    return Read(self->ops->get_age, index, expected);
  }
  Finding Gender(int index) { return Read(self->ops->get_gender, index, kFbOk); }

  test::TestHeap heap;
  Picture picture = test::Portrait();
  FbImage image = GrayImage(LumaPlane(picture.image()));
  FaClassifier* self = nullptr;
};

TEST_F(Classifier, JudgesAGoodFaceAmongHopelessOnes) {
  // The face is judged alone first, so that its findings can be compared with those it gets among
  // the others.
  ASSERT_EQ(Classify({kFace}), kFbOk);
  const Finding age = Age(0), gender = Gender(0);
  EXPECT_EQ(age.code, kFaAdult);
  EXPECT_NE(gender.code, kFaUndecided);

  // All anonymous, which must not make them share a record.
  const std::vector<FaFaceInput> faces = {
      {.rect = kFace.rect, .eyes = {kFace.eyes[0], kFace.eyes[1]}},
      {.eyes = {{0, 190}, {305, 187}}},
      {.eyes = {{222, 190}, {222, 190}}},
      {.rect = kFace.rect, .eyes = {{2, 190}, {80, 190}}},
      {.eyes = {{20, 190}, {100, 190}}},
      {.eyes = {{INT32_MIN, 9}, {INT32_MAX, 9}}}};
  // The rows after the first lack a usable pair of eyes or lie too close to the edge. In the last,
  // the distance between the eyes does not fit in 32 bits.
  ASSERT_EQ(Classify(faces), kFbOk);
  for (size_t i = 0; i < faces.size(); ++i) {
    int32_t classified = -1;
    EXPECT_EQ(FaIsFaceClassified(self, i, &classified), kFbOk);
    EXPECT_EQ(classified, i == 0);
    // A face that is passed over still answers with kFbOk and an empty finding, so callers learn
    // of it from the classified flag.
    EXPECT_EQ(Age(i), i == 0 ? age : Finding{}) << i;
    EXPECT_EQ(Gender(i), i == 0 ? gender : Finding{}) << i;
  }
  EXPECT_EQ(Age(faces.size(), kFbBadArgument), (Finding{-1, -1}));

  // A record's gender code lasts until a call without faces.
  ASSERT_EQ(Classify({faces[1]}), kFbOk);
  // Record 0 now belongs to a face that cannot be judged: its confidence falls to 0 while the code
  // stays from the earlier call. The empty call clears the code too.
  EXPECT_EQ(Gender(0), (Finding{gender.code, 0}));
  ASSERT_EQ(Classify({}), kFbOk);
  EXPECT_EQ(Gender(0), Finding{});
}

TEST_F(Classifier, FollowsAFaceByItsIdOrItsPlace) {
  ASSERT_EQ(Configure({.max_faces = 2, .mode = FaMode::kTracking}), kFbOk);
  ASSERT_EQ(Classify({kFace}), kFbOk);
  const Finding fresh = Age(0);
  // While tracking, the first call names an age but with a confidence of 0, which makes a new
  // record easy to tell from a settled one.
  EXPECT_EQ(fresh, (Finding{kFaAdult, 0}));
  for (int call = 0; call < 9; ++call) ASSERT_EQ(Classify({kFace}), kFbOk);
  const Finding settled = Age(0);
  EXPECT_GT(settled.confidence, 0);

  FaFaceInput face = kFace;
  // After a shift of 100 the two places share just 70 of 170 columns, so the record must be found
  // by its id, even though the face is now second in the list.
  face.rect.x += 100;
  ASSERT_EQ(Classify({{.id = 1}, face}), kFbOk);
  EXPECT_EQ(Age(1), settled);
  // The id is new, so place decides: 140 of 170 columns are shared and the record is kept.
  face.id = 8, face.rect.x += 30;  // 82 % in common
  ASSERT_EQ(Classify({face}), kFbOk);
  EXPECT_EQ(Age(0), settled);
  // With 137 of 170 columns shared and another new id, the face starts a record of its own.
  face.id = 9, face.rect.x += 33;  // 80 %
  ASSERT_EQ(Classify({face}), kFbOk);
  EXPECT_EQ(Age(0), fresh);
}

TEST_F(Classifier, RefusesMisuse) {
  EXPECT_EQ(Classify(std::vector(21, kFace)), kFbBadArgument);
  EXPECT_EQ(self->ops->classify(self, 3, nullptr, 1, &image), kFbBadArgument);
  EXPECT_EQ(self->ops->unsupported(self), kFbUnsupported);
  for (const auto& [params, status] : {std::pair{FaParams{12, 0}, kFbOk},
                                       {{16, 5}, kFbBadArgument},
                                       {{12, 5, FaMode{2}}, kFbBadArgument},
                                       {{12, UINT32_MAX}, kFbNoMemory}}) {
    // A working setup comes first in each round, so the failures below show that it does not
    // survive the next set_params, whether that is refused or, as with {12, 0}, accepted.
    ASSERT_EQ(Configure({.max_faces = 1}), kFbOk);
    EXPECT_EQ(Configure(params), status);
    EXPECT_EQ(Classify({kFace}), kFbFailed);
    Age(0, kFbFailed);
  }
  image = picture.image();
  // The last setup above failed, yet the answer is kFbUnsupported and not kFbFailed: the picture's
  // format is judged first.
  EXPECT_EQ(Classify({kFace}), kFbUnsupported);

  // Beginning with a valid pointer proves that the failing call writes null. Using a copy leaves
  // self intact for TearDown.
  FaClassifier* other = self;
  EXPECT_EQ(kKit->factory->create_with_params(kKit, &heap, nullptr, &other), kFbUnsupported);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(kKit->factory->create(kKit, nullptr, &other), kFbFailed);
  EXPECT_STREQ(kKit->factory->get_info()->version_text, "1-0-24-44");
}

}  // namespace
}  // namespace vxcam::face
