// What is drawn along the lash line: lashes and eyeliner. On a photograph the canvas shrinks to a
// half or less, so nothing is thinner than about three pixels.
#include <numbers>

#include "tools/dataset/random.h"
#include "tools/makeup_painter/drawings.h"
#include "tools/makeup_painter/lid.h"

namespace vxcam::makeup {
namespace {

using beauty::kLashCanvas;

constexpr int kLevels = 16;

struct LashStyle {
  Lid::Side side;
  int tufts;
  int hairs_per_tuft;
  double inner_end;  // how far along the lid they grow
  double length[3];  // at the outer end, in the middle and at the inner end
  double root_radius;
  double lean;    // degrees outward, at the outer corner
  double spread;  // how far the hairs of a tuft part at their tips; 0 gathers them in a spike
  double band;    // the radius of the line that joins the roots
};

constexpr LashStyle kLashStyles[] = {
    {Lid::kUpper, 38, 1, 0.86, {46, 46, 18}, 2.2, 58, 0, 2.5},    // natural
    {Lid::kUpper, 34, 2, 0.90, {60, 66, 24}, 2.8, 58, 0.2, 4.5},  // full
    {Lid::kUpper, 36, 2, 0.84, {76, 36, 12}, 2.5, 72, 0.1, 3.5},  // cat eye
    {Lid::kUpper, 22, 1, 0.88, {44, 96, 34}, 3.6, 45, 0, 3.5},    // doll
    {Lid::kUpper, 12, 3, 0.86, {66, 78, 32}, 2.1, 55, 0, 4},      // spiky
    {Lid::kUpper, 13, 4, 0.88, {64, 70, 26}, 2.1, 55, 0.3, 3},    // wispy
    {Lid::kLower, 22, 1, 0.76, {24, 22, 10}, 1.8, 45, 0, 0},      // natural
    {Lid::kLower, 26, 2, 0.84, {32, 30, 12}, 2.0, 45, 0.2, 2},    // full
    {Lid::kLower, 14, 1, 0.45, {44, 28, 12}, 2.2, 60, 0, 1.5},    // outer corner
    {Lid::kLower, 11, 1, 0.76, {32, 54, 24}, 3.0, 35, 0, 0},      // doll
    {Lid::kLower, 7, 3, 0.74, {40, 44, 22}, 1.7, 42, 0, 1.5},     // spiky
    {Lid::kLower, 9, 3, 0.78, {36, 36, 16}, 1.7, 42, 0.35, 0},    // wispy
};

// The parabola through values[0], [1] and [2] at 0, 1/2 and 1.
double Through(const double (&values)[3], double t) {
  return values[0] * (1 - t) * (1 - 2 * t) + values[1] * 4 * t * (1 - t) +
         values[2] * t * (2 * t - 1);
}

// `degrees` outward from straight away from the eye.
Point Heading(Lid::Side side, double degrees) {
  return Point(0, side) * std::polar(1.0, int{side} * degrees * std::numbers::pi / 180);
}

// The hairs leave the lid leaning outward, and curl away from the eye.
void PaintTuft(Layer& layer, const Lid& lid, const LashStyle& style, double place,
               dataset::Random& random) {
  constexpr double kRootGap = 0.016;
  const double t = 0.02 + place * style.inner_end;
  const double length = Through(style.length, place) * random.Uniform(0.85f, 1.1f);
  const double lean = style.lean * (1 - 1.5 * t) + random.Within(5);
  const Point tip = lid.At(t) + length * Heading(style.side, lean);
  for (int hair = 0; hair < style.hairs_per_tuft; ++hair) {
    const double aside = hair - (style.hairs_per_tuft - 1) / 2.0;
    const Point root = lid.At(t + aside * kRootGap, 1);
    const Point parted = tip + aside * style.spread * length * 0.8;
    const Point end = root + (parted - root) * double{random.Uniform(0.85f, 1)};
    const Point bend = root + 0.5 * length * Heading(style.side, 1.45 * lean);
    layer.Stroke([&](double s) {
      return Dab{Bezier(root, bend, end, s), style.root_radius * (1 - 0.75 * s * s),
                 Ramp(1.35, 0.5, s) * (style.side == Lid::kUpper ? 0.9 : 0.7)};
    });
  }
}

Drawing PaintLashes(const LashStyle& style, dataset::Random random) {
  Layer layer(kLashCanvas.width, kLashCanvas.height);
  const Lid lid(kLashCanvas, style.side);
  for (int tuft = 0; tuft < style.tufts; ++tuft) {
    PaintTuft(layer, lid, style, (tuft + 0.3 + random.Within(0.2f)) / style.tufts, random);
  }
  if (style.band > 0) {
    layer.Stroke([&](double s) {
      const double radius = style.band * (0.3 + 0.7 * Ramp(1, 0.5, s));
      return Dab{lid.At(s * (style.inner_end + 0.06), radius / 2), radius, 0.9 * Ramp(1, 0.7, s),
                 2};
    });
  }
  return {layer.width(), layer.height(), layer.Bytes(kLevels)};
}

struct LinerStyle {
  double upper_radius;
  Point wing;  // from the outer corner to its tip
  double lower_radius;
  double lower_end;  // how far along the lower lid it runs
  double softness;
};

constexpr LinerStyle kLinerStyles[] = {
    {4, {0, 0}, 0, 0, 2},             // fine
    {7, {-30, -18}, 0, 0, 2},         // classic
    {8, {-56, -46}, 0, 0, 2},         // winged
    {6, {-14, -2}, 4, 0.97, 2},       // all round
    {11, {-22, -8}, 7, 0.7, 9},       // smudged
    {12, {-62, -32}, 5.5, 0.5, 2.5},  // dramatic
};

// Thickest in its outer half, and running out to nothing at `end`.
void PaintLine(Layer& layer, const Lid& lid, double full_radius, double end, double softness) {
  layer.Stroke([&](double s) {
    const double radius =
        full_radius * (0.5 + 0.5 * Ramp(0, 0.2, s)) * (0.2 + 0.8 * Ramp(1.05, 0.35, s));
    return Dab{lid.At(s * end, 0.8 * radius), radius, Ramp(1.02, 0.85, s), softness};
  });
}

// A fan of strokes from the line's outer end that meet in the tip.
void PaintWing(Layer& layer, const Lid& lid, const LinerStyle& style) {
  const Point tip = lid.At(0) + style.wing;
  for (double t = 0; t < 0.2; t += 0.02) {
    const double radius = style.upper_radius * (0.5 + 0.5 * Ramp(0, 0.2, t));
    const Point root = lid.At(t, 0.8 * radius);
    const Point bend = (root + tip) / 2.0 + Point(0, 0.1 * std::abs(root - tip));
    layer.Stroke([&](double s) {
      return Dab{Bezier(root, bend, tip, s), radius * (1 - 0.9 * s), 1, style.softness};
    });
  }
}

Drawing PaintLiner(const LinerStyle& style) {
  Layer layer(kLashCanvas.width, kLashCanvas.height);
  const Lid upper(kLashCanvas, Lid::kUpper);
  PaintLine(layer, upper, style.upper_radius, 0.98, style.softness);
  if (style.wing != Point()) PaintWing(layer, upper, style);
  if (style.lower_radius > 0) {
    PaintLine(layer, Lid(kLashCanvas, Lid::kLower), style.lower_radius, style.lower_end,
              style.softness);
  }
  return {layer.width(), layer.height(), layer.Bytes(kLevels)};
}

}  // namespace

std::vector<Drawing> PaintEyelashes() {
  std::vector<Drawing> drawings;
  for (const LashStyle& style : kLashStyles) {
    drawings.push_back(PaintLashes(style, dataset::Random(drawings.size())));
  }
  return drawings;
}

std::vector<Drawing> PaintEyeliners() {
  std::vector<Drawing> drawings;
  for (const LinerStyle& style : kLinerStyles) drawings.push_back(PaintLiner(style));
  return drawings;
}

}  // namespace vxcam::makeup
