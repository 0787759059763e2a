// Names as a person reads them: the escaped units of each name decoded at
// the one edge there is for it (plat::DisplayPath), one name at a time, so no
// separator or drive of the text is turned into its POSIX form.
#include "base/ShownNames.h"

#include <cwctype>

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

// ---- Paths found in a text (the rule is in the header)

bool ShownNamesInWord(char16_t c) { return c == u'_' || c == u'\\' || iswalnum(c); }

bool ShownNamesAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// A quote, a tab or any other control character plainly ends a path.
bool ShownNamesEndsPath(char16_t c) { return c == u'"' || c == u'\'' || c < 0x20; }

bool ShownNamesDrivePathAt(std::u16string_view t, size_t i) {
  return i + 2 < t.size() && ShownNamesAsciiLetter(t[i]) && t[i + 1] == u':' && t[i + 2] == u'\\' &&
         (i == 0 || !ShownNamesInWord(t[i - 1]));
}

// "\\server\share" and a unit after the share's backslash, none of them an end.
bool ShownNamesSharePathAt(std::u16string_view t, size_t i) {
  if (i + 2 >= t.size() || t[i] != u'\\' || t[i + 1] != u'\\' || (i > 0 && ShownNamesInWord(t[i - 1]))) return false;
  size_t j = i + 2;
  while (j < t.size() && t[j] != u'\\' && !ShownNamesEndsPath(t[j])) ++j;
  return j > i + 2 && j + 1 < t.size() && t[j] == u'\\' && t[j + 1] != u'\\' && !ShownNamesEndsPath(t[j + 1]);
}

// Where the path that starts at start ends: at the first unit that ends a
// path or at the start of another drive path.
size_t ShownNamesPathEnd(std::u16string_view t, size_t start) {
  size_t i = start + 2;
  while (i < t.size() && !ShownNamesEndsPath(t[i]) && !ShownNamesDrivePathAt(t, i)) ++i;
  return i;
}

}  // namespace

namespace rklib {

std::u16string ShownPathsInText(std::u16string_view text) {
  std::u16string out;
  size_t copied = 0;
  for (size_t i = 0; i < text.size();) {
    if (!ShownNamesDrivePathAt(text, i) && !ShownNamesSharePathAt(text, i)) {
      ++i;
      continue;
    }
    const size_t end = ShownNamesPathEnd(text, i);
    out.append(text.substr(copied, i - copied));
    out += plat::DisplayPath(text.substr(i, end - i));
    i = copied = end;
  }
  if (copied == 0) return std::u16string(text);
  out.append(text.substr(copied));
  return out;
}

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
