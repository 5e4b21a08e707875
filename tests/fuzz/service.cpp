// Any sequence of events from two clients of the service, through the real modules.
#include <deque>

#include "tests/fuzz/input.h"
#include "tests/support/log_recorder.h"
#include "tests/support/service_host.h"

using namespace vxcam;

namespace {

// Wild values come about once in 32 draws, so most settings pass for those of a real job. A `type`
// that is neither denoise nor HDR, unknown ones included, gets the SuperPhoto area.
service_job_init_t AnySettings(test::FuzzInput& input, uint32_t type, int frames,
                               uint32_t frame_bytes) {
  service_job_init_t settings = {};
  const std::string sensor =
      input.OneOf({"imx298", "imx179", "a sensor whose name fills all of its field"});
  // copy() stops at the size of the field and adds no terminator. Shorter names end in the zeros
  // that `settings = {}` left behind them.
  sensor.copy(settings.sensor_name, sizeof(settings.sensor_name));
  settings.frame_count = input.Rarely() ? input.Around(0, 11) : frames;
  settings.bytes_per_frame = input.Rarely() ? input.Between(0, 2 * frame_bytes) : frame_bytes;
  settings.rotation = input.Rarely() ? input.Around(0, 360) : 90 * input.Between(0, 3);
  settings.quality = input.Around(0, 100);
  // Raw bytes over the whole record. If the input runs out first, the rest stays zero.
  if (input.ConsumeBool()) input.ConsumeData(&settings.watermark, sizeof(settings.watermark));
  if (type == kServiceJobDenoise) {
    settings.area.denoise.config_set = input.Around(0, 1);
  } else if (type == kServiceJobHdr) {
    settings.area.hdr = {.hdr_type = uint32_t(input.Between(0, 2)),
                         .beautify = input.ConsumeBool(),
                         .beauty_level = uint32_t(input.Around(0, 9))};
    input.ConsumeData(&settings.area.hdr.faces, input.Between(0, 40));
  } else {
    service_superphoto_area_t& area = settings.area.superphoto;
    area = {.scene_key = uint32_t(input.Around(0, 12)),
            .beautify = input.ConsumeBool(),
            .beauty_level = uint32_t(input.Around(0, 9)),
            .upscale = uint32_t(input.Around(1, 2))};
    area.use_video_beauty = input.ConsumeBool();
    area.superPhotoMode = input.Around(0, 1);
  }
  return settings;
}

// A frame whose descriptor is true, though its geometry may be anything.
camera_image_t AnyFrame(test::FuzzInput& input, std::deque<std::vector<uint8_t>>& memory,
                        uint32_t width, uint32_t height) {
  const uint32_t stride = width + (input.Rarely() ? input.Between(0, 9) : 0);
  const uint32_t scanlines = height + (input.Rarely() ? input.Between(0, 9) : 0);
  // An odd count of scanlines loses its half row of chroma: 65 scanlines give 32.
  const uint32_t luma = stride * scanlines, chroma = stride * (scanlines / 2);
  test::TestPlane texture = test::TexturedPlane(luma + chroma + 1, 1, input.Between(0, 3));
  // The vector holds exactly the two planes, so a read past the chroma leaves its allocation. A
  // deque does not move its elements as it grows, and the frames already sent point into them.
  uint8_t* base = memory.emplace_back(texture.data(), texture.data() + luma + chroma).data();
  return {{{base, 0, stride, scanlines, width, height, luma},
           {base + luma, 0, stride, scanlines / 2, width, height / 2, chroma}},
          base,
          luma + chroma};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test::FuzzInput input(data, size);
  const test::LogRecorder silence;
  // Declared before the hosts and so destroyed after them, because jobs read these frames until
  // the hosts have ended.
  std::deque<std::vector<uint8_t>> memory;
  test::ServiceHost creator, guest(test::ServiceHost::kBystander);
  // When the input runs out, Between gives its low end and Rarely is false: a round begun by then
  // plays on in order with plain values.
  for (int round = 0; round < 4 && input.more(); ++round) {
    test::ServiceHost& host = input.Between(0, 3) == 3 ? guest : creator;
    // Before each event of a well-formed job, another may barge in.
    const auto in_turn = [&] {
      if (!input.Rarely()) return true;
      const uint32_t event = input.OneOf({kServiceCreate, kServiceConnect, kServiceDestroy,
                                          kServiceDisconnect, kServiceStartJob, kServiceCancelJob});
      event == kServiceCreate || event == kServiceConnect ? void(host.Ask(event))
                                                          : void(host.client.Send(event));
      // The intruder either precedes the proper event or replaces it, so a job may also lack its
      // settings, a frame or its start.
      return input.ConsumeBool();
    };
    const uint32_t type = input.Around(0, 8);
    // Usually even sizes, 64 to 104 wide and 64 to 84 high; rarely anything from 1 to 99, odd
    // sizes included.
    const int width = input.Rarely() ? input.Between(1, 99) : 64 + 2 * input.Between(0, 20);
    const int height = input.Rarely() ? input.Between(1, 99) : 64 + 2 * input.Between(0, 10);
    const int frames = input.Between(1, 4);
    if (&host == &guest) host.Ask(kServiceConnect);
    if (in_turn()) host.Open(type);
    // The size announced allows for the 9 columns and rows that AnyFrame may add: 64 x 64 gives 73
    // * 73 * 3 / 2 = 7993 bytes.
    if (in_turn())
      host.client.Send(
          kServiceInitJob,
          {.init_job = AnySettings(input, type, frames, (width + 9) * (height + 9) * 3 / 2)});
    for (int i = 0; i < frames; ++i) {
      // Now and then a frame has another width than its job, and may then need more bytes than
      // were announced.
      const camera_image_t frame =
          AnyFrame(input, memory, input.Rarely() ? input.Between(1, 99) : width, height);
      if (in_turn()) host.AddImage(frame, input.ConsumeBool());
    }
    if (in_turn()) host.AddExif();
    if (in_turn()) host.client.Send(kServiceStartJob);
  }
  // Jobs may still count on either host until both have ended.
  guest.End();
  creator.End();
  return 0;
}
