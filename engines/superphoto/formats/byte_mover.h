// Moves samples from one frame layout to another. The layouts are known at compile time, so that
// each pairing becomes interleaving vector loads and stores.
#pragma once

#include "engines/superphoto/formats/yuv_image.h"
#include "engines/superphoto/runtime/parallel.h"

namespace vxcam::superphoto {

template <int kFrom, int kTo, bool kLuma, bool kChroma>
void MovePairs(FrameRows<const uint8_t> from, FrameRows<uint8_t> to, int pairs) {
  constexpr YccLayout kIn = LayoutOf(kFrom);
  constexpr YccLayout kOut = LayoutOf(kTo);
#ifndef __clang__
#pragma GCC ivdep
#endif
  for (int pair = 0; pair < pairs; ++pair) {
    const auto move = [&](ComponentLayout in, ComponentLayout out, int x) {
      to[out.plane][out.At(x)] = from[in.plane][in.At(x)];
    };
    if constexpr (kLuma) {
      move(kIn.y, kOut.y, 2 * pair);
      move(kIn.y, kOut.y, 2 * pair + 1);
    }
    if constexpr (kChroma) {
      move(kIn.cb, kOut.cb, pair);
      move(kIn.cr, kOut.cr, pair);
    }
  }
}

// The unpaired last pixel of a row of odd width: its luma, and for a woven destination the U that
// follows it, which is the U of the pair before.
template <int kFrom, int kTo>
void MoveLastPixel(FrameRows<const uint8_t> from, FrameRows<uint8_t> to, int width) {
  constexpr YccLayout kIn = LayoutOf(kFrom);
  constexpr YccLayout kOut = LayoutOf(kTo);
  const int last = width - 1, pairs = width / 2;
  to[kOut.y.plane][kOut.y.At(last)] = from[kIn.y.plane][kIn.y.At(last)];
  if constexpr (IsWoven(kTo))
    to[kOut.cb.plane][kOut.cb.At(pairs)] = from[kIn.cb.plane][kIn.cb.At(pairs - 1)];
}

// Luma rows of a frame, with their chroma. A 4:2:0 destination takes the chroma of the odd rows,
// so that every byte has one writer however the rows are shared out.
template <int kFrom, int kTo>
void MoveRows(ConstFrameView source, FrameView destination, Range rows) {
  constexpr bool kWeave = IsWoven(kFrom) || IsWoven(kTo);
  const int pairs = source.width / 2;
  for (int y = rows.first; y <= rows.last; ++y) {
    const FrameRows<const uint8_t> from = source.Rows(y);
    const FrameRows<uint8_t> to = destination.Rows(y);
    if constexpr (!kWeave) std::copy_n(from[0], source.width, to[0]);
    if (IsWoven(kTo) || y % 2 == 1) {
      MovePairs<kFrom, kTo, kWeave, true>(from, to, pairs);
    } else {
      MovePairs<kFrom, kTo, kWeave, false>(from, to, pairs);
    }
    if (kWeave && source.width % 2 == 1) MoveLastPixel<kFrom, kTo>(from, to, source.width);
  }
}

// As much chroma as both frames hold. One of them is I420; a format without a chroma area moves
// nothing.
void MoveChroma(ConstFrameView source, FrameView destination);

}  // namespace vxcam::superphoto
