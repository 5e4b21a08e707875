// A camera frame in memory and its JPEG file, for the programs around the library.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "examples/picture/byte_block.h"
#include "examples/picture/colour_profile.h"
#include "examples/picture/save_file.h"
#include "vxcam/camera_image.h"
#include "vxcam/fb_types.h"

namespace vxcam {

// Full-range NV21 of even width and height, without padding: luma, then Cr Cb pairs.
struct Picture {
  Picture() = default;
  // Ends the program where there is no memory for it; Make says so instead.
  Picture(int columns, int rows, uint8_t level = 128);
  static std::optional<Picture> Make(int columns, int rows, uint8_t level = 128);

  uint8_t* luma() { return bytes.data(); }
  const uint8_t* luma() const { return bytes.data(); }
  uint8_t* chroma() { return luma() + size_t(width) * height; }
  const uint8_t* chroma() const { return luma() + size_t(width) * height; }

  FbImage image() { return {kFbFormatNv21, width, height, {{width, luma()}, {width, chroma()}}}; }
  camera_image_t frame();

  bool operator==(const Picture&) const = default;

  int width = 0;
  int height = 0;
  ByteBlock bytes;
};

// The most bytes of a file that LoadJpeg reads, up to its end marker: what follows the marker is
// not read, so a regular file and a pipe of the same bytes are taken or refused alike, whatever
// the file's size. The service takes on no job while its queued frames hold more bytes than this,
// and the largest picture read here, of 200,000,000 pixels, is 300,000,000 bytes of NV21; even of
// noise, at quality 100 and without chroma subsampling, its JPEG would be about 820,000,000 bytes.
inline constexpr int64_t kMaxJpegFileBytes = 1'250'000'000;

// The edges of an upright picture, as flags.
enum PictureEdge : unsigned { kLeftEdge = 1, kRightEdge = 2, kTopEdge = 4, kBottomEdge = 8 };

// A file's picture, upright: its width and height, and the edges (PictureEdge flags) of which the
// reader leaves out a column or a row, so that the picture it gives is of even size.
struct FileShape {
  int width = 0;
  int height = 0;
  unsigned cut_edges = 0;
};

// The picture is turned upright as the file's EXIF orientation says, after an odd last row or
// column of the file has been dropped; `file_shape`, when given, receives the file's own size and
// the dropped edges, upright. Grey, YCbCr, RGB and CMYK files are read, and one that lacks only its
// end marker, unless it is arithmetic-coded, whose data then cannot show that it came whole.
// Nothing is returned for a missing, damaged or cut-short file, nor for one of more scans than
// encoders write, and `error` then says why: the data is read to its end marker, and whatever the
// decoder finds wrong on the way, as bytes that have no place before that marker, is damage. It
// reads ahead of the code that it decodes, by as much as its bit buffer holds (up to seven bytes),
// so stray bytes that lie within that reach of the last code are taken in with it unseen: they
// change no pixel, and the picture is returned whole. Past that reach every stray byte is damage.
// `colour_profile`, when given, receives the file's colour profile where the picture has it: where
// its chunks, before the picture or after it, make one whole profile (in any order, none cut short
// by the end of the data), of RGB colours, which the picture's are, and the file's own colours are
// YCbCr or RGB, which such a profile describes. Where they do not, it receives none and says why;
// where the file has none, or nothing is returned, it is empty. LoadJpeg reads the file as it
// decodes it, and of its segments keeps only the first EXIF one and, when asked for, the chunks of
// the profile, each number once, wherever they stand. Of a
// sequential file it then holds little more than the picture and those: of 8000 x 6000 pixels,
// whose picture is 72 MB, a reading process peaks at 1.05 times that. Of a progressive file the
// decoder holds every coefficient besides, two bytes a sample, until the last scan: the process
// peaks at 3.0 times the picture with 4:2:0 chroma, and at 5.0 times without chroma subsampling.
std::optional<Picture> DecodeJpeg(std::span<const uint8_t> stream, std::string* error = nullptr,
                                  FileShape* file_shape = nullptr,
                                  ColourProfile* colour_profile = nullptr);
// `path` "-" is standard input, read from where it stands. `before_pixels`, when given, is told the
// size of the picture that the file holds, as it is read (even and upright), once its header has
// been read and before any of its pixels are decoded, so that a caller who cannot take a picture of
// that size may end the program there, at little cost.
using PictureSizeCheck = std::function<void(int width, int height)>;
std::optional<Picture> LoadJpeg(const std::string& path, std::string* error = nullptr,
                                FileShape* file_shape = nullptr,
                                ColourProfile* colour_profile = nullptr,
                                const PictureSizeCheck& before_pixels = nullptr);

// Encodes the picture and writes it as SaveFile does; when it returns false, `error` says why.
bool SaveJpeg(const Picture& picture, const std::string& path, int quality = 95,
              std::string* error = nullptr);

}  // namespace vxcam
