#include "engines/face/detector/scan.h"

#include "engines/face/detector/cascade/sieve.h"
#include "engines/face/detector/geometry.h"
#include "engines/face/detector/neighbourhood.h"
#include "engines/face/detector/record.h"
#include "engines/face/detector/scan_crew.h"
#include "engines/face/detector/skin_mask.h"
#include "platform/trace.h"

namespace vxcam::face {
namespace {

constexpr int kFifthQ10 = 205;
constexpr int kInsideProfileQ10 = 614;  // larger windows may still find the face in a profile's box

// How small a window is falls along a line over its side, in pixels: wholly small at 12 and below,
// not at all at 66. Only the windows under kLargeWindow are relieved, and at 21 pixels a window is
// still 45/54 small. The two ends are the threshold's own tuning, not sides of the model windows:
// no window scanned is narrower than kSmallWindow, so none is wholly small.
constexpr int kWhollySmallSide = 12;
constexpr int kNotSmallSide = 66;

// Small windows have less to go by, so they need less: a still takes a fifth of a window's
// smallness off the threshold and a video half, which leaves 80 % and 50 % of it at 12 pixels.
int PassThreshold(int side, bool video) {
  if (side >= kLargeWindow) return kPassThreshold;
  const int smallness_q10 = (kNotSmallSide - std::max(side, kWhollySmallSide)) * kOneQ10 /
                            (kNotSmallSide - kWhollySmallSide);
  const int relief_q10 = video ? (smallness_q10 + 1) / 2 : MulQ10(smallness_q10, kFifthQ10);
  return MulQ10(kPassThreshold, kOneQ10 - relief_q10);
}

// A negative bias widens the steps along a line, by a half at kWideningPoints points and beyond.
// Under the skin mask its first kFinePoints bring the fine step up to the coarse one instead, and
// the rest widen both, again by a half at kWideningPoints.
constexpr int kWideningPoints = 80;
constexpr int kFinePoints = 40;

ScanSteps Coarsened(ScanSteps steps, int bias, bool gated) {
  if (bias >= 0) return steps;
  const int widening = MulQ10(steps.coarse, 3 * kOneQ10 / 2) - steps.coarse;
  const int points = std::min(-bias, kWideningPoints);
  if (!gated) {
    steps.scan = steps.coarse + widening * points / kWideningPoints;
  } else if (points <= kFinePoints) {
    steps.fine += (steps.coarse - steps.fine) * points / kFinePoints;
  } else {
    steps.fine = steps.scan =
        steps.coarse + widening * (points - kFinePoints) / (kWideningPoints - kFinePoints);
  }
  return steps;
}

// The first of x, x + step, ... that is not below `target`.
int StepTo(int x, int target, int step) { return x >= target ? x : x + AlignUp(target - x, step); }

// Passes the windows whose nearest grid window shows enough skin.
class SkinGate {
 public:
  SkinGate(const Frame& frame, const WindowGrid& grid, int side)
      : open_(!frame.picture.stats.gates_windows()),
        sums_(frame.integrals.mask_sums.view()),
        start_(grid.start),
        step_(grid.step),
        steps_per_pixel_q10_{kOneQ10 / grid.step.x, kOneQ10 / grid.step.y},
        blocks_(side / 2),
        least_(Square<int64_t>(blocks_) * frame.picture.stats.mask_threshold_q16() >> 16) {}

  bool Passes(int x, int y) const {
    if (open_) return true;
    const int grid_x = start_.x + step_.x * MulQ10(x - start_.x, steps_per_pixel_q10_.x);
    const int grid_y = start_.y + step_.y * MulQ10(y - start_.y, steps_per_pixel_q10_.y);
    return FdMaskBoxTest(sums_, {(grid_x - 1) >> 1, (grid_y - 1) >> 1}, blocks_, blocks_, least_);
  }

