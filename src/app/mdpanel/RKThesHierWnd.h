#pragma once
// CRKThesHierWnd: the keyword hierarchy of the thesaurus in the keywords
// window, drawn as a tree of the entry "VKW": one row per shown element,
// indented by its level, with a box that expands or collapses an element
// with children, a check box that shows whether the chosen files carry the
// element's keyword (checked: all, half filled: some, empty: none or
// marked for removal) and the element's name in the container's language
// (a grouping level in brackets). A click on the box expands or
// collapses, a click on the check box assigns the keyword to the chosen
// files or removes it (a beep in a read-only container), a click on the
// name selects the element.
//
// User-interface thread only; a child of the keywords window, which owns
// it. The element ids are the thesaurus's; a selection of an element the
// thesaurus no longer has is refused, and the rows are read from the
// thesaurus on every paint and click, so a changed thesaurus never leaves
// a row pointing at an element that went. The current keywords are looked
// up in the thesaurus when they are given and after an application event.
#include <map>
#include <set>
#include <vector>

#include "ui/AfxWin.h"

class CRKControlKeywordsWnd;
class VXThesaurus;
struct SAppEvent;

class CRKThesHierWnd : public CWnd {
 public:
  // A keyword marked in the tree.
  struct SKeyword {
    enum : int { eMarkRemoved = 0, eMarkAll = 1, eMarkSome = 2 };
    CString strText;
    bool bPartial = false;
    DWORD nReserved = 0;
    int nMark = eMarkAll;
  };
  // One shown row of the tree.
  struct SRow {
    CString strID;
    CString strText;
    int nLevel = 0;
    bool bChildren = false;
    bool bExpanded = false;
    // SKeyword's mark of the element's keyword; -1 when the files lack it.
    int nMark = -1;
  };
  static constexpr int kRowHeight = 18, kIndent = 16, kBoxSize = 9, kCheckSize = 12;

  explicit CRKThesHierWnd(CRKControlKeywordsWnd* pOwner) : m_pOwner(pOwner) {}
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  void SetKeywords(const std::vector<SKeyword>& keywords);
  const std::vector<SKeyword>& GetKeywords() const { return m_keywords; }
  // Selects the element, expands its parents and scrolls it into view;
  // false when the thesaurus lacks it.
  bool SelectElem(const CString& strElemID, int nReserved);
  // The selected element's id; false when none is selected.
  bool GetSelectedElem(CString& strElemID) const;
  void OnAppEvent(const SAppEvent& event);

  // The rows shown now, top to bottom (the scrolled-off ones too).
  std::vector<SRow> Rows() const;
  // Where a row's parts lie in client coordinates (row index in Rows()).
  CRect RowRect(int nRow) const;
  CRect BoxRect(const SRow& row, int nRow) const;
  CRect CheckRect(const SRow& row, int nRow) const;
  void Expand(const CString& strElemID, bool bExpand);
  bool IsExpanded(const CString& strElemID) const { return m_expanded.count(strElemID) != 0; }
  // The first row shown at the top.
  int GetTopRow() const { return m_nTopRow; }

 protected:
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  void OnLButtonDown(UINT nFlags, CPoint point);
  // Three rows a notch, never past the first or the last row.
  BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  DECLARE_MESSAGE_MAP()

 private:
  VXThesaurus* Thesaurus() const;
  // The keyword path of the element as the files store it.
  CString ElemPath(const CString& strElemID) const;
  // The marks by element id, made again from the current keywords: each
  // looked up once, not on every paint.
  void UpdateMarks();

  CRKControlKeywordsWnd* m_pOwner;
  std::vector<SKeyword> m_keywords;
  std::map<CString, int> m_marks;
  CString m_strSelected;
  std::set<CString> m_expanded;
  int m_nTopRow = 0;
};
