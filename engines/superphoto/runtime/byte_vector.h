// Sixteen bytes in a vector register, for the shuffles that no compiler derives from a loop.
#pragma once

#include <cstdint>
#include <cstring>

namespace vxcam::superphoto {

using ByteVector = uint8_t __attribute__((vector_size(16)));

inline ByteVector LoadBytes(const uint8_t* from) {
  ByteVector bytes;
  std::memcpy(&bytes, from, sizeof bytes);
  return bytes;
}

inline void StoreBytes(ByteVector bytes, uint8_t* to) { std::memcpy(to, &bytes, sizeof bytes); }

// Lanes count modulo 16.
inline ByteVector Shuffle(ByteVector table, ByteVector lanes) {
#ifdef __clang__
  return __builtin_shufflevector(table, lanes);
#else
  return __builtin_shuffle(table, lanes);
#endif
}

}  // namespace vxcam::superphoto
