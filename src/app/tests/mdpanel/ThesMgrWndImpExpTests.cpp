// The thesaurus manager's import and export on the offscreen platform,
// over files the tests write and a real catalogue, the dialogs driven
// inside their modal loops:
// - the menu's commands ask for their file and keep its folder;
// - the extension picks the import (".xml" and ".RkThS" the thesaurus
//   file's entry chooser, ".txt" and none the text import);
// - a thesaurus file of three entries: three checked lines, OK off with
//   none checked, the unchecked entry left out; imported through the window in replace and
//   merge mode, each one undo step;
// - a keyword text file in replace and merge mode, each one undo step;
// - a damaged thesaurus file is told and leaves the copy and the stack;
// - an IPTC user file's list grouped by prefixes of two letters: two groups,
//   the first holding the first two keywords, and a second run merging
//   finds them and adds nothing;
// - the exports write the copy with its unsaved edits (read back equal),
//   the text export groups in brackets and synonyms after their element,
//   and an export that fails half-way is told and leaves the earlier file
//   byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/RKFile.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/dialogs/DlgThesMgrImportRKIPTCUSR.h"
#include "src/app/dialogs/DlgThesMgrImportText.h"
#include "src/app/mdpanel/DlgThesMgrImport.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/dialogs/ScriptsDialogTestSupport.h"
#include "src/app/tests/mdpanel/ThesMgrTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/Watchdog.h"
#include "sq/VXSettingsStore.h"
#include "ui/AfxCtrls.h"
#include "ui/WidgetTesting.h"

namespace {

using thesmgrtest::Rig;
using thesmgrtest::Utf8;

// Three named entries written as a thesaurus file (the file's format has
// no entry without a name: its reader refuses one).
bool ThesImpWriteFile(Rig& rig, const std::u16string& path) {
  VXThesaurus file(rig.engine.get());
  for (const auto& [id, name, element] : std::vector<std::tuple<const char16_t*, const char16_t*, const char16_t*>>{
           {u"FIRST", u"First", u"One"}, {u"SECOND", u"Second", u"Two"}, {u"THIRD", u"Third", u"Three"}}) {
    VXThesaurus::STEntry entry;
    entry.ID = id;
    entry.Names.emplace_back(u"en", name);
    entry.Elements.push_back(thesmgrtest::Element((CString(id) + u"1").GetString(), element));
    if (file.AddEntry(entry) != VXThesaurus::Ok) return false;
  }
  if (!file.ExportXML(CString(path.c_str()))) return false;
  // The file reads back, or the dialogs under test would only show its error.
  VXThesaurus read(rig.engine.get());
  CString error;
  const bool readable = read.ImportXML(CString(path.c_str()), error);
  EXPECT_TRUE(readable) << Utf8(error);
  return readable;
}

std::vector<std::string> ThesImpEntries(VXThesaurus& thesaurus) {
  std::vector<std::string> ids;
  for (const VXThesaurus::STEntry& entry : thesaurus.Entries()) ids.push_back(Utf8(entry.ID));
  std::sort(ids.begin(), ids.end());
  return ids;
}

// One line per element: its path of ids, flags, sort order, names with
// descriptions and synonyms, each list in order.
void ThesImpSummarize(const VXThesaurus::SElement& element, const std::string& path, std::vector<std::string>& lines) {
  const std::string at = path + "/" + Utf8(element.ID);
  std::vector<std::string> parts;
  for (const VXThesaurus::SValue& name : element.Names)
    parts.push_back(Utf8(name.LangID()) + ":" + Utf8(name.Value()) + "/" + Utf8(name.Desc));
  for (const VXLangString& synonym : element.Synonyms) parts.push_back("{" + Utf8(synonym.LangID()) + ":" + Utf8(synonym.Value()) + "}");
  std::sort(parts.begin(), parts.end());
  std::string line = at + " flags " + std::to_string(element.Flags) + " sort " + std::to_string(element.SortType);
  for (const std::string& part : parts) line += " " + part;
  lines.push_back(line);
  for (const VXThesaurus::SElement& child : element.Elements) ThesImpSummarize(child, at, lines);
}

// What the thesaurus file carries of each entry and element, in an order
// of its own (reading sorts in the reader's language).
std::vector<std::string> ThesImpSummary(VXThesaurus& thesaurus) {
  std::vector<std::string> lines;
  for (const VXThesaurus::STEntry& entry : thesaurus.Entries()) {
    std::string line = Utf8(entry.ID) + " sort " + std::to_string(entry.SortType);
    for (const VXLangString& name : entry.Names) line += " " + Utf8(name.LangID()) + ":" + Utf8(name.Value());
    lines.push_back(line);
    for (const VXThesaurus::SElement& element : entry.Elements) ThesImpSummarize(element, Utf8(entry.ID), lines);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

CCheckListBox* ThesImpList(CWnd& dialog) {
  return dynamic_cast<CCheckListBox*>(dialog.GetDlgItem(CDlgThesMgrImport::kIDEntries));
}

// The active modal dialog other than the host's.
CWnd* ThesImpActiveDialog() {
  const HWND active = ::GetActiveWindow();
  return active && ::GetDlgItem(active, IDOK) ? CWnd::FromHandle(active) : nullptr;
}

// Runs the import with the steps driving the dialogs it opens.
void ThesImpRun(Rig& rig, const CString& path, std::vector<std::function<bool()>> steps) {
  scriptsdlgtest::Steps script;
  script.steps = std::move(steps);
  script.Start();
  testsupport::Watchdog watchdog("the import", 120);
  rig.wnd->ImportFile(path);
  Rig::Drain();
  EXPECT_TRUE(script.Done()) << "every step ran";
  script.DestroyWindow();
}

std::string ThesImpText(const std::u16string& path) {
  CString text;
  if (!CRKFile::ReadTextFile(path.c_str(), text, 0, true)) return "(unreadable)";
  return Utf8(text);
}

}  // namespace

TEST(ThesMgrWndImpExp, TheExtensionPicksTheImport) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Open());
  const struct Case {
    const char16_t* name;
    // A control only that dialog has: the entry chooser's caption, the text import's bracket box.
    int control;
  } cases[] = {{u"words.xml", CDlgThesMgrImport::kIDCaption},
               {u"words.RkThS", CDlgThesMgrImport::kIDCaption},
               {u"words.txt", CDlgThesMgrImportText::kIDBrackets},
               {u"words", CDlgThesMgrImportText::kIDBrackets}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.name));
    const std::u16string path = rig.framed.folder.Win(c.name);
    ASSERT_TRUE(ThesImpWriteFile(rig, path));
    bool shown = false;
    ThesImpRun(rig, path.c_str(), {[&] {
                 CWnd* dialog = ThesImpActiveDialog();
                 if (!dialog) return false;
                 shown = dialog->GetDlgItem(c.control) != nullptr;
                 dialog->PostMessage(WM_COMMAND, IDCANCEL, 0);
                 return true;
               }});
    EXPECT_TRUE(shown);
    EXPECT_FALSE(rig.wnd->IsModified()) << "a cancelled dialog imports nothing";
    EXPECT_EQ(rig.wnd->SnapshotsOnStackForTesting(), 0u);
  }
}

