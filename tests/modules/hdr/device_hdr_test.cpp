#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/module_handle.h"
#include "modules/hdr/calibration_pack.h"
#include "tests/support/log_recorder.h"
#include "tests/support/scenes.h"
#include "tests/support/scratch_device.h"
#include "tests/support/standin_calls.h"
#include "tests/support/test_frame.h"
#include "vxcam/hdr_module.h"

namespace vxcam::test {
namespace {

constexpr char kCalibration[] = "/data/misc/camera/ashdr/iso617_4608x3456.ncf";
constexpr int kUntouched = 1, kReference = 100, kBlend = 110;

// Each entry is an ISO value and a width; entry i's data is the letter 'a' + i.
std::string PackOf(std::vector<std::pair<uint32_t, uint32_t>> entries) {
  std::string pack(256, 'H');
  for (char letter = 'a'; const auto& [iso, width] : entries) {
    const uint32_t key[] = {iso, width, 8};
    pack.append(reinterpret_cast<const char*>(key), sizeof(key)).append(4096, letter++);
  }
  return pack;
}

class DeviceHdrTest : public testing::Test {
 protected:
  DeviceHdrTest() { device_.Write(kCalibration, "single"); }

  // The event's result, and the level of the output. Frame `chroma_apart` (3 for the output) has
  // its chroma in a buffer of its own. Every frame but the light one has `extra_rows` scanlines
  // more than its 8 rows, and its buffer no byte more than its planes.
  std::pair<int, int> Merge(uint32_t count = 3, uint32_t light_scanlines = 2, int chroma_apart = -1,
                            uint32_t extra_rows = 2) {
    const auto frame = [&](int index, uint8_t level, uint32_t rows) {
      const Picture picture(16, 8, level);
      return index == chroma_apart ? TestFrame::ChromaApart(picture, 4, rows)
                                   : TestFrame(picture, 4, rows);
    };
    const TestFrame dark = frame(0, 40, extra_rows), light = frame(1, 200, light_scanlines),
                    reference = frame(2, kReference, extra_rows),
                    out = frame(3, kUntouched, extra_rows);
    std::vector frames = {dark.image(), light.image(), reference.image()};
    camera_image_t result = out.image();
    int rc = 77;
    module_.Send(kHdrProcessImageAnalyzed,
                 {.burst = {{kHdrTypeDeviceLibrary}, frames.data(), count, &result, {}, &rc}});
    const Picture picture = out.picture();
    EXPECT_EQ(picture, Picture(16, 8, picture.luma()[0]));
    return {rc, picture.luma()[0]};
  }

  // Merges dark, light and reference into `burst[3]`, once over each of two fills of its buffer,
  // which show nowhere in what it gets.
  void MergeOverEachFill(std::vector<camera_image_t>& burst, int rc_expected) {
    std::vector<Picture> outputs;
    for (const uint8_t fill : {0x00, 0xff}) {
      std::memset(burst[3].buffer, fill, burst[3].total_size);
      int rc = -1;
      module_.Send(kHdrProcessImageAnalyzed,
                   {.burst = {{kHdrTypeDeviceLibrary}, burst.data(), 3, &burst[3], {}, &rc}});
      EXPECT_EQ(rc, rc_expected);
      outputs.push_back(PictureOf(burst[3]));
    }
    EXPECT_EQ(outputs[0], outputs[1]);
  }

