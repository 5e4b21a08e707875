// What flushing a picture to its disk costs vxcam's output, on the filesystem of a folder.
//
//   vxcam_output_flushes FOLDER [REPEATS]
//
// Writes the JPEG of a 12-megapixel picture of grain into FOLDER, the best of REPEATS times each
// way, and prints the milliseconds: as a shell's > writes it, with nothing flushed, and as vxcam
// writes it, replacing a file through a draft, in place, and as its standard output's file, each
// flushed. What a way takes beyond the first is what its flushes cost.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "examples/picture/descriptor_io.h"
#include "examples/picture/picture.h"
#include "examples/picture/save_file.h"

namespace vxcam {
namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// A picture of grain, which compresses as a photograph's detail does rather than as flat colour.
ByteBlock GrainJpeg(const std::string& path) {
  Picture picture(kWidth, kHeight);
  uint32_t state = 1;
  for (size_t i = 0; i < picture.bytes.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    picture.bytes[i] = uint8_t(96 + (state >> 29) + (i % kWidth) / 64);
  }
  std::string error;
  if (!SaveJpeg(picture, path, 95, &error)) {
    std::fprintf(stderr, "vxcam_output_flushes: %s\n", error.c_str());
    std::exit(1);
  }
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const off_t size = file >= 0 ? lseek(file, 0, SEEK_END) : -1;
  std::optional<ByteBlock> bytes = size > 0 ? ByteBlock::Unfilled(size_t(size)) : std::nullopt;
  if (!bytes || pread(file, bytes->data(), bytes->size(), 0) != size) std::exit(1);
  close(file);
  return std::move(*bytes);
}

double BestMs(int repeats, const std::function<bool()>& write) {
  double best = 1e30;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!write()) {
      std::fputs("vxcam_output_flushes: a write failed\n", stderr);
      std::exit(1);
    }
    best = std::min(
        best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count());
  }
  return best;
}

}  // namespace
}  // namespace vxcam

int main(int argc, char** argv) {
  using namespace vxcam;
  if (argc < 2) {
    std::fputs("usage: vxcam_output_flushes FOLDER [REPEATS]\n", stderr);
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const ByteBlock picture = GrainJpeg(folder + "picture.jpg");
  const std::span<const uint8_t> content(picture.data(), picture.size());
  const std::string out = folder + "out.jpg";

  const double shell = BestMs(repeats, [&] {
    const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return file >= 0 && WriteWhole(file, content) && close(file) == 0;
  });
  const auto save = [&](const std::function<OutputFile::Plan(OutputFile&)>& open) {
    return BestMs(repeats, [&] {
      OutputFile output;
      return open(output) && output.Write(content) == OutputFile::Result::kWritten;
    });
  };
  const double replaced = save([&](OutputFile& output) { return output.Open(out); });
  // A link to a file without a name is written in place, as a folder that keeps its names has it.
  const int removed = open((folder + "removed.jpg").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  unlink((folder + "removed.jpg").c_str());
  const std::string link = folder + "in_place.jpg";
  unlink(link.c_str());
  if (removed < 0 || symlink(("/proc/self/fd/" + std::to_string(removed)).c_str(), link.c_str()))
    return 1;
  const double in_place = save([&](OutputFile& output) { return output.Open(link); });
  const double stream = save([&](OutputFile& output) {
    if (ftruncate(removed, 0) != 0 || lseek(removed, 0, SEEK_SET) != 0) return OutputFile::Plan{};
    return output.OpenStream(removed);
  });
  unlink(link.c_str());
  unlink(out.c_str());
  unlink((folder + "picture.jpg").c_str());
  std::printf(
      "%zu bytes, best of %d, ms: unflushed %.1f, replaced %.1f, in place %.1f, "
      "stream %.1f\n",
      content.size(), repeats, shell, replaced, in_place, stream);
}
