// Stands in for the device's JPEG encoder. Like the hardware it works on its own thread; it makes
// no thumbnail and ignores the EXIF blocks. A frame that it cannot encode gives an empty stream.
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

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
    if (thread_.joinable()) thread_.join();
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

  void Post(const Request& request) {
    const std::lock_guard lock(mutex_);
    requests_.push_back(request);
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    wake_.notify_one();
  }

 private:
  void Run() {
    for (;;) {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return closing_ || !requests_.empty(); });
      if (requests_.empty()) return;
      const Request request = requests_.front();
      requests_.pop_front();
      lock.unlock();

      std::vector<uint8_t> stream = Compress(request.frame, request.rotation, request.quality);
      TakeBack(request.buffer);
      // An empty stream is a place with no bytes, never null: only its size says that it is empty.
      static uint8_t no_stream;
      request.callback(stream.empty() ? &no_stream : stream.data(), uint32_t(stream.size()),
                       request.user_data);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::set<void*> buffers_;
  std::deque<Request> requests_;
  bool closing_ = false;
  std::thread thread_;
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
