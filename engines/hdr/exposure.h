// What one frame says about the exposures that a scene needs.
#pragma once

#include <span>

#include "engines/hdr/face_search.h"

namespace vxcam::hdr {

struct ExposureShifts {
  float dark_ev;    // -3 ... 0
  float bright_ev;  // 0 ... 1
};

ExposureShifts SuggestExposures(const FbImage& reference);

// An HDRE_EVAL code: a darker frame for clipped highlights, a lighter one for blocked shadows.
uint32_t ChooseFrames(const FbImage& reference);

// With faces in the picture the reference is always merged, with the lighter frame when they are
// badly exposed.
uint32_t ReviseForFaces(uint32_t choice, std::span<const HdrFaceHit> faces);

// True when hardly anything reaches the middle tones, so that a merge has nothing to save.
bool IsDark(const FbImage& frame);

}  // namespace vxcam::hdr
