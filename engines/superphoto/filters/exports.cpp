// The C interface of the filters.
#include "engines/superphoto/filters/blur3x3.h"
#include "engines/superphoto/filters/box.h"
#include "engines/superphoto/filters/detail_boost.h"
#include "engines/superphoto/filters/edges.h"
#include "engines/superphoto/filters/fast_sharpen.h"
#include "engines/superphoto/filters/gauss.h"
#include "engines/superphoto/filters/masked_blur.h"
#include "engines/superphoto/filters/plane_pair.h"
#include "engines/superphoto/filters/sharpen.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "vxcam/superphoto_filters.h"

namespace sp = vxcam::superphoto;

namespace {

using sp::HasData;
using Bytes = sp::PlanePair<uint8_t>;
using Words = sp::PlanePair<int32_t>;

// Three 16-bit samples make a pixel, so a row holds three times as many samples as the image is
// wide. Nothing here looks at the format, so the images must hold 48-bit pixels.
sp::PlanePair<uint16_t> Deep(const _VDRGBImage* first, const _VDRGBImage* second) {
  return {first, second, 3};
}

// A mask without data is passed on as ViewOf(nullptr), whatever size its struct states, so the
// filters meet a single form of missing mask.
vxcam::ConstPlane Mask(const _VDGrayImage* mask) {
  return sp::ViewOf(HasData(mask) ? mask : nullptr);
}

// Overwrites the size in the caller's own struct and keeps its data pointer: an output struct of 0
// x 0 becomes 640 x 480 after a source of that size. Nothing is allocated, so the buffer must
// already have room for it. If either pointer is null the image is returned as it came, and the
// pair is left to deal with it.
_VDGrayImage* SizedLike(const _VDGrayImage* model, _VDGrayImage* image) {
  if (model && image) *image = {model->width, model->height, image->data};
  return image;
}

// Turns the filters' bool into the C convention of this interface, where 0 is success and 1 is
// failure.
int Status(bool succeeded) { return succeeded ? 0 : 1; }

}  // namespace

// The C function and the filter share a name, so the sp:: qualifier is what keeps the wrapper from
// referring to itself. Run supplies the two planes as the filter's first arguments and appends the
// rest in the order given; the wrappers below follow the same pattern.
void GaussFilterHorizontal3(const _VDGrayImage* src, _VDGrayImage* dst, int threads) {
  Bytes(src, dst).Run(sp::GaussFilterHorizontal3, threads);
}
void GaussFilterHorizontal4(const _VDGrayImage* src, _VDGrayImage* dst, int threads) {
  Bytes(src, dst).Run(sp::GaussFilterHorizontal4, threads);
}
void GaussFilterHorizontal5(const _VDGrayImage* src, _VDGrayImage* dst, int threads) {
  Bytes(src, dst).Run(sp::GaussFilterHorizontal5, threads);
}
void GaussFilterHorizontal6(const _VDGrayImage* src, _VDGrayImage* dst, int threads) {
  Bytes(src, dst).Run(sp::GaussFilterHorizontal6, threads);
}
void GaussFilterHorizontal7(const _VDGrayImage* src, _VDGrayImage* dst, int threads) {
  Bytes(src, dst).Run(sp::GaussFilterHorizontal7, threads);
}
void GaussFilterHorizontal7b(const _VDGrayImage* src, _VDGrayImage* dst, int threads) {
  Bytes(src, dst).Run(sp::GaussFilterHorizontal7b, threads);
}
void GaussFilterVertical3(const _VDGrayImage* src, _VDGrayImage* dst, int threads) {
  Bytes(src, dst).Run(sp::GaussFilterVertical3, threads);
}
void GaussFilterVertical4(const _VDGrayImage* src, _VDGrayImage* dst, int threads) {
  Bytes(src, dst).Run(sp::GaussFilterVertical4, threads);
}
void GaussFilterVertical7b(const _VDGrayImage* src, _VDGrayImage* dst, int threads) {
  Bytes(src, dst).Run(sp::GaussFilterVertical7b, threads);
}
// A row range stands in for the thread count, so a caller can divide the image itself. That works
// because a horizontal pass needs no row but the one it is writing.
void vdGaussBlurHorizontal3b(const _VDGrayImage* src, _VDGrayImage* dst, int first_row,
                             int last_row) {
  Bytes(src, dst).Rows(first_row, last_row).Run(sp::vdGaussBlurHorizontal3b);
}

