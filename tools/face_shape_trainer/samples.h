// Adult faces as the library fits them, with the label of their shape.
#pragma once

#include <vector>

#include "engines/beauty/defaults/face_shape.h"
#include "tools/dataset/dataset.h"

namespace vxcam::beauty::training {

// Aged 20 or more, by the labels.
bool IsAdult(const dataset::LabelledFace& face);

// The labelled width across the cheeks and the jaw over the height from the brows to the chin.
float Broadness(const dataset::LabelledFace& face);

struct Sample {
  beauty::ShapeFeatures features;  // of the library's own landmarks
  float broadness;                 // of the labelled ones
  bool picked;                     // by the trees compiled into the library
};

struct Samples {
  std::vector<Sample> found;
  size_t missed = 0;  // faces that the engine did not find with both eyes
};

// The frontal faces of people aged 20 or more, and their mirror images, staged `stagings` times
// each.
Samples CollectSamples(const std::string& data_folder, dataset::Split split, int stagings);

}  // namespace vxcam::beauty::training
