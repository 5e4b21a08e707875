// vxcam beautify: retouches the faces of a picture with the sfb module.
#include "examples/vxcam/service_job.h"
#include "vxcam/sfb_module.h"

namespace vxcam::example {

Stream Beautify(Request& request) {
  const std::string sensor = request.Text("--sensor", "imx298");
  const int level = request.Number("--level", 4, 0, 8);
  camera_module_t* sfb = init_vx_camera_module("sfb");
  if (!sfb) Fail("the sfb module cannot be made");

  sfb_param_t param = {.sensor = {}};
  sensor.copy(param.sensor.sensor_name, sizeof(param.sensor.sensor_name) - 1);
  sfb->send_event(sfb, kSfbSensorConfig, &param);
  const int levels = param.sensor.level_count;
  const bool level_exists = level < levels || !request.options.contains("--level");

  camera_image_t frame = request.frames[0].frame();
  int rc = -1;
  if (level_exists) {
    param.level = {uint32_t(level)};
    sfb->send_event(sfb, kSfbSetFaceBeautyLevel, &param);
    param.process = {&frame, &rc};
    sfb->send_event(sfb, kSfbProcessImage, &param);
  }
  sfb->deinit_module(sfb);

  if (!level_exists)
    Fail("sensor " + sensor + " has " + std::to_string(levels) + " levels, counted from 0");
  if (rc != 0) Fail("the beautification failed");
  return RunJob(kServiceJobCopy, request.frames);
}

}  // namespace vxcam::example
