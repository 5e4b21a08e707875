// The YUV pipeline, through the C interface.
#include <climits>
#include <cmath>

#include "engines/superphoto/core/tuning.h"
#include "engines/superphoto/filters/box.h"
#include "tests/engines/superphoto/core/shots.h"
#include "tests/support/fault_injection.h"
#include "tests/support/guard_page.h"
#include "tests/support/log_recorder.h"

namespace vxcam::superphoto {
namespace {

using Bytes = std::vector<uint8_t>;
using Parameters = VDSuperPhotoRunParameters;

constexpr Parameters kFiltered = {.lumaDenoise = 4, .chromaDenoise = 3, .sharpenAmount = 2};
// Filled by position, so reordering the fields of the struct would silently change what these
// numbers set.
constexpr Parameters kEverything = {4, 3, 2, 5, -1, -1, 5, 5, 5, 60};

int Initialize(const JobSetup& s, _VDSuperPhotoEngine** engine) {
  return VDInitializeSuperPhotoWithCores(s.capacity, s.format, s.input.width, s.input.height,
                                         s.extraRows, s.extraBytesPerRow, s.mode, s.zoom,
                                         s.output.width, s.output.height, s.threads, engine);
}

int Process(const Parameters& p, _VDSuperPhotoEngine* engine) {
  return VDSuperPhoto_Process(p.lumaDenoise, p.chromaDenoise, p.sharpenAmount, p.toneMapLevel,
                              p.iso, p.noiseLevel, p.curveLevel, p.curveParamA, p.curveParamB,
                              p.ghostSensitivity, engine);
}

// The bytes of a picture without padding, as the engine's header sizes them.
size_t PictureBytes(int format, Size size) {
  // The divisions round down, which matters for odd sizes. At 65 x 63 there are 4,095 bytes of
  // luma; I420 adds two planes of 1,023 for 6,141 in all, while NV21 adds 31 rows of 65 for 6,110.
  // The test for 422SP and beyond relies on the order of the format constants.
  const size_t luma = size_t(size.area());
  if (format == VD_YUV_I420) return luma + 2 * (luma / 4);
  if (format == VD_YUV_422SP || format > VD_YUV_I420) return 2 * luma;
  return luma + size_t(size.width) * (size.height / 2);
}

// Differs from the 128 that As() puts in bytes without a sample, so a byte the engine skipped
// cannot pass for one it filled.
constexpr uint8_t kUnwritten = 0x5a;

// Nothing when a call fails. The output has the exact size that the header gives its format, and
// holds kUnwritten wherever the engine writes nothing; it and the frames end against a page that
// faults when touched.
std::optional<Picture> TryMerge(Shots shots, JobSetup setup = {},
                                const Parameters& parameters = {}) {
  // A larger capacity given by the test is kept, which allows a burst that does not fill the
  // engine.
  setup.capacity = std::max(setup.capacity, int(shots.size()));
  if (setup.input == Size{}) setup.input = SizeOf(shots[0]);
  _VDSuperPhotoEngine* engine = nullptr;
  if (Initialize(setup, &engine) != 0) {
    // A refused start must also leave the caller's pointer null, so this is checked for every test
    // that gets here.
    EXPECT_EQ(engine, nullptr);
    return std::nullopt;
  }
  Picture out;
  // The size is asked of the engine because the zoom, the mode and the requested output all bear
  // on it.
  out.width = VDSuperPhoto_GetOuputWidth(engine);
  out.height = VDSuperPhoto_GetOuputHeight(engine);
  const test::GuardedBytes output(PictureBytes(setup.format, SizeOf(out)), kUnwritten);
  int status = VDSuperPhoto_AddOutputBuffer(output.data(), engine);
  // The frames are held by pointer so that growth of the vector never moves or frees the bytes
  // whose addresses the engine was given. They live until after the release.
  std::vector<std::unique_ptr<test::GuardedBytes>> frames;
  for (const Picture& shot : shots) {
    uint8_t* const frame = frames.emplace_back(new test::GuardedBytes(shot.bytes.size()))->data();
    std::ranges::copy(shot.bytes, frame);
    status |= VDSuperPhoto_AddFrame(frame, engine);
  }
  // Statuses are joined with OR and processing is attempted even after a refused frame, so the
  // engine also has to survive that sequence.
  status |= Process(parameters, engine);
  EXPECT_EQ(VDReleaseSuperPhoto(&engine), 0);
  // The output belongs to the test, not to the engine, so it can be read after the release.
  out.bytes.assign(output.data(), output.data() + output.size());
  return status == 0 ? std::optional(out) : std::nullopt;
}

Picture Merge(Shots shots, const JobSetup& setup = {}, const Parameters& parameters = {}) {
  return TryMerge(std::move(shots), setup, parameters).value();
}

TEST(SuperPhoto, OneFrameIsCroppedByThreePixelsAndRescaled) {
  const Picture scene = Scene(), out = Merge({scene});
  // Three rows are lost and the rest is stretched back over 480, so output row 479 comes from
  // source row 476.
  constexpr double kScale = 477.0 / 480;
  int strays = 0;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      bool found = false;
      for (int near = 0; near < 9 && !found; ++near) {
        // `near` walks the 3 x 3 neighbourhood of the expected source pixel: 5 gives one column to
        // the right in the same row. A pixel must equal one of the nine exactly, so an
        // interpolated value that none of them has is a stray.
        found = LumaOf(out).At(x, y) == LumaOf(scene).ClampedAt(int(kScale * x) + near % 3 - 1,
                                                                int(kScale * y) + near / 3 - 1);
      }
      strays += !found;
    }
  }
  EXPECT_EQ(strays, 0);
  EXPECT_EQ(test::MaxDifference(ChromaOf(out), ChromaOf(scene)), 0);
}

