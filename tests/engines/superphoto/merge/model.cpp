/*
 * Computes the expected output of a plane merge one pixel at a time. ModelMerge runs a Model for
 * each list; Run goes through 16 cells, MergeCell picks a routine by mode, frame count and
 * upscaling, and Walk calls that routine's lambda for each pixel. A Walker supplies each frame's
 * position, and a Mean gathers weighted samples until Exact or Scaled turns them into a byte.
 * Several helpers differ only in rounding or in the order of float operations, and those
 * differences can change output bytes, so they must not be unified.
 */
#include "tests/engines/superphoto/merge/model.h"

#include "engines/common/numeric.h"

namespace vxcam::test {

Walker::Walker(const std::vector<TransformGrid>& grids, int cell, int xs, int xe, int y,
               Options options)
    : pace_(options.pace) {
  for (const TransformGrid& grid : grids) {
    for (int axis = 0; axis < 2; ++axis) {
      // Only the first two rows of a transform are used, one per axis, and x and y of each frame
      // lie side by side in values_.
      const float* m = grid[cell].m + 3 * axis;
      const auto at = [&](int x) {
        // The same sum in two orders, as float addition rounds differently in each.
        return options.shift_first[axis] ? m[2] + m[1] * y + m[0] * x : m[1] * y + m[0] * x + m[2];
      };
      const double distance = at(xe) - at(xs);
      // A cell one column wide has a distance of 0, and the 1 keeps the division defined.
      const int steps = std::max(xe - xs, 1);
      const double step = options.divide ? distance / steps : distance * (1.0 / steps);
      values_.push_back(at(xs) + options.offset);
      steps_.push_back((options.wide ? step : float(step)) * pace_);
    }
  }
}

// Acts on the reference alone, as it is the last frame pushed. With one_step_in its row is held at
// the value it would have after one advance.
void Walker::HoldLastY(bool one_step_in) {
  if (one_step_in) values_.back() += float(steps_.back());
  steps_.back() = 0;
}

void Walker::UnwarpLast(int x, int y) {
  // Replaces the reference's position by the output's own, which also drops the offset added in
  // the constructor.
  values_.rbegin()[1] = x, steps_.rbegin()[1] = pace_;
  values_.back() = y, steps_.back() = 0;
}

void Walker::Advance() {
  // Positions are accumulated, not recomputed from x, so the rounding to float at each step
  // carries on along the row.
  for (size_t i = 0; i < values_.size(); ++i) values_[i] = float(values_[i] + steps_[i]);
}

int FixedPointBlend(std::array<int, 4> corners, float fx, float fy) {
  // Weights have 16 fractional bits and add up to exactly 65536, so a flat area keeps its value.
  // For fx 0.5 and fy 0.25 they are 24576, 24576, 8192 and 8192. A 16-bit sample times 65536 needs
  // the 64-bit type.
  const int64_t x = int(fx * 65536), y = int(fy * 65536), xy = int(fx * fy * 65536);
  return int((corners[0] * (65536 - x - y + xy) + corners[1] * (x - xy) + corners[2] * (y - xy) +
              corners[3] * xy) >>
             16);
}

_VDRect CellOf(int cell, int width, int height) {
  // Dividing after the multiplication leaves no gaps: width 37 gives columns 0-8, 9-17, 18-26 and
  // 27-36.
  const int c = cell % 4, r = cell / 4;
  return {c * width / 4, r * height / 4, (c + 1) * width / 4 - 1, (r + 1) * height / 4 - 1};
}

namespace {

class Model {
 public:
  Model(const Burst& burst, int list, TestPlane& output)
      : b_(burst),
        frames_(burst.frames[list]),
        table_(burst.tables[burst.mode == 0 ? list : 0]),
        output_(output),
        n_(burst.count()),
        warped_(burst.cell_grid >= 1),
        second_(list == 1) {}

  void Run() {
    const bool clipped = b_.cell_grid == 0 && b_.mode != 2;
    const _VDRect in = b_.rect;
    for (cell_ = 0; cell_ < 16; ++cell_) {
      r_ = CellOf(cell_, b_.width, b_.height);
      if (clipped) {
        r_ = {std::max(r_.x0, in.x0), std::max(r_.y0, in.y0), std::min(r_.x1, in.x1),
              std::min(r_.y1, in.y1)};
      }
      // Makes column pairs end at the right edge. At width 37 the last cell starts at 26 - 1 = 25,
      // and 25 to 36 are six whole pairs.
      r_.x0 = (r_.x0 & ~1) - (cell_ % 4 == 3 && r_.x1 % 2 == 0);
      MergeCell();
    }
    // The strips around the rectangle include its edge rows and columns and come after the inner
    // cells, so the border result wins there.
    for (cell_ = 0; clipped && cell_ < 16; ++cell_) {
      const auto [x0, y0, x1, y1] = CellOf(cell_, b_.width, b_.height);
      for (const _VDRect strip :
           {_VDRect{x0, y0, x1, std::min(y1, in.y0)}, _VDRect{x0, std::max(y0, in.y1), x1, y1},
            _VDRect{x0, y0, std::min(x1, in.x0), y1}, _VDRect{std::max(x0, in.x1), y0, x1, y1}}) {
        r_ = strip;
        b_.mode == 1 ? PhaseBorder() : CoverBorder();
      }
    }
  }

