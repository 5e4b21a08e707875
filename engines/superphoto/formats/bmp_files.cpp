// Reading and writing BMP files.

#include <strings.h>

#include "engines/superphoto/formats/bmp.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "platform/file.h"
#include "vxcam/superphoto_bmp.h"

namespace vxcam::superphoto {
namespace {

constexpr char kChecking[] = "CheckBmpImageInfo";
constexpr char kReading[] = "ReadBmpImage";
constexpr char kWriting[] = "WriteBmpImage";

// The reports give false, for their caller to return.
bool Report(const char* what) {
  std::fprintf(stderr, "ERROR: %s failed\n", what);
  return false;
}

bool ReportTransfer(const char* operation, const char* call, const char* path,
                    const char* section) {
  std::fprintf(stderr, "ERROR: %s() %s(\"%s\") %s failed\n", operation, call, path, section);
  return false;
}

// An empty File stands for a null path, which passes without a message, and for a failed fopen,
// which is reported here.
File Open(const char* operation, const char* path, const char* mode) {
  if (!path) return {};
  File file(std::fopen(path, mode));
  if (!file) std::fprintf(stderr, "ERROR: %s() fopen(\"%s\") failed \n", operation, path);
  return file;
}

// Only the last three letters count, in either case and without asking for a dot. A null path has
// length 0 and is refused.
bool EndsInBmp(const char* path) {
  const size_t length = path ? std::strlen(path) : 0;
  return length >= 3 && strcasecmp(path + length - 3, "bmp") == 0;
}

// A file whose header is read and checked once, so that it cannot change under the reader.
class BmpReader {
 public:
  explicit BmpReader(const char* path) : path_(path) {}

  // Has to succeed before the other methods are used: it opens the file and fills shape_, on which
  // they rely.
  [[nodiscard]] bool ReadHeader(const char* operation) {
    file_ = Open(operation, path_, "rb");
    if (!file_) return false;
    BmpHeader header;
    if (!ReadAll(file_, header.data(), header.size()))
      return ReportTransfer(operation, "fread", path_, "header");
    return GetBmpImageHeader(header.data(), &shape_.width, &shape_.height,
                             &shape_.bits_per_pixel) != 0 ||
           Report("GetBmpImageHeader()");
  }

  // Asked before any memory is set aside on the header's word.
  [[nodiscard]] bool HoldsItsPixels(const char* operation) const {
    // Seeking past the end can succeed, so the last pixel byte is actually read. A 2 x 2 image at
    // 24 bits has 12 pixel bytes, which puts the last at offset 54 + 12 - 1 = 65.
    const long last = kBmpHeaderBytes + shape_.PixelBytes() - 1;
    return (std::fseek(file_.get(), last, SEEK_SET) == 0 && std::fgetc(file_.get()) != EOF) ||
           ReportTransfer(operation, "fread", path_, "data");
  }

  [[nodiscard]] bool ReadPixels(uint8_t* pixels) const {
    // Seeks back to the first row, because HoldsItsPixels leaves the position behind the last
    // pixel. The buffer must have room for shape_.PixelBytes() bytes.
    return (std::fseek(file_.get(), kBmpHeaderBytes, SEEK_SET) == 0 &&
            ReadAll(file_, pixels, shape_.PixelBytes())) ||
           ReportTransfer(kReading, "fread", path_, "data");
  }

  BmpShape shape() const { return shape_; }

  void Describe(int* width, int* height, int* bits_per_pixel) const {
    if (width) *width = shape_.width;
    if (height) *height = shape_.height;
    if (bits_per_pixel) *bits_per_pixel = shape_.bits_per_pixel;
  }

 private:
  // Borrowed: the caller's string has to outlive the reader, which uses it again in its messages.
  const char* const path_;
  File file_;
  BmpShape shape_{};
};

bool WriteFile(const char* path, BmpShape shape, const uint8_t* rows) {
  // Mode wb+ empties an existing file at once, so a write that fails later leaves a partial file
  // behind.
  const File file = Open(kWriting, path, "wb+");
  if (!file) return false;
  if (!WriteAll(file, MakeBmpHeader(shape).data(), kBmpHeaderBytes))
    return ReportTransfer(kWriting, "fwrite", path, "header");
  return WriteAll(file, rows, shape.PixelBytes()) ||
         ReportTransfer(kWriting, "fwrite", path, "data");
}

}  // namespace
}  // namespace vxcam::superphoto

using namespace vxcam;
using namespace vxcam::superphoto;

int WriteBmpImage(const char* path, const uint8_t* pixels, int width, int height, int bytesPerPixel,
                  int convert) {
  // The clamp keeps the multiplication from overflowing. 3 becomes 24 bits; a negative count
  // becomes 0 and one above INT16_MAX becomes 262136, both of which PixelBytes refuses.
  const BmpShape shape{width, height, 8 * std::clamp(bytesPerPixel, 0, INT16_MAX)};
  if (!pixels || shape.PixelBytes() == 0) return 0;
  if (convert != 1) return WriteFile(path, shape, pixels);

  // The caller's pixels are const, so the rows are turned in a copy. Pixels of another size leave
  // it empty and end in the report below, since ReverseRows works on groups of 3 bytes.
  const OwnedPlane rows =
      shape.is_rgb() ? OwnedPlane::CopyOf(SystemHeap(), {pixels, 3 * width, height}) : OwnedPlane();
  if (!rows) return Report("ReverseRows");
  ReverseRows(rows.view());
  return WriteFile(path, shape, rows.view().data);
}

int ReadBmpImage(const char* path, uint8_t* pixels, int* width, int* height, int* bitsPerPixel,
                 int convert) {
  BmpReader reader(path);
  if (!pixels || !reader.ReadHeader(kReading)) return 0;
  reader.Describe(width, height, bitsPerPixel);
  const BmpShape shape = reader.shape();
  if (convert == 1 && !shape.is_rgb()) return Report("ReverseRows");
  if (!reader.HoldsItsPixels(kReading) || !reader.ReadPixels(pixels)) return 0;
  if (convert == 1) ReverseRows({pixels, 3 * shape.width, shape.height});
  return 1;
}

// The result is the number of bytes that ReadBmpImage will store for the same file, so a caller
// can size its buffer by it; 0 means failure.
int CheckBmpImageInfo(const char* path, int* width, int* height, int* bitsPerPixel) {
  BmpReader reader(path);
  if (!reader.ReadHeader(kChecking)) return 0;
  reader.Describe(width, height, bitsPerPixel);
  return reader.HoldsItsPixels(kChecking) ? reader.shape().PixelBytes() : 0;
}

int vdWriteRGBImageBmp(const _VDRGBImage* image, const char* path) {
  if (!EndsInBmp(path) || !image || image->format != VD_RGB_24) return 0;
  return WriteBmpImage(path, static_cast<const uint8_t*>(image->data), image->width, image->height,
                       3, 1);
}

_VDRGBImage* vdReadRGBImageBmp(const char* path) {
  BmpReader reader(path);
  if (!EndsInBmp(path) || !reader.ReadHeader(kChecking)) return nullptr;
  if (!reader.shape().is_rgb() || !reader.HoldsItsPixels(kReading)) return nullptr;
  const auto file = NewArray<uint8_t>(kBmpHeaderBytes + reader.shape().PixelBytes());
  if (!file || !reader.ReadPixels(file.data() + kBmpHeaderBytes)) return nullptr;
  // DecodeBmp expects a whole file, so a header is made from the shape already checked instead of
  // reading the file's own a second time.
  std::ranges::copy(MakeBmpHeader(reader.shape()), file.data());
  return DecodeBmp(file.span());
}
