// The SuperPhoto engine's merges: each warps a burst onto an output and takes a weighted mean.
//
// Any thread may call them; they keep no state and return when the output is complete. The caller
// owns everything that it passes. Results do not depend on `threads`.
//
// A list is `frame_count` records of the first one's size, the reference last, and then the
// output's record. `weights` is null or points to an image for each frame but the reference, all of
// the first one's size and of the frames' shape; a byte of 0 to 5 there lowers the frame's weight
// of 5. Grids hold sixteen 3 x 3 matrices for each frame, row by row, for the 4 x 4 cells of the
// output: a forward matrix maps the output to the frame, an inverse one the other way. Positions
// outside a frame read its edge. A table has 255 * frame_count + 1 entries and maps frame_count
// times the mean to the output byte; null gives the mean. Rectangles are inclusive.
//
// The result is 0, or 1 when the list or the forward grids are missing, `frame_count` is not 1 to
// 1024, or memory runs out. A job that is unfit in another way, or that its mode does not support,
// is logged and gives 0 too.
#pragma once

#include "vxcam/superphoto_image.h"

VXCAM_BEGIN_C

// Mode 0 merges through the tables and mode 1 without. Mode 2 takes a weight byte as the weight,
// needs the reference's image too, and supports up to ten frames. Mode 3 merges 2 x 2 blocks of two
// to ten frames through `table`, without upscaling; of a second list it writes only the border.
// Other modes do nothing.
//
// `cell_grid` 1 warps every frame. With 0 or less, mode 0 reads the reference where it lies, and so
// does mode 1 for up to ten frames without upscaling: give the reference identity matrices then.
// With 0, except in mode 2, what is not strictly inside the rectangle is merged from only the
// frames that reach it. `upscale` 1 interpolates the frames, but for more than ten in mode 0.
// `second_planes` may be null.
VXCAM_EXPORT int vdWarpMergeDispatch(const _VDGrayImage* planes, const _VDGrayImage* second_planes,
                                     _VDGrayImage* const* weights, const float* inverse_grids,
                                     const float* forward_grids, int x0, int x1, int y0, int y1,
                                     int frame_count, const uint8_t* table,
                                     const uint8_t* second_table, int cell_grid, int threads,
                                     int mode, int upscale);
VXCAM_EXPORT int vdWarpMergePlanes(const _VDGrayImage* planes, const _VDGrayImage* second_planes,
                                   _VDGrayImage* const* weights, const float* inverse_grids,
                                   const float* forward_grids, int x0, int x1, int y0, int y1,
                                   int frame_count, const uint8_t* table,
                                   const uint8_t* second_table, int cell_grid, int threads,
                                   int mode, int upscale);
VXCAM_EXPORT int vdWarpMergePlane(const _VDGrayImage* planes, _VDGrayImage* const* weights,
                                  const float* inverse_grids, const float* forward_grids, int x0,
                                  int x1, int y0, int y1, int frame_count, const uint8_t* table,
                                  int cell_grid, int threads, int mode, int upscale);

// Merges the nearest pixels into one rectangle, cut to the output. `forward_cell` is frame 0's
// matrix; each further frame's lies cell_columns * cell_rows matrices on. `inverse_cell` is unused.
VXCAM_EXPORT int vdAccumulateWarpedFrames(const _VDGrayImage* planes, _VDGrayImage* const* weights,
                                          const _VDRect* rect, const float* forward_cell,
                                          const float* inverse_cell, int cell_columns,
                                          int cell_rows, int frame_count, int cell_grid,
                                          const uint8_t* table);

// Stack one to ten mosaics of 16-bit samples whose 2 x 2 quads start and end with green. `upscale`
// 1 interpolates each colour; otherwise the nearest quads of all frames but the reference are
// averaged. Nothing is done unless `grid_size` is 4. The inverse grids, the rectangle and the
// table are unused.
VXCAM_EXPORT int warpAllAndMapRawBayerSC(const _VDBayerImage* mosaics, _VDGrayImage* const* weights,
                                         const float* inverse_grids, const float* forward_grids,
                                         int x0, int x1, int y0, int y1, int frame_count,
                                         const uint8_t* table, int threads, int grid_size,
                                         int upscale);
VXCAM_EXPORT int warpAllAndMapRawBayer(const _VDBayerImage* mosaics, _VDGrayImage* const* weights,
                                       const float* inverse_grids, const float* forward_grids,
                                       int x0, int x1, int y0, int y1, int frame_count,
                                       const uint8_t* table, int threads, int grid_size,
                                       int upscale);

// The same from VD_RGB_48 frames, `frame_width` pixels wide, without padding and of the first one's
// height; channel 0 goes to the even rows. The reference is left out, and nothing is written unless
// `upscale` is 1.
VXCAM_EXPORT int warpAllAndMapRGB2BayerSC(_VDRGBImage* const* frames, int frame_width,
                                          _VDBayerImage* output, _VDGrayImage* const* weights,
                                          const float* inverse_grids, const float* forward_grids,
                                          int x0, int x1, int y0, int y1, int frame_count,
                                          const uint8_t* table, int threads, int grid_size,
                                          int upscale);
VXCAM_EXPORT int warpAllAndMapRGB2Bayer(_VDRGBImage* const* frames, int frame_width,
                                        _VDBayerImage* output, _VDGrayImage* const* weights,
                                        const float* inverse_grids, const float* forward_grids,
                                        int x0, int x1, int y0, int y1, int frame_count,
                                        const uint8_t* table, int threads, int grid_size,
                                        int upscale);

VXCAM_END_C
