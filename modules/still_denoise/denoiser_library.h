// Our declarations of the device's burst denoiser.
#pragma once

#include "modules/function_list.h"
#include "modules/image_data.h"

namespace vxcam::denoiser {

// Declares the burst denoiser's functions as one list of names and signatures, which the denoise
// module expands to define the pointers and again to load them from this path. A pointer may be
// called only after that load has succeeded. The module asks for the buffer size, initializes a
// context, applies the setters and hands over two scratch buffers. It then starts with the output
// image, adds each frame, fetches the result, resets and finalizes.
inline constexpr char kPath[] = "/system/lib/libmorpho_image_stab4.so";

// The caller owns this and passes its address to every call but the first two. The module zeroes
// it before initialize and keeps it alive until the last call.
struct Context {
  void* state;  // the library's
};

// The functions return 0 on success, but for the first two.
using Step = int(Context*);
using Setter = int(Context*, int value);

}  // namespace vxcam::denoiser

// The result is in the output image by the time getResult returns.
// clang-format off
#define VXCAM_DENOISER_FUNCTIONS(F) \
  F(morpho_ImageStabilizer4_getVersion, const char*()) \
  F(morpho_ImageStabilizer4_getBufferSize, \
    int(int width, int height, int images, const char* format)) \
  F(morpho_ImageStabilizer4_initialize, \
    int(vxcam::denoiser::Context*, void* buffer, int size, int width, int height)) \
  F(morpho_ImageStabilizer4_finalize, vxcam::denoiser::Step) \
  F(morpho_ImageStabilizer4_startEx, \
    int(vxcam::denoiser::Context*, morpho_ImageData* output, int images)) \
  F(morpho_ImageStabilizer4_addImageEx, int(vxcam::denoiser::Context*, morpho_ImageData* image)) \
  F(morpho_ImageStabilizer4_getResult, vxcam::denoiser::Step) \
  F(morpho_ImageStabilizer4_reset, vxcam::denoiser::Step) \
  F(morpho_ImageStabilizer4_setNumberOfMergeImages, vxcam::denoiser::Setter) \
  F(morpho_ImageStabilizer4_setImageFormat, int(vxcam::denoiser::Context*, const char* format)) \
  F(morpho_ImageStabilizer4_setObjBlurCorrectionLevel, vxcam::denoiser::Setter) \
  F(morpho_ImageStabilizer4_setLumaNoiseReductionLevel, vxcam::denoiser::Setter) \
  F(morpho_ImageStabilizer4_setChromaNoiseReductionLevel, vxcam::denoiser::Setter) \
  F(morpho_ImageStabilizer4_setChromaNoiseReductionTimes, vxcam::denoiser::Setter) \
  F(morpho_ImageStabilizer4_setGain, vxcam::denoiser::Setter) \
  F(morpho_ImageStabilizer4_setGamma, vxcam::denoiser::Setter) \
  F(morpho_ImageStabilizer4_setSharpnessEnhanceLevel, vxcam::denoiser::Setter) \
  F(morpho_ImageStabilizer4_setInternalBuffers, \
    int(vxcam::denoiser::Context*, void* first, void* second))
// clang-format on
