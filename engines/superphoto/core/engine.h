// The engine of one job: its settings, its frames and the buffers that last from start to release.
#pragma once

#include "engines/superphoto/core/frame.h"
#include "engines/superphoto/core/tuning.h"
#include "engines/superphoto/registration/cell_motion.h"

namespace vxcam::superphoto {

using Algorithm = _VDMULTISHOTALGORITH;

// An added frame. It lies in the caller's buffer unless it has a copy.
struct Slot : Frame {
  HeapArray<uint8_t> copy = {};
  OwnedPlaneOf<uint16_t> mosaicCopy = {};
  // The whole buffer that it was added from, laid out as the job says; empty when the caller was
  // free to reuse that buffer at once.
  std::span<const uint8_t> given = {};
};

// Whether two buffers have a byte in common.
inline bool Overlap(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  const auto begin = [](std::span<const uint8_t> s) {
    return reinterpret_cast<uintptr_t>(s.data());
  };
  const auto end = [&](std::span<const uint8_t> s) { return begin(s) + s.size(); };
  return !a.empty() && !b.empty() && begin(a) < end(b) && begin(b) < end(a);
}

enum class SharpenPlacement { kBeforeDenoise, kAfterDenoise, kBoth };

// The variants of the pipeline. The C interface always takes these defaults.
struct Switches {
  Algorithm algorithm = Algorithm::kSuperPhoto;
  bool coarseTracking = true;
  bool stereoMotion = false;  // even and odd frames come from two cameras
  bool cellGrid = true;       // the output is cropped to what all frames cover
  int curveStrength = 0;      // percent of a dark frame's colour cast that merge curves remove

  SharpenPlacement sharpenPlacement = SharpenPlacement::kBeforeDenoise;
  int sharpenKernel = 4;
  bool unmaskedSharpen = false;
  bool useFastSharpen = false;  // and the fast denoiser
  bool blurBeforeUpscale = true;

  // Of the curve-merging driver alone.
  bool halfChroma = false;  // the frames' chroma is a quarter of their size
  bool sigmoidToneMap = false;
};

// What the last run has measured. Residuals are the levels by which the aligned frames differ.
struct Findings {
  int mergeCount = 0;  // frames merged into the reference
  float ghostLevel = 0;
  float lumaResidual = 0;
  float chromaResidualA = 0;
  float chromaResidualB = 0;
  float curveGamma = 0;  // both 0 until merge curves have been built
  float curveGain = 0;
};

class Burst;

struct Engine {
  int threads() const { return setup.threads; }
  std::span<Slot> frames() const { return slots.span().first(addedFrames); }

  // Plane number `index` of equal planes laid out in the work buffer. Each step uses them anew.
  Plane Scratch(Size size, int index = 0) const {
    return PlaneAt(workBuffer.data() + index * size.area(), size);
  }

  JobSetup setup;
  Geometry geometry;
  Switches switches;
  Tuning tuning;
  Findings findings;

  HeapArray<Slot> slots;
  int addedFrames = 0;
  uint8_t* output = nullptr;
  int resultCode = 1;
  Burst* burst = nullptr;  // for as long as a run lasts

  TrackerPtr registration;
  HeapArray<uint8_t> workBuffer;
};

// Null for a setup that makes no sense, or when memory runs out.
HeapPtr<_VDSuperPhotoEngine> CreateEngine(const JobSetup& setup, const Switches& switches = {});

// For the images that are registered, which are small for Bayer frames.
MotionSettings MotionSettingsOf(const Engine& engine);
Size WeightImageSize(const Engine& engine);

// A budget, in bytes, for registering a burst: the two pyramids, and four floats for each pixel of
// the level that coarse tracking looks for corners on. The work buffer need only hold the pyramids.
int64_t vdGetOFMemoryUsage(const _VDOFRegistration& tracker, Algorithm algorithm);

// The picture of the last run; its data is null if that failed.
_VDYUVImage vdGetOutputBuffer(const Engine& engine);

}  // namespace vxcam::superphoto

struct _VDSuperPhotoEngine : vxcam::superphoto::Engine {};
