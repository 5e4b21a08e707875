// An HDR job on frames laid out as a camera delivers them.
#include "tests/engines/hdr/fixture.h"
#include "tests/support/log_recorder.h"
#include "tests/support/service_host.h"
#include "vxcam/hdr_module.h"

namespace vxcam::test {
namespace {

constexpr auto Exposure = hdr::HalfDarkPicture;

// The bytes beyond a row's width and below the picture's height are not picture.
TEST(HdrJob, MergesAPaddedBracketAsThePackedOne) {
  const LogRecorder log;
  const Picture dark = Exposure(1), light = Exposure(4);
  const auto merge = [&](uint32_t extra_columns, uint32_t extra_rows, bool by_reference) {
    const TestFrame padded_dark(dark, extra_columns, extra_rows);
    const TestFrame padded_light(light, extra_columns, extra_rows);
    ServiceHost host;
    EXPECT_TRUE(
        host.Submit({kServiceJobHdr, {padded_dark.image(), padded_light.image()}, by_reference}));
    host.End();
    return host.streams.size() == 1 ? host.streams[0] : ServiceHost::Stream();
  };
  const ServiceHost::Stream packed = merge(0, 0, true);
  ASSERT_FALSE(packed.empty());
  EXPECT_NE(Mean(LumaOf(*DecodeJpeg(packed)).Crop({0, 0, 80, 240})), Mean(LumaOf(dark)));
  for (const auto& [columns, rows, by_reference] :
       {std::tuple(64u, 0u, true), {0u, 16u, true}, {64u, 16u, true}, {64u, 16u, false}}) {
    EXPECT_TRUE(merge(columns, rows, by_reference) == packed)
        << columns << " columns, " << rows << " rows, by reference " << by_reference;
  }
  EXPECT_EQ(log.Count("process hdr failed"), 0);
}

// The output is laid out as the encoder reads it, whatever the strides of frame 0's planes.
TEST(HdrJob, MergesABracketWhoseChromaHasAStrideOfItsOwnAsThePackedOne) {
  const Picture dark = Exposure(1), light = Exposure(4);
  const auto merge = [&](uint32_t chroma_stride, bool by_reference) {
    const auto frame = [&](const Picture& picture) {
      return chroma_stride ? TestFrame::ChromaAtStride(picture, chroma_stride) : TestFrame(picture);
    };
    const TestFrame laid_dark = frame(dark), laid_light = frame(light);
    ServiceHost host;
    EXPECT_TRUE(
        host.Submit({kServiceJobHdr, {laid_dark.image(), laid_light.image()}, by_reference}));
    host.End();
    return host.streams.size() == 1 ? host.streams[0] : ServiceHost::Stream();
  };
  const ServiceHost::Stream packed = merge(0, true);
  ASSERT_FALSE(packed.empty());
  for (const bool by_reference : {true, false}) {
    EXPECT_TRUE(merge(2 * dark.width, by_reference) == packed) << "by reference " << by_reference;
  }
}

}  // namespace
}  // namespace vxcam::test
