// The thesaurus manager window on the offscreen platform, hosted in a test
// window over a real catalogue whose thesaurus the test builds: the entry
// "VKW" of 2,000 elements in three languages with synonyms, and an entry
// bound to another tag in custom order. Covered: the tree's shapes (names
// per language, lazy children, the synonym folder, label editing with the
// plain name, saved states that match nothing, damaged layouts); every
// edit followed by its undo (the copy and the modified flag come back,
// undo is off under another task); copy and paste through the real
// clipboard, a foreign block of format 517 refused; the commit (nothing
// stored without changes, the copy read back by a fresh engine with one
// change event, a locked database refused with nothing changed); closing
// without a commit takes the window's snapshots off the stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXBlob.h"
#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/metabase/VXThesaurus.h"
#include "sq/RKSQLite.h"
#include "sq/RKSQLiteTesting.h"
#include "sq/VXSettingsStore.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/mdpanel/DlgMetapanelThes.h"
#include "src/app/mdpanel/ThesMgrWnd.h"
#include "src/app/mdpanel/ThesMgrWndTree.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksThesaurus.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/EnglishResources.h"
#include "src/app/tests/dialogs/TextInputTestSupport.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "src/app/tests/mdpanel/MdPanelTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "ui/PopupMenusTesting.h"
#include "ui/XTPTaskDialog.h"
#include "ui/XTPToolBar.h"
#include "win32/ScopeExit.h"

namespace {

std::string ThesMgrUtf8(const CString& text) { return plat::ToUtf8(text.GetString()); }

const char kThesMgrMessages[] =
    "<msg resid=\"VXR_MSG_THESAURUS_DELETEVKW\" typeid=\"-1\"><m xml:lang=\"x-default\"><cap>Empty the hierarchy?</cap>"
    "<cont>All keywords go.</cont></m></msg>";

// Hears the thesaurus events of the engine's queue.
class ThesMgrListener : public VXEventQueueListener {
 public:
  ThesMgrListener() : VXEventQueueListener(0, 0) { RegisterEvent(5000); }
  // The codes of group 5000 heard so far, in order.
  std::vector<UINT> Codes() {
    VXEventArray events;
    GetEvents(events);
    for (const auto& e : events)
      if (e.Major() == 5000) heard.push_back(e.Minor());
    return heard;
  }
  std::vector<UINT> heard;
};

// The element "<prefix><n>" with names in English, German and French and one synonym.
VXThesaurus::SElement ThesMgrElement(const CString& id, const CString& name) {
  VXThesaurus::SElement element;
  element.ID = element.Key = id;
  element.Names.emplace_back(u"en", name, u"");
  element.Names.emplace_back(u"de", name + u"-de", u"");
  element.Names.emplace_back(u"fr", name + u"-fr", u"");
  element.Synonyms.emplace_back(u"en", name + u"-syn");
  return element;
}

struct ThesMgrRig {
  ThesMgrRig() : framed(appevents::String("VXR_MDTHESMGRWND_TREE_SYNNODENAME", "Synonyms"), kThesMgrMessages) {
    ready = framed.ready && framed.program.App().StartTaskManagerForTesting() &&
            framed.program.App().CreateClipboardManagerForTesting();
    engine = apptest::OpenTestCatalogue(framed.program.App().GetLog(), &files, framed.folder, u"thes", false);
    ready = ready && engine && engine->Thesaurus();
    if (!ready) return;
    VXThesaurus::STEntry vkw;
    vkw.ID = VXThesaurus::VIRTUAL_KEYWORDS;
    vkw.Names.emplace_back(u"en", u"Keywords");
    // 20 groups of 99 children each, and the edge cases: 2,000 elements.
    for (int g = 0; g < 20; ++g) {
      CString id, name;
      id.Format(u"G%02d", g);
      name.Format(u"Group%02d", g);
      VXThesaurus::SElement group = ThesMgrElement(id, name);
      for (int c = 0; c < 99; ++c) {
        CString childID, childName;
        childID.Format(u"G%02dC%02d", g, c);
        childName.Format(u"Kw%02d-%02d", g, c);
        VXThesaurus::SElement child = ThesMgrElement(childID, childName);
        child.ParentID = id;
        group.Elements.push_back(child);
      }
      vkw.Elements.push_back(group);
    }
    VXThesaurus::SElement german;  // no English name, one child
    german.ID = german.Key = u"NOEN";
    german.Names.emplace_back(u"de", u"Nur", u"");
    german.Names.emplace_back(u"fr", u"Seul", u"");
    VXThesaurus::SElement under = ThesMgrElement(u"NOENC", u"Under");
    under.ParentID = u"NOEN";
    german.Elements.push_back(under);
    vkw.Elements.push_back(german);
    VXThesaurus::SElement bare;  // no synonyms, no children
    bare.ID = bare.Key = u"BARE";
    bare.Names.emplace_back(u"en", u"Bare", u"");
    vkw.Elements.push_back(bare);
    VXThesaurus::STEntry places;
    places.ID = u"PLACES";
    places.MDKeys.push_back(5);
    places.Names.emplace_back(u"en", u"Places");
    places.SortType = VXThesaurus::eSortCustom;
    for (const char16_t* city : {u"Rome", u"Oslo", u"Lima"}) {
      VXThesaurus::SElement element;
      element.ID = element.Key = CString(city).MakeUpper();
      element.Names.emplace_back(u"en", city, u"");
      places.Elements.push_back(element);
    }
    ready = engine->Thesaurus()->AddEntry(vkw) == VXThesaurus::Ok &&
            engine->Thesaurus()->AddEntry(places) == VXThesaurus::Ok &&
            host.CreateEx(0, nullptr, u"thesaurus manager test", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 600, 700),
                          nullptr, 0);
  }
  ~ThesMgrRig() {
    wnd.reset();
    if (host.GetSafeHwnd()) host.DestroyWindow();
    if (engine) engine->Close(nullptr, 0);
  }
  // The window over the entry, shown in the host.
  bool Open(const CString& entry = VXThesaurus::VIRTUAL_KEYWORDS) {
    wnd = std::make_unique<CThesMgrWnd>(engine.get(), entry, u"en");
    return wnd->Create(CRect(0, 0, 580, 680), &host) != FALSE;
  }
  CThesMgrWndTree& Tree() { return *wnd->GetTree(); }
  CRKTaskManager& Tasks() { return *framed.program.App().GetTaskManager(); }
  bool Enabled(UINT command) {
    struct Probe : CCmdUI {
      void Enable(BOOL bOn) override { on = bOn != FALSE; }
      bool on = false;
    } probe;
    probe.m_nID = command;
    probe.DoUpdate(wnd.get(), FALSE);
    return probe.on;
  }
  void Command(UINT command) { wnd->SendMessage(WM_COMMAND, command, 0); }
  // Focuses the first item of the element, loading the path down to it.
  bool Focus(const CString& elemID) {
    HTREEITEM item = Tree().FindElementItem(elemID);
    if (!item) {
      VXThesaurus::SElement* element = nullptr;
      if (!wnd->Working().GetElem(elemID, element) || element->ParentID.IsEmpty() || !Focus(element->ParentID))
        return false;
      Tree().LoadChildren(Tree().GetFocusedItem(), false);
      item = Tree().FindElementItem(elemID);
    }
    return item && Tree().SelectItem(item);
  }
  // The text labels under the item, as shown.
  std::vector<std::string> Labels(HTREEITEM parent) {
    std::vector<std::string> out;
    for (HTREEITEM item = Tree().GetChildItem(parent); item; item = Tree().GetNextSiblingItem(item))
      out.push_back(ThesMgrUtf8(Tree().GetItemText(item)));
    return out;
  }
  // The copy as its stream gives it once read back (reading orders the
  // elements): equal copies give equal bytes.
  static std::vector<BYTE> Bytes(VXThesaurus& thesaurus) {
    CRKMemFile file(false, 4096, 4096);
    thesaurus.Store(file);
    file.Rewind();
    VXThesaurus read(thesaurus.Engine());
    read.SetLangID(thesaurus.LangID());
    read.Load(file);
    CRKMemFile again(false, 4096, 4096);
    read.Store(again);
    std::vector<BYTE> bytes(static_cast<size_t>(again.GetFileSize()));
    again.Rewind();
    if (!bytes.empty()) again.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
  }

