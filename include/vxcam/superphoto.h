// The SuperPhoto engine: a handheld burst in, one clean, sharp picture out.
//
// Initialise, add the frames and the output buffer, process, release. One thread at a time may
// call an engine; the calls return when their work is done. A result of 0 is success, and 1 is
// misuse or a lack of memory alike: a caller cannot tell the two apart.
#pragma once

#include "vxcam/superphoto_image.h"

VXCAM_BEGIN_C

typedef struct _VDSuperPhotoEngine _VDSuperPhotoEngine;

// Any mode but VD_MODE_CROP is taken as VD_MODE_FULL_FRAME.
enum {
  // The whole frame, `zoom` times as large, or at the given output size if that is no smaller than
  // the frames on either side. Odd sizes are rounded down.
  VD_MODE_FULL_FRAME = 0,
  // The middle 1 / `zoom` of the frame, at the given output size on the same condition, or else at
  // the frames' own.
  VD_MODE_CROP = 1,
};

// `format` is a VDImageFormat. A frame has `extraBytesPerRow` after each row (samples for Bayer
// frames) and `extraRows` between luma and chroma; YUYV and UYVY frames have neither. A zoom below
// 1 counts as 1, and 0 cores as 4. What is read of each frame, the whole frame or in crop mode the
// crop and its margin, must be at least 4 pixels on a side, 16 for Bayer frames; a smaller one is
// refused, and the log says so. On failure `*engine` is null.
VXCAM_EXPORT int VDInitializeSuperPhotoWithCores(int nFrames, int format, int width, int height,
                                                 int extraRows, int extraBytesPerRow, int mode,
                                                 float zoom, int outWidth, int outHeight, int cores,
                                                 _VDSuperPhotoEngine** engine);
VXCAM_EXPORT int VDInitializeSuperPhoto(int nFrames, int format, int width, int height,
                                        int extraRows, int extraBytesPerRow, int mode, float zoom,
                                        int outWidth, int outHeight, _VDSuperPhotoEngine** engine);

// The size that the output will have, or -1 for a null engine.
VXCAM_EXPORT int VDSuperPhoto_GetOuputWidth(const _VDSuperPhotoEngine* engine);
VXCAM_EXPORT int VDSuperPhoto_GetOuputHeight(const _VDSuperPhotoEngine* engine);

// `frame` is the first byte of one frame's pixels, laid out as the engine was initialised for. With
// S = width + extraBytesPerRow: `height` rows of S bytes of luma, `extraRows` more such rows, then
// the chroma, which for NV21 and NV12 is height / 2 rows of S bytes of pairs, for 422SP height such
// rows, and for I420 a U plane and then a V plane, each a quarter as large as all the rows before
// them, in rows of S / 2 bytes. YUYV and UYVY frames are `height` rows of 2 x width bytes; Bayer
// frames are `height` rows of S 16-bit samples. In crop mode only the middle is read.
//
// Halves and quarters are rounded down. Of an odd size, the last column and row have no chroma of
// their own and take that of the ones before: a plane or row of chroma holds width / 2 by height /
// 2 samples, and what follows them is padding, which is not read. So an unpadded I420 frame of 65 x
// 63 is 4,095 bytes of luma and two planes of 1,023 bytes, 6,141 in all, each plane 31 rows of 32
// samples and 31 bytes of padding; a YUYV row of 5 pixels is Y U Y V Y U Y V Y U (UYVY: U Y first).
//
// Up to nFrames times. The frame is not copied but REARRANGED IN PLACE: leave it alone until
// processing has ended; afterwards it no longer holds that layout. A frame whose buffer shares a
// byte with one added before is refused, and takes no place.
VXCAM_EXPORT int VDSuperPhoto_AddFrame(void* frame, _VDSuperPhotoEngine* engine);

// Room for a picture of the output size, in the frames' format, without padding: laid out as a
// frame of that size, whose every byte is written. Chroma padding becomes 128; the U of the last
// pixel of an odd YUYV or UYVY row is that of the pixel before it, and the last row of an odd 422SP
// picture repeats the one above. Any pointer is taken, null as well; VDSuperPhoto_Process refuses
// to run without a buffer.
VXCAM_EXPORT int VDSuperPhoto_AddOutputBuffer(void* output, _VDSuperPhotoEngine* engine);

// Merges up to five of the sharpest YUV frames. The picture is what all of them show of the
// sharpest one, less at least three rows and columns, scaled to the output by one factor for both
// sides: the side that keeps the smaller share sets it, and the other loses as large a share.
// Values out of range are replaced:
//
//   lumaDenoise       0 ... 10, else 3
//   chromaDenoise     0 ... 10, else 5
//   sharpenAmount     0 ... 15, else the nearer end
//   toneMapLevel      0 (off) ... 10; 5 above and 0 below
//   iso               1 ... 16000, else unknown. When known it overrides the first three values.
//   noiseLevel        above 0, up to 100, else unknown
//   curveLevel        0 (off) ... 10, else 5: how far the merge stretches the brightness
//   curveParamA       0 ... 10, else 5: the range of that curve's gamma
//   curveParamB       0 ... 10, else 5: the saturation that curve and tone mapping add
//   ghostSensitivity  0 ... 100, else 60: how readily moving things are left out
VXCAM_EXPORT int VDSuperPhoto_Process(int lumaDenoise, int chromaDenoise, int sharpenAmount,
                                      int toneMapLevel, int iso, float noiseLevel, int curveLevel,
                                      int curveParamA, int curveParamB, int ghostSensitivity,
                                      _VDSuperPhotoEngine* engine);

// In place of the output buffer and VDSuperPhoto_Process, for an engine of Bayer frames whose quads
// are G R / B G: stacks the first nFrames onto number refIndex; of more than ten, the ten around
// it. `output` has 16-bit samples and any even size; one that shares a byte with a frame's buffer
// is refused. It receives the frames' common area, less a border of 5 pixels,
// scaled to its size: not pixel for pixel the reference.
VXCAM_EXPORT int VDSuperPhoto_ApplyBayerStacking(int nFrames, int refIndex, _VDBayerImage* output,
                                                 _VDSuperPhotoEngine* engine);

// Frees the engine, but none of the caller's buffers, and clears the handle.
VXCAM_EXPORT int VDReleaseSuperPhoto(_VDSuperPhotoEngine** engine);

// A constant text. Any thread.
VXCAM_EXPORT const char* VDSuperPhoto_GetVersion(void);

// How dark an unpadded luma plane is against the level `reference`: from 0 (brighter, or nothing to
// measure) to 10 (a hundredth of it or less). Any thread.
VXCAM_EXPORT int VDSuperPhoto_GetLowLightSceneValue(int reference, const uint8_t* luma, int width,
                                                    int height);

// Takes the motions of the run in progress from luma pixels to chroma pixels. Motions last only as
// long as their run, so between runs there is nothing to scale. On the thread of the run.
VXCAM_EXPORT void vdScaleGridTranslations(_VDSuperPhotoEngine* engine);

// The ISO, 200 to 2000, at which frames would differ by this many levels once aligned. Any thread.
VXCAM_EXPORT int vdResidualToIsoSteep(float residual);

// Straight lines between n values at rising knots, level beyond the ends. Any thread.
VXCAM_EXPORT float vdInterpolateTable(const int* knots, const int* values, int n, int x);

VXCAM_END_C