void vdGaussBlur(_VDGrayImage* image, _VDGrayImage* scratch, int code, int threads) {
  Bytes(image, scratch).Run(sp::vdGaussBlur, code, threads);
}
void vdGaussBlur7bInPlace(_VDGrayImage* image, _VDGrayImage* scratch) {
  Bytes(image, scratch).Run(sp::vdGaussBlur7bInPlace);
}
// Height comes before width here, the reverse of the struct's order, so swapping them compiles
// without complaint. The struct holds a mutable pointer, hence the cast on the source. The 3 makes
// a row of 640 pixels count as 1920 bytes.
void vdGaussBlur3x3RGB24(const uint8_t* src, uint8_t* dst, int height, int width) {
  const _VDGrayImage from{width, height, const_cast<uint8_t*>(src)};
  const _VDGrayImage to{width, height, dst};
  Bytes(&from, &to, 3).Run(sp::vdGaussBlur3x3RGB24);
}

void GaussFilterHorizontal5WithMask(const _VDGrayImage* src, _VDGrayImage* dst,
                                    const _VDGrayImage* map, int threads) {
  Bytes(src, dst).Run(sp::GaussFilterHorizontal5WithMask, Mask(map), threads);
}
void GaussFilterVertical5WithMask(const _VDGrayImage* src, _VDGrayImage* dst,
                                  const _VDGrayImage* map, int threads) {
  Bytes(src, dst).Run(sp::GaussFilterVertical5WithMask, Mask(map), threads);
}
void vdGaussBlur5WithMask(_VDGrayImage* image, _VDGrayImage* scratch, const _VDGrayImage* map,
                          int threads) {
  Bytes(image, scratch).Run(sp::vdGaussBlur5WithMask, Mask(map), threads);
}

// A pair covers two planes and this filter takes three, so the detail plane is tested against both
// of the others before it is viewed. If either test fails, nothing is written.
void GaussBlendVertical7bWithMask(const _VDGrayImage* src, _VDGrayImage* image,
                                  _VDGrayImage* detail, const _VDGrayImage* mask, int threads) {
  if (!Bytes(src, detail) || !Bytes(image, detail)) return;
  Bytes(src, image).Run(sp::GaussBlendVertical7bWithMask, sp::ViewOf(detail), Mask(mask), threads);
}
// The columns go to the filter as a range instead of narrowing the pair, because the detail plane
// and the mask are passed whole and column numbers must mean the same in all of them. Both ends
// are inclusive and cut to the image: for a width of 100, -5 to 200 becomes 0 to 99. The tests
// must come first, as the range reads src->width.
void vdGaussBlendVertical7bWithMask(const _VDGrayImage* src, _VDGrayImage* image,
                                    _VDGrayImage* detail, const _VDGrayImage* mask,
                                    int first_column, int last_column) {
  if (!Bytes(src, detail) || !Bytes(image, detail)) return;
  Bytes(src, image)
      .Run(sp::vdGaussBlendVertical7bWithMask, sp::ViewOf(detail), Mask(mask),
           sp::Range{std::max(first_column, 0), std::min(last_column, src->width - 1)});
}

// The struct is the same as for bytes, but Words takes its data as 32-bit integers. The buffers
// must therefore be sized and aligned for int32_t.
void GaussFilterHorizontal17Int32(const _VDGrayImage* src, _VDGrayImage* dst, int threads) {
  Words(src, dst).Run(sp::GaussFilterHorizontal17Int32, threads);
}
void GaussFilterVertical17Int32(const _VDGrayImage* src, _VDGrayImage* dst, int threads) {
  Words(src, dst).Run(sp::GaussFilterVertical17Int32, threads);
}
// Any nonzero value counts as true, not just 1.
void vdGaussBlurPass17Int32(const _VDGrayImage* src, _VDGrayImage* dst, int vertical) {
  Words(src, dst).Run(sp::vdGaussBlurPass17Int32, vertical != 0);
}
// Unlike the single passes above, the full blur reports whether it succeeded, so its result has to
// be looked at.
int vdGaussBlur17Int32(const _VDGrayImage* src, _VDGrayImage* dst) {
  return Status(Words(src, dst).Run(sp::vdGaussBlur17Int32));
}
// The output takes on the source's size before the pair is formed, so a caller need only set its
// data pointer, to a buffer large enough for the source.
void vdGaussBlur3x3Int32(const _VDGrayImage* src, _VDGrayImage* dst) {
  Words(src, SizedLike(src, dst)).Run(sp::vdGaussBlur3x3Int32);
}

