#include "vxcam/superphoto_module.h"

#include <set>

#include "modules/superphoto/tuning.h"
#include "tests/engines/superphoto/core/shots.h"
#include "tests/support/fault_injection.h"
#include "tests/support/log_recorder.h"
#include "tests/support/memory_cap.h"
#include "tests/support/scratch_device.h"
#include "tests/support/service_host.h"
#include "tests/support/test_frame.h"

namespace vxcam::superphoto {
namespace {

// The program's own memory. Its tests peak at 548 MiB of address space in a plain build, and their
// allocations at some 16 MiB under a sanitizer or the emulator.
[[maybe_unused]] const bool kMemoryCapped = test::CapMemory({.address_bytes = 2048 * test::kMiB,
                                                             .sanitized_bytes = 256 * test::kMiB,
                                                             .emulated_bytes = 256 * test::kMiB});

// The first row below the middle of the line, found at `column`, where the line has ended.
int LineEnd(const Picture& picture, int column, int scale) {
  for (int y = scale * (kLinePatch.y + kLinePatch.height / 2); y < picture.height; ++y) {
    const FbRect across = {column - scale, y, 2 * scale + 1, 1};
    if (test::Mean(LumaOf(picture).Crop(across)) < kGray + kLineContrast / 2) return y;
  }
  return picture.height;
}

// The top left of a larger `picture`, unpadded at an odd width or height.
test::TestFrame OddFrame(const Picture& picture, Size size) {
  EXPECT_TRUE(size.width <= picture.width && size.height <= picture.height);
  return test::TestFrame::TopLeft(picture, size.width, size.height);
}

// `picture` from the first byte of its buffer, its chroma's rows right behind the luma's but at
// twice the luma's stride, so that the frame is not one block.
struct WideChromaFrame {
  explicit WideChromaFrame(const Picture& picture) {
    const auto [width, height] = std::pair(uint32_t(picture.width), uint32_t(picture.height));
    const uint32_t luma = width * height, chroma = 2 * width * (height / 2);
    bytes.assign(luma + chroma, 0x5a);
    image = {.planes = {{bytes.data(), 0, width, height, width, height, luma},
                        {bytes.data() + luma, 0, 2 * width, height / 2, width, height / 2, chroma}},
             .buffer = bytes.data(),
             .total_size = uint32_t(bytes.size())};
    std::copy_n(picture.luma(), luma, bytes.data());
    for (uint32_t y = 0; y < height / 2; ++y)
      std::copy_n(picture.chroma() + y * width, width, RowOf(image.planes[1], y));
  }

  Picture picture() const {
    Picture picture(int(image.planes[0].width), int(image.planes[0].height));
    std::copy_n(bytes.data(), picture.width * picture.height, picture.luma());
    for (int y = 0; y < picture.height / 2; ++y)
      std::copy_n(RowOf(image.planes[1], y), picture.width, picture.chroma() + y * picture.width);
    return picture;
  }

  std::vector<uint8_t> bytes;
  camera_image_t image;
};

// Each plane's bytes past its rows' width, and its rows past its height.
std::vector<uint8_t> PaddingOf(const camera_image_t& frame) {
  std::vector<uint8_t> padding;
  for (const camera_plane_t& plane : frame.planes) {
    for (uint32_t y = 0; y < plane.scanlines; ++y) {
      const uint8_t* row = RowOf(plane, y);
      padding.insert(padding.end(), row + (y < plane.height ? plane.width : 0), row + plane.stride);
    }
  }
  return padding;
}

constexpr Size kOddSizes[] = {{640, 479}, {641, 480}, {641, 479}};
constexpr Size kOddSceneSize = {642, 480};

class SuperPhotoModuleTest : public testing::Test {
 protected:
  int Merge(Shots shots, Picture& out, uint32_t chroma_rows_short = 0) {
    std::vector<camera_image_t> frames;
    for (Picture& shot : shots) frames.push_back(shot.frame());
    camera_image_t result = out.frame();
    result.planes[1].scanlines -= chroma_rows_short;
    return Merge(std::move(frames), result);
  }

  int Merge(std::vector<camera_image_t> frames, camera_image_t result) {
    std::vector<camera_image_t*> list;
    for (camera_image_t& frame : frames) list.push_back(&frame);
    int rc = -1;
    module_.Send(kSuperPhotoProcessImage,
                 {0, 7, list.data(), &result, "unknown", "shot", uint32_t(list.size()), 0, &rc});
    return rc;
  }

