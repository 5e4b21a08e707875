// Chooses and weighs the features of one score channel.
#pragma once

#include "tools/age_gender_trainer/feature_pool.h"

namespace vxcam::face::age_gender::training {

// Fills the channel's two tables. `pool` was measured on `samples`.
void TrainChannel(const FeaturePool& pool, std::span<const Sample> samples, ScoreChannel channel,
                  Model& model);

}  // namespace vxcam::face::age_gender::training