 private:
  struct Mean {
    void Add(int weight, int sample) { sum += weight * sample, total += weight; }

    int sum = 0;
    int total = 0;
  };

  // Combinations that end in void() leave the cell at kUnwritten.
  void MergeCell() {
    if (b_.mode == 3) return n_ >= 2 && n_ <= 10 && !b_.upscale && !second_ ? Blocks() : void();
    if (b_.mode == 2) return n_ > 10 ? void() : b_.upscale ? ByteUpscale() : BytePairs();
    // Beyond ten frames, sixteen and nineteen among them, every frame is merged by phase: no
    // burst is cut down to its reference.
    if (b_.mode == 1) return n_ > 10 ? Phase() : b_.upscale ? Upscale() : Nearest();
    // The general routine merges every frame too, twelve and more as well.
    if (n_ > 10 || (n_ == 1 && !b_.upscale)) return Accumulate();
    b_.upscale ? TableUpscale() : Nearest();
  }

  // pixel(walker, the reference's first position, y, column and row within the block)
  template <typename Start, typename Pixel>
  void Walk(Walker::Options options, int rows, Start start, Pixel pixel) {
    for (int y = r_.y0; y <= r_.y1; y += rows) {
      Walker walker(b_.grids, cell_, r_.x0, r_.x1, y, options);
      start(walker, y);
      // Taken after start, so a held or unwarped reference is already in it. Most weight lookups
      // use its y for the whole row.
      const Position first = walker.At(n_ - 1);
      for (int x = r_.x0; x <= r_.x1; x += options.pace, walker.Advance()) {
        for (int i = 0; i < options.pace * rows; ++i) {
          const int dx = i % options.pace, dy = i / options.pace;
          // A block may pass the cell's right end but not its last row, and it may not leave the
          // output.
          if (!output_.view().Contains(x + dx, y + dy) || y + dy > r_.y1) continue;
          output_.At(x + dx, y + dy) = uint8_t(pixel(walker, first, y, dx, dy));
        }
      }
    }
  }
  static void Warp(Walker&, int) {}
  auto HoldOrUnwarp(bool hold, bool one_step_in = false) const {
    return [=, this](Walker& walker, int y) {
      if (!warped_) return walker.UnwarpLast(r_.x0, y);
      if (hold) walker.HoldLastY(one_step_in);
    };
  }

  int width() const { return frames_[0].width(); }
  int height() const { return frames_[0].height(); }
  // With low at 0.5 the range runs from the centre of the first pixel to that of the last, for
  // positions that carry the half pixel.
  Position Inside(Position p, float low = 0) const {
    return {std::clamp(p.x, low, width() - 1 + low), std::clamp(p.y, low, height() - 1 + low)};
  }
  int Pixel(int k, Position p, int dx = 0, int dy = 0, int mask = -1) const {
    p = Inside(p);
    return frames_[k].view().ClampedAt((int(p.x) & mask) + dx, (int(p.y) & mask) + dy);
  }
  int Fixed(int k, Position p) const {
    p = Inside(p);
    return FixedPointBlend({Pixel(k, p), Pixel(k, p, 1), Pixel(k, p, 0, 1), Pixel(k, p, 1, 1)},
                           p.x - int(p.x), p.y - int(p.y));
  }
  int Float(int k, Position p) const {
    p = Inside(p);
    const float fx = p.x - int(p.x), fy = p.y - int(p.y);
    // The grouping of the products is part of the result, because the sum is cut to an integer.
    return int(fx * ((1 - fy) * Pixel(k, p, 1)) + (Pixel(k, p) * (1 - fy)) * (1 - fx) +
               (1 - fx) * (fy * Pixel(k, p, 0, 1)) + fx * (fy * Pixel(k, p, 1, 1)));
  }

