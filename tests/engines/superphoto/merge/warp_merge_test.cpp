#include "engines/superphoto/merge/warp_merge.h"

#include <filesystem>
#include <numeric>

#include "engines/superphoto/merge/cells.h"
#include "engines/superphoto/runtime/parallel.h"
#include "platform/device_path.h"
#include "tests/engines/superphoto/merge/model.h"
#include "tests/support/fault_injection.h"
#include "tests/support/log_recorder.h"
#include "tests/support/measure.h"
#include "tests/support/scratch_device.h"

namespace vxcam::test {
namespace {

namespace sp = superphoto;

std::vector<uint8_t> MeanTable(int frames) {
  std::vector<uint8_t> table(255 * frames + 1);
  for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(i / frames);
  return table;
}

// Unwarped frames of full weight.
Burst StillBurst(int mode, const std::vector<TestPlane>& frames) {
  Burst burst = {.mode = mode, .width = frames[0].width(), .height = frames[0].height()};
  burst.frames[0] = frames;
  burst.weights.assign(frames.size(), TestPlane(burst.width / 4, burst.height / 4, mode == 2));
  burst.grids.assign(frames.size(), UniformGrid(Transform::Identity()));
  burst.tables[0] = burst.tables[1] = MeanTable(burst.count());
  return burst;
}

// Noise everywhere, weight bytes beyond their range, and positions that cross the frames' edges.
Burst RandomBurst(int mode, bool upscale, int count, int width, int height, Random& random) {
  Burst burst = {.mode = mode, .width = width, .height = height, .upscale = upscale};
  burst.cell_grid = std::min(random.Between(-1, 2), 1);
  burst.inverse_scale = random.Between(0, 2) ? 1.05f : 1.2f;
  burst.rect = {random.Between(-1, width / 3), random.Between(-1, height / 3),
                random.Between(width / 2, width), random.Between(height / 2, height)};
  const float scale = upscale ? 0.6f : 0.99f;
  const int frame_width = upscale ? width * 2 / 3 + 1 : width;
  const int frame_height = upscale ? height * 2 / 3 + 1 : height;
  const int lists = random.Between(1, 2);
  const bool weighted = random.Between(0, 4);
  const bool with_tables = random.Between(0, 3);
  for (int k = 0; k < count; ++k) {
    burst.grids.push_back(ShakenGrid(scale, 1, random));
    for (int list = 0; list < lists; ++list)
      burst.frames[list].push_back(RandomPlane(frame_width, frame_height, random.Next()));
    if (!weighted) continue;
    burst.weights.push_back(RandomPlane(frame_width / 4 + 1, frame_height / 4 + 1, random.Next(), 0,
                                        mode == 2 && count % 2 ? 255 : 6));
  }
  for (int list = 0; with_tables && list < 2; ++list)
    burst.tables[list] = RandomPlane(255 * count + 1, 1, random.Next()).RowValues(0);
  return burst;
}

void ExpectModel(const Burst& burst, int threads) {
  const auto merged = burst.Merge(threads);
  const auto expected = ModelMerge(burst);
  for (int list = 0; list < 2; ++list) {
    EXPECT_EQ(MaxDifference(merged[list], expected[list]), 0)
        << "mode " << burst.mode << ", upscale " << burst.upscale << ", " << burst.count()
        << " frames to " << burst.width << " x " << burst.height << ", cell grid "
        << burst.cell_grid << ", list " << list << " of " << 1 + burst.paired();
  }
}

TEST(WarpMerge, EveryKernelMatchesPlainArithmetic) {
  const LogRecorder quiet;
  const sp::ScopedThreadPool pool(8);
  constexpr FbPoint kSizes[] = {{38, 22}, {37, 23}, {136, 12}, {7, 5}, {3, 2}, {1, 1}};
  Random random(1);
  for (int mode = 0; mode < 4; ++mode) {
    for (const bool upscale : {false, true}) {
      for (const int count : {1, 2, 4, 5, 6, 7, 10, 11, 16, 19}) {
        for (const auto [width, height] : kSizes)
          ExpectModel(RandomBurst(mode, upscale, count, width, height, random), 1 + count % 4);
      }
    }
  }
}

// Rounding errors of the positions add up, and a cell is more than one strip wide.
TEST(WarpMerge, LongRowsMatchPlainArithmetic) {
  const LogRecorder quiet;
  Random random(2);
  for (int round = 0; round < 24; ++round) {
    Burst burst = RandomBurst(round % 4, round & 4, 2 + round % 7, 4403, 9, random);
    for (TransformGrid& grid : burst.grids) {
      for (Transform& cell : grid) cell(1, 0) /= 16;
    }
    // As in the engine, where all rows of a strip share their weight columns.
    if (round % 3) burst.grids.back() = UniformGrid(Similarity(burst.grids[0][0][0], 1.3f, 0.6f));
    ExpectModel(burst, 4);
  }
}

// Far from the origin the fractions are found in integers, and most pixels fetched by shuffles.
TEST(WarpMerge, LargeFramesMatchPlainArithmetic) {
  const LogRecorder quiet;
  Random random(3);
  for (const int mode : {0, 2}) {
    Burst burst = RandomBurst(mode, true, 2, 602, 301, random);
    burst.cell_grid = 1;
    ExpectModel(burst, 4);
  }
}

// The model runs on the same machine as the kernels; the checksums also hold them to x86-64.
TEST(WarpMerge, GiveTheSameBytesForAnyThreadCountOnEveryMachine) {
  const LogRecorder quiet;
  const sp::ScopedThreadPool pool(8);
  constexpr FbPoint kSizes[] = {{38, 22}, {37, 23}, {1002, 750}};
  constexpr uint32_t kChecksums[4][2] = {{149779266u, 1532214625u},
                                         {2966751292u, 749424410u},
                                         {3665710940u, 3843841280u},
                                         {34537684u, 3693626296u}};
  Random random(7);
  for (int mode = 0; mode < 4; ++mode) {
    for (const bool upscale : {false, true}) {
      uint32_t checksum = 0;
      for (const auto [width, height] : kSizes) {
        const Burst burst = RandomBurst(mode, upscale, 5, width, height, random);
        const auto merged = burst.Merge(1);
        EXPECT_EQ(burst.Merge(4), merged);
        EXPECT_EQ(burst.Merge(8), merged);
        checksum = 31 * checksum + Checksum(merged[0]) + 7 * Checksum(merged[1]);
      }
      EXPECT_EQ(checksum, kChecksums[mode][upscale]) << mode << ", upscale " << upscale;
    }
  }
}

TEST(WarpMerge, ShiftedFramesMergeBackToTheScene) {
  const TestPlane scene = RandomPlane(176, 136, 3, 40, 215);
  constexpr FbPoint kShifts[] = {{0, 4}, {6, 0}, {16, 10}, {2, 16}, {8, 8}};
  constexpr FbRect kInner = {10, 10, 140, 100};
  const ConstPlane expected = scene.view().Crop({8, 8, 160, 120}).Crop(kInner);
  for (int mode = 0; mode < 4; ++mode) {
    Burst burst = StillBurst(mode, std::vector(5, TestPlane(160, 120)));
    for (int k = 0; k < 5; ++k) {
      const auto [x, y] = kShifts[k];
      burst.frames[0][k] = TestPlane(scene.view().Crop({x, y, 160, 120}));
      burst.grids[k] = UniformGrid(Similarity(1, float(8 - x), float(8 - y)));
    }
    EXPECT_EQ(MaxDifference(burst.Merge(4)[0].view().Crop(kInner), expected), 0) << mode;

    for (int k = 0; k < 5; ++k) AddNoise(burst.frames[0][k], 8, k + 1);
    EXPECT_LE(RmsDifference(burst.Merge(4)[0].view().Crop(kInner), expected), 4) << mode;
  }
}

TEST(WarpMerge, UpscalingInterpolates) {
  const LogRecorder quiet;
  const auto ramp = [](int slope, int width, int height) {
    return TestPlane::Generate(width, height, [=](int x, int y) { return slope * (x + y); });
  };
  for (int mode = 0; mode < 3; ++mode) {
    Burst burst = StillBurst(mode, std::vector(3, ramp(8, 16, 12)));
    burst.grids.assign(3, UniformGrid(Similarity(0.5f, 0, 0)));
    burst.upscale = true;
    burst.width = 30, burst.height = 22;
    EXPECT_EQ(MaxDifference(burst.Merge()[0], ramp(4, 30, 22)), 0) << mode;
  }
}

TEST(WarpMerge, WorkedValues) {
  constexpr struct {
    int mode;
    bool paired;
    uint8_t samples[2];
    uint8_t bytes[2];
    int expected;  // with tables, the index
  } kCases[] = {
      {1, false, {99, 100}, {0, 0}, 100},  {1, true, {99, 100}, {0, 0}, 99},
      {1, false, {250, 17}, {5, 0}, 17},   {1, false, {250, 17}, {200, 200}, 17},
      {3, false, {100, 120}, {2, 0}, 225}, {2, false, {10, 40}, {1, 2}, 34},
      {2, true, {10, 40}, {1, 2}, 30},     {2, true, {1, 1}, {20, 21}, 0},
      {2, false, {10, 40}, {0, 0}, 0},
  };
  for (const auto& c : kCases) {
    Burst burst = StillBurst(c.mode, {{8, 8, c.samples[0]}, {8, 8, c.samples[1]}});
    if (c.paired) burst.frames[1] = burst.frames[0];
    burst.weights = {{2, 2, c.bytes[0]}, {2, 2, c.bytes[1]}};
    std::iota(burst.tables[0].begin(), burst.tables[0].end(), 0);
    EXPECT_EQ(burst.Merge()[0], TestPlane(8, 8, uint8_t(c.expected))) << &c - kCases;
  }
}

std::vector<uint8_t> Repeated(int count, uint8_t value, std::vector<uint8_t> then = {}) {
  std::vector<uint8_t> values(count, value);
  values.insert(values.end(), then.begin(), then.end());
  return values;
}

// Flat frames through identity grids, each value worked by hand from the kernels' rules.
TEST(WarpMerge, WorkedValuesOfFlatBursts) {
  const LogRecorder quiet;
  const struct {
    int mode;
    bool upscale;
    bool paired;
    std::vector<uint8_t> samples;  // one for each frame, the reference last
    std::vector<uint8_t> bytes;    // one for each other frame
    int expected;                  // with tables, the index
    bool weighted = true;
  } kCases[] = {
      // Through the table, (float)n / T times the sum: 0.2f * 995, 0.4f * 85 and 0.3f * 7.
      {0, false, false, {99, 100}, {0}, 199},
      {0, false, false, {250, 17}, {5}, 34},
      {0, false, false, {2, 1, 0}, {3, 2}, 2},
      // Upscaled, the integer quotient n S / T: 21 / 10 and 1990 / 10; one frame is its sample.
      {0, true, false, {2, 1, 0}, {3, 2}, 2},
      {0, true, false, {99, 100}, {0}, 199},
      {0, true, false, {77}, {}, 77},
      // Eleven frames go to the general routine: 11 * 5005 / 45.
      {0, false, false, Repeated(10, 100, {201}), Repeated(10, 1), 1223},
      // Twelve and more are merged there alike, never cut down to their reference (12 * 201 with
      // weights, 201 without): 12 * (5 * 201 + 11 * 4 * 100) / 49, and 11 * 100 + 201.
      {0, false, false, Repeated(11, 100, {201}), Repeated(11, 1), 1323},
      {0, false, false, Repeated(11, 100, {201}), {}, 1301, false},
      // Upscaled merges truncate, by dividing alone and by 0.1f in pairs: 99.5 gives 99. A total
      // of 41 tells the two apart: 41 / 41 is 1, while 41 * (1 / 41.f) falls short of it.
      {1, true, false, {99, 100}, {0}, 99},
      {1, true, true, {99, 100}, {0}, 99},
      {1, true, false, {250, 17}, {5}, 17},
      {1, true, false, Repeated(9, 1), Repeated(7, 0, {4}), 1},
      {1, true, true, Repeated(9, 1), Repeated(7, 0, {4}), 0},
      // Without weights the upscaled mean takes 0.33333334f, just above a third: 21 of it is 7.
      {1, true, false, {7, 7, 7}, {}, 7, false},
      // From eleven frames on, every frame is weighted by its phase, 255 on a pixel's centre:
      // (5 * 200 + 10 * 2 * 10) / (5 + 10 * 2), and without weights (200 + 10 * 10) / 11.
      {1, false, false, Repeated(10, 10, {200}), Repeated(10, 3), 48},
      {1, false, false, Repeated(10, 10, {200}), {}, 27, false},
      // Sixteen and nineteen frames merge like any other long burst, and do not drop all but the
      // reference: 350 / 16 and 380 / 19.
      {1, false, false, Repeated(15, 10, {200}), Repeated(15, 0), 21},
      {1, true, false, Repeated(15, 10, {200}), Repeated(15, 0), 21},
      {1, false, false, Repeated(18, 10, {200}), Repeated(18, 0), 20},
  };
  for (const auto& c : kCases) {
    std::vector<TestPlane> frames;
    for (const uint8_t sample : c.samples) frames.emplace_back(8, 8, sample);
    Burst burst = StillBurst(c.mode, frames);
    burst.upscale = c.upscale;
    if (c.paired) burst.frames[1] = burst.frames[0];
    burst.weights.clear();
    for (const uint8_t byte : c.bytes) burst.weights.emplace_back(2, 2, byte);
    // The reference's image is never read; it keeps a burst of one frame weighted.
    if (c.weighted) burst.weights.emplace_back(2, 2, 0);
    std::iota(burst.tables[0].begin(), burst.tables[0].end(), 0);
    const auto merged = burst.Merge();
    for (int list = 0; list <= c.paired; ++list)
      EXPECT_EQ(merged[list], TestPlane(8, 8, uint8_t(c.expected))) << &c - kCases;
  }
}

// A frame half a pixel off the output's grid joins with the mean of four pixels and the phase
// weight 127, the reference on its pixels' centres with 255: (255 * 200 + 10 * 127 * 50) / 1525,
// and with the weight bytes 3, (1275 * 200 + 10 * 254 * 50) / 3815.
TEST(WarpMerge, PhaseWeightsFavourPixelCentres) {
  const TestPlane columns = TestPlane::Generate(8, 8, [](int x, int) { return x % 2 ? 100 : 0; });
  for (const bool weighted : {false, true}) {
    std::vector frames(10, columns);
    frames.emplace_back(8, 8, 200);
    Burst burst = StillBurst(1, frames);
    burst.grids.assign(10, UniformGrid(Similarity(1, 0.5f, 0.5f)));
    burst.grids.push_back(UniformGrid(Transform::Identity()));
    burst.weights.assign(weighted ? 11 : 0, TestPlane(2, 2, 3));
    // The last column and row would need pixels beyond the frames.
    const TestPlane merged = burst.Merge()[0];
    EXPECT_EQ(MaxDifference(merged.view().Crop({0, 0, 7, 7}), TestPlane(7, 7, weighted ? 100 : 75)),
              0)
        << weighted;
  }
}

// Only the pixels strictly inside the rectangle keep the cells' values. On the edges the nearest
// merge weighs the reference 5 * 255 and adds one to the total, 255000 / 1276; the merge through
// a table leaves out a frame whose weight byte is not 0 and sums the reference alone, 2 * 201.
TEST(WarpMerge, BorderPassesTakeTheRectanglesEdges) {
  const struct {
    int mode;
    uint8_t samples[2];
    uint8_t byte;
    uint8_t edge;
    uint8_t inside;  // 0.2f * 1000, and table[int(2 / 9.f * 1405)]
  } kCases[] = {{1, {50, 200}, 5, 199, 200}, {0, {100, 201}, 1, 201, 156}};
  for (const auto& c : kCases) {
    Burst burst = StillBurst(c.mode, {{8, 8, c.samples[0]}, {8, 8, c.samples[1]}});
    burst.weights = {{2, 2, c.byte}};
    burst.cell_grid = 0;
    burst.rect = {2, 2, 5, 5};
    TestPlane expected(8, 8, c.edge);
    FillPlane(expected.view().Crop({3, 3, 2, 2}), c.inside);
    EXPECT_EQ(burst.Merge(2)[0], expected) << c.mode;
  }
}

// A third of the way from 0 to 255: 21845 / 65536 of 255 in fixed point, with weight images, and
// 0.33333334f * 255 in single precision without.
TEST(WarpMerge, UpscalingBlendsInFixedPointOnlyWithWeights) {
  const TestPlane edge = TestPlane::Generate(8, 8, [](int x, int) { return x ? 255 : 0; });
  for (const bool weighted : {true, false}) {
    Burst burst = StillBurst(1, {edge});
    burst.upscale = true;
    burst.grids = {UniformGrid(Similarity(1, 1 / 3.f, 0))};
    if (!weighted) burst.weights.clear();
    const TestPlane merged = burst.Merge()[0];
    EXPECT_EQ(MaxDifference(merged.view().Crop({0, 0, 1, 8}), TestPlane(1, 8, weighted ? 84 : 85)),
              0)
        << weighted;
  }
}

// Of n parts, part i takes the cells 16 i / n to 16 (i + 1) / n - 1.
TEST(WarpMerge, SplitsTheCellsIntoRuns) {
  constexpr struct {
    sp::Part part;
    sp::Range cells;
  } kCases[] = {{{0, 1}, {0, 15}},  {{1, 3}, {5, 9}},  {{2, 3}, {10, 15}},
                {{0, 32}, {0, -1}}, {{1, 32}, {0, 0}}, {{31, 32}, {15, 15}}};
  for (const auto& c : kCases) EXPECT_EQ(sp::vdSplitBands16(c.part), c.cells) << c.part.index;
}

TEST(WarpMerge, AccumulatesOneRectangle) {
  const std::vector<TestPlane> frames = {TestPlane::FromRows({{0, 0, 0, 200, 200, 200}}),
                                         TestPlane(6, 1, 100)};
  const Transform cells[] = {Similarity(1, 0.5f, 0), {}, Transform::Identity()};
  std::vector<uint8_t> table(511);
  table[257] = 1, table[142] = 2;
  TestPlane output(6, 1, 9);
  const _VDRect rect = {1, -4, 70, 70};
  EXPECT_EQ(vdAccumulateWarpedFrames(Records(frames, &output).list(),
                                     Records({TestPlane(3, 1, 3)}).pointers(), &rect, cells[0].m,
                                     nullptr, 2, 1, 2, 1, table.data()),
            0);
  EXPECT_EQ(output, TestPlane::FromRows({{9, 2, 1, 1, 1, 1}}));
}

// The reference is shifted two columns by its transform, the other frame is 200 everywhere, and the
// weight image holds the levels 0, 3, 5, 5 at half the frames' width. With the grid the reference
// and the weights follow the transform: 2 * (5 * 30 + 2 * 200) / 7 = 157 at the first column.
// Without it both are read where the output pixel lies, the reference with the full weight 5 and
// the index scaled by the frame count, as in the kernel of short bursts: 2 * (5 * 10 + 5 * 200) /
// 10 = 210. A single frame gives its own sample, and reads no weight image.
TEST(WarpMerge, AccumulationReadsTheReferenceInPlaceWithoutAGrid) {
  const TestPlane reference = TestPlane::FromRows({{10, 20, 30, 40, 50, 60, 70, 80}});
  const TestPlane weights = TestPlane::FromRows({{0, 3, 5, 5}});
  std::vector<uint8_t> table(511);
  std::iota(table.begin(), table.end(), 0);
  const struct {
    int cell_grid;
    int frames;
    std::vector<uint8_t> expected;
  } kCases[] = {
      {1, 2, {157, 171, 100, 120, 140, 160}},  {0, 2, {210, 220, 157, 171, 100, 120}},
      {-1, 2, {210, 220, 157, 171, 100, 120}}, {1, 1, {30, 40, 50, 60, 70, 80}},
      {0, 1, {10, 20, 30, 40, 50, 60}},
  };
  for (const auto& c : kCases) {
    std::vector<TestPlane> frames(c.frames - 1, TestPlane(8, 1, 200));
    frames.push_back(reference);
    std::vector<Transform> cells(c.frames - 1, Transform::Identity());
    cells.push_back(Similarity(1, 2, 0));
    TestPlane output(8, 1, 9);
    const _VDRect rect = {0, 0, 5, 0};
    EXPECT_EQ(vdAccumulateWarpedFrames(Records(frames, &output).list(),
                                       Records({weights, weights}).pointers(), &rect, cells[0].m,
                                       nullptr, 1, 1, c.frames, c.cell_grid, table.data()),
              0);
    std::vector<uint8_t> row = c.expected;
    row.insert(row.end(), {9, 9});
    EXPECT_EQ(output.RowValues(0), row) << &c - kCases;
  }
}

// A count below one, or one that puts the grids beyond what the device can address, is refused
// before any cell is read.
TEST(WarpMerge, AccumulationRefusesImpossibleCellCounts) {
  const std::vector<TestPlane> frames(2, TestPlane(4, 2, 100));
  const Transform cells[] = {Transform::Identity(), Transform::Identity()};
  const _VDRect rect = {0, 0, 3, 1};
  constexpr FbPoint kCounts[] = {{-1, 1}, {1, 0}, {0, 4}, {-4, -4}, {65536, 65536}, {INT32_MAX, 2}};
  for (const auto [columns, rows] : kCounts) {
    TestPlane output(4, 2, 9);
    EXPECT_EQ(vdAccumulateWarpedFrames(Records(frames, &output).list(), nullptr, &rect, cells[0].m,
                                       nullptr, columns, rows, 2, 1, nullptr),
              1)
        << columns << " x " << rows;
    EXPECT_EQ(output, TestPlane(4, 2, 9)) << columns << " x " << rows;
  }
}

TEST(WarpMerge, WildMatricesStayInsideTheFrames) {
  const LogRecorder quiet;
  constexpr float kWild[] = {NAN, INFINITY, -INFINITY, 3e38f, -3e9f, 5000, -1, 0, 1e-40f};
  Random random(4);
  for (int round = 0; round < 96; ++round) {
    Burst burst =
        RandomBurst(round % 4, round & 4, round & 8 && round % 4 < 2 ? 11 : 3, 37, 23, random);
    for (TransformGrid& grid : burst.grids) {
      for (Transform& cell : grid) cell[random.Between(0, 5)] = kWild[random.Between(0, 8)];
    }
    if (round % 5 == 0) burst.rect = {INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN};
    EXPECT_EQ(burst.Merge(1), burst.Merge(3));
  }
}

TEST(WarpMerge, ReportsLeavingAFrameOnceAndDumpsOnlyOnRequest) {
  const ScratchDevice device;
  // Their names, in order; the dump's number counts the dumps of the process.
  const auto dumps = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(device.Path("/data"))) {
      const std::string name = entry.path().filename();
      if (name.starts_with("input_")) names.push_back(name);
    }
    std::ranges::sort(names);
    return names;
  };

