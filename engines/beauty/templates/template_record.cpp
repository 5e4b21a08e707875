/*
 * Makes a stored left-eye picture and its mesh ready for either eye; the three public setups
 * differ only in list, canvas and treatment of the index.
 */
#include "engines/beauty/templates/template_record.h"

#include "engines/beauty/templates/canvas.h"

namespace vxcam::beauty {
namespace {

FbStatus SetUp(FbHeap* heap, const FbTemplateList& list, int index, const Canvas& canvas, Eye eye,
               FbTemplateRecord& record) {
  // Without this reset, a record in use would make FbTemplateLoad return kFbNothingDone.
  record = {};
  if (const FbStatus status = FbTemplateLoad(heap, list, index, record.picture)) return status;
  const Plane opacity = record.picture.opacity;
  // Reverses each row in place, since the stored pictures show the left eye.
  if (eye == Eye::kRight) {
    for (int y = 0; y < opacity.height; ++y) {
      std::reverse(opacity.Row(y), opacity.Row(y) + opacity.width);
    }
  }
  record.points = ContoursOf(canvas);
  PlaceMeshOnTemplate(canvas.mesh, eye, opacity.width, opacity.height, record.points);
  record.mesh = MeshOf(canvas.mesh, eye);
  return kFbOk;
}

// In a list of 12, -1 becomes 0 and 12 becomes 11.
int Within(const FbTemplateList& list, int index) { return std::clamp(index, 0, list.count - 1); }

}  // namespace

FbStatus FbEyelashSetup(FbHeap* heap, FbTemplateRecord& record, int index, Eye eye) {
  return SetUp(heap, kEyelashTemplates, Within(kEyelashTemplates, index), kLashCanvas, eye, record);
}

FbStatus FbEyelinerSetup(FbHeap* heap, FbTemplateRecord& record, int index, Eye eye) {
  return SetUp(heap, kEyelinerTemplates, Within(kEyelinerTemplates, index), kLashCanvas, eye,
               record);
}

FbStatus FbEyeShadowSetup(FbHeap* heap, FbTemplateRecord& record, int index, Eye eye) {
  // The index goes through as it is, so that FbTemplateLoad can refuse it.
  return SetUp(heap, kEyeShadowTemplates, index, kShadowCanvas, eye, record);
}

}  // namespace vxcam::beauty
