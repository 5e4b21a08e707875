// Pictures, faces, landmarks and parameters at the beautifier and its engine.
#include "engines/beauty/api/face_params.h"
#include "tests/fuzz/input.h"
#include "tests/support/drawn_face.h"
#include "tests/support/face_scene.h"

using namespace vxcam;

namespace {

SfbFaceParams AnyParams(test::FuzzInput& input) {
  auto params = SfbFaceParams{};
  input.ConsumeData(&params, sizeof(params));
  params.smoothing_option_a = input.Around(1, 3);
  params.smoothing_option_b = input.Around(1, 2);
  params.skin_tone_curve_mode = input.Around(1, 5);
  params.skin_tone_area_mode = input.Around(1, 2);
  params.eye_ring_style = input.Around(1, 5);
  return params;
}

// The face's true record, with some of its numbers moved a little or a lot.
FbFace Disturbed(test::FuzzInput& input, test::DrawnFace& drawn, int id) {
  FbFace face = drawn.Record(id);
  face.age_code = input.OneOf({0, 1, 2, 4});
  face.gender_code = input.OneOf({0, 8, 16});
  for (int change = input.Between(0, 6); change > 0; --change) {
    FbRect& rect = *input.OneOf({&face.rect, &face.eyes[0], &face.eyes[1], &face.mouth});
    FbPoint& point = drawn.landmarks[input.Between(0, 67)];
    int32_t& number = *input.OneOf(
        {&rect.x, &rect.y, &rect.width, &rect.height, &point.x, &point.y, &face.roll, &face.yaw});
    number = input.Around(std::clamp(number, -999, 999) - 40, std::clamp(number, -999, 999) + 40);
  }
  return face;
}

void FuzzBeautifier(test::FuzzInput& input, int width, int height) {
  const auto any_face = [&] {
    return test::DrawnFace({input.Between(0, width), input.Between(0, height)},
                           input.Between(30, 70), 5 * input.Between(0, 71));
  };
  test::DrawnFace drawn[] = {any_face(), any_face()};
  test::DrawnPicture scene(kFbFormatNv21, {drawn[0], drawn[1]}, width & ~1, height & ~1);
  Picture copy(width & ~1, height & ~1);
  CopyImage(scene.image(), copy.image());
  const test::FuzzImage picture(input, input.Format(), width, height, copy);

  FbFace faces[] = {Disturbed(input, drawn[0], input.Between(0, 1)),
                    Disturbed(input, drawn[1], input.Between(0, 2))};
  for (FbFace& face : faces) {
    if (!input.Rarely()) face.rect = FbRectClip(face.rect, width, height);
  }
  const int count = input.OneOf({1, 2, 0});
  FbParams params[2] = {beauty::ToFbParams(AnyParams(input))};
  params[0].mode = input.Between(0, 3);
  FbBeautifier* b;
  if (FbBeautifierCreate(SystemHeap(), params, &b) != kFbOk) return;
  const FbImage reduced = {.width = input.Around(width / 2, width),
                           .height = input.Around(height / 2, height)};
  const FbToneLevels tone = {sizeof(tone), uint32_t(input.Around(0, 255)),
                             uint32_t(input.Around(0, 255))};
  uint32_t ids[2];
  uint8_t rating[2];
  if (input.ConsumeBool()) b->ops->analyze_faces(b, picture.get(), faces, count, ids);
  if (input.Rarely()) faces[0] = Disturbed(input, drawn[1], faces[0].id);
  b->ops->process(b, 0, input.Rarely() ? &reduced : nullptr, picture.get(), faces, count, nullptr,
                  nullptr, nullptr);
  if (input.ConsumeBool()) b->ops->get_default_params(b, picture.get(), faces, count, params);
  if (input.ConsumeBool())
    b->ops->compute_tone(b, picture.get(), faces, count, &rating[0], &rating[1]);
  if (input.ConsumeBool()) b->ops->apply_tone(b, picture.get(), faces, count, &tone);
  b->ops->destroy(b);
}

void FuzzEngine(test::FuzzInput& input, int width, int height) {
  const test::FacePlacement placed = {input.Between(30, 130) + 0.0, input.Between(30, 90) + 0.0,
                                      input.Between(40, 100) + 0.0, 15.0 * input.Between(0, 23)};
  const test::FuzzImage picture(input, input.Format(), width, height,
                                test::FaceScene(placed, 160, 120));
  SfbEngine* engine;
  SfbEngineCreate2(SystemHeap(), &engine);
  engine->ops->set_rotation(engine, input.Rarely() ? input.Around(-179, 180) : 0);
  SfbFace* faces = nullptr;
  int32_t count = 0;
  engine->ops->detect_faces(engine, picture.get(), &faces, &count);
  for (SfbFace& face : std::span(faces, count)) {
    if (!input.ConsumeBool()) continue;
    FbPoint& point = *input.OneOf({&face.eyes[0], &face.eyes[1], &face.mouth});
    *input.OneOf({&point.x, &point.y, &face.rect.x, &face.rect.width, &face.roll, &face.yaw}) =
        input.Around(0, width);
  }
  if (input.ConsumeBool()) engine->ops->detect_landmarks(engine, picture.get(), faces, count);
  std::vector<SfbFaceParams> params(count + 1, AnyParams(input));
  if (input.ConsumeBool())
    engine->ops->get_default_params(engine, picture.get(), faces, count, params.data());
  engine->ops->process(engine, picture.get(), faces, count, params.data(), input.ConsumeBool());
  engine->ops->free_faces(engine, faces, count);
  engine->ops->destroy(engine);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test::FuzzInput input(data, size);
  const int width = input.Rarely() ? input.Between(2, 1700) : 200 - 2 * input.Between(0, 70);
  const int height = input.Rarely() ? input.Between(2, 400) : 160 - 2 * input.Between(0, 50);
  (input.Between(0, 7) == 7 ? FuzzEngine : FuzzBeautifier)(input, width, height);
  return 0;
}
