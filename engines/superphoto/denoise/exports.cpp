// The C interface of the denoisers.
#include "engines/superphoto/denoise/chroma_passes.h"
#include "engines/superphoto/denoise/luma_passes.h"
#include "engines/superphoto/denoise/row_splitters.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "vxcam/superphoto_denoise.h"

namespace vxcam::superphoto {
namespace {

using Job = _VDRangeDenoiseJob;

constexpr int kMaxSpacing = 1024;
constexpr int kTableEntries = 512;

// Turns the job's pixel rows, whose end is exclusive, into grid rows, whose last is inclusive.
// Both bounds round up, so bands that meet at an odd row neither overlap nor leave a gap: with a
// boundary at 3, one ends at grid row 1 and the next starts at 2.
Range GridRows(const Job& job, int height) {
  return {GridExtent(std::clamp(job.firstRow, 0, height)),
          GridExtent(std::clamp(job.endRow, 0, height)) - 1};
}

// The height is tested before GridRows runs, since std::clamp needs a lower bound that does not
// exceed the upper one.
bool HasWork(const Job& job, int width, int height) {
  return job.src && job.guide && job.rangeLut && job.spacing >= 2 && job.spacing <= kMaxSpacing &&
         job.spacing % 2 == 0 && width > 0 && height > 0 && !GridRows(job, height).empty();
}

bool HasLumaWork(const Job* job) {
  return job && job->dst && HasWork(*job, job->width, job->height);
}

// The chroma size sets the work here, and a luma width of at least the chroma width keeps the
// ratio in ChromaPassOf at 1 or more. The job's dst is not required, because the results go to
// uDst and vDst.
bool HasChromaWork(const Job* job) {
  return job && job->uSrc && job->uDst && job->uGuide && job->uRangeLut && job->vSrc && job->vDst &&
         job->vGuide && job->vRangeLut && job->lumaWidth >= job->chromaWidth &&
         HasWork(*job, job->chromaWidth, job->chromaHeight);
}

// Difference 0 sits at kNoDifference, so entries for samples darker than the pixel lie before it.
RangeWeights TableAt(const int32_t* entries) {
  return RangeWeights::Of(
      [entries](int difference) { return entries[kNoDifference + difference]; });
}

// A job that fails a check returns without writing anything, and the caller gets no sign of it.
void RunLumaSamples(const Job* job) {
  if (!HasLumaWork(job) || job->rowStep != 2) return;
  const int width = job->width, height = job->height;
  vdDenoiseLumaSamplePass({.guide = {job->guide, width, height},
                           .source = ConstGrid::Within({job->src, width, height}),
                           .grid_input = job->gridInput != 0,
                           .destination = Grid::Within({job->dst, width, height}),
                           .spacing = job->spacing,
                           .weights = LumaWeights(TableAt(job->rangeLut))},
                          GridRows(*job, height));
}

// Shared by the three final passes, which differ in `pass` and in the weightMode that selects the
// steep curve; every other mode takes the gentle one. dstPad is the number of bytes between the
// end of one destination row and the start of the next.
void RunLumaFinal(const Job* job, LumaMode steep_mode, void (*pass)(const LumaFinalPass&, Range)) {
  if (!HasLumaWork(job) || job->dstPad < 0) return;
  const int width = job->width, height = job->height;
  const auto curve =
      job->weightMode == int(steep_mode) ? OwnWeightCurve::kSteep : OwnWeightCurve::kGentle;
  pass({.guide = {job->guide, width, height},
        .source = ConstGrid::Within({job->src, width, height}),
        .destination = {job->dst, width, height, width + job->dstPad},
        .spacing = job->spacing,
        .weights = LumaWeights(TableAt(job->rangeLut)),
        .own_weight = OwnWeight(curve, LimitStrength(job->centreStrength)),
        .mask = ViewOf(job->weightMask),
        .detail = job->detailGain},
       GridRows(*job, height));
}

template <typename Byte>
UvPair<PlaneView<Byte>> ChromaPlanes(const Job& job, Byte* u, Byte* v) {
  return {{u, job.chromaWidth, job.chromaHeight}, {v, job.chromaWidth, job.chromaHeight}};
}

// Gathers what both chroma passes read; only the destination differs between them. Each of the
// three tables may hold a second set of weights, kTableEntries after the first. That set is read
// only when there is a mask; without one the wide weights repeat the first set, so a single set is
// enough.
ChromaPass ChromaPassOf(const Job& job) {
  const auto weights_from = [&](int entry) {
    return ChromaWeights{CrossWeights(TableAt(job.rangeLut + entry)),
                         CrossWeights(TableAt(job.uRangeLut + entry)),
                         CrossWeights(TableAt(job.vRangeLut + entry))};
  };
  // The job carries no luma height, so it follows from the ratio of the widths: 1920 / 960 * 540 =
  // 1080.
  const int luma_height = job.lumaWidth / job.chromaWidth * job.chromaHeight;
  const auto [u, v] = ChromaPlanes(job, job.uSrc, job.vSrc);
  const ConstPlane mask = ViewOf(job.weightMask);
  return {.luma_source = {job.src, job.lumaWidth, luma_height},
          .luma_guide = {job.guide, job.lumaWidth, luma_height},
          .guide = ChromaPlanes(job, job.uGuide, job.vGuide),
          .source = {ConstGrid::Within(u), ConstGrid::Within(v)},
          .spacing = job.spacing,
          .weights = weights_from(0),
          .wide_weights = weights_from(HasSamples(mask) ? kTableEntries : 0),
          .mask = mask};
}

void RunChromaGrid(const Job* job) {
  if (!HasChromaWork(job) || job->rowStep != 2) return;
  const auto [u, v] = ChromaPlanes(*job, job->uDst, job->vDst);
  vdDenoiseChromaGridPass(ChromaPassOf(*job), {Grid::Within(u), Grid::Within(v)},
                          GridRows(*job, job->chromaHeight));
}

void RunChromaFinal(const Job* job) {
  if (!HasChromaWork(job)) return;
  vdDenoiseChromaFinalPass(ChromaPassOf(*job), ChromaPlanes(*job, job->uDst, job->vDst),
                           GridRows(*job, job->chromaHeight));
}

// The record is both input and output: the last row of the whole comes in at kLastRow, and the
// part's own rows replace it. Each part therefore needs a fresh copy, as a second call would split
// the band again. An index outside the count leaves the record untouched.
void SplitRecord(Part part, int32_t* record, Range (*split)(Part, int)) {
  constexpr int kLastRow = 3, kFirstRow = 4;
  if (!record || part.index < 0 || part.index >= part.count) return;
  // A negative last row means no rows, and gives the empty range 0 ... -1 without calling the
  // splitter.
  const Range rows = record[kLastRow] < 0 ? Range{0, -1} : split(part, record[kLastRow]);
  record[kFirstRow] = rows.first;
  record[kLastRow] = rows.last;
}

void SplitExtendedRecord(Part part, int32_t* record) {
  constexpr int kRowLimit = 3, kFirstRow = 6, kEndRow = 7, kRadius = 11;
  if (!record || part.index < 0 || part.index >= part.count) return;
  // The check above also rules out a count of 0, as no index from 0 up lies below it. With rows 0
  // to 100, four parts and a radius of 2, the share is 25: part 1 starts at 26 and ends at 51 + 12
  // = 63, unless the row limit is lower. The sums are 64 bits wide so that they cannot overflow
  // before the limit applies.
  const int64_t share = record[kEndRow] / part.count;
  const int64_t first = record[kFirstRow] + part.index * (share + 1);
  const int64_t end = part.index == part.count - 1 ? record[kEndRow] : first + share;
  record[kFirstRow] = int32_t(first);
  record[kEndRow] =
      int32_t(std::min<int64_t>(end + 6 * int64_t{record[kRadius]}, record[kRowLimit]));
}

}  // namespace
}  // namespace vxcam::superphoto

