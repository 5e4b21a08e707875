// The decoder's count of scans, which refuses a file of more than encoders write, and what the
// scans carried.
#pragma once

#include <algorithm>

#include "examples/picture/error_trap.h"
#include "examples/picture/jpeg_codec.h"

namespace vxcam::decoding {

// An encoder's progression sends each band of coefficients, and each bit of them that it refines,
// in a scan of its own: about ten scans in common use, and a few dozen from the encoders that
// search for the smallest file. A file may legally hold a couple of thousand, each decoded over the
// whole picture, so that a small file costs minutes; one of more than this many is refused as it
// comes.
inline constexpr int kMaxScans = 100;

// Counts the scans as the decoder comes to them, and the components that they carry.
struct ScanWatch : jpeg_progress_mgr {
  ScanWatch() : jpeg_progress_mgr() {
    progress_monitor = [](j_common_ptr common) {
      const auto& codec = *reinterpret_cast<j_decompress_ptr>(common);
      auto& watch = *static_cast<ScanWatch*>(codec.progress);
      if (codec.input_scan_number == watch.scans) return;
      watch.scans = codec.input_scan_number;
      if (watch.scans > kMaxScans) {
        static_cast<ErrorTrap*>(codec.err)->Fail(
            "it has more than %d scans, where cameras and encoders write about 10", kMaxScans);
      }
      for (int i = 0; i < codec.comps_in_scan; ++i)
        watch.components |= 1u << codec.cur_comp_info[i]->component_index;
    };
  }

  // Of a file whose data ended before its end marker: whether every component came in a scan, and
  // in a progressive file every coefficient to its last bit, as encoders send them.
  // Arithmetic-coded data may legally end before its last bytes, which the decoder takes as zeros,
  // so there only the end marker shows that the last scan came whole.
  bool Whole(const jpeg_decompress_struct& codec) const {
    if (codec.arith_code || components != (1u << codec.num_components) - 1) return false;
    if (!codec.progressive_mode) return true;
    for (int c = 0; c < codec.num_components; ++c) {
      if (!std::ranges::all_of(codec.coef_bits[c], [](int bits) { return bits == 0; }))
        return false;
    }
    return true;
  }

  int scans = 0;
  unsigned components = 0;
};

}  // namespace vxcam::decoding
