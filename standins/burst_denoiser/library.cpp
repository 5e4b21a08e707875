// Stands in for the burst denoiser: the result is the mean of the frames, which are not aligned.
#include <new>

#include "modules/still_denoise/denoiser_library.h"
#include "standins/pixels.h"
#include "standins/report.h"

VXCAM_DECLARE_FUNCTIONS(VXCAM_DENOISER_FUNCTIONS)

using namespace vxcam::standin;
using vxcam::denoiser::Context;

namespace {

struct Burst {
  morpho_ImageData* output;
  morpho_ImageData* images[16];
  int count;
};

Burst& BurstOf(Context* context) { return *static_cast<Burst*>(context->state); }

void Average(const Burst& burst, int plane) {
  const vxcam::Plane output = PlaneOf(*burst.output, plane);
  for (int y = 0; y < output.height; ++y) {
    for (int x = 0; x < output.width; ++x) {
      int sum = burst.count / 2;
      for (int i = 0; i < burst.count; ++i) sum += PlaneOf(*burst.images[i], plane).At(x, y);
      output.At(x, y) = sum / burst.count;
    }
  }
}

}  // namespace

#define SETTER(name) \
  int morpho_ImageStabilizer4_set##name(Context*, int value) { return Report(#name " %d", value); }
SETTER(NumberOfMergeImages)
SETTER(ObjBlurCorrectionLevel)
SETTER(LumaNoiseReductionLevel)
SETTER(ChromaNoiseReductionLevel)
SETTER(ChromaNoiseReductionTimes)
SETTER(Gain)
SETTER(Gamma)
SETTER(SharpnessEnhanceLevel)

const char* morpho_ImageStabilizer4_getVersion() { return "stand-in"; }
int morpho_ImageStabilizer4_getBufferSize(int, int, int, const char*) { return sizeof(Burst); }
int morpho_ImageStabilizer4_setImageFormat(Context*, const char* name) {
  return Report("%s", name);
}
int morpho_ImageStabilizer4_setInternalBuffers(Context*, void*, void*) { return 0; }
int morpho_ImageStabilizer4_reset(Context*) { return Report("reset"); }
int morpho_ImageStabilizer4_finalize(Context*) { return Report("finalize"); }

int morpho_ImageStabilizer4_initialize(Context* context, void* buffer, int, int width, int height) {
  context->state = new (buffer) Burst();
  return Report("initialize %dx%d", width, height);
}

int morpho_ImageStabilizer4_startEx(Context* context, morpho_ImageData* output, int images) {
  BurstOf(context).output = output;
  return Report("start %d", images);
}

int morpho_ImageStabilizer4_addImageEx(Context* context, morpho_ImageData* image) {
  Burst& burst = BurstOf(context);
  if (const int status = Report("add")) return status;
  if (image->width != burst.output->width || image->height != burst.output->height ||
      burst.count == std::ssize(burst.images)) {
    return -1;
  }
  burst.images[burst.count++] = image;
  return 0;
}

int morpho_ImageStabilizer4_getResult(Context* context) {
  if (const int status = Report("result")) return status;
  if (BurstOf(context).count == 0) return -1;
  for (int plane : {0, 1}) Average(BurstOf(context), plane);
  return 0;
}