  appevents::Framed framed;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine;
  CWnd host;
  std::unique_ptr<CThesMgrWnd> wnd;
  bool ready = false;
};

// Answers the next add dialog with the text, else the next question with Yes or No.
void ThesMgrAnswer(testsupport::ModalScript& script, const std::u16string& text, int button = IDOK) {
  script.step = [text, button] {
    const HWND active = ::GetActiveWindow();
    if (!active) return false;
    if (::GetDlgItem(active, kTaskDialogMainInstructionId)) {
      ::SendMessageW(active, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
      return true;
    }
    if (!::GetDlgItem(active, CDlgRKTextinput::kIDEdit)) return false;
    CWnd* dialog = CWnd::FromHandle(active);
    textinputtest::Type(*dialog, text);
    textinputtest::Press(*dialog, IDOK);
    return true;
  };
  script.Start();
}

}  // namespace

TEST(ThesMgrWnd, TheTreeShowsEveryNameAndLoadsChildrenWhenOpened) {
  if (!testsupport::InFreshProcess()) return;
  ThesMgrRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Open());
  CThesMgrWndTree& tree = rig.Tree();
  const HTREEITEM root = tree.GetRootItem();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(ThesMgrUtf8(tree.GetItemText(root)), "Keywords");
  EXPECT_EQ(tree.GetFocusedKind(), CThesMgrWndTree::eKindEntry);

  const HTREEITEM group = tree.FindElementItem(u"G00");
  const HTREEITEM german = tree.FindElementItem(u"NOEN");
  const HTREEITEM bare = tree.FindElementItem(u"BARE");
  ASSERT_TRUE(group && german && bare);
  const struct Case {
    const char* name;
    HTREEITEM item;
    std::vector<std::string> siblings;  // the labels from the item on
    bool bold;
    int kind;
  } cases[] = {
      {"three languages: bold first, then with their codes", group, {"Group00", "Group00-de [de]", "Group00-fr [fr]"},
       true, CThesMgrWndTree::eKindElem},
      {"no name in the display language", german, {"Nur [de]", "Seul [fr]"}, false, CThesMgrWndTree::eKindElemAlt},
      {"a bare element", bare, {"Bare"}, true, CThesMgrWndTree::eKindElem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> shown;
    HTREEITEM item = c.item;
    for (size_t k = 0; k < c.siblings.size() && item; ++k, item = tree.GetNextSiblingItem(item))
      shown.push_back(ThesMgrUtf8(tree.GetItemText(item)));
    EXPECT_EQ(shown, c.siblings);
    EXPECT_EQ(tree.IsItemBold(c.item) != FALSE, c.bold);
    EXPECT_EQ(tree.NodeOf(c.item)->nKind, c.kind);
    // Only the first item of an element opens, and it does before its first expansion.
    EXPECT_TRUE(tree.ItemHasChildren(c.item));
    EXPECT_EQ(tree.GetChildItem(c.item), nullptr);
    if (c.siblings.size() > 1) EXPECT_FALSE(tree.ItemHasChildren(tree.GetNextSiblingItem(c.item)));
  }
  // Names in other languages are drawn in the alternative colour, the display language's not.
  {
    const HTREEITEM alternative = tree.GetNextSiblingItem(group);
    tree.EnsureVisible(alternative);
    mdpaneltest::Grab grab(tree.m_hWnd, "thesmgr-tree.png");
    ASSERT_TRUE(grab.Valid());
    const COLORREF navy = rig.wnd->GetColor(CThesMgrWnd::eColorElemAlt);
    const auto drawnIn = [&](HTREEITEM item) {
      CRect rect;
      tree.GetItemRect(item, &rect, TRUE);
      for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
          if (mdpaneltest::Near(grab.At(x, y), navy, 24)) return true;
      return false;
    };
    EXPECT_TRUE(drawnIn(alternative));
    EXPECT_FALSE(drawnIn(group));
  }

  // Opening waits for the timer; then the synonym folder comes first, even empty.
  for (const HTREEITEM item : {group, german, bare}) {
    tree.Expand(item, TVE_EXPAND);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return tree.GetChildItem(item) != nullptr; }));
  }
  const std::vector<std::string> groupChildren = rig.Labels(group);
  ASSERT_EQ(groupChildren.size(), 1u + 99u * 3u);
  EXPECT_EQ(groupChildren[0], "Synonyms");
  EXPECT_EQ(groupChildren[1], "Kw00-00");
  EXPECT_EQ(rig.Labels(tree.GetChildItem(group)), std::vector<std::string>{"Group00-syn"});
  EXPECT_EQ(rig.Labels(german), (std::vector<std::string>{"Synonyms", "Under", "Under-de [de]", "Under-fr [fr]"}));
  EXPECT_EQ(rig.Labels(bare), std::vector<std::string>{"Synonyms"});
  EXPECT_EQ(rig.Labels(tree.GetChildItem(bare)), std::vector<std::string>{});

  // Editing a name in another language starts from the plain name.
  const HTREEITEM other = tree.GetNextSiblingItem(group);
  tree.SelectItem(other);
  CEdit* edit = tree.EditLabel(other);
  ASSERT_NE(edit, nullptr);
  CString editing;
  edit->GetWindowText(editing);
  EXPECT_EQ(ThesMgrUtf8(editing), "Group00-de");
  tree.EndEditLabelNow(TRUE);

  // A state that names nothing here changes nothing, and neither does an empty or damaged layout.
  CThesMgrWndTree::CStateMap before, after;
  tree.SaveState(before);
  tree.RestoreState({{u"01NOTHERE", {7, 0}}});
  tree.SaveState(after);
  EXPECT_EQ(after.size(), before.size());
  EXPECT_TRUE(std::equal(after.begin(), after.end(), before.begin(), [](const auto& a, const auto& b) {
    return a.first == b.first && a.second.nFlags == b.second.nFlags;
  }));
  for (const std::vector<BYTE>& bytes : {std::vector<BYTE>{}, std::vector<BYTE>{0x02, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}}) {
    CRKMemFile stream(false, 64, 64);
    if (!bytes.empty()) stream.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    stream.Rewind();
    tree.LoadLayout(stream);
    tree.SaveState(after);
    EXPECT_EQ(after.size(), before.size());
  }
  // The stored layout brings deeper expansions back at once.
  const HTREEITEM child = tree.FindElementItem(u"G00C05");
  ASSERT_NE(child, nullptr);
  tree.Expand(child, TVE_EXPAND);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return tree.GetChildItem(child) != nullptr; }));
  CRKMemFile layout(false, 4096, 4096);
  tree.StoreLayout(layout);
  tree.Reload(false);
  ASSERT_EQ(tree.FindElementItem(u"G00C05"), nullptr);
  layout.Rewind();
  tree.LoadLayout(layout);
  const HTREEITEM restored = tree.FindElementItem(u"G00C05");
  ASSERT_NE(restored, nullptr);
  EXPECT_TRUE(tree.GetItemState(restored, TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_NE(tree.GetChildItem(restored), nullptr);
}

TEST(ThesMgrWnd, EveryEditIsUndoneToTheCopyAndFlagItStartedFrom) {
  if (!testsupport::InFreshProcess()) return;
  ThesMgrRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Open());
  VXThesaurus& working = rig.wnd->Working();
  const auto has = [&](const char16_t* name, const CString& parent) {
    VXThesaurus::SElement* element = nullptr;
    VXThesaurus::STEntry* entry = nullptr;
    std::vector<VXThesaurus::SElement>* list = nullptr;
    if (parent.IsEmpty()) {
      if (!working.GetEntry(rig.wnd->GetCurrentEntryID(), entry)) return false;
      list = &entry->Elements;
    } else {
      if (!working.GetElem(parent, element)) return false;
      list = &element->Elements;
    }
    return std::any_of(list->begin(), list->end(), [&](const VXThesaurus::SElement& e) {
      return std::any_of(e.Names.begin(), e.Names.end(), [&](const VXThesaurus::SValue& v) { return v.Value() == name; });
    });
  };
  const std::vector<BYTE> original = ThesMgrRig::Bytes(working);

  const struct Case {
    const char* name;
    std::function<void()> edit;
    std::function<bool()> done;  // what the edit made true
  } cases[] = {
      {"add three names below, one of them there already",
       [&] {
         ASSERT_TRUE(rig.Focus(u"G00"));
         testsupport::ModalScript script;
         ThesMgrAnswer(script, u"Kw00-00;New1;;New2");
         rig.Command(CThesMgrWnd::eCmdAddChildEntry);
       },
       [&] { return has(u"New1", u"G00") && has(u"New2", u"G00"); }},
      {"add beside at the top",
       [&] {
         ASSERT_TRUE(rig.Focus(u"BARE"));
         testsupport::ModalScript script;
         ThesMgrAnswer(script, u"Top1");
         rig.Command(CThesMgrWnd::eCmdAddEntry);
       },
       [&] { return has(u"Top1", CString()); }},
      {"rename through the label",
       [&] {
         ASSERT_TRUE(rig.Focus(u"BARE"));
         CEdit* edit = rig.Tree().EditLabel(rig.Tree().GetFocusedItem());
         ASSERT_NE(edit, nullptr);
         edit->SetWindowText(u"Naked");
         rig.Tree().EndEditLabelNow(FALSE);
       },
       [&] { return has(u"Naked", CString()) && !has(u"Bare", CString()); }},
      {"remove an element",
       [&] {
         ASSERT_TRUE(rig.Focus(u"G01"));
         rig.Command(CThesMgrWnd::eCmdRemove);
       },
       [&] { return !has(u"Group01", CString()) && rig.Tree().FindElementItem(u"G01") == nullptr; }},
      {"remove a synonym",
       [&] {
         ASSERT_TRUE(rig.Focus(u"G02"));
         rig.Tree().LoadChildren(rig.Tree().GetFocusedItem(), false);
         const HTREEITEM folder = rig.Tree().GetChildItem(rig.Tree().GetFocusedItem());
         ASSERT_TRUE(rig.Tree().SelectItem(rig.Tree().GetChildItem(folder)));
         ASSERT_EQ(rig.Tree().GetFocusedKind(), CThesMgrWndTree::eKindSyn);
         rig.Command(CThesMgrWnd::eCmdRemove);
       },
       [&] {
         VXThesaurus::SElement* element = nullptr;
         return working.GetElem(u"G02", element) && element->Synonyms.empty();
       }},
      {"remove \"VKW\": asked, then only emptied",
       [&] {
         ASSERT_TRUE(rig.Tree().SelectItem(rig.Tree().GetRootItem()));
         testsupport::ModalScript script;
         ThesMgrAnswer(script, u"", IDYES);
         rig.Command(CThesMgrWnd::eCmdRemove);
       },
       [&] {
         VXThesaurus::STEntry* entry = nullptr;
         return working.GetEntry(VXThesaurus::VIRTUAL_KEYWORDS, entry) && entry->Elements.empty();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.done());
    c.edit();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return c.done(); }));
    EXPECT_TRUE(rig.wnd->IsModified());
    EXPECT_TRUE(rig.Enabled(CThesMgrWnd::eCmdUndo));
    rig.Command(CThesMgrWnd::eCmdUndo);
    EXPECT_FALSE(c.done());
    EXPECT_TRUE(ThesMgrRig::Bytes(working) == original) << "the copy as it was";
    EXPECT_FALSE(rig.wnd->IsModified());
    EXPECT_EQ(rig.wnd->SnapshotsOnStackForTesting(), 0u);
  }

  // "VKW" answered No stays as it is, and leaves no snapshot.
  ASSERT_TRUE(rig.Tree().SelectItem(rig.Tree().GetRootItem()));
  {
    testsupport::ModalScript script;
    ThesMgrAnswer(script, u"", IDNO);
    rig.Command(CThesMgrWnd::eCmdRemove);
  }
  EXPECT_TRUE(ThesMgrRig::Bytes(working) == original) << "the copy as it was";
  EXPECT_EQ(rig.wnd->SnapshotsOnStackForTesting(), 0u);

  // Another entry goes without asking; the first entry becomes current.
  rig.wnd->OnEntryChosen(1);
  ASSERT_EQ(ThesMgrUtf8(rig.wnd->GetCurrentEntryID()), "PLACES");
  ASSERT_TRUE(rig.Tree().SelectItem(rig.Tree().GetRootItem()));
  rig.Command(CThesMgrWnd::eCmdRemove);
  VXThesaurus::STEntry* entry = nullptr;
  EXPECT_FALSE(working.GetEntry(u"PLACES", entry));
  EXPECT_EQ(ThesMgrUtf8(rig.wnd->GetCurrentEntryID()), "VKW");
  rig.Command(CThesMgrWnd::eCmdUndo);
  EXPECT_TRUE(working.GetEntry(u"PLACES", entry));

  // Moving: only under a custom order.
  ASSERT_TRUE(rig.Focus(u"G03"));
  EXPECT_FALSE(rig.Enabled(CThesMgrWnd::eCmdUp));
  rig.wnd->OnEntryChosen(1);
  ASSERT_TRUE(rig.Focus(u"OSLO"));
  ASSERT_TRUE(rig.Enabled(CThesMgrWnd::eCmdUp));
  rig.Command(CThesMgrWnd::eCmdUp);
  ASSERT_TRUE(working.GetEntry(u"PLACES", entry));
  EXPECT_EQ(ThesMgrUtf8(entry->Elements[0].ID), "OSLO");
  EXPECT_EQ(rig.Labels(rig.Tree().GetRootItem())[0], "Oslo");
  EXPECT_EQ(ThesMgrUtf8(rig.Tree().GetFocusedNode()->strID), "OSLO");

  // Undo is off while another task tops the stack.
  rig.Tasks().UndoQueue().push_back(new CRKTaskThesaurus);
  EXPECT_FALSE(rig.Enabled(CThesMgrWnd::eCmdUndo));
  rig.Tasks().RemoveTopUndo();
  EXPECT_TRUE(rig.Enabled(CThesMgrWnd::eCmdUndo));
}

