// The application object's spell checker: chosen from the dictionary folder
// for the spelling language, with the user's own dictionary, at start-up and
// whenever the settings change. The rest of COrvidaApp is in OrvidaApp.cpp.
#include <cmath>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "spell/VXHunspell.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "win32/OleDateTime.h"

namespace {

// The same key must go to IsInfoPopupEnabled and DisableInfoPopup, or the user's wish not to see
// the message again would have no effect.
constexpr char16_t kSpellingDictPopup[] = u"mainfrm.app.spelldict";
// A new version's first days stay quiet: its dictionaries may still come.
constexpr double kSpellingQuietDays = 3.0;

// The first dictionary of the language, else the first of its first two letters.
const VXHunspellDic* SpellingChooseDictionary(const std::vector<VXHunspellDic>& list, const CString& wanted) {
  // A full pass for the exact language comes first, so list order cannot let a relative win: with
  // en-US listed before en-GB, a wanted en-GB still gets en-GB, while en-AU falls through to the
  // second loop and gets en-US.
  for (const auto& dic : list)
    if (dic.m_language.CompareNoCase(wanted) == 0) return &dic;
  if (wanted.GetLength() < 2) return nullptr;
  for (const auto& dic : list)
    if (dic.m_language.GetLength() >= 2 && dic.m_language.Left(2).CompareNoCase(wanted.Left(2)) == 0) return &dic;
  return nullptr;
}

}  // namespace

// Falls back step by step: the text of the selected choice, then the setting's own text, then
// m_strLanguage, which also serves when there are no settings or no such property.
CString COrvidaApp::GetWantedSpellingLanguage() const {
  if (m_appSettings)
    if (const VXProperty* property = m_appSettings->VXPGetProperty(CAppSettings::ePrefSpellingLanguage)) {
      VXPropertySchema::SStringChoiceItem item;
      if (property->GetSelectedStringChoice(item) && !item.Text.IsEmpty()) return item.Text;
      // The default is the interface language, set as the value's text.
      if (!property->GetString().IsEmpty()) return property->GetString();
    }
  return m_strLanguage;
}

// Whatever the set-up throws ends here in the log, so a failing dictionary stops neither start-up
// nor a settings change.
void COrvidaApp::InitHunspell() {
  CTZLogfileMethodTracker tracker(m_log.get(), 1, u"COrvidaApp::InitHunspell", __LINE__, RK_SOURCE_FILE);
  try {
    SetUpHunspell();
  } catch (...) {
    m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}

void COrvidaApp::SetUpHunspell() {
  // True only for the call that creates the checker; it decides below between a first Open and a
  // SwitchDic on the existing object.
  const bool fresh = !m_hunspell;
  if (fresh) m_hunspell = std::make_unique<VXHunspell>(m_log.get());
  const CString wanted = GetWantedSpellingLanguage();
  // A settings change that leaves the language alone ends here, without parsing the folder or
  // loading again.
  if (!fresh && m_hunspell->GetCurrentDicLanguage() == wanted) return;
  const VXProperty* folder =
      m_appSettings ? m_appSettings->VXPGetProperty(CAppSettings::ePrefSpellingDicFolder) : nullptr;
  m_hunspell->ParseDicFolder(folder ? folder->GetString() : CString());
  const VXHunspellDic* chosen = SpellingChooseDictionary(m_hunspell->GetDictionaries(), wanted);
  if (chosen) {
    if (fresh)
      m_hunspell->Open(chosen->m_affFile, chosen->m_dicFile, nullptr);
    else
      m_hunspell->SwitchDic(*chosen, nullptr);
  }
  // IsReady alone would not do: after a change to a language without a dictionary, the checker may
  // still be ready with the earlier one.
  if (chosen && m_hunspell->IsReady()) {
    m_log->AddFormat(u"Spelling: Loaded dictionary from '%s'", 2, __LINE__, RK_SOURCE_FILE,
                     m_hunspell->GetLoadedDicPath());
    OpenUserDictionary();
    return;
  }
  m_log->AddFormat(u"Spelling: Cannot find a dictionary for language '%s' or failed to load.", 2, __LINE__,
                   RK_SOURCE_FILE, wanted);
  TellNoSpellingDictionary();
}

void COrvidaApp::OpenUserDictionary() {
  VXProperty* setting = m_appSettings ? m_appSettings->VXPGetProperty(CAppSettings::ePrefSpellingUserDic) : nullptr;
  CString file = setting ? setting->GetString() : CString();
  if (file.IsEmpty()) {
    file = GetUserAppDataFolder() + u"dictionaries\\user.dic";
    // The default path is written back to the setting, so the next call reads it from there.
    if (setting) setting->SetString(file);
  }
  if (VXFileSystem::FileExistsStatic(file)) {
    m_log->AddFormat(u"Spelling: Loading user dictionary from '%s'", 2, __LINE__, RK_SOURCE_FILE, file);
    m_hunspell->LoadCustomDictionary(file, nullptr);
    return;
  }
  // The folder is made first, since the new file needs it to exist.
  VXFileSystem::CreateDirectoryW(VXFileSystem::GetPathFromFileName(file));
  m_log->AddFormat(u"Spelling: Creating user dictionary as '%s'", 2, __LINE__, RK_SOURCE_FILE, file);
  m_hunspell->CreateCustomDictionary(file, nullptr);
}

void COrvidaApp::TellNoSpellingDictionary() {
  CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (!frame || !frame->GetSafeHwnd()) return;
  const COleDateTime firstRun = VXSettingsStore::Instance()->GetDateTimeUM(u"app.firstrunver");
  if (firstRun.GetStatus() != COleDateTime::valid) return;
  const COleDateTimeSpan since = COleDateTime::GetCurrentTime() - firstRun;
  // The absolute value lets a clock that was set back count too: 2.5 days stay quiet, exactly 3.0
  // still do, and both 4 and -4 go on to the message.
  if (since.GetStatus() != COleDateTimeSpan::valid || std::fabs(since.GetTotalDays()) <= kSpellingQuietDays) return;
  if (!frame->IsInfoPopupEnabled(kSpellingDictPopup)) return;
  CRKTaskDialogParams params;
  params.m_dwFlags = CRKTaskDialogParams::kVerification;
  m_resManager->ShowTaskDialog(u"VXR_MSG_NO_SPELL_DICT", frame, CRKResManager::kButtonOK, &params);
  // State 1 means the user ticked the message's check box.
  if (params.m_nVerificationState == 1) frame->DisableInfoPopup(kSpellingDictPopup);
}

// Reports success even without a dictionary, as spelling is optional to the start.
bool COrvidaApp::StartSpellChecker() {
  InitHunspell();
  return true;
}
