// The face cut out upright at a standard size: 2.2 eye distances square, from 0.6 above the eyes.
#pragma once

#include <array>
#include <optional>

#include "engines/common/plane.h"
#include "engines/face/age_gender/age_gender_kit.h"

namespace vxcam::face::age_gender {

inline constexpr int kPatchSide = 32;
using Patch = std::array<uint8_t, kPatchSide * kPatchSide>;

inline Plane View(Patch& patch) { return {patch.data(), kPatchSide, kPatchSide}; }
inline ConstPlane View(const Patch& patch) { return {patch.data(), kPatchSide, kPatchSide}; }

// Fills `reduced` with truncated means of factor x factor pixels; factor <= 255. The two planes
// may start at the same pixel.
void ReduceByMeans(ConstPlane source, int factor, Plane reduced);
inline void FaDownscale2x2(ConstPlane source, Plane half) { ReduceByMeans(source, 2, half); }

// The eyes lie in the image. Nothing when they coincide or the face reaches the border.
std::optional<Patch> SamplePatch(ConstPlane image, FbPoint left_eye, FbPoint right_eye);

// Moves the face's eyes onto its pupils, and samples the patch between those.
std::optional<Patch> NormaliseFace(ConstPlane image, FaFaceInput& face);

}  // namespace vxcam::face::age_gender
