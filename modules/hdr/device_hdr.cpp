#include "modules/hdr/device_hdr.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "engines/common/plane.h"
#include "framework/core/allocation.h"
#include "framework/core/frame.h"
#include "framework/core/frame_dump.h"
#include "modules/hdr/calibration_pack.h"
#include "modules/hdr/device_debug.h"
#include "modules/hdr/device_libraries.h"
#include "modules/hdr/log_tag.h"
#include "platform/device_path.h"
#include "platform/file.h"
#include "platform/log.h"
#include "platform/properties.h"

VXCAM_DEFINE_POINTERS(VXCAM_DEVICE_HDR_FUNCTIONS)
VXCAM_DEFINE_POINTERS(VXCAM_DEVICE_MEMORY_FUNCTIONS)

namespace vxcam {
namespace {

constexpr const char* kLogTag = kHdrLogTag;
constexpr char kMerger[] = "process_image_analyzed_arcsoft";

constexpr float kSuggestedEv = 10;
constexpr int kNotAttempted = -1;  // in place of a status of the library's

// What the HDR library is given comes from its memory library.
struct BlockDeleter {
  void operator()(void* block) const { MMemFree(nullptr, block); }
};
template <typename T>
using Block = std::unique_ptr<T, BlockDeleter>;

template <typename T>
Block<T> NewBlock(const T& value) {
  void* memory = MMemAlloc(nullptr, sizeof(T));
  return Block<T>(memory ? new (memory) T(value) : nullptr);
}

struct Bracket {
  const camera_image_t& dark;
  const camera_image_t& light;
  const camera_image_t& reference;
  const camera_image_t& out;
};

void Dump(const char* tag, const camera_image_t& frame) {
  vx_module_dump_frame("", tag, 0, &frame, "persist.camera.ashdrdump");
}

void LogFrame(const char* name, const camera_image_t& frame) {
  for (int i : {0, 1}) {
    const camera_plane_t& p = frame.planes[i];
    VX_LOGI("%s: %s %s addr=%p offset=%d stride=%d scanline=%d width=%d height=%d", kMerger, name,
            i == 0 ? "y" : "cbcr", p.base, p.offset, p.stride, p.scanlines, p.width, p.height);
  }
}

// The library is told the dark frame's picture size and luma stride alone, for all four. Each is
// read or written as one block from its luma's base, of one and a half times its luma's scanlines;
// of an odd number of them, the chroma may have half as many rounded down, as the service lays out
// its own frames. Why a frame cannot be read or written so, or null.
const char* BracketMisfit(const Bracket& bracket) {
  const camera_image_t& model = bracket.dark;
  const FrameBlock block = FrameBlock::OfRows(model.planes[0].stride, model.planes[0].scanlines);
  for (const auto* frame : {&bracket.dark, &bracket.light, &bracket.reference, &bracket.out}) {
    if (const char* misfit = LayoutMisfit(*frame, FrameLayout::kPacked)) return misfit;
    if (!SamePicture(*frame, model)) return "a picture is not of the dark frame's size";
    if (!SameGeometry(frame->planes[0], model.planes[0])) {
      return "a luma is not at the dark frame's stride and scanlines";
    }
    if (!FrameBlock::HeldBy(*frame).Holds(block)) {
      return "a chroma has fewer than half the luma's scanlines";
    }
  }
  return nullptr;
}

// The chroma bytes of an output that lie past its rows of pairs but within the luma's width: of an
// odd width, whose chroma may hold the pairs alone, the byte after them, which is padding.
Plane PastThePairs(const camera_image_t& out) {
  const auto& [luma, chroma] = out.planes;
  const uint32_t pairs = std::min(chroma.width, luma.width);
  return Plane(RowOf(chroma) + pairs, int(luma.width - pairs), int(ChromaRows(luma)),
               int(chroma.stride));
}

// The library writes each row of pairs as wide as the luma's rows: of an odd width, half the last
// pair. This keeps what lies past an output's pairs across a merge, and whatever a failed one
// left.
class ChromaTail {
 public:
  explicit ChromaTail(const camera_image_t& out)
      : tail_(PastThePairs(out)),
        kept_(TryCalloc<uint8_t>(size_t(tail_.width) * tail_.height + 1)) {
    if (kept_) CopyPlane(tail_, Kept());
  }

  explicit operator bool() const { return kept_ != nullptr; }