TEST(ThesMgrWnd, CopiesPasteThroughTheClipboardAndForeignBlocksPasteNothing) {
  if (!testsupport::InFreshProcess()) return;
  ThesMgrRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Open());
  VXThesaurus& working = rig.wnd->Working();
  VXClipboardManager& clipboard = *rig.framed.program.App().GetClipboardManager();
  ASSERT_TRUE(clipboard.Clear(false));
  ASSERT_TRUE(rig.Focus(u"BARE"));
  EXPECT_FALSE(rig.Enabled(CThesMgrWnd::eCmdPaste));
  rig.Command(CThesMgrWnd::eCmdCopy);
  ASSERT_TRUE(clipboard.IsFormatAvailable(VXClipboardManager::eFormatThesaurus));
  CString text;
  ASSERT_TRUE(clipboard.PasteText(text));
  EXPECT_NE(ThesMgrUtf8(text).find("Bare"), std::string::npos) << ThesMgrUtf8(text);

  const auto topNames = [&] {
    VXThesaurus::STEntry* entry = nullptr;
    std::vector<std::string> names;
    if (working.GetEntry(VXThesaurus::VIRTUAL_KEYWORDS, entry))
      for (const VXThesaurus::SElement& e : entry->Elements)
        if (ThesMgrUtf8(e.Names[0].Value()).rfind("Bare", 0) == 0) names.push_back(ThesMgrUtf8(e.Names[0].Value()));
    std::sort(names.begin(), names.end());
    return names;
  };
  const struct Case {
    const char* name;
    bool onRoot;
    UINT command;
    std::vector<std::string> names;
  } cases[] = {
      {"beside itself", false, CThesMgrWnd::eCmdPasteSibling, {"Bare", "Bare1"}},
      {"beside itself again", false, CThesMgrWnd::eCmdPasteSibling, {"Bare", "Bare1", "Bare2"}},
      {"on the root", true, CThesMgrWnd::eCmdPaste, {"Bare", "Bare1", "Bare2", "Bare3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.onRoot)
      ASSERT_TRUE(rig.Tree().SelectItem(rig.Tree().GetRootItem()));
    else
      ASSERT_TRUE(rig.Focus(u"BARE"));
    EXPECT_EQ(rig.Enabled(CThesMgrWnd::eCmdPasteSibling), !c.onRoot);
    ASSERT_TRUE(rig.Enabled(c.command));
    rig.Command(c.command);
    EXPECT_EQ(topNames(), c.names);
    EXPECT_TRUE(rig.wnd->IsModified());
  }

  // Blocks of the format from elsewhere: a wrong version or a cut paste nothing.
  const struct Foreign {
    const char* name;
    unsigned short version;
    DWORD header;
    bool trailing;
  } foreign[] = {{"version 2", 2, VXClipboardManager::eHeaderCopy, false},
                 {"a cut block", 1, VXClipboardManager::eHeaderCut, false},
                 {"bytes after the block", 1, VXClipboardManager::eHeaderCopy, true}};
  const std::vector<BYTE> before = ThesMgrRig::Bytes(working);
  const size_t snapshots = rig.wnd->SnapshotsOnStackForTesting();
  for (const Foreign& f : foreign) {
    SCOPED_TRACE(f.name);
    CRKMemFile block(false, 256, 256);
    block << f.version << static_cast<int>(CThesMgrWndTree::eKindElem) << CString(u"BARE") << VXLangString(u"en", u"Bare");
    if (f.trailing) block << 7;
    block.Rewind();
    ASSERT_TRUE(clipboard.Open(true));
    clipboard.SetClipboardData(VXClipboardManager::eFormatThesaurus, block, f.header);
    clipboard.Close();
    ASSERT_TRUE(rig.Tree().SelectItem(rig.Tree().GetRootItem()));
    rig.Command(CThesMgrWnd::eCmdPaste);
    EXPECT_TRUE(ThesMgrRig::Bytes(working) == before) << "nothing pasted";
    EXPECT_EQ(rig.wnd->SnapshotsOnStackForTesting(), snapshots);
  }
}

TEST(ThesMgrWnd, CommitStoresFirstAndALockedDatabaseChangesNothing) {
  if (!testsupport::InFreshProcess()) return;
  ThesMgrRig rig;
  ASSERT_TRUE(rig.ready);
  ThesMgrListener listener;
  ASSERT_TRUE(rig.engine->EventQueue()->AddListener(&listener));
  const auto sentinel = [&] {
    // A marker behind whatever was raised: once it is heard, so is all before it.
    rig.engine->EQAdd(5000, 999, 0, 0, nullptr, nullptr, 0);
    EXPECT_TRUE(testsupport::Eventually([&] {
      const std::vector<UINT> codes = listener.Codes();
      return !codes.empty() && codes.back() == 999;
    }));
    std::vector<UINT> codes = listener.Codes();
    listener.heard.clear();
    codes.pop_back();
    return codes;
  };
  ASSERT_TRUE(rig.Open());
  sentinel();

  // Without a change nothing is stored and nothing heard.
  EXPECT_TRUE(rig.wnd->CommitChanges());
  EXPECT_EQ(sentinel(), std::vector<UINT>{});

  // A change, then the database locked by a second connection.
  ASSERT_TRUE(rig.Focus(u"BARE"));
  rig.Command(CThesMgrWnd::eCmdRemove);
  ASSERT_TRUE(rig.wnd->IsModified());
  const std::vector<BYTE> live = ThesMgrRig::Bytes(*rig.engine->Thesaurus());
  {
    // The engine waits a fifth of a second for the lock, not the program's time.
    const DWORD busy = plat::sq::SetBusyTimeForTesting(rig.engine->DB(), 200);
    auto restore = plat::MakeScopeExit([&] { plat::sq::SetBusyTimeForTesting(rig.engine->DB(), busy); });
    CRKSQLite locker;
    ASSERT_EQ(locker.Open(rig.framed.folder.Win(u"thes.rkd5").c_str(), 1, false, true, true, 10), 0);
    ASSERT_EQ(locker.Execute(u"BEGIN EXCLUSIVE"), 0);
    EXPECT_FALSE(rig.wnd->CommitChanges());
    locker.Execute(u"ROLLBACK");
  }
  EXPECT_TRUE(ThesMgrRig::Bytes(*rig.engine->Thesaurus()) == live) << "the engine's thesaurus as it was";
  EXPECT_EQ(rig.wnd->SnapshotsOnStackForTesting(), 1u);
  EXPECT_TRUE(rig.wnd->IsModified());
  EXPECT_EQ(sentinel(), std::vector<UINT>{});

  // Free again: stored, read back by a fresh engine, one event, the history gone.
  ASSERT_TRUE(rig.wnd->CommitChanges());
  EXPECT_EQ(sentinel(), std::vector<UINT>{200});
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), 0u);
  const std::vector<BYTE> working = ThesMgrRig::Bytes(rig.wnd->Working());
  rig.wnd.reset();
  rig.engine->EventQueue()->RemoveListener(&listener);
  rig.engine->Close(nullptr, 0);
  rig.engine.reset();
  auto fresh = apptest::OpenTestCatalogue(rig.framed.program.App().GetLog(), &rig.files, rig.framed.folder, u"thes", true);
  ASSERT_TRUE(fresh && fresh->Thesaurus());
  VXThesaurus::SElement* element = nullptr;
  EXPECT_FALSE(fresh->Thesaurus()->GetElem(u"BARE", element));
  EXPECT_TRUE(fresh->Thesaurus()->GetElem(u"G00C98", element));
  EXPECT_TRUE(ThesMgrRig::Bytes(*fresh->Thesaurus()) == working) << "the copy read back";
  fresh->Close(nullptr, 0);
}