void vdGaussBlur3x3(const _VDGrayImage* src, _VDGrayImage* dst, int threads) {
  Bytes(src, dst).Run(sp::vdGaussBlur3x3, threads);
}
void vdMildBlur3x3(const _VDGrayImage* src, _VDGrayImage* dst, int threads) {
  Bytes(src, dst).Run(sp::vdMildBlur3x3, threads);
}
// This one and the next resize the output struct to match the source, which their namesakes
// without the suffix do not.
void vdGaussBlur3x3Scalar(const _VDGrayImage* src, _VDGrayImage* dst, int threads) {
  Bytes(src, SizedLike(src, dst)).Run(sp::vdGaussBlur3x3Scalar, threads);
}
void vdMildBlur3x3Scalar(const _VDGrayImage* src, _VDGrayImage* dst, int threads) {
  Bytes(src, SizedLike(src, dst)).Run(sp::vdMildBlur3x3Scalar, threads);
}
// One rect cuts both images, so the result lands at the same position in the output as its pixels
// have in the source.
void vdGaussBlur3x3NEON(const _VDGrayImage* src, _VDGrayImage* dst, _VDRect rect, int threads) {
  Bytes(src, dst).Crop(rect).Run(sp::vdGaussBlur3x3NEON, threads);
}
void vdMildBlur3x3NEON(const _VDGrayImage* src, _VDGrayImage* dst, _VDRect rect, int threads) {
  Bytes(src, dst).Crop(rect).Run(sp::vdMildBlur3x3NEON, threads);
}

// The flags describe where the band lies in the larger image. The middle one of three bands passes
// 1 and 1, and a band that is the whole image passes 0 and 0. Any nonzero value is true.
void vdGaussBlur3x3SeparableNEON_impl(const _VDGrayImage* src, _VDGrayImage* dst, _VDRect rect,
                                      int not_first, int not_last) {
  Bytes(src, dst).Crop(rect).Run(sp::vdGaussBlur3x3Separable, not_first != 0, not_last != 0);
}
void vdGaussBlur3x3Interior_impl(const _VDGrayImage* src, _VDGrayImage* dst, _VDRect rect) {
  Bytes(src, dst).Crop(rect).Run(sp::vdGaussBlur3x3Interior);
}

