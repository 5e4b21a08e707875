// camera_list_t for C++: a walk, an append that reports failure, and a list that owns its values.
#pragma once

#include <optional>

#include "framework/core/allocation.h"
#include "vxcam/camera_list.h"

namespace vxcam {

inline uintptr_t IdentityOf(const void* object) { return reinterpret_cast<uintptr_t>(object); }

// Null after the last node.
inline camera_list_t* NextNode(const camera_list_t* list, const camera_list_t* node) {
  return node->next == list ? nullptr : node->next;
}

// Unlike camera_list_find, it logs nothing when there is none.
camera_list_t* FindNode(camera_list_t* list, uintptr_t identity);

[[nodiscard]] bool AppendNode(camera_list_t*& list, uintptr_t identity, void* data);

// Values in insertion order, keyed by address. It has no lock.
template <typename T>
class IdentityList {
 public:
  IdentityList() = default;
  IdentityList(const IdentityList&) = delete;
  ~IdentityList() {
    while (head_) TakeFirst();
  }

  bool empty() const { return !head_; }
  const camera_list_t* head() const { return head_; }

  [[nodiscard]] bool Add(const void* identity, T value) {
    std::unique_ptr<T> owned = TryNew<T>(std::move(value));
    return owned && AppendNode(head_, IdentityOf(identity), owned.get()) && owned.release();
  }

  T* Find(const void* identity) const {
    const camera_list_t* node = FindNode(head_, IdentityOf(identity));
    return node ? static_cast<T*>(node->data) : nullptr;
  }

  // These remove the entry, if there is one.
  std::optional<T> Take(const void* identity) { return TakeKey(IdentityOf(identity)); }
  std::optional<T> TakeFirst() { return head_ ? TakeKey(head_->identity) : std::nullopt; }

  // `visit(T&)` must not change the list.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const camera_list_t* node = head_; node; node = NextNode(head_, node)) {
      visit(*static_cast<T*>(node->data));
    }
  }

 private:
  std::optional<T> TakeKey(uintptr_t identity) {
    void* data = nullptr;
    head_ = camera_list_del_with_identity(head_, identity, &data);
    const std::unique_ptr<T> owned(static_cast<T*>(data));
    return owned ? std::optional<T>(std::move(*owned)) : std::nullopt;
  }

  camera_list_t* head_ = nullptr;
};

}  // namespace vxcam
