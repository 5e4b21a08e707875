// Stands in for the video face-beautification engine: it softens the luma, and finds one face in a
// picture whose centre has the colour of skin.
#include <new>

#include "modules/vfb/vfb_library.h"
#include "standins/pixels.h"
#include "standins/report.h"

namespace {

using namespace vxcam::standin;

// The caller gets an Engine through its base, which holds the table of operations, and Self turns
// the base pointer back into the state. SetParameters leaves the smoothing that Process applies,
// and Detect leaves the face count that GetFaces hands out, so each has to run before its reader.
// Creation and detection also return the status that the report gives.
struct Engine : VfbEngine {
  int smoothing = 0;
  uint32_t faces = 0;
};

Engine* Self(VfbEngine* engine) { return static_cast<Engine*>(engine); }

void Destroy(VfbEngine* engine) {
  Report("destroy");
  delete Self(engine);
}

void SetParameters(VfbEngine* engine, const vfb_params_t* params) {
  const vfb_face_params_t face = params->face ? *params->face : vfb_face_params_t{};
  Report("set picture %d %d face %d %d", params->smoothing, params->toning, face.smoothing,
         face.toning);
  // The stronger of the two wins, so 20 for the picture and 50 for the face give 50.
  Self(engine)->smoothing = std::max(params->smoothing, face.smoothing);
}

bool HasSkinAtCentre(const FbImage& image) {
  const FbImagePlane& chroma = image.planes[1];
  if (!chroma.data || image.width < 2 || image.height < 2) return false;
  // Dividing before doubling keeps the offset on the first byte of a pair: a width of 642 gives
  // 320, not 321.
  const uint8_t* pair = chroma.data + image.height / 4 * chroma.stride + image.width / 4 * 2;
  // NV21 puts V first; every other format is read as U first.
  const int v_first = image.format == kFbFormatNv21;
  const int u = pair[v_first], v = pair[1 - v_first];
  return u >= 100 && u <= 120 && v >= 145 && v <= 165;
}

int Detect(VfbEngine* engine, uint32_t number, const FbImage* image, int) {
  Self(engine)->faces = HasSkinAtCentre(*image);
  return Report("detect %d", number);
}

void Process(VfbEngine* engine, uint32_t number, const FbImage* image, int, int) {
  Report("process %d %x", number, image->format);
  const FbImagePlane& luma = image->planes[0];
  if (luma.data)
    Soften({luma.data, image->width, image->height, luma.stride}, Self(engine)->smoothing);
}

int GetFaces(VfbEngine* engine, VfbFaceList* list) {
  // The count goes in as the caller's limit and comes out as the faces found, so a limit of 0
  // stays 0.
  list->count = std::min(list->count, Self(engine)->faces);
  return 0;
}

constexpr VfbEngineOps kOps = {Destroy, SetParameters, Detect, Process, GetFaces};

}  // namespace

int VfbEngineCreate(uint32_t width, uint32_t height, GT_FMT format, uint32_t flags,
                    VfbEngine** engine) {
  if (const int status = Report("create %dx%d %x flags %d", width, height, format, flags))
    return status;
  *engine = format ? new (std::nothrow) Engine{{&kOps}} : nullptr;
  return *engine ? 0 : -1;
}