TEST(ThesMgrWndImpExp, AThesaurusFileListsItsNamedEntriesCheckedAndImportsTheCheckedOnes) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig;
  ASSERT_TRUE(rig.ready);
  const std::u16string path = rig.framed.folder.Win(u"three.xml");
  ASSERT_TRUE(ThesImpWriteFile(rig, path));
  {
    CDlgThesMgrImport dialog(rig.engine.get(), path.c_str(), nullptr);
    std::vector<int> checks;
    bool okWithNone = true;
    const INT_PTR result = scriptsdlgtest::RunWithSteps(
        dialog,
        {[&] {
          CCheckListBox* list = ThesImpList(dialog);
          for (int i = 0; list && i < list->GetCount(); ++i) checks.push_back(list->GetCheck(i));
          for (int i = 0; list && i < list->GetCount(); ++i) list->SetCheck(i, BST_UNCHECKED);
          okWithNone = apptest::UpdateCommand(dialog, IDOK).enabled == 1;
          dialog.SendMessage(WM_COMMAND, IDOK, 0);
          for (int i : {0, 2}) list->SetCheck(i, BST_CHECKED);
          dialog.PostMessage(WM_COMMAND, IDOK, 0);
          return true;
        }},
        "the entry chooser");
    EXPECT_EQ(checks, (std::vector<int>{BST_CHECKED, BST_CHECKED, BST_CHECKED})) << "the named entries, checked";
    EXPECT_FALSE(okWithNone);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(ThesImpEntries(dialog.GetImported()), (std::vector<std::string>{"FIRST", "THIRD"}));
  }
  // Through the window: the second entry unchecked, in either mode.
  const struct Case {
    const char* name;
    int mode;
    std::vector<std::string> entries;
  } cases[] = {{"merge", CDlgThesMgrImport::kIDMerge, {"FIRST", "PLACES", "THIRD", "VKW"}},
               {"replace", CDlgThesMgrImport::kIDReplace, {"FIRST", "THIRD"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(rig.Open());
    const std::vector<BYTE> before = thesmgrtest::Bytes(rig.wnd->Working());
    ThesImpRun(rig, path.c_str(), {[&] {
                 CWnd* dialog = ThesImpActiveDialog();
                 CCheckListBox* list = dialog ? ThesImpList(*dialog) : nullptr;
                 if (!list) return false;
                 list->SetCheck(1, BST_UNCHECKED);
                 dialog->CheckRadioButton(CDlgThesMgrImport::kIDReplace, CDlgThesMgrImport::kIDMerge, c.mode);
                 dialog->PostMessage(WM_COMMAND, IDOK, 0);
                 return true;
               }});
    EXPECT_EQ(ThesImpEntries(rig.wnd->Working()), c.entries);
    EXPECT_TRUE(rig.wnd->IsModified());
    ASSERT_EQ(rig.wnd->SnapshotsOnStackForTesting(), 1u);
    rig.wnd->SendMessage(WM_COMMAND, CThesMgrWnd::eCmdUndo, 0);
    EXPECT_TRUE(thesmgrtest::Bytes(rig.wnd->Working()) == before) << "one step undoes the import";
    EXPECT_FALSE(rig.wnd->IsModified());
  }
}

TEST(ThesMgrWndImpExp, ATextFileImportsIntoTheChosenEntryReplacingOrMerging) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig;
  ASSERT_TRUE(rig.ready);
  rig.framed.folder.Write("colours.txt", "Red\r\nGreen\r\n");
  const struct Case {
    const char* name;
    int mode;
    std::vector<std::string> places;
  } cases[] = {{"replace", CDlgThesMgrImportText::kIDReplace, {"Green", "Red"}},
               {"merge", CDlgThesMgrImportText::kIDMerge, {"Green", "Oslo", "Red", "Rome"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(rig.Open());
    const std::vector<BYTE> before = thesmgrtest::Bytes(rig.wnd->Working());
    ThesImpRun(rig, rig.framed.folder.Win(u"colours.txt").c_str(), {[&] {
                 CWnd* dialog = ThesImpActiveDialog();
                 if (!dialog || !dialog->GetDlgItem(CDlgThesMgrImportText::kIDEntries)) return false;
                 // The line of the entry "PLACES": each line's item data is the entry's index.
                 const auto& entries = rig.engine->Thesaurus()->Entries();
                 const HWND list = ::GetDlgItem(dialog->m_hWnd, CDlgThesMgrImportText::kIDEntries);
                 for (int line = 0; line < static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0)); ++line) {
                   const auto index = static_cast<size_t>(::SendMessageW(list, LB_GETITEMDATA, line, 0));
                   if (index < entries.size() && entries[index].ID == u"PLACES")
                     ::SendMessageW(list, LB_SETCURSEL, line, 0);
                 }
                 const HWND language = ::GetDlgItem(dialog->m_hWnd, CDlgThesMgrImportText::kIDLanguage);
                 ::SendMessageW(language, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"en"));
                 dialog->CheckRadioButton(CDlgThesMgrImportText::kIDReplace, CDlgThesMgrImportText::kIDMerge, c.mode);
                 dialog->PostMessage(WM_COMMAND, IDOK, 0);
                 return true;
               }});
    VXThesaurus::STEntry* places = nullptr;
    ASSERT_TRUE(rig.wnd->Working().GetEntry(u"PLACES", places));
    std::vector<std::string> names;
    for (const VXThesaurus::SElement& element : places->Elements)
      names.push_back(Utf8(VXLangString::FindByLang(
          std::vector<VXLangString>(element.Names.begin(), element.Names.end()), u"en", true, u"")));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.places);
    ASSERT_EQ(rig.wnd->SnapshotsOnStackForTesting(), 1u);
    rig.wnd->SendMessage(WM_COMMAND, CThesMgrWnd::eCmdUndo, 0);
    EXPECT_TRUE(thesmgrtest::Bytes(rig.wnd->Working()) == before) << "one step undoes the import";
  }
}