namespace sp = vxcam::superphoto;

void vdDenoiseLumaSamplePass(const _VDRangeDenoiseJob* job) { sp::RunLumaSamples(job); }
void vdDenoiseChromaGridPass(const _VDRangeDenoiseJob* job) { sp::RunChromaGrid(job); }
void vdDenoiseChromaFinalPass(const _VDRangeDenoiseJob* job) { sp::RunChromaFinal(job); }
void vdDenoiseLumaFinalPass(const _VDRangeDenoiseJob* job) {
  sp::RunLumaFinal(job, sp::LumaMode::kPlain, sp::vdDenoiseLumaFinalPass);
}
void vdDenoiseLumaFinalPassGamma(const _VDRangeDenoiseJob* job) {
  sp::RunLumaFinal(job, sp::LumaMode::kGamma, sp::vdDenoiseLumaFinalPassGamma);
}
void vdDenoiseLumaFinalPassDetail(const _VDRangeDenoiseJob* job) {
  sp::RunLumaFinal(job, sp::LumaMode::kPlain, sp::vdDenoiseLumaFinalPassDetail);
}

// The splitters ignore their third argument.
void vdSplitBilateralData(int index, int count, int, int32_t* record) {
  sp::SplitRecord({index, count}, record, sp::vdSplitBilateralData);
}
void vdSplitWeightData(int index, int count, int, int32_t* record) {
  sp::SplitRecord({index, count}, record, sp::vdSplitWeightData);
}
void vdSplitRowsInclusive(int index, int count, int, int32_t* record) {
  sp::SplitRecord({index, count}, record, sp::vdSplitRowsInclusive);
}
void vdSplitRowsExtended(int index, int count, int, int32_t* record) {
  sp::SplitExtendedRecord({index, count}, record);
}