TEST(ThesMgrWnd, ClosingWithoutACommitTakesItsSnapshotsOffTheStack) {
  if (!testsupport::InFreshProcess()) return;
  ThesMgrRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Open());
  // Another window's task lies below this window's snapshots.
  rig.Tasks().UndoQueue().push_back(new CRKTaskThesaurus);
  for (const char16_t* id : {u"G04", u"G05"}) {
    ASSERT_TRUE(rig.Focus(id));
    rig.Command(CThesMgrWnd::eCmdRemove);
  }
  ASSERT_EQ(rig.wnd->SnapshotsOnStackForTesting(), 2u);
  const DWORD others = rig.Tasks().UndoQueueLength() - 2;
  rig.wnd->DestroyWindow();
  rig.wnd.reset();
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), others);
  // What is left undoes without the window.
  while (rig.Tasks().UndoQueueLength()) rig.Tasks().Undo();
}

TEST(ThesMgrWnd, SearchKeepsAShortHistoryAndHighlightsTheMatchInClosedBranches) {
  if (!testsupport::InFreshProcess()) return;
  ThesMgrRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Open());
  CThesMgrWndTree& tree = rig.Tree();

  // The match lies in a branch never opened: the search opens it.
  ASSERT_EQ(tree.FindElementItem(u"G03C07"), nullptr);
  rig.wnd->OnFindTextChanged(u"kw03-07");
  ASSERT_TRUE(testsupport::PumpUntil([&] { return tree.GetFoundItem() != nullptr; }));
  const HTREEITEM found = tree.GetFoundItem();
  EXPECT_EQ(found, tree.GetFocusedItem());
  EXPECT_EQ(ThesMgrUtf8(tree.GetFocusedNode()->strID), "G03C07");
  EXPECT_EQ(tree.GetItemBackColor(found), rig.wnd->GetColor(CThesMgrWnd::eColorFindBk));
  // A new text gives the match its own colours back.
  tree.SetFindText(u"something else");
  EXPECT_NE(tree.GetItemBackColor(found), rig.wnd->GetColor(CThesMgrWnd::eColorFindBk));

  // The history: newest first, no text twice, at most 20; texts found and
  // not found alike. Each text not found walks the whole tree, so most of
  // them are found in the first group.
  for (int k = 0; k < 22; ++k) {
    CString text;
    if (k < 21)
      text.Format(u"kw00-%02d", k);
    else
      text.Format(u"text %d", k);
    rig.wnd->OnFindTextChanged(text);
    rig.wnd->SendMessage(WM_TIMER, CThesMgrWnd::kTimerFind, 0);
  }
  rig.wnd->OnFindTextChanged(u"kw00-05");
  rig.wnd->SendMessage(WM_TIMER, CThesMgrWnd::kTimerFind, 0);
  const std::vector<CString> history = rig.wnd->GetFindHistory();
  ASSERT_EQ(history.size(), CThesMgrWnd::kFindHistoryMax);
  EXPECT_EQ(ThesMgrUtf8(history[0]), "kw00-05");
  EXPECT_EQ(ThesMgrUtf8(history[1]), "text 21");
  EXPECT_EQ(std::count(history.begin(), history.end(), CString(u"kw00-05")), 1);
  // A window opened later reads the same history back.
  rig.wnd.reset();
  ASSERT_TRUE(rig.Open());
  EXPECT_EQ(rig.wnd->GetFindHistory(), history);

  // The empty language shows every name with its code.
  const std::vector<CString> languages = rig.wnd->GetLanguageList();
  ASSERT_FALSE(languages.empty());
  EXPECT_TRUE(languages[0].IsEmpty());
  rig.wnd->OnLanguageChosen(0);
  const HTREEITEM group = rig.Tree().FindElementItem(u"G00");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(ThesMgrUtf8(rig.Tree().GetItemText(group)), "Group00 [en]");
  EXPECT_EQ(rig.Tree().NodeOf(group)->nKind, CThesMgrWndTree::eKindElemAlt);

  // The entry list names every entry; choosing one shows it.
  ASSERT_EQ(rig.wnd->GetEntryList().size(), 2u);
  rig.wnd->OnEntryChosen(1);
  EXPECT_EQ(ThesMgrUtf8(rig.wnd->GetCurrentEntryID()), "PLACES");
  EXPECT_EQ(rig.Labels(rig.Tree().GetRootItem()).size(), 3u);
}