TEST(ThesMgrWndImpExp, ADamagedThesaurusFileIsToldAndChangesNothing) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Open());
  rig.framed.folder.Write("damaged.xml", "<?xml version=\"1.0\"?><thesaurus><entry id=\"X\"><name");
  const std::vector<BYTE> before = thesmgrtest::Bytes(rig.wnd->Working());
  thesmgrtest::Answers answers({IDOK});
  ThesImpRun(rig, rig.framed.folder.Win(u"damaged.xml").c_str(), {});
  EXPECT_EQ(answers.asked, std::vector<std::string>{"VXR_MSG_THESAURUS_IMPORT_ERROR"});
  EXPECT_TRUE(thesmgrtest::Bytes(rig.wnd->Working()) == before);
  EXPECT_EQ(rig.wnd->SnapshotsOnStackForTesting(), 0u);
  EXPECT_FALSE(rig.wnd->IsModified());
}

TEST(ThesMgrWndImpExp, ExportsWriteTheCopyAndAFailedOneKeepsTheEarlierFile) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Open());
  // Unsaved edits: one keyword gone, another a group.
  ASSERT_TRUE(rig.Focus(u"BARE"));
  rig.wnd->SendMessage(WM_COMMAND, CThesMgrWnd::eCmdRemove, 0);
  ASSERT_EQ(rig.wnd->Working().SetElemFlags(u"ANIMALS", VXThesaurus::SElement::eFlagGroup, 0, 0), VXThesaurus::Ok);
  ASSERT_TRUE(rig.wnd->IsModified());

  const std::u16string xml = rig.framed.folder.Win(u"out.rkths");
  ASSERT_TRUE(rig.wnd->ExportXML(xml.c_str()));
  VXThesaurus read(rig.engine.get());
  CString error;
  ASSERT_TRUE(read.ImportXML(xml.c_str(), error)) << Utf8(error);
  read.SetLangID(rig.wnd->Working().LangID());
  EXPECT_EQ(ThesImpSummary(read), ThesImpSummary(rig.wnd->Working())) << "the copy, its edits included";

  const std::u16string text = rig.framed.folder.Win(u"out.txt");
  ASSERT_TRUE(rig.wnd->ExportText(text.c_str(), VXThesaurus::VIRTUAL_KEYWORDS, u"en"));
  EXPECT_EQ(ThesImpText(text), "[Animals]\r\n\tBird\r\n\tCat\r\n\t\t{Kitty}\r\n\tDog\r\n")
      << "the group in brackets, the synonym after its element, no name in English no line";

  // Failing half-way: told, and the earlier file stays as it was.
  const std::string earlier = rig.framed.folder.Read("out.rkths");
  rig.wnd->Working().SetExportFailsAfterForTesting(1);
  thesmgrtest::Answers answers({IDOK});
  EXPECT_FALSE(rig.wnd->ExportXML(xml.c_str()));
  EXPECT_EQ(answers.asked, std::vector<std::string>{"VXR_MSG_IMPEXP_FILE_CREATEWRITEFAILED"});
  EXPECT_EQ(rig.framed.folder.Read("out.rkths"), earlier);
}