TEST(SuperPhoto, BlurredFramesAndFramesThatMovedTooFarAreLeftOut) {
  const Picture sharp = Scene();
  Picture blurred = sharp;
  vdBoxFilterHorizontal(LumaOf(sharp), LumaOf(blurred), 15, 1);
  Picture far = Shot(sharp, {0, 16}, 0, 1);
  // Darkening by a thirty-second makes the frame leave a trace even where the shifted scene looks
  // the same, so that merging it could not go unnoticed.
  for (uint8_t& level : std::span(far.luma(), kSceneSize.area())) level = level * 31 / 32;
  const Picture alone = Merge({sharp});
  // The sharp frame is not the first one here, so the reference has to be picked by sharpness;
  // exact equality with the single-frame picture then shows that the blurred ones added nothing.
  EXPECT_EQ(Merge({blurred, sharp, blurred}), alone);
  EXPECT_EQ(Merge({far, sharp}), alone);
}

TEST(SuperPhoto, AShakenBurstLosesItsNoiseAndKeepsItsLines) {
  const Shots shots = ShakenShots(Scene());
  const Picture out = Merge(shots);
  ExpectFlat(out, kFlat, 0.6 * kNoise, 2);
  // The control: a single frame keeps nearly all its noise, so the drop above comes from merging
  // and not from rescaling.
  EXPECT_GE(test::Deviation(LumaOf(Merge({shots[0]})).Crop(kFlat)), 0.9 * kNoise);
  const LineProfile line(out);
  EXPECT_GE(line.peak, 80);
  EXPECT_LE(line.echo, 15);
}

TEST(SuperPhoto, ChromaIsAlignedAsLumaIs) {
  Picture scene = Scene();
  // The crop counts bytes of interleaved pairs: 48 bytes are 24 pairs, which span 48 luma columns,
  // while 48 chroma rows span 96 luma rows. Both components become 20 there.
  FillPlane(ChromaOf(scene).Crop({kPatch.x + 48, kPatch.y / 2, 48, 48}), 20);
  for (const int scale : {1, 2}) {
    const Picture out = Merge(ShakenShots(scene), {.zoom = float(scale)});
    const test::TestPlane v = Components(out, Scaled(kFlat, scale))[2];
    const auto between = [](int level) { return level > 40 && level < kV - 20; };
    // Few samples may lie between the two colours, one at scale 1 and three at scale 2. Frames
    // whose chroma was left unaligned would put their edges in different columns and widen the
    // ramp.
    EXPECT_LE(std::ranges::count_if(v.RowValues(10), between), 2 * scale - 1);
    // A mean about halfway between the colours shows that the edge really lies in the region; a
    // uniform region would pass the count above.
    EXPECT_NEAR(test::Mean(v), (20 + kV) / 2, 30);
  }
}

