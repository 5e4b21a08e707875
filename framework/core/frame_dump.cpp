#include "framework/core/frame_dump.h"

#include <algorithm>
#include <cstring>

#include "framework/core/frame.h"
#include "platform/device_path.h"
#include "platform/file.h"
#include "platform/log.h"
#include "platform/properties.h"
#include "vxcam/camera_module.h"

namespace vxcam {
namespace {

constexpr char kLogTag[] = "";
constexpr size_t kMaxPathSize = 128;

char FileNameCharacter(char c) {
  const bool control = uint8_t(c) < ' ' || c == '\x7f';
  return control || c == '/' || c == '\\' ? '_' : c;
}

}  // namespace

void vx_module_dump_frame(const char* prefix, const char* tag, int index,
                          const camera_image_t* frame, const char* property) {
  const int enabled = get_prop(property, "0");
  if (!enabled || !frame) return;
  VX_LOGD("%s: %s=%d", __func__, property, enabled);

  char safe_prefix[kCameraPrefixSize + 1] = {};
  for (int i = 0; i < kCameraPrefixSize && prefix[i]; ++i) {
    safe_prefix[i] = FileNameCharacter(prefix[i]);
  }
  char path[kMaxPathSize];
  const int length =
      std::snprintf(path, sizeof(path), "/data/misc/camera/%s_%s_%d_%dx%d_%d.yuv", safe_prefix, tag,
                    index, frame->planes[0].width, frame->planes[0].height, frame->extra);
  if (length < 0 || !WriteFrameFile(path, *frame)) VX_LOGE("%s: can't open %s", __func__, path);
}

bool WriteFrameFile(const char* device_path, const camera_image_t& frame) {
  const File file(std::fopen(DevicePath(device_path).c_str(), "wb"));
  if (!file) return false;
  for (const camera_plane_t& plane : frame.planes) {
    for (uint32_t row = 0; row < plane.height; ++row) {
      if (std::fwrite(RowOf(plane, row), 1, plane.width, file.get()) != plane.width) return false;
    }
  }
  return std::fflush(file.get()) == 0;
}

void DumpBytes(const char* device_path, const uint8_t* bytes, size_t size) {
  const File file(std::fopen(DevicePath(device_path).c_str(), "wb"));
  if (!file || !WriteAll(file, bytes, size)) VX_LOGE("%s: can't write %s", __func__, device_path);
}

}  // namespace vxcam
