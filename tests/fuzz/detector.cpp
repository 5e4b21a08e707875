// Parameters, pictures and call sequences at both face detectors, still and video.
#include "tests/fuzz/input.h"
#include "tests/support/face_scene.h"
#include "vxcam/face_detector.h"

using namespace vxcam;

namespace {

FdParams AnyParams(test::FuzzInput& input) {
  const auto setting = [&](int low, int high) {
    return input.ConsumeBool() ? input.Around(low, high) : 0;
  };
  FdParams params = {.size = input.Rarely() ? uint32_t(input.Between(0, sizeof(FdParams)))
                                            : uint32_t{sizeof(FdParams)}};
  params.flags = input.ConsumeIntegral<uint32_t>() & 0x3aeff;
  params.minFaceSize = setting(0, 60);
  params.maxFaceSize = setting(30, 200);
  params.regionWidthPercent = setting(0, 100);
  params.regionHeightPercent = setting(0, 100);
  params.maxFacesKept = setting(0, 4);
  params.scanInterval = setting(0, 10);
  params.smoothing = setting(0, 100);
  params.tolerance = setting(-100, 100);
  params.maxDetections = setting(0, 4);
  params.effortBias = setting(-100, 100);
  params.checkMinWidth = setting(0, 60);
  params.checkMaxWidth = setting(0, 200);
  params.missLimit = setting(0, 30);
  params.holdFrames = setting(0, 30);
  params.minScanInterval = setting(0, 10);
  return params;
}

FdImage Describe(const FbImage& image, FdFormat format, int angle_hint) {
  FdImage described = {
      sizeof(FdImage), image.width,
      image.height,    image.planes[0].stride,
      format,          PlaneCount(image.format) == 1 ? image.planes[0].data : nullptr,
      angle_hint};
  for (int i = 0; i < 3; ++i) described.planes[i] = {image.planes[i].stride, image.planes[i].data};
  return described;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test::FuzzInput input(data, size);
  const int16_t rolls[] = {0, int16_t(15 * input.Between(-12, 12)), kFdRollsEnd};
  FdParams params = AnyParams(input);
  if (input.ConsumeBool()) params.rolls = rolls;
  FdDetector* detector;
  if (input.OneOf({FdDetectorCreate, JuxHdr1})(SystemHeap(), &params, &detector) != kFbOk) return 0;

  const auto [format, code] = input.OneOf<std::pair<GT_FMT, FdFormat>>(
      {{kFbFormatNv21, kFdFormatNv21},
       {kFbFormatGray, kFdFormatGray},
       {kFbFormatYuyv, kFdFormatYuyv},
       {kFbFormatYuv420, kFdFormatYuv420},
       {kFbFormatYuv422, kFdFormatYuv422},
       {kFbFormatRgb, kFdFormatRgb},
       {kFbFormatRgbx, kFdFormatBgrx},
       {kFbFormatYuv444Interleaved, kFdFormatYuv444Interleaved}});
  int width = 128 - input.Between(0, 127), height = 96 - input.Between(0, 95);
  test::FacePlacement face = {64, 48, 50.0 + input.Between(0, 40)};
  for (int frame = 0; frame < 24 && input.more(); ++frame) {
    if (input.Rarely()) std::swap(width, height);
    const auto drift = [&](int most) {
      return (input.Between(0, 2 * most) + most) % (2 * most + 1) - most;
    };
    face = {face.x + drift(12), face.y + drift(12), std::max(face.side + drift(6), 8.0),
            face.roll + drift(20)};
    const test::FuzzImage picture(input, format, width, height, test::FaceScene(face, 128, 96));
    const FdImage image =
        Describe(*picture.get(), code, input.Rarely() ? input.Around(-179, 180) : 0);
    const FdFrameTiming timing = {0, uint32_t(input.Around(0, 99)), uint32_t(input.Around(0, 99)),
                                  0, input.Rarely()};
    const auto stop = [](void* source, int, int) -> int32_t {
      return static_cast<test::FuzzInput*>(source)->Rarely();
    };
    detector->ops->detectFrame(detector, &image, input.Rarely() ? +stop : nullptr, &input, &timing);
    for (FdFace* found = nullptr; (found = detector->ops->nextFace(detector, found));) {
    }
    detector->ops->getPrimaryFace(detector);

    if (input.Rarely()) detector->ops->reset(detector);
    if (input.Rarely()) detector->ops->setParams(detector, &(params = AnyParams(input)));
    if (input.Rarely()) {
      const FbRect box = {input.Around(0, width), input.Around(0, height), input.Around(0, 90),
                          input.Around(0, 90)};
      const FdDetectExRequest request = {0, &image, input.ConsumeBool() ? &image : nullptr, &box,
                                         input.Around(-179, 180)};
      void* answer;
      detector->ops->detectEx(detector, &request, &answer);
    }
  }
  detector->ops->destroy(detector);
  return 0;
}
