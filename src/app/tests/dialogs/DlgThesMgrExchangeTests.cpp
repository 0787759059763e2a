// The thesaurus' exchange dialogs from their templates with the program's
// resource file on the offscreen platform, over a real catalogue, driven
// inside their modal loops:
// - the text dialogs list every entry under its name in the store's
//   language, else its first name, else nothing, and hand out the chosen
//   entry's name; the languages are the thesaurus' own, else the resource
//   manager's codes, the store's language chosen; OK needs an entry; the
//   import dialog opens at replace with both boxes checked and its choices
//   give the flag word, as one table;
// - the user file dialog, with a resource file of three IPTC fields: a good
//   file leaves only its fields, checked, and OK one record per field whose
//   tag is known (an unknown tag logged); a file that does not parse, is
//   missing or is too large to be one leaves all fields unchecked and OK off
//   until one is checked, and a field without a list gives no record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXThesaurus.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgThesMgrExportText.h"
#include "src/app/dialogs/DlgThesMgrImportRKIPTCUSR.h"
#include "src/app/dialogs/DlgThesMgrImportText.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/EnglishResources.h"
#include "src/app/tests/dialogs/AnnoDialogsTestSupport.h"
#include "src/app/tests/dialogs/ScriptsDialogTestSupport.h"
#include "testsupport/FileBytes.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "testsupport/Watchdog.h"
#include "ui/AfxCtrls.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

typedef std::vector<std::string> ThesXStrings;

std::string ThesXUtf8(const CString& text) { return plat::ToUtf8(text.view()); }

ThesXStrings ThesXLines(CWnd& dialog, int id) { return annodlgtest::Lines(dialog, id); }

// Reads the items with window messages, in the combo's own order. A missing control counts as zero
// items, so the result is an empty vector and a comparison fails instead of the test crashing.
ThesXStrings ThesXComboItems(CWnd& dialog, int id) {
  ThesXStrings items;
  const HWND combo = ::GetDlgItem(dialog.m_hWnd, id);
  const int count = combo ? static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0)) : 0;
  for (int i = 0; i < count; ++i) {
    // The length leaves out the terminating null, which CB_GETLBTEXT also writes; it lands on the
    // null that std::u16string keeps behind its last character, so the string needs no extra room.
    std::u16string text(static_cast<size_t>(::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0)), u'\0');
    ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    items.push_back(plat::ToUtf8(text));
  }
  return items;
}

// With nothing chosen this is CB_ERR, -1, the same value ThesXIndexOf gives for an absent item. A
// test that compares the two must first make sure that the item exists.
int ThesXComboSel(CWnd& dialog, int id) { return static_cast<int>(dialog.SendDlgItemMessageW(id, CB_GETCURSEL, 0, 0)); }

// Null when the control is missing or is not a check list box. Both callers test for that.
CCheckListBox* ThesXCheckList(CWnd& dialog) {
  return dynamic_cast<CCheckListBox*>(dialog.GetDlgItem(CDlgThesMgrImportRKIPTCUSR::kIDEntries));
}

// One BST_ value per line, top to bottom. Without a list the vector is empty, which differs from
// the expected states of a filled list.
std::vector<int> ThesXChecks(CWnd& dialog) {
  std::vector<int> checks;
  CCheckListBox* list = ThesXCheckList(dialog);
  for (int i = 0; list && i < list->GetCount(); ++i) checks.push_back(list->GetCheck(i));
  return checks;
}

std::string ThesXReadFile(const std::string& path) { return testsupport::FileBytes(path); }

// The three IPTC fields of the user file tests: two tags the test's
// catalogue learns, and one it never knows.
constexpr const char* kThesXKeywordsKey = "IPTC::ApplicationRecord\\25\\Keywords";
// A key joins with backslashes the three parts that UserFileImportDialog::SetUp hands to AddTag
// one by one: here the group IPTC::ApplicationRecord, the number 20 and the name
// SupplementalCategories.
constexpr const char* kThesXCategoriesKey = "IPTC::ApplicationRecord\\20\\SupplementalCategories";
constexpr const char* kThesXUnknownKey = "IPTC::ApplicationRecord\\7\\Nothing";

