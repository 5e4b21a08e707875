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

namespace {

// What one pass of the sfb module over the picture gave.
struct Retouched {
  bool made = false;  // the module was made
  int levels = 0;     // that the sensor has
  int rc = -1;        // of the processing, which is left out where `level` is not one of them
};

Retouched Retouch(Picture& picture, const std::string& sensor, int level) {
  Retouched retouched;
  camera_module_t* sfb = init_vx_camera_module("sfb");
  if (!sfb) return retouched;
  retouched.made = true;
  sfb_param_t param = {.sensor = {}};
  sensor.copy(param.sensor.sensor_name, sizeof(param.sensor.sensor_name) - 1);
  sfb->send_event(sfb, kSfbSensorConfig, &param);
  retouched.levels = param.sensor.level_count;
  camera_image_t frame = picture.frame();
  if (level < retouched.levels) {
    param.level = {uint32_t(level)};
    sfb->send_event(sfb, kSfbSetFaceBeautyLevel, &param);
    param.process = {&frame, &retouched.rc};
    sfb->send_event(sfb, kSfbProcessImage, &param);
  }
  sfb->deinit_module(sfb);
  return retouched;
}

}  // namespace

Result Beautify(Request& request) {
  const std::string sensor = request.Text("--sensor", kBeautySensors[0]);
  if (!std::ranges::count(kBeautySensors, std::string_view(sensor)))
    Fail("unknown sensor " + Printable(sensor) + "; --sensor is one of " + BeautySensorList());
  const int level = request.Number("--level", 4, 0, 8);
  Picture& picture = request.frames[0];
  // To tell whether a face was retouched, and to try once more from the picture as it came.
  const std::optional<ByteBlock> before = ByteBlock::CopyOf(picture.bytes);
  if (!before) Fail("there is not enough memory to beautify the picture");
  const Retouched first = Retouch(picture, sensor, level);
  // It can be made but for want of memory for it, its engine or its thread.
  if (!first.made) {
    Fail(FindShortfall(1, 0) == Shortfall::kThreads
             ? std::string("cannot make the sfb module: ") + kThreadLimitReached
             : "there is not enough memory to make the sfb module");
  }
  if (first.levels == 0) Fail("the sfb module has no tuning for sensor " + sensor);
  if (level >= first.levels)
    Fail("sensor " + sensor + " has " + std::to_string(first.levels) + " levels, counted from 0");
  // The module does not say why it failed, nor whether it found a face to retouch; the pixels say
  // the latter. Asked while vxcam still holds what it held during the work.
  Shortfall shortfall = FindShortfall(kBeautyThreads, kBeautyFrames * picture.bytes.size());
  bool retouched = first.rc == 0 && picture.bytes != *before;
  if (!retouched && shortfall == Shortfall::kNone) {
    // Where none is found, a second pass from the picture as it came tells whether the first
    // lacked memory that has passed: then it retouches where the first did not.
    std::ranges::copy(*before, picture.bytes.begin());
    const Retouched again = Retouch(picture, sensor, level);
    if (again.rc == 0 && (first.rc != 0 || picture.bytes != *before))
      shortfall = Shortfall::kMemory;
    std::ranges::copy(*before, picture.bytes.begin());
  }
  if (first.rc != 0 && shortfall == Shortfall::kMemory)
    Fail("there is not enough memory to beautify the picture");
  if (first.rc != 0) {
    Fail(shortfall == Shortfall::kThreads
             ? std::string("the beautification failed: ") + kThreadLimitReached
             : "the beautification failed");
  }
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
