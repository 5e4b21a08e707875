/*
 * Picks one compiled chroma mover for a pair of formats, then runs it over the rows and pairs that
 * both frames have.
 */
#include "engines/superphoto/formats/byte_mover.h"

namespace vxcam::superphoto {
namespace {

using PairMover = void (*)(FrameRows<const uint8_t>, FrameRows<uint8_t>, int);

template <int kFrom, int kTo>
constexpr PairMover kChromaMover = MovePairs<kFrom, kTo, false, true>;

PairMover ChooseChromaMover(int from, int to) {
  if (from == VD_YUV_NV21) return kChromaMover<VD_YUV_NV21, VD_YUV_I420>;
  if (to == VD_YUV_NV21) return kChromaMover<VD_YUV_I420, VD_YUV_NV21>;
  // A 4:2:2 semi-planar row is an NV12 row.
  if (from != VD_YUV_I420) return kChromaMover<VD_YUV_NV12, VD_YUV_I420>;
  if (to != VD_YUV_I420) return kChromaMover<VD_YUV_I420, VD_YUV_NV12>;
  return kChromaMover<VD_YUV_I420, VD_YUV_I420>;
}

}  // namespace

void MoveChroma(ConstFrameView source, FrameView destination) {
  if (!HasChromaArea(source.format) || !HasChromaArea(destination.format)) return;
  const PairMover move = ChooseChromaMover(source.format, destination.format);
  const int pairs = std::min(source.width, destination.width) / 2;
  const int height = std::min(source.height, destination.height);
  // In 4:2:0 two luma rows share a chroma row, so visiting the odd ones moves each chroma row
  // once: a height of 5 gives y = 1 and 3, and the unpaired last row adds nothing.
  for (int y = 1; y < height; y += 2) move(source.Rows(y), destination.Rows(y), pairs);
}

}  // namespace vxcam::superphoto
