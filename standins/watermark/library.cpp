// Stands in for the watermark library: white capitals on black at the bottom left, whatever the
// watermark values say.
#include <cctype>
#include <string_view>

#include "engines/common/plane.h"
#include "modules/watermark/watermark_library.h"
#include "standins/report.h"

namespace {

// A glyph is 5 x 7 dots in a cell of 6 x 9. Each row is one digit in base 32, the left dot highest.
constexpr int kCellWidth = 6;
constexpr int kCellHeight = 9;
// A character's position here is its index in kGlyphs, so the two must keep the same order and
// length.
constexpr std::string_view kCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.:-/";
constexpr char kGlyphs[][8] = {
    "ehhvhhh", "uhhuhhu", "ehggghe", "uhhhhhu", "vgguggv", "vgguggg", "ehgnhhf", "hhhvhhh",
    "e44444e", "72222ic", "hikokih", "ggggggv", "hrllhhh", "hhpljhh", "ehhhhhe", "uhhuggg",
    "ehhhlid", "uhhukih", "fgge11u", "v444444", "hhhhhhe", "hhhhha4", "hhhllla", "hha4ahh",
    "hha4444", "v1248gv", "ehjlphe", "4c4444e", "eh1248v", "u11e11u", "26aiv22", "vgu11he",
    "68guhhe", "v124888", "ehhehhe", "ehhf12c", "00000cc", "0cc0cc0", "000v000", "11248gg"};

bool IsInked(char character, int column, int row) {
  const size_t glyph = kCharacters.find(char(std::toupper(uint8_t(character))));
  if (glyph == kCharacters.npos || column < 1 || row < 1 || row > 7) return false;
  const char digit = kGlyphs[glyph][row - 1];
  // The letter h is 17, or 10001 in binary, so columns 1 and 5 are inked. Column 1 is shifted by 4
  // and column 5 by 0.
  return (digit <= '9' ? digit - '0' : digit - 'a' + 10) >> (5 - column) & 1;
}

vxcam::Plane PlaneOf(const wm_plane_info& plane) {
  return {plane.base + plane.offset, int(plane.width), int(plane.height), int(plane.stride)};
}

}  // namespace

void vx_watermark(wm_frame_info* info) {
  vxcam::standin::Report("draw %s %d ... %d", info->text, info->values.words[0],
                         info->values.words[4]);
  const vxcam::Plane luma = PlaneOf(info->planes[0]), chroma = PlaneOf(info->planes[1]);
  const std::string_view text = info->text;
  const int dot = std::max(luma.height / 200, 1);
  // This is negative when the picture is lower than a cell: 5 rows give -4. Drawing then starts at
  // row 0 but still counts from here, so the glyphs lose their upper rows.
  const int top = luma.height - kCellHeight * dot;
  // The extra dot is a right margin to match the blank column 0 of each cell: one letter with dots
  // of 1 takes 7 columns. The last of them looks up the text's terminating null, which has no
  // glyph and stays black.
  const int width = std::min<int64_t>(luma.width, (std::ssize(text) * kCellWidth + 1ll) * dot);
  for (int y = std::max(top, 0); y < luma.height; ++y) {
    for (int x = 0; x < width; ++x) {
      const char character = info->text[x / dot / kCellWidth];
      luma.At(x, y) = IsInked(character, x / dot % kCellWidth, (y - top) / dot) ? 255 : 0;
      // 128 is neutral chroma. Two luma rows share one chroma row, so each is written twice.
      if (chroma.Contains(x, y / 2)) chroma.At(x, y / 2) = 128;
    }
  }
}