  test::ScratchDevice device_;
  test::LogRecorder log_;
  ModuleHandle<superphoto_param_t> module_{"superphoto"};
};

TEST_F(SuperPhotoModuleTest, MergesAndEnlarges) {
  const Shots shots = StillShots(Scene());
  for (const int factor : {1, 2, 4}) {
    SCOPED_TRACE(factor);
    Picture out(640 * factor, 480 * factor, 0);
    ASSERT_EQ(Merge(shots, out), 0);
    ExpectFlat(out, Scaled(kFlat, factor), 0.7 * kNoise, 3);
    const int column = LineProfile(out, factor).column;
    EXPECT_NEAR(column, factor * (kLinePatch.x + 48) * 480.0 / 477, 3 * factor);
    EXPECT_NEAR(LineEnd(out, column, factor), factor * Bottom(kLinePatch) * 480.0 / 477,
                3 * factor);
    for (int y = 0; y < out.height * 3 / 2; ++y)
      ASSERT_GT(test::Mean({out.luma() + y * out.width, out.width, 1}), 80) << y;
  }
  EXPECT_EQ(log_.Count("(4 cores)"), 3);
  EXPECT_TRUE(std::filesystem::is_empty(device_.Path("/data/misc/camera")));
}

// An enlarged output of just the engine's block is written in place. A row of pairs that it
// declares past the picture's is the last row again, whatever it held.
TEST_F(SuperPhotoModuleTest, GivesARowOfPairsThatAnOutputInPlaceDeclaresPastThePictureTheLast) {
  Shots shots = StillShots(Scene());
  std::vector<camera_image_t> frames;
  for (Picture& shot : shots) frames.push_back(shot.frame());
  test::TestFrame out =
      test::TestFrame::Placed(test::TestFrame(Picture(1280, 960)), {.chroma_scanlines = 481});
  camera_image_t result = out.image();
  camera_plane_t& declared = result.planes[1];
  declared.height = 481;
  for (const uint8_t fill : {0x00, 0xff}) {
    std::memset(result.buffer, fill, result.total_size);
    ASSERT_EQ(Merge(frames, result), 0);
    const uint8_t* last = RowOf(declared, 479);
    EXPECT_TRUE(std::equal(last, last + declared.width, RowOf(declared, 480))) << int(fill);
  }
}

// An odd last column or row is merged as a copy of the one before it, and the rest as the burst
// without them would be. An output of an odd width whose chroma rows hold the pairs alone, at a
// stride of their width, gets its pairs and no byte past them. The chroma of an odd height may
// declare a row for the odd row of luma, which has no pairs of its own: that row repeats the last
// row of pairs, and the scanlines past it are left as they were.
TEST_F(SuperPhotoModuleTest, ABurstOfOddSizeMergesAsItsEvenPart) {
  enum Chroma { kWhole, kPairsOnly, kDeclaresTheOddRow };
  const Shots shots = StillShots(Scene(kOddSceneSize), 3);
  const auto merge = [&](Size size, Chroma chroma = kWhole) {
    std::vector<test::TestFrame> frames;
    std::vector<camera_image_t> images;
    for (const Picture& shot : shots)
      images.push_back(frames.emplace_back(OddFrame(shot, size)).image());
    const Picture blank(kOddSceneSize.width, kOddSceneSize.height, 0);
    test::TestFrame out =
        test::TestFrame::TopLeft(blank, size.width, size.height, 0, chroma == kDeclaresTheOddRow);
    if (chroma == kPairsOnly) out = test::TestFrame::PairsOnly(std::move(out));
    camera_image_t result = out.image();
    if (chroma == kDeclaresTheOddRow) ++result.planes[1].height;
    const camera_plane_t& pairs = result.planes[1];
    const uint32_t rows = pairs.height;
    const std::vector<uint8_t> spare(RowOf(pairs, rows), RowOf(pairs, pairs.scanlines));
    EXPECT_EQ(Merge(images, result), 0);
    EXPECT_TRUE(std::equal(spare.begin(), spare.end(), RowOf(pairs, rows)))
        << "a row of chroma past the " << rows << " rows that the output declares was written";
    if (chroma == kDeclaresTheOddRow) {
      EXPECT_TRUE(std::equal(RowOf(pairs, rows - 2), RowOf(pairs, rows - 2) + pairs.width,
                             RowOf(pairs, rows - 1)))
          << "the declared row is not the last row of pairs again";
    }
    return out;
  };
  for (const auto& [size, chroma] : {std::pair(kOddSizes[0], kWhole),
                                     {kOddSizes[1], kWhole},
                                     {kOddSizes[2], kWhole},
                                     {kOddSizes[1], kPairsOnly},
                                     {kOddSizes[2], kPairsOnly},
                                     {kOddSizes[0], kDeclaresTheOddRow},
                                     {kOddSizes[2], kDeclaresTheOddRow}}) {
    SCOPED_TRACE(testing::Message()
                 << size.width << " x " << size.height
                 << (chroma == kPairsOnly ? ", chroma of the pairs alone" : "")
                 << (chroma == kDeclaresTheOddRow ? ", chroma of a row more" : ""));
    const Size even = {size.width & ~1, size.height & ~1};
    const test::TestFrame expected = merge(even), out = merge(size, chroma);
    for (int i = 0; i < 2; ++i) {
      const camera_plane_t plane = out.image().planes[i], model = expected.image().planes[i];
      for (uint32_t y = 0; y < plane.height; ++y) {
        const uint8_t* row = RowOf(model, std::min(y, model.height - 1));
        std::vector<uint8_t> widened(row, row + model.width);
        while (widened.size() < plane.width) widened.push_back(widened[widened.size() - 1 - i]);
        ASSERT_TRUE(std::equal(widened.begin(), widened.end(), RowOf(plane, y))) << i << ", " << y;
      }
    }
  }
}

// The chroma of an odd width may hold the pairs alone, its last byte then padding of the output,
// which is left as it was.
TEST_F(SuperPhotoModuleTest, AnOddOutputWhoseChromaHoldsThePairsKeepsItsPadding) {
  static constexpr uint8_t kMark = 0xa5;
  const Shots shots = StillShots(Scene(kOddSceneSize), 2);
  for (const Size size : {Size{33, 16}, Size{641, 479}}) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    const auto merge = [&](uint32_t chroma_width) {
      std::vector<test::TestFrame> frames;  // which the engine rearranges
      std::vector<camera_image_t> images;
      for (const Picture& shot : shots)
        images.push_back(frames.emplace_back(OddFrame(shot, size)).image());
      test::TestFrame out = OddFrame(Picture(kOddSceneSize.width, kOddSceneSize.height, 0), size);
      camera_image_t result = out.image();
      camera_plane_t& chroma = result.planes[1];
      chroma.width = chroma_width;
      for (uint32_t y = 0; y < chroma.scanlines; ++y)
        std::fill(RowOf(chroma, y) + chroma.width, RowOf(chroma, y) + chroma.stride, kMark);
      EXPECT_EQ(Merge(images, result), 0);
      int written = 0;
      for (uint32_t y = 0; y < chroma.height; ++y)
        written += !std::all_of(RowOf(chroma, y) + chroma.width, RowOf(chroma, y) + chroma.stride,
                                [](uint8_t byte) { return byte == kMark; });
      EXPECT_EQ(written, 0) << "of " << chroma.height << " rows of chroma " << chroma_width
                            << " wide at a stride of " << chroma.stride;
      return std::pair(std::move(out), result);
    };
    const auto [whole, whole_image] = merge(size.width);
    const auto [pairs, pairs_image] = merge(size.width - 1);
    for (int i = 0; i < 2; ++i) {
      const camera_plane_t &plane = pairs_image.planes[i], &model = whole_image.planes[i];
      for (uint32_t y = 0; y < plane.height; ++y)
        ASSERT_TRUE(std::equal(RowOf(plane, y), RowOf(plane, y) + plane.width, RowOf(model, y)))
            << i << ", " << y;
    }
  }
}

TEST_F(SuperPhotoModuleTest, AJobOfOddSizeGivesAJpegOfThatSize) {
  const Shots shots = StillShots(Scene(kOddSceneSize), 3);
  const auto run = [&](Size size, FileShape* shape = nullptr, uint32_t upscale = 1,
                       bool pairs_only = false) {
    std::vector<test::TestFrame> frames;
    test::TestJob job = {kServiceJobSuperPhoto};
    job.settings.area.superphoto.upscale = upscale;
    for (const Picture& shot : shots) {
      test::TestFrame frame = OddFrame(shot, size);
      frames.push_back(pairs_only ? test::TestFrame::PairsOnly(std::move(frame))
                                  : std::move(frame));
      job.frames.push_back(frames.back().image());
      // Room for the packed copy, whose chroma has the luma's stride.
      const auto& [luma, chroma] = job.frames.back().planes;
      job.settings.bytes_per_frame = luma.stride * (luma.scanlines + chroma.scanlines);
    }
    test::ServiceHost host;
    EXPECT_TRUE(host.Submit(job));
    host.End();
    return host.streams.size() == 1 ? DecodeJpeg(host.streams[0], nullptr, shape) : std::nullopt;
  };
  for (const Size size : kOddSizes) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    FileShape shape;
    const std::optional<Picture> odd = run(size, &shape);
    ASSERT_TRUE(odd);
    EXPECT_EQ(std::pair(shape.width, shape.height), std::pair(size.width, size.height));
    EXPECT_EQ(odd, run({size.width & ~1, size.height & ~1}));  // which the reader leaves out
  }
  // Enlarged, frames whose chroma rows hold the pairs alone, half the rows rounded down, give the
  // same enlargement: its chroma still covers the whole picture.
  const Size size = kOddSizes[2];
  FileShape shape;
  const std::optional<Picture> enlarged = run(size, &shape, 2);
  ASSERT_TRUE(enlarged);
  EXPECT_EQ(std::pair(shape.width, shape.height), std::pair(2 * size.width, 2 * size.height));
  EXPECT_EQ(run(size, nullptr, 2, true), enlarged);
}

