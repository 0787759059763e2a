// The annotation dialogs from their templates on the offscreen platform,
// answered inside their modal loops, over a real catalogue's thesaurus:
// - the tag dialog's suggestions as the filter keeps them (one table), built
//   once for the dialog object and again after ClearSuggestions;
// - its recent tags: newest first, a tag used again moves to the top, the
//   21st pushes out the oldest, Cancel keeps the list;
// - its placement within the parent and the screen's work area (one table);
// - the export dialog's layers and OK state; the gallery dialog's names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoRessourceManager.h"
#include "src/app/dialogs/DlgAnnoExport.h"
#include "src/app/dialogs/DlgAnnoSaveToGallery.h"
#include "src/app/dialogs/DlgAnnoTag.h"
#include "src/app/settings/RKAnnoContainer.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/dialogs/AnnoDialogsTestSupport.h"
#include "testsupport/FileBytes.h"
#include "ui/MessageBox.h"
#include "ui/Monitors.h"
#include "ui/XTPTaskDialog.h"

namespace {

using annodlgtest::AnnoDialogs;
using annodlgtest::Lines;
using Strings = std::vector<std::string>;

// Typing stops; the step is done once the filter ran.
std::function<bool()> AnnoTagTyped(CDlgAnnoTag& dialog, const std::u16string& text, Strings* shown) {
  // The flag sits behind a shared pointer because std::function may copy the closure and a
  // non-mutable lambda cannot change its own captures; every copy thus agrees on whether the text
  // was typed.
  auto typed = std::make_shared<bool>(false);
  return [&dialog, text, shown, typed] {
    if (!*typed) {
      // The first call only types and returns false, so the step is called again after the
      // dialog's messages have had a turn. Reading the list here would give the lines of the
      // previous text.
      scriptsdlgtest::Type(dialog, CDlgAnnoTag::kIDTag, text);
      *typed = true;
      return false;
    }
    // While the timer is armed the list still belongs to the earlier text, so the step keeps
    // answering false and leaves the output untouched.
    if (annodlgtest::TimerArmed(dialog, CDlgAnnoTag::kFilterTimer)) return false;
    *shown = Lines(dialog, CDlgAnnoTag::kIDSuggestions);
    return true;
  };
}

// The shown question over the dialog: a top-level window it owns with a
// task dialog's instruction; null while there is none.
HWND AnnoGalleryQuestion(HWND dialog) {
  // An owned window is a sibling of its owner among the top-level windows, not a child, so the
  // walk starts at the first sibling and goes through all of them.
  for (HWND w = ::GetWindow(dialog, GW_HWNDFIRST); w; w = ::GetWindow(w, GW_HWNDNEXT)) {

    // The owner alone is not enough, since a dialog can own other windows; the instruction control
    // tells the question apart, and visibility keeps out one that is not shown.
    if (::GetWindow(w, GW_OWNER) == dialog && ::IsWindowVisible(w) && ::GetDlgItem(w, kTaskDialogMainInstructionId))
      return w;
  }
  return nullptr;
}

// The stored order is the reverse of the shown one: the newest tag is last in the store and first
// in the list, so stored Ann, Bob, Cy shows as Cy, Bob, Ann.
std::vector<CString> AnnoTagStoredRecent() {
  std::vector<CString> recent;
  VXSettingsStore::DBIDInstance()->GetStringVectorU(CDlgAnnoTag::kKeyRecent, recent);
  return recent;
}

}  // namespace

