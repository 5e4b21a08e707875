// Reads a JPEG file into an upright picture, with the segments before it that are asked for.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "examples/picture/colours.h"
#include "examples/picture/decoder_sources.h"
#include "examples/picture/error_trap.h"
#include "examples/picture/kept_segments.h"
#include "examples/picture/picture.h"
#include "examples/picture/profile_chunks.h"
#include "examples/picture/scan_watch.h"
#include "examples/picture/turn.h"

namespace vxcam {
namespace {

using namespace decoding;

constexpr int64_t kMaxPixels = 200'000'000;

// Each makes `picture` anew, or leaves it and returns false where there is no memory for it. What
// they make is gone by the time they return, so that the trap's jump destroys nothing.
bool MakePicture(int width, int height, Picture& picture) {
  std::optional<Picture> made = Picture::Make(width, height);
  if (made) picture = std::move(*made);
  return made.has_value();
}
bool TurnUpright(int orientation, Picture& picture) {
  std::optional<Picture> upright = Upright(std::move(picture), orientation);
  if (upright) picture = std::move(*upright);
  return upright.has_value();
}

// `attach(codec)` gives the decoder its source; `colours` receives the file's own colours. Nothing
// that the jump would have to destroy is alive in here.
template <typename Attach>
bool Decode(jpeg_decompress_struct& codec, ErrorTrap& trap, Attach attach, Picture& picture,
            Colours& colours, FileShape* file_shape, ColourProfile* colour_profile,
            const PictureSizeCheck& before_pixels) {
  if (setjmp(trap.jump)) return false;
  jpeg_create_decompress(&codec);  // which fails where there is no memory for its records
  ScanWatch scans;
  codec.progress = &scans;
  attach(&codec);
  KeptSegments kept = {.colour_profile = colour_profile};
  codec.client_data = &kept;
  KeepSegments(codec);
  jpeg_read_header(&codec, TRUE);
  const int orientation = ExifOrientation(kept.exif);
  const FileShape shape =
      UprightShape(int(codec.image_width), int(codec.image_height), kTurns[orientation - 1]);
  if (file_shape) *file_shape = shape;
  const int width = codec.image_width & ~1;
  const int height = codec.image_height & ~1;
  if (width == 0 || height == 0) {
    trap.Fail("it is %dx%d, where a picture is at least 2x2 pixels", shape.width, shape.height);
  }
  if (int64_t{width} * height > kMaxPixels) {
    trap.Fail("it is %dx%d: more than the %lld million pixels that are read", shape.width,
              shape.height, static_cast<long long>(kMaxPixels / 1'000'000));
  }
  const auto read_as = ColoursOf(codec);
  if (!read_as) {
    trap.Fail("its %d colour components are of no kind that is read: grey, YCbCr, RGB or CMYK",
              codec.num_components);
  }
  codec.out_color_space = read_as->first;
  colours = read_as->second;
  if (before_pixels) {
    const FileShape upright = UprightShape(width, height, kTurns[orientation - 1]);
    before_pixels(upright.width, upright.height);
  }
  codec.do_fancy_upsampling = FALSE;  // 4:2:0 chroma then arrives exactly as stored
  jpeg_start_decompress(&codec);
  if (!MakePicture(width, height, picture))
    trap.Fail("there is not enough memory for its %dx%d picture", shape.width, shape.height);
  JSAMPARRAY rows =
      codec.mem->alloc_sarray(j_common_ptr(&codec), JPOOL_IMAGE, 4 * codec.output_width, 2);
  for (int y = 0; y < height; y += 2) ReadRowPair(codec, colours, rows, y, picture);
  // The data is read on to its end marker, where damage that left the rows readable comes to
  // light, as bytes that have no place before it. The decoder then frees the scan's records.
  while (codec.output_scanline < codec.output_height) jpeg_read_scanlines(&codec, rows, 1);
  const bool whole = scans.Whole(codec);
  jpeg_finish_decompress(&codec);
  if (trap.ended && !whole) trap.Fail("%s", ErrorTrap::kCutShort);
  if (!TurnUpright(orientation, picture))
    trap.Fail("there is not enough memory for its %dx%d picture", shape.width, shape.height);
  return true;
}

template <typename Attach>
std::optional<Picture> DecodeFrom(Attach attach, std::string* error, FileShape* file_shape,
                                  ColourProfile* colour_profile,
                                  const PictureSizeCheck& before_pixels = nullptr) {
  ErrorTrap trap("there is not enough memory to read it");
  jpeg_decompress_struct codec = {.err = &trap};
  Picture picture;
  Colours colours = Colours::kYcc;
  if (colour_profile) *colour_profile = {};
  const bool decoded =
      Decode(codec, trap, attach, picture, colours, file_shape, colour_profile, before_pixels);
  jpeg_destroy_decompress(&codec);
  if (decoded) {
    if (colour_profile) FinishProfile(*colour_profile, colours);
    return picture;
  }
  if (colour_profile) *colour_profile = {};
  if (error) *error = trap.message;
  return std::nullopt;
}

}  // namespace

std::optional<Picture> DecodeJpeg(std::span<const uint8_t> stream, std::string* error,
                                  FileShape* file_shape, ColourProfile* colour_profile) {
  MemorySource source(stream);
  return DecodeFrom([&source](j_decompress_ptr codec) { codec->src = &source; }, error, file_shape,
                    colour_profile);
}

std::optional<Picture> LoadJpeg(const std::string& path, std::string* error, FileShape* file_shape,
                                ColourProfile* colour_profile,
                                const PictureSizeCheck& before_pixels) {
  const auto fail = [error](const std::string& reason) {
    if (error) *error = reason;
    return std::nullopt;
  };
  // Standard input is read from where it stands, as a shell's < or a pipe leaves it.
  const int file = path == "-" ? dup(STDIN_FILENO) : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return fail(std::strerror(errno));
  struct stat kind;
  std::optional<Picture> picture;
  if (fstat(file, &kind) != 0) {
    picture = fail(std::strerror(errno));
  } else if (S_ISDIR(kind.st_mode)) {
    picture = fail(std::strerror(EISDIR));
  } else if (const std::unique_ptr<FileSource> source(new (std::nothrow) FileSource(file));
             !source) {
    // On the heap: its chunk is more than a short stack may have room for.
    picture = fail("there is not enough memory to read it");
  } else {
    picture = DecodeFrom([&source](j_decompress_ptr codec) { codec->src = source.get(); }, error,
                         file_shape, colour_profile, before_pixels);
  }
  close(file);
  return picture;
}

}  // namespace vxcam
