// Layout conversion, chroma extraction and write-back, frame resizes and range scaling.

#include <gtest/gtest.h>

#include "engines/superphoto/filters/box.h"
#include "engines/superphoto/formats/chroma_extraction.h"
#include "engines/superphoto/formats/chroma_write_back.h"
#include "engines/superphoto/formats/layouts.h"
#include "engines/superphoto/formats/yuv_image.h"
#include "engines/superphoto/runtime/parallel.h"
#include "tests/engines/superphoto/runtime/record.h"
#include "tests/support/fault_injection.h"
#include "tests/support/log_recorder.h"
#include "tests/support/scenes.h"
#include "vxcam/superphoto_yuv.h"

namespace vxcam::superphoto {
namespace {

using namespace test;
using Bytes = std::vector<uint8_t>;

constexpr int kChromaFormats[] = {VD_YUV_NV21, VD_YUV_NV12, VD_YUV_422SP, VD_YUV_I420};

// A padded frame of random bytes, with the formats' addressing spelt out.
struct Frame {
  // The stride counts the padding bytes, and `chroma` is the byte offset at which the colour
  // samples begin, after the extra rows. 4:2:2 stores a chroma row for each luma row, the other
  // formats half as many. The fixed seed gives frames of equal shape equal bytes, so a test can
  // compare a written frame with a second one.
  Frame(int format, int width, int height, int extra_bytes, int extra_rows)
      : stride(width + extra_bytes),
        chroma((height + extra_rows) * stride),
        bytes(RandomPlane(chroma + (format == VD_YUV_422SP ? height * stride : chroma / 2), 1, 7)),
        record{format, width, height, extra_bytes, extra_rows, bytes.data()} {}

  // Component 0 is U. `y` is a luma row.
  uint8_t& At(int component, int column, int y) {
    uint8_t* area = bytes.data() + chroma;
    // Each plane takes a quarter of the padded luma size, so V need not follow U's last row
    // directly. An unpadded 73 x 22 frame has 1606 luma bytes: V starts 401 bytes after U, while
    // U's 11 rows of 36 end at 396.
    if (record.format == VD_YUV_I420)
      return area[component * (chroma / 4) + y / 2 * (stride / 2) + column];
    const int row = record.format == VD_YUV_422SP ? y : y / 2;
    // U and V alternate, and the XOR swaps them for NV21, where V comes first. U of column 3 is at
    // byte 7 of an NV21 row and at byte 6 in the other interleaved formats.
    return area[row * stride + 2 * column + (component ^ (record.format == VD_YUV_NV21))];
  }

  // The offsets are in luma pixels but the size is in chroma samples: a `left` of 5 begins at
  // chroma column 2. Every second luma row is visited, so half of the 4:2:2 chroma rows are passed
  // over.
  TestPlane Component(int component, int width, int height, int left = 0, int top = 0) {
    return TestPlane::Generate(
        width, height, [&](int x, int y) { return At(component, left / 2 + x, top + 2 * y); });
  }