// With the program's own resources: the entry bar lists the entries, the
// tool bar the editing commands, the import and export split button and the
// language list after a group, and a choice in either list changes what the
// tree shows; the search bar opens only on its command, even where the
// stored layout had it open, and typing in its box searches and keeps the
// text in its list. The tree's right click opens the window's menu. The
// window's hot keys act on the tree, but not while the search box has the
// focus (Delete there is the editor's), and a damaged stored layout is
// dropped.
TEST(ThesMgrWnd, TheBarsListEntriesAndLanguagesAndTheSearchBarOpensOnlyOnItsCommand) {
  if (!testsupport::InFreshProcess()) return;
  ThesMgrRig rig;
  ASSERT_TRUE(rig.ready);
  apptest::EnglishResources english;
  ASSERT_TRUE(english.Loaded()) << english.Error();
  ASSERT_TRUE(rig.Open());
  CThesMgrWnd& wnd = *rig.wnd;
  for (const UINT bar : {CThesMgrWnd::kToolBarID, CThesMgrWnd::kEntryBarID, CThesMgrWnd::kSearchBarID})
    EXPECT_NE(wnd.GetBar(bar), nullptr) << bar;
  EXPECT_FALSE(wnd.IsSearchBarShown());

  // The tool bar: the menu's buttons, the split button, the language list last.
  CXTPControls& tools = *wnd.GetBar(CThesMgrWnd::kToolBarID)->GetControls();
  std::vector<int> ids;
  for (int k = 0; k < tools.GetCount(); ++k) ids.push_back(tools.GetAt(k)->GetID());
  for (const UINT command : {CThesMgrWnd::eCmdAddEntry, CThesMgrWnd::eCmdAddChildEntry, CThesMgrWnd::eCmdRemove,
                             CThesMgrWnd::eCmdUp, CThesMgrWnd::eCmdFindOpen})
    EXPECT_NE(std::find(ids.begin(), ids.end(), static_cast<int>(command)), ids.end()) << command;
  ASSERT_NE(tools.FindControl(CThesMgrWnd::eCmdImportExport), nullptr);
  EXPECT_EQ(tools.FindControl(CThesMgrWnd::eCmdImportExport)->GetType(), xtpControlSplitButtonPopup);
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.back(), static_cast<int>(CThesMgrWnd::eCmdLangCombo));
  CXTPControlComboBox& languages = *wnd.GetLanguageCombo();
  EXPECT_TRUE(languages.GetBeginGroup());
  const std::vector<CString> languageLines = wnd.GetLanguageList();
  ASSERT_EQ(languages.GetCount(), static_cast<int>(languageLines.size()));
  EXPECT_TRUE(languages.GetLBText(0).IsEmpty()) << "the empty language first";
  EXPECT_EQ(ThesMgrUtf8(languages.GetLBText(languages.GetCurSel())), "en");
  EXPECT_GT(languages.GetWidth(), 32);

  // The entry bar: each entry, the current one chosen; choosing shows another.
  CXTPControlComboBox& entries = *wnd.GetEntryCombo();
  ASSERT_EQ(entries.GetCount(), 2);
  EXPECT_EQ(ThesMgrUtf8(entries.GetLBText(0)), "Keywords");
  EXPECT_EQ(ThesMgrUtf8(entries.GetLBText(1)), "Places");
  EXPECT_EQ(entries.GetCurSel(), 0);
  entries.SetCurSel(1);
  wnd.SendMessage(WM_COMMAND, CThesMgrWnd::eCmdEntryCombo, 0);
  EXPECT_EQ(ThesMgrUtf8(wnd.GetCurrentEntryID()), "PLACES");
  EXPECT_EQ(rig.Labels(rig.Tree().GetRootItem()).size(), 3u);
  entries.SetCurSel(0);
  wnd.SendMessage(WM_COMMAND, CThesMgrWnd::eCmdEntryCombo, 0);
  ASSERT_EQ(ThesMgrUtf8(wnd.GetCurrentEntryID()), "VKW");
  // The empty language shows every name with its code.
  languages.SetCurSel(0);
  wnd.SendMessage(WM_COMMAND, CThesMgrWnd::eCmdLangCombo, 0);
  EXPECT_TRUE(wnd.GetDisplayLanguage().IsEmpty());
  ASSERT_NE(rig.Tree().FindElementItem(u"G00"), nullptr);
  EXPECT_EQ(ThesMgrUtf8(rig.Tree().GetItemText(rig.Tree().FindElementItem(u"G00"))), "Group00 [en]");
  languages.SetCurSel(static_cast<int>(std::find(languageLines.begin(), languageLines.end(), CString(u"en")) -
                                       languageLines.begin()));
  wnd.SendMessage(WM_COMMAND, CThesMgrWnd::eCmdLangCombo, 0);
  EXPECT_EQ(ThesMgrUtf8(wnd.GetDisplayLanguage()), "en");

  // The tree's right click: the window's menu, its commands for the node.
  ASSERT_TRUE(rig.Focus(u"BARE"));
  {
    plat::ui::PopupMenuAnswerForTesting answer(0);
    rig.Tree().Notify(CThesMgrWndTree::eNotifyContextMenu, MAKELPARAM(5, 5));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !answer.Shown().empty(); })) << "the menu opened";
    std::vector<std::string> shown;
    for (const auto& entry : answer.Shown()[0])
      if (!entry.separator) shown.push_back(plat::ToUtf8(entry.text) + (entry.enabled ? "" : " (off)"));
    // An element in alphabetical order, nothing copied, nothing to undo.
    EXPECT_EQ(shown, (std::vector<std::string>{"&Add Keywords...", "Add Su&bordinate Keywords...", "Add &Synonyms...",
                                               "&Languages...", "Re&name", "&Delete", "Move &Up (off)",
                                               "Move Do&wn (off)", "&Copy", "&Paste (off)", "Paste &Beside (off)",
                                               "&Undo (off)"}));
  }

  // The search bar: its command opens it with the focus in its box; typing
  // there searches and keeps the text.
  wnd.SendMessage(WM_COMMAND, CThesMgrWnd::eCmdFindOpen, 0);
  ASSERT_TRUE(wnd.IsSearchBarShown());
  CXTPControlComboBox& box = *wnd.GetFindCombo();
  box.SetEditText(u"kw03-07");
  wnd.SendMessage(WM_COMMAND, MAKEWPARAM(CThesMgrWnd::eCmdFindCombo, CBN_EDITCHANGE), 0);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.Tree().GetFoundItem() != nullptr; }));
  EXPECT_EQ(ThesMgrUtf8(rig.Tree().GetFocusedNode()->strID), "G03C07");
  ASSERT_GE(box.GetCount(), 1);
  EXPECT_EQ(ThesMgrUtf8(box.GetLBText(0)), "kw03-07");

  // Delete: the editor's while the focus is outside the tree, the window's
  // on the tree.
  MSG del{};
  del.message = WM_KEYDOWN;
  del.wParam = VK_DELETE;
  CWnd field;
  ASSERT_TRUE(field.CreateEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &wnd, 4711));
  field.SetFocus();
  // A function key stays the window's there: F3 finds the next match.
  const HTREEITEM first = rig.Tree().GetFoundItem();
  MSG f3{};
  f3.message = WM_KEYDOWN;
  f3.wParam = VK_F3;
  f3.hwnd = field.GetSafeHwnd();
  EXPECT_TRUE(wnd.PreTranslateMessage(&f3));
  EXPECT_TRUE(testsupport::PumpUntil([&] { return rig.Tree().GetFoundItem() && rig.Tree().GetFoundItem() != first; }));
  del.hwnd = field.GetSafeHwnd();
  EXPECT_FALSE(wnd.PreTranslateMessage(&del));
  VXThesaurus::SElement* element = nullptr;
  EXPECT_TRUE(wnd.Working().GetElem(u"G03C07", element));
  ASSERT_TRUE(rig.Focus(u"G03C07"));
  rig.Tree().SetFocus();
  del.hwnd = rig.Tree().GetSafeHwnd();
  EXPECT_TRUE(wnd.PreTranslateMessage(&del));
  EXPECT_FALSE(wnd.Working().GetElem(u"G03C07", element));
  EXPECT_TRUE(wnd.IsModified());
  field.DestroyWindow();

  // The bar was open as the window went: the next one opens without it.
  rig.wnd.reset();
  ASSERT_TRUE(rig.Open());
  EXPECT_FALSE(rig.wnd->IsSearchBarShown());
  rig.wnd->SendMessage(WM_COMMAND, CThesMgrWnd::eCmdFindOpen, 0);
  EXPECT_TRUE(rig.wnd->IsSearchBarShown());
  rig.wnd->SendMessage(WM_COMMAND, CThesMgrWnd::eCmdFindOpen, 0);
  EXPECT_FALSE(rig.wnd->IsSearchBarShown()) << "the command shows and hides";

  // A damaged layout block is dropped and the bars keep their arrangement.
  rig.wnd.reset();
  VXSettingsStore& settings = *VXSettingsStore::Instance();
  const BYTE damaged[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  VXBlob blob;
  blob.Create(sizeof(damaged), damaged);
  ASSERT_TRUE(settings.Set(CThesMgrWnd::kLayoutKey, blob, settings.GetMachineName(), settings.GetUserName()));
  ASSERT_TRUE(rig.Open());
  EXPECT_NE(rig.wnd->GetBar(CThesMgrWnd::kToolBarID), nullptr);
  VXBlob after;
  EXPECT_FALSE(settings.Get(CThesMgrWnd::kLayoutKey, after, settings.GetMachineName(), settings.GetUserName()) &&
               after == blob)
      << "the damaged block is gone";
}

