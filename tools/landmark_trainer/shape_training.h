// The tables that need only the labels: base shapes, references and linear shape models.
#pragma once

#include "tools/landmark_trainer/samples.h"

namespace vxcam::face::landmarks::training {

// The mean frontal face, the turn of a half profile, and the strongest variation that is left.
BaseShapes TrainBaseShapes(const Studio& studio);

// The mean face in its true proportions, with its centroid on the level's centre.
Shape ReferenceShape(const Studio& studio, const BaseShapes& base, int level);

using PointSets = std::vector<std::vector<Point>>;
PointSets TrueShapes(const Samples& samples, Part part);

// Fills a ShapeModelTable's values, and as many limits as are given. The vectors spread from
// `mean` if there is one, else from the sets' own.
void TrainShapeModel(const PointSets& sets, std::span<int32_t> values,
                     std::span<int32_t> limits = {}, std::span<const Point> mean = {});

}  // namespace vxcam::face::landmarks::training
