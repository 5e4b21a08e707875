// Fits that outliers do not sway, and their errors. `Real` is float or double; see affine_fit.h.
#pragma once

#include "engines/superphoto/registration/affine_fit.h"
#include "engines/superphoto/registration/similarity.h"

namespace vxcam::superphoto {

// The error, in pixels, of a motion that could not be fitted.
inline constexpr float kNoFitError = 999;

// Refines `affine` by reweighted least squares. Returns how many matches had more than the least
// weight, which is 0 for a fit that is exact from the start, or when memory runs out. `similarity`,
// if given, is fitted with the final weights.
template <typename Real>
int vdFitAffineIRLS(Matches matches, Affine<Real>& affine, Similarity* similarity = nullptr);

// The median residual in the region; 0 when it is empty. In double precision, five or fewer
// matches give their upper quartile.
template <typename Real>
float vdAffineRegionError(Matches matches, const Affine<Real>& affine, MatchRegion region);

// Leads from each match's second point back to its first.
Similarity vdFitSimilarityDisplacement(Matches matches, std::span<const float> weights);

}  // namespace vxcam::superphoto
