// The metadata panel's small dialogs on the offscreen platform over a real
// database: the name prompts split what is typed at the store's separator
// and refuse a part that is no thesaurus name, keeping the dialog open; the
// language list starts at the caller's language and gives the one chosen;
// the rename keeps OK off for an empty or unchanged name; the date and
// time chooser's presets set the picker, and with the date alone the time
// of day stays the value's; the language alternatives grid rebuilds an
// element's names from its rows, and without the element ends at once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/metabase/VXThesaurus.h"
#include "src/app/mdpanel/DlgMetapanelDateTimeSel.h"
#include "src/app/mdpanel/DlgMetapanelThes.h"
#include "src/app/tests/dialogs/TextInputTestSupport.h"
#include "src/app/tests/mdpanel/ContainerTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/SystemTimeOf.h"
#include "ui/DateTimeCtrls.h"
#include "ui/XTPPropertyGrid.h"

namespace {

std::string ThesDlgUtf8(const CString& text) { return plat::ToUtf8(text.GetString()); }

// The presets of the date and time chooser, as the program's file has them.
void ThesDlgShape(testsupport::ResourceFile& file) {
  // Set replaces the whole section, so the text already there is read first and the dialog added
  // at its end. The position of an entry is what the preset cases select by: 0 is Set, 1 Now, 2
  // Noon and 3 Midnight.
  file.Set("dialog_table",
           file.Section("dialog_table") +
               "<dialog resid=\"VXRMDLG_METABASE_DATETIMESELECTOR\"><listdata text=\"IDC_COMBO_TIME\">"
               "<ld listid=\"0\"><l xml:lang=\"x-default\">Set</l></ld><ld listid=\"1\"><l xml:lang=\"x-default\">Now</l></ld>"
               "<ld listid=\"2\"><l xml:lang=\"x-default\">Noon</l></ld>"
               "<ld listid=\"3\"><l xml:lang=\"x-default\">Midnight</l></ld></listdata></dialog>");
}

// The dialog that is up now, once its control exists.
CWnd* ThesDlgUp(int control) {
  // Null means the dialog is not up yet or another window is active. The pointer is looked up anew
  // in each step and not kept, since FromHandle may return a temporary wrapper.
  const HWND dialog = ::GetActiveWindow();
  return dialog && ::GetDlgItem(dialog, control) ? CWnd::FromHandle(dialog) : nullptr;
}

// A prompt that says whether its modal loop still runs.
template <class Dialog>
struct ThesDlgProbe : Dialog {
  using Dialog::Dialog;
  // Ending a dialog clears the state ContinueModal reads. Asked right after OK was pressed, inside
  // the loop, this tells an accepted answer from a refused one before DoModal returns.
  bool Running() const { return this->ContinueModal() != FALSE; }
};

// The codes in the order the resource manager lists them; the tests use positions 0 and 1 as the
// caller's language and another one.
std::vector<CString> ThesDlgLanguages() {
  std::vector<CString> codes;
  for (const SLangDef& language : CRKResManager::Instance()->SupportedLanguages()) codes.push_back(language.strCode);
  return codes;
}

}  // namespace

