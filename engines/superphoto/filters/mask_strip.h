// A coarse mask of mixing weights, stretched over one strip of a plane.
#pragma once

#include <cstring>

#include "engines/common/numeric.h"
#include "engines/common/plane.h"
#include "engines/superphoto/filters/strips.h"

namespace vxcam::superphoto {

inline constexpr int kFullMaskWeight = 16;

// `weight` sixteenths of a, and the rest of b. For samples of up to 12 bits.
constexpr uint16_t Mix(uint16_t weight, uint16_t a, uint16_t b) {
  return uint16_t(weight * a + (kFullMaskWeight - weight) * b) >> 4;
}

constexpr bool HasSamples(ConstPlane mask) { return mask && mask.width > 0 && mask.height > 0; }

// Maps an index of a plane to its mask by the ratio of their extents.
class MaskScale {
 public:
  MaskScale(int mask_extent, int extent)
      : ratio_(float(mask_extent) / float(std::max(extent, 1))) {}
  int operator()(int index) const { return SaturateCast(float(index) * ratio_); }

 private:
  float ratio_;
};

// The same with the last indices matched, by a step that is rounded down to 256ths.
class MaskStepQ8 {
 public:
  MaskStepQ8(int mask_extent, int extent)
      : step_q8_(SaturateCast(float(mask_extent - 1) / float(std::max(extent - 1, 1)) * kOneQ8)) {}
  int operator()(int index) const {
    return int(std::min<int64_t>(index * step_q8_ >> 8, INT32_MAX));
  }

 private:
  int64_t step_q8_;
};

// Positions beyond the mask read its edge, and a mask without samples weighs 0 everywhere.
class MaskStrip {
 public:
  static constexpr uint8_t kPlainBytes = 255;

  // Bytes of `full` (16 or 8) and above stand for kFullMaskWeight; kPlainBytes leaves them as they
  // are.
  template <typename MaskColumnOf>
  MaskStrip(ConstPlane mask, Strip strip, const MaskColumnOf& mask_column_of,
            uint8_t full = kFullMaskWeight)
      : mask_(mask), width_(HasSamples(mask) ? strip.width : 0), full_(full) {
    std::fill_n(weights_, strip.width, 0);
    for (int i = 0; i < width_; ++i) {
      columns_[i] = std::min(mask_column_of(strip.x + i), mask.width - 1);
    }
    if (width_ > 0) repeat_ = EvenRepeat();
  }

  // One weight in sixteenths for each column. A repeated row costs nothing.
  const uint8_t* Weights(int mask_row) {
    if (width_ > 0 && mask_row != row_) Stretch(mask_.ClampedRow(mask_row));
    row_ = mask_row;
    return weights_;
  }

 private:
  // The repeats that a mask a whole fraction of the plane's size gives, each a loop of its own.
  static constexpr int kRepeats[] = {1, 2, 4};

  // The r of kRepeats for which, past the `lead` columns that share the first mask column, column i
  // reads mask column columns_[0] + 1 + (i - lead) / r; 0 where there is none.
  int EvenRepeat() {
    const int first = columns_[0];
    lead_ = 1;
    while (lead_ < width_ && columns_[lead_] == first) ++lead_;
    for (const int repeat : kRepeats) {
      if (lead_ > repeat) continue;
      bool even = true;
      for (int i = lead_; i < width_ && even; ++i)
        even = columns_[i] == first + 1 + (i - lead_) / repeat;
      if (even) return repeat;
    }
    return 0;
  }

  void Stretch(const uint8_t* row) {
    const uint8_t full = full_;
    const uint8_t scale = std::max(kFullMaskWeight / full, 1);
    switch (repeat_) {
      case 1:
        return Spread<1>(row + columns_[0], full, scale);
      case 2:
        return Spread<2>(row + columns_[0], full, scale);
      case 4:
        return Spread<4>(row + columns_[0], full, scale);
      default:
        for (int i = 0; i < width_; ++i) weights_[i] = row[columns_[i]];
        for (int i = 0; i < width_; ++i) weights_[i] = std::min(weights_[i], full) * scale;
    }
  }

  // Each mask byte's weight, written kRepeat times over: a contiguous read that vectorises, where
  // the look-up column by column is a byte gather.
  template <int kRepeat>
  void Spread(const uint8_t* row, uint8_t full, uint8_t scale) {
    using Copies = std::conditional_t<kRepeat == 1, uint8_t,
                                      std::conditional_t<kRepeat == 2, uint16_t, uint32_t>>;
    constexpr Copies kEveryByte = Copies(0x01010101u);
    std::fill_n(weights_, lead_, uint8_t(std::min(row[0], full) * scale));
    const int runs = (width_ - lead_) / kRepeat;
    uint8_t* const out = weights_ + lead_;
    for (int c = 0; c < runs; ++c) {
      const Copies copies = Copies(uint8_t(std::min(row[1 + c], full) * scale) * kEveryByte);
      std::memcpy(out + c * kRepeat, &copies, kRepeat);
    }
    // The last run may be cut short by the strip's end, and then no byte lies beyond it.
    const int done = lead_ + runs * kRepeat;
    if (done < width_) {
      std::fill_n(weights_ + done, width_ - done, uint8_t(std::min(row[1 + runs], full) * scale));
    }
  }

  const ConstPlane mask_;
  const int width_;
  const uint8_t full_;
  int row_ = -1;
  int repeat_ = 0;
  int lead_ = 0;
  int columns_[kMaxStripWidth];
  uint8_t weights_[kMaxStripWidth];
};

}  // namespace vxcam::superphoto