  ScratchDevice device_;
  LogRecorder log_;
  StandinCalls calls_;
  ModuleHandle<hdr_param_t> module_{"hdr"};
};

TEST_F(DeviceHdrTest, MergesWithTheReferenceFirstAndTheCalibrationOfItsIso) {
  EXPECT_EQ(Merge(), std::pair(0, kBlend));
  EXPECT_EQ(calls_.Take(),
            (Calls{"init", "tone 25 0 5 denoise 0 50 50 50 calibration s", "uninit"}));
  device_.Write("/data/misc/camera/ashdr/ncf_pack.ncf", PackOf({{100, 16}, {400, 16}}));
  const host::SettingOverride iso("persist.camera.hdr.setISO", "500");
  EXPECT_EQ(Merge(), std::pair(0, kBlend));
  EXPECT_EQ(calls_.Take("tone").at(0).back(), 'b');
}

TEST_F(DeviceHdrTest, FallsBackOnTheReferenceOrRefuses) {
  EXPECT_EQ(Merge(2), std::pair(1, kUntouched));
  EXPECT_EQ(Merge(3, 0), std::pair(1, kUntouched));
  for (const int apart : {0, 1, 2, 3}) EXPECT_EQ(Merge(3, 2, apart), std::pair(1, kUntouched));
  calls_.Fail("init");
  EXPECT_EQ(Merge(), std::pair(1, kReference));
  EXPECT_EQ(calls_.Take(), (Calls{"init", "uninit"}));
  device_.Remove(kCalibration);
  EXPECT_EQ(Merge(), std::pair(1, kReference));
  EXPECT_EQ(calls_.Take(), Calls());
}

// Of an odd number of scanlines, the chroma has half as many rounded down, as the service lays out
// its own frames: half a row short of one and a half times the luma. Such a bracket is merged, and
// gets its reference's picture where the library fails.
TEST_F(DeviceHdrTest, TakesAnOddNumberOfScanlines) {
  EXPECT_EQ(Merge(3, 1, -1, 1), std::pair(0, kBlend));
  calls_.Fail("init");
  EXPECT_EQ(Merge(3, 1, -1, 1), std::pair(1, kReference));
}

// The library is told the dark frame's picture size and stride for all four, and writes rows of
// pairs as wide as the luma's. An odd output whose chroma holds the pairs alone keeps the byte
// after them; a frame or output of another picture size at the dark frame's stride and scanlines,
// or frames whose chroma has only the picture's rows behind spare luma scanlines, are refused with
// nothing read or written.
TEST_F(DeviceHdrTest, MergesOnlyPicturesOfTheDarkFramesSizeAndWritesOnlyThePicture) {
  constexpr uint32_t kWidth = 65, kHeight = 64;
  const struct {
    const char* name;
    int frame;  // dark, light, reference or out, laid out as the row says; the others packed
    uint32_t width, height;
    bool pairs_alone = false;
    bool chroma_of_the_picture = false;  // for every frame, behind two spare luma scanlines
    uint32_t extra_columns = 0;
  } cases[] = {
      {"an odd output whose chroma holds the pairs alone", 3, kWidth, kHeight, true},
      {"a light frame 2 narrower", 1, kWidth - 2, kHeight},
      {"a reference frame 2 shorter", 2, kWidth, kHeight - 2},
      {"an output 2 narrower", 3, kWidth - 2, kHeight},
      {"an output 2 shorter", 3, kWidth, kHeight - 2},
      {"chroma of the picture's rows alone", -1, kWidth, kHeight, false, true},
      {"a light frame at a wider stride", 1, kWidth, kHeight, false, false, 16},
  };
  for (const auto& [name, under_test, width, height, pairs_alone, chroma_of_the_picture,
                    extra_columns] : cases) {
    std::vector<TestFrame> frames;
    for (const int level : {40, 200, kReference, kUntouched}) {
      Picture flat(kWidth, kHeight);
      std::ranges::fill(flat.bytes, level);
      const bool laid = int(frames.size()) == under_test;
      const uint32_t spare = chroma_of_the_picture ? 2 : 0;
      TestFrame frame =
          TestFrame::TopLeft(flat, laid ? width : kWidth, laid ? height : kHeight,
                             kWidth - (laid ? width : kWidth) + (laid ? extra_columns : 0),
                             kHeight - (laid ? height : kHeight) + spare);
      frames.push_back(chroma_of_the_picture ? TestFrame::ChromaOfThePicture(std::move(frame))
                                             : std::move(frame));
    }
    std::vector<camera_image_t> images;
    std::vector<std::vector<uint8_t>> before;
    for (const TestFrame& frame : frames) {
      images.push_back(frame.image());
      const auto* bytes = static_cast<const uint8_t*>(images.back().buffer);
      before.emplace_back(bytes, bytes + images.back().total_size);
    }
    if (pairs_alone) images[3].planes[1].width = PairWidth(kWidth);
    int rc = -1;
    module_.Send(kHdrProcessImageAnalyzed,
                 {.burst = {{kHdrTypeDeviceLibrary}, images.data(), 3, &images[3], {}, &rc}});
    const bool refused =
        chroma_of_the_picture || extra_columns || width != kWidth || height != kHeight;
    EXPECT_EQ(rc, refused ? kHdrFailed : kHdrSucceeded) << name;
    // The output's picture is the blend, each row up to its own width.
    std::vector<uint8_t> expected = before[3];
    for (const camera_plane_t& plane : images[3].planes) {
      for (uint32_t y = 0; y < plane.height && !refused; ++y) {
        std::fill_n(expected.begin() + (RowOf(plane, y) - RowOf(images[3].planes[0])), plane.width,
                    kBlend);
      }
    }
    EXPECT_EQ(calls_.Take("tone").empty(), refused) << name;
    const auto* out = static_cast<const uint8_t*>(images[3].buffer);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out)) << name;
    for (int i = 0; i < 3; ++i) {
      const auto* bytes = static_cast<const uint8_t*>(images[i].buffer);
      EXPECT_TRUE(std::equal(before[i].begin(), before[i].end(), bytes)) << name << ", frame " << i;
    }
  }
}

