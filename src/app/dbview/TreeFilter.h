#pragma once
// STreeFilter: the text and flag filter that the tree clients' filter
// forms hand to their trees. The text is matched in one of four modes;
// what each flag bit means is the tree's own (the folder tree reads the
// bits of CDBTreeWndTreeCtrl::EFilterFlag).
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXRegExp;

struct STreeFilter {
  enum EMode : int { eStartsWith = 0, eContains = 1, eEndsWith = 2, eRegExp = 3 };

  CString m_strText;
  int m_nMode = eContains;
  DWORD m_dwFlags = 0;

  bool IsActive() const { return !m_strText.IsEmpty() || m_dwFlags != 0; }
  // Whether the subject fails the text (false without a text). Modes 0 to
  // 2 compare in upper case and the first occurrence decides; mode 3 asks
  // the compiled pattern, without case, and a pattern that did not compile
  // (null) fails nothing.
  bool TextRejects(const CString& subject, const VXRegExp* pattern) const;
};
