/*
 * Takes one still picture from its statistics through one or two scans to the examined faces. The
 * scene analysis leaves the integral images and the colour threshold that the scan works with. The
 * second scan replaces both, and runs only when the first found nothing. Progress is counted in
 * units set by the first scale pair, and an abort can end the search before any scan starts.
 */
#include "engines/face/detector/still.h"

#include "engines/face/detector/geometry.h"
#include "engines/face/detector/merge.h"
#include "engines/face/detector/prepare.h"
#include "engines/face/detector/refine.h"
#include "engines/face/detector/scan.h"
#include "engines/face/detector/scan_crew.h"
#include "engines/face/detector/scene.h"
#include "engines/face/detector/skin_mask.h"
#include "platform/trace.h"

namespace vxcam::face {
namespace {

// Weighs each pair for the progress reports, and returns the work of one whole scan.
int EstimateScanWork(Detector& detector, FbRect region) {
  // The first pair's window count is the unit, at least 1 so that the division holds. With 400
  // windows in the first pair and 1000 in the next, their work is 1 and 2; a pair with fewer than
  // the first gets 0.
  int unit = 0;
  int64_t work = 0;
  for (ScalePair& pair : detector.scales.pairs()) {
    int windows = FdCountWindows(detector.variant, detector.steps.scan, pair, region);
    if (unit == 0) unit = windows = std::max(windows, 1);
    work += pair.work = windows / unit;
  }
  // The cap leaves room in an int for SearchStill, which asks for up to two and a half times this
  // value.
  return int(std::min<int64_t>(work * detector.passes.poses.size(), INT32_MAX / 4));
}

void AnalyseScene(Detector& detector, FbRect region) {
  const TraceScope trace(__func__);
  // The order matters: the statistics set the mask's level, the mask is classified with it, and
  // FdPrepareScan sums the mask into the coverage figures read below.
  FdStatisticsPass(detector);
  detector.frame.picture.mask_rect = detector.bounds();
  FdBrightnessMask(detector.frame.picture);
  FdPrepareScan(detector, region, ScanKind::kFull);

  // Where most of the picture might be skin, ask for clear skin; where next to none, for none.
  constexpr int kTraceOfSkinQ10 = 10;
  const FdFrameStats& stats = detector.stats();
  if (!stats.mask_enabled) return;
  // For 100 blocks, a total weight of 120 gives a half weight of 614, above 512, so clear skin is
  // asked for. A total of 40 gives 204 and 409, so possible skin will do. A total of 1 gives 10,
  // and colour is ignored.
  FdSelectMaskThreshold(detector, stats.half_weight_q10 > kOneQ10 / 2  ? kClearSkin
                                  : stats.weight_q10 > kTraceOfSkinQ10 ? kMaybeSkin
                                                                       : kNotSkin);
}

// Keeps the detections that pass the strictest skin test that any of them passes.
void PreferSkinColoured(Detector& detector) {
  for (const SkinClass selector : {kClearSkin, kMaybeSkin}) {
    const auto shows_skin = [&](const Face& face) {
      const FbRect rect = face.det_rect;
      // A quarter of the area is the face's size in mask blocks. An 80 by 80 face has 1600, so at
      // a share of 60 percent it needs about 960 times the class's value.
      const int64_t least = Area(rect) / 4 * selector * detector.stats().skin_share_q16 >> 16;
      return FdMaskBoxTest(detector.frame.integrals.mask_sums.view(), {rect.x / 2, rect.y / 2},
                           rect.width / 2, rect.height / 2, least);
    };
    // Nothing is freed until one face is known to pass, so if all fail both tests the list stays
    // as it was.
    if (!detector.faces.FindIf(shows_skin)) continue;
    detector.faces.FreeIf([&](const Face& face) { return !shows_skin(face); });
    return;
  }
}

// For faces against the light or in odd colours: another tone table, and colour only as a tiebreak.
FbStatus ScanAgain(Detector& detector, FbRect region) {
  // The class must change before FdPrepareScan, which picks the tone table and integrates the
  // picture anew.
  detector.stats().scene_class = SceneClass::kSecondLook;
  FdSelectMaskThreshold(detector, kNotSkin);
  FdPrepareScan(detector, region, ScanKind::kFull);
  if (FbStatus status = FdScanScalePairs(detector)) return status;
  if (detector.stats().mask_enabled) PreferSkinColoured(detector);
  return kFbOk;
}

FbStatus FindFaces(Detector& detector, FbRect region) {
  FbStatus status = FdScanScalePairs(detector);
  // Merging also follows a failed scan, so that the faces left in the list are merged ones.
  FdMergeDetections(detector.faces);
  if (status == kFbOk && detector.faces.empty() && detector.settings.Has(kFdFlagSecondPass) &&
      detector.stats().brightness >= kDarkLevel) {
    status = ScanAgain(detector, region);
    FdMergeDetections(detector.faces);
  }
  return status == kFbOk ? ExamineFaces(detector) : status;
}

}  // namespace

FbStatus SearchStill(Detector& detector) {
  const TraceScope trace(__func__);
  const FbRect region = CentredScanRegion(detector);
  const int scan_work = EstimateScanWork(detector, region);
  const int analysis_work = scan_work / 4;
  const int passes = detector.settings.Has(kFdFlagSecondPass) ? 2 : 1;
  // The second pass is reserved even if it turns out not to be needed: a scan of 100 units asks
  // for 125, or 250 with the flag.
  if (detector.progress.Begin(passes * (analysis_work + scan_work))) return kFbAborted;
  AnalyseScene(detector, region);
  if (detector.progress.Step(analysis_work)) return kFbAborted;
  FbStatus status = kFbOk;
  ScanCrew::Run(std::clamp(detector.scan_threads, 1, ScanCrew::kMaxChunks), [&](ScanCrew* crew) {
    detector.crew = crew;
    status = FindFaces(detector, region);
    detector.crew = nullptr;
  });
  detector.progress.End();
  return status;
}

}  // namespace vxcam::face
