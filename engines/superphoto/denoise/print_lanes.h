// Prints a vector as "name = 01 02 ... ", for debugging a kernel.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

namespace vxcam::superphoto {

template <typename Lane, size_t kCount>
void PrintLanes(FILE* stream, const char* name, std::span<const Lane, kCount> lanes) {
  std::fprintf(stream, "%s = ", name);
  for (const int lane : lanes) std::fprintf(stream, "%02d ", lane);
  std::fputc('\n', stream);
}

inline void print_uint8(FILE* stream, const char* name, std::span<const uint8_t, 16> lanes) {
  PrintLanes(stream, name, lanes);
}
inline void print_uint8x8(FILE* stream, const char* name, std::span<const uint8_t, 8> lanes) {
  PrintLanes(stream, name, lanes);
}
inline void print_uint16x8(FILE* stream, const char* name, std::span<const uint16_t, 8> lanes) {
  PrintLanes(stream, name, lanes);
}

}  // namespace vxcam::superphoto
