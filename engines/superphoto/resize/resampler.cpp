// The filtered resampler: a pass along the rows, then one down the columns.
#include "engines/superphoto/resize/filter_pass.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/sampling/area.h"

using namespace vxcam;
using namespace vxcam::superphoto;

namespace {

// Turns row numbers into sample offsets for the columns pass: with stride 640, row 3 becomes 1920.
// `offsets` may be the same array as `first_rows`, since each entry is read before it is written.
void ToRowOffsets(const int32_t* first_rows, int count, int stride, int32_t* offsets) {
  for (int y = 0; y < count; ++y) offsets[y] = first_rows[y] * stride;
}

// How one entry point wants its weights made and whether it gives up its source. Build runs once
// per axis with the scale as output over input, so 100 to 50 is 0.5.
struct Method {
  VDResampleStatus Build(AxisWeights& axis, int from, int to) const {
    const double scale = double(to) / from;
    const int taps = narrows_when_enlarging ? kernel.StretchedTaps(scale) : kernel.Taps(scale);
    return axis.Build(kernel, scale, taps, from, to, to);
  }

  FilterKernel kernel;
  // Lets the rows pass write over the source, which saves a scratch plane but spoils the caller's
  // pixels.
  bool may_overwrite_source = false;
  bool narrows_when_enlarging = false;
};

// Both planes are measured in bytes.
template <int kPixelBytes>
int Resample(Plane source, Plane destination, const Method& method) {
  if (IsEmpty(source.bounds())) return VD_RESAMPLE_REFUSED;
  const int width = destination.width / kPixelBytes;
  AxisWeights x, y;
  if (const int status = method.Build(x, source.width / kPixelBytes, width)) return status;
  if (const int status = method.Build(y, source.height, destination.height)) return status;

  Plane between = source;
  // Declared out here because it owns the memory that `between` views until the columns pass is
  // done.
  OwnedPlane scratch;
  // Even a source that may be overwritten cannot hold rows wider than its own, so enlarging in
  // width takes a scratch plane.
  if (!method.may_overwrite_source || destination.width > source.width) {
    scratch = NewPlane(destination.width, source.height);
    if (!scratch) return VD_RESAMPLE_NO_MEMORY;
    between = scratch.view();
  }
  // Every source row is filtered, as the columns pass may read any of them. This area is in
  // pixels; the columns pass works on bytes, since going down a column each byte only meets its
  // own channel.
  FilterRows<kPixelBytes>(Filter{x.weights.data(), x.first.data(), x.taps}, source, between,
                          {0, 0, width, source.height});
  // Overwrites y.first, which holds offsets and no longer row numbers from here on. The stride
  // must be that of `between`, the plane the columns pass reads.
  ToRowOffsets(y.first.data(), destination.height, between.stride, y.first.data());
  FilterColumns(Filter{y.weights.data(), y.first.data(), y.taps}, between, destination,
                destination.bounds());
  return VD_RESAMPLE_OK;
}

// The source samples that a caller's table reads for the outputs in `area`: empty when the table
// does not hold them all, or was built for more than width x height.
FbRect Footprint(const _VDResampleTable* table, FbRect area, int width, int height) {
  // Has to precede the reads below: it keeps the spans within the table's entries.
  if (!table || IsEmpty(area) || Right(area) > table->sizeX || Bottom(area) > table->sizeY)
    return {};
  // Takes the extremes over all the outputs, so the positions need not ascend.
  const auto [left, right] = std::ranges::minmax(std::span(table->firstX + area.x, area.width));
  const auto [top, bottom] = std::ranges::minmax(std::span(table->firstY + area.y, area.height));
  // The last position still reads `taps` samples: positions 2 to 7 with 4 taps read samples 2 to
  // 10, a width of 7 - 2 + 4 = 9.
  const FbRect read = {left, top, right - left + table->taps, bottom - top + table->taps};
  return FbRectInside(read, width, height) ? read : FbRect{};
}

// Shrinks `window`, in pixels, of an image measured in bytes to the image's top left. The rows
// pass packs the window's rows from the top, so the columns pass may read no others.
template <int kPixelBytes, typename Weight>
int ShrinkInPlace(Plane image, FbRect window, _VDResampleTable& table, const Weight* weights_x,
                  const Weight* weights_y, FbRect output) {
  const int width = image.width / kPixelBytes;
  // The output is checked against the image too, because the result is written to its top left.
  if (!weights_x || !weights_y || !FbRectInside(window, width, image.height) ||
      !FbRectInside(output, width, image.height)) {
    return VD_RESAMPLE_REFUSED;
  }
  // The table's positions count from the window's corner, so they are checked against the window's
  // size. An empty output is refused here as well.
  if (IsEmpty(Footprint(&table, output, window.width, window.height))) return VD_RESAMPLE_REFUSED;

  const Plane source =
      image.Crop({window.x * kPixelBytes, window.y, window.width * kPixelBytes, window.height});
  FilterRows<kPixelBytes>(Filter{weights_x, table.firstX, table.taps}, source, image,
                          {0, 0, output.width, window.height});
  // The offsets go to an array of their own, which leaves firstY intact for the next call. Each
  // call rewrites that array, so two calls must not use one table at the same time.
  ToRowOffsets(table.firstY, output.height, image.stride, table.rowOffsetsY);
  FilterColumns(Filter{weights_y, table.rowOffsetsY, table.taps}, image, image,
                {0, 0, output.width * kPixelBytes, output.height});
  return VD_RESAMPLE_OK;
}

// The rows of the image that the output depends on.
FbRect RowsNeeded(Plane image, const _VDResampleTable* table, FbRect output) {
  // Leaves the rows below out of the rows pass. When the table does not fit, the footprint is
  // empty and the height is 0, which ShrinkInPlace then refuses.
  return {0, 0, image.width, Bottom(Footprint(table, output, image.width, image.height))};
}

}  // namespace

