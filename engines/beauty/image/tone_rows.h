// Toning and colour-balancing a band of rows in place.
//
// Every pixel goes to RGB and through a tone curve. One pixel of each group that shares a chroma
// sample (the left one; in 4:2:0, that of the odd row) also gets the colour balance, is scaled back
// to its toned luma, and gives the group its new chroma. The others take only their toned luma.
#pragma once

#include <span>

#include "engines/beauty/image/formats.h"
#include "engines/beauty/image/rgb.h"

namespace vxcam::beauty {

inline constexpr int kChannelSums = 3 * 255 + 1;

struct ColorBalance {
  // The balanced colour at the luma of `toned`, whose channels are 0 ... 255.
  Ycc Apply(Rgb toned) const;

  // For R, G and B: kChannelSums factors each, indexed by the toned r + g + b. 1024 keeps the
  // channel; factors count as 0 at least and 64 * 1024 at most.
  const int32_t* factors_q10[3];
  uint8_t weight_q8;  // how far the channels move toward their products
};

// Tones the rows first_row ... end_row - 1. `curve_for_row(y)` is called once a row, in order, and
// gives the callable `Rgb(int x, Rgb colour)` that tones that row's pixels, from left to right, to
// channels of 0 ... 255. Bands can run side by side if, in 4:2:0, they start on even rows.
// kFbUnsupported unless IsRetouchFormat; kFbBadArgument unless FbImageIsWhole and the rows are in
// it.
template <typename CurveForRow>
FbStatus ToneRows(const FbImage& image, int first_row, int end_row, const ColorBalance& balance,
                  CurveForRow curve_for_row) {
  if (!IsRetouchFormat(image.format)) return kFbUnsupported;
  if (!FbImageIsWhole(&image) || first_row < 0 || end_row > image.height) return kFbBadArgument;
  const auto [luma, cb, cr] = YccView::Of(image);
  for (int y = first_row; y < end_row; ++y) {
    auto curve = curve_for_row(y);
    const bool sets_chroma = cb.shift_y == 0 || y % 2 == 1;
    uint8_t* const luma_row = luma.Row(y);
    uint8_t* const cb_row = cb.Row(y >> cb.shift_y);
    uint8_t* const cr_row = cr.Row(y >> cb.shift_y);
    for (int group = 0; group < cb.width; ++group) {
      const int x = group << cb.shift_x;
      uint8_t& group_cb = cb_row[group * cb.step];
      uint8_t& group_cr = cr_row[group * cb.step];
      const Ycc before = {luma_row[x * luma.step], group_cb, group_cr};
      const Rgb toned = curve(x, ToRgb(before));
      if (cb.shift_x) {
        uint8_t& second = luma_row[(x + 1) * luma.step];
        second = LumaOf(curve(x + 1, ToRgb({second, before.cb, before.cr})));
      }
      const Ycc after =
          sets_chroma ? balance.Apply(toned) : Ycc{LumaOf(toned), before.cb, before.cr};
      luma_row[x * luma.step] = after.y;
      group_cb = after.cb;
      group_cr = after.cr;
    }
  }
  return kFbOk;
}

// ToneRows with one curve for all pixels: level v moves toward curve_q8[v] / 256 by weight / 256.
FbStatus FbToneRows(const FbImage& image, int first_row, int end_row,
                    std::span<const int32_t, 256> curve_q8, uint8_t weight_q8,
                    const ColorBalance& balance);

}  // namespace vxcam::beauty
