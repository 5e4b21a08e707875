// Stands in for the video refiner: the output is the centre of the current frame.
#include <cinttypes>
#include <new>

#include "modules/eis/refiner_library.h"
#include "standins/pixels.h"
#include "standins/report.h"

// Initialisation builds a Crop in the caller's buffer and keeps its address in the context, and
// each processed frame reads it back to cut the centre of the current picture into the output.
// Initialisation must therefore come before processing, and the buffer must last as long as frames
// are processed. The setters, start, finalize and the gyro data leave nothing but a report.
VXCAM_DECLARE_FUNCTIONS(VXCAM_REFINER_FUNCTIONS)

using namespace vxcam::standin;
using vxcam::refiner::Context;

namespace {

struct Crop {
  int width;
  int height;
};

}  // namespace

// The name is both pasted into the function's name and turned into the report's text: Mode with
// the value 3 defines setMode and reports "Mode 3".
#define SETTER(name) \
  void morpho_VideoRefiner_set##name(Context*, int value) { Report(#name " %d", value); }
SETTER(Mode)
SETTER(SpatialNRLevel)
SETTER(TemporalLumaNRLevel)
SETTER(TemporalChromaNRLevel)
SETTER(LumaEnhanceLevel)
SETTER(ChromaEnhanceLevel)
SETTER(FrameRate)
SETTER(FixLevel)
SETTER(MovingSubjectLevel)
SETTER(NoMovementLevel)
SETTER(FeaturelessLevel)
SETTER(DelayFrameNum)
SETTER(RollingShutterCoeff)
SETTER(ScanlineOrientation)
SETTER(ImageGyroTimeLag)

void morpho_VideoRefiner_setViewAngle(Context*, int kind, double degrees) {
  Report("ViewAngle %d %g", kind, degrees);
}

void morpho_VideoRefiner_setOutputImageSize(Context*, int width, int height) {
  Report("OutputImageSize %dx%d", width, height);
}

int morpho_VideoRefiner_getBufferSize(int, int, const char*, int, int, int, int) {
  return sizeof(Crop);
}

void morpho_VideoRefiner_initialize(Context* context, void* buffer, int, int width, int height,
                                    int crop_width, int crop_height, const char*, int motion,
                                    int accuracy) {
  Report("initialize %dx%d crop %dx%d motion %d accuracy %d", width, height, crop_width,
         crop_height, motion, accuracy);
  // Nothing is allocated, and a Crop needs no destruction, so the buffer stays the caller's to
  // free.
  context->state = new (buffer) Crop{crop_width, crop_height};
}

void morpho_VideoRefiner_start(Context*) { Report("start"); }
void morpho_VideoRefiner_finalize(Context*) { Report("finalize"); }

void morpho_VideoRefiner_updateGyroData(Context*, double* a, double* b, double* c,
                                        int64_t* times_us, int count) {
  for (int i = 0; i < count; ++i)
    Report("gyro %g %g %g at %" PRId64, a[i], b[i], c[i], times_us[i]);
}

void morpho_VideoRefiner_processEx(Context* context, morpho_ImageData* output,
                                   morpho_ImageData* current, morpho_ImageData* delayed1,
                                   morpho_ImageData* delayed2) {
  // An empty frame may have no first sample to report, so it leaves before the report, with the
  // output untouched.
  if (current->width == 0 || current->height == 0) return;
  Report("process %d after %d %d", current->luma[0], delayed1->luma[0], delayed2->luma[0]);
  const Crop& crop = *static_cast<Crop*>(context->state);
  for (int i : {0, 1}) {
    // Chroma has half the rows but as many bytes in each: a 1280 x 720 crop takes 1280 x 360
    // bytes, moved in pairs.
    ShowCentre(PlaneOf(*current, i), crop.width, crop.height >> i, PlaneOf(*output, i), 1 + i);
  }
}
