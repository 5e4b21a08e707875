// The owner of a face detector or classifier.
#pragma once

#include <memory>

namespace vxcam::beauty {

struct KitDeleter {
  void operator()(auto* object) const { object->ops->destroy(object); }
};

template <typename T>
using KitPtr = std::unique_ptr<T, KitDeleter>;

}  // namespace vxcam::beauty
