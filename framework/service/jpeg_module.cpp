// The jpeg module: the device's encoder behind events, with the encoding on a worker.
#include "vxcam/jpeg_module.h"

#include "framework/core/frame.h"
#include "framework/core/module.h"
#include "framework/core/semaphore.h"
#include "framework/core/trace_section.h"
#include "framework/service/jpeg_encoder_library.h"
#include "platform/shared_library.h"

namespace vxcam {
namespace {

constexpr char kLogTag[] = "VXCAMERA_JPEG";

// Marks a handler's entry and exit in the log.
class LoggedScope {
 public:
  explicit LoggedScope(const char* name) : name_(name) { VX_LOGI("%s: E", name_); }
  ~LoggedScope() { VX_LOGI("%s: X", name_); }

 private:
  const char* name_;
};

void dump_jpeg_module_param(const jpeg_encode_param_t& request) {
  const camera_plane_t& luma = request.image->planes[0];
  const std::pair<const char*, uint32_t> lines[] = {
      {"%s : width = %d", luma.width},
      {"%s : height = %d", luma.height},
      {"%s : stride = %d", luma.stride},
      {"%s : scanline = %d", luma.scanlines},
      {"%s : rotation = %d", request.rotation},
      {"%s : quality = %d", request.quality},
      {"%s : thumbnail_width = %d", request.thumbnail_width},
      {"%s : thumbnail_height = %d", request.thumbnail_height},
      {"%s : mobicat_mask = %d", uint8_t(request.exif.mobicat)},
  };
  VX_LOGD("%s : yuv_buf = %p", __func__, luma.base);
  for (const auto& [format, value] : lines) VX_LOGD(format, __func__, value);
}

// The encoder is given only the luma's first row, with the stride and the scanlines, and reads
// FrameBlock::ReadFrom the luma from there: `width` bytes of `height` rows, then of `height / 2`
// rows of chroma from `scanlines` rows on, all at the luma's stride.
constexpr FrameLayout kEncoderLayout = FrameLayout::kOneBlock;

// Whether the encoder would read past a lent block of `size` bytes at `buffer` that the frame
// starts in, which its own total_size cannot tell.
bool RunsPast(const camera_image_t& frame, const void* buffer, uint32_t size) {
  const camera_plane_t& luma = frame.planes[0];
  const uint64_t start = uintptr_t(buffer), first = FirstRowAddress(luma);
  return first >= start && first - start < size &&
         first - start + FrameBlock::ReadFrom(luma).bytes() > size;
}

// A lent buffer: the encoder's handle, and the bytes that were asked for.
struct Loan {
  void* handle;
  uint32_t size;
};

// Tells the sender that its request has ended without a stream.
void NoStream(const jpeg_encode_param_t& request) {
  if (request.callback) request.callback(nullptr, 0, request.user_data);
}

// Stands between the encoder and a request's callback, so that the module knows when the library
// has finished with it and may be closed. A stream of no bytes is no picture, but a failed encode.
struct OwedStream {
  static void Arrive(void* jpeg, uint32_t size, void* self);

  jpeg_callback_t callback;
  void* user_data;
  Semaphore* arrivals;
};

class JpegModule final : public Module<JpegModule> {
  bool OnStart() override {
    library_ = SharedLibrary(kLogTag, "/system/vendor/lib/libmmjpeg_interface.so");
    if (!library_) {
      VX_LOGE("init_module: load_api failed");
      return false;
    }
    // A missing entry point only disables its own operation.
    library_.Resolve("encode_to_jpeg", encode_to_jpeg_);
    library_.Resolve("get_jpeg_buffer", get_jpeg_buffer_);
    library_.Resolve("release_jpeg_buffer", release_jpeg_buffer_);
    if (worker_.Start("vx_jpeg_th", kWorkerEvents, this)) return true;
    VX_LOGE("init_module: encode thread init failed");
    return false;
  }

