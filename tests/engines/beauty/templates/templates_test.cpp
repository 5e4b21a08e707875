/*
 * Follows a makeup template from the stored lists to its place on a face. The lists must equal
 * what the painter draws and the encoder packs, and FbTemplateLoad must give those planes back or
 * refuse damaged data. The setup functions then turn a template into a record for either eye, and
 * FbTemplatePlace makes a turned mask under an eye. Failed allocations are forced along the way to
 * see that no half-built result remains.
 */
#include "engines/beauty/templates/placement.h"
#include "engines/beauty/templates/template_record.h"
#include "tests/support/measure.h"
#include "tests/support/test_heap.h"
#include "tests/support/test_plane.h"
#include "tools/makeup_painter/encoder.h"

namespace vxcam::beauty {
namespace {

TEST(TemplateStore, HoldsWhatThePainterDraws) {
  using Sizes = std::vector<FbPoint>;
  const struct {
    const FbTemplateList& list;
    std::vector<makeup::Drawing> drawings;
    Sizes sizes;
  } kLists[] = {{kEyelashTemplates, makeup::PaintEyelashes(), Sizes(12, {415, 310})},
                {kEyeShadowTemplates, makeup::PaintEyeShadows(), Sizes(12, {150, 102})},
                {kEyelinerTemplates, makeup::PaintEyeliners(), Sizes(6, {415, 310})},
                {kCrescentTemplates, makeup::PaintCrescent(), {{150, 100}}},
                {kIrisRingTemplates,
                 makeup::PaintIrisRings(),
                 {{81, 50}, {180, 130}, {206, 100}, {66, 97}, {137, 129}}}};
  test::TestHeap heap;
  for (const auto& [list, drawings, sizes] : kLists) {
    ASSERT_EQ(list.count, std::ssize(sizes));
    EXPECT_TRUE(std::ranges::equal(makeup::EncodeList(drawings), list.blobs)) << "run paint_makeup";
    for (int i = 0; i < list.count; ++i) {
      FbTemplate loaded;
      ASSERT_EQ(FbTemplateLoad(&heap, list, i, loaded), kFbOk);
      ASSERT_EQ((FbPoint{loaded.opacity.width, loaded.opacity.height}), sizes[i]);
      // list is a reference to the global itself, so comparing addresses works. The iris rings
      // alone carry shading; for the others the drawing's shading is empty and the comparison
      // below reads nothing.
      ASSERT_EQ(bool(loaded.shading), &list == &kIrisRingTemplates);
      EXPECT_TRUE(
          std::equal(drawings[i].opacity.begin(), drawings[i].opacity.end(), loaded.opacity.data));
      EXPECT_TRUE(
          std::equal(drawings[i].shading.begin(), drawings[i].shading.end(), loaded.shading.data));
      EXPECT_GT(test::Mean(loaded.opacity), 0.5);
    }
  }
}

TEST(TemplateStore, Refusals) {
  test::TestHeap heap;
  FbTemplate loaded;
  EXPECT_EQ(FbTemplateLoad(&heap, kCrescentTemplates, 1, loaded), kFbBadArgument);
  EXPECT_EQ(FbTemplateLoad(&heap, kCrescentTemplates, -1, loaded), kFbBadArgument);
  const makeup::Drawing without_opacity[] = {{1, 1, {}, {7}}};
  EXPECT_EQ(FbTemplateLoad(&heap, {1, makeup::EncodeList(without_opacity)}, 0, loaded),
            kFbNothingDone);
  ASSERT_EQ(FbTemplateLoad(&heap, kCrescentTemplates, 0, loaded), kFbOk);
  // A template that is already loaded is not replaced: the call does nothing, and the width is
  // still the crescent's 150. The loops here therefore declare a fresh one for each load.
  EXPECT_EQ(FbTemplateLoad(&heap, kEyelashTemplates, 0, loaded), kFbNothingDone);
  EXPECT_EQ(loaded.opacity.width, 150);
}

// A stored template whose header or blob disagrees with what its stream decodes to.
TEST(TemplateStore, RefusesSizesThatTheStreamDoesNotHold) {
  const auto words = [](std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (const int value : values) {
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(value >> shift));
    }
    return bytes;
  };
  // Puts two words before the packed stream, the second being its length. extra_length makes that
  // word claim more bytes than follow.
  const auto blob = [&](const std::vector<uint8_t>& decoded, int extra_length = 0) {
    const std::vector<uint8_t> stream = makeup::LzwEncode(decoded);
    std::vector<uint8_t> bytes = words({2, int(stream.size()) + extra_length});
    bytes.insert(bytes.end(), stream.begin(), stream.end());
    return bytes;
  };
  const auto painted = [](makeup::Drawing drawing) {
    return makeup::EncodeList(std::span(&drawing, 1));
  };
  const std::vector<uint8_t> kBlobs[] = {
      painted({4, 4, {7}}),             // a plane shorter than its header says
      painted({1, 1, {7, 8}}),          // and longer
      painted({1, 1, {7}, {1, 2}}),     // shading of another size
      painted({-1, -1, {7}}),           // negative sides
      painted({641, 6700417, {7}}),     // 2^32 + 1 bytes: 1 in 32-bit arithmetic
      blob(words({0, 0, 0, 1})),        // no pixels
      blob({7, 0, 0}),                  // not even a header
      blob(words({1, 1, 0, 1, 7}), 4),  // a stream that runs past its list
  };
  test::TestHeap heap;
  for (const std::vector<uint8_t>& blobs : kBlobs) {
    FbTemplate loaded;
    // Damaged data gives the same status as a lack of memory, and the template must be left
    // without a buffer.
    EXPECT_EQ(FbTemplateLoad(&heap, {1, blobs}, 0, loaded), kFbNoMemory);
    EXPECT_FALSE(loaded.bytes);
  }
  FbTemplate loaded;
  // Index 1 is within the stated count of 2, so the range check lets it through and the search has
  // to notice that the data ends. The same blob loads at index 0.
  EXPECT_EQ(FbTemplateLoad(&heap, {2, painted({1, 1, {7}})}, 1, loaded), kFbNoMemory);  // one blob
  EXPECT_EQ(FbTemplateLoad(&heap, {1, painted({1, 1, {7}})}, 0, loaded), kFbOk);
}

TEST(TemplateRecord, TheRightEyeMirrorsTheLeft) {
  test::TestHeap heap;
  for (const auto set_up : {FbEyelashSetup, FbEyelinerSetup, FbEyeShadowSetup}) {
    FbTemplateRecord left;
    FbTemplateRecord right;
    ASSERT_EQ(set_up(&heap, left, 2, Eye::kLeft), kFbOk);
    ASSERT_EQ(set_up(&heap, right, 2, Eye::kRight), kFbOk);
    const Plane drawn = left.picture.opacity;
    const auto mirrored = test::TestPlane::Generate(
        drawn.width, drawn.height, [&](int x, int y) { return drawn.At(drawn.width - 1 - x, y); });
    EXPECT_EQ(test::MaxDifference(right.picture.opacity, mirrored), 0);
    // The two eyes use different slots, so each left point is looked for among all the right ones.
    // In a template 415 wide, x = 59 belongs at 414 - 59 = 355, give or take one pixel.
    for (const int slot : left.mesh.slots) {
      const FbPoint point = left.points[slot];
      EXPECT_TRUE(std::ranges::any_of(right.mesh.slots, [&](int other) {
        const auto [x, y] = right.points[other];
        return std::abs(drawn.width - 1 - x - point.x) <= 1 && std::abs(y - point.y) <= 1;
      })) << slot;
    }
  }
}

TEST(TemplateRecord, FramesIndicesAndFailures) {
  test::TestHeap heap;
  FbTemplateRecord record;
  // Index 40 is beyond the 12 lash templates and still succeeds, whereas eye shadow refuses 12.
  // The frame points span the whole template: (414, 309) is the last pixel of 415 by 310.
  ASSERT_EQ(FbEyelashSetup(&heap, record, 40, Eye::kLeft), kFbOk);
  EXPECT_EQ(std::tuple(record.points[113], record.points[120], record.points[128]),
            std::tuple(FbPoint{59, 0}, FbPoint{0, 155}, FbPoint{414, 309}));
  ASSERT_EQ(FbEyeShadowSetup(&heap, record, 11, Eye::kLeft), kFbOk);
  EXPECT_EQ(std::tuple(record.points[107], record.points[108], record.points[111]),
            std::tuple(FbPoint{37, 0}, FbPoint{75, 0}, FbPoint{0, 51}));
  EXPECT_EQ(FbEyeShadowSetup(&heap, record, 12, Eye::kLeft), kFbBadArgument);
  for (const int nth : {0, 1}) {
    heap.FailAllocation(nth);
    EXPECT_EQ(FbEyelinerSetup(&heap, record, -3, Eye::kRight), kFbNoMemory);
    // The record was filled earlier, so a failed setup has to leave it with no mesh, not with the
    // old one.
    EXPECT_TRUE(record.mesh.slots.empty());
  }
}

TEST(Placement, SitsUnderTheEye) {
  test::TestHeap heap;
  constexpr FbRect kEye = {100, 100, 40, 20};
  Placement placement;
  // The upright mask is 60 by 14, half as wide again as the eye and centred on it. At -30 degrees
  // its bounds are 60 * 0.866 + 14 * 0.5 = 58 by 60 * 0.5 + 14 * 0.866 = 42, cut to whole pixels,
  // and its offset from the eye turns along.
  for (auto [angle, rect] : {std::pair<int, FbRect>{0, {90, 114, 60, 14}},
                             {90, {100, 80, 14, 60}},
                             {-30, {96, 98, 58, 42}}}) {
    ASSERT_EQ(FbTemplatePlace(&heap, kEye, angle, placement), kFbOk);
    EXPECT_EQ(placement.rect, rect);
    // The sum of the mask's weights, in full pixels, should stay near 840 at any angle: turning
    // must not shrink or swell it.
    EXPECT_NEAR(test::Mean(placement.mask.view()) / 255 * rect.width * rect.height, 60 * 14, 75);
  }
  // Relies on -30 being the last angle in the loop.
  EXPECT_EQ(placement.mask.view().At(50, 8), 255);  // rising to the right
  EXPECT_EQ(FbTemplatePlace(&heap, {0, 0, 1, 1}, 0, placement), kFbBadArgument);
  for (const int nth : {0, 1, 2}) {
    heap.FailAllocation(nth);
    EXPECT_EQ(FbTemplatePlace(&heap, kEye, 0, placement), kFbNoMemory);
    EXPECT_FALSE(placement.mask);
  }
}

}  // namespace
}  // namespace vxcam::beauty