  Burst burst = StillBurst(1, std::vector(2, TestPlane(16, 12, 50)));
  burst.upscale = true;
  burst.grids.assign(2, UniformGrid(Similarity(0.5f, 0, 0)));
  const LogRecorder log;
  burst.Merge(4);
  EXPECT_EQ(log.Count("Marvind"), 0);

  burst.grids[0] = UniformGrid(Similarity(0.5f, 0, 20));
  EXPECT_EQ(burst.Merge(4)[0], TestPlane(16, 12, 50));
  EXPECT_EQ(log.Count("[i=0]: ymin"), 1);
  EXPECT_EQ(log.Count("cols * rows = 192"), 1);
  EXPECT_EQ(dumps(), std::vector<std::string>());

  burst.grids = {burst.grids[1], UniformGrid(Similarity(0.5f, -3, 0))};
  const host::SettingOverride debug("persist.camera.superphoto.debug", "1");
  burst.Merge();
  EXPECT_EQ(log.Count("reference out of range: srcY = 0, srcX = -3"), 1);
  const std::vector<std::string> names = dumps();
  ASSERT_EQ(names.size(), 2u);
  const size_t number_end = names[0].find('_', 6);
  EXPECT_EQ(names[0].substr(number_end), "_0_16x12.dat");
  EXPECT_EQ(names[1], names[0].substr(0, number_end) + "_1_16x12.dat");
}

