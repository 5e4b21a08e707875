// The rows around the edges between bands of a plane, as they were before any band began.
#pragma once

#include "engines/common/image.h"

namespace vxcam::beauty {

// Where the rows of the plane that a band of the rectangle reads are: those of other bands as they
// were before any band began, in copies that the bands share; the rest in the plane. Copies are
// made around every edge between bands, `reach` rows above it and below it, of the columns that
// the bands read. The bands are those of FbRunRowJobs over the rectangle's rows.
class BandEdges {
 public:
  BandEdges(FbHeap* heap, ConstPlane plane, FbRect rect, int rows_per_band, int reach,
            FbRect columns);

  explicit operator bool() const { return bool(copies_); }
  int Bands() const;

  // Row y of the plane, from the bands' first column, as `band` is to read it.
  const uint8_t* Row(int band, int y) const;

 private:
  // Of the edge at the top of `band`.
  uint8_t* Copy(int band, int y) const;

  const ConstPlane plane_;
  const FbRect rect_;
  const int rows_per_band_;
  const int reach_;
  const int first_column_;
  const OwnedPlane copies_;
};

}  // namespace vxcam::beauty
