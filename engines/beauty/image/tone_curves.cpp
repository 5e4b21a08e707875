/*
 * Takes histogram levels from plane 0 of the picture and of the face, and mixes one fixed lift
 * into two curves of different strength. The face's median alone decides how strong the lift is;
 * the picture's levels have no part in it. The low and high levels are then read through the
 * finished curves to give the dark and white points, so the mixing has to come first.
 */
#include "engines/beauty/image/tone_curves.h"

#include "engines/beauty/image/histogram.h"
#include "engines/beauty/image/level_tables.h"
#include "engines/common/numeric.h"

namespace vxcam::beauty {
namespace {

// Maps 0 to 0 and 255 to 255 and never falls, so a lift brightens what lies between without moving
// black or white or swapping the order of levels.
constexpr ByteTable kFullLift = {
    0,   4,   7,   9,   11,  13,  15,  17,  19,  21,  22,  24,  26,  27,  29,  30,  32,  33,  35,
    36,  38,  39,  41,  42,  43,  45,  46,  47,  49,  50,  51,  52,  54,  55,  56,  58,  59,  60,
    61,  62,  64,  65,  66,  67,  68,  69,  71,  72,  73,  74,  75,  76,  77,  78,  80,  81,  82,
    83,  84,  85,  86,  87,  88,  89,  90,  91,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102,
    103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121,
    122, 123, 124, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 138,
    139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 148, 149, 150, 151, 152, 153, 154, 155, 156,
    157, 157, 158, 159, 160, 161, 162, 163, 164, 164, 165, 166, 167, 168, 169, 170, 170, 171, 172,
    173, 174, 175, 176, 176, 177, 178, 179, 180, 181, 181, 182, 183, 184, 185, 186, 186, 187, 188,
    189, 190, 191, 191, 192, 193, 194, 195, 196, 196, 197, 198, 199, 200, 200, 201, 202, 203, 204,
    205, 205, 206, 207, 208, 209, 209, 210, 211, 212, 213, 213, 214, 215, 216, 216, 217, 218, 219,
    220, 220, 221, 222, 223, 224, 224, 225, 226, 227, 227, 228, 229, 230, 231, 231, 232, 233, 234,
    234, 235, 236, 237, 238, 238, 239, 240, 241, 241, 242, 243, 244, 244, 245, 246, 247, 247, 248,
    249, 250, 250, 251, 252, 253, 253, 254, 255};

// The weight of a face by its median, from 125 (and below) to 150 (and above). 1024 is no lift.
constexpr int kFirstMedian = 125;
constexpr int kMedianWeightsQ10[] = {768, 771, 779, 788, 798, 807, 816,  825, 835,
                                     845, 854, 864, 874, 885, 895, 906,  918, 928,
                                     939, 951, 963, 975, 986, 998, 1012, 1024};

// Up to this median a face gets half the lift.
constexpr int kDarkMedian = 90;

constexpr int kDarkTolerance = 15;
constexpr int kWhiteTolerance = 25;

struct Shares {
  int low_percent_q10;
  int high_percent_q10;
};
// Percentages times 1024: 307 is 0.3 % and 100352 is 98 %. The face's pair lies further out, at
// 0.1 % and 99.9 %.
constexpr Shares kPictureShares = {307, 100352};
constexpr Shares kFaceShares = {102, 102298};

FbStatus MeasureLevels(const FbImage& image, Shares shares, HistogramLevels* levels) {
  if (!FbImageIsValid(&image)) return kFbBadArgument;
  return FbHistogramLevels(PlaneBytes(image, 0), shares.low_percent_q10, shares.high_percent_q10,
                           levels);
}

// The strength of the lift, 4096 being all of it. A median of 125 has weight 768 and gets 16 *
// (1024 - 768) = 4096; from 150 on the result is 0. At 90 or below the weight 768 is first
// averaged with 1024 to 896, which leaves 2048. The strength therefore jumps from half to full
// between medians 90 and 91.
int LiftQ12(int median) {
  const int last = std::ssize(kMedianWeightsQ10) - 1;
  const int weight = kMedianWeightsQ10[std::clamp(median - kFirstMedian, 0, last)];
  return 16 * (kOneQ10 - (median > kDarkMedian ? weight : (weight + kOneQ10) / 2));
}

}  // namespace

FbStatus FbToneCurvesFromHistogram(const FbImage& picture, const FbImage& face,
                                   ToneCurves* curves) {
  // Both measurements come before the first write to `curves`, so a failure leaves it as it was.
  HistogramLevels of_picture;
  HistogramLevels of_face;
  if (FbStatus status = MeasureLevels(picture, kPictureShares, &of_picture)) return status;
  if (FbStatus status = MeasureLevels(face, kFaceShares, &of_face)) return status;

  const int lift_q12 = LiftQ12(of_face.median);
  const ByteTable mild = MixCurve(kFullLift, 2 * lift_q12 / 3);
  const ByteTable strong = MixCurve(kFullLift, lift_q12);
  const int dark = mild[of_picture.low];
  const int face_white = strong[of_face.high];
  // Taking the maximum means the face's white never exceeds the common one. With 240 for the
  // picture and 200 for the face, white is 240, face_white is raised to 215 and `clipped` is set.
  const int white = std::max<int>(mild[of_picture.high], face_white);
  *curves = {
      .mild = mild,
      .strong = strong,
      .dark = dark,
      .white = white,
      .face_dark =
          std::clamp<int>(strong[of_face.low], dark - kDarkTolerance, dark + kDarkTolerance),
      .face_white = std::max(face_white, white - kWhiteTolerance),
      .clipped = face_white < white - kWhiteTolerance,
  };
  return kFbOk;
}

}  // namespace vxcam::beauty