  // Members are initialised in this order and each of the first three feeds the next, so they
  // can't be rearranged. `record` points into `bytes`.
  int stride;
  int chroma;
  TestPlane bytes;
  _VDYUVImage record;
};

TEST(Layouts, PutEachByteInItsPlace) {
  const Bytes nv21 = {10, 11, 12, 13, 14, 15, 16, 17, 50, 40, 51, 41};
  const Bytes i420 = {10, 11, 12, 13, 14, 15, 16, 17, 40, 41, 50, 51};
  const Bytes yv12 = {10, 11, 12, 13, 14, 15, 16, 17, 50, 51, 40, 41};
  const Bytes yuyv = {10, 40, 11, 50, 12, 41, 13, 51, 14, 40, 15, 50, 16, 41, 17, 51};
  // The two rows differ in chroma here, with U 20 above 40 and V 30 above 50. The expected NV21
  // holds 40 and 50, so the lower row's samples are kept; averaging would give 30 and 40.
  const Bytes rich_yuyv = {10, 20, 11, 30, 12, 21, 13, 31, 14, 40, 15, 50, 16, 41, 17, 51};
  const Bytes rich_uyvy = {20, 10, 30, 11, 21, 12, 31, 13, 40, 14, 50, 15, 41, 16, 51, 17};
  const auto expect = [](const Bytes& from, const Bytes& to, auto convert, auto... threads) {
    Bytes out(to.size());
    convert(from.data(), out.data(), 4, 2, threads...);
    EXPECT_EQ(out, to);
  };
  expect(rich_yuyv, nv21, NV21FromYUYV);
  expect(rich_uyvy, nv21, YUVNV21FromUYVYParallel, 4);
  expect(nv21, yuyv, YUYVFromNV21);
  expect(nv21, i420, vdToPlanarYUV420);
  expect(yv12, nv21, NV21FromYV12);
}

TEST(Layouts, RoundTripsAreExactForAnyThreadCount) {
  const struct {
    LayoutConverter *there, *back;
    // 4 stands for two bytes a pixel and 3 for one and a half, so a 70-pixel row takes 35 * 4 =
    // 140 or 35 * 3 = 105 bytes.
    int half_bytes_per_pixel;
  } kTrips[] = {{YUYVFromYUVNV21Parallel, YUVNV21FromYUYVParallel, 4},
                {UYVYFromYUVNV21Parallel, YUVNV21FromUYVYParallel, 4},
                {YUV420PFromYUVNV21Parallel, YUVNV21FromYUV420pParallel, 3}};
  const ScopedThreadPool pool(3);
  for (const auto& trip : kTrips) {
    // None of these heights divides evenly among three threads. 35 also leaves a last luma row
    // without chroma of its own: 35 * 3 / 2 = 52 rows, 35 of luma and 17 of chroma.
    for (const int height : {34, 35, 62}) {
      const TestPlane nv21 = RandomPlane(70, height * 3 / 2, 1);
      for (const int threads : {1, 3}) {
        TestPlane other(35 * trip.half_bytes_per_pixel, height), result(70, nv21.height());
        trip.there(nv21.data(), other.data(), 70, height, threads);
        // One direction runs with one thread and the other with three, so a wrong split on the way
        // there is not undone by the same split on the way back.
        trip.back(other.data(), result.data(), 70, height, 4 - threads);
        EXPECT_EQ(result, nv21) << height;
      }
    }
  }
}

TEST(YuvImage, IsCreatedWholeOrNotAtAll) {
  _VDYUVImage* image = vdCreateYUVImage(3, 3);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->format | image->extraBytesPerRow | image->extraRows, 0);
  // A 3 x 3 image needs 9 luma bytes and 9 / 2 = 4 chroma bytes. Writing all 13 lets a memory
  // checker notice a buffer that is too short.
  std::fill_n(image->data, 13, 0);
  vdReleaseYUVImage(&image);
  EXPECT_FALSE(image);
  // The pointer is null by now, and releasing it again must do no harm.
  vdReleaseYUVImage(&image);
  // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits and would pass for a tiny request.
  EXPECT_FALSE(vdCreateYUVImage(65536, 65536));
  for (const int nth : {0, 1}) {
    const ScopedFault fault(Fault::kAllocation, nth);
    EXPECT_FALSE(vdCreateYUVImage(4, 4));
  }
}

TEST(ChromaExtraction, ReadsAWindowInBands) {
  for (const int format : kChromaFormats) {
    // The region below must add up to this frame's stride and row count, 74 + 22 = 90 + 6 and 10 +
    // 14 = 20 + 4, because the chroma is located from those sums.
    Frame frame(format, 90, 20, 6, 4);
    // The engine describes a region by its size, and the rest of the frame as padding.
    const _VDYUVImage region{format, 74, 10, 22, 14, frame.record.data};
    TestPlane u(37, 5), v(37, 5);
    // The start, 6, counts luma rows and the 2 counts chroma rows, so this band fills output rows
    // 3 and 4 and leaves row 2 at zero. The next call fills rows 0 to 2.
    vdGetUVData(region, u, v, 3, 6, 2, 5);
    EXPECT_EQ(u.RowValues(2), Bytes(37));
    vdGetUVData(region, u, v, 3, 0, 3, 5);
    EXPECT_EQ(u, frame.Component(0, 37, 5, 5, 3)) << format;
    EXPECT_EQ(v, frame.Component(1, 37, 5, 5, 3)) << format;
  }
}

TEST(ChromaExtraction, TheSplitReadsAFrameAsTheEngineTakesIt) {
  for (const int format : kChromaFormats) {
    // The record's own padding is not read: the arguments give it.
    const struct {
      int width, extra_bytes, extra_rows;
    } cases[] = {{74, 0, 0}, {74, 6, 4}, {74, 7, 0}, {73, 0, 0}, {73, 6, 4}};
    // The odd strides 73, 79 and 81 round down when halved for I420, so a stride of 81 gives
    // chroma rows of 40 bytes.
    for (const auto& [width, extra_bytes, extra_rows] : cases) {
      Frame frame(format, width, 22, extra_bytes, extra_rows);
      const _VDYUVImage record{format, width, 22, -1, -1, frame.record.data};
      TestPlane u(width / 2, 11), v(width / 2, 11);
      vdSplitUVPlanes(&record, Record(u), Record(v), extra_bytes, extra_rows);
      EXPECT_EQ(u, frame.Component(0, width / 2, 11))
          << format << " " << width << " " << extra_bytes;
      EXPECT_EQ(v, frame.Component(1, width / 2, 11))
          << format << " " << width << " " << extra_bytes;
    }
  }
}

TEST(ChromaExtraction, WholeFrameFormsSplitAndHalve) {
  for (const int format : kChromaFormats) {
    Frame frame(format, 74, 22, 6, 4);
    const _VDYUVImage record{format, 74, 22, -1, -1, frame.record.data};
    // `chroma` keeps its value, so the planes still start at 2080 and 2600; only the step between
    // their rows drops from 40 to 37.
    if (format == VD_YUV_I420) frame.stride = 74;  // these forms take its chroma rows as unpadded
    const TestPlane expected[] = {frame.Component(0, 37, 11), frame.Component(1, 37, 11)};
    for (const int threads : {-4, 0, 3}) {
      TestPlane u(37, 11), v(37, 11);
      vdGetUVDataNEON(record, u, v, 6, 4, threads);
      EXPECT_TRUE(u == expected[0] && v == expected[1]) << format;

      // The half form takes pointers because it shrinks the views: 37 x 11 becomes 18 x 5, without
      // the odd last column and row.
      Plane half[] = {u, v};
      vdGetUVDataNEON_half(record, &half[0], &half[1], 6, 4, threads);
      for (const int i : {0, 1}) {
        const auto mean = [&full = expected[i]](int x, int y) {
          const ConstPlane block = full.view().Crop({2 * x, 2 * y, 2, 2});
          // The mean is truncated: 10, 10, 10 and 13 add up to 43 and give 10.
          return (block.At(0, 0) + block.At(1, 0) + block.At(0, 1) + block.At(1, 1)) / 4;
        };
        EXPECT_EQ(TestPlane(half[i]), TestPlane::Generate(18, 5, mean)) << format;
      }
    }
  }
}

TEST(ChromaExtraction, CopiesPaddedRows) {
  const TestPlane padded = RandomPlane(40, 9, 2);
  const ConstPlane luma = padded.view().Crop({0, 0, 33, 9});
  TestPlane unpadded(33, 9);
  vdCopyRowsUnpadded(luma, unpadded, 4);
  EXPECT_EQ(unpadded, TestPlane(luma));
}

TEST(Chroma, OtherFormatsAreLeftAlone) {
  for (const int format : {0, int{VD_YUV_YUYV}, int{VD_BAYER_RAW16}}) {
    Frame frame(format, 8, 8, 0, 0);
    const TestPlane before = frame.bytes;
    TestPlane u(4, 4), v(4, 4);
    Plane views[] = {u, v};
    vdGetUVData(frame.record, u, v, 0, 0, 4, 0);
    vdGetUVDataNEON(frame.record, u, v, 0, 0, 1);
    vdGetUVDataNEON_half(frame.record, &views[0], &views[1], 0, 0, 1);
    vdSetUVData(u, v, frame.record, 0, 0);
    vdSetUVDataFromHalf(u, v, frame.record, 0, 0);
    // A width still at 4 shows that the half form did not shrink its view.
    EXPECT_TRUE(u == TestPlane(4, 4) && views[0].width == 4 && frame.bytes == before);

    vdSplitUVPlanes(&frame.record, Record(u), Record(v), 0, 0);  // but this one reads them as I420
    // `At` follows the record's format, so this changes the expected addressing and not the bytes.
    frame.record.format = VD_YUV_I420;
    EXPECT_EQ(v, frame.Component(1, 4, 4));
  }
}

TEST(ChromaWriteBack, WritesSamplesAndNeutralPaddingOnly) {
  const TestPlane planes[] = {RandomPlane(37, 5, 3), RandomPlane(37, 5, 4)};
  for (const int format : kChromaFormats) {
    Frame frame(format, 74, 10, 6, 4), expected(format, 74, 10, 6, 4);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 40; ++x) {
        // A row's 40 columns are 37 samples and 3 padding samples. The extra rows are not set
        // here, so they must keep their random bytes. In 4:2:2 two successive chroma rows get the
        // same samples.
        for (const int i : {0, 1}) expected.At(i, x, y) = x < 37 ? planes[i].At(x, y / 2) : 128;
      }
    }
    // The padding is passed as rows, then bytes, the reverse of the extraction calls.
    vdSetUVData(planes[0], planes[1], {format, 74, 10, -1, -1, frame.record.data}, 4, 6);
    EXPECT_EQ(frame.bytes, expected.bytes) << format;
  }
}

