// An engine on a block of exactly the size that it asks for, and scenes for it.
#pragma once

#include <memory>

#include "engines/hdr/frame.h"
#include "tests/support/measure.h"
#include "tests/support/scenes.h"
#include "vxcam/hdr.h"

namespace vxcam::hdr {

inline HdrConfig ConfigFor(GT_FMT format, int width, int height, uint32_t flags = 0) {
  return {.size = sizeof(HdrConfig),
          .mode = kHdrModeSingleShot,
          .format = format,
          .width = uint32_t(width),
          .height = uint32_t(height),
          .flags = flags};
}

class TestEngine {
 public:
  // Without a heap the engine gets a block of its own, sized by the library itself. The block
  // isn't cleared, so nothing may count on finding zeros in it. A caller who expects creation to
  // fail should pass a heap, as the size is UINT32_MAX then.
  explicit TestEngine(const HdrConfig& config, FbHeap* heap = nullptr) {
    HdrLib* lib = HdrLibGet();
    if (!heap) {
      const uint32_t size = lib->ops->get_memory_size(lib, &config);
      block_.reset(new uint8_t[size]);
      lib->ops->create_heap(lib, block_.get(), size, &heap);
    }
    created = lib->ops->create_engine(lib, heap, &config, &engine);
  }
  // Runs before block_ is freed, which matters because the engine lives inside that block.
  ~TestEngine() {
    if (engine) engine->ops->destroy(engine);
  }

  // This and the calls below need an engine, so created has to be kFbOk first.
  FbStatus Register(const FbImage& image, const HdrExposure* exposure = nullptr) {
    return engine->ops->register_image(engine, &image, exposure);
  }
  FbStatus Process(int selector = 0, int level = 0, HdrProcessParams params = {}) {
    return engine->ops->process(engine, selector, level, &params, &result);
  }
  // The dark frame goes first. A failed registration is reported as a test failure, and processing
  // is tried all the same.
  FbStatus Merge(const FbImage& dark, const FbImage& light, int selector = 0,
                 HdrProcessParams params = {}) {
    EXPECT_EQ(Register(dark), kFbOk);
    EXPECT_EQ(Register(light), kFbOk);
    return Process(selector, 0, params);
  }
  uint32_t Evaluate(const FbImage& image) {
    uint32_t eval = 0;
    EXPECT_EQ(engine->ops->evaluate_image(engine, &image, &eval, 0), kFbOk);
    return eval;
  }

  // Copies the luma out, so the plane can still be compared after a later Process has changed the
  // result. Needs a Process that succeeded.
  test::TestPlane Luma() const {
    const Components components(*result);
    return test::TestPlane::Generate(result->width, result->height,
                                     [&](int x, int y) { return components.LumaAt(x, y); });
  }

  FbStatus created;
  HdrEngine* engine = nullptr;
  const FbImage* result = nullptr;

 private:
  std::unique_ptr<uint8_t[]> block_;
};

// 0 ... 1: random rows plus random columns, 16 pixels each.
inline double Tartan(int x, int y) {
  // The coordinates are the seeds, so frames painted separately show the same scene: columns 0 to
  // 15 share seed 0 and columns 16 to 31 seed 1. The offset of 1000 keeps rows from repeating the
  // columns' values in scenes up to 16000 pixels wide.
  return (test::Random(x / 16).Unit() + test::Random(1000 + y / 16).Unit()) / 2;
}

// A gray scene, or with U = 100 and V = 160 in YUV.
template <typename Level>
OwnedImage Paint(GT_FMT format, int width, int height, Level level) {
  OwnedImage image;
  EXPECT_EQ(image.Allocate(SystemHeap(), width, height, format), kFbOk);
  const Components components(*image);
  for (int i = 0; i < 3; ++i) {
    for (int y = 0; y < components[i].height; ++y) {
      for (int x = 0; x < components[i].width; ++x) {
        // Levels above 255 clip as an overexposed frame does. In RGB all three components take the
        // level, which makes the scene gray.
        components[i].At(x, y) = i == 0 || IsRgb(format) ? std::min(int(level(x, y)), 255)
                                 : i == 1                ? 100
                                                         : 160;
      }
    }
  }
  return image;
}

// Deep shadow on the left, and on the right highlights that four times the exposure clips.
inline OwnedImage HalfDark(GT_FMT format, int width, int height, int gain) {
  return Paint(format, width, height, [=](int x, int y) {
    // At gain 1 the left half has 10 to 30 and the right 120 to 200. At gain 4 the left has 40 to
    // 120, and the right would start at 480, so all of it becomes 255.
    return gain * int(x < width / 2 ? 10 + 20 * Tartan(x, y) : 120 + 80 * Tartan(x, y));
  });
}

// HalfDark as an NV21 picture, as a module is handed it.
inline Picture HalfDarkPicture(int gain, int width = 320, int height = 240) {
  Picture picture(width, height);
  CopyImage(*HalfDark(kFbFormatNv21, width, height, gain), picture.image());
  return picture;
}

}  // namespace vxcam::hdr
