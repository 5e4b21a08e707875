// vxcam beautify: retouches the faces of a picture with the sfb module.
#include <algorithm>
#include <string_view>

#include "examples/vxcam/service_job.h"
#include "examples/vxcam/shortfall.h"
#include "vxcam/sfb_module.h"

namespace vxcam::example {
namespace {

// What the beautification takes beside its picture, with room to spare: the module's thread, on
// which the engine works, and less than half the frame's bytes, as measured on a portrait.
constexpr int kBeautyThreads = 1;
constexpr size_t kBeautyFrames = 1;

}  // namespace

std::string BeautySensorList() {
  std::string list;
  for (const char* sensor : kBeautySensors)
    list += (list.empty() ? "" : ", ") + std::string(sensor);
  return list;
}

Result Beautify(Request& request) {
  const std::string sensor = request.Text("--sensor", kBeautySensors[0]);
  if (!std::ranges::count(kBeautySensors, std::string_view(sensor)))
    Fail("unknown sensor " + Printable(sensor) + "; --sensor is one of " + BeautySensorList());
  const int level = request.Number("--level", 4, 0, 8);
  Picture& picture = request.frames[0];
  // To tell whether a face was retouched.
  const std::optional<ByteBlock> before = ByteBlock::CopyOf(picture.bytes);
  if (!before) Fail("there is not enough memory to beautify the picture");
  camera_module_t* sfb = init_vx_camera_module("sfb");
  // It can be made but for want of memory for it, its engine or its thread.
  if (!sfb) {
    Fail(FindShortfall(1, 0) == Shortfall::kThreads
             ? std::string("cannot make the sfb module: ") + kThreadLimitReached
             : "there is not enough memory to make the sfb module");
  }

  sfb_param_t param = {.sensor = {}};
  sensor.copy(param.sensor.sensor_name, sizeof(param.sensor.sensor_name) - 1);
  sfb->send_event(sfb, kSfbSensorConfig, &param);
  const int levels = param.sensor.level_count;

  camera_image_t frame = picture.frame();
  int rc = -1;
  if (level < levels) {
    param.level = {uint32_t(level)};
    sfb->send_event(sfb, kSfbSetFaceBeautyLevel, &param);
    param.process = {&frame, &rc};
    sfb->send_event(sfb, kSfbProcessImage, &param);
  }
  sfb->deinit_module(sfb);

  if (levels == 0) Fail("the sfb module has no tuning for sensor " + sensor);
  if (level >= levels)
    Fail("sensor " + sensor + " has " + std::to_string(levels) + " levels, counted from 0");
  // The module fails a frame that fits only where memory ran short, however briefly, and then may
  // have retouched it in part. It does not say whether it found a face to retouch; the pixels say
  // that, and what held the search back is asked while vxcam still holds what it held during the
  // work.
  if (rc != 0) Fail("there is not enough memory to beautify the picture");
  const Shortfall shortfall = FindShortfall(kBeautyThreads, kBeautyFrames * picture.bytes.size());
  const bool retouched = picture.bytes != *before;
  Result result = {RunJob(kServiceJobCopy, request.frames)};
  if (!retouched) {
    result.unchanged = "no face was retouched: it shows the input as it came";
    if (shortfall == Shortfall::kMemory)
      result.unchanged += "; there was not enough memory to look for faces";
    if (shortfall == Shortfall::kThreads)
      result.unchanged += "; " + std::string(kThreadLimitReached);
  }
  return result;
}

}  // namespace vxcam::example
