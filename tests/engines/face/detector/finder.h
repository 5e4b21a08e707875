// A detector from either entry point, with its caller's parameters, for the tests to drive.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engines/face/detector/detector.h"
#include "tests/support/face_scene.h"
#include "tests/support/test_heap.h"

namespace vxcam::face {

// The list carries no count, so kFdRollsEnd must stay last; seven rolls stand before it.
inline constexpr int16_t kBeautyRolls[] = {0, 90, -90, 30, -30, 60, -60, kFdRollsEnd};

struct Entry {
  // With more flags.
  Entry With(uint32_t flags) const {
    // Works on a copy, so the constexpr entries stay as they are. Flags can be added this way but
    // not cleared.
    Entry entry = *this;
    entry.params.flags |= flags;
    return entry;
  }
  // Told by the creation function alone, so an entry made with JuxHdr1 counts as one whatever its
  // parameters.
  bool hdr() const { return create == JuxHdr1; }

  FbStatus (*create)(FbHeap*, const FdParams*, FdDetector**);
  FdParams params;
};

inline constexpr Entry kBeauty = {
    FdDetectorCreate, {.size = sizeof(FdParams), .flags = 0x822, .rolls = kBeautyRolls}};
inline constexpr Entry kHdr = {
    JuxHdr1,
    {.size = sizeof(FdParams), .flags = 2, .regionWidthPercent = 90, .regionHeightPercent = 90}};

// googletest finds this by its name and builds the parameterised test names from it, so the text
// must stay free of spaces and punctuation.
inline void PrintTo(const Entry& entry, std::ostream* out) {
  *out << (entry.hdr() ? "Hdr" : "Beauty");
}

// Borrows the picture's bytes: the picture must outlive the record and any detection that reads
// it.
inline FdImage ImageOf(const Picture& picture) {
  return {sizeof(FdImage), picture.width,           picture.height,
          picture.width,   kFdFormatNv21Contiguous, picture.luma()};
}

// Compares raw bytes, so the order of the faces, their fields and any padding count.
inline bool SameFaces(const std::vector<FdFace>& a, const std::vector<FdFace>& b) {
  return std::ranges::equal(std::as_bytes(std::span(a)), std::as_bytes(std::span(b)));
}

class Finder {
 public:
  explicit Finder(const Entry& entry, FbHeap* other_heap = nullptr) {
    EXPECT_EQ(entry.create(other_heap ? other_heap : &heap, &entry.params, &detector_), kFbOk);
  }
  // Runs before the members are destroyed, so `heap` is still alive here. A heap that was passed
  // in must outlive the Finder.
  ~Finder() { ops().destroy(detector_); }

  operator FdDetector*() const { return detector_; }
  const FdDetectorOps& ops() const { return *detector_->ops; }
  Detector& state() const { return *static_cast<Detector*>(detector_); }

  FbStatus Detect(const FdImage& image, FdProgressFn progress = nullptr, void* user = nullptr) {
    return ops().detectStill(detector_, &image, progress, user);
  }

  std::vector<FdFace> Faces() {
    std::vector<FdFace> faces;
    // Null asks for the first face, and the previous face asks for the one after it, until null
    // comes back.
    for (FdFace* face = nullptr; (face = ops().nextFace(detector_, face));) faces.push_back(*face);
    return faces;
  }

  std::vector<FdFace> Find(const FdImage& image) {
    const FbStatus status = Detect(image);
    const std::vector<FdFace> faces = Faces();
    EXPECT_EQ(status, faces.empty() ? FbStatus{kFdNoFace} : FbStatus{kFbOk});
    return faces;
  }
  std::vector<FdFace> Find(const Picture& picture) { return Find(ImageOf(picture)); }

  test::TestHeap heap;

 private:
  FdDetector* detector_ = nullptr;
};

}  // namespace vxcam::face