TEST(ThesMgrWndImpExp, AnIPTCUserFileGroupsByPrefixAndASecondMergeAddsNothing) {
  if (!testsupport::InFreshProcess()) return;
  // The user file dialog lists the keywords field.
  Rig rig([](testsupport::ResourceFile& file) {
    file.Set("dialog_table", file.Section("dialog_table") +
                                 "<dialog resid=\"VXRMDLG_MBTHESMGR_IMPORT_RKIPTCUSR\"><caption xml:lang=\"x-default\">"
                                 "Import</caption><listdata text=\"IDC_LIST_ENTRIES\"><ld key=\"IPTC::ApplicationRecord"
                                 "\\25\\Keywords\" listid=\"25\"><l xml:lang=\"x-default\">Keywords</l></ld></listdata>"
                                 "</dialog>");
  });
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.engine->Metabase().AddTag(u"IPTC::ApplicationRecord", u"25", u"Keywords", 0));
  VXMetabase::STag tag;
  ASSERT_TRUE(rig.engine->Metabase().GetTag(u"IPTC::ApplicationRecord\\25\\Keywords", tag, true));
  rig.framed.folder.Write("user.dat", "[\nID 25\nApple\nApricot\nBanana\nApple\n]\n");
  const CString path(rig.framed.folder.Win(u"user.dat").c_str());
  ASSERT_TRUE(rig.Open());
  const auto run = [&](int mode) {
    ThesImpRun(rig, path, {[&] {
                 CWnd* dialog = ThesImpActiveDialog();
                 if (!dialog || !dialog->GetDlgItem(CDlgThesMgrImportRKIPTCUSR::kIDPrefixLength)) return false;
                 scriptsdlgtest::SetCheck(*dialog, CDlgThesMgrImportRKIPTCUSR::kIDAutoGroup, true);
                 // The second length offered: two letters.
                 dialog->SendDlgItemMessageW(CDlgThesMgrImportRKIPTCUSR::kIDPrefixLength, CB_SETCURSEL, 1, 0);
                 dialog->SendDlgItemMessageW(CDlgThesMgrImportRKIPTCUSR::kIDLanguage, CB_SELECTSTRING,
                                             static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"en"));
                 dialog->CheckRadioButton(CDlgThesMgrImportRKIPTCUSR::kIDReplace, CDlgThesMgrImportRKIPTCUSR::kIDMerge,
                                          mode);
                 dialog->PostMessage(WM_COMMAND, IDOK, 0);
                 return true;
               }});
  };
  run(CDlgThesMgrImportRKIPTCUSR::kIDReplace);
  VXThesaurus::STEntry* entry = nullptr;
  ASSERT_TRUE(rig.wnd->Working().GetEntry(tag.oid, entry)) << "a new entry bound to the tag";
  std::vector<std::string> shape;
  for (const VXThesaurus::SElement& group : entry->Elements) {
    std::string line = Utf8(group.Names.empty() ? CString() : group.Names.front().Value()) +
                       (group.Group() && group.Excluded() ? " (group):" : ":");
    for (const VXThesaurus::SElement& child : group.Elements)
      line += " " + Utf8(child.Names.empty() ? CString() : child.Names.front().Value());
    shape.push_back(line);
  }
  EXPECT_EQ(shape, (std::vector<std::string>{"Ap (group): Apple Apricot", "Ba (group): Banana"}));
  EXPECT_EQ(rig.wnd->SnapshotsOnStackForTesting(), 1u);
  EXPECT_TRUE(rig.wnd->IsModified());

  const std::vector<std::string> before = ThesImpSummary(rig.wnd->Working());
  run(CDlgThesMgrImportRKIPTCUSR::kIDMerge);
  EXPECT_EQ(ThesImpSummary(rig.wnd->Working()), before) << "the groups found again, nothing added";
}

