// Stands in for the device's JPEG encoder. Like the hardware it works on its own thread; it makes
// no thumbnail and ignores the EXIF blocks. A frame that it cannot encode gives an empty stream.
#include <pthread.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <set>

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

// A buffer is its own handle.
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

  void* Lend(uint32_t size) {
    void* buffer = std::malloc(size);
    const std::lock_guard lock(mutex_);
    buffers_.insert(buffer);
    return buffer;
  }

  void TakeBack(void* buffer) {
    const std::lock_guard lock(mutex_);
    if (buffers_.erase(buffer)) std::free(buffer);
  }

  // A process short of memory may not start the thread: the caller's then encodes, so that no
  // picture is lost.
  void Post(const Request& request) {
    std::unique_lock lock(mutex_);
    requests_.push_back(request);
    if (!started_) started_ = pthread_create(&thread_, nullptr, Main, this) == 0;
    if (started_) return wake_.notify_one();
    lock.unlock();
    Run(false);
  }

 private:
  static void* Main(void* encoder) {
    static_cast<Encoder*>(encoder)->Run(true);
    return nullptr;
  }

  // Encodes the requests that wait; on the encoder's own thread, then waits for more.
  void Run(bool own_thread) {
    for (;;) {
      std::unique_lock lock(mutex_);
      if (own_thread) wake_.wait(lock, [&] { return closing_ || !requests_.empty(); });
      if (requests_.empty()) return;
      const Request request = requests_.front();
      requests_.pop_front();
      lock.unlock();

      const Stream stream = Compress(request.frame, request.rotation, request.quality);
      TakeBack(request.buffer);
      // An empty stream is a place with no bytes, never null: only its size says that it is empty.
      static uint8_t no_stream;
      request.callback(stream.size == 0 ? &no_stream : stream.bytes.get(), uint32_t(stream.size),
                       request.user_data);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::set<void*> buffers_;
  std::deque<Request> requests_;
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