TEST(SuperPhoto, AMovingObjectShowsOnce) {
  constexpr FbPoint kPlaces[] = {{64, 64}, {280, 48}, {500, 80}, {100, 340}, {300, 320}};
  Picture scene = Scene();
  // Each place is cleared with a margin of 8 pixels around the 64-pixel object, so contrasts are
  // measured against plain gray rather than the scene's detail.
  for (const auto& [x, y] : kPlaces) FillPlane(LumaOf(scene).Crop({x - 8, y - 8, 80, 80}), kGray);
  Shots shots;
  for (const auto& [x, y] : kPlaces) {
    Picture moment = scene;
    FillPlane(LumaOf(moment).Crop({x, y, 64, 64}), kGray + 100);
    shots.push_back(Shot(moment, {}, kNoise, x));
  }
  const Picture out = Merge(shots);
  std::vector<double> contrasts;
  // Only the middle 16 x 16 pixels are averaged, 24 from each side of the object, so a ragged edge
  // does not count.
  for (const auto& [x, y] : kPlaces)
    contrasts.push_back(test::Mean(LumaOf(out).Crop({x + 24, y + 24, 16, 16})) - kGray);
  std::ranges::sort(contrasts);
  // With the contrasts in rising order, a strong last one and a weak one before it mean that the
  // object shows in exactly one place. Its full contrast is 100.
  EXPECT_GE(contrasts[4], 85);
  EXPECT_LE(contrasts[3], 15);
  // This strip lies outside all five places, so its noise must still fall: rejecting whole frames
  // because something moved in them would fail here.
  EXPECT_LE(test::Deviation(LumaOf(out).Crop({420, 300, 16, 56})), 0.6 * kNoise);
}

TEST(SuperPhoto, TheBytesDependNeitherOnTheCoresNorOnTheMachine) {
  const Shots shots = ShakenShots(Scene({482, 362}));
  // The checksums pin the exact bytes, so even a change that the tolerances of the other tests
  // accept fails here. A deliberate change of the output needs new values.
  for (const auto& [zoom, checksum] :
       {std::pair{1.f, 2461342279u}, {1.4f, 385066073u}, {2.f, 2517446996u}}) {
    const Picture out = Merge(shots, {.zoom = zoom}, kFiltered);
    // Viewing the picture as a plane of one and a half times the height takes the chroma rows into
    // the checksum along with the luma.
    EXPECT_EQ(test::Checksum({out.luma(), out.width, out.height * 3 / 2}), checksum) << zoom;
    EXPECT_EQ(Merge(shots, {.zoom = zoom, .threads = 4}, kFiltered), out) << zoom;
  }
}

TEST(SuperPhoto, CropModeShowsTheMiddle) {
  Picture scene = Scene();
  FillPlane(LumaOf(scene).Crop({0, 220, 640, 40}), 100);
  // The square spans columns 300 to 339 and is centred on column 320, the middle of the frame, so
  // zooming about the middle moves its edges apart evenly.
  FillPlane(LumaOf(scene).Crop({300, 220, 40, 40}), 200);
  // In bytes of pairs, 300 to 339 are the pairs 150 to 169, which is the same square at half
  // resolution.
  FillPlane(ChromaOf(scene).Crop({300, 110, 40, 20}), 20);
  const Shots shots = StillShots(scene, 3);
  for (const float zoom : {1.5f, 3.f, 8.f}) {
    const Picture out = Merge(shots, {.mode = VD_MODE_CROP, .zoom = zoom, .threads = 2});
    ASSERT_EQ(SizeOf(out), kSceneSize);
    const auto planes = Components(out, LumaOf(out).bounds());
    const Bytes luma = planes[0].RowValues(240), u = planes[1].RowValues(120);
    const auto bright = [](int level) { return level > 150; };
    const auto dark = [](int level) { return level < 55; };
    // The left edge moves out by 20 pixels times the zoom: at zoom 3 it is expected at 320 - 60 =
    // 260, and the width at 120. In the chroma row the edge is at 160 - 30 = 130. The tolerance
    // grows with the zoom because one source pixel then covers more output.
    EXPECT_NEAR(std::ranges::find_if(luma, bright) - luma.begin(), 320 - 20 * zoom, zoom + 1);
    EXPECT_NEAR(std::ranges::count_if(luma, bright), 40 * zoom, 2 * zoom);
    EXPECT_NEAR(std::ranges::find_if(u, dark) - u.begin(), 160 - 10 * zoom, zoom + 1);
  }
}

