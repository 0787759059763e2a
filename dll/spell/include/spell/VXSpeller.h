#pragma once
// Spell checking of one edit control's text with the program's checker:
// which words are misspelled, the word under a point with its suggestions,
// and the squiggly underlines of the misspelled words.
//
// The speller reads the edit through its window (its text, the positions of
// its characters, its font); the window may be made after the speller and
// is looked up at each call. A word is a run of letters (and combining
// marks), with apostrophes inside it; a run that holds a digit is no word to
// check. Positions and lengths are UTF-16 code units of the edit's text.
//
// User-interface thread only. Without a checker or a window nothing is
// misspelled and nothing drawn; no call throws.
#include <vector>

#include "spell/VXSpellExport.h"
#include "win32/Gdi.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"

class CWnd;
class VXHunspell;
struct HDC__;
typedef HDC__* HDC;

class VXSPELL_API VXSpeller {
 public:
  struct SWord {
    int pos = 0;
    int length = 0;
  };
  // The words of a text, in order.
  static std::vector<SWord> FindWords(const CString& text);
  // The colour of the underlines.
  static constexpr COLORREF kSquiggleColor = RGB(0xE0, 0x00, 0x00);

  VXSpeller(const CWnd* edit, VXHunspell* checker);
  VXHunspell* GetHunspell() const { return m_checker; }

  // Checks the edit's whole text now; options is reserved (0).
  void Spellcheck(DWORD options);
  bool HasMisspelledWords() const { return !m_misspelled.empty(); }
  const std::vector<SWord>& GetMisspelledWords() const { return m_misspelled; }
  // The number of checks so far.
  unsigned GetCheckCount() const { return m_checks; }

  // Looks at the misspelled word under the point (client coordinates) and
  // takes up to maxSuggestions of its suggestions; false when the point is
  // on no misspelled word (GetWordPos is then -1).
  bool GetWordSuggestions(CPoint point, int maxSuggestions);
  int GetWordPos() const { return m_wordPos; }
  const CString& GetWord() const { return m_word; }
  const std::vector<CString>& GetSuggestions() const { return m_suggestions; }
  // The word and suggestions of the last query as a test needs them (more
  // suggestions than the checker gives: it gives at most 15).
  void SetWordForTesting(int pos, const CString& word, const std::vector<CString>& suggestions);

  // Draws a squiggle under each misspelled word on the edit's client DC,
  // in the squiggle colour (kSquiggleColor until one is set).
  void DrawDrawSquiglies(HDC dc) const;
  void SetSquiggleColor(COLORREF color) { m_squiggleColor = color; }
  COLORREF GetSquiggleColor() const { return m_squiggleColor; }

 private:
  CString EditText() const;
  int WordAt(int index) const;

  const CWnd* m_edit;
  VXHunspell* m_checker;
  std::vector<SWord> m_misspelled;
  unsigned m_checks = 0;
  int m_wordPos = -1;
  CString m_word;
  std::vector<CString> m_suggestions;
  COLORREF m_squiggleColor = kSquiggleColor;
};
