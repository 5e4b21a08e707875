// The registry and the module pattern.
#include <gtest/gtest.h>

#include "framework/core/module_handle.h"
#include "framework/core/trace_section.h"
#include "platform/host/settings.h"
#include "platform/properties.h"
#include "tests/support/fault_injection.h"
#include "tests/support/log_recorder.h"
#include "vxcam/temp_module.h"

namespace vxcam::test {
namespace {

using Temp = ModuleHandle<temp_param_t>;

TEST(Registry, MakesANewInstanceOfExactlyTheNamesItHolds) {
  for (const char* name : {"", "TEMP", "tem", "blurless", "vdhdr"})
    EXPECT_FALSE(Temp(name)) << name;
  const Temp first("temp"), second("temp");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  int answer = 0, rc = 0;
  second.Send(kTempIgnore, {});
  second.Send(kTempAnswer, {.answer = &answer, .rc = &rc});
  EXPECT_EQ(answer, 99);
  EXPECT_EQ(rc, -1);
}

TEST(Module, RefusesAnObjectThatIsNoLiveInstance) {
  for (const auto& [name, result] : {std::pair("temp", 0), {"service", -1}, {"sensor", 0}}) {
    const LogRecorder log;
    const Temp live(name);
    auto* stranger = static_cast<camera_module_t*>(std::malloc(sizeof(camera_module_t)));
    *stranger = *live.get();
    EXPECT_EQ(stranger->send_event(stranger, 1, nullptr), result) << name;
    stranger->deinit_module(stranger);
    EXPECT_EQ(log.Count("send_event: priv data is null"), 1);
    EXPECT_EQ(log.Count("deinit_module: priv data not found"), 1);
    std::free(stranger);  // not the module's to free
  }
}

// The host's fault, and a double free were the object freed again.
TEST(Module, ASecondDeinitOfAnInstanceIsOnlyLogged) {
  for (const char* name :
       {"hdr", "sfb", "vfb", "superphoto", "sensor", "eis", "still_denoise", "jpeg",
        "motion_detection", "face_beauty", "watermark", "temp", "service"}) {
    const LogRecorder log;
    camera_module_t* module = init_vx_camera_module(name);
    ASSERT_TRUE(module) << name;
    const auto deinit = module->deinit_module;
    deinit(module);
    deinit(module);
    // motion_detection ends its instances on a thread of their own.
    if (std::string_view(name) == "motion_detection") {
      EXPECT_TRUE(log.Await("deinit_defer: module=", 2));
    }
    EXPECT_EQ(log.Count("priv data not found"), 1) << name;
  }
}

TEST(Module, LeavesNothingBehindWhenItCannotBeMade) {
  const LogRecorder log;
  for (const char* name : {"temp", "jpeg"}) {
    for (const Fault kind : {Fault::kAllocation, Fault::kThreadStart}) {
      for (int nth = 0;; ++nth) {
        const ScopedFault fault(kind, nth);
        const Temp module(name);
        ASSERT_EQ(!module, fault.struck()) << name << " " << nth;
        if (module) break;
      }
    }
  }
}

TEST(Trace, FollowsItsPropertyAtEveryCreation) {
  const LogRecorder log;
  for (const char* value : {"1", "0", "abc"}) {
    const host::SettingOverride property("persist.camera.trace", value);
    init_vx_camera_module("");
    EXPECT_EQ(g_trace_enable, *value == '1');
    const TraceSection section("work");
  }
  EXPECT_EQ(log.Count("TRACE: begin work"), 1);
  EXPECT_EQ(log.Count("TRACE: end"), 1);
  EXPECT_EQ(get_prop("never.set", "5"), 5);
}

}  // namespace
}  // namespace vxcam::test
