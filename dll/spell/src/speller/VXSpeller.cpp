// The edit speller of VXSpeller.h: words found with ICU's character
// classes, checked with the program's checker, drawn through the GDI layer.
#include "spell/VXSpeller.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>

#include "gdi/WinGdi.h"
#include "spell/VXHunspell.h"
#include "ui/AfxWin.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {

bool SpellerIsLetter(UChar32 c) {
  return u_isalpha(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}

bool SpellerIsApostrophe(UChar32 c) { return c == u'\'' || c == 0x2019; }

// The squiggle's rise and fall, one pixel a column, period 4.
constexpr int kSpellerSquiggle[] = {0, 1, 2, 1};

}  // namespace

std::vector<VXSpeller::SWord> VXSpeller::FindWords(const CString& text) {
  std::vector<SWord> words;
  const char16_t* s = text.GetString();
  const int32_t n = text.GetLength();
  int32_t i = 0;
  while (i < n) {
    int32_t start = i;
    UChar32 c;
    U16_NEXT(s, i, n, c);
    if (!SpellerIsLetter(c) && !u_isdigit(c)) continue;
    bool digit = u_isdigit(c);
    int32_t end = i;
    while (i < n) {
      int32_t next = i;
      U16_NEXT(s, next, n, c);
      if (SpellerIsLetter(c) || u_isdigit(c)) {
        digit = digit || u_isdigit(c);
        i = end = next;
        continue;
      }
      // An apostrophe belongs to the word only between two of its letters.
      int32_t after = next;
      UChar32 following = 0;
      if (SpellerIsApostrophe(c) && after < n) U16_NEXT(s, after, n, following);
      if (!SpellerIsApostrophe(c) || !SpellerIsLetter(following)) break;
      i = end = after;
    }
    if (!digit) words.push_back({start, end - start});
    i = end;
  }
  return words;
}

VXSpeller::VXSpeller(const CWnd* edit, VXHunspell* checker) : m_edit(edit), m_checker(checker) {}

CString VXSpeller::EditText() const {
  const HWND hwnd = m_edit ? m_edit->GetSafeHwnd() : nullptr;
  if (!hwnd) return CString();
  const int length = static_cast<int>(::SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
  std::u16string text(static_cast<size_t>(std::max(length, 0)) + 1, u'\0');
  const LRESULT got = ::SendMessageW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
  return CString(text);
}

void VXSpeller::Spellcheck(DWORD /*options*/) {
  ++m_checks;
  m_misspelled.clear();
  if (!m_checker || !m_checker->IsReady()) return;
  const CString text = EditText();
  for (const SWord& w : FindWords(text))
    if (!m_checker->Spell(text.Mid(w.pos, w.length))) m_misspelled.push_back(w);
}

int VXSpeller::WordAt(int index) const {
  for (size_t i = 0; i < m_misspelled.size(); ++i)
    if (index >= m_misspelled[i].pos && index < m_misspelled[i].pos + m_misspelled[i].length) return int(i);
  return -1;
}

bool VXSpeller::GetWordSuggestions(CPoint point, int maxSuggestions) {
  m_wordPos = -1;
  m_word.Empty();
  m_suggestions.clear();
  const HWND hwnd = m_edit ? m_edit->GetSafeHwnd() : nullptr;
  if (!hwnd || !m_checker) return false;
  const LRESULT hit = ::SendMessageW(hwnd, EM_CHARFROMPOS, 0, MAKELPARAM(point.x, point.y));
  const int found = WordAt(LOWORD(hit));
  if (found < 0) return false;
  const SWord& w = m_misspelled[size_t(found)];
  const CString text = EditText();
  if (w.pos + w.length > text.GetLength()) return false;  // the text changed since the check
  m_wordPos = w.pos;
  m_word = text.Mid(w.pos, w.length);
  m_suggestions = m_checker->Suggest(m_word);
  if (maxSuggestions >= 0 && m_suggestions.size() > size_t(maxSuggestions)) m_suggestions.resize(size_t(maxSuggestions));
  return true;
}

void VXSpeller::SetWordForTesting(int pos, const CString& word, const std::vector<CString>& suggestions) {
  m_wordPos = pos;
  m_word = word;
  m_suggestions = suggestions;
}

void VXSpeller::DrawDrawSquiglies(HDC dc) const {
  const HWND hwnd = m_edit ? m_edit->GetSafeHwnd() : nullptr;
  if (!hwnd || !dc || m_misspelled.empty()) return;
  const CString text = EditText();
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(::SendMessageW(hwnd, WM_GETFONT, 0, 0));
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  HBRUSH brush = CreateSolidBrush(m_squiggleColor);
  for (const SWord& w : m_misspelled) {
    if (w.pos + w.length > text.GetLength()) continue;
    const LRESULT at = ::SendMessageW(hwnd, EM_POSFROMCHAR, WPARAM(w.pos), 0);
    const int left = static_cast<short>(LOWORD(at)), top = static_cast<short>(HIWORD(at));
    if (left < 0 || top < 0) continue;
    // The edit's own place of the next character ends the word; the last
    // word of the text ends where its text does.
    const LRESULT next = ::SendMessageW(hwnd, EM_POSFROMCHAR, WPARAM(w.pos + w.length), 0);
    int right = static_cast<short>(LOWORD(next));
    if (right <= left || static_cast<short>(HIWORD(next)) != top) {
      SIZE extent{};
      GetTextExtentPoint32W(dc, text.GetString() + w.pos, w.length, &extent);
      right = left + extent.cx;
    }
    const int base = top + tm.tmAscent + 1;
    for (int x = left; x < right; ++x) {
      const RECT dot{x, base + kSpellerSquiggle[(x - left) % 4], x + 1, base + kSpellerSquiggle[(x - left) % 4] + 1};
      FillRect(dc, &dot, brush);
    }
  }
  DeleteObject(brush);
  if (previous) SelectObject(dc, previous);
}
