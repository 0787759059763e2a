// The keywords section over a real catalogue, store and tool, on the
// offscreen platform: merging the chosen files' keywords (partial marks,
// case kept apart), adding typed and repeated keywords, removing one added
// in the same edit, and what the files carry after saving and writing
// back, read by the tool; sorting by the locale's collation kept for the
// next window; the splitters' limits; a thesaurus element that goes while
// its dialog is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "engine/metabase/VXMDTemplate.h"
#include "engine/metabase/VXThesaurus.h"
#include "src/app/dialogs/DlgRKTextinput.h"
#include "src/app/mdpanel/RKControlKWCurrent.h"
#include "src/app/mdpanel/RKControlKeywords.h"
#include "src/app/mdpanel/RKControlKeywordsWnd.h"
#include "src/app/mdpanel/RKControlPanelKW.h"
#include "src/app/panes/SplitterTrackerWnd.h"
#include "src/app/tasks/RKTasksMetabase.h"
#include "src/app/tests/dialogs/TextInputTestSupport.h"
#include "src/app/tests/mdpanel/ContainerTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/ScopedEnv.h"

namespace {

using containertest::Strings;

// The keywords the tool reads from the file, sorted.
Strings KeywordsInFile(containertest::Program& program, UINT file) {
  std::istringstream lines(containertest::FileTag(program, file, "XMP-dc:Subject"));
  Strings out;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) out.push_back(line);
  std::sort(out.begin(), out.end());
  return out;
}

// The file's keywords written into it by the tool and, as an import would,
// into the catalogue.
void KeywordsPut(containertest::Program& program, UINT file, const std::vector<CString>& keywords) {
  std::vector<std::string> args = {"exiftool", "-q", "-overwrite_original"};
  for (const CString& keyword : keywords) args.push_back("-XMP-dc:Subject=" + plat::ToUtf8(keyword.GetString()));
  args.push_back(program.db.Posix(file));
  testsupport::ToolOutput(args);
  containertest::Put(program.Store(), file, containertest::kSubject, keywords);
}

// "text" with "~" partial, "=" synonym, "+" set, "-" removed, in list order.
Strings KeywordsShown(CRKControlKeywordsWnd& wnd) {
  Strings out;
  for (const SKWEntry& e : wnd.GetCurrent()->Entries())
    out.push_back(plat::ToUtf8(e.strText.GetString()) + ((e.nDisplay & SKWEntry::eDisplayPartial) ? "~" : "") +
                  ((e.nDisplay & SKWEntry::eDisplaySynonym) ? "=" : "") + ((e.nState & SKWEntry::eStateSet) ? "+" : "") +
                  ((e.nState & SKWEntry::eStateRemove) ? "-" : ""));
  return out;
}

struct KeywordsRig {
  KeywordsRig() : program(3) {
    if (!program.ready) return;
    container = containertest::MakeContainer(program, 10, &program.framed.frame, false);
    if (!container) return;
    container->InnerSetValues(containertest::Ids(3), 1);
  }
  CRKControlPanelKW* Panel() {
    return container && container->GetPanelCount() ? dynamic_cast<CRKControlPanelKW*>(container->GetPanel(0)) : nullptr;
  }
  CRKControlKeywordsWnd& Wnd() { return *Panel()->GetKeywords()->GetWnd(); }
  containertest::Program program;
  std::unique_ptr<CRKControlContainerWnd> container;
};

}  // namespace