TEST(ChromaWriteBack, EnlargesQuarterSizePlanes) {
  const TestPlane u = TestPlane::FromRows({{10, 20}, {30, 41}});
  const TestPlane v = TestPlane::FromRows({{100, 110}, {120, 131}});
  // The fifth column and row are the frame's remainder, the sixth column its padding.
  const TestPlane interpolated = TestPlane::FromRows({{10, 15, 20, 20, 20, 128},
                                                      {20, 25, 41, 41, 41, 128},
                                                      {30, 30, 41, 41, 41, 128},
                                                      {30, 30, 41, 41, 41, 128},
                                                      {30, 30, 41, 41, 41, 128}});
  const LogRecorder log;
  for (const int format : {VD_YUV_NV21, VD_YUV_I420, VD_YUV_NV12}) {
    Frame frame(format, 10, 10, 2, 2);
    vdSetUVDataFromHalf(u, v, frame.record, 2, 2);
    if (format == VD_YUV_NV12) {
      // NV12 repeats samples instead of interpolating: row 1 is still the first source row, each
      // value doubled.
      EXPECT_EQ(frame.Component(0, 6, 5).RowValues(1), (Bytes{10, 10, 20, 20, 20, 128}));
    } else {
      // Means are truncated, as in (10 + 20 + 30 + 41) / 4 = 25. The last source column is not
      // averaged downwards, so row 1 goes straight to 41, and the last source row is not averaged
      // sideways, so 30 repeats.
      EXPECT_EQ(frame.Component(0, 6, 5), interpolated);
      EXPECT_EQ(frame.Component(1, 6, 5).RowValues(1), (Bytes{110, 115, 131, 131, 131, 128}));
    }
    vdSetUVDataFromHalf({}, {}, frame.record, 2, 2);
    for (const int i : {0, 1}) EXPECT_EQ(frame.Component(i, 6, 5), TestPlane(6, 5, 128));
  }
  EXPECT_EQ(log.Count("Marvind: VD_YUV_NV21"), 2);
}