TEST(WarpMerge, PaddedPlanesMergeAsUnpaddedOnes) {
  Random random(5);
  const TestPlane sheet = RandomPlane(90, 30, 6);
  const ConstPlane frames[] = {sheet.view().Crop({1, 2, 40, 24}),
                               sheet.view().Crop({45, 0, 40, 24})};
  for (const bool upscale : {false, true}) {
    Burst burst = StillBurst(1, {TestPlane(frames[0]), TestPlane(frames[1])});
    burst.upscale = upscale;
    burst.grids = {ShakenGrid(0.7f, 4, random), ShakenGrid(0.7f, 4, random)};
    const ConstPlane weights[] = {burst.weights[0]};
    const std::vector inverse(2, UniformGrid(Transform::Identity()));
    TestPlane canvas(50, 24);
    const Plane output = canvas.view().Crop({5, 0, 40, 24});
    sp::vdWarpMergePlane({frames, output}, weights, inverse, burst.grids, {}, {},
                         sp::CellGrid::kWhole, 0, sp::MergeMode::kNearest, upscale);
    EXPECT_EQ(TestPlane(output), burst.Merge()[0]);
  }
}

TEST(WarpMerge, UnfitJobsWriteNothing) {
  const LogRecorder log;
  const TestPlane frame(8, 8, 1), small(4, 4), blank(8, 8, Burst::kUnwritten);
  const std::vector grids(3, UniformGrid(Transform::Identity()));
  const std::vector<uint8_t> table = MeanTable(2);
  TestPlane output = blank;
  const auto merge = [&](std::vector<ConstPlane> frames, std::vector<ConstPlane> weights,
                         int grid_count, sp::MergeTable curve) {
    sp::vdWarpMergePlane({frames, output}, weights, {}, std::span(grids).first(grid_count), {},
                         curve, sp::CellGrid::kWhole, 2, sp::MergeMode::kWeighted, false);
  };
  merge({}, {}, 3, {});
  merge({frame, small}, {}, 3, {});
  merge({frame, frame}, {ConstPlane()}, 3, {});
  merge({frame, frame, frame}, {small}, 3, {});
  merge({frame, frame}, {}, 1, {});
  merge({frame, frame, frame}, {}, 3, table);
  EXPECT_EQ(log.Count("Merge refused"), 6);

  EXPECT_EQ(StillBurst(5, {frame, frame}).Merge()[0], blank);
  EXPECT_EQ(StillBurst(3, {frame}).Merge()[0], blank);
  EXPECT_EQ(log.Count("leaves the cells unwritten"), 1);

  const Records records({frame}, &output);
  const auto merge_records = [&](const _VDGrayImage* list, int count) {
    return ::vdWarpMergePlane(list, nullptr, nullptr, grids[0][0].m, 0, 0, 0, 0, count, nullptr, 1,
                              1, 1, 0);
  };
  EXPECT_EQ(merge_records(nullptr, 1), 1);
  EXPECT_EQ(merge_records(records.list(), 0), 1);
  {
    const ScopedFault fault(Fault::kAllocation, 0);
    EXPECT_EQ(merge_records(records.list(), 1), 1);
  }
  EXPECT_EQ(output, blank);
}

}  // namespace
}  // namespace vxcam::test
