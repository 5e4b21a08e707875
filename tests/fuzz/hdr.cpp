// Configurations, frames and call sequences at the HDR engine.
#include "vxcam/hdr.h"

#include "tests/fuzz/input.h"
#include "tests/support/face_scene.h"

using namespace vxcam;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test::FuzzInput input(data, size);
  const int width = input.Rarely() ? input.Between(780, 1800) : input.Between(60, 200);
  const int height = input.Between(60, 140);
  const HdrConfig config = {.size = sizeof(HdrConfig),
                            .mode = uint32_t(input.Around(1, 2)),
                            .format = input.Format(),
                            .width = uint32_t(width),
                            .height = uint32_t(height),
                            .flags = input.Rarely()};
  HdrLib* lib = HdrLibGet();
  HdrEngine* engine;
  if (lib->ops->create_engine(lib, nullptr, &config, &engine) != kFbOk) return 0;

  for (int call = 0; call < 8 && input.more(); ++call) {
    const test::FacePlacement face = {input.Between(20, 80) + 0.0, input.Between(20, 60) + 0.0, 40};
    const test::FuzzImage frame(input, input.Rarely() ? input.Format() : config.format,
                                width + input.Rarely(), height, test::FaceScene(face, 100, 80));
    float ev[2];
    uint32_t eval;
    engine->ops->analyze_image(engine, frame.get(), &ev[0], &ev[1]);
    engine->ops->evaluate_image(engine, frame.get(), &eval, 0);
    engine->ops->register_image(engine, frame.get(), nullptr);
    for (int repeat = input.Between(0, 2); repeat > 0; --repeat) {
      const auto stop = [](void* source, int, int) -> int {
        return static_cast<test::FuzzInput*>(source)->Rarely();
      };
      const HdrProcessParams params = {sizeof(params), stop, &input,
                                       input.OneOf({0u, 2u, 0x102u, 0x103u})};
      const FbImage* result;
      if (engine->ops->process(engine, input.Around(0, 1), input.Around(0, 9), &params, &result) ==
          kFbOk) {
        (void)OwnedImage().Clone(SystemHeap(), *result);  // reads every pixel
      }
    }
  }
  engine->ops->destroy(engine);
  return 0;
}