// Each under its own extra word, a frame read from a copy as much as one read in place.
TEST_F(SuperPhotoModuleTest, DumpsFramesAsTheyCame) {
  const host::SettingOverride dump("persist.camera.csdump", "1");
  const Shots shots = StillShots(Scene({64, 48}), 2);
  const test::TestFrame in_place(shots[0]), copied(shots[1], 16, 8);
  std::vector<camera_image_t> frames = {in_place.image(), copied.image()};
  frames[0].extra = 3;
  frames[1].extra = 4;
  Picture out(64, 48);
  camera_image_t result = out.frame();
  result.extra = 5;
  ASSERT_EQ(Merge(frames, result), 0);
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(device_.Path("/data/misc/camera")))
    names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"shot_cs_in_0_64x48_3.yuv", "shot_cs_in_1_64x48_4.yuv",
                                          "shot_cs_out_0_64x48_5.yuv"}));
  const auto text = [](const Picture& p) { return std::string(p.bytes.begin(), p.bytes.end()); };
  EXPECT_TRUE(device_.Read("/data/misc/camera/shot_cs_in_0_64x48_3.yuv") == text(shots[0]));
  EXPECT_TRUE(device_.Read("/data/misc/camera/shot_cs_in_1_64x48_4.yuv") == text(shots[1]));
  EXPECT_TRUE(device_.Read("/data/misc/camera/shot_cs_out_0_64x48_5.yuv") == text(out));
}

