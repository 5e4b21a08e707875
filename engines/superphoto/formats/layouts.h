// Whole frames between NV21, in which the engine works, and the other layouts.
//
// Frames have no padding and must not overlap; they are laid out as FrameBytes counts. Bytes are
// only moved: 4:2:2 chroma is thinned by keeping the odd rows, and 4:2:0 chroma is stretched by
// repeating each row. A frame below 2 x 2 converts nothing. Every byte of the destination is
// written: at an odd width the last pixel of a YUYV or UYVY row takes the U of the pair before it,
// and the chroma that no pair fills becomes 128, as vdCompleteChroma writes it.
#pragma once

#include <cstdint>

namespace vxcam::superphoto {

using LayoutConverter = void(const uint8_t* source, uint8_t* destination, int width, int height,
                             int threads);

LayoutConverter YUVNV21FromYUYVParallel;
LayoutConverter YUVNV21FromUYVYParallel;
LayoutConverter YUVNV21FromYUV420pParallel;

LayoutConverter YUYVFromYUVNV21Parallel;
LayoutConverter UYVYFromYUVNV21Parallel;
LayoutConverter YUV420PFromYUVNV21Parallel;

}  // namespace vxcam::superphoto