// One keyword in two of three files shows once, partial; adding it again
// sets it on all; "Paris" and "paris" stay two; a typed list with blanks
// and an empty part adds exactly its three keywords; a keyword added and
// removed in one edit is not written; a removed one leaves the file that
// had it. The files then carry what the table says.
TEST(ControlKeywords, MergedKeywordsAreEditedAndWrittenIntoEveryFile) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1,1,1");
  KeywordsRig rig;
  ASSERT_TRUE(rig.program.ready);
  KeywordsPut(rig.program, 1, {u"Sea", u"Paris"});
  KeywordsPut(rig.program, 2, {u"Sea", u"paris"});
  KeywordsPut(rig.program, 3, {u"Boat"});
  rig.container->InnerSetValues(containertest::Ids(3), 1);
  ASSERT_NE(rig.Panel(), nullptr) << "the keywords pane's layout has its keywords section";
  EXPECT_GE(rig.Panel()->GetKeywords()->GetRect().Height(), CRKControlPanelKW::kMinRowHeight);
  CRKControlKeywordsWnd& wnd = rig.Wnd();
  ASSERT_NE(wnd.GetSafeHwnd(), nullptr);
  // Ordinal order of the merge: capitals first.
  EXPECT_EQ(KeywordsShown(wnd), (Strings{"Boat~", "Paris~", "Sea~", "paris~"}));

  wnd.AddKeywords(u"Sea", true, nullptr);
  EXPECT_EQ(KeywordsShown(wnd), (Strings{"Boat~", "Paris~", "Sea+", "paris~"}));
  EXPECT_EQ(rig.Panel()->GetKeywords()->GetEditState(), CRKControlBase::eEditChanged);
  // Typed into the editor and committed with Enter.
  wnd.GetEditor()->SetWindowText(u" a ; b ;; c ");
  wnd.GetEditor()->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(wnd.GetEditor()->GetText(), CString()) << "the editor empties after its commit";
  EXPECT_EQ(KeywordsShown(wnd), (Strings{"Boat~", "Paris~", "Sea+", "paris~", "a+", "b+", "c+"}));
  wnd.AddKeywords(u"draft", true, nullptr);
  wnd.RemoveKeyword(u" draft ");
  wnd.RemoveKeyword(u"Boat");
  EXPECT_EQ(KeywordsShown(wnd), (Strings{"Boat~-", "Paris~", "Sea+", "paris~", "a+", "b+", "c+", "draft+-"}));
  std::vector<CString> kept;
  wnd.GetKeywords(kept);
  EXPECT_EQ(kept.size(), 6u) << "the removed ones are not the files' keywords";

  ASSERT_TRUE(rig.container->WriteBack(0, 0));
  using containertest::Texts;
  EXPECT_EQ(Texts(rig.program.Store(), 1, containertest::kSubject), (Strings{"Paris", "Sea", "a", "b", "c"}));
  EXPECT_EQ(Texts(rig.program.Store(), 2, containertest::kSubject), (Strings{"Sea", "a", "b", "c", "paris"}));
  EXPECT_EQ(Texts(rig.program.Store(), 3, containertest::kSubject), (Strings{"Sea", "a", "b", "c"}));
  CRKTaskMetabase writer(false);
  appevents::Said(rig.program.framed.folder, [&] { writer.WriteBack(containertest::Ids(3), nullptr); });
  EXPECT_EQ(KeywordsInFile(rig.program, 1), (Strings{"Paris", "Sea", "a", "b", "c"}));
  EXPECT_EQ(KeywordsInFile(rig.program, 2), (Strings{"Sea", "a", "b", "c", "paris"}));
  EXPECT_EQ(KeywordsInFile(rig.program, 3), (Strings{"Sea", "a", "b", "c"}));

  // Reloaded, every keyword the three files now share is whole again.
  rig.container->InnerSetValues(containertest::Ids(3), 1);
  EXPECT_EQ(KeywordsShown(rig.Wnd()), (Strings{"Paris~", "Sea", "a", "b", "c", "paris~"}));
}