  // A request for a buffer, which send_event answers -1 where none is lent.
  struct AnsweredLoan {
    jpeg_get_buffer_t* request;
    bool* lent;
  };
  void get_buffer(AnsweredLoan* loan) {
    jpeg_get_buffer_t* request = loan->request;
    if (!HasRecord(request, __func__)) return;
    const LoggedScope scope(__func__);
    const TraceSection trace(__func__);
    // No frame fits in 0 bytes, whatever the encoder would lend for them.
    if (request->size == 0) return VX_LOGE("%s: invalid size 0", __func__);
    // Ended from a callback, it lends nothing more: the buffer would never be taken back.
    if (giving_back()) return VX_LOGW("%s: the module was ended from a callback", __func__);
    void* buffer = nullptr;
    void* handle = nullptr;
    if (get_jpeg_buffer_) get_jpeg_buffer_(request->size, &buffer, &handle);
    if (buffer && handle && request->buffer && lent_.Add(buffer, Loan{handle, request->size})) {
      *request->buffer = buffer;
      *loan->lent = true;
    } else {
      GiveBack(handle);
    }
  }

  // A request to encode without a lent buffer is refused here, unread: its frame lies in memory
  // that the encoder does not own, and it would have no handle to take back. One taken is heard of
  // once, whatever becomes of it.
  bool Take(uint32_t event, void* param) override {
    if (event == kJpegGetBuffer) {
      bool lent = false;
      return thread().Send(kGetBufferAnswered,
                           AnsweredLoan{static_cast<jpeg_get_buffer_t*>(param), &lent}) &&
             lent;
    }
    if (event == kJpegEncodeImage || event == kJpegEncodeImageOrNone) {
      if (!param || !static_cast<const jpeg_encode_param_t*>(param)->buffer) {
        VX_LOGE("encode_image: jpeg buffer is null");
        return false;
      }
    }
    return Module::Take(event, param);
  }

  void release_buffer(jpeg_release_buffer_t* request) {
    if (!HasRecord(request, __func__)) return;
    const LoggedScope scope(__func__);
    const TraceSection trace(__func__);
    GiveBack(TakeLoan(request->buffer, __func__).value_or(Loan{}).handle);
  }

  // A request that gives no stream is still called back, with none.
  void encode_image(jpeg_encode_param_t* request) {
    if (!HasRecord(request, __func__)) return;
    const LoggedScope scope(__func__);
    const TraceSection trace(__func__);
    // One that is not lent may have been freed already, and the frame in it with it.
    const std::optional<Loan> loan = TakeLoan(request->buffer, __func__);
    if (!loan) return NoStream(*request);
    // Ended from a callback, it refuses what still waits: the buffer goes back.
    if (giving_back()) {
      VX_LOGW("%s: the module was ended from a callback", __func__);
      return Refuse(*request, loan->handle);
    }
    if (request->image && RunsPast(*request->image, request->buffer, loan->size)) {
      VX_LOGE("%s: the frame runs past the buffer that holds it", __func__);
      return Refuse(*request, loan->handle);
    }
    request->buffer = loan->handle;
    if (!worker_.Send(kEncode, *request)) {
      VX_LOGE("%s: the encoder's thread did not take the request", __func__);
      Refuse(*request, request->buffer);
    }
  }

  // On the worker. The request's buffer is by now the encoder's handle.
  void encode_jpeg(jpeg_encode_param_t* request) {
    if (!HasRecord(request->image, __func__) || giving_back()) {
      return Refuse(*request, request->buffer);
    }
    const LoggedScope scope(__func__);
    dump_jpeg_module_param(*request);
    if (const char* misfit = LayoutMisfit(*request->image, kEncoderLayout)) {
      VX_LOGE("%s: the frame is not one block of luma and chroma: %s", __func__, misfit);
      return Refuse(*request, request->buffer);
    }
    auto stream = TryNew<OwedStream>(OwedStream{request->callback, request->user_data, &arrivals_});
    if (!stream) VX_LOGE("%s: malloc failed", __func__);
    if (!stream || !encode_to_jpeg_) return Refuse(*request, request->buffer);

    ++encodes_;
    const camera_plane_t& luma = request->image->planes[0];
    const jpeg_exif_t& exif = request->exif;
    encode_to_jpeg_(RowOf(luma), luma.width, luma.height, luma.stride, luma.scanlines,
                    &OwedStream::Arrive, stream.release(), request->rotation, request->quality,
                    exif.exif, exif.extra_exif, uint8_t(exif.mobicat), exif.debug_params,
                    exif.metadata, request->thumbnail_width, request->thumbnail_height,
                    request->buffer);
  }