// Where the library fails, the output gets the reference's picture, its chroma to the last row of
// pairs, and keeps its padding.
TEST_F(DeviceHdrTest, FallsBackOnTheWholeOfTheReferencesPicture) {
  calls_.Fail("init");
  const TestFrame dark(TexturedPicture(16, 8, 1), 4, 2), light(TexturedPicture(16, 8, 2), 4, 2),
      reference(TexturedPicture(16, 8, 3), 4, 2), out(Picture(16, 8, kUntouched), 4, 2);
  std::vector frames = {dark.image(), light.image(), reference.image()};
  camera_image_t result = out.image();
  const auto* bytes = static_cast<const uint8_t*>(result.buffer);
  std::vector<uint8_t> expected(bytes, bytes + result.total_size);
  for (int i : {0, 1}) {
    const camera_plane_t& from = frames[2].planes[i];
    for (uint32_t y = 0; y < from.height; ++y) {
      std::copy_n(RowOf(from, y), from.width,
                  expected.begin() + (RowOf(result.planes[i], y) - bytes));
    }
  }
  int rc = -1;
  module_.Send(kHdrProcessImageAnalyzed,
               {.burst = {{kHdrTypeDeviceLibrary}, frames.data(), 3, &result, {}, &rc}});
  EXPECT_EQ(rc, kHdrFailed);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes));
  EXPECT_EQ(out.picture(), reference.picture());
}

// Of an odd width, the library writes half of the last pair. An output whose rows of pairs hold it
// whole ends in the pair before it again, or, one pixel wide, where there is none, in the neutral
// sample; where the library fails, in the reference's last pair, or past rows of pairs of the
// reference that hold half of it, in the pair before again. What the output held before shows
// nowhere.
TEST_F(DeviceHdrTest, EndsAnOutputThatHoldsTheLastPairWholeInAPairOfItsPictures) {
  for (const auto& [width, height] : {std::pair(1u, 2u), {65u, 64u}}) {
    for (const auto& [merged, half_reference] :
         {std::pair(true, false), {false, false}, {false, true}}) {
      SCOPED_TRACE(testing::Message() << width << " x " << height << (merged ? "" : ", failed")
                                      << (half_reference ? ", the reference's pairs half" : ""));
      calls_.Fail(merged ? "" : "init");
      // Rows of pairs of the picture one column wider, which the last pair holds whole.
      std::vector<TestFrame> frames;
      std::vector<camera_image_t> images;
      for (const uint32_t seed : {1, 2, 3, 4}) {
        frames.emplace_back(TexturedPicture(width + 1, height, seed));
        images.push_back(frames.back().image());
        images.back().planes[0].width = width;
      }
      if (half_reference) images[2].planes[1].width = width;
      MergeOverEachFill(images, merged ? kHdrSucceeded : kHdrFailed);
      for (uint32_t y = 0; y < height / 2; ++y) {
        const uint8_t* row = RowOf(images[3].planes[1], y);
        const int expected = !merged && !half_reference ? RowOf(images[2].planes[1], y)[width]
                             : width > 1                ? row[width - 2]
                                                        : 128;
        EXPECT_EQ(row[width], expected) << "row " << y;
      }
    }
  }
}

