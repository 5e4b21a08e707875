// Where the decoder takes its data from: a file, or bytes in memory. Each gives it at most kMaxBite
// bytes at once, and an end marker past data that lacks one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "examples/picture/jpeg_codec.h"

namespace vxcam::decoding {

// The most bytes that a source gives the decoder at once. Given more (512 for each block of a unit
// of the data), the decoder takes a quicker road through the codes, which takes one that no table
// holds as a zero and says nothing of it, so that such damage would give a garbled picture.
inline constexpr size_t kMaxBite = 256;

// Feeds the decoder from a file's descriptor, a chunk at a time and kMaxBite bytes of it at once,
// and stops it past kMaxJpegFileBytes. A descriptor that is non-blocking is waited for.
struct FileSource : jpeg_source_mgr {
  explicit FileSource(int descriptor);

  static boolean Fill(j_decompress_ptr codec);
  // Gives the decoder the next of the chunk's unread bytes, at most kMaxBite of them.
  static boolean Bite(FileSource& source);
  // Why a file past kMaxJpegFileBytes is refused.
  static std::string TooLarge();

  int file;
  int64_t total = 0;
  size_t read = 0;        // bytes of the chunk that hold the file
  size_t unread = 0;      // the first of them that the decoder has not been given
  JOCTET chunk[1 << 16];  // too large for a short stack: a source is made on the heap
};

// Feeds the decoder from memory, kMaxBite bytes at a time, and ends data that lacks its end marker
// with one, as libjpeg's own memory source does.
struct MemorySource : jpeg_source_mgr {
  explicit MemorySource(std::span<const uint8_t> bytes);

  static boolean Fill(j_decompress_ptr codec);

  std::span<const uint8_t> stream;
  size_t unread = 0;  // the first byte that the decoder has not been given
};

}  // namespace vxcam::decoding