// In text mode the editor holds every kept keyword joined by the
// separator; its commit replaces them with the text's, and a template
// round trip carries the list.
TEST(ControlKeywords, TextModeReplacesTheKeywordsAndTemplatesCarryThem) {
  if (!testsupport::InFreshProcess()) return;
  KeywordsRig rig;
  ASSERT_TRUE(rig.program.ready);
  containertest::Put(rig.program.Store(), 1, containertest::kSubject, {u"a", u"b", u"c"});
  rig.container->InnerSetValues({1}, 1);
  ASSERT_NE(rig.Panel(), nullptr);
  CRKControlKeywordsWnd& wnd = rig.Wnd();
  wnd.RemoveKeyword(u"c");
  wnd.ToggleTextMode();
  ASSERT_TRUE(wnd.IsTextMode());
  EXPECT_FALSE(wnd.GetCurrent()->IsWindowVisible());
  EXPECT_EQ(plat::ToUtf8(wnd.GetEditor()->GetText().GetString()), "a; b");
  wnd.GetEditor()->SetWindowText(u"b; d");
  wnd.GetEditor()->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_FALSE(wnd.IsTextMode()) << "the commit leaves text mode";
  EXPECT_EQ(KeywordsShown(wnd), (Strings{"a-", "b", "c-", "d+"}));

  VXMDTemplate tpl;
  ASSERT_TRUE(rig.Panel()->GetKeywords()->ToTemplate(&tpl));
  rig.container->InnerSetValues({1}, 1);
  EXPECT_EQ(KeywordsShown(rig.Wnd()), (Strings{"a", "b", "c"}));
  ASSERT_TRUE(rig.Panel()->GetKeywords()->FromTemplate(&tpl));
  EXPECT_EQ(KeywordsShown(rig.Wnd()), (Strings{"a+", "b+", "c+", "d+"})) << "every entry of the template";
  EXPECT_EQ(rig.Panel()->GetKeywords()->GetEditState(), CRKControlBase::eEditChanged);
}

// Sorting orders the list by the locale's collation (umlauts beside their
// letters), is kept in the settings and holds for the next window.
TEST(ControlKeywords, SortingFollowsTheLocaleAndOutlivesTheWindow) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::CrtLocaleGuard german(u"de-DE");
  ASSERT_TRUE(german.ok());
  KeywordsRig rig;
  ASSERT_TRUE(rig.program.ready);
  containertest::Put(rig.program.Store(), 1, containertest::kSubject, {u"Zebra", u"Äpfel", u"Öl", u"Bär", u"Apfel", u"Ofen"});
  rig.container->InnerSetValues({1}, 1);
  ASSERT_NE(rig.Panel(), nullptr);
  ASSERT_FALSE(rig.Wnd().IsSorted());
  EXPECT_EQ(KeywordsShown(rig.Wnd()), (Strings{"Zebra", "Äpfel", "Öl", "Bär", "Apfel", "Ofen"})) << "stored order";
  rig.Wnd().SendMessage(WM_COMMAND, CRKControlKeywordsWnd::kCmdSort, 0);
  ASSERT_TRUE(rig.Wnd().IsSorted());
  const Strings sorted = {"Apfel", "Äpfel", "Bär", "Ofen", "Öl", "Zebra"};
  EXPECT_EQ(KeywordsShown(rig.Wnd()), sorted);

  rig.container->DestroyWindow();
  rig.container = containertest::MakeContainer(rig.program, 10, &rig.program.framed.frame, false);
  ASSERT_NE(rig.container, nullptr);
  rig.container->InnerSetValues({1}, 1);
  ASSERT_NE(rig.Panel(), nullptr);
  EXPECT_TRUE(rig.Wnd().IsSorted());
  EXPECT_EQ(KeywordsShown(rig.Wnd()), sorted);
  rig.Wnd().ToggleSort();
}

// A splitter never leaves its part lower than 32 pixels and the row never
// lower than 200; the heights go into the section's layout record.
TEST(ControlKeywords, SplittersKeepEveryPartAndTheRowAboveTheirLimits) {
  if (!testsupport::InFreshProcess()) return;
  KeywordsRig rig;
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.Panel(), nullptr);
  CRKControlKeywordsWnd& wnd = rig.Wnd();
  EXPECT_EQ(wnd.GetCurrentHeight(), 100);
  EXPECT_EQ(wnd.GetTabHeight(), 120);
  EXPECT_EQ(wnd.GetPickerHeight(), 200);
  const auto drag = [&](int grip, int height) {
    CSplitterTrackerWnd::SSplitterMsg notice{wnd.GetSplitter(grip), CRect(0, 0, 300, height)};
    wnd.SendMessage(CSplitterTrackerWnd::GetRegisteredMessage(), 0, reinterpret_cast<LPARAM>(&notice));
  };
  drag(0, 70);
  EXPECT_EQ(wnd.GetCurrentHeight(), 70);
  for (int grip = 0; grip < 3; ++grip) drag(grip, 5);
  EXPECT_EQ(wnd.GetCurrentHeight(), 32);
  EXPECT_EQ(wnd.GetTabHeight(), 32);
  EXPECT_EQ(wnd.GetPickerHeight(), 32);
  EXPECT_EQ(rig.Panel()->GetKeywords()->GetRect().Height(), CRKControlKeywordsWnd::kMinControlHeight);
  SPanelRecord* record = nullptr;
  ASSERT_TRUE(rig.container->GetWorkingLayout()->FindPanel(rig.Panel()->GetName(), record));
  EXPECT_EQ(std::vector<int>(record->nKeywordHeights, record->nKeywordHeights + 4), (std::vector<int>{32, 32, 200, 32}));
}

