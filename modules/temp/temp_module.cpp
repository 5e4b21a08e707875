// The test module: the module pattern with nothing added.
#include "vxcam/temp_module.h"

#include "framework/core/module.h"

namespace vxcam {
namespace {

class TempModule final : public Module<TempModule> {
  void event_type1(temp_param_t* record) {
    if (!record) return;
    if (record->answer) *record->answer = 99;
    if (record->rc) *record->rc = -1;
  }

  void event_type2() {}

 public:
  using Param = temp_param_t;
  static constexpr char kLogTag[] = "VXCAMERA_TEMP";
  static constexpr char kThreadName[] = "vx_temp";
  static constexpr EventRow kEvents[] = {
      Sync<&TempModule::event_type1>(kTempAnswer),
      Async<&TempModule::event_type2>(kTempIgnore),
  };
};

}  // namespace
}  // namespace vxcam

camera_module_t* init_vx_temp_module() { return vxcam::TempModule::init_module(); }
