// Face patches as the classifier cuts them, with the right answers.
#pragma once

#include "engines/face/age_gender/face_patch.h"
#include "tools/dataset/studio.h"

namespace vxcam::face::age_gender::training {

struct Sample {
  Patch patch;
  int32_t age;
  bool female;
};

int32_t AgeCode(const dataset::LabelledFace& face);

// Several of each face, at different sizes and rolls, where the face detector finds it.
std::vector<Sample> CutSamples(const dataset::Studio& studio);

}  // namespace vxcam::face::age_gender::training