// What a text dialog showed as it opened and what OK handed out.
struct ThesXTextSeen {
  ThesXStrings languages;
  int languageSel = -1;
  std::string places, people, bare;
  // Neither a line nor LB_ERR (-1), so a value that was never read can't pass for an empty
  // selection.
  int firstSel = -2;
  // Each flag starts at the opposite of what the test expects, so a step that never ran shows up
  // as a failure.
  bool okWithEntry = false, okWithout = true, stayedWithout = false;
};

// Gives each test a temporary folder, the loaded resources, a program log and an open catalogue,
// with helpers that run a dialog's modal loop and read its controls from inside.
// UserFileImportDialog builds on it with other resources, so changes to the order of setup here
// affect both sets of tests.
class ThesaurusExchangeDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, so the offscreen GUI is started at most once in the process, and not at all when
    // this thread is already the GUI thread. Later tests, those of the derived fixture included,
    // reuse the result.
    static const bool gui = plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_dialogs_tests");
    ASSERT_TRUE(gui);
    ASSERT_TRUE(resources_->Loaded()) << resources_->Error();
    ASSERT_TRUE(app_.GetLog()->Open(folder_.Win(u"program.log"), 10));
    engine_ = apptest::OpenTestCatalogue(&log_, &files_, folder_, u"thes", false);
    ASSERT_TRUE(engine_);
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after a fatal failure in SetUp, and the derived SetUp can
    // stop before it reaches this class's, so there may be no engine to close.
    if (engine_) engine_->Close(nullptr, 0);
    engine_.reset();
    app_.GetLog()->Close();
  }

  VXThesaurus& Thesaurus() { return *engine_->Thesaurus(); }

  // Entries named in two other languages, in English among others, and not at all.
  void AddNamedEntries() {
    // German comes first in both named entries. Places has no English, so its line must fall back
    // to the first name, Orte; People has English second, so showing People proves that the
    // store's language wins over the order of the names.
    VXThesaurus::STEntry places;
    places.ID = u"ThesXPlaces";
    places.Names = {VXLangString(u"de", u"Orte"), VXLangString(u"fr", u"Lieux")};
    VXThesaurus::STEntry people;
    people.ID = u"ThesXPeople";
    people.Names = {VXLangString(u"de", u"Leute"), VXLangString(u"en", u"People")};
    VXThesaurus::STEntry bare;
    bare.ID = u"ThesXBare";
    // An ASSERT leaves only this helper, not the test that called it, which is why the callers
    // wrap the call in ASSERT_NO_FATAL_FAILURE.
    for (const auto* entry : {&places, &people, &bare})
      ASSERT_EQ(Thesaurus().AddEntry(*entry), VXThesaurus::Ok) << ThesXUtf8(entry->ID);
    ASSERT_EQ(Thesaurus().AddElemFromPath(u"ThesXPlaces", u"Berlin", u"|", u"de", 0), VXThesaurus::Ok);
    ASSERT_EQ(Thesaurus().AddElemFromPath(u"ThesXPeople", u"Anna", u"|", u"en", 0), VXThesaurus::Ok);
  }
  // The list line each entry has, by the entry's index in the thesaurus.
  int LineOfEntry(CWnd& dialog, int listID, const char16_t* entryID) {
    // The item data of a line is the entry's index in Entries(), so an entry is found by its ID
    // whatever text the line shows. That is what makes the nameless entry findable.
    const auto& entries = Thesaurus().Entries();
    const HWND list = ::GetDlgItem(dialog.m_hWnd, listID);
    for (int line = 0; line < static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0)); ++line) {
      const auto index = static_cast<size_t>(::SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(line), 0));
      // The bounds check also drops LB_ERR, which becomes a huge value once cast to size_t.
      if (index < entries.size() && entries[index].ID == entryID) return line;
    }
    return -1;
  }

  // Returns the dialog's modal result once the loop has ended. Steps may therefore capture the
  // caller's locals by reference, as they do throughout these tests.
  static INT_PTR Run(CDialog& dialog, std::vector<std::function<bool()>> steps) {
    return scriptsdlgtest::RunWithSteps(dialog, std::move(steps), "the thesaurus exchange dialogs");
  }

  // Opens a text dialog: what it shows, OK refused without an entry, then
  // OK with the English-named entry chosen.
  template <typename Dialog>
  ThesXTextSeen RunText(Dialog& dialog, INT_PTR& result) {
    ThesXTextSeen seen;
    // A dialog type used here must define kIDEntries and kIDLanguage; the rest of the step works
    // the same for export and import.
    const int list = Dialog::kIDEntries;
    result = Run(dialog, {[&] {
      const ThesXStrings lines = ThesXLines(dialog, list);
      const auto text = [&](const char16_t* id) {
        const int line = LineOfEntry(dialog, list, id);
        // Keeps an entry that has no line apart from one whose line is empty, since the empty text
        // is the right answer for the nameless entry.
        return line < 0 ? std::string("(not listed)") : lines[static_cast<size_t>(line)];
      };
      seen.places = text(u"ThesXPlaces");
      seen.people = text(u"ThesXPeople");
      seen.bare = text(u"ThesXBare");
      seen.firstSel = static_cast<int>(dialog.SendDlgItemMessageW(list, LB_GETCURSEL, 0, 0));
      seen.languages = ThesXComboItems(dialog, Dialog::kIDLanguage);
      seen.languageSel = ThesXComboSel(dialog, Dialog::kIDLanguage);
      // Taken before the selection is touched, so it shows the state the dialog opened in.
      seen.okWithEntry = apptest::UpdateCommand(dialog, IDOK).enabled == 1;
      // An index of -1 clears the selection of a list box.
      dialog.SendDlgItemMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      seen.okWithout = apptest::UpdateCommand(dialog, IDOK).enabled == 1;
      // Sent straight to the dialog, so it arrives even though the OK button is off: the dialog's
      // own handler has to refuse it. IsUp then tells whether the dialog stayed open.
      dialog.SendMessage(WM_COMMAND, IDOK, 0);
      seen.stayedWithout = scriptsdlgtest::IsUp(&dialog);
      // The line is looked up by ID again, not assumed, so the test doesn't depend on how the list
      // is ordered.
      const int people = LineOfEntry(dialog, list, u"ThesXPeople");
      dialog.SendDlgItemMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(people), 0);
      dialog.SendMessage(WM_COMMAND, IDOK, 0);
      return true;
    }});
    return seen;
  }

  // The log is still open while a test reads it, so buffered lines must be flushed to the file
  // first.
  std::string Log() {
    app_.GetLog()->Flush();
    return ThesXReadFile(folder_.Posix("program.log"));
  }

  // Members are destroyed in reverse order, so the folder outlives everything that keeps files in
  // it. The engine is declared after the log and file system whose addresses it was opened with.
  testsupport::TestFolder folder_;
  // Held by pointer so that the derived fixture can drop it and load another resource file before
  // SetUp checks that it loaded.
  std::unique_ptr<apptest::EnglishResources> resources_ = std::make_unique<apptest::EnglishResources>();
  COrvidaApp app_;
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
};

