/*
 * Sends the HDR module its burst, bracket and exposure analysis commands, and judges the answers
 * by pixels, return codes and log lines. Most expected pictures are themselves merges: a burst
 * gives the reference result, and a second merge by another order, command or state of memory must
 * equal it. The fixture holds one module instance and one log for a whole test, so the log counts
 * add up over all its merges. Some tests replace or close that instance midway, because the
 * engine's kept memory and the tracing switch depend on when instances live.
 */
#include "vxcam/hdr_module.h"

#include <cstring>

#include "framework/core/module_handle.h"
#include "framework/core/working_memory.h"
#include "platform/host/settings.h"
#include "tests/engines/hdr/fixture.h"
#include "tests/support/face_scene.h"
#include "tests/support/fault_injection.h"
#include "tests/support/log_recorder.h"
#include "tests/support/test_frame.h"
#include "vxcam/service_module.h"

namespace vxcam {
namespace {

constexpr auto Exposure = [](int gain) { return hdr::HalfDarkPicture(gain); };

class HdrModuleTest : public testing::Test {
 protected:
  // Takes the pictures by value, so the frames describe copies that live until the call returns,
  // and a caller may pass one picture as both input and output. The output is described in place.
  // The empty first member leaves the HDR type at 0, which selects our own engine rather than the
  // device's library.
  int MergeBurst(std::vector<Picture> pictures, Picture& out) {
    std::vector<camera_image_t> frames;
    for (Picture& picture : pictures) frames.push_back(picture.frame());
    camera_image_t result = out.frame();
    int rc = -1;
    module_.Send(kHdrProcessImageAnalyzed,
                 {.burst = {{}, frames.data(), uint32_t(frames.size()), &result, {}, &rc}});
    return rc;
  }

  // Dark and light are fixed at gains 1 and 4, so the reference alone decides what is merged. The
  // command takes its frames in the order reference, dark, light, output.
  int MergeBracket(Picture reference, Picture& out) {
    Picture dark = Exposure(1), light = Exposure(4);
    camera_image_t frames[] = {reference.frame(), dark.frame(), light.frame(), out.frame()};
    int rc = -1;
    module_.Send(kHdrProcessImage, {.bracket = {frames, frames + 1, frames + 2, frames + 3, &rc}});
    return rc;
  }