  int Byte(int k, float x, float y, int less = 0) const {
    // Without maps each frame weighs 1 in mode 2; elsewhere the 0 becomes the full weight of 5 in
    // Trust.
    if (b_.weights.empty()) return b_.mode == 2;
    const float ratio = float(b_.weights[0].width() - less) / float(width());
    return b_.weights[k].view().ClampedAt(int(ratio * x), int(ratio * y));
  }
  int SnappedByte(int k, float x, float y, double half) const {
    // With maps 11 wide for frames 40 wide, x = 11.6 reads element 3 when rounded up to 12, and
    // element 2 when half is 0.
    const Position p = Inside({float(int(x + half)), float(int(y + half))});
    return Byte(k, p.x, p.y, 1);
  }
  // The reference keeps 5 whatever its byte, so totals built on this cannot be 0. Other frames
  // fall from 5 at byte 0 to nothing from byte 5 on.
  int Trust(int k, int byte) const { return k == n_ - 1 ? 5 : 5 - std::min(byte, 5); }

  bool HasTable() const { return b_.mode != 1 && b_.mode != 2 && !table_.empty(); }
  int Exact(Mean m) const {
    // The table is indexed in steps of 1/n of a level: two samples of 100 and 101 at weight 5 give
    // 2 * 1005 / 10 = 201, where the plain mean is 100.
    return HasTable() ? table_[n_ * m.sum / m.total] : m.sum / std::max(m.total, 1);
  }
  int Scaled(Mean m, bool rounded) const {
    if (HasTable()) return table_[int(float(n_) / float(m.total) * float(m.sum))];
    // A sum of 1008 over 10 gives 101 when rounded and 100 otherwise; a total of 0 gives 0.
    return m.total ? int(1 / float(m.total) * float(m.sum) + (rounded ? 0.5f : 0)) : 0;
  }

  void Nearest() {
    // In a pair both columns share one position and one weight, and the second reads the next
    // pixel.
    const bool pairs = b_.mode == 0 || b_.paired() || std::abs(b_.inverse_scale - 1) < 0.1;
    Walk({pairs ? 2 : 1, 0.5f, n_ <= 4}, 1, HoldOrUnwarp(true),
         [&](Walker& w, Position first, int, int dx, int) {
           Mean m;
           for (int k = 0; k < n_; ++k)
             m.Add(Trust(k, Byte(k, w.At(n_ - 1).x, first.y)), Pixel(k, w.At(k), dx));
           return Scaled(m, warped_ && !b_.paired());
         });
  }

  void TableUpscale() {
    Walk({1, 0, n_ <= 6, !warped_}, 1, HoldOrUnwarp(true, true),
         [&](Walker& w, Position first, int, int, int) {
           Mean m;
           for (int k = 0; k < n_; ++k)
             m.Add(Trust(k, Byte(k, w.At(n_ - 1).x, first.y)), Fixed(k, w.At(k)));
           return Exact(m);
         });
  }

  // Without the whole grid the reference is read in place with the weight 5 and its image is not
  // read, as in Nearest(): the index stays within the table's 255 n + 1 entries.
  void Accumulate() {
    Walk({.offset = 0.5f, .shift_first = {false, true}}, 1, HoldOrUnwarp(false),
         [&](Walker& w, Position first, int, int, int) {
           Mean m;
           for (int k = 0; k < n_; ++k)
             m.Add(Trust(k, Byte(k, w.At(n_ - 1).x, first.y)), Pixel(k, w.At(k)));
           return Exact(m);
         });
  }

  void Upscale() {
    const bool plain = b_.weights.empty();
    // A single list with maps holds the reference's row and divides in integers; the other cases
    // use the float reciprocal.
    const bool alone = !plain && !b_.paired();
    const auto start = [&](Walker& w, int) { alone ? w.HoldLastY(false) : void(); };
    Walk({.divide = n_ <= 6}, 1, start, [&](Walker& w, Position first, int, int, int) {
      Mean m;
      for (int k = 0; k < n_; ++k) {
        if (plain) m.Add(1, Float(k, w.At(k)));
        if (!plain)
          m.Add(Trust(k, SnappedByte(k, w.At(n_ - 1).x, first.y, 0.5)), Fixed(k, w.At(k)));
      }
      return alone ? Exact(m) : Scaled(m, false);
    });
  }

  int PhaseOf(int k, Walker& w, Position first, int column, int row, Position p) const {
    // The weight falls with the squared distance from the pixel's centre: 255 at (10.5, 7.5) for
    // column 10 and row 7, and 214 at (10.9, 7.5).
    const int g =
        int((1 - (Square(row - double(p.y) + 0.5) + Square(column - double(p.x) + 0.5))) * 255);
    return b_.weights.empty() ? g : g * Trust(k, SnappedByte(k, w.At(n_ - 1).x, first.y, 0));
  }