// Keeps the order of GetUsedLanguages, because the tests compare it item by item with the language
// combo.
ThesXStrings ThesXUsedLanguages(VXThesaurus& thesaurus) {
  std::vector<CString> used;
  thesaurus.GetUsedLanguages(used);
  ThesXStrings languages;
  for (const CString& language : used) languages.push_back(ThesXUtf8(language));
  return languages;
}

int ThesXIndexOf(const ThesXStrings& items, const std::string& item) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == item) return static_cast<int>(i);
  return -1;
}

TEST_F(ThesaurusExchangeDialogs, TheTextDialogsListEntriesByTheirNamesAndHandOutTheChosenOne) {
  ASSERT_NO_FATAL_FAILURE(AddNamedEntries());
  const ThesXStrings used = ThesXUsedLanguages(Thesaurus());
  ASSERT_NE(ThesXIndexOf(used, "de"), -1);
  // Without this, an absent "en" would give -1 as the expected index, and a combo with no
  // selection would match it.
  ASSERT_NE(ThesXIndexOf(used, "en"), -1);
  const auto check = [&](const char* which, const ThesXTextSeen& seen, INT_PTR result, const CString& entry,
                         const CString& language) {
    SCOPED_TRACE(which);
    EXPECT_EQ(seen.places, "Orte") << "no English name: the first name";
    EXPECT_EQ(seen.people, "People") << "the name in the store's language";
    EXPECT_EQ(seen.bare, "") << "no name at all";
    // The first line is already selected on opening, which is why OK is on before the test chooses
    // anything.
    EXPECT_EQ(seen.firstSel, 0);
    EXPECT_EQ(seen.languages, used) << "the languages of the thesaurus' names";
    EXPECT_EQ(seen.languageSel, ThesXIndexOf(used, "en")) << "the store's language";
    EXPECT_TRUE(seen.okWithEntry);
    EXPECT_FALSE(seen.okWithout);
    EXPECT_TRUE(seen.stayedWithout) << "OK without an entry";
    EXPECT_EQ(result, IDOK);
    // The dialog hands out the entry's ID, not the text of its line: the line reads People, the
    // result is ThesXPeople.
    EXPECT_EQ(ThesXUtf8(entry), "ThesXPeople");
    EXPECT_EQ(ThesXUtf8(language), "en");
  };
  {
    CDlgThesMgrExportText dialog(engine_.get(), nullptr);
    INT_PTR result = 0;
    const ThesXTextSeen seen = RunText(dialog, result);
    check("export", seen, result, dialog.m_strEntry, dialog.m_strLanguage);
  }
  {
    CDlgThesMgrImportText dialog(engine_.get(), nullptr);
    INT_PTR result = 0;
    const ThesXTextSeen seen = RunText(dialog, result);
    check("import", seen, result, dialog.m_strEntry, dialog.m_strLanguage);
  }
}