// The library writes the rows of pairs that the picture has. A row that the output declares for an
// odd height's last row, which has none of its own, is the last of them again, merged or the
// reference's: what the output held before shows nowhere.
TEST_F(DeviceHdrTest, GivesTheRowOfPairsThatAnOddHeightsOutputDeclaresTheLastRowAgain) {
  for (const auto& [width, height] : {std::pair(2u, 3u), {64u, 63u}}) {
    for (const bool merged : {true, false}) {
      SCOPED_TRACE(testing::Message() << width << " x " << height << (merged ? "" : ", failed"));
      calls_.Fail(merged ? "" : "init");
      std::vector<TestFrame> frames;
      std::vector<camera_image_t> images;
      for (const uint32_t seed : {1, 2, 3, 4}) {
        frames.emplace_back(TexturedPicture(width, height, seed), 0, 1);
        images.push_back(frames.back().image());
      }
      camera_plane_t& declared = images[3].planes[1];
      declared.height = (height + 1) / 2;
      MergeOverEachFill(images, merged ? kHdrSucceeded : kHdrFailed);
      const uint8_t* last = RowOf(declared, declared.height - 2);
      EXPECT_TRUE(std::equal(last, last + width, RowOf(declared, declared.height - 1)));
    }
  }
}

// Of an odd width W, the library merges half of the last pair from each frame. One that holds the
// pairs alone has padding there: the output's half pair is then the pair before it again, whatever
// that padding holds, whichever frame it is.
TEST_F(DeviceHdrTest, TakesNoHalfPairFromTheFrameThatHoldsThePairsAlone) {
  constexpr uint32_t kW = 65, kH = 48;
  for (const int alone : {0, 1, 2}) {
    SCOPED_TRACE(testing::Message() << "frame " << alone << " holds the pairs alone");
    std::vector<TestFrame> frames;
    std::vector<camera_image_t> images;
    for (const uint32_t seed : {1, 2, 3, 4}) {
      frames.push_back(TestFrame::TopLeft(TexturedPicture(kW + 1, kH, seed), kW, kH));
      images.push_back(frames.back().image());
    }
    camera_plane_t& pairs = images[alone].planes[1];
    pairs.width = kW - 1;
    std::vector<Picture> outputs;
    for (const uint8_t padding : {0x00, 0xff}) {
      for (uint32_t y = 0; y < pairs.height; ++y) RowOf(pairs, y)[kW - 1] = padding;
      int rc = -1;
      module_.Send(kHdrProcessImageAnalyzed,
                   {.burst = {{kHdrTypeDeviceLibrary}, images.data(), 3, &images[3], {}, &rc}});
      EXPECT_EQ(rc, kHdrSucceeded);
      outputs.push_back(PictureOf(images[3]));
      for (uint32_t y = 0; y < kH / 2; ++y) {
        const uint8_t* row = RowOf(images[3].planes[1], y);
        EXPECT_EQ(row[kW - 1], row[kW - 3]) << "row " << y;
      }
    }
    EXPECT_EQ(outputs[0], outputs[1]);
  }
}

// An output may declare rows of pairs past those of the reference, which the library does not
// write: merged or the reference laid in, they are the last row again.
TEST_F(DeviceHdrTest, GivesTheOutputsRowsOfPairsPastTheReferencesTheLastAgain) {
  constexpr uint32_t kW = 64, kH = 48;
  for (const bool merged : {true, false}) {
    SCOPED_TRACE(merged ? "merged" : "failed");
    calls_.Fail(merged ? "" : "init");
    std::vector<TestFrame> frames;
    std::vector<camera_image_t> images;
    for (const uint32_t seed : {1, 2, 3, 4}) {
      frames.push_back(TestFrame(TexturedPicture(kW, kH, seed), 0, 4));
      images.push_back(frames.back().image());
    }
    camera_plane_t& declared = images[3].planes[1];
    declared.height = kH / 2 + 2;
    MergeOverEachFill(images, merged ? kHdrSucceeded : kHdrFailed);
    const uint8_t* last = RowOf(declared, kH / 2 - 1);
    for (uint32_t y = kH / 2; y < declared.height; ++y) {
      EXPECT_TRUE(std::equal(last, last + kW, RowOf(declared, y))) << "row " << y;
    }
  }
}

