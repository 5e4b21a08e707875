// Questions about a call's list of faces.
#pragma once

#include <span>

#include "engines/beauty/context/prepared_image.h"
#include "vxcam/beauty.h"

namespace vxcam::beauty {

using Faces = std::span<const FbFace>;

// Where the top of the head points.
enum class Orientation { kUp, kRight, kLeft, kDown };

constexpr Orientation OrientationOf(int roll) {
  if (roll >= -45 && roll <= 45) return Orientation::kUp;
  if (roll <= -135 || roll >= 135) return Orientation::kDown;
  return roll > 0 ? Orientation::kRight : Orientation::kLeft;
}

constexpr bool IsSideways(Orientation orientation) {
  return orientation == Orientation::kRight || orientation == Orientation::kLeft;
}

inline bool HasEyes(const FbFace& face) { return !IsEmpty(face.eyes[0]) && !IsEmpty(face.eyes[1]); }

// In face coordinates: below this the eye features have too little to go by.
inline bool IsUsableEyeSquare(FbRect eye) { return std::min(eye.width, eye.height) >= 16; }

// The face lies in the picture, and so do its eye squares, which touch it.
inline bool FaceFits(const FbFace& face, Size size) {
  return FbRectsCheck(face.rect, face.eyes[0], face.eyes[1], size.width, size.height);
}

// True when every id is 0; such faces are filed under 1, 2, 3 ...
inline bool AreAnonymous(Faces faces) {
  return std::ranges::all_of(faces, [](const FbFace& face) { return face.id == 0; });
}

inline bool IdsAreUsable(Faces faces) {
  const auto unique = [&](const FbFace& face) {
    return std::ranges::count(faces, face.id, &FbFace::id) == 1;
  };
  return AreAnonymous(faces) || std::ranges::all_of(faces, unique);
}

// What the entry points ask of the faces that come with an image.
inline bool FacesAreUsable(Faces faces, Size size) {
  return IdsAreUsable(faces) &&
         std::ranges::all_of(faces, [&](const FbFace& face) { return FaceFits(face, size); });
}

}  // namespace vxcam::beauty
