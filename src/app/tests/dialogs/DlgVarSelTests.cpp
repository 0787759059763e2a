// The variable browser from its template with the program's resource file
// on the offscreen platform, over a real catalogue with a file set of
// attributes, driven inside its modal loop:
// - for the masks 3, 7 and 35 the tree holds exactly the variables of the
//   contexts' schemas (the category ones under the first root) and the
//   attribute variables under the second, in the contexts' colours;
// - a tip is the sample file's value and the description, or the
//   description alone without a sample file; a tip cut to its buffer never
//   keeps half of a surrogate pair;
// - one table of what the user does and what OK leaves as the selection
//   and the stored recent list; a longer stored list shows its first 50;
// - the sample file is the given one, else the test file window's focused,
//   first selected or lowest shown file, else the catalogue's lowest.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "base/VXPropertyContainer.h"
#include "base/VXPropertySchema.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKVarParser.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgVarSel.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/settings/RKVarContext.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/EnglishResources.h"
#include "src/app/tests/dialogs/ScriptsDialogTestSupport.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "testsupport/Watchdog.h"
#include "ui/TreeCtrl.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "ui/XTPTaskDialog.h"
#include "win32/TextConv.h"

namespace {

typedef std::vector<std::string> VarSelStrings;

std::string VarSelU8(const CString& text) { return plat::ToUtf8(text.view()); }

// The task dialog the browser shows over itself; null while there is none.
HWND VarSelQuestion(HWND dialog) {
  // Walks the dialog's sibling windows in z-order and takes the first that is owned by the dialog,
  // visible and holds the main instruction control. Other popups the dialog owns lack that control
  // and are passed over. Callers use null both as "not yet shown" and as "closed again".
  for (HWND w = ::GetWindow(dialog, GW_HWNDFIRST); w; w = ::GetWindow(w, GW_HWNDNEXT))
    if (::GetWindow(w, GW_OWNER) == dialog && ::IsWindowVisible(w) && ::GetDlgItem(w, kTaskDialogMainInstructionId))
      return w;
  return nullptr;
}

// Compares the whole text, in the tree's own item order, and goes below the roots too. The first
// match wins; null means no item has that text.
HTREEITEM VarSelFind(CXTPTreeCtrl& tree, const CString& text) {
  for (HTREEITEM item = tree.GetNextItem(static_cast<HTREEITEM>(nullptr)); item; item = tree.GetNextItem(item))
    if (tree.GetItemText(item) == text) return item;
  return nullptr;
}

// The tree's notification as the tree sends it to its parent.
LRESULT VarSelNotify(CDlgVarSel& dialog, UINT code, NMHDR* header = nullptr) {
  // A caller that needs an answer passes the header inside its larger structure, as the tip test
  // does, and the handler fills that structure. For a bare code such as NM_DBLCLK the local header
  // is enough: SendMessage returns after the handling, so it outlives its use.
  NMHDR own{};
  NMHDR* hdr = header ? header : &own;
  hdr->hwndFrom = dialog.GetTree().m_hWnd;
  hdr->idFrom = CDlgVarSel::kIDTree;
  hdr->code = code;
  return dialog.GetTab().SendMessage(WM_NOTIFY, CDlgVarSel::kIDTree, reinterpret_cast<LPARAM>(hdr));
}

// The recent list's notification as the list sends it.
void VarSelListNotify(CDlgVarSel& dialog, int code) {
  dialog.GetTab().SendMessage(WM_COMMAND, MAKEWPARAM(CDlgVarSel::kIDRecent, code),
                              reinterpret_cast<LPARAM>(dialog.GetRecentList().m_hWnd));
}

VarSelStrings VarSelNames(const std::vector<CString>& names) {
  VarSelStrings out;
  for (const CString& name : names) out.push_back(VarSelU8(name));
  return out;
}

// Opens the two settings stores for each test and closes them again. A catalogue exists after
// OpenCatalogue alone, so a test calls that first. The folder is the first member and is therefore
// destroyed last, after the objects that work with files in it.
class VarBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static runs this once per process: later tests find the offscreen platform started, and
    // it is not started at all if the thread already is the GUI thread.
    static const bool gui = plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_dialogs_tests");
    ASSERT_TRUE(gui);
    ASSERT_TRUE(resources_.Loaded()) << resources_.Error();
    ASSERT_TRUE(Store().Open(folder_.Win(u"settings.vxs").c_str(), true, u"settings", true));
    Store().SetUserName(u"ann");
    // The second store works over the first one's connection, so it can be attached only after
    // Open. The recent list is read and written through this second store.
    ASSERT_TRUE(VXSettingsStore::DBIDInstance()->Attach(Store().GetConnection(), u"settings"));
    VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
    app_.SetFirstRunForTesting(false);
  }
  void TearDown() override {
    // The app holds a borrowed pointer, so it gives the engine up before the engine is closed and
    // freed. The engine is null if a test ended before opening a catalogue. The attached store
    // closes before the store whose connection it uses.
    app_.LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
    engine_.reset();
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
    Store().Close();
  }
  static VXSettingsStore& Store() { return *VXSettingsStore::Instance(); }

  // Six files, and the file set "Lens" with the attribute "Maker".
  void OpenCatalogue(UINT files = 6) {
    // The file count becomes one character of the name, 6 giving "vars6" and 0 giving "vars0", so
    // the count has to stay within 0 to 9.
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"vars" + std::u16string(1, u'0' + files), files);
    ASSERT_TRUE(engine_);
    VXSimpleDB& sets = engine_->SimpleDB();
    ASSERT_TRUE(sets.DomainCreate(u"Lens", CDlgVarSel::kFileSetClass, u"", 0));
    ASSERT_TRUE(sets.DomainCreate(u"Other", 0, u"", 0));
    VXSimpleDB::SAttribute maker;
    maker.domain_oid = sets.GetDomainOid(u"Lens");
    maker.name = u"Maker";
    // The emoji takes two UTF-16 units, a surrogate pair, which gives the tip test a place where a
    // cut could split a character.
    maker.desc = u"Lens \U0001F600 maker";
    ASSERT_TRUE(sets.AttributeCreate(maker));
    // This attribute belongs to a domain created with class 0 instead of the file set class. The
    // tree test compares the exact set of items, so it fails if "Hidden" is listed.
    VXSimpleDB::SAttribute hidden;
    hidden.domain_oid = sets.GetDomainOid(u"Other");
    hidden.name = u"Hidden";
    ASSERT_TRUE(sets.AttributeCreate(hidden));
    // The app gets a plain pointer and the fixture keeps ownership.
    app_.LendEngineForTesting(engine_.get());
  }

  // Runs the dialog modally and carries out the steps inside its loop. A step returns true when it
  // is done and false to be tried again, so waiting is written as a condition. Some step has to
  // end the dialog.
  static INT_PTR Run(CDlgVarSel& dialog, std::vector<std::function<bool()>> steps) {
    return scriptsdlgtest::RunWithSteps(dialog, std::move(steps), "the variable browser");
  }

  std::vector<CString> StoredRecent() {
    // Read from the store and not from the dialog's list, so the checks see what was really saved.
    std::vector<CString> recent;
    VXSettingsStore::DBIDInstance()->Get(CDlgVarSel::kKeyRecent, recent);
    return recent;
  }

  testsupport::TestFolder folder_;
  apptest::EnglishResources resources_;
  COrvidaApp app_;
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
};