void vdBoxFilterHorizontal(const _VDGrayImage* src, _VDGrayImage* dst, int size, int threads) {
  Bytes(src, dst).Run(sp::vdBoxFilterHorizontal, size, threads);
}
void vdBoxFilterVertical(const _VDGrayImage* src, _VDGrayImage* dst, int size, int threads) {
  Bytes(src, dst).Run(sp::vdBoxFilterVertical, size, threads);
}
// The 2 is the number of interleaved channels. It turns a width in pairs into the byte count that
// the filter expects: 320 pairs are 640 bytes per row.
void vdBoxFilterHorizontalUV(const _VDGrayImage* src, _VDGrayImage* dst, int size, int threads) {
  Bytes(src, dst, 2).Run(sp::vdBoxFilterHorizontalUV, size, threads);
}
void vdBoxFilterVerticalUV(const _VDGrayImage* src, _VDGrayImage* dst, int size, int threads) {
  Bytes(src, dst, 2).Run(sp::vdBoxFilterVerticalUV, size, threads);
}
void vdBoxFilterVertical32(const _VDGrayImage* src, _VDGrayImage* dst, int size, int threads) {
  Words(src, dst).Run(sp::vdBoxFilterVertical32, size, threads);
}
// Meant for callers that divide the rows themselves: the fixed thread count of 1 keeps the work on
// the calling thread. Rows are independent in a horizontal pass, so separate ranges can be
// filtered in any order.
void vdBoxFilterHorizontalUV_impl(const _VDGrayImage* src, _VDGrayImage* dst, int size, int first,
                                  int last) {
  Bytes(src, dst, 2).Rows(first, last).Run(sp::vdBoxFilterHorizontalUV, size, 1);
}
// A vertical window reaches across rows, so the work is divided by columns here. Cutting it by
// rows would shorten the windows at every cut and change the means there.
void vdBoxFilterVerticalUV_impl(const _VDGrayImage* src, _VDGrayImage* dst, int size, int first,
                                int last) {
  Bytes(src, dst, 2).Columns(first, last).Run(sp::vdBoxFilterVerticalUV, size, 1);
}
// The columnwise filter takes no thread count; a caller divides the work by giving separate column
// ranges.
void vdBoxFilterVerticalColumnwise_impl(const _VDGrayImage* src, _VDGrayImage* dst, int size,
                                        int first, int last) {
  Bytes(src, dst).Columns(first, last).Run(sp::vdBoxFilterVerticalColumnwise, size);
}
void vdBoxFilterHorizontal32_impl(const _VDGrayImage* src, _VDGrayImage* dst, int size, int first,
                                  int last) {
  Words(src, dst).Rows(first, last).Run(sp::vdBoxFilterHorizontal32, size);
}
// Same split by columns as for bytes, with the thread count fixed at 1. The columnwise variant
// below can differ from it near the top and bottom, where the two divide their cut windows
// differently.
void vdBoxFilterVertical32_impl(const _VDGrayImage* src, _VDGrayImage* dst, int size, int first,
                                int last) {
  Words(src, dst).Columns(first, last).Run(sp::vdBoxFilterVertical32, size, 1);
}
void vdBoxFilterVertical32Columnwise_impl(const _VDGrayImage* src, _VDGrayImage* dst, int size,
                                          int first, int last) {
  Words(src, dst).Columns(first, last).Run(sp::vdBoxFilterVertical32Columnwise, size);
}

// The mode arrives as a plain int and is converted without a range check, so it must be one of the
// values of sp::MaskMode.
void vdSharpenWithMask(_VDGrayImage* image, _VDGrayImage* scratch, int code, float amount,
                       float threshold, const _VDGrayImage* mask, int mask_mode, int threads) {
  Bytes(image, scratch)
      .Run(sp::vdSharpenWithMask, code, amount, threshold, Mask(mask), sp::MaskMode(mask_mode),
           threads);
}
// Returns a status where the other sharpeners around it return nothing, because this filter can
// fail.
int vdSharpenWithThreshold(_VDGrayImage* image, _VDGrayImage* scratch, int code, float amount,
                           float threshold, int threads) {
  return Status(
      Bytes(image, scratch).Run(sp::vdSharpenWithThreshold, code, amount, threshold, threads));
}
// The unnamed float sits where the neighbouring functions take their threshold and is ignored. A
// caller that needs a threshold must use vdSharpenWithThreshold.
void vdSharpen(_VDGrayImage* image, _VDGrayImage* scratch, int code, float amount, float,
               int threads) {
  Bytes(image, scratch).Run(sp::vdSharpen, code, amount, threads);
}
void vdGaussNega7Double(_VDGrayImage* image, _VDGrayImage* scratch) {
  Bytes(image, scratch).Run(sp::vdGaussNega7Double);
}