TEST(MetapanelThesDialogs, NamePromptsTakeOnlyValidPartsAndTheChosenLanguage) {
  if (!testsupport::InFreshProcess()) return;
  containertest::Program program(1, {}, ThesDlgShape);
  ASSERT_TRUE(program.ready);
  // The names are checked by the engine's thesaurus.
  program.Engine().CreateThesaurusForTesting();
  const std::vector<CString> languages = ThesDlgLanguages();
  // The cases choose entry 1 as well as entry 0, so one language would not be enough.
  ASSERT_GE(languages.size(), 2u);
  const CString separator = program.Engine().Metabase().SepChar();
  // The typed texts below are written with semicolons; with another separator they would be single
  // names and the cases would mean something else.
  ASSERT_EQ(ThesDlgUtf8(separator), ";");

  // One bad part refuses the whole text: in "a;b|c;d" the first and last names are valid and OK
  // still does not close. An empty part, as between the two semicolons of "a; b;;c", is no reason
  // to refuse.
  const struct Case {
    const char* name;
    bool synonyms;
    const char16_t* typed;
    size_t language;  // the entry chosen in the list
    bool closes;      // OK ends the dialog
  } cases[] = {
      {"three names around an empty part", false, u"a; b;;c", 1, true},
      {"a part with a bar", false, u"a;b|c;d", 0, false},
      {"a part with a backslash", true, u"x\\y", 0, false},
      {"two synonyms", true, u"Lutetia ; Paname", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CDlgMetapanelThesText> dialog;
    // Running belongs to the probe and not to the common base class the dialog is held by, so each
    // branch keeps its typed pointer in this function. The pointer is good as long as the dialog,
    // which is declared first and so destroyed last.
    std::function<bool()> running;
    if (c.synonyms) {
      auto* synonyms = new ThesDlgProbe<CDlgMetapanelThesSynAdd>(&program.Engine(), languages[0], &program.framed.frame);
      running = [synonyms] { return synonyms->Running(); };
      dialog.reset(synonyms);
    } else {
      auto* names = new ThesDlgProbe<CDlgMetapanelThesAdd>(&program.Engine(), languages[0], &program.framed.frame);
      running = [names] { return names->Running(); };
      dialog.reset(names);
    }
    testsupport::ModalScript script;
    bool stayed = false, focused = false;
    CString shownLanguage;
    script.step = [&] {
      CWnd* up = ThesDlgUp(CDlgMetapanelThesText::kIDLanguage);
      if (!up) return false;
      CComboBox* list = static_cast<CComboBox*>(up->GetDlgItem(CDlgMetapanelThesText::kIDLanguage));
      // Read before the selection changes, so it is the language the list opened with.
      list->GetLBText(list->GetCurSel(), shownLanguage);
      list->SetCurSel(static_cast<int>(c.language));
      textinputtest::Type(*up, c.typed);
      textinputtest::Press(*up, IDOK);
      // A loop that still runs after OK means the text was refused. The focus is read at once, and
      // then Cancel is pressed, without which DoModal would not return.
      if (running()) {
        stayed = true;
        focused = ::GetFocus() == ::GetDlgItem(up->m_hWnd, CDlgRKTextinput::kIDEdit);
        textinputtest::Press(*up, IDCANCEL);
      }
      return true;
    };
    script.Start();
    const INT_PTR answer = dialog->DoModal();
    EXPECT_EQ(ThesDlgUtf8(shownLanguage), ThesDlgUtf8(languages[0]));
    // For a refused text the answer is that of the script's own Cancel.
    EXPECT_EQ(answer, c.closes ? IDOK : IDCANCEL);
    EXPECT_EQ(stayed, !c.closes);
    if (!c.closes) {
      EXPECT_TRUE(focused) << "the edit takes the focus back";
      continue;
    }
    // The text comes back whole, with its separators and spaces: "Lutetia ; Paname" is returned as
    // typed, not as two names.
    EXPECT_EQ(dialog->GetText(), CString(c.typed));
    EXPECT_EQ(ThesDlgUtf8(dialog->GetLanguage()), ThesDlgUtf8(languages[c.language]));
  }
}

// OK is off for exactly the old name and for no name. The comparison heeds case and does not trim,
// so "paris" and "Paris " both count as new names for "Paris".
TEST(MetapanelThesDialogs, RenameEnablesOKOnlyForANewName) {
  if (!testsupport::InFreshProcess()) return;
  containertest::Program program(1, {}, ThesDlgShape);
  ASSERT_TRUE(program.ready);
  const struct Case {
    const char16_t* typed;
    bool ok;
  } cases[] = {{u"Paris", false}, {u"", false}, {u"paris", true}, {u"Paris ", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.typed));
    CDlgMetapanelThesRename dialog(&program.Engine(), VXLangString(u"en", u"Paris"), &program.framed.frame);
    testsupport::ModalScript script;
    textinputtest::Seen seen;
    script.step = [&] {
      CWnd* up = ThesDlgUp(CDlgRKTextinput::kIDEdit);
      if (!up) return false;
      // The dialog has to end either way: with IDOK where OK was enabled, and with IDCANCEL where
      // it was not.
      textinputtest::Answer(*up, c.typed, &seen);
      return true;
    };
    script.Start();
    EXPECT_EQ(dialog.DoModal(), c.ok ? IDOK : IDCANCEL);
    EXPECT_EQ(ThesDlgUtf8(CString(seen.opened.c_str())), "Paris");
    EXPECT_EQ(seen.okEnabled, c.ok);
    if (c.ok) EXPECT_EQ(dialog.GetText(), CString(c.typed));
  }
}