 private:
  const bool open_;
  const ConstIntegralPlane sums_;
  const FbPoint start_;
  const FbPoint step_;
  const FbPoint steps_per_pixel_q10_;
  const int blocks_;
  const int64_t least_;
};

// The windows of one slice of a grid, at the walk's strides, in raster order: the first row from
// the slice's first window, the others from the grid's left edge, and the last up to its stop.
class SliceWalk {
 public:
  // The grid has windows.
  SliceWalk(const WindowGrid& grid, FbPoint stride, GridSlice slice)
      : grid_(grid),
        stride_(stride),
        first_(OriginOf(slice.start)),
        stop_(slice.budget >= grid.windows() - slice.start ? grid.end
                                                           : OriginOf(slice.start + slice.budget)) {
  }

  int FirstRow() const { return StepTo(grid_.start.y, first_.y, stride_.y); }
  bool HasRow(int y) const { return y < std::min(stop_.y + grid_.step.y, grid_.end.y); }
  int RowBegin(int y) const {
    return y < first_.y + grid_.step.y ? StepTo(grid_.start.x, first_.x, stride_.x) : grid_.start.x;
  }
  int RowEnd(int y) const { return y < stop_.y ? grid_.end.x : stop_.x; }

 private:
  FbPoint OriginOf(int index) const {
    return {grid_.start.x + index % grid_.columns * grid_.step.x,
            grid_.start.y + index / grid_.columns * grid_.step.y};
  }

  const WindowGrid grid_;
  const FbPoint stride_;
  const FbPoint first_;
  const FbPoint stop_;
};

// The faces already recorded, which the walk jumps over rather than finding them again. A face
// hides the windows that it covers by over a fifth, in the rows that it reaches, but only once it
// is marked. The walk marks the faces for each of its rows, for each row of a cell search after the
// first, and for its row again when a cell search ends; so a face recorded in a row hides windows
// from the next of those markings on.
//
// A late mark is safe. A window that a face should hide but does not yet is scored like any other:
// at worst the face is recorded twice, which counts twice toward the settings' limit, and what
// follows the scan joins the two as it joins the many of a scan over faces (the merge in a still,
// the overlap rules in video). The sieve asks WillHide, which may differ from the marks: a window
// that it leaves out is not rejected but scored in full, and one that it takes but a mark hides is
// jumped over before the sieve is asked.
class KnownFaces {
 public:
  KnownFaces(Detector& detector, int side)
      : faces_(detector.faces), side_(side), scan_over_(detector.tuning.scan_over_faces) {}

  // Marks the faces that hide windows in row y, from those recorded so far.
  void MarkRow(int y) {
    for (Face& face : faces_) face.in_scan_row = HidesInRow(face, y);
  }

  // A marked face that hides the window at (x, y).
  const Face* Over(int x, int y) const {
    return faces_.FindIf([&](const Face& face) { return face.in_scan_row && Covers(face, x, y); });
  }

  // Whether a face will hide the window at (x, y) once row y is marked.
  bool WillHide(int x, int y) const {
    return faces_.FindIf(
        [&](const Face& face) { return HidesInRow(face, y) && Covers(face, x, y); });
  }

 private:
  bool HidesInRow(const Face& face, int y) const {
    const FbRect rect = face.det_rect;
    return !scan_over_ && face.miss_count <= 1 &&
           std::max(y, rect.y) < std::min(Bottom(rect) - 1, y + side_) &&
           (face.frontal() || side_ <= MulQ10(rect.width, kInsideProfileQ10));
  }

  bool Covers(const Face& face, int x, int y) const {
    return FdOverlapArea({x, y, side_, side_}, face.det_rect) > MulQ10(side_ * side_, kFifthQ10);
  }