// One dialog object serves all the runs here. The first run takes the whole filter table, and the
// later ones open the same object again to see whether its suggestions were kept.
TEST_F(AnnoDialogs, TheTagSuggestionsFollowTheFilterPrefixesFirst) {
  const struct Case {
    const char* what;
    // Example for the order: "AN" starts only Antwerp, so that comes first although it is last in
    // the tree; Japan and Japan|Lantern merely contain the letters and follow in tree order.
    std::u16string typed;
    Strings shown;
  } cases[] = {
      {"nothing typed: every person in tree order, root by root", u"", {"Japan", "Japan|Lantern", "Oslo", "Antwerp"}},
      {"a prefix before the inner matches, each in tree order", u"AN", {"Antwerp", "Japan", "Japan|Lantern"}},
      {"trimmed, in any case", u"  oslo ", {"Oslo"}},
      {"a path", u"japan|l", {"Japan|Lantern"}},
      {"an element without a name in the language", u"Niemand", {}},
  };
  CDlgAnnoTag dialog(nullptr);
  Strings opened;
  // Sized before the steps are made, because each step keeps a pointer to its element; growing the
  // vector later would leave those pointers dangling.
  std::vector<Strings> shown(std::size(cases));
  // Reads the list before anything is typed, so it shows what opening alone produces. The first
  // table case then types an empty text and must reach the same lines.
  std::vector<std::function<bool()>> steps{[&] {
    opened = Lines(dialog, CDlgAnnoTag::kIDSuggestions);
    return true;
  }};
  for (size_t i = 0; i < std::size(cases); ++i) steps.push_back(AnnoTagTyped(dialog, cases[i].typed, &shown[i]));
  steps.push_back([&] {
    dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  EXPECT_EQ(Run(dialog, steps), IDCANCEL);
  EXPECT_EQ(opened, cases[0].shown) << "the filter runs as the dialog opens";
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(shown[i], cases[i].shown) << cases[i].what;

  // The suggestions live with the object until they are cleared.
  ASSERT_EQ(engine_->Thesaurus()->AddElemFromPath(CString(VXThesaurus::VIRTUAL_KEYWORDS), u"Persons|Anna", u"|",
                                                  u"en", 0),
            VXThesaurus::Ok);
  // The order matters: the first pass must find the four old lines although Anna is in the
  // thesaurus by now, and only the second clears and finds five. Clearing first would build the
  // list with Anna and leave nothing to tell apart.
  for (const bool cleared : {false, true}) {
    if (cleared) dialog.ClearSuggestions();
    Strings again;
    Run(dialog, {[&] {
      again = Lines(dialog, CDlgAnnoTag::kIDSuggestions);
      dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
      return true;
    }});
    EXPECT_EQ(again.size(), cleared ? 5u : 4u) << (cleared ? "built again" : "kept");
  }
}

TEST_F(AnnoDialogs, TheRecentTagsShowTheNewestFirstAndKeepTwentyDistinctOnes) {
  // T01 to T20 fill the list exactly, with T01 the oldest because it is stored first.
  std::vector<CString> twenty;
  for (int i = 1; i <= 20; ++i) {
    CString tag;
    tag.Format(u"T%02d", i);
    twenty.push_back(tag);
  }
  // What must remain after "New": T01 at the front is dropped, T02 to T20 move up and "New" goes
  // last, which makes twenty again.
  std::vector<CString> lastNineteen(twenty.begin() + 1, twenty.end());
  lastNineteen.push_back(u"New");
  enum class Act { kType, kChooseRecent, kDoubleClickSuggestion, kTypeThenCancel };
  const struct Case {
    const char* what;
    std::vector<CString> stored;
    Act act;
    std::u16string typed;
    int line;
    Strings shown;  // the recent list as the dialog opens (first three lines)
    INT_PTR result;
    std::string tag;
    std::vector<CString> after;
  } cases[] = {
      {"a tag chosen again moves to the top", {u"Ann", u"Bob", u"Cy"}, Act::kChooseRecent, u"", 2,
       {"Cy", "Bob", "Ann"}, IDOK, "Ann", {u"Bob", u"Cy", u"Ann"}},
      {"the 21st pushes out the oldest", twenty, Act::kType, u"New", -1, {"T20", "T19", "T18"}, IDOK, "New",
       lastNineteen},
      {"the same letters in another case are another tag", {u"Ann"}, Act::kType, u"ann", -1, {"Ann"}, IDOK, "ann",
       {u"Ann", u"ann"}},
      {"a double click takes the suggestion and closes", {}, Act::kDoubleClickSuggestion, u"", 0, {}, IDOK, "Japan",
       {u"Japan"}},
      {"Cancel keeps the list", {u"Ann"}, Act::kTypeThenCancel, u"Zed", -1, {"Ann"}, IDCANCEL, "Old", {u"Ann"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written before the dialog is built, so that each case starts from its own list and not from
    // what the previous case stored.
    ASSERT_TRUE(VXSettingsStore::DBIDInstance()->SetStringVectorU(CDlgAnnoTag::kKeyRecent, c.stored));
    CDlgAnnoTag dialog(nullptr);
    // Serves two checks: the edit must open with it, and after Cancel the member must still hold
    // it although "Zed" was typed.
    dialog.m_strTag = u"Old";
    Strings shown;
    std::string edit, opened;
    // Starts as true so that the later check for false fails if the step never came to read the
    // timer.
    bool filterStarted = true;
    const INT_PTR result = Run(dialog, {[&] {
      opened = annodlgtest::Utf8(scriptsdlgtest::TextOf(dialog, CDlgAnnoTag::kIDTag));
      shown = Lines(dialog, CDlgAnnoTag::kIDRecent);
      // The table names at most three lines. Shorter lists are left alone, since resizing them
      // would append empty strings.
      if (shown.size() > 3) shown.resize(3);
      switch (c.act) {
        case Act::kType:
        case Act::kTypeThenCancel:
          scriptsdlgtest::Type(dialog, CDlgAnnoTag::kIDTag, c.typed);
          break;
        case Act::kChooseRecent:
          annodlgtest::Choose(dialog, CDlgAnnoTag::kIDRecent, c.line, false);
          edit = annodlgtest::Utf8(scriptsdlgtest::TextOf(dialog, CDlgAnnoTag::kIDTag));
          // Read at once, within the same step: a timer started by the change of the edit would
          // still be armed here, as no message has been handled that could have fired and ended
          // it.
          filterStarted = annodlgtest::TimerArmed(dialog, CDlgAnnoTag::kFilterTimer);
          break;
        case Act::kDoubleClickSuggestion:
          annodlgtest::Choose(dialog, CDlgAnnoTag::kIDSuggestions, c.line, true);
          // The double click closes the dialog by itself, so the step ends here and no OK is
          // pressed afterwards.
          return true;
      }
      scriptsdlgtest::Press(dialog, c.act == Act::kTypeThenCancel ? IDCANCEL : IDOK);
      return true;
    }});
    EXPECT_EQ(opened, "Old") << "the edit opens with the tag";
    EXPECT_EQ(shown, c.shown);
    if (c.act == Act::kChooseRecent) {
      EXPECT_EQ(edit, c.tag) << "a chosen line goes into the edit";
      EXPECT_FALSE(filterStarted) << "the dialog's own change runs no filter";
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(annodlgtest::Utf8(dialog.m_strTag), c.tag);
    EXPECT_EQ(annodlgtest::Utf8(AnnoTagStoredRecent()), annodlgtest::Utf8(c.after));
  }
}

TEST_F(AnnoDialogs, TheTagDialogStaysWithinItsParentAndTheWorkArea) {
  // The dialog's size and the work area, from a dialog where its template puts it.
  CSize size;
  // Both are measured, not written down, because the dialog's size depends on its template and the
  // work area on the screen; every rectangle in the table is built from them.
  CRect work;
  {
    CDlgAnnoTag probe(nullptr);
    Run(probe, {[&] {
      CRect rc;
      probe.GetWindowRect(&rc);
      size = rc.Size();
      MONITORINFO info{};
      // GetMonitorInfo fails unless the structure's size is set beforehand.
      info.cbSize = sizeof(info);
      ::GetMonitorInfoW(::MonitorFromRect(&rc, MONITOR_DEFAULTTONEAREST), &info);
      work = info.rcWork;
      probe.SendMessage(WM_COMMAND, IDCANCEL, 0);
      return true;
    }});
  }
  // Also catches a measuring step that did not run, which would leave the size at zero and make
  // the table meaningless.
  ASSERT_GT(size.cx, 0);
  // The 220 is the 20 of margin plus the 200 by which the wide parent exceeds the dialog; the
  // height needs 20 plus 100 in the same way.
  ASSERT_GE(work.Width(), size.cx + 220) << "the screen holds a parent wider than the dialog";
  ASSERT_GE(work.Height(), size.cy + 120);
  const CRect wide(work.left + 20, work.top + 20, work.left + 20 + size.cx + 200, work.top + 20 + size.cy + 100);
  const struct Case {
    const char* what;
    CRect parent;
    // Both are the dialog's top left corner in screen coordinates. In the case past the right
    // edge, the parent reaches one dialog width beyond the screen, so a left of work.right - 10
    // still fits the parent; only the work area then moves it to work.right - size.cx.
    CPoint position, expected;
  } cases[] = {
      {"inside the parent", wide, {wide.left + 10, wide.top + 10}, {wide.left + 10, wide.top + 10}},
      {"near the parent's right edge: shifted left", wide, {wide.right - 10, wide.top + 10},
       {wide.right - size.cx, wide.top + 10}},
      {"near the parent's bottom: shifted up", wide, {wide.left + 10, wide.bottom - 5},
       {wide.left + 10, wide.bottom - size.cy}},
      {"a parent narrower and lower than the dialog: at its left and top",
       CRect(work.left + 30, work.top + 30, work.left + 30 + size.cx / 2, work.top + 30 + size.cy / 2),
       {work.left + 40, work.top + 40}, {work.left + 30, work.top + 30}},
      {"a parent past the screen's right edge: the work area's edge",
       CRect(work.right - size.cx / 2, work.top + 20, work.right + size.cx, work.top + 20 + size.cy + 100),
       {work.right - 10, work.top + 30}, {work.right - size.cx, work.top + 30}},
      {"a parent above the screen: the work area's top",
       CRect(work.left + 20, work.top - 2 * size.cy, work.left + 20 + size.cx + 200, work.top + size.cy / 2),
       {work.left + 30, work.top - size.cy - 10}, {work.left + 30, work.top}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CWnd parent;
    // A popup without caption or border takes the given rectangle as its window rectangle, so the
    // expected corners can be computed from the case's own numbers.
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"tag dialog parent", WS_POPUP | WS_VISIBLE, c.parent, nullptr, 0));
    CDlgAnnoTag dialog(&parent);
    dialog.m_nPosX = c.position.x;
    dialog.m_nPosY = c.position.y;
    CPoint placed;
    const INT_PTR result = Run(dialog, {[&] {
      CRect rc;
      dialog.GetWindowRect(&rc);
      // Taken inside the modal loop, since the window and its rectangle are gone once the dialog
      // has closed.
      placed = rc.TopLeft();
      scriptsdlgtest::Type(dialog, CDlgAnnoTag::kIDTag, u"Ann");
      scriptsdlgtest::Press(dialog, IDOK);
      return true;
    }});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(placed, c.expected);
    EXPECT_EQ(dialog.m_nPosX, -1) << "OK forgets the position";
    EXPECT_EQ(dialog.m_nPosY, -1);
    parent.DestroyWindow();
  }
}

TEST_F(AnnoDialogs, TheExportDialogGivesTheCheckedLayersInListOrder) {
  CRKAnnoContainer container(nullptr);
  // Without the layer a new container starts with.
  while (!container.Layers().empty()) ASSERT_TRUE(container.RemoveLayer(container.Layers().front()));
  // Each new layer goes first: the list shows Faces, Notes, Marks.
  for (const char16_t* name : {u"Marks", u"Notes", u"Faces"}) {
    VXAnnoLayer* layer = container.AddLayer(name, nullptr, false);
    ASSERT_TRUE(layer);
    // Fixed IDs let the table spell out the expected result, and they differ from the names, so a
    // dialog that returned names would fail.
    layer->ID() = CString(u"id-") + name;
  }
  const struct Case {
    const char* what;
    // Zero-based lines to uncheck: {1} takes out Notes and leaves Faces and Marks.
    std::vector<int> unchecked;
    bool okEnabled;
    INT_PTR result;
    Strings ids;
  } cases[] = {
      {"all, as it opens", {}, true, IDOK, {"id-Faces", "id-Notes", "id-Marks"}},
      {"the first and the last", {1}, true, IDOK, {"id-Faces", "id-Marks"}},
      {"none: OK stays off and refuses", {0, 1, 2}, false, IDCANCEL, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDlgAnnoExport dialog(&container, nullptr);
    Strings lines;
    std::vector<int> checks;
    bool okEnabled = false, stayed = false;
    const INT_PTR result = Run(
        dialog, {[&] {
                   lines = Lines(dialog, CDlgAnnoExport::kIDLayers);
                   auto* list = dynamic_cast<CCheckListBox*>(dialog.GetDlgItem(CDlgAnnoExport::kIDLayers));
                   // The checks are noted before the case changes them, so they tell how the
                   // dialog opened.
                   for (int i = 0; list && i < list->GetCount(); ++i) checks.push_back(list->GetCheck(i));
                   for (const int line : c.unchecked) list->SetCheck(line, BST_UNCHECKED);
                   return true;
                 },
                 [&] {
                   okEnabled = apptest::UpdateCommand(dialog, IDOK).enabled;
                   // Sent straight to the dialog, past the button's state, so the case with no
                   // layer checked shows that the handler itself refuses and not merely that the
                   // button is off.
                   dialog.SendMessage(WM_COMMAND, IDOK, 0);
                   return true;
                 },
                 annodlgtest::AfterARound([&] {
                   stayed = scriptsdlgtest::IsUp(&dialog);
                   // Only a refused OK leaves the dialog up; without this Cancel its modal loop
                   // would not end. This is also where that case's IDCANCEL comes from.
                   if (stayed) dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
                 })});
    EXPECT_EQ(lines, Strings({"Faces", "Notes", "Marks"})) << "the layers in their order";
    EXPECT_EQ(checks, std::vector<int>({BST_CHECKED, BST_CHECKED, BST_CHECKED})) << "all checked as it opens";
    EXPECT_EQ(okEnabled, c.okEnabled);
    EXPECT_EQ(stayed, c.result != IDOK);
    EXPECT_EQ(result, c.result);
    if (result == IDOK) {
      EXPECT_EQ(annodlgtest::Utf8(dialog.m_layerIDs), c.ids);
    }
  }
}

TEST_F(AnnoDialogs, TheGalleryDialogAsksBeforeReplacingAndRefusesNamesThatLeaveItsFolder) {
  // The manager is one instance for the whole program, so its folders and language are saved here
  // and given back at the end for whatever test runs next.
  VXAnnoRessourceManager& gallery = VXAnnoRessourceManager::Instance();
  const CString oldRessources = gallery.RessourceFolder(), oldUser = gallery.UserFolder(),
                oldLang = gallery.LangID();
  gallery.Init(&log_, oldRessources, CString(folder_.Win(u"gallery").c_str()), u"en");
  std::filesystem::create_directories(folder_.Posix("gallery"));
  // The stream is a temporary, so it is flushed and closed by the end of this statement and the
  // file is complete before a dialog looks for it.
  std::ofstream(folder_.Posix("gallery/Kept.rkau")) << "an object";
  constexpr int kNoQuestion = 0;
  const struct Case {
    const char* what;
    std::u16string typed;
    int answer;  // of the replace question
    // Refused means one beep for a name that was sent. The empty name does not count as refused:
    // OK is disabled and the dialog stays open without a beep.
    bool okEnabled, refused;
    INT_PTR result;
  } cases[] = {
      {"a new name", u"Fresh", kNoQuestion, true, false, IDOK},
      {"an existing name, replaced", u"Kept", IDYES, true, false, IDOK},
      {"an existing name, kept", u"Kept", IDNO, true, false, IDCANCEL},
      {"a slash", u"a/b", kNoQuestion, true, true, IDCANCEL},
      {"a backslash", u"a\\b", kNoQuestion, true, true, IDCANCEL},
      {"a colon", u"c:x", kNoQuestion, true, true, IDCANCEL},
      {"two dots", u"..x", kNoQuestion, true, true, IDCANCEL},
      {"empty", u"", kNoQuestion, false, false, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDlgAnnoSaveToGallery dialog(nullptr);
    bool okEnabled = false, asked = false, stayed = false, focused = false;
    // The counter is not reset between cases, so each case compares against its value at the
    // start.
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    std::vector<std::function<bool()>> steps{[&] {
                                               scriptsdlgtest::Type(dialog, CDlgAnnoSaveToGallery::kIDName, c.typed);
                                               return true;
                                             },
                                             [&] {
                                               okEnabled = apptest::UpdateCommand(dialog, IDOK).enabled;
                                               // As Enter sends it, whatever the button's state.
                                               dialog.PostMessage(WM_COMMAND, IDOK, 0);
                                               return true;
                                             }};
    // Added only where a question is expected, because the step waits until it finds one and would
    // otherwise never finish.
    if (c.answer != kNoQuestion)
      steps.push_back([&] {
        const HWND question = AnnoGalleryQuestion(dialog.m_hWnd);
        if (!question) return false;
        asked = true;
        ::SendMessageW(question, WM_COMMAND, MAKEWPARAM(c.answer, BN_CLICKED), 0);
        return true;
      });
    bool allDone = false;
    steps.push_back(annodlgtest::AfterARound([&] {
      stayed = scriptsdlgtest::IsUp(&dialog);
      focused = ::GetFocus() == ::GetDlgItem(dialog.m_hWnd, CDlgAnnoSaveToGallery::kIDName);
      // Ends the modal loop for a name that was refused or kept, so those cases yield IDCANCEL
      // from here; the flag noted before it proves the dialog had not closed by itself.
      dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    }));
    const INT_PTR result = Run(dialog, steps, &allDone);
    EXPECT_EQ(okEnabled, c.okEnabled);
    EXPECT_EQ(asked, c.answer != kNoQuestion);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(plat::ui::MessageBeepsForTesting() - beeps, c.refused ? 1u : 0u);
    if (result == IDOK) {
      EXPECT_EQ(annodlgtest::Utf8(dialog.m_strName), plat::ToUtf8(c.typed));
    } else {
      EXPECT_TRUE(stayed) << "the dialog stays open";
      if (!c.typed.empty()) {
        EXPECT_TRUE(focused) << "on the name";
      }
    }
  }
  // Holds even after the case answered with Yes: the dialog only hands back the name, and writing
  // the object is left to its caller.
  EXPECT_EQ(testsupport::FileBytes(folder_.Posix("gallery/Kept.rkau")), "an object") << "the dialog replaces nothing";
  gallery.Init(&log_, oldRessources, oldUser, oldLang);
}