TEST(MetapanelThesDialogs, TimePresetsSetThePickerAndTheDateAloneKeepsTheTime) {
  if (!testsupport::InFreshProcess()) return;
  containertest::Program program(1, {}, ThesDlgShape);
  ASSERT_TRUE(program.ready);
  // Each case starts from 2024-05-01 10:30:15, and only the part named by the mode may change.
  // Picking 15 June with the date alone gives 2024-06-15 10:30:15; noon with the time alone gives
  // 2024-05-01 12:00:00, with the seconds cleared too.
  const struct Case {
    const char* name;
    unsigned mode;
    int preset;  // -1: none chosen
    bool pickDay;
    const char* result;
  } cases[] = {
      {"the date alone keeps the time", CDlgMetapanelDateTimeSel::eModeDate, -1, true, "2024-06-15 10:30:15"},
      {"noon", CDlgMetapanelDateTimeSel::eModeTime, 2, false, "2024-05-01 12:00:00"},
      {"midnight", CDlgMetapanelDateTimeSel::eModeTime, 3, false, "2024-05-01 00:00:00"},
      {"the first entry says nothing", CDlgMetapanelDateTimeSel::eModeTime, 0, false, "2024-05-01 10:30:15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDlgMetapanelDateTimeSel dialog(c.mode, &program.framed.frame);
    dialog.m_value.SetDateTime(2024, 5, 1, 10, 30, 15);
    testsupport::ModalScript script;
    bool presetsEnabled = false, pickerEnabled = false;
    int presetCount = 0;
    script.step = [&] {
      // The presets exist in both modes and are merely disabled for the date alone, so they can
      // serve to recognise the dialog in every case.
      CWnd* up = ThesDlgUp(CDlgMetapanelDateTimeSel::kIDPresets);
      if (!up) return false;
      const HWND presets = ::GetDlgItem(up->m_hWnd, CDlgMetapanelDateTimeSel::kIDPresets);
      presetsEnabled = ::IsWindowEnabled(presets);
      pickerEnabled = ::IsWindowEnabled(::GetDlgItem(up->m_hWnd, CDlgMetapanelDateTimeSel::kIDTime));
      // The list is filled whatever the mode, so four entries are expected even while it is
      // disabled.
      presetCount = static_cast<int>(::SendMessageW(presets, CB_GETCOUNT, 0, 0));
      if (c.pickDay) {
        const SYSTEMTIME day = testsupport::SystemTimeOf(2024, 6, 15);
        ::SendMessageW(::GetDlgItem(up->m_hWnd, CDlgMetapanelDateTimeSel::kIDCalendar), MCM_SETCURSEL, 0,
                       reinterpret_cast<LPARAM>(&day));
      }
      if (c.preset >= 0) {
        ::SendMessageW(presets, CB_SETCURSEL, static_cast<WPARAM>(c.preset), 0);
        // CB_SETCURSEL does not notify the parent, so the selection change a user's choice would
        // cause is sent by hand; without it the picker would keep its time.
        up->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgMetapanelDateTimeSel::kIDPresets, CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(presets));
      }
      textinputtest::Press(*up, IDOK);
      return true;
    };
    script.Start();
    ASSERT_EQ(dialog.DoModal(), IDOK);
    const bool time = (c.mode & CDlgMetapanelDateTimeSel::eModeTime) != 0;
    EXPECT_EQ(presetsEnabled, time);
    EXPECT_EQ(pickerEnabled, time);
    EXPECT_EQ(presetCount, 4);
    EXPECT_EQ(ThesDlgUtf8(dialog.m_value.Format(u"%Y-%m-%d %H:%M:%S")), c.result);
  }
}