TEST_F(SuperPhotoModuleTest, BuffersThatDoNotFitAreRefused) {
  const Picture frame(64, 48), tiny(2, 2);
  Picture out = frame, smaller(64, 46);
  EXPECT_EQ(Merge({}, out), -1);
  EXPECT_EQ(Merge({tiny}, out), -1);
  EXPECT_EQ(Merge({frame, smaller}, out), -1);
  EXPECT_EQ(Merge({frame, frame}, smaller), -1);
  // Luma of the right size, but a row of chroma too few.
  EXPECT_EQ(Merge({frame, frame}, out, 1), -1);
  const test::TestFrame whole(frame), other(frame);
  camera_image_t short_chroma = whole.image();
  short_chroma.planes[1].scanlines -= 1;
  EXPECT_EQ(Merge({whole.image(), short_chroma}, whole.image()), -1);
  EXPECT_EQ(Merge({whole.image(), other.image()}, short_chroma), -1);
  // Laid out as frame 0, but with a narrower picture: read in place, its padding would be merged.
  const test::TestFrame narrow_frame(frame), output(frame);
  camera_image_t narrower = narrow_frame.image();
  for (camera_plane_t& plane : narrower.planes) plane.width -= 2;
  EXPECT_EQ(Merge({whole.image(), narrower}, output.image()), -1);
  const std::pair<const char*, int> lines[] = {
      {"Error in initialization, ret=1", 1},
      {"frame(1) cannot be merged: its picture is not of frame 0's size", 2},
      {"Add output frame(2) fail, ret=1", 1},
      {"the frame does not fit its buffer: a plane is taller than its scanlines", 3}};
  for (const auto& [line, count] : lines)
    EXPECT_EQ(log_.Count(std::string("VXCAMERA_SUPERPHOTO: process_image: ") + line), count)
        << line;
}

