#include "modules/hdr/device_debug.h"

#include <fcntl.h>

#include <cstdio>

#include "modules/hdr/log_tag.h"
#include "platform/clock.h"
#include "platform/descriptor.h"
#include "platform/device_path.h"
#include "platform/log.h"
#include "platform/properties.h"

namespace vxcam {
namespace {

constexpr const char* kLogTag = kHdrLogTag;

constexpr int kSaveInputs = 1;
constexpr int kReplaceInputs = 2;

void Override(const char* property, int32_t& field) {
  if (const int value = get_prop(property, "1000"); value != 1000) field = value;
}

Descriptor Open(const char* path, int flags) {
  Descriptor file(open(DevicePath(path).c_str(), flags | O_CLOEXEC, 0777));
  if (!file) VX_LOGE("open %s failed", path);
  return file;
}

void Save(const char* path, std::span<const uint8_t> bytes) {
  const Descriptor file = Open(path, O_RDWR | O_CREAT | O_TRUNC);
  if (!file) return;
  const ssize_t length = write(file.get(), bytes.data(), bytes.size());
  if (length < 0) return VX_LOGE("write to %s failed", path);
  VX_LOGW("write %s with length %d", path, int(length));
}

void Replace(const char* path, std::span<uint8_t> bytes) {
  const Descriptor file = Open(path, O_RDONLY);
  if (!file) return;
  const ssize_t length = read(file.get(), bytes.data(), bytes.size());
  if (length < 0) return VX_LOGE("read %s failed", path);
  VX_LOGW("read %s with length %d", path, int(length));
}

}  // namespace

void RunDebugHooks(const ashdr_params_t& params, std::span<const ashdr_image_t> inputs,
                   uint32_t scanlines, uint64_t block_size) {
  const int debug = get_prop("persist.camera.ashdr.debug", "0");
  if (debug == 0) return;
  Override("persist.camera.hdr.tonelenght", params.hdr->tone_length);
  Override("persist.camera.hdr.brightness", params.hdr->brightness);
  Override("persist.camera.hdr.saturation", params.hdr->saturation);
  Override("persist.camera.hdr.lumadenoiselevel", params.denoise->luma_denoise);
  Override("persist.camera.hdr.colordenoiselevel", params.denoise->color_denoise);
  Override("persist.camera.hdr.sharplevel", params.denoise->sharpness);
  Override("persist.camera.hdr.ringnoiselevel", params.denoise->ring_noise);

  const long long seconds = SystemTime(Clock::kMonotonic) / kNanosPerSecond;
  for (int i = 0; i < std::ssize(inputs); ++i) {
    const int stride = inputs[i].pitches[0];
    const std::span bytes(inputs[i].planes[0], block_size);
    char path[96];
    if (debug & kSaveInputs) {
      std::snprintf(path, sizeof(path), "/data/ardebug/hdr_%dx%d_%lld_in%d.yuv", stride, scanlines,
                    seconds, i);
      Save(path, bytes);
    } else if (debug & kReplaceInputs) {
      std::snprintf(path, sizeof(path), "/data/ardebug/in%d.yuv", i);
      Replace(path, bytes);
    }
  }
}

}  // namespace vxcam
