// The frame descriptor that host, service and modules pass around.
#pragma once

#include "vxcam/export.h"

VXCAM_BEGIN_C

// Row r starts at base + offset + r * stride.
typedef struct camera_plane_t {
  uint8_t* base;
  uint32_t offset;
  uint32_t stride;     // bytes from one row to the next
  uint32_t scanlines;  // rows allocated
  uint32_t width;      // bytes of a row that hold the picture
  uint32_t height;     // rows that hold the picture
  // stride * scanlines. Nothing checks it, so nothing reads it: a device library that is told a
  // plane's size is given stride * scanlines instead.
  uint32_t size;
} camera_plane_t;

// YUV 4:2:0. It describes pixels and never owns them.
//
// A frame fits its buffer when each plane has a base, a width within its stride, a height within
// its scanlines and offset + stride * scanlines within total_size, and the chroma's rows of pairs
// cover the picture, its width rounded down to even and height / 2 rows, and lie on no byte of the
// luma's picture: they may lie in the padding of its rows, between its pictured bytes. The service
// and every module refuse a frame that does not fit, one that is to receive a result as much as one
// to be read, and read and write none of it: the event fails as for any bad record, and a frame
// sent with a callback still gets it, as dropped where the callback can say so. The jpeg module
// alone drops such a request without a callback (jpeg_module.h).
//
// Of an odd width W, rows of pairs that hold the last pair whole are W + 1 bytes: the last lies
// past the luma's width, and where the luma's stride is W, past its stride. A reader that lays a
// frame out anew at the luma's stride, as the service does its copies and outputs, keeps each row
// of pairs up to the luma's width, half of that pair, whatever the luma's stride, so that the
// result is one; one that reads the frame where it lies may take the whole pair.
//
// A frame that receives a result gets every row of both planes as it declares them. Where its
// chroma declares a row for the odd last row of an odd height, which has no pairs of its own, that
// row is the last row of pairs again; where its rows of pairs are wider than the pairs that the
// result has (of an odd width, the last pair whole, or half of it), they end in the pair before
// again.
typedef struct camera_image_t {
  camera_plane_t planes[2];  // luma, then half as many rows of Cr Cb pairs
  void* buffer;              // the allocation or handle that owns the pixels
  // Bytes of both planes. Each plane is checked against it from its own base; the service sizes
  // what it makes from a frame by its layout, so planes in blocks of their own may count the
  // larger block alone.
  uint32_t total_size;
  uint32_t extra;  // carried through by copies; ends the names of dump files
} camera_image_t;
VXCAM_ASSERT_ABI32(sizeof(camera_image_t) == 68);

VXCAM_END_C
