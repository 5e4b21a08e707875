// The pairings of layout and colour rule that the library offers.

#include "engines/superphoto/formats/colour_converter.h"
#include "engines/superphoto/runtime/records.h"
#include "vxcam/superphoto_rgb.h"

using namespace vxcam::superphoto;

void NV21FromRGBA(uint8_t* frame, const uint8_t* pixels, int width, int height, int stride) {
  RgbToFrame<kNv21, kRgba, kToLimitedYcc>(frame, pixels, width, height, stride);
}

// kBgrx serves for BGRA as well, because the fourth byte is not read on the way to a frame.
void NV12FromBGRA(uint8_t* frame, const uint8_t* pixels, int width, int height, int stride) {
  RgbToFrame<kNv12, kBgrx, kToLimitedYcc>(frame, pixels, width, height, stride);
}

void NV21FromBGR(uint8_t* frame, const uint8_t* pixels, int width, int height, int stride) {
  RgbToFrame<kNv21, kBgr, kToLimitedYcc>(frame, pixels, width, height, stride);
}

// Of the NV21 writers here this one alone uses kToFullYcc, the counterpart of the kFromFullYcc in
// RGBFromNV21. Changing the rule on one side only would shift the colours of a round trip.
void NV21FromRGB(uint8_t* frame, const uint8_t* pixels, int width, int height, int stride) {
  RgbToFrame<kNv21, kRgb, kToFullYcc>(frame, pixels, width, height, stride);
}

void NV12FromRGBA(uint8_t* frame, const uint8_t* pixels, int width, int height, int stride) {
  RgbToFrame<kNv12, kRgba, ToFullYccInDouble>(frame, pixels, width, height, stride);
}

void YV12FromRGB(uint8_t* frame, const uint8_t* pixels, int width, int height) {
  // A stride of 0 stands for packed rows, as RgbToFrame raises it to 3 * width.
  RgbToFrame<kYv12, kRgb, kToLimitedYcc>(frame, pixels, width, height, 0);
}

// In this direction the stride is used as given: 0 would put every row on top of the first.
void RGBFromNV21(const uint8_t* frame, uint8_t* pixels, int width, int height, int stride) {
  FrameToRgb<kNv21, kRgb, kFromFullYcc>(frame, pixels, width, height, stride);
}

void BGRFromNV21(const uint8_t* frame, uint8_t* pixels, int width, int height, int stride) {
  FrameToRgb<kNv21, kBgr, kFromFullYcc>(frame, pixels, width, height, stride);
}

void BGRFromNV12(const uint8_t* frame, uint8_t* pixels, int width, int height, int stride) {
  FrameToRgb<kNv12, kBgr, kFromFullYcc>(frame, pixels, width, height, stride);
}

// Leaves the fourth byte of each pixel as it was, while RGBAFromNV21 sets it to 255.
void BGRXFromNV12(const uint8_t* frame, uint8_t* pixels, int width, int height, int stride) {
  FrameToRgb<kNv12, kBgrx, kFromFullYcc>(frame, pixels, width, height, stride);
}

void RGBAFromNV21(const uint8_t* frame, uint8_t* pixels, int width, int height, int stride) {
  FrameToRgb<kNv21, kRgba, kFromFullYcc>(frame, pixels, width, height, stride);
}

void RGBXFromNV12(const uint8_t* frame, uint8_t* pixels, int width, int height, int stride) {
  FrameToRgb<kNv12, kRgbx, FromFullYccInDouble>(frame, pixels, width, height, stride);
}

void vdConvertRGBImageToYUV(const _VDRGBImage* rgb, _VDYUVImage* frame) {
  if (!HasData(rgb) || !frame) return;
  // The size is the RGB image's, so the frame needs room for a 4:2:0 picture of that size. A null
  // frame->data is caught in RgbToFrame.
  YV12FromRGB(frame->data, static_cast<const uint8_t*>(rgb->data), rgb->width, rgb->height);
}

void vdConvertYUVImageToRGB(const _VDYUVImage* frame, _VDRGBImage* rgb) {
  if (!HasData(rgb) || !frame) return;
  // The packed stride is spelled out because FrameToRgb has no default for it.
  FrameToRgb<kYv12, kRgb, kFromLimitedYcc>(frame->data, static_cast<uint8_t*>(rgb->data),
                                           rgb->width, rgb->height, kRgb.bytes * rgb->width);
}