// Of a packed burst, and of one that the module copies.
TEST_F(SuperPhotoModuleTest, AFailedMergeIsNeverReportedAsDone) {
  const Shots shots = StillShots(Scene({96, 64}), 3);
  Picture expected(96, 64);
  ASSERT_EQ(Merge(shots, expected), 0);
  for (const bool apart : {false, true}) {
    SCOPED_TRACE(apart ? "chroma apart" : "packed");
    int refusals = 0;
    for (int nth = 0;; ++nth) {
      std::vector<test::TestFrame> frames;
      std::vector<camera_image_t> images;
      for (const Picture& shot : shots) {
        frames.push_back(apart ? test::TestFrame::ChromaApart(shot) : test::TestFrame(shot));
        images.push_back(frames.back().image());
      }
      Picture out(96, 64);
      const test::ScopedFault fault(test::Fault::kAllocation, nth);
      const int rc = Merge(images, out.frame());
      EXPECT_TRUE(rc == 0 ? out == expected : rc == -1 && fault.struck()) << nth;
      refusals += rc != 0;
      if (!fault.struck()) break;
    }
    EXPECT_GT(refusals, 0);
  }
  EXPECT_GT(log_.Count("VXCAMERA_SUPERPHOTO: process_image: Error in initialization, ret=1"), 0);
  EXPECT_GT(log_.Count("VXCAMERA_SUPERPHOTO: process_image: failed to lay out the frames"), 0);
}

TEST_F(SuperPhotoModuleTest, TheTuningGoesBySensorModeCountAndKey) {
  const struct {
    const char* sensor;
    int mode, count, key;
    std::array<int, 4> values;
  } cases[] = {{"imx398_front", 0, 7, 0, {1, 2, 1, 60}}, {"imx39", 0, 7, 0, {2, 2, 1, 60}},
               {"imx398", 0, 10, 1, {5, 3, 1, 95}},      {"imx398", 0, 6, 5, {2, 2, 2, 60}},
               {"imx398", 0, 7, 5, {6, 2, 6, 60}},       {"imx371", 0, 7, 3, {2, 2, 3, 70}},
               {"s5k3m2", 1, 2, 9, {1, 2, 1, 75}},       {"imx350", 1, 6, 0, {6, 2, 6, 60}},
               {"other", 2, 5, 0, {6, 2, 6, 60}}};
  for (const auto& row : cases) {
    const superphoto_cfg_t cfg = get_superphoto_cfg(row.sensor, row.mode, row.count, row.key);
    EXPECT_EQ(
        (std::array{cfg.luma_denoise, cfg.chroma_denoise, cfg.sharpen, cfg.ghost_sensitivity}),
        row.values)
        << &row - cases;
  }
  EXPECT_EQ(log_.Count("get_superphoto_cfg load imx398_front mode=0 frames=7 "), 1);
  EXPECT_EQ(log_.Count("get_superphoto_cfg load default"), 2);
  EXPECT_EQ(log_.Count("unhandled superPhotoMode 2"), 10);
}

// An odd number of scanlines as well.
TEST_F(SuperPhotoModuleTest, AJobOfPaddedFramesGivesALargerJpeg) {
  const Shots shots = ShakenShots(Scene());
  for (const auto& [columns, rows] : {std::pair(32u, 16u), {0u, 1u}}) {
    SCOPED_TRACE(testing::Message() << columns << " x " << rows);
    std::vector<test::TestFrame> frames;
    test::TestJob job = {kServiceJobSuperPhoto};
    job.settings.area.superphoto.upscale = 2;
    for (const Picture& shot : shots)
      job.frames.push_back(frames.emplace_back(shot, columns, rows).image());
    const Picture out = test::ServiceHost::Run(job).value();
    ASSERT_EQ(SizeOf(out), (Size{1280, 960}));
    ExpectFlat(out, Scaled(kFlat, 2), 0.5 * kNoise, 3);
    EXPECT_GE(LineProfile(out, 2).peak, 80);
    EXPECT_LE(LineProfile(out, 2).echo, 15);
  }
}