TEST(SuperPhoto, CurvesAndToneMappingBrightenADarkBurst) {
  Picture scene = Scene({320, 240});
  for (uint8_t& level : std::span(scene.luma(), 320 * 240)) level /= 4;
  FillPlane(ChromaOf(scene), 124);
  // Even bytes of NV21 are V, so V becomes 134 while U stays at 124: a faint tint, 6 above and 4
  // below neutral 128.
  for (int i = 0; i < 320 * 120; i += 2) scene.chroma()[i] = 134;
  const Shots shots = StillShots(scene, 3);
  for (const float zoom : {1.f, 2.f}) {
    for (const Parameters& parameters : {Parameters{.toneMapLevel = 8}, {.curveLevel = 10}}) {
      const Picture out = Merge(shots, {.zoom = zoom}, parameters);
      const auto planes = Components(out, LumaOf(out).bounds());
      EXPECT_GT(test::Mean(planes[0]), 1.5 * test::Mean(LumaOf(scene)));
      // Brightening may not wash the tint out. These bounds ask for more than half of the original
      // distance from 128 in each component.
      EXPECT_LT(test::Mean(planes[1]), 126);
      EXPECT_GT(test::Mean(planes[2]), 131);
    }
  }
}

// The same picture in another layout, as the engine's header describes it. The last column and
// row of an odd picture take the chroma beside them, and bytes that hold no sample are 128.
Picture As(int format, Picture picture) {
  const auto [width, height] = SizeOf(picture);
  const int area = width * height;
  const ConstPlane luma = LumaOf(picture), pairs = ChromaOf(picture);
  // U and V of the pixel (x, y), from the NV21 pairs.
  const auto chroma = [&](int x, int y, bool v) {
    // V is the first byte of an NV21 pair, hence !v. The caps serve odd sizes: at width 65 there
    // are 32 pairs, so column 64 would ask for pair 32 and gets pair 31.
    return pairs.At(2 * std::min(x / 2, width / 2 - 1) + !v, std::min(y / 2, height / 2 - 1));
  };
  Bytes bytes(PictureBytes(format, SizeOf(picture)), 128);
  if (format == VD_YUV_YUYV || format == VD_YUV_UYVY) {
    // Packed formats hold two bytes per pixel, luma first in YUYV and second in UYVY. The other
    // byte is U on even columns and V on odd ones, so each pair of pixels shares one chroma pair.
    const int luma_byte = format == VD_YUV_YUYV ? 0 : 1;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        uint8_t* const pixel = &bytes[2 * (y * width + x)];
        pixel[luma_byte] = luma.At(x, y);
        pixel[1 - luma_byte] = chroma(x, y, x % 2 == 1);
      }
    }
  } else {
    std::copy_n(picture.luma(), area, bytes.begin());
    const bool full_height = format == VD_YUV_422SP;
    for (int row = 0; row < (full_height ? height : height / 2); ++row) {
      // An odd last column is left out because pairs cannot fill it: at width 65 the last byte of
      // an interleaved chroma row keeps its 128.
      for (int x = 0; x < width / 2 * 2; ++x) {
        // A 422SP picture has a chroma row for each luma row, so the half-height chroma of the
        // source is repeated; the other layouts take one row in two.
        const int y = full_height ? row : 2 * row;
        if (format == VD_YUV_I420) {
          // The parity of x chooses the plane, U before V, and x / 2 the column in it. Rows are
          // width / 2 bytes apart.
          bytes[area + x % 2 * (area / 4) + row * (width / 2) + x / 2] = chroma(x, y, x % 2 == 1);
        } else {
          bytes[area + row * width + x] = chroma(x, y, x % 2 == (format == VD_YUV_NV21 ? 0 : 1));
        }
      }
    }
  }
  // Replaced only now, because `luma` and `pairs` look into the old bytes until the loops are
  // done.
  picture.bytes = bytes;
  return picture;
}

TEST(SuperPhoto, EveryFormatGivesThePictureThatNv21Does) {
  const Shots shots = StillShots(Scene({160, 120}), 3);
  for (JobSetup setup :
       {JobSetup{}, {.zoom = 2}, {.mode = VD_MODE_CROP, .zoom = 1.7f, .threads = 3}}) {
    const Picture expected = Merge(shots, setup, kFiltered);
    // The loop changes the setup's own format, so the expected picture has to be made before it.
    for (setup.format = VD_YUV_NV12; setup.format <= VD_YUV_UYVY; ++setup.format) {
      Shots converted;
      for (const Picture& shot : shots) converted.push_back(As(setup.format, shot));
      EXPECT_TRUE(Merge(converted, setup, kFiltered) == As(setup.format, expected))
          << setup.format << " at " << setup.zoom;
    }
  }
}