TEST_F(ThesaurusExchangeDialogs, AThesaurusWithoutNamesOffersTheResourceManagersCodes) {
  // The fallback to the resource manager's codes is reached only while no name has a language, so
  // this precondition is checked first and AddNamedEntries is not called.
  ASSERT_TRUE(ThesXUsedLanguages(Thesaurus()).empty()) << "a new catalogue's thesaurus names nothing";
  ThesXStrings codes;
  for (const VXRMSISOLanguage& known : CRKResManager::Instance()->ISOLanguages()) codes.push_back(ThesXUtf8(known.strLID));
  ASSERT_FALSE(codes.empty());
  for (const bool import : {false, true}) {
    ThesXStrings shown;
    int selected = -1;
    // Builds the step for one dialog. The returned lambda runs after look has returned, but its
    // dialog is a reference to the caller's object, which lives until Run is done.
    const auto look = [&](CWnd& dialog) {
      return [&] {
        // The import dialog is read through the export dialog's ID as well, so this works only
        // while both use the same value for kIDLanguage.
        shown = ThesXComboItems(dialog, CDlgThesMgrExportText::kIDLanguage);
        selected = ThesXComboSel(dialog, CDlgThesMgrExportText::kIDLanguage);
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
        return true;
      };
    };
    if (import) {
      CDlgThesMgrImportText dialog(engine_.get(), nullptr);
      EXPECT_EQ(Run(dialog, {look(dialog)}), IDCANCEL);
    } else {
      CDlgThesMgrExportText dialog(engine_.get(), nullptr);
      EXPECT_EQ(Run(dialog, {look(dialog)}), IDCANCEL);
    }
    EXPECT_EQ(shown, codes) << (import ? "import" : "export");
    // The store's "en" is none of the codes: the first stays chosen.
    EXPECT_EQ(selected, std::max(ThesXIndexOf(codes, "en"), 0)) << (import ? "import" : "export");
  }
}

