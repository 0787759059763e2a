// The protected files: COrvidaApp::ShowProtectedFiles and the
// file-protection password (RKFileProtection.h).
#include "base/RKException.h"
#include "base/RKPasswordHash.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/RKFileProtection.h"
#include "src/app/settings/AppSettings.h"
#include "win32/MessageDigest.h"

namespace {

// As many rounds as the web users' passwords get.
constexpr unsigned int kProtectionIterations = 600000;

COrvidaApp* ProtectionApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

VXProperty* ProtectionSetting() {
  COrvidaApp* app = ProtectionApp();
  CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  return settings ? settings->VXPGetProperty(CAppSettings::ePrefProtectionPassword) : nullptr;
}

void ProtectionLogError(const char16_t* text, int line) {
  COrvidaApp* app = ProtectionApp();
  if (CTZLLogfile* log = app ? app->GetLog() : nullptr) log->AddError(text, line, RK_SOURCE_FILE);
}

// A clear text of an earlier version, compared in a time that tells
// nothing of where a guess went wrong.
bool ProtectionClearTextMatches(const CString& stored, const CString& typed) {
  return stored.GetLength() == typed.GetLength() &&
         plat::ConstantTimeEqual(stored.GetString(), typed.GetString(),
                                 static_cast<size_t>(stored.GetLength()) * sizeof(char16_t));
}

}  // namespace

bool RKSetFileProtectionPassword(const CString& strPassword) {
  VXProperty* setting = ProtectionSetting();
  if (!setting) return false;
  const CString stored = strPassword.IsEmpty() ? CString() : RKHashPassword(strPassword, kProtectionIterations);
  if (!strPassword.IsEmpty() && stored.IsEmpty()) {
    ProtectionLogError(u"The file-protection password could not be hashed; it is left as it was.", __LINE__);
    return false;
  }
  setting->SetString(stored);
  ProtectionApp()->GetAppSettings()->Save();
  return true;
}

bool RKCheckFileProtectionPassword(const CString& strTyped) {
  const VXProperty* setting = ProtectionSetting();
  if (!setting) return false;
  const CString stored = setting->GetString();
  if (stored.IsEmpty()) return true;
  if (RKIsPasswordHash(stored)) return RKCheckPasswordHash(strTyped, stored);
  if (!ProtectionClearTextMatches(stored, strTyped)) return false;
  RKSetFileProtectionPassword(strTyped);
  return true;
}

void COrvidaApp::ShowProtectedFiles(bool bShow) {
  m_log->AddFormat(u"COrvidaApp::ShowProtectedFiles(%s)", 4, __LINE__, RK_SOURCE_FILE, bShow ? u"true" : u"false");
  const VXProperty* setting = ProtectionSetting();
  if (bShow && !m_bProtectedFilesShown && setting && !setting->GetString().IsEmpty()) {
    // The password prompt (a text-input dialog in password mode, asked
    // again after a beep until the typed text passes
    // RKCheckFileProtectionPassword or the user cancels) comes with the
    // program's dialogs; until then a password keeps the files hidden.
    m_log->AddWarning(u"Protected files stay hidden: no password prompt is available", 1, __LINE__, RK_SOURCE_FILE);
    return;
  }
  m_bProtectedFilesShown = bShow;
  DispatchAppEvent(SAppEvent(eAppEventProtectedFiles, 0, 0), false);
}
