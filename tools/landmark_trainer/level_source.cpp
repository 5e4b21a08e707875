// Designated initialisers, each a flat list of numbers.
#include "tools/landmark_trainer/level_source.h"

#include <ranges>

namespace vxcam::face::landmarks::training {
namespace {

// Turns one trained level into C++ source: Field writes a designated initialiser, and the
// overloads of Put break its table down to single integers in a flat list. The lists have no inner
// braces, so the order in which an overload hands on the members decides where each number lands
// when the source is compiled.
class SourceWriter {
 public:
  explicit SourceWriter(int level)
      : text_("// Written by tools/landmark_trainer; see models/README.md.\n.level" +
              std::to_string(level) + " = {\n") {}

  // The names must come in the order in which the level declares its members, as C++ demands of
  // designated initialisers.
  template <typename Table>
  SourceWriter& Field(const char* name, const Table& table) {
    text_ += std::string(".") + name + " = {\n";
    column_ = 0;
    Put(table);
    text_ += "\n},\n";
    return *this;
  }

  // Closes the brace opened by the constructor in a copy and leaves the text itself as it is.
  std::string Finish() const { return text_ + "},\n"; }

 private:
  static constexpr size_t kLineLength = 200;

  void Put(int32_t value) {
    const std::string number = std::to_string(value) + ",";
    // The break comes before a number that would not fit. At column 198, "7," still fits and makes
    // 200, but "-12," moves to a new line.
    if (column_ + number.size() > kLineLength) text_ += "\n", column_ = 0;
    text_ += number;
    column_ += number.size();
  }
  // Nested arrays come back here for each inner one until a single value picks another overload.
  void Put(const std::ranges::range auto& items) {
    for (const auto& item : items) Put(item);
  }
  template <int kPoints, int kVectors>
  void Put(const ShapeModelTable<kPoints, kVectors>& table) {
    Put(table.values);
  }
  // The members in this and the following overloads must be listed in the order their types
  // declare them. A swap would still compile but load wrong values.
  void Put(Point p) { PutAll(p.x, p.y); }
  void Put(const BaseShapes& shapes) { PutAll(shapes.mean, shapes.modes); }
  void Put(const AppearanceModel& model) { PutAll(model.mean, model.basis); }
  void Put(const PointRegressor& regressor) { PutAll(regressor.x, regressor.y); }
  void Put(const PointModels& models) { PutAll(models.regressors, models.searches); }
  void Put(HaarFeature f) { PutAll(f.x, f.y, f.width, f.height, f.type); }
  void Put(const HaarStump& stump) { PutAll(stump.feature, stump.threshold, stump.vote); }
  void Put(RefinerRange range) { PutAll(range.left, range.up, range.columns, range.rows); }
  void Put(const Refiner& refiner) { PutAll(refiner.range, refiner.bias, refiner.stumps); }
  // The fold over the comma runs from left to right, so the numbers keep the order of the
  // arguments.
  void PutAll(const auto&... items) { (Put(items), ...); }

  std::string text_;
  size_t column_ = 0;
};

}  // namespace

// A level outside 1 to 4 gives an initialiser with no fields.
std::string LevelSource(const Model& model, int level) {
  SourceWriter out(level);
  if (const Level1Model& m = model.level1; level == 1) {
    out.Field("base_shapes", m.base_shapes).Field("reference", m.reference);
    out.Field("shape", m.shape).Field("limits", m.limits);
    out.Field("mouth", m.mouth).Field("jaw", m.jaw).Field("appearance", m.appearance);
    out.Field("global_steps", m.global_steps).Field("step_limits", m.step_limits);
    out.Field("regressors", m.regressors).Field("searches", m.searches);
    out.Field("joint_a", m.joint_a).Field("joint_b", m.joint_b);
    out.Field("joint_c", m.joint_c).Field("joint_d", m.joint_d);
  }
  if (const Level2Model& m = model.level2; level == 2) {
    out.Field("reference", m.reference).Field("shape", m.shape).Field("limits", m.limits);
    out.Field("eyes", m.eyes).Field("lips", m.lips);
    out.Field("points", m.points).Field("refiners", m.refiners);
  }
  if (const Level3Model& m = model.level3; level == 3) {
    out.Field("reference", m.reference).Field("shape", m.shape).Field("limits", m.limits);
    out.Field("eyes", m.eyes).Field("lips", m.lips).Field("nose", m.nose);
    out.Field("points", m.points).Field("refiners", m.refiners);
  }
  if (const Level4Model& m = model.level4; level == 4) {
    out.Field("reference", m.reference).Field("eyes", m.eyes).Field("lips", m.lips);
    out.Field("regressors", m.regressors).Field("refiners", m.refiners);
  }
  return out.Finish();
}

}  // namespace vxcam::face::landmarks::training
