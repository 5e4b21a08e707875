// Collects the windows that look like an eye in the upper part of a face.
#pragma once

#include <optional>

#include "engines/face/detector/cascade/window.h"
#include "engines/face/detector/eye_votes.h"
#include "engines/face/detector/geometry.h"

namespace vxcam::face {

// Where to look, in the pixels of `integrals`.
struct EyeField {
  FdIntegrals integrals;
  int roll;                              // of the face there: a right angle
  int eye_size;                          // the usual side of an eye's window
  FbRect area;                           // of the votes
  FbRect origins;                        // of the windows, with its right and bottom edge
  std::optional<Quadrilateral> outline;  // of the windows' centres
  FbPoint nose;                          // nostrils pass for eyes, so centres keep away from it
  int nose_radius;
};

class ScanCrew;

class EyeScan {
 public:
  // Video tries fewer sizes at wider steps. With `stop_early`, the search of each half of the face
  // ends once the evidence is plain. A crew, if any, probes the windows of each ring with the
  // caller's thread; the hits stay those of one thread.
  EyeScan(FbHeap* heap, const EyeField& field, bool video, bool stop_early,
          ScanCrew* crew = nullptr)
      : heap_(heap), field_(field), video_(video), stop_early_(stop_early), crew_(crew) {}

  // False when memory runs out.
  [[nodiscard]] bool Run();

  std::span<const EyeHit> hits() const { return hits_.span().first(hit_count_); }

 private:
  struct Windows;

  void SearchHalf(const Windows& windows, FbRect half);
  bool IsCandidate(FbPoint origin, int side, FbRect half) const;
  EyeHit Probe(const Windows& windows, FbPoint origin) const;
  void AddHit(EyeHit hit);

  FbHeap* const heap_;
  const EyeField& field_;
  const bool video_;
  const bool stop_early_;
  ScanCrew* const crew_;
  HeapArray<EyeHit> hits_;
  int hit_count_ = 0;
  bool out_of_memory_ = false;
};

}  // namespace vxcam::face
