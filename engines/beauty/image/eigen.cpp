// Householder reduction to tridiagonal form, then QL iteration with implicit shifts.
#include "engines/beauty/image/eigen.h"

#include <algorithm>
#include <compare>

#include "engines/common/numeric.h"

namespace vxcam::beauty {
namespace {

constexpr int kSize = 3;

// Convergence takes a handful of sweeps; this only keeps rounding from cycling for ever.
constexpr int kMostSweeps = 1000;

int64_t Magnitude(int64_t x) { return int64_t(x < 0 ? -uint64_t(x) : uint64_t(x)); }

// Rounded down; 0 for an x that has overflowed to a negative one.
int64_t SquareRoot(int64_t x) { return x > 0 ? ISqrt64(x) : 0; }

// A 64-bit fixed-point number. Overflow wraps; products round down and quotients toward zero.
template <int kBits>
struct Fixed {
  static Fixed Wrapped(uint64_t bits) { return {int64_t(bits)}; }

  Fixed operator+(Fixed other) const { return Wrapped(uint64_t(raw) + uint64_t(other.raw)); }
  Fixed operator-(Fixed other) const { return Wrapped(uint64_t(raw) - uint64_t(other.raw)); }
  Fixed operator-() const { return Fixed{} - *this; }
  Fixed operator*(Fixed other) const {
    return {int64_t(uint64_t(raw) * uint64_t(other.raw)) >> kBits};
  }
  // Only after an overflow can a divisor be 0, or a dividend have no negative.
  Fixed operator/(Fixed other) const {
    const int64_t dividend = std::max(raw << kBits, -INT64_MAX);
    return {other.raw != 0 ? dividend / other.raw : 0};
  }
  void operator+=(Fixed other) { *this = *this + other; }
  void operator-=(Fixed other) { *this = *this - other; }
  auto operator<=>(const Fixed&) const = default;

  friend Fixed Abs(Fixed x) { return {Magnitude(x.raw)}; }
  friend Fixed Sqrt(Fixed x) { return {SquareRoot(x.raw << kBits)}; }

  int64_t raw = 0;
};

template <int kBits>
struct Polar {
  Fixed<kBits> length;
  Fixed<kBits> cos;
  Fixed<kBits> sin;
};

// FbHypot64 overflows on long vectors and loses short ones, and a rotation built on a wrong length
// scales the matrix. So the vector is first brought to the size that it handles best.
template <int kBits>
Polar<kBits> ToPolar(Fixed<kBits> x, Fixed<kBits> y) {
  constexpr int kBestWidth = 30;
  const int excess = int(std::bit_width(uint64_t(Abs(x).raw | Abs(y).raw))) - kBestWidth;
  const auto scale = [](Fixed<kBits> value, int bits) {
    return Fixed<kBits>{bits >= 0 ? value.raw << bits : value.raw >> -bits};
  };
  x = scale(x, -excess);
  y = scale(y, -excess);
  const Fixed<kBits> length = {FbHypot64(x.raw, y.raw, kBits)};
  return {scale(length, excess), x / length, y / length};
}

template <int kBits>
class Solver {
 public:
  template <typename Value>
  static EigenSystem<Value> Solve(const Matrix3& matrix, int matrix_bits, int value_bits) {
    Solver solver;
    for (int i = 0; i < kSize * kSize; ++i) {
      solver.v_[i / kSize][i % kSize] = {int64_t{matrix[i]} << (kBits - matrix_bits)};
    }
    solver.FbTridiagonalize3();
    solver.FbTridiagonalQl3();
    EigenSystem<Value> system;
    for (int i = 0; i < kSize * kSize; ++i) {
      system.vectors[i] = int32_t(solver.v_[i / kSize][i % kSize].raw >> (kBits - 7));
    }
    for (int i = 0; i < kSize; ++i)
      system.values[i] = Value(solver.d_[i].raw >> (kBits - value_bits));
    return system;
  }

 private:
  using Number = Fixed<kBits>;
  using Row = std::array<Number, kSize>;
  static constexpr Number kZero = {0};
  static constexpr Number kOne = {int64_t{1} << kBits};
  static constexpr int kLast = kSize - 1;

  void FbTridiagonalize3() {
    d_ = v_[kLast];
    for (int i = kLast; i > 0; --i) {
      Number scale;
      for (int k = 0; k < i; ++k) scale += Abs(d_[k]);
      e_[i] = d_[i - 1];
      d_[i] = scale == kZero ? kZero : Reflect(i, scale);
      for (int j = 0; j < i; ++j) {
        v_[j][i] = d_[j];
        d_[j] = v_[i - 1][j];
        v_[i][j] = kZero;
      }
    }
    for (int i = 0; i < kLast; ++i) AccumulateReflection(i);
    d_ = v_[kLast];
    v_[kLast] = {kZero, kZero, kOne};
  }