// The bytes beyond a row's width and below the picture's height are not picture: a burst laid out
// with them merges as the unpadded one does, through the module and through a job.
constexpr std::pair<uint32_t, uint32_t> kPaddings[] = {{64, 0}, {0, 16}, {64, 16}};

TEST_F(SuperPhotoModuleTest, APaddedBurstMergesAsTheUnpaddedOne) {
  const Shots shots = StillShots(Scene(), 3);
  const auto merge = [&](uint32_t columns, uint32_t rows) {
    std::vector<test::TestFrame> frames;
    std::vector<camera_image_t> images;
    for (const Picture& shot : shots)
      images.push_back(frames.emplace_back(shot, columns, rows).image());
    const test::TestFrame out(Picture(kSceneSize.width, kSceneSize.height, 0), columns, rows);
    const std::vector<uint8_t> padding = PaddingOf(out.image());
    EXPECT_EQ(Merge(images, out.image()), 0);
    EXPECT_TRUE(PaddingOf(out.image()) == padding) << columns << " columns, " << rows << " rows";
    return out.picture();
  };
  const Picture unpadded = merge(0, 0);
  for (const auto& [columns, rows] : kPaddings) {
    const Picture padded = merge(columns, rows);
    EXPECT_TRUE(padded == unpadded)
        << columns << " columns, " << rows
        << " rows: " << test::RmsDifference(LumaOf(padded), LumaOf(unpadded));
  }
}

TEST_F(SuperPhotoModuleTest, AJobOfPaddedFramesGivesTheUnpaddedOnesJpeg) {
  const Shots shots = StillShots(Scene(), 3);
  const auto run = [&](uint32_t columns, uint32_t rows, bool by_reference) {
    std::vector<test::TestFrame> frames;
    test::TestJob job = {kServiceJobSuperPhoto, {}, by_reference};
    for (const Picture& shot : shots)
      job.frames.push_back(frames.emplace_back(shot, columns, rows).image());
    test::ServiceHost host;
    EXPECT_TRUE(host.Submit(job));
    host.End();
    return host.streams.size() == 1 ? host.streams[0] : test::ServiceHost::Stream();
  };
  const test::ServiceHost::Stream unpadded = run(0, 0, true);
  ASSERT_FALSE(unpadded.empty());
  for (const bool by_reference : {true, false}) {
    for (const auto& [columns, rows] : kPaddings) {
      EXPECT_TRUE(run(columns, rows, by_reference) == unpadded)
          << columns << " columns, " << rows << " rows, by reference " << by_reference;
    }
  }
}

// The engine reads each frame, and writes the output, as one block at the luma's stride. A frame or
// an output whose chroma lies right behind its luma at a stride of its own is merged as the packed
// one: its chroma is never taken at the luma's stride.
TEST_F(SuperPhotoModuleTest, ChromaAtAStrideOfItsOwnIsNeverReadAtTheLumas) {
  const Shots shots = StillShots(Scene({96, 64}), 3);
  Picture packed(96, 64, 0);
  ASSERT_EQ(Merge(shots, packed), 0);
  for (const bool in_output : {false, true}) {
    SCOPED_TRACE(in_output ? "the output" : "the frames");
    Shots burst = shots;
    std::vector<WideChromaFrame> wide;
    std::vector<camera_image_t> frames;
    for (Picture& shot : burst)
      frames.push_back(in_output ? shot.frame() : wide.emplace_back(shot).image);
    Picture packed_out(96, 64, 0);
    const WideChromaFrame wide_out(packed_out);
    ASSERT_EQ(Merge(frames, in_output ? wide_out.image : packed_out.frame()), 0);
    EXPECT_TRUE((in_output ? wide_out.picture() : packed_out) == packed);
  }
}

