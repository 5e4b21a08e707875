// Bytes on the heap whose making can fail and be said, where a vector's would end the program.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <ranges>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace vxcam {

class ByteBlock;

// Bytes in one piece of memory, such as a vector's, to copy into a ByteBlock.
template <typename Bytes>
concept ContiguousBytes = std::ranges::contiguous_range<Bytes> &&
    std::is_same_v<std::ranges::range_value_t<Bytes>, uint8_t> &&
    !std::is_same_v<std::remove_cvref_t<Bytes>, ByteBlock>;

// Owns size() bytes in one block, as a std::vector<uint8_t> would hold them. Make, CopyOf and
// Unfilled say when there is no memory for the bytes: they are for a program that must say it and
// go on, as vxcam must with a picture of any size. The constructors, copies, resize and assign end
// the program then, as a vector's do without exceptions, for code that cannot go on without them.
class ByteBlock {
 public:
  using value_type = uint8_t;
  using iterator = uint8_t*;
  using const_iterator = const uint8_t*;

  ByteBlock() = default;
  explicit ByteBlock(size_t size, uint8_t fill = 0) : bytes_(Allocate(size)), size_(size) {
    std::fill_n(data(), size, fill);
  }
  template <ContiguousBytes Bytes>
  ByteBlock(const Bytes& bytes) : ByteBlock(std::span<const uint8_t>(bytes), kCopy) {}
  ByteBlock(const ByteBlock& other) : ByteBlock(std::span<const uint8_t>(other), kCopy) {}
  ByteBlock(ByteBlock&& other) noexcept
      : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}
  ByteBlock& operator=(ByteBlock other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
    return *this;
  }

  // Null where there is no memory for the bytes. Unfilled leaves them for the caller to fill.
  static std::optional<ByteBlock> Unfilled(size_t size) {
    ByteBlock block;
    if (size == 0) return block;
    block.bytes_.reset(static_cast<uint8_t*>(::operator new(size, std::nothrow)));
    if (!block.bytes_) return std::nullopt;
    block.size_ = size;
    return block;
  }
  static std::optional<ByteBlock> Make(size_t size, uint8_t fill = 0) {
    std::optional<ByteBlock> block = Unfilled(size);
    if (block) std::fill_n(block->data(), size, fill);
    return block;
  }
  static std::optional<ByteBlock> CopyOf(std::span<const uint8_t> bytes) {
    std::optional<ByteBlock> block = Unfilled(bytes.size());
    if (block) std::ranges::copy(bytes, block->data());
    return block;
  }

  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  uint8_t* begin() { return data(); }
  uint8_t* end() { return data() + size_; }
  const uint8_t* begin() const { return data(); }
  const uint8_t* end() const { return data() + size_; }
  uint8_t& operator[](size_t at) { return bytes_[at]; }
  const uint8_t& operator[](size_t at) const { return bytes_[at]; }

  // The bytes kept, as far as the new size reaches, and zeros after them.
  void resize(size_t size) {
    ByteBlock resized(size);
    std::copy_n(data(), std::min(size, size_), resized.data());
    *this = std::move(resized);
  }
  template <typename Iterator>
  void assign(Iterator first, Iterator last) {
    *this = ByteBlock(std::span<const uint8_t>(first, last), kCopy);
  }

  operator std::vector<uint8_t>() const { return {begin(), end()}; }
  friend bool operator==(const ByteBlock& a, const ByteBlock& b) {
    return std::ranges::equal(a, b);
  }

 private:
  enum Copying { kCopy };
  ByteBlock(std::span<const uint8_t> bytes, Copying)
      : bytes_(Allocate(bytes.size())), size_(bytes.size()) {
    std::ranges::copy(bytes, data());
  }
  // Null for none; ends the program where there is no memory, as a vector does.
  static uint8_t* Allocate(size_t size) {
    return size == 0 ? nullptr : static_cast<uint8_t*>(::operator new(size));
  }

  struct Delete {
    void operator()(uint8_t* block) const { ::operator delete(block); }
  };
  std::unique_ptr<uint8_t[], Delete> bytes_;
  size_t size_ = 0;
};

}  // namespace vxcam
