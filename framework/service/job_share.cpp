#include "framework/service/job_share.h"

namespace vxcam {
namespace {

std::atomic<uint64_t> g_buffered_bytes = 0;

}  // namespace

uint64_t BufferedBytes() { return g_buffered_bytes; }

void HoldBytes(uint64_t bytes) { g_buffered_bytes += bytes; }

void FreeBytes(uint64_t bytes) { g_buffered_bytes -= bytes; }

}  // namespace vxcam
