#pragma once
// CRKControlKWListBase: a child window of the keywords window that shows a
// keyword list written as a markup page and turns clicks on its
// hyperlinks into virtual calls. It is its own markup context and has its
// own command bars. Derived lists write the page (BuildMarkup) and answer
// the clicks; the base parses the page, keeps the scroll position over a
// rebuild, paints the tree and routes the window's messages to the markup
// first, so that a click handled by a link goes no further.
//
// User-interface thread only. The owner (the keywords window) creates the
// control, outlives it and gives it the host's colours and flags.
// Error rule: a page that does not parse leaves the control showing only
// its background and is logged (source "RKControlKWListBase"); nothing
// here throws.
#include "gdi/XTPMarkup.h"
#include "src/app/mainframe/RKCommandBarsSiteBase.h"

class CRKControlKeywordsWnd;
class CRKControlContainerWnd;
class VXRMHotKeyManager;
struct SAppEvent;

class CRKControlKWListBase : public CRKCommandBarsSiteBase, public CXTPMarkupContext {
 public:
  static constexpr const char16_t* kScrollViewerName = u"scrollv1";
  static constexpr const char16_t* kRightButtonUpDelegate = u"OnHyperLinkMouseRightButtonUp";
  static constexpr const char16_t* kRightButtonDownDelegate = u"OnHyperLinkMouseRightButtonDown";
  static constexpr const char16_t* kLogSource = u"RKControlKWListBase";

  explicit CRKControlKWListBase(CRKControlKeywordsWnd* pOwner);
  ~CRKControlKWListBase() override;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // ---- added, in their slot order
  virtual void Reset() {}
  virtual void OnAppEvent(const SAppEvent& event) { (void)event; }
  // Writes the page again, parses it and repaints; with bKeepScroll the
  // scroll viewer "scrollv1" keeps its vertical position.
  virtual void Rebuild(bool bKeepScroll);
  // ----
  // A rebuild keeping the scroll position, once, before the window next
  // paints or takes the mouse: changes that come in bursts build one page.
  void RebuildLater();
  bool IsStale() const { return m_bStale; }
  // The page rebuilt now when a rebuild is waiting.
  void BuildIfStale();
  // ---- added, continued
  virtual void BuildMarkup() { m_strMarkup.Empty(); }
  // The base only marks a hyperlink's event handled.
  virtual void OnHyperlinkClick(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs);
  virtual void OnHyperlinkRightButtonUp(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs);
  virtual void OnHyperlinkRightButtonDown(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs);
  // ----

  // The hot keys first (as commands of this window), then the bars.
  BOOL PreTranslateMessage(MSG* pMsg) override;

  CRKControlKeywordsWnd* GetOwner() const { return m_pOwner; }
  // The element tree of the page; null before the first build or after a
  // page that did not parse.
  CXTPMarkupUIElement* GetRoot() const { return m_pRoot; }
  const CString& GetMarkup() const { return m_strMarkup; }
  // The scroll viewer's vertical position; -1 without one.
  int GetScrollPosition() const;

  // The point size of the user font scaled by the window's horizontal
  // resolution / 96, and that as "%0.2f".
  double FontPointSize();
  CString FontSizeText();
  // The numeric Tag of a hyperlink sender; 0 for anything else.
  static LONG HyperlinkTag(CXTPMarkupObject* pSender);

 protected:
  // The markup sees every message first.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  // The container of the owner, or null.
  CRKControlContainerWnd* Host() const;
  // The derived list's hot keys; none in the base.
  virtual VXRMHotKeyManager* HotKeys() { return nullptr; }

  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnPaint();
  void OnSize(UINT nType, int cx, int cy);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSetFocus(CWnd* pOldWnd);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

  CRKControlKeywordsWnd* m_pOwner;
  CString m_strMarkup;

 private:
  void ReleaseRoot();
  CXTPMarkupUIElement* m_pRoot = nullptr;
  int m_nDispatching = 0;
  bool m_bRebuildPending = false;
  bool m_bStale = false;
};
