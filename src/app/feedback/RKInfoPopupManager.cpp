// CRKInfoPopupManager: the switches, the once-list and the open popup of
// the info popups.
#include "src/app/feedback/RKInfoPopupManager.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/panes/RKInfoPopup.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/WinUser.h"

namespace {

constexpr UINT kInfoPopupDefaultSeconds = 3;

COrvidaApp* InfoPopupApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// The setting holds seconds and the result is in milliseconds: the default of 3 becomes 3000. The
// default also serves when the application or its settings are missing.
UINT InfoPopupConfiguredTime() {
  COrvidaApp* app = InfoPopupApp();
  CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* seconds = settings ? settings->VXPGetProperty(CAppSettings::ePrefInfoPopupShowTime) : nullptr;
  return (seconds ? static_cast<UINT>(seconds->GetInt()) : kInfoPopupDefaultSeconds) * 1000;
}

}  // namespace

// Reading, switching off and deleting all build the name here, so they meet the same setting. The
// key "search" gives "vxssipm_search".
CString RKInfoPopupSettingKey(const CString& strKey) {
  CString key;
  key.Format(u"%s%s", u"vxssipm_", strKey.GetString());
  return key;
}

CRKInfoPopupManager::CRKInfoPopupManager() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  // An absent value answers each default; a stored one answers itself twice.
  if (store->GetBoolU(kEnabledKey, true) != store->GetBoolU(kEnabledKey, false)) store->SetBoolU(kEnabledKey, true);
}

CRKInfoPopupManager::~CRKInfoPopupManager() { ClosePopup(); }

void CRKInfoPopupManager::ClosePopup() {
  // SendMessageW returns only after the close has been handled, so the old window has had its
  // WM_CLOSE before ShowPopup makes the next one.
  if (m_hWndPopup && ::IsWindow(m_hWndPopup)) ::SendMessageW(m_hWndPopup, WM_CLOSE, 0, 0);
  m_hWndPopup = nullptr;
  m_strOpenKey.Empty();
}

bool CRKInfoPopupManager::IsPopupEnabled(const CString& strKey) const {
  return VXSettingsStore::Instance()->GetBoolU(RKInfoPopupSettingKey(strKey), true);
}

bool CRKInfoPopupManager::ShowPopup(CPoint pt, const CString& strText, const CString& strKey, LPCWSTR lpszResID,
                                    bool bOnce, bool bCheckBox, UINT nDisplayTime) {
  // Runs before the checks: an open popup goes away even when the new one is then refused.
  ClosePopup();
  if (!VXSettingsStore::Instance()->GetBoolU(kEnabledKey, true) || !IsPopupEnabled(strKey)) return false;
  // Showings without bOnce are marked too, so a key shown that way earlier in the run is refused
  // when it later comes with bOnce set.
  if (WasShown(strKey) && bOnce) return false;
  // Marked before the window is made: a popup whose window fails is logged, still counts as shown
  // and still returns true.
  MarkShown(strKey);
  m_nLastDisplayTime = nDisplayTime == 0 ? InfoPopupConfiguredTime() : nDisplayTime;
  m_hWndPopup = CRKInfoPopup::Show(AfxGetMainWnd(), strKey, lpszResID ? CString(lpszResID) : CString(), pt, strText,
                                   m_nLastDisplayTime, bCheckBox);
  if (m_hWndPopup) {
    m_strOpenKey = strKey;
  } else if (CTZLLogfile* log = InfoPopupApp() ? InfoPopupApp()->GetLog() : nullptr) {
    CString text;
    text.Format(u"CRKInfoPopupManager: the window of the info popup %s could not be made", strKey.GetString());
    log->AddInformal(text, 5, __LINE__, RK_SOURCE_FILE);
  }
  return true;
}

bool CRKInfoPopupManager::ShowPopupId(CPoint pt, LPCWSTR lpszResID, const CString& strKey, bool bOnce, bool bCheckBox,
                                      UINT nDisplayTime) {
  const CString text = CRKResManager::Instance()->GetString(lpszResID);
  return ShowPopup(pt, text, strKey, lpszResID, bOnce, bCheckBox, nDisplayTime);
}

void CRKInfoPopupManager::EnablePopup(const CString& strKey, bool bOn) {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (!bOn) {
    store->SetBoolU(RKInfoPopupSettingKey(strKey), false);
    return;
  }
  // An absent setting reads as on, so deleting the current user's value switches the popup on
  // again.
  store->Delete(RKInfoPopupSettingKey(strKey), nullptr, store->GetUserName());
  // Without this a "once" popup switched on again would stay hidden until the next program run.
  m_arrShown.erase(std::remove(m_arrShown.begin(), m_arrShown.end(), strKey), m_arrShown.end());
}

bool CRKInfoPopupManager::WasShown(const CString& strKey) const {
  return std::find(m_arrShown.begin(), m_arrShown.end(), strKey) != m_arrShown.end();
}

void CRKInfoPopupManager::MarkShown(const CString& strKey) {
  if (!WasShown(strKey)) m_arrShown.push_back(strKey);
}

LRESULT CRKInfoPopupManager::OnPopupMessage(WPARAM wParam, LPARAM lParam) {
  const auto* notify = reinterpret_cast<const CRKInfoPopup::SNotify*>(lParam);
  if (!notify) return 0;
  if (wParam == 1 && notify->bChecked) EnablePopup(notify->strKey, false);
  // The handles are compared so that a late message from an earlier popup does not wipe the record
  // of the one open now.
  if (wParam == 0 && notify->pPopup && notify->pPopup->GetSafeHwnd() == m_hWndPopup) {
    m_hWndPopup = nullptr;
    m_strOpenKey.Empty();
  }
  return 0;
}