  bool HasRecord(const void* record, const char* handler) const {
    if (!record) VX_LOGE("%s: jpegPrivData=%p jpegParam=%p", handler, this, record);
    return record != nullptr;
  }

  // Ends the loan of a buffer.
  std::optional<Loan> TakeLoan(void* buffer, const char* handler) {
    if (!buffer) return std::nullopt;
    const std::optional<Loan> loan = lent_.Take(buffer);
    if (!loan) VX_LOGE("%s: jpeg buffer is null", handler);
    if (lent_.empty()) VX_LOGI("%s: buffer list is empty", handler);
    return loan;
  }

  void GiveBack(void* handle) const {
    if (handle && release_jpeg_buffer_) release_jpeg_buffer_(handle);
  }

  // The buffer first, so that it is back by the time the sender hears.
  void Refuse(const jpeg_encode_param_t& request, void* handle) const {
    GiveBack(handle);
    NoStream(request);
  }

  static constexpr uint32_t kEncode = 0;
  static constexpr EventRow kWorkerEvents[] = {Async<&JpegModule::encode_jpeg>(kEncode)};

  Semaphore arrivals_;   // of streams
  int64_t encodes_ = 0;  // handed to the encoder
  SharedLibrary library_;
  decltype(encode_to_jpeg)* encode_to_jpeg_ = nullptr;
  decltype(get_jpeg_buffer)* get_jpeg_buffer_ = nullptr;
  decltype(release_jpeg_buffer)* release_jpeg_buffer_ = nullptr;
  IdentityList<Loan> lent_;  // by buffer
  EventThread worker_;
  static_assert(kJpegModuleThreads == 2, "the module's thread and worker_, as jpeg_module.h says");

 public:
  using Param = jpeg_param_t;
  static constexpr const char* kLogTag = vxcam::kLogTag;
  static constexpr char kThreadName[] = "vx_jpeg";
  // Take sends a host's kJpegGetBuffer as this, so that send_event says whether a buffer is lent.
  enum : uint32_t { kGetBufferAnswered = kJpegEncodeImageOrNone + 1 };
  static constexpr std::array<uint32_t, 1> kOwnEvents = {kGetBufferAnswered};
  static constexpr EventRow kEvents[] = {
      Async<&JpegModule::encode_image>(kJpegEncodeImage),
      Sync<&JpegModule::release_buffer>(kJpegReleaseBuffer),
      Async<&JpegModule::encode_image>(kJpegEncodeImageOrNone),
      Sync<&JpegModule::get_buffer>(kGetBufferAnswered),
  };

  ~JpegModule() override {
    worker_.Stop();
    for (; encodes_ > 0; --encodes_) arrivals_.Wait();
  }
};

void OwedStream::Arrive(void* jpeg, uint32_t size, void* self) {
  const std::unique_ptr<OwedStream> stream(static_cast<OwedStream*>(self));
  // The module's teardown waits for this call, on whichever thread the encoder makes it.
  const LibraryCallback library_callback;
  if (!jpeg || size == 0) {
    VX_LOGE("encode_jpeg: the encoder gave no stream");
    if (stream->callback) stream->callback(nullptr, 0, stream->user_data);
  } else if (stream->callback) {
    stream->callback(jpeg, size, stream->user_data);
  }
  stream->arrivals->Signal();
}

}  // namespace
}  // namespace vxcam

camera_module_t* init_vx_jpeg_module() { return vxcam::JpegModule::init_module(); }
