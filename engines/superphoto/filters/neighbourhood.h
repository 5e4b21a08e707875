// The walk behind the filters that compute each output from its 3 x 3 neighbourhood.
#pragma once

#include "engines/superphoto/filters/separable.h"

namespace vxcam::superphoto {

template <typename T>
struct Neighbourhood {
  using Value = std::conditional_t<sizeof(T) == 1, int32_t, int64_t>;

  // Sums with the weights [side, middle, side] along row or column 0, 1 or 2, or along both axes.
  Value Row(int y, int middle, int side = 1) const {
    return side * (at[y][0] + at[y][2]) + middle * at[y][1];
  }
  Value Column(int x, int middle, int side = 1) const {
    return side * (at[0][x] + at[2][x]) + middle * at[1][x];
  }
  Value Sum(int middle) const { return Row(0, middle) + middle * Row(1, middle) + Row(2, middle); }
  Value centre() const { return at[1][1]; }

  Value at[3][3];
};

// out[i] = rule(the neighbourhood of (x + i, y)) over a strip. Borders repeat the edge sample.
template <typename T, typename Rule>
void FilterRow3x3(PlaneView<const T> source, int y, Strip strip, T* out, Rule rule) {
  const ptrdiff_t up = source.ClampedRow(y - 1) - source.Row(y);
  const ptrdiff_t down = source.ClampedRow(y + 1) - source.Row(y);
  const auto filter_run = [](Window<T, 3> w, ptrdiff_t above, ptrdiff_t below, Rule output_of,
                             T* __restrict run, int count) {
    for (int i = 0; i < count; ++i) {
      run[i] =
          T(output_of(Neighbourhood<T>{{{w[0][i + above], w[1][i + above], w[2][i + above]},
                                        {w[0][i], w[1][i], w[2][i]},
                                        {w[0][i + below], w[1][i + below], w[2][i + below]}}}));
    }
  };
  ForEachHorizontalWindow<3>(source.Row(y), source.width, strip,
                             [&](Window<T, 3> window, int offset, int count) {
                               filter_run(window, up, down, rule, out + offset, count);
                             });
}

// The same for the samples that have all eight neighbours; the others are not written.
template <typename T, typename Rule>
void FilterInterior3x3(PlaneView<const T> source, PlaneView<T> destination, int threads,
                       Rule rule) {
  if (source.width < 3 || source.height < 3) return;
  ForEachRange(source.height - 2, threads, [&](Range rows) {
    for (int y = rows.first + 1; y <= rows.last + 1; ++y) {
      FilterRow3x3(source, y, {1, source.width - 2}, destination.Row(y) + 1, rule);
    }
  });
}

// Which ends of a band of rows adjoin another band, as those of vdSplitRange3x3 do.
struct Seams {
  // The rows that a band stores, out of those it reads.
  Range Stored(Range read) const { return {read.first + (above ? 2 : 0), read.last - below}; }

  bool above;
  bool below;
};

// Calls body(y) once for every row.
template <typename Body>
void ForEachRow3x3(int height, int threads, const Body& body) {
  vdRunParallel(std::max(threads, 1), [&](Part part) {
    const Range read = vdSplitRange3x3(part, height - 1);
    const Range rows = Seams{part.index > 0, read.last < height - 1}.Stored(read);
    for (int y = rows.first; y <= rows.last; ++y) body(y);
  });
}

}  // namespace vxcam::superphoto