  FaceList& faces_;
  const int side_;  // of the windows, in pixels
  const bool scan_over_;
};

// One walk over the windows of one size. A window that the skin gate lets through is passed over
// when a known face hides it or the sieve rejects it, and is otherwise scored at each pose; a near
// miss searches its cell at a finer step, and a hit is recorded. Each step returns the column at
// which the walk goes on.
class ScaleScan {
 public:
  // The crew, if any, sifts the batches with the walk's thread.
  ScaleScan(Detector& detector, const ScalePair& pair, FbRect region, std::span<const FdPose> poses,
            ScanCrew* crew)
      : detector_(detector),
        poses_(poses),
        steps_(Coarsened(detector.steps, detector.settings.effort_bias,
                         detector.stats().gates_windows())),
        scorer_(detector, pair),
        side_(scorer_.level().side()),
        unit_(MulQ10(1, pair.first)),
        threshold_(PassThreshold(side_, detector.settings.video())),
        grid_(detector.variant, region, side_, steps_.scan),
        gate_(detector.frame, grid_, side_),
        stride_(Strides()),
        faces_(detector, side_),
        crew_(crew),
        chunks_(crew ? crew->threads() : 1) {}

  FbStatus Run(GridSlice slice) {
    if (grid_.windows() == 0) return kFbOk;
    for (HeapPtr<WindowSieve>& sieve : std::span(sieves_).first(chunks_)) {
      sieve = HeapNew<WindowSieve>(detector_.heap, scorer_.level());
      if (!sieve) return kFbNoMemory;
    }
    walk_.emplace(grid_, stride_, slice);
    for (int y = walk_->FirstRow(); walk_->HasRow(y) && !done_; y += stride_.y) {
      faces_.MarkRow(y);
      for (int x = walk_->RowBegin(y); x < walk_->RowEnd(y) && !done_;) {
        x = gate_.Passes(x, y) ? Visit(x, y) : x + stride_.x;
      }
    }
    return status_;
  }

 private:
  // The less skin there is, the more closely it can be searched; the rows more closely than the
  // columns, with three quarters of the columns' share of the step.
  FbPoint Strides() const {
    constexpr int kRowShareQ10 = 3 * kOneQ10 / 4;
    const FdFrameStats& stats = detector_.stats();
    if (!stats.gates_windows()) return grid_.step;
    const int coverage_q10 =
        stats.mask_coverage_q10 / (detector_.settings.video() ? 1 : int{stats.mask_selector});
    const auto stride = [&](int step, int share_q10) {
      return std::max({unit_ + MulQ10(step - unit_, share_q10), unit_, steps_.fine});
    };
    return {stride(grid_.step.x, coverage_q10),
            stride(grid_.step.y, MulQ10(coverage_q10, kRowShareQ10))};
  }

  int Visit(int x, int y) {
    if (const Face* face = faces_.Over(x, y)) return PastFace(x, *face, stride_.x) + stride_.x;
    if (SieveRejects(x, y)) return x + stride_.x;
    return ScorePoses(x, y);
  }

  // The sieve runs a batch of the windows ahead through the primary cascade of each pose at once,
  // which is cheaper than one window at a time, and rejects those that no pose passed. The walk
  // refills it when it passes the batch's last window. A batch is a chunk of windows for each
  // thread of the crew; the sieve's verdict on a window depends on that window alone, so neither
  // the batch nor its chunks change what the walk finds.
  bool SieveRejects(int x, int y) {
    if (std::pair(y, x) >= unsifted_) SiftFrom(x, y);
    return std::ranges::any_of(std::span(sieves_).first(chunks_),
                               [&](HeapPtr<WindowSieve>& sieve) { return sieve->Rejects(x, y); });
  }

