// What a still detection finds on one thread and on several.
#include "engines/face/detector/scan_crew.h"

#include <atomic>

#include "engines/common/bands.h"
#include "tests/engines/face/detector/finder.h"
#include "tests/support/fault_injection.h"
#include "tests/support/scenes.h"

namespace vxcam::face {
namespace {

Picture GrayPicture(ConstPlane luma) {
  Picture picture(luma.width, luma.height);
  CopyPlane(luma, test::LumaOf(picture));
  return picture;
}

class Threads : public testing::TestWithParam<Entry> {};
INSTANTIATE_TEST_SUITE_P(, Threads, testing::Values(kBeauty, kHdr),
                         testing::PrintToStringParamName());

// A detection's other threads only sift the scan's windows and probe the eye search's, so every
// count of them, and every thread that fails to start, finds what one thread finds: faces that hide
// later windows, a limit reached within a batch, a second pass, eyes, texture that passes many
// cascades, and nothing at all.
TEST_P(Threads, AnyCountFindsWhatOneFinds) {
  Picture two = test::FaceScene({115, 120, 80});
  test::DrawPortrait(two, {262, 70, 30, 30});
  Picture odd = test::FaceScene({150, 110, 70, -60});
  for (size_t i = size_t(odd.width) * odd.height; i < odd.bytes.size(); i += 2) odd.bytes[i] = 240;
  const Picture pictures[] = {two, odd, GrayPicture(test::TexturedPlane(320, 240, 2)),
                              Picture(160, 120)};
  for (const uint32_t limit : {0u, 1u}) {
    Entry entry = GetParam().With(kFdFlagSecondPass);
    entry.params.maxDetections = limit;
    for (const Picture& picture : pictures) {
      Finder alone(entry);
      alone.state().scan_threads = 1;
      const std::vector<FdFace> expected = alone.Find(picture);
      for (const int threads : {2, 3, 4, 9}) {
        Finder finder(entry);
        finder.state().scan_threads = threads;
        EXPECT_TRUE(SameFaces(finder.Find(picture), expected)) << threads << " threads";
      }
      for (int nth = 0; nth < 3; ++nth) {
        const test::ScopedFault fault(test::Fault::kThreadStart, nth);
        Finder finder(entry);
        EXPECT_TRUE(SameFaces(finder.Find(picture), expected)) << "thread " << nth << " failed";
        EXPECT_TRUE(fault.struck());
      }
    }
  }
}

// Each chunk runs once, whoever takes it, batch after batch, and a crew of one is its caller.
TEST(Crew, RunsEveryChunkOfEveryBatchOnce) {
  for (const int threads : {1, 2, 4}) {
    ScanCrew::Run(threads, [&](ScanCrew* crew) {
      EXPECT_EQ(crew == nullptr, threads == 1);
      for (int batch = 0; batch < 200; ++batch) {
        const int chunks = 1 + batch % ScanCrew::kMaxChunks;
        int runs[ScanCrew::kMaxChunks] = {};
        ScanCrew::Share(crew, chunks, [&](int chunk) { ++runs[chunk]; });
        for (int chunk = 0; chunk < ScanCrew::kMaxChunks; ++chunk) {
          ASSERT_EQ(runs[chunk], chunk < chunks ? 1 : 0) << threads << " threads, batch " << batch;
        }
      }
    });
  }
}

// A detection inside a crew that its caller keeps, as the beautifier and HDR keep one, ends
// whatever the crew's size: were every band taken by a member standing by, none would be left for
// the caller, which alone runs the detection.
TEST(Crew, EndsInsideAKeptCrewOfAnySize) {
  for (const int size : {2, 3, 5, 8}) {
    const BandCrew kept(size);
    for (const int threads : {2, 3, 4}) {
      for (int round = 0; round < 300; ++round) {
        std::atomic<int> runs = 0;
        ScanCrew::Run(threads, [&](ScanCrew* crew) {
          ScanCrew::Share(crew, ScanCrew::kMaxChunks, [&](int) { ++runs; });
        });
        ASSERT_EQ(runs, ScanCrew::kMaxChunks) << size << " in the crew, " << threads << " threads";
      }
    }
  }
}

}  // namespace
}  // namespace vxcam::face
