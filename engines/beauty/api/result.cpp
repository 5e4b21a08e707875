/*
 * Builds the result object, answers a host's questions about it through a table of functions and
 * condenses its statuses into one. NewResult ties the object to the table and to the heap it came
 * from, which is how FbResultRelease can free it without further help.
 */
#include "engines/beauty/api/result.h"

#include "engines/common/numeric.h"

namespace vxcam::beauty {
namespace {

void FbResultRelease(FbResult* result) {
  if (result && result->heap) HeapFree(result->heap, result);
}

FbStatus FbResultGetStatus(const FbResult* result, uint32_t mask) {
  const int feature = FbLog2(mask);
  return result && feature >= 0 && feature < kFbFeatureCount ? result->statuses[feature]
                                                             : kFbBadArgument;
}

uint32_t FbResultQuery(const FbResult* result, FbStatus wanted) {
  uint32_t mask = 0;
  // A null result skips the loop and gives an empty mask. Bit n stands for feature n, so matches
  // at features 0 and 3 give 9.
  for (int feature = 0; result && feature < kFbFeatureCount; ++feature) {
    const FbStatus status = result->statuses[feature];
    const bool matches = wanted == kFbQueryErrors     ? status < 0
                         : wanted == kFbQueryWarnings ? status > 0
                                                      : status == wanted;
    mask |= uint32_t{matches} << feature;
  }
  return mask;
}

}  // namespace

HeapPtr<FbResult> NewResult(FbHeap* heap) {
  static constexpr FbResultOps kOps = {FbResultRelease, FbResultGetStatus, FbResultQuery};
  HeapPtr<FbResult> result = HeapNew<FbResult>(heap, FbResult{&kOps, heap});
  if (result) std::ranges::fill(result->statuses, kFbNotRun);
  return result;
}

// Lack of memory outranks cancelling, and both outrank a feature that had nothing to do. Other
// errors leave the call at kFbOk and show up only in the feature's own status.
FbStatus OverallStatus(const FbResult& result) {
  if (FbResultQuery(&result, kFbNoMemory)) return kFbNoMemory;
  if (FbResultQuery(&result, kFbCancelled)) return kFbCancelled;
  return FbResultQuery(&result, kFbNothingDone) ? kFbPartlyDone : kFbOk;
}

}  // namespace vxcam::beauty
