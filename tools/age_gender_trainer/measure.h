// The accuracy of the compiled-in model on the held-back frontal faces.
#pragma once

#include <string>

namespace vxcam::face::age_gender::training {

// Prints the table of models/README.md.
void Measure(const std::string& data_folder);

}  // namespace vxcam::face::age_gender::training
