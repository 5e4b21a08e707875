// Stands in for the device's JPEG encoder. Like the hardware it works on its own thread; it makes
// no thumbnail and ignores the EXIF blocks. A frame that it cannot encode gives an empty stream.
#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

#include "framework/service/jpeg_encoder_library.h"
#include "platform/thread.h"
#include "standins/jpeg/compress.h"
#include "standins/report.h"

namespace standin {
namespace {

struct Request {
  Nv21Frame frame;
  uint32_t rotation;
  uint32_t quality;
  jpeg_callback_t callback;
  void* user_data;
};

// A lent buffer is one block: this header, then the bytes that were asked for. The block is the
// handle. While lent it is in the list of loans; once handed to encode it leaves that list and
// waits in the queue with its request, so the encoder keeps no table of its own and can lend and
// queue as much as memory allows.
struct alignas(std::max_align_t) Block {
  Block* next;  // in the list of loans, or in the queue
  Request request;

  uint8_t* bytes();
};

// The buffer's bytes follow, as aligned as malloc's.
constexpr size_t kHeader = sizeof(Block);
static_assert(kHeader % alignof(std::max_align_t) == 0);

uint8_t* Block::bytes() { return reinterpret_cast<uint8_t*>(this) + kHeader; }

// Singly linked through Block::next, in the order added.
class BlockList {
 public:
  bool empty() const { return !first_; }

  uint32_t size() const {
    uint32_t count = 0;
    for (const Block* block = first_; block; block = block->next) ++count;
    return count;
  }

  void Append(Block* block) {
    block->next = nullptr;
    *(first_ ? &last_->next : &first_) = block;
    last_ = block;
  }

  Block* TakeFirst() {
    Block* block = first_;
    if (block && !(first_ = block->next)) last_ = nullptr;
    return block;
  }

  // Null where `handle` is not in the list; it is only compared, never read.
  Block* Take(const void* handle) {
    Block* before = nullptr;
    for (Block* block = first_; block; before = block, block = block->next) {
      if (block != handle) continue;
      *(before ? &before->next : &first_) = block->next;
      if (last_ == block) last_ = before;
      return block;
    }
    return nullptr;
  }

 private:
  Block* first_ = nullptr;
  Block* last_ = nullptr;
};

// Nothing here allocates but the buffers, and nothing may throw: the library calls in on its own
// threads, where a lack of memory is to be a null buffer or an empty stream.
class Encoder {
 public:
  // As the library is closed or the process exits: encodes what waits, ends the thread and frees
  // the buffers still lent, of which the service has none by then. Once; a second call returns.
  void End() {
    {
      const std::lock_guard lock(mutex_);
      if (std::exchange(closing_, true)) return;
    }
    wake_.notify_one();
    if (started_) pthread_join(thread_, nullptr);
    while (Block* block = lent_.TakeFirst()) std::free(block);
  }

  // Null where there is no memory for the buffer.
  Block* Lend(uint32_t size) {
    // A 32-bit size_t cannot hold every header and size.
    if (uint64_t{size} + kHeader > SIZE_MAX) return nullptr;
    auto* block = static_cast<Block*>(std::malloc(kHeader + size));
    if (!block) return nullptr;
    const std::lock_guard lock(mutex_);
    lent_.Append(block);
    return block;
  }

  void TakeBack(const void* handle) {
    if (!handle) return;
    std::unique_lock lock(mutex_);
    Block* block = lent_.Take(handle);
    lock.unlock();
    std::free(block);
  }

  uint32_t Loans() {
    const std::lock_guard lock(mutex_);
    return lent_.size();
  }

  // A request with a lent buffer waits for the encoder's thread. One without, and any where a
  // process short of memory cannot start that thread, is encoded on the caller's, so that no
  // picture is lost.
  void Post(const Request& request, const void* handle) {
    std::unique_lock lock(mutex_);
    Block* block = handle ? lent_.Take(handle) : nullptr;
    if (!started_) started_ = StartThread();
    if (block && started_) {
      block->request = request;
      waiting_.Append(block);
      return wake_.notify_one();
    }
    lock.unlock();
    Encode(request, block);
  }

 private:
  // A test may have it fail, as a process short of memory does. Its stack is of the library's
  // size, as the device's encoder gives its own thread a stack whatever the caller's limit.
  bool StartThread() {
    return vxcam::standin::Report("start thread") == 0 &&
           vxcam::CreateThread(&thread_, Main, this) == 0;
  }

  static void* Main(void* encoder) {
    static_cast<Encoder*>(encoder)->Run();
    return nullptr;
  }

  // On the encoder's own thread: encodes the requests that wait, and waits for more.
  void Run() {
    for (;;) {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return closing_ || !waiting_.empty(); });
      Block* block = waiting_.TakeFirst();
      if (!block) return;
      lock.unlock();
      const Request request = block->request;
      Encode(request, block);
    }
  }

  // Frees the request's buffer, which may be null, once the stream is made: the callback may take
  // its time. `request` is not to lie in that buffer.
  static void Encode(const Request& request, Block* buffer) {
    const Stream stream = Compress(request.frame, request.rotation, request.quality);
    std::free(buffer);
    // An empty stream is a place with no bytes, never null: only its size says that it is empty.
    static uint8_t no_stream;
    request.callback(stream.size == 0 ? &no_stream : stream.bytes.get(), uint32_t(stream.size),
                     request.user_data);
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  BlockList lent_;
  BlockList waiting_;  // handed to encode, in turn
  bool closing_ = false;
  bool started_ = false;
  pthread_t thread_;
};

// Never destroyed, so that either end below may come first.
alignas(Encoder) std::byte g_storage[sizeof(Encoder)];
Encoder& g_encoder = *::new (g_storage) Encoder();

// At exit, before the objects of the libraries loaded earlier, which the encoder's callbacks reach,
// are destroyed: as an exit handler, which glibc registers in memory that it may lack as the
// library loads.
struct EndAtExit {
  ~EndAtExit() { g_encoder.End(); }
} g_end_at_exit;

// As the library is closed, whether or not that handler was registered: else the thread would
// outlive the library's code.
[[gnu::destructor]] void EndEncoder() { g_encoder.End(); }

}  // namespace
}  // namespace standin

void get_jpeg_buffer(uint32_t size, void** buffer, void** handle) {
  standin::Block* block = standin::g_encoder.Lend(size);
  *handle = block;
  *buffer = block ? block->bytes() : nullptr;
}

void release_jpeg_buffer(void* handle) { standin::g_encoder.TakeBack(handle); }

uint32_t vxcam_standin_jpeg_loans() { return standin::g_encoder.Loans(); }

void encode_to_jpeg(uint8_t* frame, uint32_t width, uint32_t height, uint32_t stride,
                    uint32_t scanlines, jpeg_callback_t callback, void* user_data,
                    uint32_t rotation, uint32_t quality, uint8_t*, uint8_t*, uint8_t, uint8_t*,
                    uint8_t*, uint32_t, uint32_t, void* handle) {
  standin::g_encoder.Post(
      {{frame, width, height, stride, scanlines}, rotation, quality, callback, user_data}, handle);
}