  // The windows that the walk will come to unless it finds a face on its way.
  void SiftFrom(int x, int y) {
    for (HeapPtr<WindowSieve>& sieve : std::span(sieves_).first(chunks_)) sieve->Clear();
    int filled = 0;  // chunks
    while (walk_->HasRow(y) && filled < chunks_) {
      if (x >= walk_->RowEnd(y)) {
        y += stride_.y;
        x = walk_->RowBegin(y);
        continue;
      }
      if (gate_.Passes(x, y) && !faces_.WillHide(x, y)) {
        sieves_[filled]->Add(x, y);
        filled += sieves_[filled]->full();
      }
      x += stride_.x;
    }
    unsifted_ = {y, x};
    ScanCrew::Share(crew_, Spread(std::min(filled + 1, chunks_)), [&](int chunk) {
      for (const FdPose pose : poses_) {
        if (scorer_.Serves(pose)) sieves_[chunk]->Sift(detector_.Search(pose));
      }
    });
  }

  // Shares the windows of the first `used` sieves out evenly, in order, over as many of the crew's
  // chunks as they make worth a thread each, where the last batch of a size would leave all but a
  // chunk or two to the few threads that had filled them. Returns the chunks.
  int Spread(int used) {
    constexpr int kLeastChunk = 32;  // windows
    int total = 0;
    for (const HeapPtr<WindowSieve>& sieve : std::span(sieves_).first(used))
      total += sieve->count();
    const int chunks = std::clamp(total / kLeastChunk, 1, chunks_);
    const int share = (total + chunks - 1) / chunks;
    // From the last chunk back, each takes the tail of those before it that it is owed.
    for (int chunk = chunks - 1; chunk > 0; --chunk) {
      WindowSieve& sieve = *sieves_[chunk];
      const int owed = std::min(total - chunk * share, share);
      for (int from = chunk - 1; sieve.count() < owed; --from) {
        WindowSieve& before = *sieves_[from];
        sieve.TakeTail(before, std::max(before.count() - (owed - sieve.count()), 0));
      }
    }
    return chunks;
  }

  // At each pose that the scorer serves, but none once the window proves flat. The hits of all its
  // poses add up. After a recorded face the remaining poses are tried where the walk goes on, past
  // the face.
  int ScorePoses(int x, int y) {
    int normaliser = scorer_.Normaliser(x, y);
    int window_hits = 0;
    for (const FdPose pose : poses_) {
      if (normaliser == kNoContrast) break;
      if (!scorer_.Serves(pose)) continue;
      std::optional<Detection> hit = scorer_.Score(x, y, pose, normaliser);
      if (!hit) continue;
      if (hit->score < threshold_) return Refine(x, y, hit->pose);
      hit->window_hits = window_hits += hit->window_hits;
      x = Record(x, *hit);
      if (done_) break;
      normaliser = scorer_.Normaliser(x, y);
    }
    return x + stride_.x;
  }

  // After a near miss, the face may lie between the grid's windows: the cell that the window opens
  // is searched a model unit at a time, at the pose of the miss. The search may have marked the
  // faces for its lower rows, so the walk's row is marked again.
  int Refine(int x, int y, FdPose pose) {
    const int side = std::min(grid_.step.x, grid_.step.y);
    const int reached = SearchCell({x, y, side, side}, pose);
    faces_.MarkRow(y);
    return StepTo(reached, x + side, stride_.x);
  }

  // Goes on for as long as the windows pass the cascade and fall short of the threshold. Its first
  // row is the walk's, already marked.
  int SearchCell(FbRect cell, FdPose pose) {
    for (int y = cell.y; y < Bottom(cell); y += unit_) {
      if (y != cell.y) faces_.MarkRow(y);
      for (int x = y == cell.y ? cell.x + unit_ : cell.x; x < Right(cell); x += unit_) {
        if (const Face* face = faces_.Over(x, y)) return PastFace(x, *face, unit_);
        const std::optional<Detection> hit = scorer_.Score(x, y, pose, scorer_.Normaliser(x, y));
        if (!hit) return cell.x;
        if (hit->score >= threshold_) return Record(x, *hit);
      }
    }
    return cell.x;
  }