TEST_F(ThesaurusExchangeDialogs, TheImportChoicesGiveTheFlagWord) {
  ASSERT_NO_FATAL_FAILURE(AddNamedEntries());
  // The word is a sum of bits: merge 1, brackets 2, all upper 4. Replace with both boxes checked
  // gives 0 + 2 + 4 = 6, merge with upper alone gives 1 + 4 = 5.
  const struct {
    bool merge, brackets, allUpper;
    UINT flags;
  } cases[] = {{false, true, true, 6}, {true, true, true, 7}, {false, false, false, 0},
               {true, false, true, 5}, {false, true, false, 2}, {true, false, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "merge " << c.merge << ", brackets " << c.brackets << ", upper " << c.allUpper);
    CDlgThesMgrImportText dialog(engine_.get(), nullptr);
    bool opened = false;
    const INT_PTR result = Run(dialog, {[&] {
      // Read before the step changes any control. Each row builds a new dialog, so the opening
      // state is checked afresh and no choice carries over from the row before.
      opened = scriptsdlgtest::IsChecked(dialog, CDlgThesMgrImportText::kIDReplace) &&
               !scriptsdlgtest::IsChecked(dialog, CDlgThesMgrImportText::kIDMerge) &&
               scriptsdlgtest::IsChecked(dialog, CDlgThesMgrImportText::kIDBrackets) &&
               scriptsdlgtest::IsChecked(dialog, CDlgThesMgrImportText::kIDAllUpper);
      // Checks one button and clears the others in the ID range from the first argument to the
      // second, so kIDReplace has to stay the lower ID.
      dialog.CheckRadioButton(CDlgThesMgrImportText::kIDReplace, CDlgThesMgrImportText::kIDMerge,
                              c.merge ? CDlgThesMgrImportText::kIDMerge : CDlgThesMgrImportText::kIDReplace);
      scriptsdlgtest::SetCheck(dialog, CDlgThesMgrImportText::kIDBrackets, c.brackets);
      scriptsdlgtest::SetCheck(dialog, CDlgThesMgrImportText::kIDAllUpper, c.allUpper);
      dialog.SendMessage(WM_COMMAND, IDOK, 0);
      return true;
    }});
    EXPECT_TRUE(opened) << "replace, both boxes checked";
    EXPECT_EQ(result, IDOK);
    // Read after the dialog has closed, so the choices must have been moved from the controls into
    // the object by then.
    EXPECT_EQ(dialog.Flags(), c.flags);
    EXPECT_EQ(dialog.m_nMode, c.merge ? 1 : 0);
  }
}

// ---- the user file dialog

