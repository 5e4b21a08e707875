/*
 * Turns a device name and a stream into the path of a tuning file and, where the result is smaller
 * than its frame, the size to close it up to. The video size is worked out first, since the file
 * name depends on it; then the device's family and the stream's variant select the rest of the
 * name.
 */
#include "modules/eis/stabilizer_tuning.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "modules/eis/log_tag.h"
#include "platform/log.h"

namespace vxcam {
namespace {

constexpr const char* kLogTag = kGyroStabilizerLogTag;

// A stream that is larger than its video, to leave room for the shake.
struct Enlargement {
  uint32_t crop_percent;
  VideoSize frame;
  VideoSize video;
};

// Searched before the four-fifths rule, which would miss these videos: 2276 * 4 / 5 is 1820, not
// 1920. Crop percentage, width and height must all match.
constexpr Enlargement kEnlargements[] = {
    {84, {2276, 1280}, k1080p},                                                        //
    {90, {2134, 1200}, k1080p},  {90, {1428, 800}, k720p},  {90, {4268, 2400}, k4k},   //
    {100, {1920, 1440}, k1080p}, {100, {1280, 960}, k720p}, {100, {3840, 2880}, k4k},  //
};

// Nothing when the frames have the size of the video.
std::optional<VideoSize> CroppedSize(const eis_prepare_t& stream) {
  const VideoSize frame = {stream.width, stream.height};
  for (const Enlargement& known : kEnlargements) {
    if (known.crop_percent == stream.crop_percent && known.frame == frame) return known.video;
  }
  // At 80 percent only these two widths count as enlarged: 2400x1350 gives 1920x1080. At 84
  // percent it is any size that the table lacks. The product is 64 bits wide so that it can't
  // overflow.
  const bool four_fifths =
      stream.crop_percent == 84 ||
      (stream.crop_percent == 80 && (frame.width == 2400 || frame.width == 1600));
  if (!four_fifths) return std::nullopt;
  return VideoSize{uint32_t(frame.width * 4ull / 5), uint32_t(frame.height * 4ull / 5)};
}

// Null for any other size, which ChooseStabilizerTuning must reject before TuningOf prints the
// name into the path.
const char* NameOf(VideoSize video) {
  return video == k720p ? "720p" : video == k1080p ? "1080p" : video == k4k ? "4k" : nullptr;
}

// Devices that share their tuning files.
struct Family {
  const char* prefix;
  // A family with a single such variant repeats it to fill the pair.
  uint32_t variants_of_set_0[2];  // the others use set 1
  bool names_frame_rate;
  bool closes_up_4k;
};

constexpr Family kKerrow = {"kerrow", {0, 0}, false, false};
constexpr Family kVinlow = {"vinlow", {0, 0}, false, false};
constexpr Family kBrastel = {"brastel", {3, 3}, true, true};
constexpr Family kQ5512 = {"q5512", {0, 3}, true, true};

struct Device {
  std::string_view name;
  Family family;
};

constexpr Device kDevices[] = {{"Kerrow", kKerrow}, {"Vinlow", kVinlow}, {"Brastel", kBrastel},
                               {"Q8831", kBrastel}, {"Q5512", kQ5512},   {"Tamwick", kQ5512}};

StabilizerTuning TuningOf(const Family& family, VideoSize video, const eis_prepare_t& stream) {
  const int set = std::ranges::count(family.variants_of_set_0, stream.variant) > 0 ? 0 : 1;
  // Only set 0 has a 60 fps file, and only for 1080p at a fixed rate. Brastel's variant 3 then
  // gets /system/etc/brastel_vstab_db_1080p_video_0_60fps.config; a range of 30000 to 60000 gets
  // _30fps.
  const bool at_60 =
      set == 0 && video == k1080p && stream.min_fps == 60000 && stream.max_fps == 60000;
  const char* rate = !family.names_frame_rate ? "" : at_60 ? "_60fps" : "_30fps";
  StabilizerTuning tuning;
  std::snprintf(tuning.file, sizeof(tuning.file), "/system/etc/%s_vstab_db_%s_video_%d%s.config",
                family.prefix, NameOf(video), set, rate);
  if (video != k4k || family.closes_up_4k) tuning.closed_up = CroppedSize(stream);
  return tuning;
}

}  // namespace

std::optional<StabilizerTuning> ChooseStabilizerTuning(const char* device,
                                                       const eis_prepare_t& stream) {
  const VideoSize video = CroppedSize(stream).value_or(VideoSize{stream.width, stream.height});
  const Device* known = std::ranges::find(kDevices, device, &Device::name);
  if (known == std::end(kDevices)) {
    VX_LOGE("%s:%d device name %s, can't support", "prepare_eng", __LINE__, device);
  } else if (!NameOf(video)) {
    VX_LOGE("%s:%d can't supported video size %dx%d", "prepare_eng", __LINE__, video.width,
            video.height);
  } else {
    return TuningOf(known->family, video, stream);
  }
  return std::nullopt;
}

}  // namespace vxcam