  // Clears row i left of the subdiagonal. Leaves the reflection's vector in d_ and returns half its
  // squared length.
  Number Reflect(int i, Number scale) {
    Number h;
    for (int k = 0; k < i; ++k) {
      d_[k] = d_[k] / scale;
      h += d_[k] * d_[k];
    }
    const Number length = d_[i - 1] > kZero ? -Sqrt(h) : Sqrt(h);
    e_[i] = scale * length;
    h -= length * d_[i - 1];
    d_[i - 1] -= length;

    Row image = {};  // of the vector under the matrix, of which the lower triangle is kept
    Number projection;
    for (int j = 0; j < i; ++j) {
      for (int k = 0; k < i; ++k) image[j] += v_[std::max(j, k)][std::min(j, k)] * d_[k];
      image[j] = image[j] / h;
      projection += image[j] * d_[j];
    }
    projection = projection / (h + h);
    for (int j = 0; j < i; ++j) image[j] -= projection * d_[j];
    for (int j = 0; j < i; ++j) {
      for (int k = j; k < i; ++k) v_[k][j] -= d_[j] * image[k] + image[j] * d_[k];
    }
    return h;
  }

  // The last row of v_ holds the diagonal meanwhile.
  void AccumulateReflection(int i) {
    v_[kLast][i] = v_[i][i];
    v_[i][i] = kOne;
    const Number h = d_[i + 1];
    for (int j = 0; j <= i && h != kZero; ++j) {
      Number projection;
      for (int k = 0; k <= i; ++k) projection += v_[k][i + 1] * v_[k][j];
      for (int k = 0; k <= i; ++k) v_[k][j] -= projection * (v_[k][i + 1] / h);
    }
    for (int k = 0; k <= i; ++k) v_[k][i + 1] = kZero;
  }

  void FbTridiagonalQl3() {
    e_ = {e_[1], e_[2], kZero};
    Number total_shift;
    Number norm;
    for (int l = 0; l < kSize; ++l) {
      norm = std::max(norm, Abs(d_[l]) + Abs(e_[l]));
      const auto is_negligible = [&](int i) { return Abs(e_[i]).raw <= norm.raw >> kBits; };
      int m = l;
      while (m < kLast && !is_negligible(m)) ++m;
      for (int sweep = 0; sweep < kMostSweeps && m > l && !is_negligible(l); ++sweep) {
        total_shift += Shift(l);
        Sweep(l, m);
      }
      d_[l] += total_shift;
      e_[l] = kZero;
    }
    Sort();
  }

  // Shifts the diagonal from l on by the nearer eigenvalue of its leading 2 x 2 block.
  Number Shift(int l) {
    const Number before = d_[l];
    const Number p = (d_[l + 1] - before) / (e_[l] + e_[l]);
    const Number radius = ToPolar(p, kOne).length;
    const Number root = p < kZero ? p - radius : p + radius;
    d_[l] = e_[l] / root;
    d_[l + 1] = e_[l] * root;
    const Number shift = before - d_[l];
    for (int i = l + 2; i < kSize; ++i) d_[i] -= shift;
    return shift;
  }

  // One chase of plane rotations from m up to l.
  void Sweep(int l, int m) {
    const Number next_d = d_[l + 1];
    const Number next_e = e_[l + 1];
    Number p = d_[m];
    Number c = kOne, previous_c = kOne, earlier_c = kOne;
    Number s, previous_s;
    for (int i = m - 1; i >= l; --i) {
      earlier_c = previous_c, previous_c = c, previous_s = s;
      const Number g = c * e_[i];
      const Number h = c * p;
      const Polar<kBits> rotation = ToPolar(p, e_[i]);
      e_[i + 1] = s * rotation.length;
      s = rotation.sin;
      c = rotation.cos;
      p = c * d_[i] - s * g;
      d_[i + 1] = h + s * (c * g + s * d_[i]);
      for (Row& row : v_) {
        const Number right = row[i + 1];
        row[i + 1] = s * row[i] + c * right;
        row[i] = c * row[i] - s * right;
      }
    }
    p = -(s * (previous_s * (earlier_c * (next_e * e_[l]))) / next_d);
    e_[l] = s * p;
    d_[l] = c * p;
  }

  void Sort() {
    for (int i = 0; i < kLast; ++i) {
      const int least = int(std::min_element(d_.begin() + i, d_.end()) - d_.begin());
      std::swap(d_[i], d_[least]);
      for (Row& row : v_) std::swap(row[i], row[least]);
    }
  }

  std::array<Row, kSize> v_;  // the matrix, and in the end its eigenvectors
  Row d_;                     // the diagonal, and in the end the eigenvalues
  Row e_;                     // the subdiagonal
};

}  // namespace

int64_t FbHypot64(int64_t a, int64_t b, int fraction_bits) {
  // Squared as a whole part and a fraction, which puts off the overflow.
  const auto square = [&](int64_t x) {
    const uint64_t whole = RoundShiftAway(std::max(x, -INT64_MAX), fraction_bits);
    const int64_t fraction = int64_t(uint64_t(x) - (whole << fraction_bits));
    return (whole * whole << fraction_bits) + 2 * whole * uint64_t(fraction) +
           uint64_t(Square(fraction) >> fraction_bits);
  };
  const int64_t root = SquareRoot(int64_t((square(a) + square(b)) << fraction_bits));
  return root > 0 ? root : std::max({Magnitude(a), Magnitude(b), int64_t{1}});
}

FbColorEigen FbSymEigen3(const Matrix3& covariance_q7) {
  return Solver<16>::Solve<int32_t>(covariance_q7, 7, 7);
}

EigenSystem<int64_t> FbSymEigen3Q7(const Matrix3& covariance) {
  return Solver<12>::Solve<int64_t>(covariance, 0, 12);
}

}  // namespace vxcam::beauty
