// The training photographs, in memory and in gray.
#pragma once

#include "tools/dataset/face_square.h"

namespace vxcam::face::training {

// Gray images that own their pixels, and the face labels that go with them; a view borrows the
// pixels and ends with them.
struct GrayImage {
  GrayImage() = default;
  GrayImage(int columns, int rows) : width(columns), height(rows), pixels(size_t(columns) * rows) {}

  Plane view() { return {pixels.data(), width, height}; }
  ConstPlane view() const { return {pixels.data(), width, height}; }

  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// The square and the eyes are in pixels of `image`.
struct FacePhotograph {
  GrayImage image;
  dataset::TurnedSquare square;
  std::array<dataset::Point, 2> eyes;
  int yaw = 0;
};

// A Sampler keeps pointers to elements of `faces`, so the vectors must not change while one is in
// use.
struct Photographs {
  std::vector<FacePhotograph> faces;
  std::vector<GrayImage> face_free;
};

// Leaves the held-back photographs out.
Photographs LoadTrainingPhotographs(const std::string& data_folder);

}  // namespace vxcam::face::training