TEST(ThesMgrWndImpExp, TheMenusCommandsAskForTheirFileAndKeepItsFolder) {
  if (!testsupport::InFreshProcess()) return;
  Rig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Open());
  const auto answer = [](const std::string& posix, bool& save) {
    return [posix, &save] {
      plat::ui::FileDialogStateForTesting state;
      if (!plat::ui::FileDialogShownForTesting(&state)) return false;
      save = state.save;
      return plat::ui::AnswerFileDialogForTesting(plat::FromUtf8(posix), true);
    };
  };
  VXSettingsStore& settings = *VXSettingsStore::Instance();
  std::filesystem::create_directories(rig.framed.folder.Posix("out"));
  bool save = false;
  {
    scriptsdlgtest::Steps script;
    script.steps = {answer(rig.framed.folder.Posix("out/all.rkths"), save)};
    script.Start();
    rig.wnd->SendMessage(WM_COMMAND, CThesMgrWnd::eCmdExport, 0);
    EXPECT_TRUE(script.Done());
    script.DestroyWindow();
  }
  EXPECT_TRUE(save);
  EXPECT_TRUE(rig.framed.folder.Exists("out/all.rkths")) << "the copy written where the user said";
  EXPECT_EQ(Utf8(settings.GetStringUM(CThesMgrWnd::kLastExportKey, u"")), Utf8(rig.framed.folder.Win(u"out\\").c_str()));

  // The import offers what the export wrote; its entry chooser is cancelled.
  bool chooser = false;
  {
    scriptsdlgtest::Steps script;
    script.steps = {answer(rig.framed.folder.Posix("out/all.rkths"), save), [&] {
                      CWnd* dialog = ThesImpActiveDialog();
                      if (!dialog || !dialog->GetDlgItem(CDlgThesMgrImport::kIDCaption)) return false;
                      chooser = true;
                      dialog->PostMessage(WM_COMMAND, IDCANCEL, 0);
                      return true;
                    }};
    script.Start();
    rig.wnd->SendMessage(WM_COMMAND, CThesMgrWnd::eCmdImport, 0);
    Rig::Drain();
    EXPECT_TRUE(script.Done());
    script.DestroyWindow();
  }
  EXPECT_FALSE(save);
  EXPECT_TRUE(chooser);
  EXPECT_EQ(Utf8(settings.GetStringUM(CThesMgrWnd::kLastImportKey, u"")), Utf8(rig.framed.folder.Win(u"out\\").c_str()));
  EXPECT_FALSE(rig.wnd->IsModified());
}