TEST(ChromaWriteBack, EnlargesWideRowsWithoutASeam) {
  const TestPlane u = RandomPlane(1024, 2, 5);
  Frame frame(VD_YUV_NV21, 4098, 8, 0, 0);
  vdSetUVDataFromHalf(u, u, frame.record, 0, 0);
  // Even columns repeat a sample and odd ones take the truncated mean of two neighbours. Columns
  // 2047 and 2048 reach for sample 1024, one past the end, and so use 1023.
  for (int x = 0; x < 2049; ++x)
    ASSERT_EQ(frame.At(0, x, 0),
              (u.view().ClampedAt(x / 2, 0) + u.view().ClampedAt((x + 1) / 2, 0)) / 2)
        << x;
}

TEST(FrameResize, PicksNearestSamplesAndSmoothsStrongReductions) {
  const TestPlane source = RandomPlane(84, 36, 6);  // 24 luma rows, then the chroma
  const ConstPlane luma = source.view().Crop({0, 0, 84, 24});
  // Shrinking 84 columns to 28, a factor of 3, goes unsmoothed; factors of 3.5 and 6 take boxes of
  // 9 and 11.
  for (const auto& [width, box] : {std::pair{168, 0}, {28, 0}, {24, 9}, {14, 11}}) {
    TestPlane vertical(84, 24), smooth(84, 24);
    vdBoxFilterVertical(luma, vertical, box, 1);
    vdBoxFilterHorizontal(vertical, smooth, box, 1);
    // Positions are truncated, and chroma moves in pairs so that its two components don't mix: at
    // width 24, column 3 reads 1 * 84 / 24 * 2 + 1 = 7. Chroma comes from the unsmoothed source.
    const auto expected = TestPlane::Generate(width, 12, [&](int x, int y) {
      return y < 8 ? smooth.At(x * 84 / width, y * 3)
                   : source.At(x / 2 * 84 / width * 2 + x % 2, y * 3);
    });
    uint8_t* out = nullptr;
    ASSERT_EQ(vdResizeYUV420SPFiltered(source.data(), 84, 24, &out, width, 8, 2), 0);
    EXPECT_EQ(TestPlane(ConstPlane(out, width, 12)), expected) << width;
    std::free(out);
  }
}

