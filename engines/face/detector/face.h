// A face as the detector knows it, and the lists that own faces.
#pragma once

#include "engines/common/heap.h"
#include "engines/common/rect.h"
#include "engines/face/detector/cascade/pose.h"
#include "engines/face/detector/histogram.h"
#include "engines/face/detector/history.h"
#include "engines/face/detector/video/profile.h"
#include "vxcam/face_detector.h"

namespace vxcam::face {

// What the middle of a face looked like when it was detected.
struct ColourModel {
  bool chroma_valid = false;
  LevelRange luma;  // the 15th to the 98th percentile
  int luma_mean = 0;
  int luma_deviation = 0;
  LevelRange cb;
  LevelRange cr;
  std::array<int, 3> skin_counts = {};  // samples of each skin class
};

// What a face hands on to the detection that continues it in the next frame.
struct Track {
  FbRect report_rect = {};  // stabilised
  FbRect prev_rect = {};
  FbRect mean_rect = {};
  FbRect predict_rect = {};  // empty when there is no prediction
  FbPoint velocity = {};     // pixels a frame
  FbPoint speed_q10 = {};    // in face sizes a frame, without sign
  uint32_t age_frames = 0;
  int eye_distance = 0;  // 0 when the eyes give no angle
  History<FbRect, 10> rects;
  History<int, 10> rolls;
  History<FbRect, 5> eyes_a;
  History<FbRect, 5> eyes_b;
};

// A place in a ring; it leaves the ring when it is destroyed.
class FaceLink {
 public:
  FaceLink() = default;
  FaceLink(const FaceLink&) = delete;
  FaceLink& operator=(const FaceLink&) = delete;
  ~FaceLink() { Unlink(); }

 private:
  friend class FaceList;

  void Unlink() {
    previous_->next_ = next_;
    next_->previous_ = previous_;
    previous_ = next_ = this;
  }

  FaceLink* next_ = this;
  FaceLink* previous_ = this;
};

// The confidence of a face too small to be checked.
inline constexpr int kNotMeasured = -100;

// `rect` and the four scores of the FdFace are derived from the rest when it is handed out.
struct Face : FdFace, FaceLink {
  Face() : FdFace{.presetValue = 128} {}

  bool frontal() const { return pass.yaw == 0; }

  // Video logic marks faces while it compares them, and frees them afterwards.
  void MarkDead() { det_rect.width = 0; }
  bool dead() const { return det_rect.width == 0; }

  FbRect det_rect = {};    // in this frame
  FbRect first_rect = {};  // as detected
  int64_t ref_area = 0;    // as detected, at the current frame size
  FdPose pass;             // of the windows that detected it
  uint32_t score = 0;
  int window_hits = 0;
  bool found_locally = false;  // around a tracked face, not by a scan
  uint32_t hits = 0;           // frames that confirm it
  int miss_count = 0;          // frames since it was last detected
  bool in_scan_row = false;    // scratch of the scan
  ColourModel colour;
  Track track;
  std::optional<BoxProfiles> profiles;  // of a face that is being missed
  FbPoint eye_centre_a_q10 = {};
  FbPoint eye_centre_b_q10 = {};
  Verdicts<7> face_verdicts;
  Verdicts<3> eye_verdicts_a;
  Verdicts<3> eye_verdicts_b;
};

// Frees a face, whichever list holds it.
inline void FdFreeFace(FbHeap* heap, Face* face) { HeapDeleter{heap}(face); }

// Owns its faces, which never move. A loop over it may free or take away the face it is at.
class FaceList {
 public:
  class Iterator {
   public:
    explicit Iterator(FaceLink* link) : link_(link), next_(link->next_) {}
    Face& operator*() const { return static_cast<Face&>(*link_); }
    Iterator& operator++() { return *this = Iterator(next_); }
    bool operator==(const Iterator& other) const { return link_ == other.link_; }

   private:
    FaceLink* link_;
    FaceLink* next_;
  };

  explicit FaceList(FbHeap* heap) : heap_(heap) {}
  ~FaceList() { Clear(); }

  Iterator begin() { return Iterator(head_.next_); }
  Iterator end() { return Iterator(&head_); }
  bool empty() const { return head_.next_ == &head_; }

  // The first face for null; null after the last.
  Face* After(Face* face) {
    FaceLink* const link = face ? face->next_ : head_.next_;
    return link == &head_ ? nullptr : static_cast<Face*>(link);
  }

  // Takes a face of the same heap, from another list or from none.
  void Append(Face& face) {
    face.Unlink();
    face.previous_ = head_.previous_;
    face.next_ = &head_;
    face.previous_->next_ = head_.previous_ = &face;
  }
  void AppendAll(FaceList& other) {
    for (Face& face : other) Append(face);
  }

  template <typename Predicate>
  Face* FindIf(Predicate matches) {
    for (Face& face : *this) {
      if (matches(face)) return &face;
    }
    return nullptr;
  }

  // The first of the highest rank; null when there is none.
  template <typename Rank>
  Face* Best(Rank rank) {
    Face* best = nullptr;
    for (Face& face : *this) {
      if (!best || rank(face) > rank(*best)) best = &face;
    }
    return best;
  }

  template <typename Predicate>
  void FreeIf(Predicate unwanted) {
    for (Face& face : *this) {
      if (unwanted(face)) Free(face);
    }
  }
  void Free(Face& face) { FdFreeFace(heap_, &face); }
  void Clear() {
    for (Face& face : *this) Free(face);
  }

  FbHeap* heap() const { return heap_; }

 private:
  FbHeap* const heap_;
  FaceLink head_;
};

}  // namespace vxcam::face
