// Names as a person reads them: the escaped units of each name decoded at
// the one edge there is for it (plat::DisplayPath), one name at a time, so no
// separator or drive of the text is turned into its POSIX form.
#include "base/ShownNames.h"

#include "win32/Paths.h"

namespace {

bool ShownNamesIsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool ShownNamesIsDrive(std::u16string_view piece) {
  return piece.size() >= 2 && piece[1] == u':' &&
         ((piece[0] >= u'a' && piece[0] <= u'z') || (piece[0] >= u'A' && piece[0] <= u'Z'));
}

// One piece between separators: its leading "X:" stays, as DisplayPath would
// read it as a drive; the rest holds no separator and no root, so DisplayPath
// gives exactly its names' characters.
void ShownNamesAppendPiece(std::u16string_view piece, std::u16string& out) {
  if (!plat::HasNameEscapes(piece)) {
    out += piece;
    return;
  }
  while (ShownNamesIsDrive(piece)) {
    out += piece.substr(0, 2);
    piece.remove_prefix(2);
  }
  out += plat::DisplayPath(piece);
}

}  // namespace

namespace rklib {

std::u16string ShownNames(std::u16string_view text) {
  if (!plat::HasNameEscapes(text)) return std::u16string(text);
  std::u16string out;
  out.reserve(text.size());
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !ShownNamesIsSeparator(text[i])) continue;
    ShownNamesAppendPiece(text.substr(start, i - start), out);
    if (i < text.size()) out += text[i];
    start = i + 1;
  }
  return out;
}

}  // namespace rklib