TEST(FrameResize, ReportsOddSizesAndLackOfMemory) {
  TestPlane source(16, 6);
  uint8_t* out = source.data();
  EXPECT_EQ(vdResizeYUV420SP(source.data(), 16, 4, &out, 3, 2), 1);
  EXPECT_EQ(vdResizeYUV420SPFiltered(source.data(), 16, 4, &out, 0, 2, 1), 1);
  EXPECT_EQ(out, source.data());
  // When the first allocation fails, `out` becomes null. When a later one fails, the call still
  // reports 1 but `out` holds a buffer that the caller has to free.
  for (const int nth : {0, 1, 2}) {
    const ScopedFault fault(Fault::kAllocation, nth);
    EXPECT_EQ(vdResizeYUV420SPFiltered(source.data(), 16, 4, &out, 2, 2, 1), 1);
    EXPECT_EQ(out != nullptr, nth > 0);
    std::free(out);
  }
}

TEST(SampleRange, ScalesEveryLevelAndSparesThePadding) {
  // Columns 0 to 255 hold each level once, and the last three are padding at 255.
  TestPlane full = TestPlane::Generate(259, 3, [](int x, int) { return std::min(x, 255); });
  TestPlane limited = full, threaded = full;
  vdToFullRange(full.data(), 256, 3, 259);
  vdToLimitedRange(limited.data(), 256, 3, 259);
  for (const auto& [from, to] :
       {std::pair{0, 0}, {16, 17}, {128, 138}, {234, 253}, {235, 255}, {255, 255}})
    EXPECT_EQ(full.At(from, 2), to);
  // Scaling would turn the padding's 255 into 235, so a 255 there proves it was skipped.
  for (int x = 0; x < 259; ++x) EXPECT_EQ(limited.At(x, 1), x < 256 ? x * 235 / 255 : 255);

  vdToLimitedRangeParallel(threaded.data(), 256, 3, 259, 8);
  EXPECT_EQ(threaded, limited);
  vdToFullRangeParallel(threaded.data(), 256, 3, 259, 2);
  // Both steps truncate: 128 * 235 / 255 = 117, then 117 * 255 / 235 = 126.
  EXPECT_EQ(threaded.At(128, 2), 126);
}

}  // namespace
}  // namespace vxcam::superphoto
