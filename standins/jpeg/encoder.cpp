// Stands in for the device's JPEG encoder. Like the hardware it works on its own thread; it makes
// no thumbnail and ignores the EXIF blocks. A frame that it cannot encode gives an empty stream.
#include <pthread.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "framework/service/jpeg_encoder_library.h"
#include "standins/jpeg/compress.h"

namespace standin {
namespace {

struct Request {
  Nv21Frame frame;
  uint32_t rotation;
  uint32_t quality;
  jpeg_callback_t callback;
  void* user_data;
  void* buffer;
};

// A buffer is its own handle. Nothing here allocates but the buffers, and nothing may throw: the
// library calls in on its own threads, where a lack of memory is to be a null buffer or an empty
// stream. The service has a buffer lent, or a request waiting, for each picture in flight.
class Encoder {
 public:
  // When the library is closed.
  ~Encoder() {
    {
      const std::lock_guard lock(mutex_);
      closing_ = true;
    }
    wake_.notify_one();
    if (started_) pthread_join(thread_, nullptr);
    for (void* buffer : buffers_) std::free(buffer);
  }

  // Null where there is no memory for the buffer, or where as many are lent as can be.
  void* Lend(uint32_t size) {
    void* buffer = std::malloc(size);
    if (!buffer) return nullptr;
    const std::lock_guard lock(mutex_);
    void** free_slot = std::ranges::find(buffers_, nullptr);
    if (free_slot == buffers_.end()) {
      std::free(buffer);
      return nullptr;
    }
    return *free_slot = buffer;
  }

  void TakeBack(void* buffer) {
    if (!buffer) return;
    const std::lock_guard lock(mutex_);
    void** slot = std::ranges::find(buffers_, buffer);
    if (slot == buffers_.end()) return;
    std::free(buffer);
    *slot = nullptr;
  }

  // A process short of memory may not start the thread: the caller's then encodes, as it does a
  // request that finds the queue full, so that no picture is lost.
  void Post(const Request& request) {
    std::unique_lock lock(mutex_);
    if (!started_) started_ = pthread_create(&thread_, nullptr, Main, this) == 0;
    if (started_ && waiting_ < requests_.size()) {
      requests_[(first_ + waiting_++) % requests_.size()] = request;
      return wake_.notify_one();
    }
    lock.unlock();
    Encode(request);
  }

 private:
  static void* Main(void* encoder) {
    static_cast<Encoder*>(encoder)->Run();
    return nullptr;
  }

  // On the encoder's own thread: encodes the requests that wait, and waits for more.
  void Run() {
    for (;;) {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return closing_ || waiting_ > 0; });
      if (waiting_ == 0) return;
      const Request request = requests_[first_];
      first_ = (first_ + 1) % requests_.size();
      --waiting_;
      lock.unlock();
      Encode(request);
    }
  }

  void Encode(const Request& request) {
    const Stream stream = Compress(request.frame, request.rotation, request.quality);
    TakeBack(request.buffer);
    // An empty stream is a place with no bytes, never null: only its size says that it is empty.
    static uint8_t no_stream;
    request.callback(stream.size == 0 ? &no_stream : stream.bytes.get(), uint32_t(stream.size),
                     request.user_data);
  }

  static constexpr size_t kInFlight = 64;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::array<void*, kInFlight> buffers_ = {};  // null where free
  std::array<Request, kInFlight> requests_ = {};
  size_t first_ = 0;  // of the requests that wait, in turn
  size_t waiting_ = 0;
  bool closing_ = false;
  bool started_ = false;
  pthread_t thread_;
};

Encoder g_encoder;

}  // namespace
}  // namespace standin

void get_jpeg_buffer(uint32_t size, void** buffer, void** handle) {
  *buffer = *handle = standin::g_encoder.Lend(size);
}

void release_jpeg_buffer(void* handle) { standin::g_encoder.TakeBack(handle); }

void encode_to_jpeg(uint8_t* frame, uint32_t width, uint32_t height, uint32_t stride,
                    uint32_t scanlines, jpeg_callback_t callback, void* user_data,
                    uint32_t rotation, uint32_t quality, uint8_t*, uint8_t*, uint8_t, uint8_t*,
                    uint8_t*, uint32_t, uint32_t, void* handle) {
  standin::g_encoder.Post(
      {{frame, width, height, stride, scanlines}, rotation, quality, callback, user_data, handle});
}
