// The engine's C interface.
#include "engines/superphoto/core/bayer_pipeline.h"
#include "engines/superphoto/core/framing.h"
#include "engines/superphoto/core/intake.h"
#include "engines/superphoto/core/pipeline.h"
#include "engines/superphoto/runtime/log.h"
#include "vxcam/superphoto.h"
#include "vxcam/superphoto_blocks.h"

using namespace vxcam;
using namespace vxcam::superphoto;

namespace {

constexpr int kDefaultCores = 4;

// The C convention is 0 for success and 1 for failure. Pointers are passed here too and count as
// success when they are not null.
constexpr int StatusOf(bool succeeded) { return succeeded ? 0 : 1; }

}  // namespace

int VDInitializeSuperPhotoWithCores(int nFrames, int format, int width, int height, int extraRows,
                                    int extraBytesPerRow, int mode, float zoom, int outWidth,
                                    int outHeight, int cores, _VDSuperPhotoEngine** engine) {
  if (!engine) return 1;
  // A core count of 0 asks for the default of 4, and a negative one becomes 1; 6 stays 6.
  const JobSetup setup = {.capacity = nFrames,
                          .format = format,
                          .input = {width, height},
                          .extraRows = extraRows,
                          .extraBytesPerRow = extraBytesPerRow,
                          .mode = mode,
                          .zoom = zoom,
                          .output = {outWidth, outHeight},
                          .threads = cores == 0 ? kDefaultCores : std::max(cores, 1)};
  VX_LOGI("SP: %s (%d cores)\n", VDSuperPhoto_GetVersion(), setup.threads);
  VX_LOGI("Base: %s", VDGetBaseLibraryVersion());
  *engine = CreateEngine(setup).release();
  // The handle is written on failure too, as null. On success the caller owns the engine and gives
  // it back through VDReleaseSuperPhoto.
  return StatusOf(*engine);
}

int VDInitializeSuperPhoto(int nFrames, int format, int width, int height, int extraRows,
                           int extraBytesPerRow, int mode, float zoom, int outWidth, int outHeight,
                           _VDSuperPhotoEngine** engine) {
  return VDInitializeSuperPhotoWithCores(nFrames, format, width, height, extraRows,
                                         extraBytesPerRow, mode, zoom, outWidth, outHeight,
                                         kDefaultCores, engine);
}

// The size is planned when the engine is created, so it can be asked for before any frame is
// added. Without an engine the answer is -1.
int VDSuperPhoto_GetOuputWidth(const _VDSuperPhotoEngine* engine) {
  return engine ? engine->geometry.output.width : -1;
}

int VDSuperPhoto_GetOuputHeight(const _VDSuperPhotoEngine* engine) {
  return engine ? engine->geometry.output.height : -1;
}

int VDSuperPhoto_AddFrame(void* frame, _VDSuperPhotoEngine* engine) {
  // The checks run left to right, so AddFrame is reached only with a frame and an engine.
  return StatusOf(frame && engine && AddFrame(*engine, static_cast<uint8_t*>(frame)));
}

int VDSuperPhoto_AddOutputBuffer(void* output, _VDSuperPhotoEngine* engine) {
  // Only the pointer is stored, so the buffer has to stay alive for as long as the engine may use
  // it. A later call replaces it.
  if (engine) engine->output = static_cast<uint8_t*>(output);
  return StatusOf(engine);
}

int VDSuperPhoto_Process(int lumaDenoise, int chromaDenoise, int sharpenAmount, int toneMapLevel,
                         int iso, float noiseLevel, int curveLevel, int curveParamA,
                         int curveParamB, int ghostSensitivity, _VDSuperPhotoEngine* engine) {
  if (!engine) return 1;
  // The status is kept as well as returned, because vdGetOutputBuffer hands out a null picture
  // while it is not 0. It starts at 1, so there is no picture before the first run either.
  engine->resultCode = StatusOf(
      Process(*engine, {lumaDenoise, chromaDenoise, sharpenAmount, toneMapLevel, iso, noiseLevel,
                        curveLevel, curveParamA, curveParamB, ghostSensitivity}));
  return engine->resultCode;
}

int VDSuperPhoto_ApplyBayerStacking(int nFrames, int refIndex, _VDBayerImage* output,
                                    _VDSuperPhotoEngine* engine) {
  return StatusOf(engine && StackMosaics(*engine, nFrames, refIndex, MosaicOf(output)));
}

void vdScaleGridTranslations(_VDSuperPhotoEngine* engine) {
  // The burst pointer is set only while a run lasts; at other times the call does nothing. The
  // argument is a Burst, which selects the overload from framing.h.
  if (engine && engine->burst) vdScaleGridTranslations(*engine->burst);
}

int VDReleaseSuperPhoto(_VDSuperPhotoEngine** engine) {
  if (!engine || !*engine) return 1;
  // The caller's handle is cleared before the engine is destroyed, so a second release through it
  // returns 1. The heap is the one that CreateEngine allocated from.
  HeapDeleter{SystemHeap()}(std::exchange(*engine, nullptr));
  return 0;
}

const char* VDSuperPhoto_GetVersion() { return "Version: 1.2.1, Build date: Oct 12 2017 12:21:00"; }
