/*
 * Finds a numbered blob in a compiled-in list, expands its stream and hands out planes that point
 * into the decoded bytes. The lists carry no table of offsets, so a lookup walks from the first
 * blob and skips each by its stored length. The planes are formed only after the decoded size has
 * been matched against the header.
 */
#include "engines/beauty/templates/template_store.h"

#include "engines/beauty/templates/lzw.h"

namespace vxcam::beauty {
namespace {

constexpr uint8_t kEyelashes[] = {
#include "models/makeup/eyelashes.inc"
};
constexpr uint8_t kEyeShadows[] = {
#include "models/makeup/eye_shadows.inc"
};
constexpr uint8_t kEyeliners[] = {
#include "models/makeup/eyeliners.inc"
};
constexpr uint8_t kCrescents[] = {
#include "models/makeup/crescent.inc"
};
constexpr uint8_t kIrisRings[] = {
#include "models/makeup/iris_rings.inc"
};

struct BlobHeader {
  uint32_t kind;
  uint32_t stream_length;
};

struct PictureHeader {
  int32_t width;
  int32_t height;
  uint32_t has_shading;
  uint32_t has_opacity;
};

template <typename Header>
Header Read(const uint8_t* bytes) {
  // The words are copied as they lie, which needs a little-endian machine. Copying also allows for
  // headers at unaligned addresses, as streams may have any length. The caller checks that enough
  // bytes are there.
  static_assert(std::endian::native == std::endian::little);
  Header header;
  std::memcpy(&header, bytes, sizeof header);
  return header;
}

// Empty when the list ends before the blob or its stream does.
std::span<const uint8_t> StreamOf(const FbTemplateList& list, int index) {
  std::span<const uint8_t> rest = list.blobs;
  // With streams of 10 and 20 bytes, index 1 skips 8 + 10 bytes and returns the 20 that start at
  // offset 26. Each round uses up at least a header, so the walk ends.
  for (int i = 0;; ++i) {
    if (rest.size() < sizeof(BlobHeader)) return {};
    const uint32_t length = Read<BlobHeader>(rest.data()).stream_length;
    rest = rest.subspan(sizeof(BlobHeader));
    if (rest.size() < length) return {};
    if (i == index) return rest.first(length);
    rest = rest.subspan(length);
  }
}

// Whether the decoded bytes are a header and exactly the planes that it announces.
bool HoldsItsPlanes(int size, const PictureHeader& header) {
  // A 150 x 100 picture with opacity alone must decode to 16 + 15000 bytes. The product is taken
  // in 64 bits, which hold even two planes of the largest sides.
  const int64_t planes = (header.has_shading ? 1 : 0) + (header.has_opacity ? 1 : 0);
  return header.width > 0 && header.height > 0 &&
         size - int64_t(sizeof header) == int64_t(header.width) * header.height * planes;
}

}  // namespace

constinit const FbTemplateList kEyelashTemplates = {12, kEyelashes};
constinit const FbTemplateList kEyeShadowTemplates = {12, kEyeShadows};
constinit const FbTemplateList kEyelinerTemplates = {6, kEyeliners};
constinit const FbTemplateList kCrescentTemplates = {1, kCrescents};
constinit const FbTemplateList kIrisRingTemplates = {5, kIrisRings};

FbStatus FbTemplateLoad(FbHeap* heap, const FbTemplateList& list, int index, FbTemplate& loaded) {
  if (index < 0 || index >= list.count) return kFbBadArgument;
  if (loaded.bytes) return kFbNothingDone;
  // A blob that is not there gives an empty stream. That has no end code, so decoding fails and
  // the size test below catches it.
  HeapArray<uint8_t> bytes = FbLzwDecode(heap, StreamOf(list, index));
  if (bytes.size() < int(sizeof(PictureHeader))) return kFbNoMemory;
  const auto header = Read<PictureHeader>(bytes.data());
  if (!header.has_opacity) return kFbNothingDone;
  if (!HoldsItsPlanes(bytes.size(), header)) return kFbNoMemory;
  const Plane first(bytes.data() + sizeof header, header.width, header.height);
  // Starts right behind the first plane, where opacity lies if there is shading; otherwise it goes
  // unused.
  const Plane second(first.Row(header.height), header.width, header.height);
  loaded = {std::move(bytes), header.has_shading ? first : Plane(),
            header.has_shading ? second : first};
  return kFbOk;
}

}  // namespace vxcam::beauty
