// Bayer stacking.
#include "engines/superphoto/core/engine.h"
#include "tests/engines/superphoto/core/shots.h"
#include "tests/support/fault_injection.h"
#include "tests/support/scratch_device.h"

namespace vxcam::superphoto {
namespace {

using Raw = test::TestPlaneOf<uint16_t>;

constexpr double kRawNoise = 16;
// Indexed by y % 2 * 2 + x % 2, the same numbering of sites that SiteStatistics undoes with site /
// 2 and site % 2.
constexpr int kSiteLevels[] = {400, 250, 600, 400};  // G R B G, where the scene is gray

// The scene at twice its size, so that its patches are still measurable.
std::vector<Raw> RawShots(Size size, int count, int shake = 2) {
  const Picture scene = Scene(size / 2);
  std::vector<Raw> shots;
  for (int i = 0; i < count; ++i) {
    test::Random random(i + 1);
    // The shift counts scene pixels, and one of those covers a whole quad, so a shaken mosaic
    // keeps its site pattern. With shake 2, a component of 8 becomes 2 * 8 / 4 = 4 scene pixels,
    // or 8 raw samples. A shake of 0 keeps the burst still.
    const FbPoint shift = {shake * kShakes[i % 5].x / 4, shake * kShakes[i % 5].y / 4};
    shots.push_back(Raw::Generate(size.width, size.height, [&](int x, int y) {
      const int light = LumaOf(scene).ClampedAt(x / 2 + shift.x, y / 2 + shift.y);
      const double level = kSiteLevels[y % 2 * 2 + x % 2] * light / kGray;
      // The 0.5 turns the truncation to uint16_t into rounding, and the clamp keeps samples within
      // ten bits.
      return std::clamp(level + kRawNoise * random.Gaussian() + 0.5, 0.0, 1023.0);
    }));
  }
  return shots;
}

// One stacking job as an aggregate, so that a test names only what it changes. Naming `setup`
// replaces its whole default, the three threads included.
struct Stacking {
  std::optional<Raw> Run(std::vector<Raw> shots) const {
    JobSetup job = setup;
    job.capacity = int(shots.size());
    job.format = VD_BAYER_RAW16;
    // The extra bytes are subtracted from a width in samples, so they count samples here: a plane
    // 140 wide with 12 extra holds a picture 128 wide.
    job.input = {shots[0].width() - job.extraBytesPerRow, shots[0].height()};
    const auto engine = CreateEngine(job);
    if (!engine) return std::nullopt;
    engine->tuning = tuning;
    int status = 0;
    for (Raw& shot : shots) status |= VDSuperPhoto_AddFrame(shot.data(), engine.get());
    // No ten-bit sample can be 9999, so a place that the engine leaves unwritten stands out in the
    // comparisons.
    Raw out(engine->geometry.output.width, engine->geometry.output.height, 9999);
    _VDBayerImage record = {out.width(), out.height(), 1, out.data()};
    status |= VDSuperPhoto_ApplyBayerStacking(job.capacity, reference, &record, engine.get());
    return status == 0 ? std::optional(out) : std::nullopt;
  }

  JobSetup setup = {.threads = 3};
  Tuning tuning = {};
  int reference = 0;
};

// Mean and standard deviation of one site of the mosaic within `rect`. The corner must have even
// coordinates, or `site` would select another colour, and the sides must be even for a quarter of
// the area to be the exact count.
struct SiteStatistics {
  SiteStatistics(const Raw& raw, FbRect rect, int site) {
    double squares = 0;
    const double count = Area(rect) / 4;
    for (int y = rect.y + site / 2; y < Bottom(rect); y += 2) {
      for (int x = rect.x + site % 2; x < Right(rect); x += 2) {
        mean += raw.At(x, y) / count;
        squares += raw.At(x, y) * raw.At(x, y) / count;
      }
    }
    deviation = std::sqrt(squares - mean * mean);
  }

