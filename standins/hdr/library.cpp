// Stands in for the device's HDR library: half the first frame and a quarter of each of the others.
#include "modules/hdr/device_libraries.h"
#include "standins/report.h"

VXCAM_DECLARE_FUNCTIONS(VXCAM_DEVICE_HDR_FUNCTIONS)

using vxcam::standin::Report;

namespace {

ashdr_version_t g_version = {{}, "stand-in"};

uint8_t* RowOf(const ashdr_image_t& image, int plane, int y) {
  return image.planes[plane] + ptrdiff_t{y} * image.pitches[plane];
}

}  // namespace

int hdrApiInit(void** engine, int) {
  const int status = Report("init");
  if (status == 0) *engine = &g_version;
  return status;
}

void hdrApiUninit(void** engine) {
  Report("uninit");
  *engine = nullptr;
}

void hdrApiGetHDRVersion(void*, const ashdr_version_t** version) { *version = &g_version; }
void hdrApiGetDenoiseVersion(void*, const ashdr_version_t** version) { *version = &g_version; }

int hdrApiParameterDetect(const ashdr_image_t* image, int, int, int, int*, ashdr_scratch_t*) {
  return Report("detect %dx%d", image->width, image->height);
}

int hdrApiProcess(void* engine, const ashdr_inputs_t* inputs, ashdr_image_t* output,
                  const ashdr_params_t* params) {
  if (!engine || inputs->count != 3) return -1;
  const auto& [hdr, denoise] = *params;
  Report("tone %d %d %d denoise %d %d %d %d calibration %c", hdr->tone_length, hdr->brightness,
         hdr->saturation, denoise->ring_noise, denoise->sharpness, denoise->color_denoise,
         denoise->luma_denoise, denoise->calibration[0]);
  for (int plane : {0, 1}) {
    for (int y = 0; y < output->height >> plane; ++y) {
      const auto in = [&](int i, int x) { return RowOf(inputs->images[i], plane, y)[x]; };
      for (int x = 0; x < output->width; ++x) {
        RowOf(*output, plane, y)[x] = (2 * in(0, x) + in(1, x) + in(2, x) + 2) / 4;
      }
    }
  }
  return 0;
}