class UserFileImportDialog : public ThesaurusExchangeDialogs {
 protected:
  // The order matters: write the changed resource file, load it in place of the first one, let the
  // base class check it and open the engine, and only then teach the catalogue its tags.
  void SetUp() override {
    // The program's resource file with three fields in the dialog's list.
    const std::string program = ThesXReadFile(testsupport::OwnProgramFolder() +
                                              "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
    const std::string open = "<listdata text=\"IDC_LIST_ENTRIES\">";
    const size_t from = program.find(open);
    ASSERT_NE(from, std::string::npos);
    // Searching from the opening tag finds the end of this list and not that of an earlier one.
    const size_t to = program.find("</listdata>", from);
    ASSERT_NE(to, std::string::npos);
    // The number becomes the field's list ID: it is what a user file names after ID or SID, and
    // what a record returns as nListID.
    const auto entry = [](const char* key, int number, const char* text) {
      return std::string("<ld key=\"") + key + "\" listid=\"" + std::to_string(number) +
             "\"><l xml:lang=\"x-default\">" + text + "</l></ld>";
    };
    const std::string three = entry(kThesXKeywordsKey, 25, "Keywords") +
                              entry(kThesXCategoriesKey, 20, "Categories") + entry(kThesXUnknownKey, 7, "Nowhere");
    // Replaces only what lies between the tags: the first piece ends with the opening tag and the
    // last begins with the closing one. The stream is a temporary, so the file is closed and
    // complete before it is loaded below.
    std::ofstream(folder_.Posix("three-fields.xml"), std::ios::binary)
        << program.substr(0, from + open.size()) << three << program.substr(to);
    // Dropped first, because make_unique would otherwise build the new object while the old one
    // still exists.
    resources_.reset();
    resources_ =
        std::make_unique<apptest::EnglishResources>(u"en", CString(folder_.Win(u"three-fields.xml").c_str()), true);
    ThesaurusExchangeDialogs::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so the engine has to be
    // checked again before it is used.
    ASSERT_TRUE(engine_);
    // Only 25 and 20 are added. Number 7 stays without a tag, which the test of the good file
    // needs.
    ASSERT_TRUE(engine_->Metabase().AddTag(u"IPTC::ApplicationRecord", u"25", u"Keywords", 0));
    ASSERT_TRUE(engine_->Metabase().AddTag(u"IPTC::ApplicationRecord", u"20", u"SupplementalCategories", 0));
  }
  void TearDown() override {
    ThesaurusExchangeDialogs::TearDown();
    resources_.reset();
    // The next test finds the program's own file loaded.
    resources_ = std::make_unique<apptest::EnglishResources>();
  }

  // Writes the text byte for byte, replacing a file of the same name, and returns the path in the
  // form the dialog takes.
  CString UserFile(const char* name, const std::string& text) {
    std::ofstream(folder_.Posix(name), std::ios::binary) << text;
    return CString(folder_.Win(plat::FromUtf8(name)).c_str());
  }
  // Gives 0 when the catalogue has no such tag, so the tests treat 0 as unknown.
  UINT TagOf(const char* key) {
    VXMetabase::STag tag;
    return engine_->Metabase().GetTag(CString(plat::FromUtf8(key).c_str()), tag, true) ? tag.oid : 0;
  }
};

// One line per record, each keyword followed by its number of terms. For list 25 with a tag oid of
// 12, Berlin with one term and Oslo with none, it reads "25 tag 12: Berlin(1) Oslo(0)".
std::string ThesXRecords(const std::vector<SUserFileImport>& records) {
  std::string text;
  for (const SUserFileImport& record : records) {
    text += std::to_string(record.nListID) + " tag " + std::to_string(record.nTagID) + ":";
    for (const auto& [keyword, terms] : record.keywords) text += " " + ThesXUtf8(keyword) + "(" + std::to_string(terms.size()) + ")";
    text += "\n";
  }
  return text;
}

TEST_F(UserFileImportDialog, AGoodFileLeavesItsFieldsCheckedAndOKTheRecordsOfKnownTags) {
  const UINT keywordsTag = TagOf(kThesXKeywordsKey);
  ASSERT_NE(keywordsTag, 0u);
  // If the catalogue knew this tag, list 7 would give a record too and nothing would be logged
  // about it.
  ASSERT_EQ(TagOf(kThesXUnknownKey), 0u);
  // ID 25 lists two keywords and SID 25 adds Berolina as a term of Berlin. ID 7 is a field without
  // a known tag, ID 99 is no field of the dialog, and the categories have no list here.
  const CString file = UserFile("good.dat",
                                "; two lists the dialog knows, one it does not\n[\nID 25\nBerlin\nOslo\n]\n"
                                "[\nSID 25\n\"Berlin\",\"Berolina\"\n]\n[\nID 7\nNowhere\n]\n[\nID 99\nElse\n]\n");
  CDlgThesMgrImportRKIPTCUSR dialog(engine_.get(), file, nullptr);
  ThesXStrings lines, prefixes;
  std::vector<int> checks;
  bool okEnabled = false;
  const INT_PTR result = Run(dialog, {[&] {
    lines = ThesXLines(dialog, CDlgThesMgrImportRKIPTCUSR::kIDEntries);
    checks = ThesXChecks(dialog);
    prefixes = ThesXComboItems(dialog, CDlgThesMgrImportRKIPTCUSR::kIDPrefixLength);
    okEnabled = apptest::UpdateCommand(dialog, IDOK).enabled == 1;
    scriptsdlgtest::SetCheck(dialog, CDlgThesMgrImportRKIPTCUSR::kIDAutoGroup, true);
    // Index 2 is the third item, "3", hence the prefix length of 3 expected below.
    dialog.SendDlgItemMessageW(CDlgThesMgrImportRKIPTCUSR::kIDPrefixLength, CB_SETCURSEL, 2, 0);
    dialog.SetDlgItemTextW(CDlgThesMgrImportRKIPTCUSR::kIDParentPattern, u"::");
    dialog.CheckRadioButton(CDlgThesMgrImportRKIPTCUSR::kIDReplace, CDlgThesMgrImportRKIPTCUSR::kIDMerge,
                            CDlgThesMgrImportRKIPTCUSR::kIDMerge);
    scriptsdlgtest::SetCheck(dialog, CDlgThesMgrImportRKIPTCUSR::kIDParentGroups, false);
    dialog.SendMessage(WM_COMMAND, IDOK, 0);
    return true;
  }});
  EXPECT_EQ(lines, ThesXStrings({"Keywords", "Nowhere"})) << "the fields the file holds, in the list's order";
  EXPECT_EQ(checks, std::vector<int>({BST_CHECKED, BST_CHECKED}));
  EXPECT_EQ(prefixes, ThesXStrings({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
  EXPECT_TRUE(okEnabled);
  ASSERT_EQ(result, IDOK);
  // Both fields were checked, but only list 25 has a tag. Its two sections merge into one record:
  // Berlin with the term Berolina, Oslo with no terms.
  EXPECT_EQ(ThesXRecords(dialog.m_imports), "25 tag " + std::to_string(keywordsTag) + ": Berlin(1) Oslo(0)\n");
  EXPECT_EQ(dialog.m_nGroupPrefixLength, 3);
  EXPECT_EQ(ThesXUtf8(dialog.m_strParentPattern), "::");
  EXPECT_EQ(dialog.m_nMode, 1);
  EXPECT_EQ(dialog.m_nParentGroups, 0);
  // Guards the call of front() below, which is undefined on an empty container.
  ASSERT_FALSE(CRKResManager::Instance()->ISOLanguages().empty());
  EXPECT_EQ(dialog.m_strLanguage, CRKResManager::Instance()->ISOLanguages().front().strLID)
      << "the first code: a new thesaurus names nothing";
  const std::string log = Log();
  EXPECT_NE(log.find(std::string("Tag not found for list entry 7 (") + kThesXUnknownKey + ")"), std::string::npos)
      << log;
  EXPECT_NE(log.find("DlgThesMgrImportRKIPTCUSR"), std::string::npos);
}

TEST_F(UserFileImportDialog, AFileThatCannotBeUsedLeavesEveryFieldUncheckedAndOKOffUntilOneIs) {
  // A list that is valid by itself. Two of the cases contain it, so the unchecked Keywords field
  // shows that the file was rejected as a whole and not used in part.
  const std::string good = "[\nID 25\nBerlin\n]\n";
  const struct {
    const char* what;
    // A function and not a path, so each file is made only when its case runs.
    std::function<CString()> file;
  } cases[] = {
      {"a file that does not parse", [&] { return UserFile("bad.dat", good + "[\nKEYS 20\nA\n]\n"); }},
      {"a missing file", [&] { return CString(folder_.Win(u"missing.dat").c_str()); }},
      {"a file too large to be one",
       [&] {
         const CString path = UserFile("large.dat", good);
         // One byte over the limit. The file still starts with the good list, and the added bytes
         // are zeros.
         std::filesystem::resize_file(folder_.Posix("large.dat"), CDlgThesMgrImportRKIPTCUSR::kMaxFileBytes + 1);
         return path;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CDlgThesMgrImportRKIPTCUSR dialog(engine_.get(), c.file(), nullptr);
    ThesXStrings lines;
    std::vector<int> checks;
    // Starts at -1, which is neither off (0) nor on (1), so a state that was never read fails both
    // checks.
    int okAtOpen = -1, okChecked = -1;
    bool stayed = false;
    const INT_PTR result = Run(dialog, {[&] {
      lines = ThesXLines(dialog, CDlgThesMgrImportRKIPTCUSR::kIDEntries);
      checks = ThesXChecks(dialog);
      okAtOpen = apptest::UpdateCommand(dialog, IDOK).enabled;
      // This OK has to be refused; otherwise the dialog would close here and the rest of the step
      // would have nothing to work on.
      dialog.SendMessage(WM_COMMAND, IDOK, 0);
      stayed = scriptsdlgtest::IsUp(&dialog);
      // The categories: a field the file has no list for.
      if (CCheckListBox* list = ThesXCheckList(dialog)) list->SetCheck(1, BST_CHECKED);
      okChecked = apptest::UpdateCommand(dialog, IDOK).enabled;
      dialog.SendMessage(WM_COMMAND, IDOK, 0);
      return true;
    }});
    EXPECT_EQ(lines, ThesXStrings({"Keywords", "Categories", "Nowhere"}));
    EXPECT_EQ(checks, std::vector<int>({BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED}));
    EXPECT_EQ(okAtOpen, 0);
    EXPECT_TRUE(stayed) << "Enter with nothing checked";
    EXPECT_EQ(okChecked, 1);
    EXPECT_EQ(result, IDOK);
    // The checked field, the categories, does have a known tag from SetUp, so it is the missing
    // list alone that leaves the result empty. OK still closes the dialog with IDOK.
    EXPECT_EQ(ThesXRecords(dialog.m_imports), "") << "no list, no record";
  }
  // All cases write to the same program log, so it is read once at the end. The message shows that
  // the large file was turned down for its size and not for its content.
  EXPECT_NE(Log().find("too large"), std::string::npos);
}

}  // namespace