TEST_F(DeviceHdrTest, AMissingLibraryIsTriedAgain) {
  constexpr char kMemoryLibrary[] = "/system/vendor/lib/libmpbase.so";
  const std::string library = device_.Read(kMemoryLibrary);
  device_.Remove(kMemoryLibrary);
  EXPECT_EQ(Merge(), std::pair(-1, kUntouched));
  EXPECT_EQ(log_.Count(std::string("load_mpbase_api: failed to open lib ") + kMemoryLibrary), 1);
  EXPECT_EQ(log_.Count("lib handle is null"), 1);
  device_.Write(kMemoryLibrary, library);
  EXPECT_EQ(Merge(), std::pair(0, kBlend));
}

TEST_F(DeviceHdrTest, DebuggingOverridesTheTuningAndSavesOrReplacesTheInputs) {
  const host::SettingOverride tone("persist.camera.hdr.tonelenght", "7"),
      sharpness("persist.camera.hdr.sharplevel", "1000"),
      ring("persist.camera.hdr.ringnoiselevel", "9");
  device_.Write("/data/ardebug/in0.yuv", std::string(200, 0) + std::string(100, '\x80'));
  Merge();
  {
    const host::SettingOverride debug("persist.camera.ashdr.debug", "3");
    EXPECT_EQ(Merge(), std::pair(0, kBlend));
    EXPECT_EQ(log_.Count(".yuv with length 300"), 3);
  }
  EXPECT_EQ(calls_.Take("tone"), (Calls{"tone 25 0 5 denoise 0 50 50 50 calibration s",
                                        "tone 7 0 5 denoise 9 50 50 50 calibration s"}));
  const host::SettingOverride debug("persist.camera.ashdr.debug", "2");
  EXPECT_EQ(Merge(), std::pair(0, kBlend - kReference / 2));
  EXPECT_EQ(log_.Count("open /data/ardebug/in1.yuv failed"), 1);
}

TEST_F(DeviceHdrTest, AlwaysSuggestsTenStopsEachWay) {
  Picture picture(16, 8);
  camera_image_t frame = picture.frame();
  float darker = 0, brighter = 0;
  int rc = -1;
  calls_.Fail("detect");
  module_.Send(kHdrAnalyzeImage,
               {.analysis = {{kHdrTypeDeviceLibrary}, &frame, &darker, &brighter, &rc}});
  EXPECT_EQ(std::tuple(rc, darker, brighter), std::tuple(0, -10.f, 10.f));
  EXPECT_EQ(calls_.Take(), Calls{"detect 16x8"});
}

TEST(CalibrationPack, GivesTheEntryAtOrBelowTheIsoInTheFirstRunOfItsSize) {
  const std::string pack = PackOf({{50, 32}, {100, 16}, {200, 16}, {400, 16}, {50, 64}, {800, 16}});
  const struct {
    size_t length;
    uint32_t width, iso;
    char data;
  } cases[] = {{pack.size(), 16, 1, 'b'},   {pack.size(), 16, 200, 'c'},
               {pack.size(), 16, 399, 'c'}, {pack.size(), 16, ~0u, 'd'},
               {pack.size(), 17, 100, 'H'}, {256 + 3 * 4108 - 1, 16, 200, 'b'},
               {259, 32, 50, 'H'}};
  for (const auto& [length, width, iso, data] : cases) {
    const std::vector<uint8_t> bytes(pack.begin(), pack.begin() + length);
    EXPECT_EQ(*FindCalibration(bytes, width, 8, iso), data) << width << " " << iso;
  }
}

}  // namespace
}  // namespace vxcam::test
