// Finds faces in a frame and rates how well each is exposed.
#pragma once

#include <array>

#include "engines/common/heap.h"
#include "vxcam/face_detector.h"

namespace vxcam::hdr {

inline constexpr int kMaxFaces = 10;

struct HdrFaceHit {
  FbRect rect;
  int score;  // minus the distance of its mean luma from the ideal, 140
};

struct FaceList {
  std::span<const HdrFaceHit> span() const { return {hits.data(), size_t(count)}; }

  std::array<HdrFaceHit, kMaxFaces> hits = {};
  int count = 0;
};

// A detector in a block of its own.
class FaceSearch {
 public:
  static constexpr int kBlockBytes = 4'000'000;

  FaceSearch() = default;
  FaceSearch(const FaceSearch&) = delete;
  ~FaceSearch();

  [[nodiscard]] FbStatus Open(FbHeap* heap);
  bool is_open() const { return detector_ != nullptr; }

  // Only 4:2:0 frames are searched. Whatever goes wrong means no face.
  FaceList HdrFaceSearch(const FbImage& frame, int most = kMaxFaces) const;

 private:
  FbHeap* heap_ = nullptr;
  HeapArray<uint8_t> block_;  // released after the detector, and freed after its heap
  FbHeap* pool_ = nullptr;
  FdDetector* detector_ = nullptr;
};

}  // namespace vxcam::hdr