// Cropping keeps the frames' size, and so gives odd pictures, whose every byte is written.
TEST(SuperPhoto, OddPicturesAreWrittenWholeInTheFramesLayout) {
  const struct {
    Size size;
    float zoom;
  } cases[] = {{{65, 63}, 1},  {{129, 96}, 2}, {{129, 97}, 2},    {{131, 97}, 2},
               {{129, 99}, 2}, {{131, 98}, 2}, {{130, 98}, 1.5f}, {{5, 5}, 1}};
  for (const auto& [size, zoom] : cases) {
    const JobSetup setup = {.mode = VD_MODE_CROP, .zoom = zoom, .threads = 2};
    Shots shots;
    for (const uint32_t seed : {1, 2}) {
      Picture shot = Scene(size);
      test::AddNoise(LumaOf(shot), kNoise, seed);
      // Converting NV21 to NV21 sets the bytes that hold no sample to 128 and repeats the last
      // chroma at odd edges, which puts the frames in the form that As() gives the other formats.
      shots.push_back(As(VD_YUV_NV21, shot));
    }
    const Picture expected = Merge(shots, setup, kFiltered);
    ASSERT_EQ(SizeOf(expected), size);
    // As() leaves a picture unchanged only if its spare bytes are already 128, so this shows that
    // the engine wrote them too; kUnwritten would differ.
    EXPECT_TRUE(expected == As(VD_YUV_NV21, expected)) << size.width << " x " << size.height;
    for (int format = VD_YUV_NV12; format <= VD_YUV_UYVY; ++format) {
      Shots converted;
      for (const Picture& shot : shots) converted.push_back(As(format, shot));
      EXPECT_TRUE(Merge(converted,
                        {.format = format, .mode = VD_MODE_CROP, .zoom = zoom, .threads = 2},
                        kFiltered) == As(format, expected))
          << size.width << " x " << size.height << ", format " << format;
    }
  }
}

TEST(SuperPhoto, PaddedFramesGiveTheUnpaddedOnesPicture) {
  const Shots shots = StillShots(Scene({160, 120}), 3);
  // The padding is 7, unlike the picture beside it, so an engine that read it as image would give
  // a different result. The chroma of these frames starts after all 126 luma rows.
  Shots padded(3, Picture(160 + 24, 120 + 6, 7));
  for (int i = 0; i < 3; ++i) {
    CopyPlane(LumaOf(shots[i]), LumaOf(padded[i]));
    CopyPlane(ChromaOf(shots[i]), ChromaOf(padded[i]));
  }
  for (JobSetup setup : {JobSetup{}, {.zoom = 2}, {.mode = VD_MODE_CROP, .zoom = 2}}) {
    const Picture expected = Merge(shots, setup, kFiltered);
    // Set only after the expected picture is made, since the same setup first describes frames
    // without padding.
    setup.input = {160, 120};
    setup.extraBytesPerRow = 24;
    setup.extraRows = 6;
    EXPECT_EQ(Merge(padded, setup, kFiltered), expected);
  }
}

TEST(SuperPhoto, UnusualBurstsStillGiveAPicture) {
  const Picture scene = Scene({160, 120}), gray(160, 120);
  EXPECT_TRUE(TryMerge(StillShots(scene, 6), {.capacity = 10}));
  // A flat burst offers nothing to align on, and the filters have nothing to change, so gray must
  // come back exactly.
  EXPECT_EQ(TryMerge(Shots(4, gray), {}, kFiltered), gray);
  Shots unrelated(4, gray);
  for (int i = 0; i < 4; ++i) CopyPlane(test::RandomPlane(160, 120, i), LumaOf(unrelated[i]));
  EXPECT_TRUE(TryMerge(unrelated, {}, kEverything));
  // An output that is much wider but no higher has fewer pixels than the intermediate merge.
  EXPECT_TRUE(TryMerge(StillShots(scene, 2), {.output = {256, 120}}, kEverything));
}