  void Restore() const {
    if (kept_) CopyPlane(Kept(), tail_);
  }

 private:
  Plane Kept() const { return Plane(kept_.get(), tail_.width, tail_.height); }

  const Plane tail_;
  const MallocPtr<uint8_t[]> kept_;
};

// Of `width`, and the rows of pairs of the frames merged: where one holds only the pairs of an odd
// width, the library's half pair there is that frame's padding.
uint32_t NarrowestPairs(const Bracket& bracket, uint32_t width) {
  for (const camera_image_t* frame : {&bracket.dark, &bracket.light, &bracket.reference})
    width = std::min(width, frame->planes[1].width);
  return width;
}

ashdr_image_t ImageOf(const camera_plane_t& geometry, uint8_t* luma, uint8_t* chroma) {
  const int32_t stride = geometry.stride;
  return {.width = int32_t(geometry.width),
          .height = int32_t(geometry.height),
          .planes = {luma, chroma},
          .pitches = {stride, stride}};
}

struct Calibration {
  Block<uint8_t> file;
  const uint8_t* data = nullptr;  // within `file`; null when that cannot be read
};

long LengthOf(const File& file) {
  const long length = file && std::fseek(file.get(), 0, SEEK_END) == 0 ? std::ftell(file.get()) : 0;
  if (file) std::rewind(file.get());
  return length <= INT32_MAX ? length : 0;
}

Calibration ReadCalibration(const camera_plane_t& geometry) {
  const uint32_t iso = get_prop("persist.camera.hdr.setISO", "0");
  const char* path =
      iso ? "/data/misc/camera/ashdr/ncf_pack.ncf" : "/data/misc/camera/ashdr/iso617_4608x3456.ncf";
  const File file(std::fopen(DevicePath(path).c_str(), "rb"));
  const long length = LengthOf(file);
  VX_LOGI("%s: %sNCF file len: %d", kMerger, iso ? "Read ISO " : "", int(length));
  Block<uint8_t> bytes(length > 0 ? static_cast<uint8_t*>(MMemAlloc(nullptr, length)) : nullptr);
  if (!bytes || !ReadAll(file, bytes.get(), length)) {
    VX_LOGE("%s: can't read %s", kMerger, path);
    return {};
  }
  VX_LOGI("%s: %sNCF file read: %d", kMerger, iso ? "Read ISo " : "", int(length));
  const std::span content(bytes.get(), length);
  return {std::move(bytes),
          iso ? FindCalibration(content, geometry.width, geometry.height, iso) : content.data()};
}

// An engine that fails to start shows in the status of its processing.
int RunEngine(const ashdr_inputs_t& inputs, ashdr_image_t output, const ashdr_params_t& params) {
  void* engine = nullptr;
  const int started = hdrApiInit(&engine, 1);
  if (started != 0) VX_LOGE("hdrApiInit error:%d", started);
  VX_LOGI("hdrApiInit error:%d engine:%p", started, engine);
  const ashdr_version_t* version = nullptr;
  if (engine) hdrApiGetHDRVersion(engine, &version);
  if (version && version->text) VX_LOGI("hdrApiGetHDRVersion:%s", version->text);
  const int status = hdrApiProcess(engine, &inputs, &output, &params);
  hdrApiUninit(&engine);
  return status;
}

int Merge(const Bracket& bracket, uint64_t block_size) {
  const camera_plane_t& geometry = bracket.dark.planes[0];
  const auto image_of = [&](const camera_image_t& frame) {
    const auto& [luma, chroma] = frame.planes;
    return ImageOf(geometry, RowOf(luma), RowOf(chroma));
  };
  const Calibration calibration = ReadCalibration(geometry);
  if (!calibration.data) return kNotAttempted;

  ashdr_scratch_t scratch = {};
  const auto hdr = NewBlock(ashdr_hdr_param_t{.scratch = &scratch});
  const auto denoise = NewBlock(ashdr_denoise_param_t{.calibration = calibration.data});
  const auto inputs = NewBlock(
      std::array{image_of(bracket.reference), image_of(bracket.dark), image_of(bracket.light)});
  if (!hdr || !denoise || !inputs) {
    VX_LOGE("%s: malloc failed", kMerger);
    return kNotAttempted;
  }
  const ashdr_params_t params = {hdr.get(), denoise.get()};
  RunDebugHooks(params, *inputs, geometry.scanlines, block_size);
  return RunEngine({int32_t(inputs->size()), inputs->data()}, image_of(bracket.out), params);
}

// The reference's picture in the output's, its padding left as it was. The two may be one frame.
// Where the output's rows of pairs are the wider, at an odd width, they end in the reference's last
// pair again, and where it declares more of them, for an odd height's last row, the last again.
void CopyReference(const Bracket& bracket) { CopyPicture(bracket.reference, bracket.out); }

}  // namespace

bool DeviceHdr::Load(const char* caller) {
  if (!hdr_library_) {
    hdr_library_ =
        VXCAM_LOAD_LIBRARY(VXCAM_DEVICE_HDR_FUNCTIONS, kLogTag,
                           "/system/lib/libarcsoft_hdr_denoise_api.so", "load_denoise_api");
  }
  if (!memory_library_) {
    memory_library_ = VXCAM_LOAD_LIBRARY(VXCAM_DEVICE_MEMORY_FUNCTIONS, kLogTag,
                                         "/system/vendor/lib/libmpbase.so", "load_mpbase_api");
  }
  if (hdr_library_ && memory_library_) return true;
  VX_LOGE("%s: lib handle is null", caller);
  return false;
}

int DeviceHdr::process_image_analyzed_arcsoft(const hdr_burst_t& burst) {
  if (!Load(__func__)) return kHdrNoLibrary;
  VX_LOGI("%s: input_image_size: %d", __func__, burst.count);
  if (!burst.frames || burst.count < 3 || !burst.out) {
    VX_LOGE("%s: needs three frames and an output", __func__);
    return kHdrFailed;
  }
  const Bracket bracket = {burst.frames[0], burst.frames[1], burst.frames[2], *burst.out};
  LogFrame("dark", bracket.dark);
  LogFrame("light", bracket.light);
  LogFrame("ref", bracket.reference);
  LogFrame("out", bracket.out);
  if (const char* misfit = BracketMisfit(bracket)) {
    VX_LOGE("%s: %s", __func__, misfit);
    return kHdrFailed;
  }
  Dump("hdr_dark", bracket.dark);
  Dump("hdr_light", bracket.light);
  Dump("hdr_ref", bracket.reference);

  const camera_plane_t& geometry = bracket.dark.planes[0];
  const ChromaTail tail(bracket.out);
  const int status =
      tail ? Merge(bracket, FrameBlock::OfRows(geometry.stride, geometry.scanlines).bytes())
           : kNotAttempted;
  if (status == 0) {
    VX_LOGI("process PASS, result %d", status);
    // The library's half of the last pair of an odd width is the frames' own where each holds
    // it; else, and in an output that holds that pair whole, the pair before it again. A row of
    // pairs that the output declares for an odd height's last row repeats the row before.
    CompleteChroma(bracket.out, NarrowestPairs(bracket, geometry.width));
  } else {
    VX_LOGI("process error %d, use input 0", status);
    CopyReference(bracket);
  }
  tail.Restore();
  Dump("hdr_out", bracket.out);
  return status == 0 ? kHdrSucceeded : kHdrFailed;
}

// The library is shown the frame, but the suggestion is always the same.
int DeviceHdr::analyze_image_arcsoft(const hdr_analysis_t& analysis) {
  if (!Load(__func__)) return kHdrNoLibrary;
  if (!analysis.reference || !analysis.darker_ev || !analysis.brighter_ev) return kHdrFailed;
  const auto& [luma, chroma] = analysis.reference->planes;
  const ashdr_image_t image = {.width = int32_t(luma.width),
                               .height = int32_t(luma.height),
                               .planes = {RowOf(luma), RowOf(chroma)},
                               .pitches = {int32_t(luma.stride), int32_t(chroma.stride)}};
  if (const Block<void> scratch{MMemAlloc(nullptr, sizeof(ashdr_scratch_t))}) {
    MMemSet(scratch.get(), 0, sizeof(ashdr_scratch_t));
    int detected = 0;
    hdrApiParameterDetect(&image, -3, 3, 1, &detected,
                          static_cast<ashdr_scratch_t*>(scratch.get()));
  }
  *analysis.darker_ev = -kSuggestedEv;
  *analysis.brighter_ev = kSuggestedEv;
  return kHdrSucceeded;
}

}  // namespace vxcam
