#pragma once
// CRKControlCheckListBox: the check list in the metadata panel's colours
// (those of its colour source, the container), with the program's hot keys
// before the list's own keys and type-ahead: letters and digits typed within
// a second of each other search for the first item after the first one
// whose text begins with them (wrapping round), a longer pause starts a new
// search. Each typed letter tells the owner LBN_SELCHANGE, found or not.
//
// Without a colour source the items are not drawn and the colours are the
// toolkit's. User-interface thread only; nothing here fails towards its
// caller.
#include <memory>

#include "src/app/mdpanel/RKCheckListBoxBase.h"
#include "win32/WinString.h"

class CRKControlContainerWnd;
class VXRMHotKeyManager;

class CRKControlCheckListBox : public CRKCheckListBoxBase {
 public:
  static constexpr ULONGLONG kTypeAheadPause = 1000;

  explicit CRKControlCheckListBox(CRKControlContainerWnd* pColorSource);
  ~CRKControlCheckListBox() override;

  void Init() override;
  COLORREF GetBackColor() override;
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  void EnableTypeAhead(bool bEnable) { m_bTypeAhead = bEnable; }
  bool IsTypeAheadEnabled() const { return m_bTypeAhead; }
  const CString& GetSearchText() const { return m_strSearch; }
  VXRMHotKeyManager* GetHotKeyManager() const { return m_pHotKeys.get(); }

 protected:
  HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);

 private:
  CString m_strSearch;
  CRKControlContainerWnd* m_pColorSource;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  bool m_bTypeAhead = true;
  ULONGLONG m_nLastChar = 0;

  DECLARE_MESSAGE_MAP()
};
