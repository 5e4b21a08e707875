// Reads the labels and lists the photographs.
#include "tools/dataset/dataset.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vxcam::dataset {
namespace {

constexpr int kFacesPerHeldBack = 10;
constexpr int kFaceFreePerHeldBack = 5;

// _Exit runs no destructors or exit handlers, so this can also end the program from a worker
// thread, as when LoadPhotograph fails inside a ParallelFor.
[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
  std::_Exit(EXIT_FAILURE);
}

// Holds back the last item of each run of `period`: with a period of 10, items 9, 19 and 29. The
// choice rests on position alone, so both splits must see the same list in the same order, and an
// item added in the middle moves later ones between the splits.
template <typename T>
std::vector<T> Select(std::vector<T> all, Split split, size_t period) {
  std::vector<T> selected;
  for (size_t i = 0; i < all.size(); ++i) {
    if ((i % period == period - 1) == (split == Split::kHeldBack))
      selected.push_back(std::move(all[i]));
  }
  return selected;
}

std::optional<LabelledFace> ParseFace(std::string line, const std::string& image_folder) {
  // Age ranges may hold spaces, so only commas separate.
  std::istringstream fields(std::move(line));
  LabelledFace face;
  std::string file, gender, view;
  // The four text fields come first, up to a comma each; the numbers after them are read as comma
  // and value in turn.
  for (std::string* text : {&file, &face.age, &gender, &view}) std::getline(fields, *text, ',');
  fields >> face.yaw;
  char comma;
  for (Point& point : face.landmarks) fields >> comma >> point.x >> comma >> point.y;
  // A missing or malformed number leaves the stream failed, which rejects the row. The text fields
  // are not checked: an unknown view becomes a profile, and a gender other than "female" becomes
  // false.
  if (!fields) return std::nullopt;
  face.path = image_folder + file;
  face.female = gender == "female";
  face.view = view == "frontal" ? View::kFrontal
              : view == "half"  ? View::kHalfProfile
                                : View::kProfile;
  return face;
}

}  // namespace

Point LabelledFace::Mean(int first_landmark, int count) const {
  Point sum;
  for (int i = 0; i < count; ++i) sum = sum + landmarks[first_landmark + i];
  return sum * (1.f / count);
}

std::vector<LabelledFace> ReadFaces(const std::string& data_folder, Split split) {
  const std::string path = data_folder + "/faces/labels.csv";
  std::ifstream file(path);
  std::string line;
  // The first line holds the column names and is dropped.
  if (!std::getline(file, line)) Fail(path, "cannot be read");
  std::vector<LabelledFace> faces;
  while (std::getline(file, line)) {
    const auto face = ParseFace(line, data_folder + "/faces/images/");
    if (!face) Fail(path, "damaged row: " + line);
    faces.push_back(*face);
  }
  return Select(std::move(faces), split, kFacesPerHeldBack);
}

std::vector<std::string> ListFaceFreePhotographs(const std::string& data_folder, Split split) {
  return Select(ListJpegs(data_folder + "/no_faces/images"), split, kFaceFreePerHeldBack);
}

std::vector<std::string> ListJpegs(const std::string& folder) {
  std::vector<std::string> paths;
  // With an error code, a folder that cannot be opened gives an empty listing instead of an
  // exception, and so ends in the same message as an empty one.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".jpg") paths.push_back(entry.path());
  }
  if (paths.empty()) Fail(folder, "holds no photographs");
  // A directory is listed in no particular order, while Select goes by position, so the split
  // would not be repeatable without the sort.
  std::sort(paths.begin(), paths.end());
  return paths;
}

Picture LoadPhotograph(const std::string& path) {
  std::string error;
  std::optional<Picture> picture = LoadJpeg(path, &error);
  if (!picture) Fail(path, error);
  return std::move(*picture);
}

}  // namespace vxcam::dataset
