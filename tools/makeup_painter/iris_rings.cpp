// Lights on the iris. A picture's longer side is fitted to the iris's diameter, so the oblong ones
// hold the parts of a round ring that fit.
#include <algorithm>

#include "tools/makeup_painter/drawings.h"
#include "tools/makeup_painter/layer.h"

namespace vxcam::makeup {
namespace {

constexpr int kLevels = 32;

// `r` is in iris radii; `angle` is in radians, clockwise from the right.
struct RingStyle {
  int width;
  int height;
  double (*opacity)(double r, double angle);
};

double Band(double r, double middle, double reach) { return Ramp(reach, 0, std::abs(r - middle)); }

double Halo(double r, double) { return 0.85 * Band(r, 0.68, 0.3); }

double Fibres(double r, double angle) {
  const double strands = 0.6 + 0.25 * std::sin(29 * angle) + 0.15 * std::sin(11 * angle + 1);
  return strands * Ramp(0.36, 0.55, r) * Ramp(0.95, 0.75, r);
}

double TwinLines(double r, double) { return Band(r, 0.55, 0.12) + 0.8 * Band(r, 0.82, 0.12); }

double LowerGlow(double r, double angle) {
  return Band(r, 0.66, 0.3) * Ramp(-0.2, 0.8, std::sin(angle));
}

double Beads(double r, double angle) {
  return Band(r, 0.62, 0.18) * (0.3 + 0.7 * Ramp(-0.6, 0.6, std::cos(12 * angle)));
}

constexpr RingStyle kStyles[] = {{81, 50, Halo},
                                 {180, 130, Fibres},
                                 {206, 100, TwinLines},
                                 {66, 97, LowerGlow},
                                 {137, 129, Beads}};

Drawing PaintRing(const RingStyle& style) {
  const Point centre((style.width - 1) / 2.0, (style.height - 1) / 2.0);
  const double radius = std::max(style.width, style.height) / 2.0;
  Layer opacity(style.width, style.height);
  opacity.Shade([&](Point p, double) {
    p = (p - centre) / radius;
    const double from_border = std::min(centre.real() / radius - std::abs(p.real()),
                                        centre.imag() / radius - std::abs(p.imag()));
    return style.opacity(std::abs(p), std::arg(p)) * Ramp(0, 0.25, from_border);
  });
  // Light from above shines through the cornea onto the lower part of the iris.
  Layer shading = opacity;
  shading.Shade([&](Point p, double value) {
    return 0.62 + 0.22 * value + 0.14 * (p - centre).imag() / radius;
  });
  return {style.width, style.height, opacity.Bytes(kLevels), shading.Bytes(kLevels)};
}

}  // namespace

std::vector<Drawing> PaintIrisRings() {
  std::vector<Drawing> drawings;
  for (const RingStyle& style : kStyles) drawings.push_back(PaintRing(style));
  return drawings;
}

}  // namespace vxcam::makeup
