// Gaussian elimination with partial pivoting.
#include "engines/superphoto/registration/linear_algebra.h"

#include <limits>

namespace vxcam::superphoto {
namespace {

// Reduces the system to an upper triangle in place, repeating each row exchange and subtraction on
// `b`, then solves from the last row upwards. Planes are addressed as At(column, row). Back
// substitution relies on elimination having left the reciprocal of each pivot on the diagonal.
int PivotRow(PlaneView<double> a, int column) {
  int pivot = column;
  for (int row = column + 1; row < a.height; ++row) {
    if (std::abs(a.At(column, row)) > std::abs(a.At(column, pivot))) pivot = row;
  }
  return pivot;
}

void SwapRows(PlaneView<double> m, int one, int other, int first_column) {
  for (int x = first_column; x < m.width; ++x) std::swap(m.At(x, one), m.At(x, other));
}

void AddRow(PlaneView<double> m, int from, double factor, int to, int first_column) {
  for (int x = first_column; x < m.width; ++x) m.At(x, to) += m.At(x, from) * factor;
}

// The diagonal of `a` holds reciprocals.
void SubstituteBack(PlaneView<double> a, PlaneView<double> b) {
  for (int row = a.height - 1; row >= 0; --row) {
    for (int later = row + 1; later < a.height; ++later)
      AddRow(b, later, -a.At(later, row), row, 0);
    for (int x = 0; x < b.width; ++x) b.At(x, row) *= a.At(row, row);
  }
}

}  // namespace

int vdSolveLinearSystem(PlaneView<double> a, PlaneView<double> b) {
  int sign = 1;
  for (int k = 0; k < a.height; ++k) {
    const int pivot = PivotRow(a, k);
    if (std::abs(a.At(k, pivot)) < std::numeric_limits<double>::epsilon()) return 0;
    if (pivot != k) {
      SwapRows(a, k, pivot, k);
      SwapRows(b, k, pivot, 0);
      sign = -sign;
    }
    // Since the reciprocal stays here, the determinant is the returned sign over the product of
    // the diagonal: rows (0 2) and (4 0) are exchanged, leave 0.25 and 0.5, and give -1 / 0.125 =
    // -8.
    a.At(k, k) = 1 / a.At(k, k);
    for (int row = k + 1; row < a.height; ++row) {
      const double factor = -a.At(k, row) * a.At(k, k);
      // Starts right of the pivot, as the entries below it are not read again and may keep their
      // old values.
      AddRow(a, k, factor, row, k + 1);
      AddRow(b, k, factor, row, 0);
    }
  }
  SubstituteBack(a, b);
  return sign;
}

}  // namespace vxcam::superphoto
