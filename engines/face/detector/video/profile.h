// Follows a box from frame to frame by the sums of its columns and of its rows.
#pragma once

#include <array>
#include <optional>

#include "engines/face/detector/input.h"

namespace vxcam::face {

// A box is sampled on a grid of this side, and searched for along twice its length.
inline constexpr int kProfileLength = 22;

// For each of kLength places along one axis of a box, the sums of the samples across it.
template <int kLength>
struct FdProfile {
  std::array<std::array<int16_t, kLength>, 3> sums;  // luma, Cb, Cr
  int step_q16;                                      // pixels from one place to the next
};

using BoxProfiles = std::array<FdProfile<kProfileLength>, 2>;  // along x and along y

// Where `pattern` differs least from `band`, in quarters of a place: the first of equals.
int FdMatchProfile(const FdProfile<kProfileLength>& pattern,
                   const FdProfile<2 * kProfileLength>& band);

// Looks near `start` for the square that `profiles` were taken from, and takes them anew there.
// Without profiles it only takes them, at `start`, and returns nothing. `bounds` is the part of
// the image that is up to date.
std::optional<FbRect> FdTrackByProfiles(const WorkImage& image, FbRect bounds,
                                        std::optional<BoxProfiles>& profiles, FbRect start);

}  // namespace vxcam::face