TEST(MetapanelThesDialogs, LanguageRowsRebuildTheNamesAndAMissingElementEndsAtOnce) {
  if (!testsupport::InFreshProcess()) return;
  containertest::Program program(1, {}, ThesDlgShape);
  ASSERT_TRUE(program.ready);
  const std::vector<CString> languages = ThesDlgLanguages();
  ASSERT_GE(languages.size(), 2u);
  // The dialogs below edit this thesaurus, which the test owns, and the result is read back from
  // it.
  VXThesaurus working(&program.Engine());
  VXThesaurus::STEntry entry;
  entry.ID = VXThesaurus::VIRTUAL_KEYWORDS;
  VXThesaurus::SElement city;
  city.ID = city.Key = u"CITY";
  // The first language's name in upper case: rows match languages ignoring case.
  CString upper = languages[0];
  upper.MakeUpper();
  city.Names.emplace_back(upper, u"City", u"a town");
  city.Names.emplace_back(languages[1], u"Stadt", u"");
  // No row stands for this language, so the name is not shown, and rebuilding from the rows drops
  // it: it appears in neither expected list.
  city.Names.emplace_back(u"xx", u"Urbs", u"");
  entry.Elements.push_back(city);
  ASSERT_EQ(working.AddEntry(entry), VXThesaurus::Ok);

  // The cases share one thesaurus, so their order matters. The first clears the second language's
  // row and leaves only City; the second then finds that row empty and adds Ville. The expected
  // codes are spelled as the file has them, although the first name was stored under the
  // upper-case code.
  const struct Case {
    const char* name;
    const char16_t* elemID;
    const char16_t* first;   // the first row's new value (null: kept)
    const char16_t* second;  // the second row's
    INT_PTR answer;
    std::vector<std::string> names;  // "language=text" afterwards
  } cases[] = {
      {"a cleared row removes its name", u"CITY", nullptr, u"", IDOK, {ThesDlgUtf8(languages[0]) + "=City"}},
      {"a filled row adds one", u"CITY", u"Town", u"Ville", IDOK,
       {ThesDlgUtf8(languages[0]) + "=Town", ThesDlgUtf8(languages[1]) + "=Ville"}},
      {"no element", u"GONE", nullptr, nullptr, IDCANCEL, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDlgMetapanelThesEditLangAlt dialog(&working, c.elemID, &program.framed.frame);
    testsupport::ModalScript script;
    std::vector<std::string> shown;
    script.step = [&] {
      CWnd* up = ThesDlgUp(CDlgMetapanelThesEditLangAlt::kIDGrid);
      // The window alone is not enough: the rows are reached through the grid object, which has to
      // exist as well.
      if (!up || !dialog.GetGrid()) return false;
      CXTPPropertyGridItems* rows = dialog.GetGrid()->GetCategories()->GetAt(0)->GetChilds();
      // All rows are recorded before any is changed, so the list shows what the dialog read from
      // the element.
      for (int i = 0; i < rows->GetCount(); ++i)
        shown.push_back(ThesDlgUtf8(rows->GetAt(i)->GetCaption()) + "=" + ThesDlgUtf8(rows->GetAt(i)->GetValue()));
      // Null leaves a row alone, while an empty string is a real value that clears it.
      if (c.first) rows->GetAt(0)->SetValue(c.first);
      if (c.second) rows->GetAt(1)->SetValue(c.second);
      textinputtest::Press(*up, IDOK);
      return true;
    };
    // With the element missing, DoModal returns without a dialog to answer, so the script is not
    // started.
    if (c.answer == IDOK) script.Start();
    EXPECT_EQ(dialog.DoModal(), c.answer);
    if (c.answer != IDOK) continue;
    // One row per language of the file, in its order.
    ASSERT_EQ(shown.size(), languages.size());
    // Each recorded string is the caption, an equals sign and the value; only the start is
    // compared, as the caption may go on after the language code.
    EXPECT_EQ(shown[0].substr(0, languages[0].GetLength()), ThesDlgUtf8(languages[0]));
    VXThesaurus::SElement* element = nullptr;
    // The element is fetched again after the dialog, so the names are those now stored in the
    // thesaurus.
    ASSERT_TRUE(working.GetElem(u"CITY", element));
    std::vector<std::string> names;
    for (const VXThesaurus::SValue& name : element->Names)
      names.push_back(ThesDlgUtf8(name.LangID()) + "=" + ThesDlgUtf8(name.Value()));
    // The whole lists are compared, so an extra name, a missing one or another order fails.
    EXPECT_EQ(names, c.names);
  }
}
