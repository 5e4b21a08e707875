// The codec's errors, and the decoder's warnings about damaged data, as a jump out of the decoding
// or the encoding.
#pragma once

#include <csetjmp>
#include <cstdarg>

#include "examples/picture/jpeg_codec.h"

namespace vxcam::decoding {

// Turns libjpeg's errors, and its warnings, as of damaged data, into a jump out of the decoder or
// the encoder. Data that ends before the end marker, which only the decoder meets, is let through,
// as though the marker had come, and noted: a picture that has arrived whole is then taken, and any
// error is put down to the missing rest. The codec's own want of memory is said in `no_memory`'s
// words, where its message would give a case number that tells a user nothing.
struct ErrorTrap : jpeg_error_mgr {
  explicit ErrorTrap(const char* no_memory_words) : no_memory(no_memory_words) {
    jpeg_std_error(this);
    error_exit = [](j_common_ptr codec) {
      auto* trap = static_cast<ErrorTrap*>(codec->err);
      if (trap->msg_code == JERR_OUT_OF_MEMORY) trap->Fail("%s", trap->no_memory);
      if (trap->ended) trap->Fail("%s", kCutShort);
      trap->format_message(codec, trap->message);
      std::longjmp(trap->jump, 1);
    };
    emit_message = [](j_common_ptr codec, int level) {
      auto* trap = static_cast<ErrorTrap*>(codec->err);
      if (level >= 0) return;
      if (trap->msg_code != JWRN_JPEG_EOF) return trap->error_exit(codec);
      trap->ended = true;
    };
  }

  // Nothing that the jump would have to destroy may be alive, so it takes only printf's arguments.
  [[noreturn, gnu::format(printf, 2, 3)]] void Fail(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    std::longjmp(jump, 1);
  }

  static constexpr const char* kCutShort = "it is cut short";

  const char* const no_memory;
  std::jmp_buf jump;
  bool ended = false;  // the data ran out before the end marker
  char message[JMSG_LENGTH_MAX] = "";
};

}  // namespace vxcam::decoding
