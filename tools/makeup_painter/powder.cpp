// What is dusted on with a soft brush: eye shadow, and the light under the eye.
#include <algorithm>
#include <numbers>

#include "tools/makeup_painter/drawings.h"
#include "tools/makeup_painter/lid.h"

namespace vxcam::makeup {
namespace {

using beauty::kShadowCanvas;

constexpr int kLevels = 128;

// One pass of the brush along a lid, fading toward both ends.
struct Sweep {
  Lid::Side side;
  double from;  // along the lid
  double to;
  double lift;  // of the brush's centre from the rim
  double radius;
  double opacity;
  Point flare = {};  // how far the outer end is drawn out
};

using ShadowLayer = std::vector<Sweep>;

std::vector<ShadowLayer> ShadowLayers() {
  constexpr auto kUp = Lid::kUpper;
  constexpr auto kLow = Lid::kLower;
  return {
      // Everyday: a wash, a deeper lid, a shaded lash line.
      {{kUp, 0, 1, 9, 14, 0.4}},
      {{kUp, 0, 0.9, 4, 9, 0.5}},
      {{kUp, 0, 0.75, 1, 4.5, 0.65, {-4, 0}}},
      // Side by side: inner, middle and outer third.
      {{kUp, 0.5, 1, 6, 12, 0.5}, {kLow, 0.65, 1, 2, 4, 0.4}},
      {{kUp, 0.22, 0.72, 7, 12, 0.55}},
      {{kUp, 0, 0.4, 6, 11, 0.65, {-6, 0}}, {kLow, 0, 0.4, 2, 4, 0.5}},
      // Winged: drawn out toward the temple, with a crease.
      {{kUp, 0, 0.95, 8, 13, 0.45, {-22, -12}}},
      {{kUp, 0, 0.85, 13, 6, 0.5, {-14, -8}}},
      {{kUp, 0, 0.65, 2, 6, 0.7, {-24, -12}}, {kLow, 0, 0.45, 1, 3.5, 0.55, {-8, -6}}},
      // Smoky, for one colour from light to dark: under the brow, all round, the rims.
      {{kUp, 0.05, 0.9, 21, 8, 0.2}, {kLow, 0.8, 1, 3, 5, 0.25}},
      {{kUp, 0, 1, 6, 13, 0.55, {-8, -2}}, {kLow, 0, 0.95, 3, 8, 0.45}},
      {{kUp, 0, 0.95, 2, 8, 0.75, {-8, -2}}, {kLow, 0, 0.85, 1, 4.5, 0.65, {-4, -2}}},
  };
}

Drawing PaintShadow(const ShadowLayer& sweeps) {
  Layer layer(kShadowCanvas.width, kShadowCanvas.height);
  for (const Sweep& sweep : sweeps) {
    const Lid lid(kShadowCanvas, sweep.side);
    layer.Stroke([&](double s) {
      const double body = Ramp(-0.15, 0.25, s) * Ramp(1.1, 0.6, s);
      const double radius = sweep.radius * (0.5 + 0.5 * body);
      const Point centre =
          lid.At(std::lerp(sweep.from, sweep.to, s), sweep.lift * (0.6 + 0.4 * body));
      return Dab{centre + sweep.flare * (1 - s) * Ramp(0.6, -0.2, s), radius, sweep.opacity * body,
                 radius};
    });
  }
  // Nothing lands in the eye, nor on the canvas's border, where it would end in an edge.
  const Lid upper(kShadowCanvas, Lid::kUpper);
  const Lid lower(kShadowCanvas, Lid::kLower);
  layer.Shade([&](Point p, double value) {
    const double x = p.real();
    const double y = p.imag();
    const double in_eye = std::min({y - upper.HeightAt(x), lower.HeightAt(x) - y,
                                    x - upper.At(0).real(), upper.At(1).real() - x});
    const double from_border = std::min({x, y, layer.width() - 1 - x, layer.height() - 1 - y});
    return value * Ramp(1, -1.5, in_eye) * Ramp(1, 8, from_border);
  });
  return {layer.width(), layer.height(), layer.Bytes(kLevels)};
}

}  // namespace

std::vector<Drawing> PaintEyeShadows() {
  std::vector<Drawing> drawings;
  for (const ShadowLayer& sweeps : ShadowLayers()) drawings.push_back(PaintShadow(sweeps));
  return drawings;
}

std::vector<Drawing> PaintCrescent() {
  Layer layer(150, 100);
  layer.Stroke([](double s) {
    const double body = std::sin(std::numbers::pi * s);
    const double radius = 7 + 14 * body;
    return Dab{Bezier({12, 16}, {74.5, 76}, {137, 16}, s), radius, Ramp(0, 0.85, body), radius};
  });
  return {{layer.width(), layer.height(), layer.Bytes(kLevels)}};
}

}  // namespace vxcam::makeup
