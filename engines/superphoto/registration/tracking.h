// A tracking run: points are followed into a frame and back, and kept if they look the same there
// and return to where they started. Nothing is allocated, and the thread count changes no result.
#pragma once

#include "engines/superphoto/registration/tracker.h"
#include "engines/superphoto/runtime/crew.h"
#include "engines/superphoto/runtime/parallel.h"
#include "vxcam/superphoto_image.h"

namespace vxcam::superphoto {

// Tracks the stored points, or else a pattern over the whole frame, which becomes the current one.
void vdTrackOFFrame(_VDOFRegistration& tracker, ConstPlane frame, int threads);

// Tracks refPoints as they are if there are stored points, or else a pattern within `outer`.
void vdTrackPoints(_VDOFRegistration& tracker, _VDRect outer, _VDRect inner, ConstPlane frame,
                   ImagePoint flow, int threads);

// Tracks and scores some of refPoints. Disjoint ranges may run at the same time.
void vdTrackPointsWorker(_VDOFRegistration& tracker, Range points, ImagePoint flow);

// Up to ten threads that stay alive to run vdTrackPointsWorker. Null on failure.
HeapPtr<Crew> vdCreateTrackWorkers(int count);

// The correlation of two square patches; 0 if one is nearly flat or leaves its image.
float vdPatchNCC(ConstPlane a, ConstPlane b, ImagePoint in_a, ImagePoint in_b, int side);

// How far from `source` a point came back, allowing for the whole pixel that it set out from.
float vdForwardBackwardError(ImagePoint source, ImagePoint target, ImagePoint back);

}  // namespace vxcam::superphoto
