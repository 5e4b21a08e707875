/*
 * Exercises the face reshaping warp from the public call down to its parts: control nodes, the
 * bump profile, the displacement grid and the strip renderer. WarpCall supplies an image of noise
 * with one analysed face, and the tests then repaint, spoil or resize it before calling.
 * Comparisons are mostly by checksum, of the whole image or of an area that must stay untouched.
 * The node tests depend on the order of their calls, because ids and positions in the list carry
 * over from step to step.
 */
#include "engines/beauty/geometry/mesh_warp.h"

#include "engines/beauty/geometry/face_reshape.h"
#include "engines/beauty/geometry/jaw.h"
#include "engines/beauty/geometry/mesh_render.h"
#include "tests/engines/beauty/geometry/warp_fixture.h"
#include "tests/support/fault_injection.h"

namespace vxcam::beauty {
namespace {

constexpr GT_FMT kFormats[] = {kFbFormatNv12, kFbFormatYuv420, kFbFormatYuv422, kFbFormatYuyv,
                               kFbFormatUyvy};

TEST(FaceReshape, NarrowsTheJawButNotTheForehead) {
  for (const int roll : {0, 30, -90}) {
    WarpCall call(kFbFormatNv12, roll);
    const Channel luma = call.picture.ycc.y;
    // Paints a bright bar reaching just under 80 pixels either side of the face's axis. Each pixel
    // is turned back to the upright face first, so the bar leans with the roll.
    WarpCall::Paint(luma, [&](int x, int y) {
      return std::abs(FbRotatePoint({x, y}, WarpCall::kCentre, roll).x - 200) < 80 ? 200 : 0;
    });
    ASSERT_EQ(FbFaceReshape(call.context), kFbOk);
    // Walks outward from the axis in upright coordinates, turning each step into the image, until
    // it meets the dark side. The walk has no other limit, so it relies on the bar ending inside
    // the image.
    const auto edge = [&](int row, int direction) {
      for (int distance = 0;; ++distance) {
        const auto [x, y] =
            FbRotatePoint({200 + direction * distance, row}, WarpCall::kCentre, -roll);
        if (luma.At(x, y) < 100) return distance;
      }
    };
    for (const int direction : {-1, 1}) {
      // Row 110 lies above the eyes at 140 and keeps its edge at 80, while row 230 at the jaw is
      // pulled in to about 71. The wider tolerance there allows for resampling.
      EXPECT_NEAR(edge(110, direction), 80, 1) << roll;
      EXPECT_NEAR(edge(230, direction), 71, 2) << roll;
    }
  }
}

// The face's box reaches far beyond the jaw, and above the eyes when the face is turned; there the
// grid is at rest.
TEST(FaceReshape, LeavesWhatLiesAboveTheEyesAlone) {
  for (const GT_FMT format : kFormats) {
    for (const auto& [roll, above_the_eyes] : {std::pair{0, FbRect{0, 0, 400, 120}},
                                               {20, FbRect{0, 0, 400, 60}},
                                               {-90, FbRect{0, 0, 120, 380}}}) {
      WarpCall call(format, roll);
      const uint32_t whole = call.Checksum(), kept = call.Checksum(above_the_eyes);
      ASSERT_EQ(FbFaceReshape(call.context), kFbOk);
      // Proves that the warp did something; otherwise the unchanged area below would pass
      // trivially.
      EXPECT_NE(call.Checksum(), whole);
      EXPECT_EQ(call.Checksum(above_the_eyes), kept) << std::hex << format << std::dec << roll;
    }
  }
}

TEST(FaceReshape, GivesTheSameBytesEverywhereEvenWithoutThreads) {
  // One value for each entry of kFormats, in the same order. They pin exact bytes, so a change in
  // rounding or in the fixture's noise needs new values.
  constexpr uint32_t kChecksums[] = {212443850u, 3905398991u, 2667631841u, 599777488u, 543776454u};
  for (int i = 0; i < 5; ++i) {
    WarpCall call(kFormats[i], 20);
    // The fault is set to a different thread start in each case. The call must still succeed with
    // the same bytes, so work meant for a thread that fails to start has to be done elsewhere.
    const test::ScopedFault fault(test::Fault::kThreadStart, i);
    EXPECT_EQ(FbFaceReshape(call.context), kFbOk);
    EXPECT_EQ(call.Checksum(), kChecksums[i]) << i;
  }
}

TEST(FaceReshape, StripsDoNotShow) {
  for (const GT_FMT format : kFormats) {
    for (const int roll : {0, 90}) {
      const auto render = [&](int window_bytes) {
        WarpCall call(format, roll);
        // The grid is reset, displaced by the faces and extrapolated at its border before
        // rendering. Both runs repeat this on identical input, so only the window size can make
        // them differ.
        WarpGrid grid(&call.heap, {30, 28}, call.picture.size);
        grid.Reset(call.picture.size);
        FbMeshWarpApplyFaces(call.context, grid.nodes());
        grid.ExtrapolateBorder();
        EXPECT_EQ(RenderRegion(&call.heap, grid, *call.pixels, {0, 2, 400, 378}, window_bytes),
                  kFbOk);
        return call.Checksum();
      };
      EXPECT_EQ(render(1), render(kRenderWindowBytes)) << std::hex << format << std::dec << roll;
    }
  }
}

TEST(FaceReshape, RefusalsLeaveTheImageAlone) {
  // The spoiling functions run after WarpCall has built its context, so they work only as long as
  // the context refers to the fixture's members instead of copying them.
  const std::pair<void (*)(WarpCall&), FbStatus> kCases[] = {
      {[](WarpCall& c) { c.settings.levels = {}; }, kFbNothingDone},
      {[](WarpCall& c) { c.analysis.face_box.done = false; }, kFbNothingDone},
      {[](WarpCall& c) { c.faces[0].face.rect.width = 281; }, kFbNothingDone},
      {[](WarpCall& c) { c.faces[0].face.eyes[1] = c.faces[0].face.eyes[0]; }, kFbNothingDone},
      {[](WarpCall& c) {
         c.faces[0].face = {.rect = {0, 0, 9, 9}, .eyes = {{0, 0, 1, 1}, {2, 0, 1, 1}}};
       },
       kFbNothingDone},
      {[](WarpCall& c) { c.picture.size.height = 30; }, kFbNothingDone},
      {[](WarpCall& c) { c.picture.image.format = kFbFormatYuv444; }, kFbBadArgument},
      {[](WarpCall& c) { c.heap.FailAllocation(0); }, kFbNoMemory},
      {[](WarpCall& c) { c.heap.FailAllocation(1); }, kFbNoMemory},
      {[](WarpCall& c) { c.heap.FailAllocation(3); }, kFbNoMemory}};
  for (int i = 0; const auto& [spoil, status] : kCases) {
    WarpCall call;
    const uint32_t before = call.Checksum();
    spoil(call);
    EXPECT_EQ(FbFaceReshape(call.context), status) << i++;
    // Holds for the failed allocations too: memory must be obtained before the first pixel is
    // written, or a half-warped image would remain.
    EXPECT_EQ(call.Checksum(), before);
  }
}

TEST(FaceReshape, GridAndProfileSizes) {
  WarpCall call;
  call.context.faces = call.context.faces.first(1);
  call.picture.size = {4000, 3000};
  call.picture.face_size = {1024, 768};
  // A larger face gets a coarser grid: over 4000 columns the nodes are 80, 125 and 200 pixels
  // apart for sides of 200, 400 and 700.
  for (auto [side, nodes] :
       {std::pair<int, Size>{200, {50, 37}}, {400, {32, 24}}, {700, {20, 15}}}) {
    call.faces[0].face.rect = {0, 0, side, 768};
    EXPECT_EQ(ReshapeGridSize(call.context), nodes);
  }
  EXPECT_EQ(FbBumpProfile(32, 2048).ShiftQ10(20), 2048);
  // The requested shift of 1024 pixels, in Q10, is capped at a third of the radius: 32 / 3 is
  // about 10.7 pixels, or 10922. At the radius itself the shift is 0.
  EXPECT_EQ(FbBumpProfile(32, 1 << 20).ShiftQ10(20), 32 * 1024 / 3);
  EXPECT_EQ(FbBumpProfile(32, 2048).ShiftQ10(32), 0);
}

TEST(MeshWarp, NodesAreSelectedByIdOrEnd) {
  WarpCall call;
  FbMeshWarp mesh(call.context, {20, 19});
  EXPECT_EQ(mesh.SetNode(1, {}), kFbNothingDone);
  EXPECT_EQ(mesh.RemoveNode(1), kFbNothingDone);
  int id = 0;
  for (int radius = 1; radius <= 5; ++radius) mesh.AddNode({.radius = radius}, &id);
  // No node has id 99, so the last one is replaced and its radius goes from 5 to 50.
  mesh.SetNode(99, {.radius = 50});
  // The final 3 was already removed by the first step, so the selector falls back to the last node
  // left, whose radius is 4.
  for (auto [selector, radius] :
       {std::pair{3, 3}, {ControlNodes::kFirst, 1}, {ControlNodes::kLast, 50}, {3, 4}}) {
    FbMeshWarpNodeDesc removed;
    EXPECT_EQ(mesh.RemoveNode(selector, &removed), kFbOk);
    EXPECT_EQ(removed.radius, radius);
  }
  mesh.ClearNodes();
  // The block still alive belongs to the mesh itself, not to a node. Clearing does not restart the
  // ids either: after five nodes the next gets 6.
  EXPECT_EQ(call.heap.live_blocks(), 1);
  mesh.AddNode({}, &id);
  EXPECT_EQ(id, 6);
}

TEST(MeshWarp, DraggedNodesReachFurtherOnOneSide) {
  ControlNodes nodes(SystemHeap());
  const auto touched = [&](FbPoint first, FbPoint last) {
    return nodes.Touch({first.x << 8, first.y << 8}, {last.x << 8, last.y << 8}, {5 << 8, 5 << 8});
  };
  nodes.Add({FbMeshWarpNodeDesc::kFace, {50, 50}, 10, {6, 5}}, nullptr);
  // Coordinates are in Q8 and the radius is exclusive. The corner (43, 57) is 7 away both ways,
  // about 9.9, and is touched; (44, 58) is 6 and 8 away, exactly 10, and is not.
  EXPECT_TRUE(touched({59, 0}, {59, 99}) && touched({0, 57}, {43, 57}));
  EXPECT_FALSE(touched({60, 0}, {60, 99}) || touched({0, 58}, {44, 58}));
  nodes.Set(1, {FbMeshWarpNodeDesc::kDragged, {50, 50}, 10, {6, 5}});
  // Dragging to the right extends the reach on that side from 10 to 15, so column 64 is touched
  // and 65 is not. On the left and below it stays 10.
  EXPECT_TRUE(touched({64, 0}, {64, 99}));
  EXPECT_FALSE(touched({65, 0}, {65, 99}) || touched({40, 0}, {40, 99}) ||
               touched({0, 60}, {99, 60}));
}

TEST(MeshWarp, EvaluateBoundsTheSourceOfARectangle) {
  WarpCall call;
  FbMeshWarp mesh(call.context, {40, 38});
  // The odd width makes the rectangle symmetric about the face's centre: 75 columns either side of
  // 200.
  constexpr FbRect kJaw = {125, 200, 151, 80};
  EXPECT_EQ(mesh.Evaluate({400, 380}, kJaw), kJaw);
  mesh.AddNode({FbMeshWarpNodeDesc::kFace, WarpCall::kCentre, 300});
  // The node narrows the jaw, so its source is about 12 pixels wider on each side. The filter adds
  // its own margin all round: the left edge comes near 125 - 12 - 2 = 111 for bilinear and 101 for
  // bicubic.
  for (auto [mode, spare] :
       {std::pair{FbMeshWarp::Mode::kBilinear, 2}, {FbMeshWarp::Mode::kBicubic, 12}}) {
    const FbRect source = mesh.Evaluate({400, 380}, kJaw, mode);
    EXPECT_NEAR(source.x, kJaw.x - 12 - spare, 1);
    EXPECT_NEAR(Right(source), Right(kJaw) + 12 + spare, 1);
    EXPECT_NEAR(source.y, kJaw.y - spare, 1);
    EXPECT_NEAR(Bottom(source), Bottom(kJaw) + spare, 1);
    EXPECT_EQ(mesh.Evaluate({200, 190}, {-9, -9, 999, 999}, mode), (FbRect{0, 0, 200, 190}));
  }
  // Nothing left of the rectangle, or a target too small for the grid: only the cut.
  EXPECT_EQ(mesh.Evaluate({400, 380}, {400, 0, 10, 10}), FbRect{});
  EXPECT_EQ(mesh.Evaluate({1, 380}, {0, 100, 9, 10}), (FbRect{0, 100, 1, 10}));
}

}  // namespace
}  // namespace vxcam::beauty