  // Ends the walk at the settings' limit or at an error; a rejected detection is passed over too.
  int Record(int x, const Detection& hit) {
    const FbStatus status = FdRecordDetection(detector_, hit);
    if (status == kFbOk) {
      done_ = ++detector_.face_count >= detector_.settings.max_detections;
    } else if (status != kFdNoFace) {
      status_ = status;
      done_ = true;
    }
    const int overlap = detector_.tuning.scan_over_faces ? MulQ10(hit.rect.width, kFifthQ10) : 0;
    return JumpToward(x, Right(hit.rect) - overlap, grid_.step.x);
  }

  int PastFace(int x, const Face& face, int step) const {
    return JumpToward(x, Right(face.det_rect), step);
  }

  // To one step short of `edge`.
  int JumpToward(int x, int edge, int step) const {
    return std::min(StepTo(x, edge - 1 - step, step), grid_.end.x - 1);
  }

  Detector& detector_;
  const std::span<const FdPose> poses_;
  const ScanSteps steps_;
  const NeighbourhoodScorer scorer_;
  const int side_;  // pixels
  const int unit_;  // pixels a model unit
  const int threshold_;
  const WindowGrid grid_;
  const SkinGate gate_;
  const FbPoint stride_;
  KnownFaces faces_;
  std::optional<SliceWalk> walk_;  // of the slice that runs
  ScanCrew* const crew_;
  const int chunks_;
  // In the detector's memory: each is some 20 KB.
  std::array<HeapPtr<WindowSieve>, ScanCrew::kMaxChunks> sieves_;
  std::pair<int, int> unsifted_ = {};  // the row and column at which the sieve's windows end
  bool done_ = false;
  FbStatus status_ = kFbOk;
};

}  // namespace

// In a dark scene the windows up to a side of kLargestSkippedWhenDark pixels are skipped, or of
// kLargestSkippedWhenBlack when the scene is nearly black. No window scanned is as narrow as the
// first, so only a nearly black scene loses windows.
bool IsTooSmallForScene(const ScalePair& pair, const FdFrameStats& stats) {
  constexpr int kNearlyBlackLevel = 10;  // a median luma below it
  constexpr int kLargestSkippedWhenBlack = 30;
  constexpr int kLargestSkippedWhenDark = 10;
  return stats.dark() && MulQ10(pair.window_size, pair.first) <=
                             (stats.brightness < kNearlyBlackLevel ? kLargestSkippedWhenBlack
                                                                   : kLargestSkippedWhenDark);
}

FbStatus FdScanScale(Detector& detector, const ScalePair& pair, FbRect region,
                     std::span<const FdPose> poses, GridSlice slice) {
  return ScaleScan(detector, pair, region, poses, nullptr).Run(slice);
}

// The walk stays on the caller's thread, where the progress reports and the recording of faces
// belong; a still detection's crew sifts its batches beside it.
FbStatus FdScanScalePairs(Detector& detector, std::span<const FdPose> poses) {
  const TraceScope trace(__func__);
  for (const ScalePair& pair : detector.scales.pairs()) {
    if (!IsTooSmallForScene(pair, detector.stats())) {
      const FbRect region = detector.frame.integrals.region;
      if (FbStatus status = ScaleScan(detector, pair, region, poses, detector.crew).Run({}))
        return status;
    }
    if (detector.progress.Step(pair.work)) return kFbAborted;
  }
  return kFbOk;
}

FbStatus FdScanScalePairs(Detector& detector) {
  const HeapArray<FdPose>& passes = detector.passes.poses;
  const auto poses = HeapArray<FdPose>::Allocate(detector.heap, passes.size());
  if (!poses) return kFbNoMemory;
  std::ranges::transform(passes, poses.begin(), [&](FdPose pass) {
    return FdPose{SnapRoll(pass.roll + detector.angle_offset), pass.yaw};
  });
  return FdScanScalePairs(detector, poses.span());
}

}  // namespace vxcam::face
