/*
 * Converts whole YUV frames between layouts by moving bytes. Every entry point ends in Convert,
 * which lays a view over each buffer, lets MoveRows handle ranges of rows on the requested number
 * of threads, and then completes the chroma where the target has a chroma area. The pair of
 * layouts is fixed at compile time, so each pair has its own instance of the row mover. The
 * functions without a thread count run the same code with one thread.
 */
#include "engines/superphoto/formats/layouts.h"

#include "engines/superphoto/formats/byte_mover.h"
#include "engines/superphoto/formats/chroma_write_back.h"
#include "vxcam/superphoto_yuv.h"

namespace vxcam::superphoto {
namespace {

template <int kFrom, int kTo>
void Convert(const uint8_t* source, uint8_t* destination, int width, int height, int threads) {
  // A refused call reports nothing and leaves the destination untouched.
  if (!source || !destination || width < 2 || height < 2) return;
  const auto from = ConstFrameView::Of(kFrom, source, width, height);
  const auto to = FrameView::Of(kTo, destination, width, height);
  ForEachRange(height, threads, [&](Range rows) { MoveRows<kFrom, kTo>(from, to, rows); });
  // This must follow the loop over the rows, since it finishes the chroma area that they filled.
  // Woven targets have no such area and skip it.
  if constexpr (HasChromaArea(kTo)) vdCompleteChroma({kTo, width, height, 0, 0, destination}, 0, 0);
}

}  // namespace

void YUVNV21FromYUYVParallel(const uint8_t* in, uint8_t* out, int width, int height, int threads) {
  Convert<VD_YUV_YUYV, VD_YUV_NV21>(in, out, width, height, threads);
}

void YUVNV21FromUYVYParallel(const uint8_t* in, uint8_t* out, int width, int height, int threads) {
  Convert<VD_YUV_UYVY, VD_YUV_NV21>(in, out, width, height, threads);
}

void YUVNV21FromYUV420pParallel(const uint8_t* in, uint8_t* out, int width, int height,
                                int threads) {
  Convert<VD_YUV_I420, VD_YUV_NV21>(in, out, width, height, threads);
}

void YUYVFromYUVNV21Parallel(const uint8_t* in, uint8_t* out, int width, int height, int threads) {
  Convert<VD_YUV_NV21, VD_YUV_YUYV>(in, out, width, height, threads);
}

void UYVYFromYUVNV21Parallel(const uint8_t* in, uint8_t* out, int width, int height, int threads) {
  Convert<VD_YUV_NV21, VD_YUV_UYVY>(in, out, width, height, threads);
}

void YUV420PFromYUVNV21Parallel(const uint8_t* in, uint8_t* out, int width, int height,
                                int threads) {
  Convert<VD_YUV_NV21, VD_YUV_I420>(in, out, width, height, threads);
}

}  // namespace vxcam::superphoto

using namespace vxcam::superphoto;

void YUYVFromNV21(const uint8_t* source, uint8_t* destination, int width, int height) {
  YUYVFromYUVNV21Parallel(source, destination, width, height, 1);
}

void NV21FromYUYV(const uint8_t* source, uint8_t* destination, int width, int height) {
  YUVNV21FromYUYVParallel(source, destination, width, height, 1);
}

// Both formats are the U-first pair with the components' names exchanged.
void NV21FromYV12(const uint8_t* source, uint8_t* destination, int width, int height) {
  // YV12 stores V first, so reading it as I420 takes V for U. Writing NV12 puts that component
  // first in each pair, which gives V before U, as NV21 has it.
  Convert<VD_YUV_I420, VD_YUV_NV12>(source, destination, width, height, 1);
}

void vdToPlanarYUV420(const uint8_t* source, uint8_t* destination, int width, int height) {
  YUV420PFromYUVNV21Parallel(source, destination, width, height, 1);
}
