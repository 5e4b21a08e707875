#include "modules/hdr/calibration_pack.h"

#include <cstring>

namespace vxcam {
namespace {

// After the header come the entries, each a key and its data. Those of one frame size lie together,
// in ascending ISO order.
struct Key {
  uint32_t iso;
  uint32_t width;
  uint32_t height;
};
constexpr size_t kHeaderSize = 256;
constexpr size_t kEntrySize = sizeof(Key) + 4096;

}  // namespace

const uint8_t* FindCalibration(std::span<const uint8_t> pack, uint32_t width, uint32_t height,
                               uint32_t iso) {
  const uint8_t* found = nullptr;
  for (size_t at = kHeaderSize; at + kEntrySize <= pack.size(); at += kEntrySize) {
    Key key;
    std::memcpy(&key, &pack[at], sizeof(key));
    const bool same_size = key.width == width && key.height == height;
    if (found && (!same_size || key.iso > iso)) break;
    if (same_size) found = &pack[at + sizeof(key)];
  }
  return found ? found : pack.data();
}

}  // namespace vxcam
