// The library object that HdrLibGet hands out.
#include "engines/common/pool_heap.h"
#include "engines/hdr/engine.h"
#include "engines/hdr/frame.h"
#include "engines/hdr/memory_size.h"

namespace vxcam::hdr {
namespace {

// A null `lib` yields null. Otherwise the answer points to static storage, so it stays valid after
// the call and needs no freeing.
const HdrVersionInfo* HdrLibGetVersion(HdrLib* lib) {
  static constexpr HdrVersionInfo kInfo = {.size = sizeof(HdrVersionInfo),
                                           .major = 2,
                                           .minor = 1,
                                           .revision = 0,
                                           .build = 2,
                                           .api_version = 0x70002,
                                           .build_date = "Aug 24 2016 10:39:03",
                                           .formats = kAcceptedFormats};
  return lib ? &kInfo : nullptr;
}

// UINT32_MAX is the failure answer here, for null arguments as for a configuration that
// EngineMemorySize rejects.
uint32_t HdrLibGetMemorySize(HdrLib* lib, const HdrConfig* config) {
  return lib && config ? EngineMemorySize(*config) : UINT32_MAX;
}

FbStatus HdrLibCreateHeap(HdrLib* lib, void* memory, uint32_t size, FbHeap** out) {
  return lib ? HdrPoolHeapCreate(memory, size, out) : kFbBadArgument;
}

FbStatus HdrLibCreateEngine(HdrLib* lib, FbHeap* heap, const HdrConfig* config, HdrEngine** out) {
  // Cleared before the other checks, so a null `lib` or `config` also leaves null in `*out`.
  if (out) *out = nullptr;
  if (!out || !lib || !config) return kFbBadArgument;
  // A null `heap` selects the system heap.
  return CreateEngine(heap ? heap : SystemHeap(), *config, out);
}

}  // namespace

extern "C" VXCAM_EXPORT HdrLib* HdrLibGet() {
  static constexpr HdrLibOps kOps = {HdrLibGetVersion, HdrLibGetMemorySize, HdrLibCreateHeap,
                                     HdrLibCreateEngine};
  // Initialised at compile time. Every call returns this one object, so callers share it and must
  // not free it.
  static constinit HdrLib library = {&kOps};
  return &library;
}

}  // namespace vxcam::hdr

const char HdrVersion[] = "HDR Library v.2.1.0.2MT4";