// Where a tree item stands: "top", "categories", "attributes".
std::string VarSelPlace(CXTPTreeCtrl& tree, HTREEITEM item, HTREEITEM categories, HTREEITEM attributes) {
  // The parent is tested for null first, so a root that was not found, and is null itself, cannot
  // match a top-level item. An item two levels down gives "elsewhere", which no expected entry
  // contains.
  const HTREEITEM parent = tree.GetParentItem(item);
  if (!parent) return "top";
  if (parent == categories) return "categories";
  if (parent == attributes) return "attributes";
  return "elsewhere";
}

// The expected names come from a context bundle built separately from the dialog's. Both sides are
// multisets of "name place", so the order does not matter, but a variable listed twice or under
// the wrong root does.
TEST_F(VarBrowser, TheTreeHoldsEveryVariableOfTheMasksContextsInTheirColours) {
  ASSERT_NO_FATAL_FAILURE(OpenCatalogue());
  for (const DWORD mask : {3u, 7u, 35u}) {
    SCOPED_TRACE(testing::Message() << "mask " << mask);
    // What the contexts of the mask define, from a bundle of their own.
    CRKVarContext contexts(engine_.get(), mask);
    std::multiset<std::string> expected;
    std::vector<std::pair<std::string, std::string>> firstContext;
    size_t count = 0;
    for (const CRKVarParserContext* context : contexts.m_parser->Contexts()) {
      for (const VXPropertyContainer* group : context->VXPGetPropertyContainers())
        for (const VXProperty* property : group->Properties()) {
          const auto& info = property->Template()->Properties();
          // Both ends count: IDs 47 and 256 stand under the categories root, 46 and 257 at the
          // top.
          const std::string place = info.ID >= 47 && info.ID <= 256 ? "categories" : "top";
          expected.insert(VarSelU8(info.Name) + " " + place);
          // The count is raised after a context's groups are walked, so it is still 0 for the
          // whole first context and for no other.
          if (count == 0) firstContext.emplace_back(VarSelU8(info.Name), place);
        }
      ++count;
    }
    ASSERT_GE(count, 2u);
    expected.insert("File.AT.Lens.Maker attributes");

    CDlgVarSel dialog(3, nullptr, mask, u"dlg.varbrowser");
    std::multiset<std::string> shown;
    std::vector<std::string> roots;
    COLORREF firstColour = COLORREF(0), attributeColour = COLORREF(0);
    bool firstContextColoured = true;
    EXPECT_EQ(Run(dialog, {[&] {
                CXTPTreeCtrl& tree = dialog.GetTree();
                std::vector<HTREEITEM> top;
                for (HTREEITEM item = tree.GetChildItem(TVI_ROOT); item; item = tree.GetNextSiblingItem(item))
                  top.push_back(item);
                const HTREEITEM categories = VarSelFind(tree, u"Categories");
                const HTREEITEM attributes = VarSelFind(tree, u"Attributes");
                for (HTREEITEM item = tree.GetNextItem(static_cast<HTREEITEM>(nullptr)); item;
                     item = tree.GetNextItem(item)) {
                  // The two roots are kept apart from the variables, in the order the walk meets
                  // them. That lets the later comparison prove their sorting as well as their
                  // presence.
                  if (item == categories || item == attributes) {
                    roots.push_back(VarSelU8(tree.GetItemText(item)) + " " +
                                    VarSelPlace(tree, item, categories, attributes));
                    continue;
                  }
                  shown.insert(VarSelU8(tree.GetItemText(item)) + " " +
                               VarSelPlace(tree, item, categories, attributes));
                }
                for (const auto& [name, place] : firstContext) {
                  const HTREEITEM item = VarSelFind(tree, CString(plat::FromUtf8(name).c_str()));
                  // A variable that is not in the tree counts as wrongly coloured, so the flag
                  // cannot stay true by finding nothing.
                  if (!item || tree.GetItemColor(item) != CDlgVarSel::kContextColours[0]) firstContextColoured = false;
                }
                if (!firstContext.empty())
                  firstColour = tree.GetItemColor(VarSelFind(tree, CString(plat::FromUtf8(firstContext[0].first).c_str())));
                attributeColour = tree.GetItemColor(VarSelFind(tree, u"File.AT.Lens.Maker"));
                dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
                return true;
              }}),
              IDCANCEL);
    EXPECT_EQ(shown, expected) << "the contexts' variables and the file set's attributes, nothing else";
    EXPECT_EQ(roots, VarSelStrings({"Attributes top", "Categories top"})) << "both roots, sorted";
    EXPECT_TRUE(firstContextColoured) << "every item of the first context";
    // The loop above compares with the dialog's own palette; this pins the palette's first entry
    // to a fixed value. A COLORREF is 0x00BBGGRR, so this one is red 10, green 0, blue 160.
    EXPECT_EQ(firstColour, COLORREF(0x00A0000A));
    // The palette has five entries in use and wraps round: two contexts give index 3, four
    // contexts give 5 % 5 = 0.
    EXPECT_EQ(attributeColour, CDlgVarSel::kContextColours[(count + 1) % 5]);
  }
}

