// An HDR job on frames laid out as a camera delivers them.
#include "framework/core/module_handle.h"
#include "tests/engines/hdr/fixture.h"
#include "tests/support/log_recorder.h"
#include "tests/support/scenes.h"
#include "tests/support/service_host.h"
#include "vxcam/hdr_module.h"

namespace vxcam::test {
namespace {

constexpr auto Exposure = [](int gain) { return hdr::HalfDarkPicture(gain); };

// The bytes beyond a row's width and below the picture's height are not picture.
TEST(HdrJob, MergesAPaddedBracketAsTheUnpaddedOne) {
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
  const ServiceHost::Stream unpadded = merge(0, 0, true);
  ASSERT_FALSE(unpadded.empty());
  EXPECT_NE(Mean(LumaOf(*DecodeJpeg(unpadded)).Crop({0, 0, 80, 240})), Mean(LumaOf(dark)));
  for (const auto& [columns, rows, by_reference] :
       {std::tuple(64u, 0u, true), {0u, 16u, true}, {64u, 16u, true}, {64u, 16u, false}}) {
    EXPECT_TRUE(merge(columns, rows, by_reference) == unpadded)
        << columns << " columns, " << rows << " rows, by reference " << by_reference;
  }
  EXPECT_EQ(log.Count("process hdr failed"), 0);
}

// The device's library reads each frame as one block from its luma's base, in the dark frame's
// geometry, and so is given lent frames laid out otherwise, and frames at another stride, as such
// a block.
TEST(HdrJob, TheDevicesLibraryMergesLentFramesOfAnyLayoutAsCopiedOnes) {
  const LogRecorder log;
  const Picture scenes[] = {TexturedPicture(642, 480, 1), TexturedPicture(642, 480, 2),
                            TexturedPicture(642, 480, 3)};
  struct Layout {
    const char* name;
    uint32_t extra_columns, extra_rows, offset;
    bool planes_apart;
    bool spare_scanline = true;
    uint32_t light_extra_columns = 0;  // beyond the others'
    // A bit for each frame whose chroma has only the picture's rows of pairs as scanlines.
    uint32_t chroma_of_the_picture = 0;
    bool one_block = false;  // the offset before the luma alone, the chroma right behind its rows
  };
  const auto merge = [&](uint32_t width, uint32_t height, Layout layout, bool by_reference) {
    std::vector<TestFrame> frames;
    TestJob job = {kServiceJobHdr, {}, by_reference};
    job.settings.area.hdr.hdr_type = kHdrTypeDeviceLibrary;
    for (const Picture& scene : scenes) {
      // An odd height comes with a spare scanline, unless the layout says otherwise.
      const auto& [name, columns, rows, offset, planes_apart, spare_scanline, light_columns,
                   chroma_of_the_picture, one_block] = layout;
      const uint32_t spare = spare_scanline ? height % 2 : 0;
      const uint32_t extra = columns + (&scene == &scenes[1] ? light_columns : 0);
      TestFrame frame =
          TestFrame::TopLeft(scene, width, height, extra, rows + spare, one_block ? 0 : offset);
      if (one_block) frame = TestFrame::Placed(std::move(frame), {.offset = offset});
      if (chroma_of_the_picture >> (&scene - scenes) & 1) {
        frame = TestFrame::ChromaOfThePicture(std::move(frame));
      }
      frames.push_back(planes_apart ? TestFrame::ChromaApart(std::move(frame)) : std::move(frame));
      job.frames.push_back(frames.back().image());
      job.settings.bytes_per_frame =
          std::max(job.settings.bytes_per_frame, job.frames.back().total_size);
    }
    ServiceHost host;
    EXPECT_TRUE(host.Submit(job));
    host.End();
    return host.streams.size() == 1 ? host.streams[0] : ServiceHost::Stream();
  };
  for (const auto& [width, height] : {std::pair(640u, 480u), {641u, 479u}, {64u, 48u}}) {
    const ServiceHost::Stream copied = merge(width, height, {"packed"}, false);
    ASSERT_FALSE(copied.empty());
    for (const Layout& layout : {Layout{"planes apart", 0, 0, 0, true},
                                 {"luma at an offset", 0, 0, 4096},
                                 {"padded and offset", 64, 16, 100},
                                 {"one block at an offset", 0, 2, 4096, false, true, 0, 0, true}}) {
      EXPECT_TRUE(merge(width, height, layout, true) == copied)
          << width << " x " << height << ", " << layout.name;
    }
    // As the README lays out a frame: of an odd height, the chroma's scanlines are half the luma's
    // rounded down, half a row short of one and a half times the luma.
    EXPECT_TRUE(merge(width, height, {"the README's", 0, 0, 0, false, false}, false) == copied)
        << width << " x " << height << " without a spare scanline";
    // Behind spare luma scanlines, the library reads half as many rows of chroma, which a frame
    // whose chroma has the picture's rows alone does not hold.
    for (const auto& [name, frames] :
         {std::pair("the dark frame's", 1u), {"the reference's", 4u}, {"every frame's", 7u}}) {
      for (const bool by_reference : {false, true}) {
        EXPECT_TRUE(merge(width, height, {"", 0, 2, 0, false, true, 0, frames}, by_reference) ==
                    copied)
            << width << " x " << height << ", " << name
            << " chroma of the picture's rows alone, by " << (by_reference ? "reference" : "copy");
      }
    }
    // The library reads every frame in the dark frame's geometry, and is given them so.
    for (const bool by_reference : {false, true}) {
      const ServiceHost::Stream stream =
          merge(width, height, {"the light frame wider", 0, 0, 0, false, true, 16}, by_reference);
      EXPECT_TRUE(stream == copied) << width << " x " << height << ", the light frame 16 wider, by "
                                    << (by_reference ? "reference: " : "copy: ") << stream.size()
                                    << " bytes where the packed bracket gives " << copied.size();
    }
  }
  EXPECT_EQ(log.Count("process PASS"), 42);
  EXPECT_EQ(log.Count("process hdr failed"), 0);
}

// The library is told the dark frame's picture size for all three, and so merges no burst with a
// frame of another: the reference stands in, as for any merge that fails, whether that frame lies
// at the dark frame's stride and scanlines or in a layout of its own, copied or lent.
TEST(HdrJob, TheDevicesLibraryMergesNoFrameOfAnotherPictureSize) {
  const LogRecorder log;
  const TestFrame dark(TexturedPicture(64, 48, 1)), reference(TexturedPicture(64, 48, 3));
  const Picture light = TexturedPicture(64, 48, 2);
  const auto stream_of = [](const TestJob& job) {
    ServiceHost host;
    EXPECT_TRUE(host.Submit(job));
    host.End();
    return host.streams.size() == 1 ? host.streams[0] : ServiceHost::Stream();
  };
  const ServiceHost::Stream expected = stream_of({kServiceJobCopy, {reference.image()}});
  ASSERT_FALSE(expected.empty());
  for (const auto& [name, extra_rows, offset] :
       {std::tuple("at the dark frame's stride and scanlines", 8u, 0u),
        {"in a layout of its own", 0u, 64u}}) {
    for (const bool by_reference : {false, true}) {
      const TestFrame shorter = TestFrame::TopLeft(light, 64, 40, 0, extra_rows, offset);
      TestJob job = {
          kServiceJobHdr, {dark.image(), shorter.image(), reference.image()}, by_reference};
      job.settings.area.hdr.hdr_type = kHdrTypeDeviceLibrary;
      job.settings.bytes_per_frame = dark.image().total_size;
      EXPECT_TRUE(stream_of(job) == expected) << "a light frame of 64 x 40 " << name << ", by "
                                              << (by_reference ? "reference" : "copy");
    }
  }
  EXPECT_EQ(log.Count("process PASS"), 0);
}

// Our own engine merges a burst of odd width or height at its size, whose last column or row has
// no chroma of its own: an output's half of the last pair is that of the pair before it, which the
// engine's neutral half pair is not. A camera may end the chroma rows at the even width below the
// luma's, and at a stride of just those bytes.
TEST(HdrJob, ABurstOfOddSizeIsMergedAtItsSize) {
  const LogRecorder log;
  const Picture dark = hdr::HalfDarkPicture(1, 642, 480), light = hdr::HalfDarkPicture(4, 642, 480);
  const auto stream_of = [](const TestJob& job) {
    ServiceHost host;
    EXPECT_TRUE(host.Submit(job));
    host.End();
    return host.streams.size() == 1 ? host.streams[0] : ServiceHost::Stream();
  };
  for (const auto& [width, height] : {std::pair(641u, 480u), {640u, 479u}, {641u, 479u}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    const TestFrame frames[] = {TestFrame::TopLeft(dark, width, height),
                                TestFrame::TopLeft(light, width, height)};
    const TestFrame merged = TestFrame::TopLeft(Picture(642, 480, 0), width, height);
    std::vector bracket = {frames[0].image(), frames[1].image()};
    const auto merge_into = [&](camera_image_t out) {
      int rc = -1;
      ModuleHandle<hdr_param_t>("hdr").Send(kHdrProcessImageAnalyzed,
                                            {.burst = {{}, bracket.data(), 2, &out, {}, &rc}});
      return rc;
    };
    ASSERT_EQ(merge_into(merged.image()), 0);
    const ServiceHost::Stream expected = stream_of({kServiceJobCopy, {merged.image()}});
    if (width % 2) {
      const camera_plane_t& chroma = merged.image().planes[1];
      for (uint32_t y = 0; y < chroma.height; ++y) {
        ASSERT_EQ(RowOf(chroma, y)[width - 1], RowOf(chroma, y)[width - 3]) << "row " << y;
      }
      const TestFrame pairs =
          TestFrame::PairsOnly(TestFrame::TopLeft(Picture(642, 480, 0), width, height));
      ASSERT_EQ(merge_into(pairs.image()), 0);
      camera_image_t merged_pairs = merged.image();
      merged_pairs.planes[1].width = pairs.image().planes[1].width;
      EXPECT_EQ(pairs.picture(), PictureOf(merged_pairs));
    }

    // The beautifier softens the pairs alone, whatever the chroma rows hold beyond them.
    std::vector<ServiceHost::Stream> beautified;
    for (const uint32_t chroma_width : {width, PairWidth(width)}) {
      for (camera_image_t& frame : bracket) frame.planes[1].width = chroma_width;
      const ServiceHost::Stream stream = stream_of({kServiceJobHdr, bracket});
      FileShape shape;
      ASSERT_TRUE(DecodeJpeg(stream, nullptr, &shape));
      EXPECT_EQ(std::pair(shape.width, shape.height), std::pair(int(width), int(height)));
      EXPECT_TRUE(stream == expected) << "chroma rows of " << chroma_width;
      TestJob beautify = {kServiceJobHdr, bracket};
      beautify.settings.area.hdr = {.beautify = 1, .beauty_level = 80};
      beautified.push_back(stream_of(beautify));
      EXPECT_FALSE(beautified.back().empty() || beautified.back() == stream);
    }
    EXPECT_TRUE(beautified[0] == beautified[1]) << "beautified";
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
