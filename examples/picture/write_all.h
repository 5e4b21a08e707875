// Writing a whole buffer to a descriptor.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vxcam {

// Writes all of `content` to `file`, where it is at, and counts what it wrote into `written`. When
// it cannot, errno says why.
inline bool WriteAll(int file, std::span<const uint8_t> content, size_t* written = nullptr) {
  size_t count = 0;
  bool whole = true;
  while (count < content.size()) {
    const ssize_t put = write(file, content.data() + count, content.size() - count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      whole = false;
      break;
    }
    count += static_cast<size_t>(put);
  }
  if (written) *written = count;
  return whole;
}

}  // namespace vxcam
