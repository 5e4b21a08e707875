// What the analysis has found out about each face, kept by face id.
#pragma once

#include <array>

#include "engines/beauty/context/settings.h"

namespace vxcam::beauty {

// Rows of the lip edges, one per column of the upright mouth patch.
struct FbMouthContourRecord {
  HeapArray<int32_t> upper;
  HeapArray<int32_t> lower;
  HeapArray<int32_t> gap;
  int first_column = 0;  // of the run that can be trusted
  int last_column = 0;
  int face_width = 0;  // at the patch's scale
  bool valid = false;
};

// In the cache, positions are relative to the face rectangle's top left corner.
struct FbEyeRecord {
  FbRect region = {};  // the eye square without the brow
  bool found = false;
  FbPoint iris_centre = {};
  int iris_radius = 0;
  int upper_lid = 0;  // rows, or columns for a face that lies on its side
  int lower_lid = 0;
};

struct EyePair {
  std::array<FbEyeRecord, 2> eyes;
  int face_width = 0;  // when they were analysed
  bool accepted = false;
};

struct RefinedEyePair {
  std::array<FbEyeRecord, 2> eyes;
  std::array<FbPoint, 2> highlights = {};
  int face_width = 0;
  bool done = false;
  bool reliable = false;
};

// In image coordinates.
struct FbFaceBoxRecord {
  int left_offset = 0;  // of the face's sides from the point between the eyes
  int right_offset = 0;
  int face_width = 0;
  int face_height = 0;
  FbPoint centre = {};
  std::array<FbPoint, 4> corners = {};  // clockwise from the top left
  bool done = false;                    // measured, and no other face overlaps it
  bool measured = false;
};

// The cheeks, in image coordinates.
struct UnderEyeBoxes {
  std::array<FbRect, 2> boxes = {};
  int face_width = 0;
  bool done = false;
};

struct FbFaceCache {
  FbFace face = {};  // in face coordinates; its id is the key
  FbMouthContourRecord mouth;
  EyePair eye_pair;
  RefinedEyePair refined_eyes;
  FbFaceBoxRecord face_box;
  UnderEyeBoxes under_eye;
  FeatureMask stamped = 0;  // make-up features whose conditions the face has met once
  FeatureMask ready = 0;    // the features that the latest analysis found it ready for
};

class FaceCache {
 public:
  bool empty() const { return entries_.size() == 0; }
  std::span<FbFaceCache> entries() const { return entries_.span(); }

  FbFaceCache* Find(int id) const {
    const auto entry = std::ranges::find(entries_, id, [](auto& e) { return e.face.id; });
    return entry == entries_.end() ? nullptr : entry;
  }

  // Adds an entry for each new id, which moves the others; false, adding none, without memory.
  [[nodiscard]] bool AddMissing(FbHeap* heap, std::span<const FbFace> faces) {
    const auto is_new = [this](const FbFace& face) { return !Find(face.id); };
    const int64_t missing = std::ranges::count_if(faces, is_new);
    if (missing == 0) return true;
    auto grown = HeapArray<FbFaceCache>::Allocate(heap, entries_.size() + missing);
    if (!grown) return false;
    FbFaceCache* added = std::ranges::move(entries_, grown.begin()).out;
    for (const FbFace& face : faces) {
      if (is_new(face)) (added++)->face.id = face.id;
    }
    entries_ = std::move(grown);
    return true;
  }

  void Clear() { entries_.Reset(); }

 private:
  HeapArray<FbFaceCache> entries_;
};

}  // namespace vxcam::beauty
