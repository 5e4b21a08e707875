#include "engines/face/detector/video/tracker.h"

#include "engines/face/detector/geometry.h"
#include "engines/face/detector/merge.h"
#include "engines/face/detector/prepare.h"
#include "engines/face/detector/refine.h"
#include "engines/face/detector/scene.h"
#include "engines/face/detector/skin_mask.h"
#include "engines/face/detector/video/interleaved_scan.h"
#include "engines/face/detector/video/lighting.h"
#include "engines/face/detector/video/local_search.h"
#include "engines/face/detector/video/missed_face.h"
#include "engines/face/detector/video/research.h"
#include "engines/face/detector/video/stabiliser.h"
#include "engines/face/detector/video/upkeep.h"
#include "platform/trace.h"

namespace vxcam::face {
namespace {

// The interval may have shrunk since the frame was converted, and a scan needs all of it.
bool BeginsScan(const Detector& detector) {
  const bool whole = !detector.region_only || detector.track_region == detector.bounds();
  return whole && detector.frames_since_full >= detector.tuning.scan_interval;
}

class FrameTracker {
 public:
  explicit FrameTracker(Detector& detector)
      : detector_(detector),
        faces_(detector.faces),
        at_limit_(detector.face_count >= detector.settings.max_detections) {}

  FbStatus Run() {
    AdaptInterval(detector_);
    const bool begins_scan = BeginsScan(detector_);
    if (detector_.progress.Begin(kUnknownWork)) Note(kFbAborted);
    if (!aborted() && (begins_scan || !faces_.empty())) AnalyseFrame();
    ReportStep();
    const FdPose pose = AdvanceSchedule(detector_, begins_scan);
    detector_.converted_roi = begins_scan && IntegrateScanRegion();

    DetectFaces(pose);
    AdaptLighting(detector_);
    FollowMissedFaces();
    FinishFaces();

    if (detector_.converted_roi) HoldPicture();
    ++detector_.frames_since_full;
    if (detector_.progress.End()) Note(kFbAborted);
    return status_;
  }

 private:
  static constexpr int kUnknownWork = -1;

  bool aborted() const { return status_ == kFbAborted; }
  bool may_scan() const { return !aborted() && !at_limit_; }

  void Note(FbStatus status) {
    if (status != kFbOk && !aborted()) status_ = status;
  }
  void ReportStep() {
    if (!aborted() && detector_.progress.Step(1)) Note(kFbAborted);
  }

  void AnalyseFrame() {
    if (!at_limit_ && !detector_.region_only) FdStatisticsPass(detector_);
    FramePicture& picture = detector_.frame.picture;
    picture.mask_rect = detector_.region_only ? detector_.track_region : detector_.bounds();
    FdBrightnessMask(picture);
  }

  // The known faces are searched on the same integral images, so the region takes them in.
  bool IntegrateScanRegion() {
    detector_.held_frame.integrals.region = {};  // too old to be scanned, even if none replaces it
    if (!may_scan()) return false;
    const FbRect bounds = detector_.bounds();
    FbRect region = CentredScanRegion(detector_);
    for (const Face& face : faces_) {
      region = Union(region, LocalSearchRegion(bounds, FdSquareBox(bounds, face.det_rect)));
    }
    const bool integrated = FdPrepareScan(detector_, region, ScanKind::kFull);
    ReportStep();
    return integrated;
  }

  // The known faces stand aside while the list collects this frame's detections. Those that no
  // detection has taken over come back as missed.
  void DetectFaces(FdPose pose) {
    FaceList known(detector_.heap);
    known.AppendAll(faces_);
    for (Face& face : known) {
      if (aborted()) break;
      Note(FdResearchFace(detector_, face));
      ReportStep();
    }
    detector_.face_added = false;
    if (may_scan() && (detector_.converted_roi || detector_.frames_since_full > 0)) {
      Scan(pose);
      Settle(known);
    }
    faces_.AppendAll(known);
    FdSuppressOverlaps(faces_);
  }

  void Scan(FdPose pose) {
    const ScopedFrameSwap swap(detector_, true);
    Note(ScanForNewFaces(detector_, TurnAngleRing(detector_, pose)));
  }

  // The detections among themselves, and then the known faces against them.
  void Settle(FaceList& known) {
    const uint32_t flags = detector_.settings.flags;
    for (Face& face : faces_) {
      if (!face.dead()) FdResolveOverlap(faces_, face, flags, {.mark_only = true, .lenient = true});
    }
    faces_.FreeIf([](const Face& face) { return face.dead(); });
    for (Face& face : known) FdResolveOverlap(faces_, face, flags, {.lenient = true});
  }

  void FollowMissedFaces() {
    FaceList missed(detector_.heap);
    for (Face& face : faces_) {
      if (face.miss_count > 0) missed.Append(face);
    }
    for (Face& face : missed) {
      if (aborted()) break;
      FdTrackMissedFace(detector_, face);
      ReportStep();
    }
    faces_.AppendAll(missed);
  }

  void FinishFaces() {
    KeepCentralFaces(detector_);
    FdStabiliseFaces(detector_);
    Note(ExamineFaces(detector_));
    FdSuppressOverlaps(faces_);
    DropBodyParts(detector_);
    AgeFaces(detector_);
  }

  // Puts the picture with its integral images, for the rest of the scan. The statistics go on.
  void HoldPicture() {
    if (detector_.settings.max_interval <= 1) return;
    detector_.held_frame.picture.stats = detector_.stats();
    std::swap(detector_.frame.picture, detector_.held_frame.picture);
  }

  Detector& detector_;
  FaceList& faces_;
  const bool at_limit_;  // no more faces are wanted
  FbStatus status_ = kFbOk;
};

}  // namespace

FbStatus FdTrackFaces(Detector& detector) {
  const TraceScope trace(__func__);
  return FrameTracker(detector).Run();
}

}  // namespace vxcam::face
