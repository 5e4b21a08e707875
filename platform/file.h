// A stdio stream that closes itself.
#pragma once

#include <cstdio>
#include <memory>

namespace vxcam {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

[[nodiscard]] inline bool ReadAll(const File& file, void* data, size_t size) {
  return std::fread(data, 1, size, file.get()) == size;
}

// Flushes, so that a full disk shows here and not unseen at the close.
[[nodiscard]] inline bool WriteAll(const File& file, const void* data, size_t size) {
  return std::fwrite(data, 1, size, file.get()) == size && std::fflush(file.get()) == 0;
}

}  // namespace vxcam
