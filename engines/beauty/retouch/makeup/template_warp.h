// Lays a make-up template onto an eye, triangle by triangle.
#pragma once

#include "engines/beauty/templates/template_record.h"

namespace vxcam::beauty {

struct Ink {
  int luma;
  int strength;  // 256 keeps the template's opacity
};

// Pulls the luma under the record's mesh, as `landmarks` place it (see PlaceMeshOnFace), toward
// the ink by the template's opacity. Every pixel is blended at most once; the mesh may leave the
// image. kFbNothingDone for an invalid image or an empty record; kFbUnsupported unless
// IsSampledFormat. Allocates nothing.
FbStatus FbTemplateWarp(const FbImage& image, const FbTemplateRecord& record,
                        const Landmarks& landmarks, Ink ink);

}  // namespace vxcam::beauty