// The blurred plane is the input and the image, second in the pair, is the one updated. The
// unnamed float is ignored here and in the next three functions, which keeps their parameters in
// line with the WithThreshold versions.
void GaussNegaVertical3b(const _VDGrayImage* blurred, _VDGrayImage* image, float amount, float,
                         int threads) {
  Bytes(blurred, image).Run(sp::GaussNegaVertical3b, amount, threads);
}
void GaussNegaVertical4(const _VDGrayImage* blurred, _VDGrayImage* image, float amount, float,
                        int threads) {
  Bytes(blurred, image).Run(sp::GaussNegaVertical4, amount, threads);
}
void GaussNegaVertical5(const _VDGrayImage* blurred, _VDGrayImage* image, float amount, float,
                        int threads) {
  Bytes(blurred, image).Run(sp::GaussNegaVertical5, amount, threads);
}
void GaussNegaVertical7b(const _VDGrayImage* blurred, _VDGrayImage* image, float amount, float,
                         int threads) {
  Bytes(blurred, image).Run(sp::GaussNegaVertical7b, amount, threads);
}
void GaussNegaVertical3WithThreshold(const _VDGrayImage* blurred, _VDGrayImage* image, float amount,
                                     float threshold, int threads) {
  Bytes(blurred, image).Run(sp::GaussNegaVertical3WithThreshold, amount, threshold, threads);
}
void GaussNegaVertical5WithThreshold(const _VDGrayImage* blurred, _VDGrayImage* image, float amount,
                                     float threshold, int threads) {
  Bytes(blurred, image).Run(sp::GaussNegaVertical5WithThreshold, amount, threshold, threads);
}
void GaussNegaVertical7bWithThreshold(const _VDGrayImage* blurred, _VDGrayImage* image,
                                      float amount, float threshold, int threads) {
  Bytes(blurred, image).Run(sp::GaussNegaVertical7bWithThreshold, amount, threshold, threads);
}
void GaussNegaVertical4WithLut(const _VDGrayImage* blurred, _VDGrayImage* image, float amount,
                               float threshold, int threads) {
  Bytes(blurred, image).Run(sp::GaussNegaVertical4WithLut, amount, threshold, threads);
}
// Takes no mask mode, unlike the three masked functions that follow.
void GaussNegaVertical3WithMask(const _VDGrayImage* blurred, _VDGrayImage* image, float amount,
                                float threshold, const _VDGrayImage* mask, int threads) {
  Bytes(blurred, image).Run(sp::GaussNegaVertical3WithMask, amount, threshold, Mask(mask), threads);
}
void GaussNegaVertical4WithMask(const _VDGrayImage* blurred, _VDGrayImage* image, float amount,
                                float threshold, const _VDGrayImage* mask, int mask_mode,
                                int threads) {
  Bytes(blurred, image)
      .Run(sp::GaussNegaVertical4WithMask, amount, threshold, Mask(mask), sp::MaskMode(mask_mode),
           threads);
}
void GaussNegaVertical6WithMask(const _VDGrayImage* blurred, _VDGrayImage* image, float amount,
                                float threshold, const _VDGrayImage* mask, int mask_mode,
                                int threads) {
  Bytes(blurred, image)
      .Run(sp::GaussNegaVertical6WithMask, amount, threshold, Mask(mask), sp::MaskMode(mask_mode),
           threads);
}
void GaussNegaVertical7WithMask(const _VDGrayImage* blurred, _VDGrayImage* image, float amount,
                                float threshold, const _VDGrayImage* mask, int mask_mode,
                                int threads) {
  Bytes(blurred, image)
      .Run(sp::GaussNegaVertical7WithMask, amount, threshold, Mask(mask), sp::MaskMode(mask_mode),
           threads);
}

void vdSharpenRGB16(_VDRGBImage* image, _VDRGBImage* scratch, float amount, float threshold,
                    int threads) {
  // Other formats are left untouched and the caller is not told. The null test has to come first
  // because the format is read through the pointer.
  if (!image || image->format != VD_RGB_48) return;
  Deep(image, scratch).Run(sp::vdSharpenRGB16, amount, threshold, threads);
}
void GaussFilterHorizontalRGB4(const _VDRGBImage* src, _VDRGBImage* dst, int threads) {
  Deep(src, dst).Run(sp::GaussFilterHorizontalRGB4, threads);
}
void GaussNegaVerticalRGB4(const _VDRGBImage* blurred, _VDRGBImage* image, float amount,
                           float threshold, int threads) {
  Deep(blurred, image).Run(sp::GaussNegaVerticalRGB4, amount, threshold, threads);
}

// The third image and the two ints are ignored. The call is unqualified, so it reaches the C
// function below, which builds the planes and the mask view, and not the filter in sp.
void VDFastImageSharpen(_VDGrayImage* src, _VDGrayImage* dst, _VDGrayImage*,
                        const _VDGrayImage* mask, float amount, int, int, int threads) {
  vdFastSharpenRun(src, dst, mask, amount, threads);
}