  void Phase() {
    Walk({.offset = 0.5f, .shift_first = {true, true}}, 1, Warp,
         [&](Walker& w, Position first, int, int, int) {
           Mean m;
           for (int k = 0; k < n_; ++k) {
             const Position p = Inside(w.At(k), 0.5f);
             const bool nearest = k == n_ - 1 && b_.weights.empty();
             m.Add(PhaseOf(k, w, first, int(p.x), int(p.y), p),
                   nearest ? Pixel(k, p) : Float(k, {p.x - 0.5f, p.y - 0.5f}));
           }
           return Exact(m);
         });
  }

  void PhaseBorder() {
    Walk({.offset = 0.5f, .shift_first = {true, true}}, 1, Warp,
         [&](Walker& w, Position first, int, int, int) {
           const Position own = w.At(n_ - 1), in = Inside(own);
           // Starting at a total of 1 lowers the mean slightly: a lone reference of 200 at phase
           // 255 gives 51000 / 256 = 199.
           Mean m = {0, 1};
           // The phase is measured from the clamped pixel to the unclamped position, so far
           // outside the frame it turns negative and is raised to 1.
           m.Add(std::max(PhaseOf(n_ - 1, w, first, int(in.x), int(in.y), own), 1),
                 Pixel(n_ - 1, own));
           for (int k = 0; k < n_ - 1; ++k) {
             const Position p = w.At(k);
             if (frames_[k].view().Contains(int(p.x), int(p.y)))
               m.Add(PhaseOf(k, w, first, int(p.x), int(p.y), p), Pixel(k, p));
           }
           // Other frames can still add negative weights: x = -0.9 is cut to column 0, 1.4 from
           // its centre, for a phase of -244.
           return m.total > 0 ? std::clamp(m.sum / m.total, 0, 255) : Pixel(n_ - 1, own);
         });
  }

  void CoverBorder() {
    Walk({.offset = 0.5f, .shift_first = {true, true}}, 1, HoldOrUnwarp(false),
         [&](Walker& w, Position first, int, int, int) {
           Mean m;
           m.Add(1, Pixel(n_ - 1, w.At(n_ - 1)));
           for (int k = 0; k < n_ - 1; ++k) {
             const int x = int(w.At(k).x), y = int(w.At(k).y);
             // A frame counts fully or not at all: its byte must be exactly 0 and its position
             // inside, short of the last column.
             if (Byte(k, w.At(n_ - 1).x, first.y) == 0 && x >= 0 && x <= width() - 2 && y >= 0 &&
                 y < height())
               m.Add(1, Pixel(k, w.At(k)));
           }
           return Exact(m);
         });
  }

  void Blocks() {
    Walk(
        {2, 0.5f}, 2, [](Walker& w, int) { w.HoldLastY(false); },
        [&](Walker& w, Position first, int y, int dx, int dy) {
          Mean m;
          for (int k = 0; k < n_; ++k) {
            // Without the warp the map row follows the output row instead of the reference's
            // position.
            m.Add(Trust(k, Byte(k, w.At(n_ - 1).x, warped_ ? first.y : y)),
                  Pixel(k, w.At(k), dx, dy, ~1));
          }
          return Scaled(m, warped_ && !b_.paired());
        });
  }

  void BytePairs() {
    Walk({2, 0.5f}, 1, Warp, [&](Walker& w, Position first, int y, int dx, int) {
      Mean m;
      for (int k = 0; k < n_; ++k) {
        const int byte = Byte(k, w.At(n_ - 1).x, warped_ || b_.paired() ? first.y : y);
        // Here the byte is the weight itself and the reference gets no privilege. Squaring makes a
        // byte of 20 count four times as much as one of 10.
        m.Add(b_.paired() ? byte : byte * byte, Pixel(k, w.At(k), dx));
      }
      return Scaled(m, !b_.paired());
    });
  }

  void ByteUpscale() {
    Walk({}, 1, Warp, [&](Walker& w, Position first, int, int, int) {
      Mean m;
      for (int k = 0; k < n_; ++k)
        m.Add(SnappedByte(k, w.At(n_ - 1).x, first.y, 0.5), Fixed(k, w.At(k)));
      return Exact(m);
    });
  }

  const Burst& b_;
  const std::vector<TestPlane>& frames_;
  const std::vector<uint8_t>& table_;
  TestPlane& output_;
  const int n_;
  const bool warped_;
  const bool second_;
  // Run sets the cell and its rectangle before each routine, and Walk reads both.
  int cell_ = 0;
  _VDRect r_ = {};
};

}  // namespace

std::array<TestPlane, 2> ModelMerge(const Burst& burst) {
  const TestPlane blank(burst.width, burst.height, Burst::kUnwritten);
  std::array outputs = {blank, blank};
  // The second list is merged only for a paired burst; otherwise its output stays blank, as in
  // Burst::Merge.
  for (int list = 0; list <= burst.paired(); ++list) Model(burst, list, outputs[list]).Run();
  return outputs;
}

}  // namespace vxcam::test
