/*
 * Blends ink into luma row by row, with the template's opacity looked up through a mesh whose
 * triangles have corners both on the face and on the template. For each row MeshPainter finds the
 * pixels that the triangles cover, sorts these spans, closes the gaps and paints from left to
 * right. PaintSpan maps a span's two ends from face to template and samples the opacity between
 * them. The spans live on the stack and are found anew for each row.
 */
#include "engines/beauty/retouch/makeup/template_warp.h"

#include "engines/beauty/geometry/points.h"
#include "engines/beauty/image/formats.h"

namespace vxcam::beauty {
namespace {

// The pixels first ... last of one row that a triangle of the mesh covers.
struct Span {
  void Include(int x) {
    first = std::min(first, x);
    last = std::max(last, x);
  }

  int triangle;
  // Starts out empty, with first above last, and stays so when the row misses the triangle.
  int first = INT32_MAX;
  int last = INT32_MIN;
};

Triangle CornersOf(const EyeMesh& mesh, int triangle, const Landmarks& points) {
  // A triangle holds indices into the slots, and a slot is an index into the points. The same
  // triangle can thus be read from the face's landmarks or from the record's own points.
  const auto [a, b, c] = mesh.triangles[triangle];
  return {points[mesh.slots[a]], points[mesh.slots[b]], points[mesh.slots[c]]};
}

// An edge that runs along the row gives its start; its end is the start of the next.
void IncludeCrossings(const Triangle& corners, int y, Span& span) {
  for (int i = 0; i < 3; ++i) {
    const FbPoint from = corners[i];
    const FbPoint to = corners[(i + 1) % 3];
    if (y < std::min(from.y, to.y) || y > std::max(from.y, to.y)) continue;
    // An edge from (10, 0) to (30, 10) crosses row 5 at 10 + 20 / 2 = 20.
    span.Include(from.x + TimesQ10(to.x - from.x, RatioQ10(y - from.y, to.y - from.y)));
  }
}

int Lerp(int from, int to, int share_q16) {
  return RoundShift((kOneQ16 - share_q16) * from + share_q16 * to, 16);
}

// 0 outside the template, and in its last row and column.
int OpacityAt(ConstPlane opacity, int64_t x_q16, int64_t y_q16) {
  const int64_t x = x_q16 >> 16;
  const int64_t y = y_q16 >> 16;
  // The blend reads the neighbours to the right and below, so it cannot start in the last column
  // or row. The shifts above round down, which keeps positions just short of 0 negative.
  if (x < 0 || y < 0 || x >= opacity.width - 1 || y >= opacity.height - 1) return 0;
  const uint8_t* above = &opacity.At(int(x), int(y));
  const uint8_t* below = above + opacity.stride;
  const int across = int(x_q16 & (kOneQ16 - 1));
  return Lerp(Lerp(above[0], above[1], across), Lerp(below[0], below[1], across),
              int(y_q16 & (kOneQ16 - 1)));
}

// Rounding leaves a pixel between neighbouring triangles here and there; the left one takes it.
void CloseGaps(std::span<Span> sorted) {
  Span* furthest = sorted.data();
  for (Span& span : sorted) {
    // Spans 10 ... 14 and 16 ... 20 become 10 ... 16 and 16 ... 20, and PaintRow gives 15 and 16
    // to the first. The span reaching furthest is stretched, not the previous one, which may lie
    // inside it.
    furthest->last = std::max(furthest->last, span.first);
    if (span.last > furthest->last) furthest = &span;
  }
}

struct MeshPainter {
  void PaintRow(int y) const {
    std::array<Span, kMostMeshTriangles> storage;
    const std::span<Span> spans = FindSpans(y, storage);
    // Of spans with one start the longest comes first; the index settles ties, so the order is
    // always the same.
    std::ranges::sort(spans, {}, [](Span s) { return std::tuple(s.first, -s.last, s.triangle); });
    CloseGaps(spans);
    int next = 0;
    for (const Span& span : spans) {
      // `next` is the first pixel not painted yet. Blending a shared pixel again would pull it
      // closer to the ink than its opacity says.
      if (span.last < next) continue;
      PaintSpan(span, std::max(next, span.first), y);
      next = span.last + 1;
    }
  }

  std::span<Span> FindSpans(int y, std::span<Span> storage) const {
    size_t count = 0;
    for (int i = 0; i < std::ssize(record.mesh.triangles); ++i) {
      Span span = {i};
      IncludeCrossings(CornersOf(record.mesh, i, landmarks), y, span);
      span.first = std::max(span.first, 0);
      span.last = std::min(span.last, luma.width - 1);
      // Drops triangles that the row misses and those wholly beside the picture. Each triangle
      // takes one place at most, so the mesh must not have more of them than the storage holds.
      if (span.first <= span.last) storage[count++] = span;
    }
    return storage.first(count);
  }

  // Only the span's ends go through the triangle's map; the position steps evenly between them.
  void PaintSpan(Span span, int from_x, int y) const {
    const Triangle on_face = CornersOf(record.mesh, span.triangle, landmarks);
    const Triangle on_template = CornersOf(record.mesh, span.triangle, record.points);
    const FbPoint start = FbTriangleMapPoint(on_face, on_template, {span.first, y});
    const FbPoint end = FbTriangleMapPoint(on_face, on_template, {span.last, y});
    // A span of one pixel would otherwise divide by 0.
    const int steps = std::max(span.last - span.first, 1);
    const int64_t step_x = (int64_t{end.x} - start.x) / steps;
    const int64_t step_y = (int64_t{end.y} - start.y) / steps;
    for (int x = from_x; x <= span.last; ++x) {
      // Counted from the span's start, not from from_x, so that pixels taken by another triangle
      // do not shift the template.
      const int opacity = OpacityAt(record.picture.opacity, start.x + (x - span.first) * step_x,
                                    start.y + (x - span.first) * step_y);
      uint8_t& sample = luma.At(x, y);
      // Sample 180, ink 40, strength 256 and opacity 128 give a weight of 128 and 180 - 70 = 110.
      sample += ((ink.luma - sample) * ((ink.strength * opacity) >> 8)) >> 8;
    }
  }

  Channel luma;
  const FbTemplateRecord& record;
  const Landmarks& landmarks;
  Ink ink;
};

}  // namespace

FbStatus FbTemplateWarp(const FbImage& image, const FbTemplateRecord& record,
                        const Landmarks& landmarks, Ink ink) {
  if (!FbImageIsValid(&image) || record.mesh.triangles.empty()) return kFbNothingDone;
  if (!IsSampledFormat(image.format)) return kFbUnsupported;
  const MeshPainter painter = {YccView::Of(image).y, record, landmarks, ink};
  const FbRect bounds = FbLandmarkBounds(image.width, image.height, record.mesh.slots, landmarks);
  // FindSpans clips columns only, so the rows must already lie within the picture.
  for (int y = bounds.y; y < Bottom(bounds); ++y) painter.PaintRow(y);
  return kFbOk;
}

}  // namespace vxcam::beauty
