#pragma once
// CGroupWndRecent: the category panel's recent page, the last tab of a
// primary panel. One markup page shows the categories used last (the
// engine's favourite set of recently used categories, at most property
// 100 + 1 of them), each a framed link, and the panel's recent files as
// thumbnail links. A category link assigns its category to the panel's
// files at once (Shift: removes it); a file link, after a question the
// user may switch off ("panel.groups.recent.prompt"), gives the panel's
// files that file's categories (Shift: in place of their own).
//
// A category's frame tells how many of the panel's distinct files the
// catalogue holds carry it (formula categories computed): all, the
// highlight colour; some, the background lightened by 50; none, the
// background itself (no visible frame). Names and paths are escaped into
// the page's markup, blanks as non-breaking spaces, so any name shows as
// typed.
//
// The page's thumbnails live in the page's own image manager under the
// file ids. The page is rebuilt by timer 1: 200 ms after Refresh, 500 ms
// after a change of the recent files, of the category model or of the
// recent-categories set, when it is active; an inactive page is marked
// stale and rebuilt 500 ms after it becomes active. A rebuild keeps the
// scroll position.
//
// GUI thread only. Error rule: categories the engine cannot resolve and
// files without a location are left out; a missing favourite set lists no
// category and is logged (level 50, source GroupWndRecent); a read-only
// database turns clicks into a beep; nothing throws.
#include <memory>

#include "gdi/XTPMarkup.h"
#include "src/app/grouppanel/GroupWndBase.h"

class CBitVector;
class CCmdUI;
class CRKEngine5;

class CGroupWndRecent : public CGroupWndBase, public CXTPMarkupContext {
 public:
  static constexpr UINT_PTR kTimerBuild = 1, kTimerUnused = 3;
  static constexpr UINT kRefreshDelay = 200, kChangeDelay = 500;
  static constexpr UINT kCmdGoto = 45180;  // ID_CMD_GROUP_PANEL_GOTO: nothing here
  static constexpr const char16_t* kScrollViewerName = u"scrollv1";
  static constexpr const char16_t* kPromptKey = u"panel.groups.recent.prompt";
  static constexpr const char16_t* kRightButtonDelegate = u"OnHyperLinkMouseRightButtonDown";
  static constexpr const char16_t* kLogSource = u"GroupWndRecent";
  // The engine's event that a favourite set was stored.
  static constexpr UINT kEventFavoriteSetStored = 751;

  explicit CGroupWndRecent(const CString& strPageKey);
  ~CGroupWndRecent() override;

  // ---- the page base's operations
  // Type 3 renews the brush; types 3, 27, 28, 30, 31, 32 and the storing of
  // this page's favourite set rebuild.
  void OnAppEvent(const SAppEvent& event) override;
  void SetActive(bool bActive) override;
  void Refresh() override;
  void OnRecentFilesChanged() override;
  // ---- added, in their slot order
  virtual void BuildPage(bool bKeepScroll);
  virtual void OnHyperlinkClick(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs);
  virtual void OnHyperlinkRightButtonDown(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs);
  // ----

  // Lays out the tool bars; the rest is the page's markup rectangle.
  void RecalcLayout();

  CXTPMarkupUIElement* GetMarkup() const { return m_pMarkup; }
  const CString& GetMarkupText() const { return m_strMarkup; }
  const CRect& GetMarkupRect() const { return m_rcMarkup; }
  UINT GetFavoriteSetId() const { return m_nFavoriteSetId; }
  bool IsStale() const { return m_bStale; }
  CXTPImageManager& GetThumbnails() { return *m_pThumbnails; }

 protected:
  // The markup sees every message first: links, cursor, wheel.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  void OnTimer(UINT_PTR nIDEvent);
  void OnGoto() {}
  void OnUpdateGoto(CCmdUI*) {}
  DECLARE_MESSAGE_MAP()

 private:
  void ScheduleBuild(UINT nDelay);
  void ReleaseMarkup();
  // The parts of the page's text, each a named step of BuildPage.
  CString PageText() const;
  CString CategoryEntries(CRKEngine5& engine);
  CString CategoryEntry(CRKEngine5& engine, UINT nCategoryId, const CBitVector& files, UINT fileCount);
  void FillThumbnails(CRKEngine5& engine, int nSize);
  CString FileEntries(CRKEngine5& engine, int nSize);
  // A click on a category link and on a file link.
  void ClickCategory(UINT nCategoryId);
  void ClickFile(UINT nFileId);

  CXTPMarkupUIElement* m_pMarkup = nullptr;
  CString m_strMarkup;
  CRect m_rcMarkup;
  UINT m_nFavoriteSetId = 0;
  bool m_bStale = true;
  std::unique_ptr<CXTPImageManager> m_pThumbnails;
};
