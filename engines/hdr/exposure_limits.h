// The exposures that an engine was configured to accept.
#pragma once

#include <algorithm>
#include <optional>

#include "vxcam/hdr.h"

namespace vxcam::hdr {

// Turns an engine configuration into ranges that exposures are then tested against. From chooses
// by exposure type which ranges to narrow, and those it leaves alone stay at kAnything, so Admit
// can test all four without asking which apply. A type of kHdrExposureNone admits every exposure,
// whatever its own type.
class HdrExposureLimits {
 public:
  // Nothing when the configuration's exposure fields make no sense.
  static std::optional<HdrExposureLimits> From(const HdrConfig& config) {
    HdrExposureLimits limits;
    limits.type_ = config.exposure_type;
    if (limits.type_ == kHdrExposureNone) return limits;
    if (limits.type_ == kHdrExposureRange) {
      if (!IsSet(config.range_c)) return std::nullopt;
      limits.c_ = Within(config.range_c, {-40, 160});
      return limits;
    }
    if (limits.type_ != kHdrExposureTable || !IsSet(config.range_a) || !IsSet(config.range_b))
      return std::nullopt;
    limits.a_ = Within(config.range_a, {250, 1'000'000});
    limits.b_ = Within(config.range_b, {20, 1000});
    if (config.exposure_count == 0) return limits;
    if (config.exposure_count > 256 || !config.exposure_table) return std::nullopt;
    // Only the two ends of the table are read, so a table_value between two entries is admitted
    // too.
    limits.table_ = {config.exposure_table[0], config.exposure_table[config.exposure_count - 1]};
    if (limits.table_.low > limits.table_.high) return std::nullopt;
    return limits;
  }

  bool Admit(const HdrExposure& e) const {
    return type_ == kHdrExposureNone ||
           (uint32_t(e.type) == type_ && Holds(a_, e.value_a) && Holds(b_, e.value_b) &&
            Holds(c_, e.value_c) && Holds(table_, e.table_value));
  }

 private:
  static constexpr HdrRange kAnything = {INT32_MIN, INT32_MAX};

  // {0, 0} counts as not set.
  static bool IsSet(HdrRange r) { return r.low <= r.high && (r.low != 0 || r.high != 0); }
  static bool Holds(HdrRange r, int value) { return value >= r.low && value <= r.high; }
  // Keeps the overlap: {-100, 50} within {-40, 160} gives {-40, 50}. Without one, low ends up
  // above high and Holds refuses every value.
  static HdrRange Within(HdrRange r, HdrRange most) {
    return {std::max(r.low, most.low), std::min(r.high, most.high)};
  }

  uint32_t type_ = kHdrExposureNone;
  HdrRange a_ = kAnything;
  HdrRange b_ = kAnything;
  HdrRange c_ = kAnything;
  HdrRange table_ = kAnything;
};

}  // namespace vxcam::hdr