TEST(SuperPhoto, HundredsOfSmallRunsOfAnyShapeEndWell) {
  test::Random random(1);
  for (int run = 0; run < 200; ++run) {
    const Size size = {random.Between(4, 50), random.Between(4, 50)};
    // Initialisers in braces are evaluated in order, so the seeded generator yields the same 200
    // jobs on each run. Cropping is kept to frames of at least 24 pixels a side.
    const JobSetup setup = {.format = random.Between(VD_YUV_NV21, VD_YUV_UYVY),
                            .input = size,
                            .mode = std::min(size.width, size.height) >= 24 && run % 2,
                            .zoom = float(1 + run % 3 * random.Unit() * 2),
                            .output = {random.Between(0, 70), random.Between(0, 70)},
                            .threads = random.Between(1, 4)};
    const bool full_chroma = setup.format == VD_YUV_422SP || setup.format > VD_YUV_I420;
    Shots shots(random.Between(1, 7));
    for (Picture& shot : shots) {
      // Rounding down still leaves enough for odd sizes: 5 x 5 gives 37 bytes, the full I420 frame
      // of 25 + 6 + 6, while the NV21 frame takes 35.
      shot.bytes.resize(size.area() * (full_chroma ? 4 : 3) / 2);
      // The spread grows with the run, from flat frames of 100 in run 0 to levels between 100 and
      // 199 in run 99.
      for (uint8_t& byte : shot.bytes) byte = uint8_t(random.Between(100, 100 + run % 100));
    }
    EXPECT_TRUE(TryMerge(shots, setup, run % 4 < 2 ? kEverything : kFiltered)) << run;
  }
}

TEST(SuperPhoto, NonsenseIsRefusedAtTheStart) {
  constexpr Size kSize = {64, 48};
  const JobSetup setups[] = {{.capacity = 0, .input = kSize},
                             {.format = 7, .input = kSize},
                             {.input = {-64, 48}},
                             {.input = {64, 2}},
                             {.input = {60000, 60000}},
                             {.input = kSize, .extraRows = -1},
                             {.input = kSize, .extraBytesPerRow = INT_MAX},
                             {.input = kSize, .zoom = INFINITY},
                             {.input = kSize, .mode = VD_MODE_CROP, .zoom = 1000},
                             {.input = kSize, .output = {INT_MAX, INT_MAX}}};
  for (const JobSetup& setup : setups) {
    _VDSuperPhotoEngine* engine = nullptr;
    EXPECT_EQ(Initialize(setup, &engine), 1) << &setup - setups;
    EXPECT_EQ(engine, nullptr);
  }
}

TEST(SuperPhoto, FramesUnderTheLeastSideAreRefusedAndSaidSo) {
  const struct {
    JobSetup setup;
    bool taken;
  } cases[] = {
      {{.input = {4, 4}}, true},
      {{.input = {3, 48}}, false},
      {{.input = {64, 1}}, false},
      {{.format = VD_YUV_YUYV, .input = {64, 3}}, false},
      {{.format = VD_BAYER_RAW16, .input = {16, 16}}, true},
      {{.format = VD_BAYER_RAW16, .input = {15, 64}}, false},
      {{.format = VD_BAYER_RAW16, .input = {64, 12}}, false},
      // What is read in crop mode is the crop and its margin.
      {{.input = {16, 16}, .mode = VD_MODE_CROP, .zoom = 4}, true},
      {{.input = {12, 12}, .mode = VD_MODE_CROP, .zoom = 4}, false},
  };
  for (const auto& [setup, taken] : cases) {
    SCOPED_TRACE(testing::Message() << setup.input.width << " x " << setup.input.height
                                    << ", format " << setup.format << ", mode " << setup.mode);
    const test::LogRecorder log;
    _VDSuperPhotoEngine* engine = nullptr;
    EXPECT_EQ(Initialize(setup, &engine), taken ? 0 : 1);
    // The message has to appear exactly once for a refusal and not at all otherwise, so a frame
    // refused for some other reason does not pass.
    EXPECT_EQ(log.Count(setup.bayer() ? "under 16 pixels on a side" : "under 4 pixels on a side"),
              taken ? 0 : 1);
    VDReleaseSuperPhoto(&engine);
  }
}

