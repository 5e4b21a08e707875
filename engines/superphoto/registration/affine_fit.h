// Least-squares affine motions of matches.
//
// Tracked points are fitted in double precision and feature matches in single; the sums are single
// in both. To fit a region, pass what SelectRegion returns.
#pragma once

#include "engines/superphoto/registration/linear_algebra.h"
#include "engines/superphoto/registration/points.h"

namespace vxcam::superphoto {

// Maps a match's first point to its second.
template <typename Real>
using Affine = VDMatrix<2, 3, Real>;

// Copies the region's matches, in order, to the front of `room`, which could hold them all.
inline Matches SelectRegion(Matches matches, MatchRegion region, std::span<_VDMatch> room) {
  const auto inside = [&](const _VDMatch& match) { return region.Contains(match); };
  return {room.begin(), std::copy_if(matches.begin(), matches.end(), room.begin(), inside)};
}

// One weight for each match, or none for equal weights. Matches that do not determine a motion
// give false and an affine of zeros.
template <typename Real>
bool vdFitAffineWLS(Matches matches, Affine<Real>& affine, std::span<const float> weights) {
  VDMatrix<3, 3, float> normal{};  // only the upper triangle
  VDMatrix<2, 3, float> moments{};
  for (size_t i = 0; i < matches.size(); ++i) {
    const float weight = weights.empty() ? 1 : weights[i];
    const float source[3] = {matches[i].x1, matches[i].y1, 1};
    for (int row = 0; row < 3; ++row) {
      const float weighted = weight * source[row];
      for (int column = row; column < 3; ++column) normal(row, column) += weighted * source[column];
      moments(0, row) += weighted * matches[i].x2;
      moments(1, row) += weighted * matches[i].y2;
    }
  }
  const auto& n = normal;
  const auto& m = moments;
  VDMatrix<3, 3, Real> inverse;
  const bool regular =
      vdInvert3x3<Real>({n[0], n[1], n[2], n[1], n[4], n[5], n[2], n[5], n[8]}, inverse);
  affine = Affine<Real>{m[0], m[1], m[2], m[3], m[4], m[5]} * inverse;
  return regular;
}

template <typename Real>
bool vdFitAffineLS(Matches matches, Affine<Real>& affine) {
  return vdFitAffineWLS(matches, affine, {});
}

// How far the match ends from where the affine puts it.
template <typename Real>
float ResidualLength(const _VDMatch& match, const Affine<Real>& a) {
  return ImagePoint{float(match.x2 - (a[0] * match.x1 + a[1] * match.y1 + a[2])),
                    float(match.y2 - (a[3] * match.x1 + a[4] * match.y1 + a[5]))}
      .Length();
}

template <typename Real>
void vdAffineResiduals(Matches matches, Affine<Real> affine, std::span<float> residuals) {
  for (size_t i = 0; i < matches.size(); ++i) residuals[i] = ResidualLength(matches[i], affine);
}

// A motion both ways: `forward` maps the reference, or first image, to the other.
struct MotionPair {
  Transform inverse = Transform::Identity();
  Transform forward = Transform::Identity();
};

// The inverse of a singular affine is all zero.
template <typename Inverting, typename Real>
MotionPair WithInverse(const Affine<Real>& a) {
  const VDMatrix<3, 3, Inverting> forward{a[0], a[1], a[2], a[3], a[4], a[5], 0, 0, 1};
  VDMatrix<3, 3, Inverting> inverse;
  if (vdInvert3x3(forward, inverse)) inverse[8] = 1;
  MotionPair motion;
  for (int i = 0; i < 9; ++i) {
    motion.inverse[i] = float(inverse[i]);
    motion.forward[i] = float(forward[i]);
  }
  return motion;
}

}  // namespace vxcam::superphoto
