/*
 * Implements two libjpeg source managers, one over a descriptor and one over memory, which hand
 * out input in small bites through the library's callbacks. Each keeps in `unread` how far it has
 * given its data, and Fill moves that on whenever the decoder runs dry. Both share SkipInput,
 * which works through whichever Fill is installed. Errors leave through the codec's error manager,
 * which for a FileSource must be an ErrorTrap.
 */
#include "examples/picture/decoder_sources.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "examples/picture/descriptor_io.h"
#include "examples/picture/error_trap.h"
#include "examples/picture/picture.h"

namespace vxcam::decoding {
namespace {

// Passes over `count` bytes of a source's input, filling it as often as that takes.
void SkipInput(j_decompress_ptr codec, long count) {
  jpeg_source_mgr& source = *codec->src;
  if (count <= 0) return;
  // Skipping 1000 bytes with 100 in the buffer takes four fills of 256 and leaves 124 of the last.
  // Past the end of the data, Fill keeps giving the two-byte end marker, so the loop still
  // finishes.
  while (count > long(source.bytes_in_buffer)) {
    count -= long(source.bytes_in_buffer);
    source.fill_input_buffer(codec);
  }
  source.next_input_byte += count;
  source.bytes_in_buffer -= size_t(count);
}

}  // namespace

// The base is value-initialised, so the buffer starts empty and the decoder's first need of a byte
// calls Fill.
FileSource::FileSource(int descriptor) : jpeg_source_mgr(), file(descriptor) {
  init_source = term_source = [](j_decompress_ptr) {};
  fill_input_buffer = Fill;
  skip_input_data = SkipInput;
  resync_to_restart = jpeg_resync_to_restart;
}

boolean FileSource::Fill(j_decompress_ptr codec) {
  auto& source = *static_cast<FileSource*>(codec->src);
  // The descriptor is read again only when the whole chunk has been given out.
  if (source.unread < source.read) return Bite(source);
  const ssize_t given = ReadWaiting(source.file, source.chunk, sizeof(source.chunk));
  // Fail must not return, as -1 would turn into a huge size below.
  if (given < 0) static_cast<ErrorTrap*>(codec->err)->Fail("%s", std::strerror(errno));
  const size_t size = size_t(given);
  source.unread = 0;
  source.read = size;
  source.total += size;
  if (source.total > kMaxJpegFileBytes) {
    auto& trap = *static_cast<ErrorTrap*>(codec->err);
    // The string that TooLarge returns is destroyed at the end of this statement, before the
    // longjmp, which would run no destructor for it.
    std::snprintf(trap.message, sizeof(trap.message), "%s", TooLarge().c_str());
    std::longjmp(trap.jump, 1);
  }
  if (size == 0) {
    // Nothing was ever read, so there is no picture to end early; otherwise the marker takes the
    // place of the chunk's content and is given as a bite.
    if (source.total == 0) ERREXIT(codec, JERR_INPUT_EMPTY);
    WARNMS(codec, JWRN_JPEG_EOF);  // which the trap notes
    source.chunk[0] = 0xFF;
    source.chunk[1] = JPEG_EOI;
    source.read = 2;
  }
  return Bite(source);
}

boolean FileSource::Bite(FileSource& source) {
  source.next_input_byte = source.chunk + source.unread;
  source.bytes_in_buffer = std::min(source.read - source.unread, kMaxBite);
  source.unread += source.bytes_in_buffer;
  return TRUE;
}

std::string FileSource::TooLarge() {
  return "larger than " + std::to_string(kMaxJpegFileBytes) +
         " bytes, more than any picture for the library needs";
}

MemorySource::MemorySource(std::span<const uint8_t> bytes) : jpeg_source_mgr(), stream(bytes) {
  init_source = term_source = [](j_decompress_ptr) {};
  fill_input_buffer = Fill;
  skip_input_data = SkipInput;
  resync_to_restart = jpeg_resync_to_restart;
}

boolean MemorySource::Fill(j_decompress_ptr codec) {
  auto& source = *static_cast<MemorySource*>(codec->src);
  static const JOCTET kEndMarker[] = {0xFF, JPEG_EOI};
  // `unread` stays at the end here, so each later call gives the marker again.
  if (source.unread == source.stream.size()) {
    if (source.stream.empty()) ERREXIT(codec, JERR_INPUT_EMPTY);
    WARNMS(codec, JWRN_JPEG_EOF);  // which the trap notes
    source.next_input_byte = kEndMarker;
    source.bytes_in_buffer = sizeof(kEndMarker);
    return TRUE;
  }
  source.next_input_byte = source.stream.data() + source.unread;
  // A stream of 600 bytes goes out as 256, 256 and 88, and then the marker.
  source.bytes_in_buffer = std::min(source.stream.size() - source.unread, kMaxBite);
  source.unread += source.bytes_in_buffer;
  return TRUE;
}

}  // namespace vxcam::decoding