TEST(SuperPhoto, CallsOutOfOrderAreRefused) {
  const test::LogRecorder log;
  Picture frame(64, 48), out(64, 48);
  _VDSuperPhotoEngine* engine = nullptr;
  // Each getter returns -1 without an engine, and the sum checks both.
  EXPECT_EQ(VDSuperPhoto_GetOuputWidth(engine) + VDSuperPhoto_GetOuputHeight(engine), -2);
  EXPECT_EQ(VDSuperPhoto_AddFrame(frame.luma(), engine), 1);
  EXPECT_EQ(VDSuperPhoto_AddOutputBuffer(out.luma(), engine), 1);
  EXPECT_EQ(Process({}, engine), 1);
  EXPECT_EQ(VDReleaseSuperPhoto(&engine), 1);

  // No thread count is given here, and the logged line below shows that the engine settles on four
  // cores.
  ASSERT_EQ(Initialize({.input = {64, 48}, .threads = 0}, &engine), 0);
  EXPECT_EQ(log.Count("Marvind: SP: Version: 1.2.1, Build date: Oct 12 2017 12:21:00 (4 cores)"),
            1);
  VDSuperPhoto_AddOutputBuffer(out.luma(), engine);
  EXPECT_EQ(Process({}, engine), 1) << "no frames";
  EXPECT_EQ(VDSuperPhoto_AddFrame(frame.luma(), engine), 0);
  EXPECT_EQ(VDSuperPhoto_AddFrame(out.luma(), engine), 1) << "one frame too many";
  // A null output replaces the one set earlier, so the accepted frame alone is not enough to
  // process.
  VDSuperPhoto_AddOutputBuffer(nullptr, engine);
  EXPECT_EQ(Process({}, engine), 1) << "no output";
  VDReleaseSuperPhoto(&engine);

  // Raw frames can be added to such an engine, but the YUV entry point must still refuse to
  // process them.
  ASSERT_EQ(VDInitializeSuperPhoto(1, VD_BAYER_RAW16, 32, 32, 0, 0, 0, 1, 0, 0, &engine), 0);
  VDSuperPhoto_AddFrame(frame.luma(), engine);
  VDSuperPhoto_AddOutputBuffer(out.luma(), engine);
  EXPECT_EQ(Process({}, engine), 1) << "raw frames";
  VDReleaseSuperPhoto(&engine);
}