int vdResampleGray(const _VDGrayImage* source, _VDGrayImage* destination, int mode) {
  return Resample<1>(ViewOf(source), ViewOf(destination), {FilterKernel::ForMode(mode)});
}

int vdResampleRGB(_VDRGBImage* source, _VDRGBImage* destination, int mode) {
  return Resample<kRgbBytes>(BytesOf(source), BytesOf(destination),
                             {.kernel = FilterKernel::ForMode(mode), .may_overwrite_source = true});
}

int vdResampleGrayTriangle(_VDGrayImage* source, _VDGrayImage* destination) {
  return Resample<1>(ViewOf(source), ViewOf(destination),
                     {.kernel = FilterKernel::ForMode(VD_RESAMPLE_TRIANGLE),
                      .may_overwrite_source = true,
                      .narrows_when_enlarging = true});
}

int vdResampleGrayInPlace(_VDGrayImage* image, _VDResampleTable* table, int width, int height) {
  // The table is dereferenced below, so null has to be caught here; ShrinkInPlace tests only the
  // weights.
  if (!table) return VD_RESAMPLE_REFUSED;
  const FbRect output = {0, 0, width, height};
  return ShrinkInPlace<1>(ViewOf(image), RowsNeeded(ViewOf(image), table, output), *table,
                          table->weightsX, table->weightsY, output);
}

int vdResampleGrayFixedInPlace(_VDGrayImage* image, _VDResampleTable* table, int width,
                               int height) {
  if (!table) return VD_RESAMPLE_REFUSED;
  const FbRect output = {0, 0, width, height};
  return ShrinkInPlace<1>(ViewOf(image), RowsNeeded(ViewOf(image), table, output), *table,
                          table->fixedWeightsX, table->fixedWeightsY, output);
}

int vdCropResampleRGBFixedInPlace(_VDRGBImage* image, const _VDRect* window,
                                  _VDResampleTable* table, int width, int height) {
  if (!image || !window || !table) return VD_RESAMPLE_REFUSED;
  // The crop reaches from x0 to the image's right edge; the table decides how many of those
  // columns are read.
  const FbRect crop = {window->x0, window->y0, WrapSub(image->width, window->x0),
                       WrapSub(window->y1, window->y0)};
  return ShrinkInPlace<kRgbBytes>(BytesOf(image), crop, *table, table->fixedWeightsX,
                                  table->fixedWeightsY, {0, 0, width, height});
}

int vdResampleGrayRect(const _VDGrayImage* source, _VDGrayImage* destination,
                       _VDResampleTable* table, int outWidth, const _VDRect* rect) {
  const Plane from = ViewOf(source), to = ViewOf(destination);
  if (IsEmpty(from.bounds())) return VD_RESAMPLE_REFUSED;
  // Keeps the source's proportions: 1000 x 750 at outWidth 400 gives 300 rows, or fewer if the
  // destination is shorter.
  const int height =
      std::min(RoundUpLeniently(double(outWidth) * from.height / from.width), to.height);
  const FbRect area = ClippedArea(rect, to.width, height);
  // Nothing to draw counts as success. This test must come before Footprint, whose empty result
  // means refusal.
  if (IsEmpty(area)) return VD_RESAMPLE_OK;
  const FbRect read = Footprint(table, area, from.width, from.height);
  if (IsEmpty(read)) return VD_RESAMPLE_REFUSED;

  // Rows keep their source numbers, so firstY needs no shift. Rows above read.y stay unset, and
  // the columns pass does not read them.
  const OwnedPlane between = NewPlane(to.width, Bottom(read));
  if (!between) return VD_RESAMPLE_NO_MEMORY;
  FilterRows<1>(Filter{table->weightsX, table->firstX, table->taps}, from, between.view(),
                {area.x, read.y, area.width, read.height});
  // Counts on the rows of `between` lying to.width samples apart. The count is capped at the
  // table's own rows.
  ToRowOffsets(table->firstY, std::min(height, table->sizeY), to.width, table->rowOffsetsY);
  FilterColumns(Filter{table->weightsY, table->rowOffsetsY, table->taps}, between.view(), to, area);
  return VD_RESAMPLE_OK;
}

void vdShrinkRowsFiveToFour(_VDGrayImage* image, int n) {
  constexpr double kWeights[4][2] = {{0.68, 0.32}, {0.92, 0.08}, {0.08, 0.92}, {0.32, 0.68}};
  const Plane plane = ViewOf(image);
  if (n < 2 || IsEmpty(plane.bounds())) return;
  // A group reads five columns, starting at column 1, so the last one read is 5 * groups, which
  // must stay below the width. At width 11 at most 2 groups fit: they read columns 1 to 10 and
  // write 0 to 7.
  const int groups = std::min((n - 2) / 5 + 1, (plane.width - 1) / 5);
  for (int y = 0; y < plane.height; ++y) {
    // Works in place because `out` starts one sample behind `in` and falls back one more with each
    // group, so it never overwrites a sample still to be read.
    const uint8_t* in = plane.Row(y) + 1;
    uint8_t* out = plane.Row(y);
    for (int group = 0; group < groups; ++group, ++in) {
      // Each pair of weights adds up to 1, so flat areas keep their level. Neighbours 10 and 20
      // under the first pair give 6.8 + 6.4 = 13.2.
      for (const auto& [first, second] : kWeights) {
        *out++ = SaturateCast<uint8_t>(first * in[0] + second * in[1]);
        ++in;
      }
    }
  }
}
