#include "engines/beauty/image/nearest_resize.h"

#include "engines/beauty/image/formats.h"
#include "engines/beauty/image/jobs.h"
#include "engines/common/bands.h"
#include "engines/common/numeric.h"

namespace vxcam::beauty {
namespace {

// Bands of a resize, by whether a crew takes them or each starts a thread: a downscale has few
// samples for the source rows it reads.
constexpr int kSamplesPerCrewJob = 1 << 14;
constexpr int kSamplesPerJob = 1 << 18;

// The source indices along one axis, in Q16.
struct Walk {
  int Index(int64_t position) const { return std::min(int(position >> 16), last); }

  int64_t start;
  int64_t step;
  int last;
};

struct Grid {
  Walk x;
  Walk y;
};

struct ChannelPair {
  Channel source;
  Channel destination;
};

Grid LumaGrid(FbRect rect, int width, int height) {
  const auto walk = [](int64_t first, int64_t count, int destination_count) {
    return Walk{first << 16, (count << 16) / destination_count, int(first + count - 1)};
  };
  return {walk(rect.x, rect.width, width), walk(rect.y, rect.height, height)};
}

// A rectangle that starts on an odd pixel starts `odd_phase` into a shared sample.
Walk ChromaWalk(Walk luma, int shift, int samples, bool odd_start, int odd_phase) {
  const int64_t first = luma.start >> (16 + shift);
  return {(first << 16) + (shift && odd_start ? odd_phase : 0), luma.step, samples - 1};
}

void SampleRow(const uint8_t* __restrict source, Walk walk, int step, uint8_t* __restrict out,
               int count) {
  const int first = int(walk.start >> 16);
  if (step == 1 && walk.step == kOneQ16 && first + count - 1 <= walk.last) {
    std::copy_n(source + first, count, out);
    return;
  }
  int64_t position = walk.start;
  for (int x = 0; x < count; ++x, position += walk.step) {
    out[x * step] = source[walk.Index(position) * step];
  }
}

// Channels of one size go row by row together, so that interleaved ones fetch their row once.
void SampleChannels(std::initializer_list<ChannelPair> pairs, Grid grid) {
  if (grid.x.last < 0 || grid.y.last < 0) return;
  const Channel& first = pairs.begin()->destination;
  const int samples = HandsBandsToCrew() ? kSamplesPerCrewJob : kSamplesPerJob;
  FbRunRowJobs(first.height, RowsPerJob(first.width, samples), [&](int top, int end, int) {
    for (int y = top; y < end; ++y) {
      const int source_y = grid.y.Index(grid.y.start + y * grid.y.step);
      for (const auto& [source, destination] : pairs) {
        SampleRow(source.Row(source_y), grid.x, source.step, destination.Row(y), destination.width);
      }
    }
  });
}

void ResizeYcc(const FbSubImage& source, FbRect local, const FbImage& destination) {
  const YccView from = YccView::Of(source.image);
  const YccView to = YccView::Of(destination);
  const Grid luma = LumaGrid(local, destination.width, destination.height);
  SampleChannels({{from.y, to.y}}, luma);
  if (!from.cb) return;

  // Interleaved chroma counts its half step in bytes rather than pairs, and has none vertically.
  const bool interleaved = IsSemiPlanar420(destination.format);
  const Grid chroma = {ChromaWalk(luma.x, from.cb.shift_x, from.cb.width, (local.x ^ source.x) & 1,
                                  interleaved ? kOneQ16 / 4 : kOneQ16 / 2),
                       ChromaWalk(luma.y, from.cb.shift_y, from.cb.height, (local.y ^ source.y) & 1,
                                  interleaved ? 0 : kOneQ16 / 2)};
  SampleChannels({{from.cb, to.cb}, {from.cr, to.cr}}, chroma);
}

void ResizeRgb(const FbImage& source, const FbImage& destination) {
  const int bytes = FbFormatBytesPerSample(source.format);
  const auto lane = [&](int index) {
    const auto of = [&](const FbImage& image) {
      const auto [stride, data] = image.planes[0];
      return Channel{data + index, image.width, image.height, stride, bytes};
    };
    return ChannelPair{of(source), of(destination)};
  };
  const Grid grid = LumaGrid(LumaPlane(source).bounds(), destination.width, destination.height);
  SampleChannels({lane(0), lane(1), lane(2)}, grid);
  if (bytes == 4) SampleChannels({lane(3)}, grid);
}

bool AreAlike(const FbImage& source, const FbImage& destination) {
  return FbImageIsValid(&source) && FbImageIsValid(&destination) &&
         source.format == destination.format;
}

}  // namespace

void FbResizeGrayNearest(ConstPlane source, Plane destination) {
  if (IsEmpty(source.bounds()) || IsEmpty(destination.bounds())) return;
  const Grid grid = LumaGrid(source.bounds(), destination.width, destination.height);
  for (int y = 0; y < destination.height; ++y) {
    SampleRow(source.Row(grid.y.Index(y * grid.y.step)), grid.x, 1, destination.Row(y),
              destination.width);
  }
}

FbStatus FbResizeImage(const FbSubImage& source, FbRect rect, const FbImage& destination) {
  const FbImage& image = source.image;
  if (!IsSampledFormat(image.format) && !IsMeasuredFormat(image.format)) return kFbUnsupported;
  const FbRect local = {WrapSub(rect.x, source.x), WrapSub(rect.y, source.y), rect.width,
                        rect.height};
  if (!AreAlike(image, destination) || !FbRectInside(local, image.width, image.height)) {
    return kFbBadArgument;
  }
  ResizeYcc(source, local, destination);
  return kFbOk;
}

FbStatus ResizeWholeImage(const FbImage& source, const FbImage& destination) {
  if (source.format != kFbFormatRgb && source.format != kFbFormatRgbx) {
    return FbResizeImage({source, 0, 0}, {0, 0, source.width, source.height}, destination);
  }
  if (!AreAlike(source, destination)) return kFbBadArgument;
  ResizeRgb(source, destination);
  return kFbOk;
}

}  // namespace vxcam::beauty
