// A beautifier on an exact-size heap, driven through its public table.
#pragma once

#include <vector>

#include "engines/beauty/context/settings.h"
#include "tests/support/drawn_face.h"
#include "tests/support/test_heap.h"

namespace vxcam::beauty {

// Member order and the destructor body carry the lifetime rule: object is made from heap, and the
// destructor hands it back to its ops while heap is still alive.
class TestBeautifier {
 public:
  struct Run {
    FbStatus status;
    std::array<FbStatus, kFbFeatureCount> features;
  };

  explicit TestBeautifier(const FbParams& params = BlankParams()) {
    EXPECT_EQ(FbBeautifierCreate(&heap, &params, &object), kFbOk);
  }
  ~TestBeautifier() { object->ops->destroy(object); }

  Run Process(const FbImage& image, const std::vector<FbFace>& faces,
              const FbImage* face_image = nullptr, FbProgressFn progress = nullptr,
              void* user = nullptr) {
    // The null test below relies on process setting result on failing calls too. The feature
    // statuses then stay zero, since the braces fill in just the overall status.
    FbResult* result;
    Run run = {object->ops->process(object, 0, face_image, &image, faces.data(), faces.size(),
                                    &result, progress, user)};
    if (!result) return run;
    for (int i = 0; i < kFbFeatureCount; ++i)
      run.features[i] = result->ops->get_status(result, MaskOf(i));
    // The statuses are copied out first because release ends the use of result.
    result->ops->release(result);
    return run;
  }

  test::TestHeap heap;
  FbBeautifier* object = nullptr;
};

}  // namespace vxcam::beauty