// The source is not const because it comes back changed: its border is sharpened in place and then
// copied to the destination. That border is more than a thin frame. At a width of 100 the interior
// covers columns 2 to 89, which leaves ten columns on the right to the border pass.
void vdFastSharpenRun(_VDGrayImage* src, _VDGrayImage* dst, const _VDGrayImage* mask, float amount,
                      int threads) {
  Bytes(src, dst).Run(sp::vdFastSharpenRun, Mask(mask), amount, threads);
}

// The int between amount and threads is ignored. The status is 1 when the filter cannot get its
// two work planes.
int vdDetailBoostBox(_VDGrayImage* image, _VDGrayImage* scratch, int size, float amount, int,
                     int threads) {
  return Status(Bytes(image, scratch).Run(sp::vdDetailBoostBox, size, amount, threads));
}

// Overwrites the blur with the detail, so each row may be processed only once; a second run would
// take the detail for a blur. Rows do not depend on each other, so a caller may divide them among
// threads.
void vdDetailDifference(const _VDGrayImage* image, _VDGrayImage* blur, int first_row,
                        int last_row) {
  Bytes(image, blur).Rows(first_row, last_row).Run(sp::vdDetailDifference);
}

void vdDetailBoost(_VDGrayImage* image, const _VDGrayImage* detail,
                   const _VDGrayImage* smoothed_detail, float amount, int threads) {
  // The pair below covers the image and the detail, so the third plane is tested on its own. Both
  // detail planes must be centred on 128, as vdDetailDifference leaves them.
  if (!Bytes(image, smoothed_detail)) return;
  Bytes(image, detail).Run(sp::vdDetailBoost, sp::ViewOf(smoothed_detail), amount, threads);
}

// The outermost pixels of dst keep whatever they held, so a caller that needs a full image has to
// fill them itself.
void vdSharpenLaplacian3x3(const _VDGrayImage* src, _VDGrayImage* dst, int threshold, int threads) {
  Bytes(src, dst).Run(sp::vdSharpenLaplacian3x3, threshold, threads);
}
void vdUnsharp3x3(const _VDGrayImage* src, _VDGrayImage* dst, _VDRect rect, int amount,
                  int threads) {
  Bytes(src, dst).Crop(rect).Run(sp::vdUnsharp3x3, amount, threads);
}

// A band that is not the first has another above it, and one that is not the last has another
// below, which is how the flags become band_above and band_below.
void vdUnsharp3x3_impl(const _VDGrayImage* src, _VDGrayImage* dst, _VDRect rect, int not_first,
                       int not_last, int amount) {
  Bytes(src, dst).Crop(rect).Run(sp::vdUnsharp3x3Band, not_first != 0, not_last != 0, amount);
}

void vdUnsharpBoxThreshold(int size, float amount, int threshold, int edge_test,
                           const _VDGrayImage* src, _VDGrayImage* dst, _VDGrayImage* blur,
                           int threads) {
  // The filter takes its numbers before its planes, so Run cannot call it and all three pairings
  // are tested here. The output and the blur are tested against each other too, since one box pass
  // reads the first while writing the second.
  if (!Bytes(src, dst) || !Bytes(src, blur) || !Bytes(dst, blur)) return;
  sp::vdUnsharpBoxThreshold(size, amount, threshold, edge_test != 0, sp::ViewOf(src),
                            sp::ViewOf(dst), sp::ViewOf(blur), threads);
}

// The last parameter is ignored.
void vdGradientEdgeMap(const _VDGrayImage* src, _VDGrayImage* map, int16_t*) {
  if (!HasData(src) || !HasData(map) || src->data == map->data) return;
  // The two sizes differ by design, so the tests are spelled out here instead of being left to a
  // pair. A source of 640 x 480 needs a map of at least 638 x 478; a larger one is accepted, and
  // the part beyond that is not written.
  if (map->width < src->width - 2 || map->height < src->height - 2) return;
  sp::vdGradientEdgeMap(sp::ViewOf(src), sp::ViewOf(map));
}