TEST_F(VarBrowser, ATipShowsTheSampleFilesValueAndTheDescriptionCutWholeToItsBuffer) {
  ASSERT_NO_FATAL_FAILURE(OpenCatalogue());
  VXSimpleDB& sets = engine_->SimpleDB();
  const VXSimpleDB::AttributePtr maker = sets.GetAttribute(CString(u"Lens.Maker"));
  ASSERT_TRUE(maker);
  const VXSimpleDB::InstanceMap zeiss{{0, {VXSimpleDB::SValue(maker->oid, u"Zeiss", 0, VXSimpleDB::DataTypeString)}}};
  // The value is set for file 5 alone, so file 4 has none and its tip is just the description.
  ASSERT_TRUE(sets.DataSet(std::vector<UINT>{5}, zeiss, false, 0));
  // Counted in UTF-16 units, "Zeiss" and its line end take 7, "Lens " 5, the emoji 2 and " maker"
  // 6, together 20. One unit of the buffer goes to the zero. A buffer of 14 has room for 13, which
  // would end between the emoji's halves, so the tip stops at 12; a buffer of 15 holds the whole
  // pair.
  const struct {
    UINT sample;
    const char16_t* variable;
    int buffer;
    std::string tip;
  } cases[] = {
      {5, u"File.AT.Lens.Maker", 64, "Zeiss\r\nLens \xF0\x9F\x98\x80 maker"},
      {5, u"File.Name", 64, "IMG_5"},
      {4, u"File.AT.Lens.Maker", 64, "Lens \xF0\x9F\x98\x80 maker"},
      // Seven units and the zero fit "Zeiss\r\n"; thirteen end inside the pair after "Lens ".
      {5, u"File.AT.Lens.Maker", 8, "Zeiss\r\n"},
      {5, u"File.AT.Lens.Maker", 14, "Zeiss\r\nLens "},
      {5, u"File.AT.Lens.Maker", 15, "Zeiss\r\nLens \xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "file " << c.sample << ", " << plat::ToUtf8(c.variable) << ", " << c.buffer);
    CDlgVarSel dialog(c.sample, nullptr, 3, u"dlg.varbrowser");
    std::string tip;
    bool found = false;
    EXPECT_EQ(Run(dialog, {[&] {
                // The dialog is told a size eight units smaller than the real one. A tip that ran
                // over its limit would land in these spare units and show as a longer string in
                // the comparison.
                std::vector<char16_t> buffer(static_cast<size_t>(c.buffer) + 8, u'x');
                NMTVGETINFOTIPW request{};
                request.pszText = buffer.data();
                request.cchTextMax = c.buffer;
                request.hItem = VarSelFind(dialog.GetTree(), c.variable);
                found = request.hItem != nullptr;
                // The header is the first member of the request, so the handler can reach the item
                // and the buffer through it. The message is sent, so the tip is complete when the
                // next line reads it.
                VarSelNotify(dialog, TVN_GETINFOTIP, &request.hdr);
                tip = plat::ToUtf8(std::u16string(buffer.data()));
                dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
                return true;
              }}),
              IDCANCEL);
    EXPECT_TRUE(found);
    EXPECT_EQ(tip, c.tip);
  }
}

TEST_F(VarBrowser, WithoutASampleFileTheTipsShowTheDescriptionsAlone) {
  ASSERT_NO_FATAL_FAILURE(OpenCatalogue(0));
  CDlgVarSel dialog(0, nullptr, 3, u"dlg.varbrowser");
  EXPECT_EQ(dialog.GetSampleFile(), 0u);
  // The starting text differs from an empty tip, so a step that did not run cannot pass for "no
  // description".
  std::string name = "(none)", maker = "(none)";
  Run(dialog, {[&] {
    // GetInfoTip is asked directly, without a request buffer, so no cutting plays a part here.
    name = VarSelU8(dialog.GetInfoTip(VarSelFind(dialog.GetTree(), u"File.Name")));
    maker = VarSelU8(dialog.GetInfoTip(VarSelFind(dialog.GetTree(), u"File.AT.Lens.Maker")));
    dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    return true;
  }});
  EXPECT_EQ(name, "") << "no value, no description";
  EXPECT_EQ(maker, "Lens \xF0\x9F\x98\x80 maker");
}

// ---- choosing, and the recent list

std::vector<CString> VarSelRange(const char* prefix, int first, int last) {
  // Both ends are included: prefix "N" with 1 and 3 gives N1, N2, N3. A last number below the
  // first gives an empty list.
  std::vector<CString> names;
  for (int n = first; n <= last; ++n) names.emplace_back(plat::FromUtf8(prefix + std::to_string(n)).c_str());
  return names;
}

TEST_F(VarBrowser, WhatTheUserDoesGivesTheSelectionAndTheRecentList) {
  ASSERT_NO_FATAL_FAILURE(OpenCatalogue());
  enum Answer { kNone, kNo, kYes };
  const std::vector<CString> two = {u"A.B", u"File.Name"};
  const std::vector<CString> fifty = VarSelRange("N", 1, 50);
  // The new name goes to the front and N50 drops off the end, so the list stays at fifty names.
  std::vector<CString> fiftyAfter = VarSelRange("N", 1, 49);
  fiftyAfter.insert(fiftyAfter.begin(), u"File.Name");
  // The recent list has the newest name first and holds it once: choosing File.Name from A.B,
  // File.Name gives File.Name, A.B. Names picked in the tree or the list are selected with braces,
  // a typed name is left as typed, and the stored list has no braces in any case.
  const struct Case {
    const char* what;
    std::vector<CString> stored;
    std::function<void(CDlgVarSel&)> act;
    Answer answer;
    int end;  // the button pressed after the act; 0: the act ends the dialog
    INT_PTR result;
    std::string selection;
    std::vector<CString> after;
  } cases[] = {
      {"a tree leaf", two,
       [](CDlgVarSel& d) { d.GetTree().SelectItem(VarSelFind(d.GetTree(), u"File.NameExt")); }, kNone, IDOK, IDOK,
       "{File.NameExt}", {u"File.NameExt", u"A.B", u"File.Name"}},
      {"a top-level double-click", {},
       [](CDlgVarSel& d) {
         // Selecting an item makes the tree notify its parent by itself, so just the double-click
         // has to be imitated.
         d.GetTree().SelectItem(VarSelFind(d.GetTree(), u"File.Name"));
         VarSelNotify(d, NM_DBLCLK);
       },
       kNone, 0, IDOK, "{File.Name}", {u"File.Name"}},
      {"a recent entry", two,
       [](CDlgVarSel& d) {
         // SetCurSel does not send LBN_SELCHANGE, so the notification a user's click would cause
         // is sent by hand.
         d.GetRecentList().SetCurSel(1);
         VarSelListNotify(d, LBN_SELCHANGE);
       },
       kNone, IDOK, IDOK, "{File.Name}", {u"File.Name", u"A.B"}},
      {"a recent entry's double-click", two,
       [](CDlgVarSel& d) {
         // The double-click is sent without a selection change before it, so its handler has to
         // take the entry from the list itself. A.B is already the newest, which leaves the stored
         // order as it was.
         d.GetRecentList().SetCurSel(0);
         VarSelListNotify(d, LBN_DBLCLK);
       },
       kNone, 0, IDOK, "{A.B}", two},
      {"a typed name without braces", two,
       [](CDlgVarSel& d) { scriptsdlgtest::Type(d, CDlgVarSel::kIDSelection, u"File.Name"); }, kNone, IDOK, IDOK,
       "File.Name", {u"File.Name", u"A.B"}},
      {"a 51st name", fifty,
       [](CDlgVarSel& d) { d.GetTree().SelectItem(VarSelFind(d.GetTree(), u"File.Name")); }, kNone, IDOK, IDOK,
       "{File.Name}", fiftyAfter},
      {"clearing answered No", two, [](CDlgVarSel& d) { scriptsdlgtest::PostClick(d, CDlgVarSel::kIDClearRecent); },
       kNo, IDCANCEL, IDCANCEL, "", two},
      {"clearing answered Yes", two, [](CDlgVarSel& d) { scriptsdlgtest::PostClick(d, CDlgVarSel::kIDClearRecent); },
       kYes, IDCANCEL, IDCANCEL, "", {}},
      {"Cancel after a choice", two,
       [](CDlgVarSel& d) { d.GetTree().SelectItem(VarSelFind(d.GetTree(), u"File.NameExt")); }, kNone, IDCANCEL,
       IDCANCEL, "", two},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(VXSettingsStore::DBIDInstance()->Set(CDlgVarSel::kKeyRecent, c.stored));
    CDlgVarSel dialog(2, nullptr, 3, u"dlg.varbrowser");
    bool asked = false;
    int clearEnabled = -1;
    // The steps are put together from the case. A clearing case has five: show the page, wait for
    // the button, click, answer, end. A tree leaf has two, the act and the end, and a double-click
    // has the act alone.
    std::vector<std::function<bool()>> steps;
    if (c.answer != kNone)
      steps.push_back([&] {
        // The clear button serves the recent list's page only.
        dialog.GetTab().SetCurSel(1);
        clearEnabled = apptest::UpdateCommand(dialog, CDlgVarSel::kIDClearRecent).enabled;
        return true;
      });
    if (c.answer != kNone)
      // A click reaches the button once the dialog's own update, which its
      // messages drive (as a pointer's moves would), has enabled it.
      steps.push_back([&] {
        dialog.PostMessage(WM_NULL);
        return scriptsdlgtest::IsEnabled(dialog, CDlgVarSel::kIDClearRecent);
      });
    // The act must return before the next step can run. The clearing cases therefore post their
    // click: a sent one would not come back until the question was answered, and the answer is the
    // next step.
    steps.push_back([&] {
      c.act(dialog);
      return true;
    });
    if (c.answer != kNone)
      steps.push_back([&] {
        // The question appears some time after the posted click, so this step is repeated until
        // the window is there.
        const HWND question = VarSelQuestion(dialog.m_hWnd);
        if (!question) return false;
        asked = true;
        ::SendMessageW(question, WM_COMMAND, MAKEWPARAM(c.answer == kYes ? IDYES : IDNO, BN_CLICKED), 0);
        return true;
      });
    if (c.end != 0)
      steps.push_back([&] {
        // The ending command waits until the question is gone, so the browser is not ended while
        // it still waits for the answer.
        if (VarSelQuestion(dialog.m_hWnd)) return false;
        dialog.SendMessage(WM_COMMAND, static_cast<WPARAM>(c.end), 0);
        return true;
      });
    const INT_PTR result = Run(dialog, steps);
    EXPECT_EQ(result, c.result);
    if (c.answer != kNone) {
      EXPECT_TRUE(asked);
      EXPECT_EQ(clearEnabled, 1);
    }
    // After Cancel the selection is not compared; the empty text in those rows is just a filler.
    if (result == IDOK) {
      EXPECT_EQ(VarSelU8(dialog.m_strSelection), c.selection);
    }
    EXPECT_EQ(VarSelNames(StoredRecent()), VarSelNames(c.after));
  }
}

// The list is longer than the dialog shows, and Cancel ends the dialog, so both the display limit
// and the untouched store can be checked in one run.
TEST_F(VarBrowser, OKNeedsASelectionAndALongerStoredListShowsItsFirstFifty) {
  ASSERT_NO_FATAL_FAILURE(OpenCatalogue());
  ASSERT_TRUE(VXSettingsStore::DBIDInstance()->Set(CDlgVarSel::kKeyRecent, VarSelRange("N", 1, 60)));
  CDlgVarSel dialog(2, nullptr, 3, u"dlg.varbrowser");
  // All start at -1, a value neither a count nor an enabled flag takes, so a step that did not run
  // fails the checks.
  int lines = -1, okEmpty = -1, okChosen = -1, copyOnTree = -1, clearOnTree = -1;
  bool stayed = false;
  EXPECT_EQ(Run(dialog, {[&] {
              lines = dialog.GetRecentList().GetCount();
              okEmpty = apptest::UpdateCommand(dialog, IDOK).enabled;
              copyOnTree = apptest::UpdateCommand(dialog, CDlgVarSel::kIDCopy).enabled;
              // The tree's page is in front here, and the clear button serves the recent list's
              // page, so it has to be disabled.
              clearOnTree = apptest::UpdateCommand(dialog, CDlgVarSel::kIDClearRecent).enabled;
              // A sent command gets past the disabled button, as Enter does, so the dialog's own
              // handler has to refuse an empty selection.
              dialog.SendMessage(WM_COMMAND, IDOK, 0);
              stayed = scriptsdlgtest::IsUp(&dialog);
              dialog.GetTree().SelectItem(VarSelFind(dialog.GetTree(), u"File.Name"));
              okChosen = apptest::UpdateCommand(dialog, IDOK).enabled;
              dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
              return true;
            }}),
            IDCANCEL);
  EXPECT_EQ(lines, 50);
  EXPECT_EQ(okEmpty, 0);
  EXPECT_TRUE(stayed) << "Enter with nothing chosen";
  EXPECT_EQ(okChosen, 1);
  EXPECT_EQ(copyOnTree, 1);
  EXPECT_EQ(clearOnTree, 0);
  // The store still holds all 60 names, so showing the first fifty does not shorten what is saved.
  EXPECT_EQ(StoredRecent().size(), 60u) << "Cancel stores nothing";
}

// ---- the sample file

TEST_F(VarBrowser, TheSampleIsTheGivenFileElseTheFileWindowsFocusedSelectedOrLowestShownElseTheCataloguesLowest) {
  ASSERT_NO_FATAL_FAILURE(OpenCatalogue());
  ASSERT_TRUE(app_.CreateAppSettingsForTesting());
  filewndtest::Host host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, u"Host", WS_OVERLAPPED | WS_CAPTION, CRect(0, 0, 640, 480), nullptr, 0));
  VXFileWnd window(3, &host);
  ASSERT_TRUE(window.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &host, 100));
  // Four files shown, none of them the catalogue's lowest.
  const std::vector<UINT> ids = {9, 4, 12, 7};
  std::vector<CRKCatFile5> files;
  for (const UINT id : ids) files.emplace_back(id, u"IMG_" + plat::FromUtf8(std::to_string(id)) + u".jpg", 7);
  auto* group = new CRKFileGroup();
  group->SetFiles(ids, 100.0);
  const CBitVector hidden;
  window.LoadForTesting(group, files, VXFileWnd::eKindFolder, 7, hidden);
  ASSERT_EQ(window.GetItems().size(), 4u);
  // Passing 0 clears both the selection and the focus, which is the state where neither can decide
  // the sample.
  const auto focusOn = [&](UINT file) {
    window.ClearSelection();
    window.ClearFocus(false);
    if (file != 0) window.SetFocusItem(window.GetItems().FindFileId(file), true, false);
  };
  const auto select = [&](std::vector<UINT> chosen) {
    focusOn(0);
    window.SelectFileIds(chosen);
    // The focused file outranks the selected ones, so a focus left over from selecting would hide
    // the rule this case is about.
    window.ClearFocus(false);
  };
  // Filled by the case's shape function and read by its expected function. It is declared ahead of
  // the table because both capture it by reference.
  std::vector<UINT> selectedOrder;
  // The expected id is a function because the selection case learns its value from the window
  // after shaping it: the first of 7 and 12 is whichever the window reports first. In the first
  // case the given id 3 wins although file 7 has the focus and 3 is not shown.
  const struct {
    const char* what;
    UINT given;
    bool withWindow;
    std::function<void()> shape;
    std::function<UINT()> expected;
  } cases[] = {
      {"the given id", 3, true, [&] { focusOn(7); }, [] { return 3u; }},
      {"the focused file", 0, true, [&] { focusOn(7); }, [] { return 7u; }},
      {"the first selected file", 0, true,
       [&] {
         select({7, 12});
         window.GetSelectedFileIds(selectedOrder);
       },
       [&] { return selectedOrder.empty() ? 0u : selectedOrder.front(); }},
      {"the lowest shown file", 0, true, [&] { focusOn(0); }, [] { return 4u; }},
      {"the catalogue's lowest file", 0, false, [&] { focusOn(0); }, [] { return 1u; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Shape has to run before expected, which reads what shape has left behind.
    c.shape();
    const UINT expected = c.expected();
    // 0 stands for "no file", so a selection that came out empty stops the test here instead of
    // being compared.
    ASSERT_NE(expected, 0u);
    EXPECT_EQ(CDlgVarSel::ChooseSampleFile(c.given, c.withWindow ? &window : nullptr, engine_.get()), expected);
  }
  // Both files were really selected, so "the first selected" was a choice between two.
  EXPECT_EQ(selectedOrder.size(), 2u);
  EXPECT_EQ(CDlgVarSel::ChooseSampleFile(0, nullptr, nullptr), 0u) << "no catalogue";
  window.DestroyWindow();
  host.DestroyWindow();
}

}  // namespace
