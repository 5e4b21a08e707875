// The device's engine with its settings, kept fit for the frames that come.
#pragma once

#include <memory>
#include <mutex>

#include "modules/vfb/tuning.h"
#include "modules/vfb/vfb_library.h"
#include "vxcam/vfb_module.h"

namespace vxcam {

// Calls may come from any thread; they take turns.
class VideoBeautifier {
 public:
  void Configure(const vfb_sensor_cfg_t& sensor);
  void prepare_process(const vfb_prepare_t& stream);
  void SetLevel(const vfb_level_t& level);

  // False, with the frame untouched, when no engine can be made for it.
  bool do_vfb(const camera_image_t& frame);

 private:
  struct Destroy {
    void operator()(VfbEngine* engine) const { engine->ops->destroy(engine); }
  };
  static constexpr uint32_t kMaxFaces = 20;

  int CreateEngine(uint32_t flags);
  void SendParameters();
  bool FitEngineTo(const camera_plane_t& luma);
  uint32_t FindFaces(const FbImage& image);

  std::mutex mutex_;
  std::unique_ptr<VfbEngine, Destroy> engine_;
  vfb_prepare_t stream_ = {};
  const vfb_sensor_cfg_t* sensor_ = nullptr;
  uint32_t level_ = 0;
  uint32_t frame_number_ = 0;
  bool dumping_ = false;
  vfb_params_t params_ = {};
  vfb_face_params_t face_params_ = {};
  VfbFace faces_[kMaxFaces];
};

}  // namespace vxcam