  // Declared before the module's handle, so it is constructed first and destroyed last, and covers
  // the opening and closing of the module.
  test::LogRecorder log_;
  ModuleHandle<hdr_param_t> module_{"hdr"};
};

TEST_F(HdrModuleTest, ABurstMergesItsExtremesInAnyOrder) {
  Picture expected(320, 240), out(320, 240);
  ASSERT_EQ(MergeBurst({Exposure(1), Exposure(4)}, expected), 0);
  // The dark left quarter must come out lifted, and the right quarter must keep its detail.
  EXPECT_GE(test::Mean(test::LumaOf(expected).Crop({0, 0, 80, 240})), 35);
  EXPECT_GE(test::Deviation(test::LumaOf(expected).Crop({240, 0, 80, 240})), 10);
  // The middle exposure, gain 2, must leave no mark: the result equals that of gains 4 and 1
  // alone.
  ASSERT_EQ(MergeBurst({Exposure(4), Exposure(1), Exposure(2)}, out), 0);
  EXPECT_EQ(out, expected);
  EXPECT_EQ(log_.Count("HDR library version: 2.1.0.2 API version: 7.2"), 1);
}

// Each case pairs a reference with the burst that its bracket must equal. A reference of gain 1 is
// the same picture as the dark frame, so there the pixels can't tell reference and light from dark
// and light; the logged choices, one of each over the four cases, do.
TEST_F(HdrModuleTest, TheReferenceChoosesFromABracket) {
  // Black in the left 160 columns and white in the right 160, so neither half holds detail to
  // merge.
  Picture clipped_both_ways(320, 240, 255);
  FillPlane(test::LumaOf(clipped_both_ways).Crop({0, 0, 160, 240}), 0);
  const struct {
    Picture reference;
    std::vector<Picture> merged;
  } cases[] = {{Picture(320, 240), {Picture(320, 240)}},
               {Exposure(1), {Exposure(1), Exposure(4)}},
               {Exposure(3), {Exposure(1), Exposure(3)}},
               {clipped_both_ways, {Exposure(1), Exposure(4)}}};
  for (const auto& [reference, merged] : cases) {
    Picture expected(320, 240), out(320, 240, 0);
    ASSERT_EQ(MergeBurst(merged, expected), 0);
    ASSERT_EQ(MergeBracket(reference, out), 0);
    EXPECT_EQ(out, expected);
  }
  for (const char* choice :
       {"NO_HDR", "USE_REF_AND_LIGHT", "USE_DARK_AND_REF", "USE_DARK_AND_LIGHT"}) {
    EXPECT_EQ(log_.Count(choice), 1) << choice;
  }
}

// The engine's block is kept from one burst to the next while an instance that may use it lives:
// a burst merges alike in a fresh block and in a kept one that something else has scribbled on.
TEST_F(HdrModuleTest, MergesAlikeInFreshAndInKeptMemory) {
  const auto portrait = [](int gain) {
    Picture picture = Exposure(gain);
    test::DrawPortrait(picture, {.x = 200, .y = 120, .side = 70});
    return picture;
  };
  const std::vector<Picture> burst = {portrait(1), portrait(4)};
  // The outputs start out different, so they can't be equal merely because both merges left the
  // same pixels unwritten.
  Picture in_fresh(320, 240, 0), in_kept(320, 240, 255);
  ASSERT_EQ(WorkingMemory::KeptBytes(), 0u);
  ASSERT_EQ(MergeBurst(burst, in_fresh), 0);
  const size_t kept = WorkingMemory::KeptBytes();
  ASSERT_GT(kept, 0u);
  {
    // Taking exactly the kept size empties the store, which shows that this is the engine's block.
    // The scope must end before the next merge, so that the scribbled block is back for it to use.
    const WorkingMemory scribbled = WorkingMemory::Take(kept);
    ASSERT_EQ(WorkingMemory::KeptBytes(), 0u);
    std::memset(scribbled.data(), 0xa5, kept);
  }
  ASSERT_EQ(MergeBurst(burst, in_kept), 0);
  EXPECT_EQ(in_kept, in_fresh);

  // A service that may run HDR jobs keeps it too; once neither lives, it is given back.
  ModuleHandle<service_param_t> service("service");
  // Made before the module goes, so that at no moment are both gone; otherwise the block would be
  // given back too early.
  module_.reset();
  EXPECT_EQ(WorkingMemory::KeptBytes(), kept);
  service.reset();
  EXPECT_EQ(WorkingMemory::KeptBytes(), 0u);
}

// The engine's stages mark their sections while the framework's switch is on, and only then.
TEST_F(HdrModuleTest, TracesTheStagesOfAMergeWhileTracingIsOn) {
  for (const char* on : {"1", "0"}) {
    const host::SettingOverride trace("persist.camera.trace", on);
    module_ = ModuleHandle<hdr_param_t>("hdr");  // the switch is read as an instance is made
    Picture out(320, 240);
    ASSERT_EQ(MergeBurst({Exposure(1), Exposure(4)}, out), 0);
  }
  // Counts for one merge, though two ran: had the untraced pass marked its sections too, they
  // would double. The copy-in count is 2 because the burst has two frames.
  const std::pair<const char*, int> sections[] = {{"process_image_analyzed", 1},
                                                  {"HdrImageCopyIn", 2},
                                                  {"AlignImages", 1},
                                                  {"ApplyHdr", 1},
                                                  {"AlgDeghost", 1},
                                                  {"HdrLutBlend", 1},
                                                  {"AlgOverlay", 1}};
  for (const auto& [stage, count] : sections)
    EXPECT_EQ(log_.Count("TRACE: begin " + std::string(stage) + ","), count) << stage;
  EXPECT_EQ(log_.Count("TRACE: end,"), log_.Count("TRACE: begin "));
}

// In turn: an empty burst, frames of two sizes, a picture too small for the engine, and a bracket
// whose output is smaller than its frames.
TEST_F(HdrModuleTest, FailuresAreReportedAndLeaveTheOutputAlone) {
  Picture out(320, 240), smaller(160, 120), tiny(32, 32);
  EXPECT_EQ(MergeBurst({}, out), 1);
  EXPECT_EQ(MergeBurst({Exposure(1), smaller}, out), 1);
  EXPECT_EQ(MergeBurst({tiny}, tiny), 1);
  EXPECT_EQ(MergeBracket(Exposure(2), smaller), -1);
  EXPECT_EQ(out, Picture(320, 240));
  EXPECT_EQ(log_.Count("creat hdr engine failed status=-10"), 1);
  EXPECT_EQ(log_.Count("need to resize for hdr result"), 1);
}

// Of an odd width, rows of pairs at a stride of just their bytes are read from a copy: where that
// finds no memory, the merge fails and nothing is registered.
TEST_F(HdrModuleTest, RegistersNoFrameWhoseCopyFindsNoMemory) {
  const auto pairs_only = [](int gain) {
    return test::TestFrame::PairsOnly(test::TestFrame::TopLeft(Exposure(gain), 97, 72));
  };
  const test::TestFrame reference = pairs_only(2), dark = pairs_only(1), light = pairs_only(4);
  for (const bool bracket : {true, false}) {
    // Fails the first allocation, then the second, and so on, until a merge finishes without
    // reaching the one chosen. That last pass must succeed; a merge of N allocations thus takes N
    // + 1 rounds.
    for (int nth = 0;; ++nth) {
      const test::TestFrame out = test::TestFrame::TopLeft(Picture(98, 72), 97, 72);
      camera_image_t frames[] = {reference.image(), dark.image(), light.image(), out.image()};
      int rc = -1;
      // Armed after the output and the frame array are built, so that the count starts at the
      // merge's own allocations.
      const test::ScopedFault fault(test::Fault::kAllocation, nth);
      if (bracket) {
        module_.Send(kHdrProcessImage,
                     {.bracket = {frames, frames + 1, frames + 2, frames + 3, &rc}});
      } else {
        module_.Send(kHdrProcessImageAnalyzed, {.burst = {{}, frames + 1, 2, frames + 3, {}, &rc}});
      }
      if (!fault.struck()) {
        EXPECT_EQ(rc, 0) << (bracket ? "bracket" : "burst");
        break;
      }
    }
  }
  EXPECT_GE(log_.Count("failed to lay out"), 4);
}

TEST_F(HdrModuleTest, SuggestsExposures) {
  Picture white(64, 64, 255);
  camera_image_t frame = white.frame();
  // Starting values that differ from the expected answer, so an unwritten result shows. An
  // all-white frame calls for an exposure 3 EV darker and none brighter.
  float darker = 9, brighter = 9;
  int rc = -1;
  module_.Send(kHdrAnalyzeImage, {.analysis = {{}, &frame, &darker, &brighter, &rc}});
  EXPECT_EQ(std::tuple(rc, darker, brighter), std::tuple(0, -3.f, 0.f));
}

}  // namespace
}  // namespace vxcam
