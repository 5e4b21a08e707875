// Stepwise least squares: variables enter and leave a fit, and each one's worth is always known.
#pragma once

#include <cstddef>
#include <vector>

namespace vxcam::face::age_gender::training {

// Minimises b'Ab - 2b't over the variables that are in, by the sweep operator.
class StepwiseFit {
 public:
  // `rows` holds A, which is positive definite, with t as a last row and column. No variable is in.
  explicit StepwiseFit(std::vector<std::vector<double>> rows)
      : rows_(std::move(rows)), in_(rows_.size() - 1) {}

  bool IsIn(size_t variable) const { return in_[variable]; }
  double Coefficient(size_t variable) const { return rows_[variable].back(); }

  // By how much the loss is lower with the variable in than with it out.
  double Worth(size_t variable) const {
    const double worth = Coefficient(variable) * Coefficient(variable) / rows_[variable][variable];
    return in_[variable] ? -worth : worth;
  }

  void Toggle(size_t variable) {
    const std::vector<double> pivot_row = rows_[variable];
    const double pivot = pivot_row[variable], sign = in_[variable] ? -1 : 1;
    for (size_t i = 0; i < rows_.size(); ++i) {
      const double factor = pivot_row[i] / pivot;
      for (size_t j = 0; j < rows_.size(); ++j) rows_[i][j] -= factor * pivot_row[j];
    }
    for (size_t i = 0; i < rows_.size(); ++i)
      rows_[i][variable] = rows_[variable][i] = sign * pivot_row[i] / pivot;
    rows_[variable][variable] = -1 / pivot;
    in_[variable] = !in_[variable];
  }

 private:
  std::vector<std::vector<double>> rows_;
  std::vector<bool> in_;
};

}  // namespace vxcam::face::age_gender::training