// The property grid's help height and divider are kept per user and
// machine; without stored values both are -1, which the grid leaves alone.
TEST(ThesMgrWnd, ThePropertyPanesHelpHeightAndDividerAreKeptPerUserAndMachine) {
  if (!testsupport::InFreshProcess()) return;
  ThesMgrRig rig;
  ASSERT_TRUE(rig.ready);
  const CThesMgrWnd::SPropertyLayout none = CThesMgrWnd::LoadPropertyLayout();
  EXPECT_EQ(none.nHelpHeight, -1);
  EXPECT_EQ(none.dDivider, -1);
  CThesMgrWnd::StorePropertyLayout({84, 0.375});
  VXSettingsStore& settings = *VXSettingsStore::Instance();
  EXPECT_EQ(settings.GetInt32(CThesMgrWnd::kPropSplitPosKey, 0, settings.GetMachineName(), settings.GetUserName()), 84);
  EXPECT_EQ(settings.GetDouble(CThesMgrWnd::kPropDivPosKey, 0, settings.GetMachineName(), settings.GetUserName()),
            0.375);
  EXPECT_EQ(settings.GetInt32(CThesMgrWnd::kPropSplitPosKey, -7, nullptr, settings.GetUserName()), -7)
      << "not for every machine";
  const CThesMgrWnd::SPropertyLayout back = CThesMgrWnd::LoadPropertyLayout();
  EXPECT_EQ(back.nHelpHeight, 84);
  EXPECT_EQ(back.dDivider, 0.375);
}

