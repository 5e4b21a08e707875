// Sizes, paddings, formats and parameters at the SuperPhoto engine.
#include "vxcam/superphoto.h"

#include "tests/fuzz/input.h"
#include "tests/support/log_recorder.h"

using namespace vxcam;

namespace {

struct Layout {
  // Every byte of a frame, as rows of `RowBytes`.
  int RowBytes() const {
    // Packed formats take two bytes a pixel and ignore the extra columns.
    const bool interleaved = format == VD_YUV_YUYV || format == VD_YUV_UYVY;
    return interleaved ? 2 * width : (width + extra_columns) * (format == VD_BAYER_RAW16 ? 2 : 1);
  }
  int Rows() const {
    if (format >= VD_YUV_YUYV) return height;
    // Rounded up, so that an odd height keeps its last half row: 179 rows give (537 + 1) / 2 =
    // 269.
    if (format == VD_YUV_I420) return ((height + extra_rows) * 3 + 1) / 2;
    // The extra rows lie below the luma only: 180 rows with 5 extra make 185 + 90 = 275, or 185 +
    // 180 with 422SP.
    return height + extra_rows + (format == VD_YUV_422SP ? height : height / 2);
  }

  // The order matters, as layouts are filled by position. One that stops after the height has no
  // padding.
  int format, width, height, extra_columns, extra_rows;
};

// The rare case takes any 32 bits as a float, so it may be NaN, infinite or negative.
float AnyFloat(test::FuzzInput& input, float low, float high) {
  return input.Rarely() ? std::bit_cast<float>(input.ConsumeIntegral<uint32_t>())
                        : input.ConsumeFloatingPointInRange(low, high);
}

// Shifted views of one scene, some of them noisy or with something else in them.
test::TestPlane AnyFrame(test::FuzzInput& input, const test::TestPlane& scene,
                         const Layout& layout) {
  // Even shifts keep chroma pairs and 16-bit samples whole. The largest, 6, is just what the scene
  // has to spare in both directions.
  test::TestPlane frame(scene.view().Crop(
      {2 * input.Between(0, 3), 2 * input.Between(0, 3), layout.RowBytes(), layout.Rows()}));
  // The shift comes after the product: noise 1, 2 and 3 give strengths of 4, 16 and 64.
  if (const int noise = input.Between(0, 3))
    test::AddNoise(frame, 1 << 2 * noise, input.Between(0, 9));
  const FbRect patch = {input.Between(0, 99), input.Between(0, 99), input.Between(0, 300),
                        input.Between(0, 300)};
  // The patch may reach past the frame, so it is cut to the frame's bounds before it is filled.
  if (input.Between(0, 3) == 3)
    FillPlane(frame.view().Crop(Intersect(patch, frame.view().bounds())), input.Between(0, 255));
  if (layout.format == VD_BAYER_RAW16 && !input.Rarely()) {
    // The plane counts bytes, hence half as many samples. The shift leaves 10 bits of 16: 65535
    // becomes 1023.
    auto* samples = reinterpret_cast<uint16_t*>(frame.data());
    std::for_each_n(samples, frame.width() * frame.height() / 2,
                    [](uint16_t& sample) { sample >>= 6; });
  }
  return frame;
}

void Run(test::FuzzInput& input, const Layout& layout, int frames, _VDSuperPhotoEngine* engine) {
  if (layout.format == VD_BAYER_RAW16) {
    const int width = input.ConsumeBool() ? input.Between(1, 500) : layout.width;
    const int height = input.ConsumeBool() ? input.Between(1, 400) : layout.height;
    std::vector<uint16_t> samples(width * height);
    _VDBayerImage output = {width, height, 1, samples.data()};
    // The upper bound is held at 0 when there are no frames, since a range must not end below its
    // start.
    VDSuperPhoto_ApplyBayerStacking(input.Rarely() ? input.Around(0, 12) : frames,
                                    input.Around(0, std::max(frames - 1, 0)), &output, engine);
    return;
  }
  const Layout unpadded = {layout.format, VDSuperPhoto_GetOuputWidth(engine),
                           VDSuperPhoto_GetOuputHeight(engine)};
  // Multiplied in 64 bits, as the product of two int sizes may overflow. Outputs above 1048576
  // pixels are passed over; the caller still releases the engine.
  if (int64_t{unpadded.width} * unpadded.height > 1 << 20) return;
  // Just the bytes of an unpadded frame, so a write beyond them leaves the allocation. It has to
  // live until the last run below.
  std::vector<uint8_t> output(unpadded.RowBytes() * unpadded.Rows());
  if (!input.Rarely()) VDSuperPhoto_AddOutputBuffer(output.data(), engine);
  for (int run = input.Rarely() ? 2 : 1; run > 0; --run) {
    int levels[7];
    // Drawn ahead of the call, because the order in which a call's arguments are evaluated is
    // unspecified and the same input must give the same levels.
    for (int& level : levels) level = input.Around(0, 10);
    const int iso = input.ConsumeBool() ? input.Around(1, 16000) : -1;
    const float noise = input.ConsumeBool() ? AnyFloat(input, 0, 100) : -1;
    VDSuperPhoto_Process(levels[0], levels[1], levels[2], levels[3], iso, noise, levels[4],
                         levels[5], levels[6], input.Around(0, 100), engine);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test::FuzzInput input(data, size);
  const test::LogRecorder silence;
  const auto side = [&](int usual) {
    // Three times in four an even size close to the usual one: side(240) gives 200 to 240.
    return input.Between(0, 3) == 3 ? input.Between(1, usual) : usual - 2 * input.Between(0, 20);
  };
  const auto padding = [&] { return input.Between(0, 3) == 3 ? input.Between(0, 9) : 0; };
  // Braces evaluate from left to right, so these draws keep their order. The engine takes the
  // extra rows before the extra columns, the reverse of this struct.
  const Layout layout = {input.Between(VD_YUV_NV21, VD_BAYER_RAW16), side(240), side(180),
                         padding(), padding()};
  const int declared = input.Rarely() ? input.Between(-1, 24) : input.Between(1, 6);
  const int mode = input.Around(0, 1);
  // The cap stops large zooms only: std::min returns its first argument when that is NaN, and
  // negative values pass too.
  const float zoom = input.ConsumeBool() ? std::min(AnyFloat(input, 1, 4), 8.f) : 1;
  const bool sized = input.Between(0, 3) == 3;
  const int out_width = sized ? input.Between(-1, 600) : 0,
            out_height = sized ? input.Between(-1, 500) : 0;
  _VDSuperPhotoEngine* engine;
  if (VDInitializeSuperPhotoWithCores(declared, layout.format, layout.width, layout.height,
                                      layout.extra_rows, layout.extra_columns, mode, zoom,
                                      out_width, out_height, input.Around(1, 4), &engine) != 0) {
    return 0;
  }
  const test::TestPlane scene =
      test::TexturedPlane(layout.RowBytes() + 6, layout.Rows() + 6, input.Between(0, 3));
  std::vector<test::TestPlane> frames;
  // Rarely the count differs from the one declared, so the engine may get none, too few or too
  // many.
  for (int count = input.Rarely() ? input.Between(0, 25) : declared; count > 0; --count)
    frames.push_back(AnyFrame(input, scene, layout));
  // Handed over only once the vector has stopped growing. The frames outlive the engine, which is
  // released below.
  for (test::TestPlane& frame : frames) VDSuperPhoto_AddFrame(frame.data(), engine);
  Run(input, layout, int(frames.size()), engine);
  VDReleaseSuperPhoto(&engine);
  return 0;
}
