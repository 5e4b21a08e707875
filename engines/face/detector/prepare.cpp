/*
 * Readies the detector for one picture: state from earlier pictures is dropped or rescaled, steps
 * and scales are chosen, planes are provided, and the pixels are converted. The planes come before
 * the conversion because new ones reset the track region and the scan counter, from which Convert
 * decides whether part of the picture is enough.
 */
#include "engines/face/detector/prepare.h"

#include "engines/face/detector/geometry.h"
#include "platform/trace.h"

namespace vxcam::face {
namespace {

// A bias above this asks for the second pass.
constexpr int kSecondPassBias = 90;

// Runs for stills alone. Rebuilding the tuning and emptying the region of the integrals keeps one
// still from depending on the one before.
void ForgetLastPicture(Detector& detector) {
  detector.faces.Clear();
  detector.face_count = 0;
  detector.stats() = {};
  detector.frame.integrals.region = {};
  detector.tuning = Tuning::From(detector.settings);
}

// Must run while frame_width and frame_height still hold the old size, since the ratios come from
// them. Going from 640 to 320 wide gives an x ratio of 512, or one half.
void RescaleFaces(Detector& detector, int width, int height) {
  for (Face& face : detector.faces) {
    const int x_q10 = width * kOneQ10 / detector.frame_width;
    const int y_q10 = height * kOneQ10 / detector.frame_height;
    Track& track = face.track;
    for (FbRect* rect : {&track.report_rect, &track.mean_rect, &track.prev_rect, &face.det_rect,
                         &track.predict_rect, &face.eyeRectA, &face.eyeRectB}) {
      *rect = Intersect(FbRectScale(*rect, x_q10, y_q10), {0, 0, width & ~1, height & ~1});
    }
    // An area scales by both ratios: halving width and height leaves a quarter.
    face.ref_area = face.ref_area * height * width / (detector.frame_width * detector.frame_height);
    // The histories hold boxes in the old coordinates, and a mean over both sizes would be
    // meaningless, so they start again.
    track.rects.Clear();
    track.eyes_a.Clear();
    track.eyes_b.Clear();
    face.profiles.reset();
  }
  detector.faces.FreeIf([](const Face& face) { return face.dead(); });
}

// New planes hold nothing, so they begin with a full scan.
FbStatus ProvidePlanes(Detector& detector, int width, int height) {
  if (width != detector.frame_width || height != detector.frame_height) {
    RescaleFaces(detector, width, height);
    detector.frame_width = width;
    detector.frame_height = height;
    FdFreeWorkBuffers(detector);
  }
  // The second set of planes is needed only when the interval can be longer than one frame.
  const bool holds_frames = detector.settings.max_interval > 1;
  if (detector.frame && (detector.held_frame || !holds_frames)) return kFbOk;
  detector.track_region = {};
  // Counts as a full scan being due, which makes Convert take the whole picture into the empty
  // planes.
  detector.frames_since_full = detector.tuning.scan_interval;
  if (detector.frame.Allocate(detector.heap, width, height) &&
      (!holds_frames || detector.held_frame.Allocate(detector.heap, width, height))) {
    return kFbOk;
  }
  // Frees whatever was obtained, so the next call does not find one set of planes without the
  // other.
  FdFreeWorkBuffers(detector);
  return kFbNoMemory;
}

void Convert(Detector& detector, const FdImage& image) {
  const FbRect whole = {0, 0, image.width, image.height};
  // The work image's own layout costs one copy, so it always comes whole.
  detector.region_only = detector.track_region.width != 0 &&
                         detector.frames_since_full < detector.tuning.scan_interval &&
                         image.format != kFdFormatNv12Contiguous;
  // The track region may reach past the picture, so it is cut to the pixels that `image` has.
  FdConvert(image, detector.region_only ? Intersect(detector.track_region, whole) : whole,
            detector.frame.picture.image, Placement::kInPlace);
}

}  // namespace

FbStatus FdPrepareDetection(Detector& detector, const FdImage& image, Progress progress,
                            bool convert) {
  const TraceScope trace(__func__);
  Settings& settings = detector.settings;
  if (!settings.video()) ForgetLastPicture(detector);
  if (image.companion && image.companion->size != sizeof(FdImage)) return kFbBadArgument;

  if (settings.effort_bias > kSecondPassBias) settings.flags |= kFdFlagSecondPass;
  detector.stats().mask_enabled = false;
  // The tuning of video lasts from frame to frame, so these two are switched off here for each new
  // picture.
  detector.tuning.dense_neighbourhoods = detector.tuning.scan_over_faces = false;
  detector.angle_offset = settings.Has(kFdFlagAngleHint) ? WrapDegrees(image.angleHint) : 0;
  detector.steps = ScanSteps::For(settings, std::max(image.width, image.height));
  detector.scales = ScaleList(settings, image.width, image.height);
  detector.progress = progress;

  // Without `convert` the planes are ready when the call returns, but their pixels and region_only
  // are left untouched.
  if (FbStatus status = ProvidePlanes(detector, image.width, image.height)) return status;
  if (convert) Convert(detector, image);
  return kFbOk;
}

// Sizes round down. For 640 by 480 at 50 percent each, the region is 320 by 240 at (160, 120).
FbRect CentredScanRegion(const Detector& detector) {
  const FbRect all = detector.bounds();
  const int width = all.width * detector.tuning.region_width_percent / 100;
  const int height = all.height * detector.tuning.region_height_percent / 100;
  return {(all.width - width) / 2, (all.height - height) / 2, width, height};
}

}  // namespace vxcam::face
