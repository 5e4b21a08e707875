// Bytes that end against a page which may be neither read nor written, so that a read or a write
// one byte past them faults at once, where a heap would let it land on a neighbour unseen.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vxcam::test {

class GuardedBytes {
 public:
  // `size` bytes set to `fill`, the last of them just before the guard page.
  explicit GuardedBytes(size_t size, uint8_t fill = 0) : size_(size) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    mapped_ = (size + page - 1) / page * page + page;
    void* map = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) {
      mapped_ = size_ = 0;
      return;
    }
    map_ = static_cast<uint8_t*>(map);
    mprotect(map_ + mapped_ - page, page, PROT_NONE);
    data_ = map_ + mapped_ - page - size;
    std::memset(data_, fill, size);
  }
  ~GuardedBytes() {
    if (map_) munmap(map_, mapped_);
  }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  // Null when no memory could be mapped.
  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t* map_ = nullptr;
  uint8_t* data_ = nullptr;
  size_t mapped_ = 0;
  size_t size_ = 0;
};

}  // namespace vxcam::test
