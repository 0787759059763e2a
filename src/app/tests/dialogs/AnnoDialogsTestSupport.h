#pragma once
// The annotation dialogs and the face detection dialog on the offscreen
// platform with the program's own resource file, a settings file of the
// test's own (its per-database store on the same connection) and a real
// catalogue lent to the program as its engine. The catalogue's thesaurus
// holds a person tree two levels deep under "Persons" and a root whose
// name holds the option's separator:
//   Persons: Japan (Japan|Lantern), Oslo, and one element named in German only
//   A;B: Antwerp
// with engine option 251 "Persons;\"A;B\"".
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/metabase/VXThesaurus.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/dialogs/ScriptsDialogTestSupport.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "testsupport/Watchdog.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace annodlgtest {

inline std::string Utf8(const CString& text) { return plat::ToUtf8(text.view()); }

inline std::vector<std::string> Utf8(const std::vector<CString>& texts) {
  std::vector<std::string> out;
  for (const CString& text : texts) out.push_back(Utf8(text));
  return out;
}

// The lines of a list box of the dialog, in its order.
inline std::vector<std::string> Lines(CWnd& dialog, int id) {
  std::vector<std::string> lines;
  const HWND list = ::GetDlgItem(dialog.m_hWnd, id);
  const int count = list ? static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0)) : 0;
  for (int i = 0; i < count; ++i) {
    std::u16string text(static_cast<size_t>(::SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)), u'\0');
    ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    lines.push_back(plat::ToUtf8(text));
  }
  return lines;
}

// A line chosen as a click chooses it: the selection, then the list's notice.
inline void Choose(CWnd& dialog, int id, int line, bool doubleClick) {
  const HWND list = ::GetDlgItem(dialog.m_hWnd, id);
  ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  if (doubleClick) dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
}

// A step that lets the dialog's loop take one round first (what a command
// ended, or a message posted, is then done) and then runs; a dialog that
// ended meanwhile never runs it.
inline std::function<bool()> AfterARound(std::function<void()> then) {
  auto waited = std::make_shared<bool>(false);
  return [then = std::move(then), waited] {
    if (!*waited) return !(*waited = true);
    then();
    return true;
  };
}

inline bool TimerArmed(CWnd& window, UINT_PTR id) {
  plat::ui::WindowTimerStateForTesting state;
  return window.GetSafeHwnd() && plat::ui::WindowTimerForTesting(window.m_hWnd, id, &state);
}

class AnnoDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Once a process, whichever dialog's tests come first.
    static const bool gui = plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_dialogs_tests");
    ASSERT_TRUE(gui);
    ASSERT_TRUE(Store().Open(folder_.Win(u"settings.vxs").c_str(), true, u"settings", true));
    Store().SetUserName(u"ann");
    VXSettingsStore::DBIDInstance()->Attach(Store().GetConnection(), u"settings");
    VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
    const std::string resources =
        testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml";
    language_ = CRKResManager::Instance()->GetLanguage();
    CRKResManager::Instance()->SetLanguage(u"en");
    CString error;
    ASSERT_TRUE(
        CRKResManager::Instance()->Load(CString(plat::ToWindowsPath(resources).value_or(u"").c_str()), error, false))
        << Utf8(error);
    app_.SetFirstRunForTesting(false);
    engine_ = apptest::OpenTestCatalogue(&log_, &files_, folder_, u"anno", false);
    ASSERT_TRUE(engine_);
    ASSERT_NO_FATAL_FAILURE(MakePersons());
    app_.LendEngineForTesting(engine_.get());
  }
  void TearDown() override {
    app_.LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
    engine_.reset();
    CRKResManager::Instance()->SetLanguage(language_);
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
    Store().Close();
  }

  void MakePersons() {
    VXThesaurus& thesaurus = *engine_->Thesaurus();
    const CString keywords(VXThesaurus::VIRTUAL_KEYWORDS);
    for (const char16_t* path : {u"Persons|Japan|Lantern", u"Persons|Oslo", u"A;B|Antwerp"})
      ASSERT_EQ(thesaurus.AddElemFromPath(keywords, path, u"|", u"en", 0), VXThesaurus::Ok) << plat::ToUtf8(path);
    VXThesaurus::SElement* persons = nullptr;
    ASSERT_TRUE(thesaurus.GetElemFromPath(keywords, u"Persons", persons, u"|", true, true) && persons);
    VXThesaurus::SElement german;
    german.Names.emplace_back(u"de", u"Niemand", u"");
    const CString parent = persons->ID;
    ASSERT_EQ(thesaurus.AddElem(keywords, parent, true, german, 0), VXThesaurus::Ok);
    engine_->VXPGetProperty(CRKAnnoManager::eOptKeywordBasePaths)->SetString(u"Persons;\"A;B\"");
  }

  // Runs the dialog with the steps after it is up; the dialog's answer.
  static INT_PTR Run(CDialog& dialog, std::vector<std::function<bool()>> steps, bool* allDone = nullptr) {
    scriptsdlgtest::Steps script;
    script.steps = std::move(steps);
    script.steps.insert(script.steps.begin(), [&dialog] { return scriptsdlgtest::IsUp(&dialog); });
    script.Start();
    testsupport::Watchdog watchdog("the annotation dialogs", 120);
    const INT_PTR result = dialog.DoModal();
    if (allDone) *allDone = script.Done();
    script.DestroyWindow();
    return result;
  }

  static VXSettingsStore& Store() { return *VXSettingsStore::Instance(); }

  testsupport::TestFolder folder_;
  COrvidaApp app_;
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  CString language_;
};

}  // namespace annodlgtest
