#pragma once
// CRKInfoPopupManager: the info popups, short hints that explain a feature
// the first time it is used. "infopopup.enabled" (per user) switches them
// all; "vxssipm_" and a popup's key (per user, absent = on) switches one.
// A popup marked "once" is shown once per program run; the keys shown in
// this run are kept here. At most one info popup is open at a time.
//
// The popup's window is CRKInfoPopup, with the main window as its
// listener: the main window hands "CRKInfoPopupMsg" to OnPopupMessage, so
// that a checked "don't show again" turns the popup off for good and the
// manager forgets a popup that went by itself.
//
// The user-interface thread only. Error rule: settings that cannot be read
// count as their defaults; nothing throws.
#include <vector>

#include "win32/Geometry.h"
#include "win32/Message.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

// "vxssipm_" followed by the key: the setting that switches one info popup.
CString RKInfoPopupSettingKey(const CString& strKey);

class CRKInfoPopupManager {
 public:
  static constexpr const char16_t* kEnabledKey = u"infopopup.enabled";

  // Makes "infopopup.enabled" (true) when it does not exist.
  CRKInfoPopupManager();
  // Closes the open popup.
  virtual ~CRKInfoPopupManager();
  CRKInfoPopupManager(const CRKInfoPopupManager&) = delete;
  CRKInfoPopupManager& operator=(const CRKInfoPopupManager&) = delete;

  // Closes the open popup, then shows this one unless the popups or this
  // one are switched off, or it was shown in this run already and bOnce is
  // set. A display time of 0 is "app.ui.infopopup.showtime" seconds. True
  // when the popup passed these checks (and is marked shown).
  bool ShowPopup(CPoint pt, const CString& strText, const CString& strKey, LPCWSTR lpszResID, bool bOnce,
                 bool bCheckBox, UINT nDisplayTime);
  // The same with the resource string of the id as its text.
  bool ShowPopupId(CPoint pt, LPCWSTR lpszResID, const CString& strKey, bool bOnce, bool bCheckBox,
                   UINT nDisplayTime);
  // On: deletes the popup's own setting and forgets that it was shown;
  // off: sets the setting to false.
  void EnablePopup(const CString& strKey, bool bOn);
  bool IsPopupEnabled(const CString& strKey) const;
  bool WasShown(const CString& strKey) const;
  void MarkShown(const CString& strKey);
  // Forgets every popup shown in this run.
  void ForgetShown() { m_arrShown.clear(); }
  void ClosePopup();
  // "CRKInfoPopupMsg" as the listener receives it: WPARAM 1 with the check
  // box checked switches the popup's key off; WPARAM 0 forgets the open
  // popup when it is the one going. Always 0.
  LRESULT OnPopupMessage(WPARAM wParam, LPARAM lParam);
  HWND GetOpenPopup() const { return m_hWndPopup; }

  const CString& GetOpenKey() const { return m_strOpenKey; }
  // The display time the last popup passed the checks with, in ms.
  UINT GetLastDisplayTime() const { return m_nLastDisplayTime; }

 private:
  std::vector<CString> m_arrShown;
  CString m_strOpenKey;
  HWND m_hWndPopup = nullptr;
  UINT m_nLastDisplayTime = 0;
};