// The tree's pictures come from the program's strip, one per kind; its
// colours are the window's settings, their defaults until changed.
TEST(ThesMgrWnd, TheTreeTakesItsPicturesFromTheStripAndItsColoursFromTheSettings) {
  if (!testsupport::InFreshProcess()) return;
  ThesMgrRig rig;
  ASSERT_TRUE(rig.ready);
  apptest::EnglishResources english;
  ASSERT_TRUE(english.Loaded()) << english.Error();
  ASSERT_TRUE(rig.Open());
  CThesMgrWndTree& tree = rig.Tree();
  CImageList* images = tree.GetImageList(TVSIL_NORMAL);
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(images->GetImageCount(), 8);
  const HTREEITEM root = tree.GetRootItem();
  const HTREEITEM bare = tree.FindElementItem(u"BARE");
  const HTREEITEM german = tree.FindElementItem(u"NOEN");
  ASSERT_TRUE(root && bare && german);
  const auto image = [&](HTREEITEM item) {
    int normal = -1, selected = -1;
    tree.GetItemImage(item, normal, selected);
    return normal;
  };
  EXPECT_EQ(image(root), 0);
  EXPECT_EQ(image(bare), 1);
  EXPECT_EQ(image(german), 2);

  CThesMgrWnd& wnd = *rig.wnd;
  EXPECT_EQ(wnd.GetColor(CThesMgrWnd::eColorElemAlt), RGB(0, 0, 128));
  EXPECT_EQ(wnd.GetColor(CThesMgrWnd::eColorSyn), RGB(0, 128, 0));
  EXPECT_EQ(wnd.GetColor(CThesMgrWnd::eColorFindBk), ::GetSysColor(COLOR_HIGHLIGHT));
  VXProperty* alternative = wnd.VXPGetProperty(CThesMgrWnd::eColorElemAlt);
  ASSERT_NE(alternative, nullptr);
  alternative->SetColor(RGB(200, 0, 0));
  EXPECT_EQ(wnd.GetColor(CThesMgrWnd::eColorElemAlt), RGB(200, 0, 0));
  tree.Reload(false);
  const HTREEITEM redrawn = tree.FindElementItem(u"NOEN");
  ASSERT_NE(redrawn, nullptr);
  tree.EnsureVisible(redrawn);
  mdpaneltest::Grab grab(tree.m_hWnd, "thesmgr-tree-colours.png");
  ASSERT_TRUE(grab.Valid());
  CRect rect;
  tree.GetItemRect(redrawn, &rect, TRUE);
  bool red = false;
  for (int y = rect.top; y < rect.bottom && !red; ++y)
    for (int x = rect.left; x < rect.right && !red; ++x) red = mdpaneltest::Near(grab.At(x, y), RGB(200, 0, 0), 24);
  EXPECT_TRUE(red) << "the name in another language drawn in the changed colour";
}