// The engine reads every frame in frame 0's layout. One that it cannot read in place, for a layout,
// a stride or scanlines of its own, is merged from a copy and left as it was.
TEST_F(SuperPhotoModuleTest, ABurstOfMixedLayoutsMergesAsTheUnpaddedOne) {
  const Shots shots = StillShots(Scene({96, 64}), 3);
  Picture merged(96, 64, 0);
  ASSERT_EQ(Merge(shots, merged), 0);
  using Lay = test::TestFrame (*)(const Picture&);
  const Lay unpadded = [](const Picture& p) { return test::TestFrame(p); };
  const Lay padded = [](const Picture& p) { return test::TestFrame(p, 8, 2); };
  const Lay wider = [](const Picture& p) { return test::TestFrame(p, 64, 0); };
  const Lay taller = [](const Picture& p) { return test::TestFrame(p, 0, 2); };
  const Lay apart = [](const Picture& p) { return test::TestFrame::ChromaApart(p); };
  const Lay wide = [](const Picture& p) { return test::TestFrame::ChromaAtStride(p, 192); };
  const struct {
    std::array<Lay, 3> frames;
    Lay out;
    std::array<bool, 3> copied;
  } bursts[] = {
      {{unpadded, padded, taller}, unpadded, {false, true, true}},
      {{padded, unpadded, apart}, wide, {false, true, true}},
      {{apart, wide, padded}, apart, {true, true, true}},
      // Of frame 0's scanlines, but not its stride: read in place, each would be read past its end.
      {{wider, unpadded, unpadded}, unpadded, {false, true, true}},
  };
  for (const auto& burst : bursts) {
    SCOPED_TRACE(&burst - bursts);
    std::vector<test::TestFrame> frames;
    std::vector<camera_image_t> images;
    for (size_t i = 0; i < shots.size(); ++i)
      images.push_back(frames.emplace_back(burst.frames[i](shots[i])).image());
    const test::TestFrame out = burst.out(Picture(96, 64, 0));
    ASSERT_EQ(Merge(images, out.image()), 0);
    EXPECT_TRUE(out.picture() == merged);
    for (size_t i = 0; i < shots.size(); ++i) {
      EXPECT_TRUE(!burst.copied[i] || frames[i].picture() == shots[i]) << "frame " << i;
    }
  }
  EXPECT_EQ(log_.Count("Add input frame"), 0);
}

// The engine reads a frame as one block; the service hands it a lent frame of two as a copy.
TEST_F(SuperPhotoModuleTest, AJobTakesLentFramesWhoseChromaHasABufferOfItsOwn) {
  const Shots shots = StillShots(Scene({96, 64}), 3);
  const auto run = [&](bool apart, bool by_reference) {
    std::vector<test::TestFrame> frames;
    test::TestJob job = {kServiceJobSuperPhoto, {}, by_reference};
    for (const Picture& shot : shots) {
      frames.push_back(apart ? test::TestFrame::ChromaApart(shot, 8, 2)
                             : test::TestFrame(shot, 8, 2));
      job.frames.push_back(frames.back().image());
    }
    return test::ServiceHost::Run(job);
  };
  const std::optional<Picture> merged = run(false, false);
  ASSERT_TRUE(merged);
  EXPECT_EQ(run(true, false), merged);
  EXPECT_EQ(run(true, true), merged);
  EXPECT_EQ(run(false, true), merged);
}

// Nor is a frame one block whose chroma follows its luma at a stride of its own.
TEST_F(SuperPhotoModuleTest, AJobOfFramesWhoseChromaHasAStrideOfItsOwnMergesAsThePackedOne) {
  const Shots shots = StillShots(Scene({64, 64}), 3);
  const auto run = [&](uint32_t chroma_stride, bool by_reference) {
    std::vector<test::TestFrame> frames;
    test::TestJob job = {kServiceJobSuperPhoto, {}, by_reference};
    for (const Picture& shot : shots) {
      frames.push_back(chroma_stride ? test::TestFrame::ChromaAtStride(shot, chroma_stride)
                                     : test::TestFrame(shot));
      job.frames.push_back(frames.back().image());
    }
    test::ServiceHost host;
    EXPECT_TRUE(host.Submit(job));
    host.End();
    return host.streams.size() == 1 ? host.streams[0] : test::ServiceHost::Stream();
  };
  const test::ServiceHost::Stream packed = run(0, true);
  ASSERT_FALSE(packed.empty());
  for (const bool by_reference : {true, false}) {
    EXPECT_TRUE(run(128, by_reference) == packed) << "by reference " << by_reference;
  }
  EXPECT_EQ(log_.Count("Add input frame"), 0);
}

}  // namespace
}  // namespace vxcam::superphoto
