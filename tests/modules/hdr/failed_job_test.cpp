#include "tests/support/log_recorder.h"
#include "tests/support/measure.h"
#include "tests/support/scenes.h"
#include "tests/support/service_host.h"
#include "tests/support/standin_calls.h"
#include "vxcam/hdr_module.h"

namespace vxcam::test {
namespace {

TEST(HdrJob, ShowsTheReferenceWhenTheDevicesLibraryFails) {
  const LogRecorder log;
  StandinCalls calls;
  calls.Fail("init");
  Picture dark(32, 16, 40), light(32, 16, 200), reference(32, 16, 100);
  TestJob job = {kServiceJobHdr, {dark.frame(), light.frame(), reference.frame()}};
  job.settings.area.hdr = {.hdr_type = kHdrTypeDeviceLibrary};
  const Picture result = ServiceHost::Run(job).value();
  EXPECT_NEAR(Mean(LumaOf(result)), 100, 1);
}

}  // namespace
}  // namespace vxcam::test
