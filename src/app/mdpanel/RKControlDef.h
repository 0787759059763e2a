#pragma once
// SControlDef: one tag entry of a metadata panel layout, the record every
// tag control keeps a copy of (which tag, its own colours, highlight rules
// and display conditions); and MatchControlRule, the text rule that both
// the highlight and the display conditions apply.
//
// Plain values; MatchControlRule runs on the user-interface thread (its
// cache of compiled patterns is not shared between threads).
#include "win32/WinString.h"
#include "win32/WinTypes.h"

// One display condition, or the text rule (of which only the compare kind
// and the comparison text are read).
struct SControlCondition {
  enum ELink : int { eLinkOr = 0, eLinkAnd = 1 };
  UINT nTagID = 0;  // 0: no condition
  int nCompare = 10;
  CString strCompare;
  int nLink = eLinkOr;  // of the first condition not used
};

struct SControlDef {
  enum : DWORD {
    eFlagTextColor = 0x1,
    eFlagBackColor = 0x2,
    eFlagHideEmpty = 0x4,
    eFlagLabelAbove = 0x8,
    eFlagVScroll = 0x10,
    eFlagMultiLine = 0x20,
    eFlagLowBound = 0x80,
    eFlagHighBound = 0x100,
    eFlagTextRule = 0x200,
    eFlagHighlightText = 0x400,
    eFlagHighlightBack = 0x800,
    eFlagRawValues = 0x2000,
    eFlagFormatNumbers = 0x4000,
  };
  static constexpr int kConditions = 3;
  // The rows a tag's value takes: from one line to as many as a tall
  // screen shows, so that a row's height, lines times a line, stays small.
  static constexpr int kMinLines = 1, kMaxLines = 100;

  SControlDef() { Reset(); }
  // The defaults: multi-line, one line, black on white, white on dark red
  // while highlighted, no bounds, compare kind 10 everywhere.
  void Reset();

  UINT nTagID = 0;
  CString strTagKey;
  CString strCaption;
  DWORD nFlags = eFlagMultiLine;
  int nLines = 1;  // kMinLines to kMaxLines once read
  COLORREF crText{};
  COLORREF crBack{};
  COLORREF crHighlightText{};
  COLORREF crHighlightBack{};
  __int64 nLowBound = 0;
  __int64 nHighBound = 0;
  SControlCondition rule;
  SControlCondition conditions[kConditions];
  CString strHint;
};

// Compare kinds: 10 equal, 20 contains, 30 starts with, 40 ends with, 50 not
// equal, 60 does not contain, 70 contains after the first character, 80 does
// not end with, 90 matches the regular expression, 100 does not match it;
// without regard to case. Any other kind is false. A pattern that does not
// compile, or a match the expression library gives up on (runaway
// backtracking), counts as not matching for 90 and 100 alike and is logged
// once per pattern.
bool MatchControlRule(const CString& strText, int nCompare, const CString& strCompare);