TEST(SuperPhoto, TheRulesOfTheHeaderHold) {
  const Shots shots = StillShots(Scene({96, 64}), 2);
  const auto yuv = [&](auto&& calls) {
    _VDSuperPhotoEngine* engine = nullptr;
    // -1 is none of the expected statuses, so a failed start cannot be mistaken for the refusal a
    // case waits for.
    if (Initialize({.capacity = 2, .input = {96, 64}}, &engine)) return -1;
    Shots frames = shots;
    Picture out(96, 64);
    const int status = calls(engine, frames, out);
    VDReleaseSuperPhoto(&engine);
    return status;
  };
  // The output starts `from_frame` samples after the frame.
  const auto stacked = [](Size output, int from_frame) {
    // The frame lies between two stretches as large as the output, so the output can start before
    // or after it and stay inside the vector. An offset of 64 * 64 - 2 overlaps the frame's last
    // two samples, and 2 - 64 * 64 its first two.
    std::vector<uint16_t> samples(output.area() + 64 * 64 + output.area(), 512);
    uint16_t* const frame = &samples[output.area()];
    _VDSuperPhotoEngine* engine = nullptr;
    Initialize({.format = VD_BAYER_RAW16, .input = {64, 64}}, &engine);
    VDSuperPhoto_AddFrame(frame, engine);
    _VDBayerImage record = {output.width, output.height, 1, frame + from_frame};
    const int status = VDSuperPhoto_ApplyBayerStacking(1, 0, &record, engine);
    VDReleaseSuperPhoto(&engine);
    return status;
  };
  // Two I420 frames of odd size, the second `from_first` bytes after the first: 4,095 bytes of
  // luma and two planes of 1,023 make a frame of 6,141 bytes.
  const auto odd_pair = [](int from_first) {
    std::vector<uint8_t> bytes(2 * 6141, 100);
    _VDSuperPhotoEngine* engine = nullptr;
    Initialize({.capacity = 2, .format = VD_YUV_I420, .input = {65, 63}}, &engine);
    const int status = VDSuperPhoto_AddFrame(bytes.data(), engine) |
                       VDSuperPhoto_AddFrame(&bytes[from_first], engine);
    VDReleaseSuperPhoto(&engine);
    return status;
  };
  // The same with two mosaics of 8,192 bytes, which have no chroma.
  const auto mosaic_pair = [](int from_first) {
    std::vector<uint16_t> samples(2 * 64 * 64, 512);
    // Offsets are in bytes so that a frame can start on the other's very last one, 8,191, which is
    // no whole number of samples.
    uint8_t* const bytes = reinterpret_cast<uint8_t*>(samples.data());
    _VDSuperPhotoEngine* engine = nullptr;
    Initialize({.capacity = 2, .format = VD_BAYER_RAW16, .input = {64, 64}}, &engine);
    const int status =
        VDSuperPhoto_AddFrame(bytes, engine) | VDSuperPhoto_AddFrame(bytes + from_first, engine);
    VDReleaseSuperPhoto(&engine);
    return status;
  };
  const struct {
    const char* rule;
    int status;
    int expected;
  } cases[] = {
      {"a mosaic of any even size", stacked({62, 40}, 64 * 64), 0},
      {"but not one of odd width", stacked({63, 40}, 64 * 64), 1},
      {"nor one of odd height", stacked({62, 41}, 64 * 64), 1},
      {"nor one that overlaps a frame", stacked({64, 64}, 64 * 64 - 2), 1},
      {"even in its second half only", stacked({64, 64}, 2 - 64 * 64), 1},
      {"a frame right behind another is taken", odd_pair(6141), 0},
      {"one that starts in the chroma of another is refused", odd_pair(4095 + 1023), 1},
      {"as is one that starts on its last byte", mosaic_pair(8191), 1},
      {"and a mosaic right behind another is taken", mosaic_pair(8192), 0},
      {"a null output is taken",
       yuv([](auto* e, Shots&, Picture&) { return VDSuperPhoto_AddOutputBuffer(nullptr, e); }), 0},
      {"and then processing refuses it", yuv([](auto* e, Shots& frames, Picture&) {
         VDSuperPhoto_AddOutputBuffer(nullptr, e);
         VDSuperPhoto_AddFrame(frames[0].luma(), e);
         return Process({}, e);
       }),
       1},
      {"a frame added again is refused", yuv([](auto* e, Shots& frames, Picture&) {
         VDSuperPhoto_AddFrame(frames[0].luma(), e);
         return VDSuperPhoto_AddFrame(frames[0].luma(), e);
       }),
       1},
      {"and takes no place", yuv([](auto* e, Shots& frames, Picture& out) {
         VDSuperPhoto_AddOutputBuffer(out.luma(), e);
         VDSuperPhoto_AddFrame(frames[0].luma(), e);
         VDSuperPhoto_AddFrame(frames[0].luma(), e);
         // The engine holds two frames, so the second picture only fits if the repeated one was
         // not counted.
         return VDSuperPhoto_AddFrame(frames[1].luma(), e) | Process({}, e);
       }),
       0},
  };
  // The calls were already made while the table was being built; this loop only compares their
  // statuses.
  for (const auto& [rule, status, expected] : cases) EXPECT_EQ(status, expected) << rule;

  // Any mode but cropping is the full frame.
  EXPECT_EQ(TryMerge(shots, {.mode = 7}), Merge(shots));
}

TEST(SuperPhoto, AFailureIsReportedOrChangesNothing) {
  const Shots shots = StillShots(Scene({96, 64}), 3);
  const JobSetup setup = {.zoom = 2, .threads = 3};
  const Picture expected = Merge(shots, setup, kEverything);
  for (const test::Fault kind : {test::Fault::kAllocation, test::Fault::kThreadStart}) {
    int refusals = 0;
    for (int nth = 0;; ++nth) {
      const test::ScopedFault fault(kind, nth);
      const std::optional out = TryMerge(shots, setup, kEverything);
      // A run may come back empty only if the fault was really hit, and a run that absorbs the
      // fault must give the very same bytes.
      EXPECT_TRUE(out ? *out == expected : fault.struck()) << nth;
      refusals += !out;
      if (!fault.struck()) break;
    }
    // Some failed allocation has to surface as a refusal, whereas a thread that cannot start must
    // never cost the picture.
    EXPECT_EQ(refusals > 0, kind == test::Fault::kAllocation);
  }
}

TEST(SuperPhoto, ClassifiesLowLight) {
  for (const auto& [level, darkness] : {std::pair{128, 0}, {100, 1}, {31, 3}, {10, 6}, {0, 10}}) {
    const test::TestPlane luma(70, 33, level);
    EXPECT_EQ(VDSuperPhoto_GetLowLightSceneValue(100, luma.data(), 70, 33), darkness);
    // An empty picture counts as not dark at all, even at level 0, where the full one gives 10.
    EXPECT_EQ(VDSuperPhoto_GetLowLightSceneValue(100, luma.data(), 70, 0), 0);
  }
}

}  // namespace
}  // namespace vxcam::superphoto
