// Vectors for row kernels, from one source: SSE4 on x86-64 and NEON on ARMv7, as the compiler's
// flags choose, and the portable 128-bit form of the same operations where a build has neither.
// It is Highway's static target: headers only, nothing linked, and no choice made at run time.
//
// A kernel on it keeps a plain loop beside its vectors. The plain loop does the row's tail, and is
// what the kernel's test holds the vectors to, byte for byte, on both machines. Only operations
// that give the same bits on every target belong in a kernel: integer arithmetic, and float
// multiplies, adds and conversions of normal numbers, which NEON rounds as IEEE does. Not float
// division or square roots, which NEON only estimates, and no fused multiply-add.
#pragma once

#include <hwy/highway.h>

namespace vxcam::simd {

namespace hn = hwy::HWY_NAMESPACE;

// One whole vector of T.
template <typename T>
using Full = hn::ScalableTag<T>;

// As many lanes of T as the tag D has of its own type.
template <typename T, typename D>
using Rebind = hn::Rebind<T, D>;

// Whether the compiler leaves this build's float loops scalar: GCC keeps them off NEON, whose
// floats flush numbers too small to be normal to 0. A kernel that stands in for a float loop uses
// its vectors only there; elsewhere the compiler's own vectors of that loop take fewer
// instructions, with SSE's divide among them. Its test holds it to the loop on every machine.
inline constexpr bool kFloatLoopsStayScalar = HWY_TARGET == HWY_NEON;

// How many of `count` items whole vectors of `lanes` cover: a kernel's vectors do [0, that), its
// plain loop the rest.
constexpr int WholeVectors(int count, int lanes) {
  return count < lanes ? 0 : count - count % lanes;
}

}  // namespace vxcam::simd
