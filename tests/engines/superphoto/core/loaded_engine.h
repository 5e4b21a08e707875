// An engine with a burst in it, for the tests that look inside.
#pragma once

#include "engines/superphoto/core/intake.h"
#include "engines/superphoto/runtime/parallel.h"
#include "tests/engines/superphoto/core/shots.h"

namespace vxcam::superphoto {

class LoadedEngine {
 public:
  // The capacity and the frames' size in `setup` are taken from the shots.
  explicit LoadedEngine(Shots shots, const Switches& switches = {}, JobSetup setup = {.threads = 3},
                        IntakeOptions options = {})
      : shots_(std::move(shots)) {
    setup.capacity = int(shots_.size());
    setup.input = SizeOf(shots_[0]);
    engine_ = CreateEngine(setup, switches);
    for (auto shot = shots_.rbegin(); shot != shots_.rend(); ++shot)
      EXPECT_TRUE(AddFrameToRing(*engine_, shot->luma(), options));
    picture = Picture(engine_->geometry.output.width, engine_->geometry.output.height, 0);
  }

  operator Engine&() { return *engine_; }
  Engine* operator->() { return engine_.get(); }
  _VDSuperPhotoEngine* handle() { return engine_.get(); }
  _VDYUVImage output() {
    return {VD_YUV_NV21, picture.width, picture.height, 0, 0, picture.luma()};
  }

  Picture picture;

 private:
  const ScopedThreadPool pool_{3};  // as the drivers expect
  Shots shots_;
  HeapPtr<_VDSuperPhotoEngine> engine_;
};

}  // namespace vxcam::superphoto
