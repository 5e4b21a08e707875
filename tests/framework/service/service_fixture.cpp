#include "tests/framework/service/service_fixture.h"

namespace {

[[maybe_unused]] const bool kMemoryCapped = vxcam::test::CapMemory(vxcam::test::kServiceTestMemory);

using vxcam::test::ServiceTest;

struct ScriptedModule : camera_module_t {
  static int Send(camera_module_t* module, uint32_t event, void* param) {
    auto* scripted = static_cast<ScriptedModule*>(module);
    const auto refused = ServiceTest::refusing.find(scripted->name);
    if (refused != ServiceTest::refusing.end() && refused->second == event) return -1;
    scripted->script(event, param);
    return 0;
  }
  static void Deinit(camera_module_t* module) { delete static_cast<ScriptedModule*>(module); }

  ServiceTest::Script script;
  std::string name;
};

}  // namespace

camera_module_t* init_vx_camera_module(const char* name) {
  if (std::string_view(name) == "service") return init_vx_service_module();
  if (std::string_view(name) == "jpeg") return init_vx_jpeg_module();
  const auto found = ServiceTest::modules.find(name);
  if (found == ServiceTest::modules.end()) return nullptr;
  return new ScriptedModule{{ScriptedModule::Send, ScriptedModule::Deinit}, found->second, name};
}
