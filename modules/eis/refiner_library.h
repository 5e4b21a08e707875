// Our declarations of the device's video refiner.
#pragma once

#include "modules/function_list.h"
#include "modules/image_data.h"

namespace vxcam::refiner {

inline constexpr char kPath[] = "/system/lib/libmorpho_video_refiner.so";

// One pointer wide, and owned by the caller, who passes its address to each call but
// getBufferSize. Keep it at one address from initialize to finalize, and leave its content to the
// library.
struct Context {
  void* state;  // the library's
};

using Step = void(Context*);
using Setter = void(Context*, int value);

}  // namespace vxcam::refiner

// clang-format off
#define VXCAM_REFINER_FUNCTIONS(F) \
  F(morpho_VideoRefiner_getBufferSize, \
    int(int width, int height, const char* format, int motion, int accuracy, int mode, int zero)) \
  F(morpho_VideoRefiner_initialize, \
    void(vxcam::refiner::Context*, void* buffer, int size, int width, int height, int crop_width, \
         int crop_height, const char* format, int motion, int accuracy)) \
  F(morpho_VideoRefiner_setMode, vxcam::refiner::Setter) \
  F(morpho_VideoRefiner_setViewAngle, void(vxcam::refiner::Context*, int kind, double degrees)) \
  F(morpho_VideoRefiner_setSpatialNRLevel, vxcam::refiner::Setter) \
  F(morpho_VideoRefiner_setTemporalLumaNRLevel, vxcam::refiner::Setter) \
  F(morpho_VideoRefiner_setTemporalChromaNRLevel, vxcam::refiner::Setter) \
  F(morpho_VideoRefiner_setLumaEnhanceLevel, vxcam::refiner::Setter) \
  F(morpho_VideoRefiner_setChromaEnhanceLevel, vxcam::refiner::Setter) \
  F(morpho_VideoRefiner_setFrameRate, vxcam::refiner::Setter) \
  F(morpho_VideoRefiner_setFixLevel, vxcam::refiner::Setter) \
  F(morpho_VideoRefiner_setMovingSubjectLevel, vxcam::refiner::Setter) \
  F(morpho_VideoRefiner_setNoMovementLevel, vxcam::refiner::Setter) \
  F(morpho_VideoRefiner_setFeaturelessLevel, vxcam::refiner::Setter) \
  F(morpho_VideoRefiner_setDelayFrameNum, vxcam::refiner::Setter) \
  F(morpho_VideoRefiner_setRollingShutterCoeff, vxcam::refiner::Setter) \
  F(morpho_VideoRefiner_setScanlineOrientation, vxcam::refiner::Setter) \
  F(morpho_VideoRefiner_setOutputImageSize, void(vxcam::refiner::Context*, int width, int height)) \
  F(morpho_VideoRefiner_setImageGyroTimeLag, vxcam::refiner::Setter) \
  F(morpho_VideoRefiner_start, vxcam::refiner::Step) \
  F(morpho_VideoRefiner_updateGyroData, \
    void(vxcam::refiner::Context*, double* a, double* b, double* c, int64_t* times_us, int count)) \
  F(morpho_VideoRefiner_processEx, \
    void(vxcam::refiner::Context*, morpho_ImageData* output, morpho_ImageData* current, \
         morpho_ImageData* delayed1, morpho_ImageData* delayed2)) \
  F(morpho_VideoRefiner_finalize, vxcam::refiner::Step)
// clang-format on