  double mean = 0;
  double deviation;
};

// The sites are measured apart because their levels differ by design; pooled, the step from 250 to
// 600 would swamp the noise.
void ExpectFlat(const Raw& raw, FbRect rect, double most_noise) {
  for (int site = 0; site < 4; ++site) {
    const SiteStatistics statistics(raw, rect, site);
    EXPECT_NEAR(statistics.mean, kSiteLevels[site], 4) << site;
    EXPECT_LE(statistics.deviation, most_noise) << site;
  }
}

TEST(BayerStacking, AShakenBurstLosesItsNoiseAndKeepsItsColoursAndLines) {
  const Raw out = Stacking{.reference = 1}.Run(RawShots({1280, 960}, 4)).value();
  // Averaging four frames of independent noise would ideally halve it, so 0.65 leaves some room
  // for imperfect merging. The rectangle is doubled because the mosaic is twice the scene's size.
  ExpectFlat(out, Scaled(kFlat, 2), 0.65 * kRawNoise);
  Picture green(640, 480);
  for (int y = 0; y < 480; ++y) {
    // One green sample per quad, scaled so that 400 becomes kGray, gives a picture of the scene's
    // own size that LineProfile can measure.
    for (int x = 0; x < 640; ++x)
      LumaOf(green).At(x, y) = uint8_t(out.At(2 * x, 2 * y) * kGray / kSiteLevels[0]);
  }
  EXPECT_GE(LineProfile(green).peak, 80);
  EXPECT_LE(LineProfile(green).echo, 15);
}

TEST(BayerStacking, OneFrameIsCopiedAndPaddingIsIgnored) {
  const std::vector<Raw> shots = RawShots({128, 96}, 2, 0);
  EXPECT_TRUE(Stacking{}.Run({shots[0]}) == shots[0]);
  std::vector<Raw> padded(2, Raw(140, 96));
  for (int i : {0, 1}) CopyPlane(shots[i].view(), padded[i].view());
  EXPECT_TRUE(Stacking{.setup = {.extraBytesPerRow = 12}}.Run(padded) == Stacking{}.Run(shots));
}

TEST(BayerStacking, FillsAZoomedOutputAndTakesLongBursts) {
  constexpr Size kSize = {400, 400};
  const struct {
    JobSetup setup;
    int count;
    FbRect flat;
  } cases[] = {{{.zoom = 1.4f}, 3, {310, 310, 200, 200}},
               {{.zoom = 2}, 1, {440, 440, 300, 300}},
               {{.mode = VD_MODE_CROP, .zoom = 4}, 3, {180, 180, 220, 220}},
               {{}, 12, {220, 220, 140, 140}}};
  for (const auto& [setup, count, flat] : cases) {
    // The last frame is the reference here, so the choice is not tied to the first.
    const Raw out = Stacking{setup, {}, count - 1}.Run(RawShots(kSize, count, 0)).value();
    ExpectFlat(out, flat, kRawNoise);
    // This also catches unwritten samples, which would still be 9999.
    EXPECT_LE(*std::max_element(out.data(), out.data() + out.width() * out.height()), 1023);
  }
}

TEST(BayerStacking, FiltersKeepEachSitesColour) {
  std::vector<Raw> shots = RawShots({400, 400}, 2, 0);
  constexpr FbRect kInside = {220, 220, 140, 140};
  const double plain = SiteStatistics(Stacking{}.Run(shots).value(), kInside, 0).deviation;
  const Raw sharpened = Stacking{.tuning = {.sharpenAmount = 1}}.Run(shots).value();
  ExpectFlat(sharpened, kInside, 3 * plain);
  // The lower bound proves that sharpening ran at all; the check above would pass without it.
  EXPECT_GT(SiteStatistics(sharpened, kInside, 0).deviation, 1.2 * plain);
  ExpectFlat(Stacking{.tuning = {.lumaDenoise = 8}}.Run(shots).value(), kInside, 0.8 * plain);
}

TEST(BayerStacking, TheToneCurveLiftsQuadsAsAWhole) {
  Raw dark = RawShots({400, 400}, 1)[0];
  for (uint16_t& sample : std::span(dark.data(), 400 * 400)) sample /= 4;
  FillPlane(dark.view().Crop({0, 0, 2, 2}), 0);
  FillPlane(dark.view().Crop({2, 0, 2, 2}), 60000);
  const Raw out = Stacking{.tuning = {.curveParamA = 8}}.Run({dark}).value();
  const auto mean = [&](int site) { return SiteStatistics(out, {220, 220, 140, 140}, site).mean; };
  EXPECT_GT(mean(0), 1.5 * kSiteLevels[0] / 4);
  // The ratio should stay at 600 / 250 = 2.4. A curve applied to each sample alone would lift the
  // darker red more than the blue and shrink it.
  EXPECT_NEAR(mean(2) / mean(1), double(kSiteLevels[2]) / kSiteLevels[1], 0.05);
  EXPECT_EQ(out.At(0, 0), 0);
  EXPECT_EQ(out.At(2, 0), 1023);
}

TEST(BayerStacking, WritesFilesOnlyForDebugging) {
  const test::ScratchDevice device;
  // Without this directory the first count could be zero merely because there was nowhere to
  // write.
  std::filesystem::create_directory(device.Path("/e:"));
  const auto files_after_a_run = [&] {
    EXPECT_TRUE(Stacking{.tuning = {.lumaDenoise = 1}}.Run(RawShots({64, 64}, 2)));
    return std::ranges::count_if(
        std::array{"/e:\\r1.rgb", "/e:/w.dat", "/e:\\r2.rgb", "/e:\\result.rgb", "/e:/test.raw",
                   "/e:\\result_final.rgb"},
        [&](const char* path) { return !device.Read(path).empty(); });
  };
  // The run without the setting must come first, since files from a debugging run would stay on
  // the device and be counted.
  EXPECT_EQ(files_after_a_run(), 0);
  const host::SettingOverride debug("persist.camera.superphoto.debug", "1");
  EXPECT_EQ(files_after_a_run(), 6);
}

TEST(BayerStacking, MisuseAndFailuresAreReported) {
  const std::vector<Raw> shots = RawShots({96, 64}, 2, 0);
  EXPECT_FALSE(Stacking{.reference = 2}.Run(shots));
  EXPECT_FALSE(Stacking{.reference = -1}.Run(shots));
  Raw frame = shots[0], out = frame;
  _VDBayerImage words = {96, 64, 1, out.data()}, bytes = {96, 64, 0, out.data()};
  for (const int format : {VD_BAYER_RAW16, VD_YUV_NV21}) {
    const auto engine = CreateEngine({2, format, {96, 64}});
    VDSuperPhoto_AddFrame(frame.data(), engine.get());
    // The comparison doubles as the expected status: 0 for the raw engine and 1 for the NV21 one.
    EXPECT_EQ(VDSuperPhoto_ApplyBayerStacking(1, 0, &words, engine.get()), format == VD_YUV_NV21);
    EXPECT_EQ(VDSuperPhoto_ApplyBayerStacking(2, 0, &words, engine.get()), 1);
    EXPECT_EQ(VDSuperPhoto_ApplyBayerStacking(1, 0, &bytes, engine.get()), 1);
    EXPECT_EQ(VDSuperPhoto_ApplyBayerStacking(1, 0, nullptr, engine.get()), 1);
  }

  const Stacking job = {{.extraBytesPerRow = 4, .threads = 2}, {2, 0, 1}};
  const Raw expected = job.Run(shots).value();
  for (const test::Fault kind : {test::Fault::kAllocation, test::Fault::kThreadStart}) {
    // Each round fails a later allocation or thread start, until a run ends without reaching the
    // chosen one. A fault may be absorbed, but then the mosaic must be the expected one.
    for (int nth = 0;; ++nth) {
      const test::ScopedFault fault(kind, nth);
      const std::optional result = job.Run(shots);
      EXPECT_TRUE(result ? *result == expected : fault.struck()) << nth;
      if (!fault.struck()) break;
    }
  }
}

}  // namespace
}  // namespace vxcam::superphoto
