#pragma once
// CRKScriptManagerInfoWnd: the info pane's window of the scripts panel, a
// small markup page with the selected script's name, author (in bold) and
// copyright, and its description; the application and database entries
// show only name and description. Every text is escaped into the page, the
// font sizes follow the screen's resolution and the colour the panel text
// colour (1010) on the panel background (1000). The page is built again for
// a new width, keeping the scroll position, and also when another script is
// shown; after Clear the window stays empty until the next SetScript.
//
// GUI thread only; the window owns its page. Error rule: a page that does
// not parse leaves the window empty; nothing throws.
#include "gdi/XTPMarkup.h"
#include "src/app/scripting/RKScriptManager.h"
#include "ui/AfxWin.h"

class CRKScriptManagerInfoWnd : public CWnd, public CXTPMarkupContext {
 public:
  static constexpr int kContextID = 253755952;
  static constexpr const char16_t* kScrollViewerName = u"scrollview";

  CRKScriptManagerInfoWnd() = default;
  ~CRKScriptManagerInfoWnd() override;

  void SetScript(const CRKScriptManager::SScriptInfo& record);
  void Clear();

  bool IsShown() const { return m_bShown; }
  const CString& GetPageText() const { return m_strPage; }
  CXTPMarkupUIElement* GetPage() const { return m_pPage; }
  // The page's scroll viewer, or null.
  CXTPMarkupScrollViewer* GetScrollViewer() const;

 protected:
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnDestroy();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  DECLARE_MESSAGE_MAP()

 private:
  CString BuildPage(const CRKScriptManager::SScriptInfo& record);
  void ReleasePage();

  CRKScriptManager::SScriptInfo m_record;
  CString m_strPage;
  CXTPMarkupUIElement* m_pPage = nullptr;
  bool m_bShown = false;
};
