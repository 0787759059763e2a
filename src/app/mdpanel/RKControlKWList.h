#pragma once
// CRKControlKWList: one of the four keyword lists on the tabs of the
// keywords window (index 0 Recent, 1 Top, 2 Favourites, 3 Suggestions). It
// shows its items filtered by the editor's text; a double click adds the
// item's keyword to the chosen files through the keywords window.
// Recent and Favourites show the keyword history's items; Suggestions the
// history's keywords the chosen files do not carry yet. The Top list's
// counts come from a worker this list does not run yet: it shows its items.
//
// User-interface thread only; a child of the keywords window's tab area,
// its notices going to the keywords window. Nothing here throws.
#include <vector>

#include "engine/metabase/VXThesaurus.h"
#include "ui/AfxWin.h"

class CRKControlKeywordsWnd;
struct SAppEvent;

class CRKControlKWList : public CWnd {
 public:
  enum : int { eRecent = 0, eTop = 1, eFavorites = 2, eSuggestions = 3 };
  static constexpr int kRowHeight = 18;

  CRKControlKWList(CRKControlKeywordsWnd* pOwner, int nIndex) : m_pOwner(pOwner), m_nIndex(nIndex) {}
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetIndex() const { return m_nIndex; }

  void SetItems(const std::vector<VXThesaurus::SHistoryItem>& items);
  const std::vector<VXThesaurus::SHistoryItem>& GetItems() const { return m_items; }
  // The shown texts made again from the items (and, for suggestions, the
  // owner's keywords).
  void Reload();
  void Refresh(bool bRecalc);
  void SetFilter(const CString& strFilter);
  void Activate(bool bActive);
  bool IsActive() const { return m_bActive; }
  void OnAppEvent(const SAppEvent& event);
  // The texts shown now, in order.
  const std::vector<CString>& Shown() const { return m_shown; }

 protected:
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  CRKControlKeywordsWnd* m_pOwner;
  int m_nIndex;
  bool m_bActive = false;
  std::vector<VXThesaurus::SHistoryItem> m_items;
  CString m_strFilter;
  std::vector<CString> m_shown;
};
