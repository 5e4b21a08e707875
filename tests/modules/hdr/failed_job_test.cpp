#include <algorithm>

#include "tests/support/log_recorder.h"
#include "tests/support/measure.h"
#include "tests/support/memory_cap.h"
#include "tests/support/scenes.h"
#include "tests/support/service_host.h"
#include "tests/support/standin_calls.h"
#include "vxcam/hdr_module.h"

namespace vxcam::test {
namespace {

// The program's own memory. Its tests peak at 486 MiB of address space in a plain build, and their
// allocations at some 10 MiB under a sanitizer or the emulator.
[[maybe_unused]] const bool kMemoryCapped = CapMemory(
    {.address_bytes = 2048 * kMiB, .sanitized_bytes = 256 * kMiB, .emulated_bytes = 256 * kMiB});

ServiceHost::Stream StreamOf(const TestJob& job) {
  ServiceHost host;
  EXPECT_TRUE(host.Submit(job));
  host.End();
  return host.streams.size() == 1 ? host.streams[0] : ServiceHost::Stream();
}

TEST(HdrJob, ShowsTheReferenceWhenTheDevicesLibraryFails) {
  const LogRecorder log;
  StandinCalls calls;
  calls.Fail("init");
  Picture dark(32, 16, 40), light(32, 16, 200), reference(32, 16, 100);
  TestJob job = {kServiceJobHdr, {dark.frame(), light.frame(), reference.frame()}};
  job.settings.area.hdr = {.hdr_type = kHdrTypeDeviceLibrary};
  const Picture result = ServiceHost::Run(job).value();
  EXPECT_NEAR(Mean(LumaOf(result)), 100, 1);
}

// The stream of a failed merge shows the reference's picture alone, its chroma too, whatever the
// layout of the reference or of frame 0, lent or copied: never its padding or spare scanlines.
// A reference of another picture size than frame 0's, whose stream has frame 0's size, gives way
// to frame 0.
TEST(HdrJob, ShowsTheReferencesPictureInAnyLayoutWhenTheDevicesLibraryFails) {
  const LogRecorder log;
  StandinCalls calls;
  calls.Fail("init");
  const Picture dark = TexturedPicture(64, 48, 1), light = TexturedPicture(64, 48, 2),
                reference = TexturedPicture(64, 48, 3), larger = TexturedPicture(80, 56, 3);
  const ServiceHost::Stream shows_reference =
      StreamOf({kServiceJobCopy, {TestFrame(reference).image()}});
  const ServiceHost::Stream shows_dark = StreamOf({kServiceJobCopy, {TestFrame(dark).image()}});
  ASSERT_FALSE(shows_reference.empty() || shows_dark.empty());
  struct Case {
    const char* name;
    TestFrame dark, reference;
    bool shows_reference = true;
  };
  const Case cases[] = {
      {"both in one block from their base", TestFrame(dark), TestFrame(reference)},
      {"a reference at stride 80", TestFrame(dark), TestFrame(reference, 16)},
      {"a reference with 2 spare luma scanlines", TestFrame(dark),
       TestFrame::Placed(TestFrame(reference, 0, 2), {.chroma_scanlines = 24})},
      {"a reference with 1 spare chroma scanline", TestFrame(dark),
       TestFrame::Placed(TestFrame(reference), {.chroma_scanlines = 25})},
      {"a padded reference with spare scanlines", TestFrame(dark), TestFrame(reference, 16, 2)},
      {"a reference in one block at an offset", TestFrame(dark),
       TestFrame::Placed(TestFrame(reference), {.offset = 4096})},
      {"a reference with its chroma at a gap", TestFrame(dark),
       TestFrame::Placed(TestFrame(reference, 8), {.offset = 100, .gap = 36})},
      {"a reference with its planes apart", TestFrame(dark), TestFrame::ChromaApart(reference)},
      {"a reference with its chroma at a stride of its own", TestFrame(dark),
       TestFrame::ChromaAtStride(reference, 96)},
      {"a padded frame 0 with spare scanlines", TestFrame(dark, 16, 2), TestFrame(reference)},
      {"a padded frame 0 and a reference apart", TestFrame(dark, 16, 2),
       TestFrame::ChromaApart(reference, 0, 4)},
      {"a reference of 64 x 46 at frame 0's stride and scanlines", TestFrame(dark),
       TestFrame::TopLeft(reference, 64, 46, 0, 2), false},
      {"a reference of 64 x 46 padded otherwise", TestFrame(dark),
       TestFrame::TopLeft(reference, 64, 46, 16, 4), false},
      {"a reference of 80 x 56", TestFrame(dark), TestFrame(larger), false},
      {"a reference of 62 x 48 at frame 0's stride", TestFrame(dark),
       TestFrame::TopLeft(reference, 62, 48, 2), false},
  };
  const TestFrame light_frame(light);
  for (const Case& row : cases) {
    for (const bool by_reference : {false, true}) {
      TestJob job = {kServiceJobHdr,
                     {row.dark.image(), light_frame.image(), row.reference.image()},
                     by_reference};
      job.settings.area.hdr.hdr_type = kHdrTypeDeviceLibrary;
      for (const camera_image_t& frame : job.frames) {
        job.settings.bytes_per_frame = std::max(job.settings.bytes_per_frame, frame.total_size);
      }
      EXPECT_TRUE(StreamOf(job) == (row.shows_reference ? shows_reference : shows_dark))
          << row.name << ", by " << (by_reference ? "reference" : "copy");
    }
  }
  EXPECT_EQ(log.Count("process PASS"), 0);
}

// Only a burst for the device's library has its reference third: a failed merge by our own engine,
// here of frames of two sizes, and a device burst without a third frame show frame 0.
TEST(HdrJob, ShowsFrame0WhereTheBurstHasNoReference) {
  const LogRecorder log;
  StandinCalls calls;
  calls.Fail("init");
  const TestFrame dark(TexturedPicture(64, 48, 1)), light(TexturedPicture(64, 48, 2)),
      shorter = TestFrame::TopLeft(TexturedPicture(64, 48, 2), 64, 40, 0, 8),
      reference(TexturedPicture(64, 48, 3));
  const ServiceHost::Stream shows_dark = StreamOf({kServiceJobCopy, {dark.image()}});
  ASSERT_FALSE(shows_dark.empty());
  const struct {
    const char* name;
    uint32_t hdr_type;
    std::vector<camera_image_t> frames;
  } cases[] = {
      {"our own engine", 0, {dark.image(), shorter.image(), reference.image()}},
      {"the device's library, two frames", kHdrTypeDeviceLibrary, {dark.image(), light.image()}},
  };
  for (const auto& [name, hdr_type, frames] : cases) {
    TestJob job = {kServiceJobHdr, frames};
    job.settings.area.hdr.hdr_type = hdr_type;
    EXPECT_TRUE(StreamOf(job) == shows_dark) << name;
  }
  EXPECT_EQ(log.Count("process PASS"), 0);
}

}  // namespace
}  // namespace vxcam::test
