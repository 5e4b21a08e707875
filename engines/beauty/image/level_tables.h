// Tables that apply a change in part. Weights are Q12: 4096 is the whole way.
#pragma once

#include "engines/beauty/image/byte_table.h"
#include "engines/common/numeric.h"
#include "engines/common/ycc_view.h"

namespace vxcam::beauty {

// `level` moved toward `target`, truncated. A weight above 4096 overshoots, up to the byte's range.
constexpr uint8_t MixLevel(int level, int target, int weight_q12) {
  return ClampToByte((target * weight_q12 + level * (4096 - weight_q12)) >> 12);
}

// Entry i is entry(i).
template <typename Entry>
constexpr ByteTable MakeTable(Entry entry) {
  ByteTable table = {};
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(entry(i));
  return table;
}

inline constexpr ByteTable kIdentityTable = MakeTable([](int i) { return i; });

// Moves every level toward `target`. A target above 255 stands for none: the identity.
constexpr ByteTable FbLevelMixTable(int weight_q12, uint32_t target) {
  if (target > 255) return kIdentityTable;
  return MakeTable([=](int i) { return MixLevel(i, int(target), weight_q12); });
}

// A tint moves luma half as far as chroma.
constexpr ByteTable FbLevelMixTableHalf(int weight_q12, uint32_t target) {
  return FbLevelMixTable(weight_q12 / 2, target);
}

// Moves every level toward its entry in `curve`.
constexpr ByteTable MixCurve(const ByteTable& curve, int weight_q12) {
  return MakeTable([&](int i) { return MixLevel(i, curve[i], weight_q12); });
}

// What each sample becomes at full strength.
struct YccTables {
  // Toward `color`, luma half as far as chroma, so that what lies beneath keeps its shading.
  static constexpr YccTables Tint(Ycc color, int weight_q12) {
    return {FbLevelMixTableHalf(weight_q12, color.y), FbLevelMixTable(weight_q12, color.cb),
            FbLevelMixTable(weight_q12, color.cr)};
  }

  ByteTable y;
  ByteTable cb;
  ByteTable cr;
};

}  // namespace vxcam::beauty
