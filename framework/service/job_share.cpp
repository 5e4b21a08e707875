#include "framework/service/job_share.h"

#include <algorithm>

namespace vxcam {
namespace {

std::atomic<uint64_t> g_buffered_bytes = 0;

}  // namespace

uint32_t BufferedBytes() { return uint32_t(std::min<uint64_t>(g_buffered_bytes, UINT32_MAX)); }

void HoldBytes(uint64_t bytes) { g_buffered_bytes += bytes; }

void FreeBytes(uint64_t bytes) { g_buffered_bytes -= bytes; }

}  // namespace vxcam