// An element the thesaurus loses while the dialog is open is not used: no
// element is added, the answer is false with a message, and the window is
// enabled again. Without the loss the names are added under it.
TEST(ControlKeywords, AThesaurusElementGoneWhileItsDialogIsOpenIsNotUsed) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1");
  KeywordsRig rig;
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.Panel(), nullptr);
  VXThesaurus thesaurus(&rig.program.Engine());
  VXThesaurus::STEntry entry;
  entry.ID = VXThesaurus::VIRTUAL_KEYWORDS;
  VXThesaurus::SElement places;
  places.ID = places.Key = u"PLACES";
  places.Names.emplace_back(u"en", u"Places", u"");
  entry.Elements.push_back(places);
  ASSERT_EQ(thesaurus.AddEntry(entry), VXThesaurus::Ok);
  rig.container->SetThesaurus(&thesaurus);
  CRKControlKeywordsWnd& wnd = rig.Wnd();

  // An empty name leaves OK off: the dialog is cancelled and nothing added.
  const struct Case {
    const char* what;
    const char16_t* typed;
    bool lose;  // the element goes while the dialog is open
    bool okEnabled;
  } cases[] = {
      {"lost", u"Rome; Oslo", true, true},
      {"an empty name", u"", false, false},
      {"kept", u"Rome; Oslo", false, true},
  };
  CString id = u"PLACES";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ModalScript script;
    bool okEnabled = !c.okEnabled;
    script.step = [&] {
      HWND line = ::GetFocus();
      if (!line || CWnd::FromHandle(line)->GetDlgCtrlID() != CDlgRKTextinput::kIDEdit) return false;
      CWnd* dialog = CWnd::FromHandle(::GetParent(line));
      EXPECT_FALSE(wnd.IsWindowEnabled()) << "disabled while the dialog runs";
      if (c.lose) {
        EXPECT_TRUE(thesaurus.DeleteElem(id, 0));
      }
      textinputtest::Seen seen;
      textinputtest::Answer(*dialog, c.typed, &seen);
      okEnabled = seen.okEnabled;
      return true;
    };
    script.Start();
    CString added;
    bool result = true;
    const std::string said = appevents::Said(rig.program.framed.folder,
                                             [&] { result = wnd.AddElemDialog(id, true, added); });
    EXPECT_TRUE(wnd.IsWindowEnabled());
    EXPECT_EQ(okEnabled, c.okEnabled);
    VXThesaurus::SElement* element = nullptr;
    if (c.lose) {
      EXPECT_FALSE(result);
      EXPECT_TRUE(added.IsEmpty());
      EXPECT_NE(said.find("Element gone"), std::string::npos) << said;
      EXPECT_FALSE(thesaurus.GetElem(id, element));
      // A new element for the next rounds (the thesaurus keeps the ids it used).
      places.ID = places.Key = id = u"CITIES";
      ASSERT_EQ(thesaurus.AddElem(VXThesaurus::VIRTUAL_KEYWORDS, nullptr, false, places, 0), VXThesaurus::Ok);
      id = places.ID;
    } else if (!c.okEnabled) {
      EXPECT_FALSE(result);
      EXPECT_TRUE(added.IsEmpty());
      EXPECT_EQ(said.find("Element gone"), std::string::npos) << said;
      ASSERT_TRUE(thesaurus.GetElem(id, element));
      EXPECT_TRUE(element->Elements.empty()) << "nothing added";
    } else {
      EXPECT_TRUE(result);
      ASSERT_TRUE(thesaurus.GetElem(id, element));
      EXPECT_EQ(element->Elements.size(), 2u);
      EXPECT_FALSE(added.IsEmpty());
    }
  }
  rig.container->SetThesaurus(nullptr);
}
