// The scripts panel on the offscreen platform, a child of the program's
// main frame, over a scripts folder the test writes:
// - the tree's structure in one table: the two roots, the system scripts
//   by category apart from the user scripts, the application and database
//   entries first under the user root;
// - without a stored state the user root is selected; a stored state
//   brings back expansion and selection, also across a rebuild and a new
//   panel;
// - the commands' enabling for each kind of item: properties, rename and
//   delete only on a user script, run on system and user scripts;
// - a new script from a system folder of category Tools is a user script
//   of category Tools, written through the properties dialog driven in its
//   modal loop;
// - rename: a duplicate user name is refused with its message, a system
//   script's name is taken when no such files exist; when the descriptor
//   cannot be renamed (held open by another program) both files keep their
//   old names and the failure names the file;
// - delete answered No keeps both files, Yes moves both to the trash;
// - editing the absent application script answered No creates nothing;
// - a system script is dragged as payload kind 7 with its source file;
// - while a script runs (its message up) run is disabled and a double
//   click on a script starts nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "src/app/dataexchange/VXDataSource.h"
#include "src/app/dialogs/DlgScriptsProperties.h"
#include "src/app/scripting/RKScriptManagerWnd.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "src/app/tests/dialogs/ScriptsDialogTestSupport.h"
#include "src/app/tests/scripting/ScriptLibrary.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "ui/XTPTaskDialog.h"
#include "win32/FileApi.h"

namespace {

namespace fs = std::filesystem;
using Wnd = CRKScriptManagerWnd;

const std::string kPanelStrings = appevents::String("VXR_PANEL_SCRIPTS_TREE_SYSROOT", "System") +
                                  appevents::String("VXR_PANEL_SCRIPTS_TREE_USERROOT", "User") +
                                  appevents::String("VXR_PANEL_SCRIPTS_DB_NAME", "Database script") +
                                  appevents::String("VXR_PANEL_SCRIPTS_APP_NAME", "Application script");

std::string PanelMessage(const char* id, const char* text) {
  return std::string("<msg resid=\"") + id + "\"><m xml:lang=\"x-default\"><cap>" + text + "</cap></m></msg>";
}
const std::string kPanelMessages = PanelMessage("VXR_MSG_SCRIPTS_DEL_SCRIPT", "Delete {0}?") +
                                   PanelMessage("VXR_MSG_SCRIPTS_REN_DUPLICATE_NAME", "Taken") +
                                   PanelMessage("VXR_MSG_SCRIPTS_REN_FAILED", "Kept {0}") +
                                   PanelMessage("VXR_MSG_SCRIPTS_APPSCRIPTPROMPT", "Create {0}?");

std::string PanelScript(const std::string& name, const std::string& category, const std::string& more = "") {
  return scriptlib::Descriptor("<name>" + name + "</name><category>" + category + "</category>" + more);
}

// The library with the panel made in the frame.
struct PanelRig {
  explicit PanelRig(const std::function<void(scriptlib::Library&)>& write = {}) : library(kPanelStrings, kPanelMessages) {
    if (!library.Ready()) return;
    if (write) write(library);
    ready = Make();
  }
  ~PanelRig() {
    if (panel && panel->m_hWnd) panel->DestroyWindow();
  }
  bool Make() {
    if (panel && panel->m_hWnd) panel->DestroyWindow();
    panel = std::make_unique<Wnd>();
    return panel->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 500), &library.Frame(), 1000);
  }
  CTreeCtrl& Tree() { return panel->GetTree(); }
  // The item whose label is the text.
  HTREEITEM Item(const std::string& text) {
    for (const auto& [item, data] : panel->GetItems())
      if (scriptlib::Utf8(Tree().GetItemText(item)) == text) return item;
    return nullptr;
  }
  bool Select(const std::string& text) {
    const HTREEITEM item = Item(text);
    return item && Tree().SelectItem(item);
  }
  std::string Selected() { return scriptlib::Utf8(Tree().GetItemText(Tree().GetSelectedItem())); }
  int Enabled(UINT id) { return apptest::UpdateCommand(*panel, id).enabled; }
  void Command(UINT id) { panel->SendMessage(WM_COMMAND, id); }
  bool Exists(const std::string& relative) { return fs::exists(library.Posix(relative)); }

  scriptlib::Library library;
  std::unique_ptr<Wnd> panel;
  bool ready = false;
};

// Each line: the depth in blanks, the item type, the label.
std::string TreeShape(PanelRig& rig) {
  std::string shape;
  std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM parent, int depth) {
    for (HTREEITEM item = rig.Tree().GetChildItem(parent); item; item = rig.Tree().GetNextSiblingItem(item)) {
      const Wnd::PTreeItem data = rig.panel->GetItem(item);
      shape += std::string(static_cast<size_t>(depth) * 2, ' ') + std::to_string(data ? data->Type : -1) + " " +
               scriptlib::Utf8(rig.Tree().GetItemText(item)) + "\n";
      walk(item, depth + 1);
    }
  };
  walk(TVI_ROOT, 0);
  return shape;
}

// Answers the task dialogs the run meets with the answers in turn and notes
// each one's main text.
struct TaskAnswers {
  TaskAnswers(std::vector<int> answers) : answers_(std::move(answers)) {
    script.step = [this] {
      HWND dialog = ::GetActiveWindow();
      HWND text = dialog ? ::GetDlgItem(dialog, kTaskDialogMainInstructionId) : nullptr;
      if (!text) return false;
      char16_t buffer[512] = {};
      ::SendMessageW(text, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer));
      shown.push_back(plat::ToUtf8(std::u16string(buffer)));
      const int answer = shown.size() <= answers_.size() ? answers_[shown.size() - 1] : IDOK;
      ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
      return shown.size() >= answers_.size();
    };
    script.Start();
  }
  testsupport::ModalScript script;
  std::vector<std::string> shown;

 private:
  std::vector<int> answers_;
};

// The label edited to the text and the edit ended as Enter ends it.
void RenameByLabel(PanelRig& rig, const std::string& label, const std::u16string& text) {
  rig.Tree().SetFocus();
  CEdit* edit = rig.Tree().EditLabel(rig.Item(label));
  ASSERT_TRUE(edit || testsupport::PumpUntil([&] { return (edit = rig.Tree().GetEditControl()) != nullptr; }));
  edit->SetWindowText(text.c_str());
  rig.Tree().EndEditLabelNow(FALSE);
}

void WriteMixedLibrary(scriptlib::Library& library) {
  library.WriteScript("system/tidy", PanelScript("Tidy", "Tools"));
  library.WriteScript("system/plain", PanelScript("Plain", ""));
  library.WriteScript("user/alpha", PanelScript("Alpha", "Work"));
  library.WriteScript("user/beta", PanelScript("Beta", "Work"));
  library.WriteScript("user/gamma", PanelScript("Gamma", ""));
  library.WriteScript("user/delta", PanelScript("Delta", "Home"));
}

}  // namespace

TEST(ScriptsPanel, TheTreeKeepsSystemAndUserScriptsApartByCategory) {
  if (!testsupport::InFreshProcess()) return;
  PanelRig rig(WriteMixedLibrary);
  ASSERT_TRUE(rig.ready);
  EXPECT_EQ(TreeShape(rig),
            "0 System\n"
            "  2 Plain\n"
            "  6 Tools\n"
            "    2 Tidy\n"
            "1 User\n"
            "  5 Application script\n"
            "  4 Database script\n"
            "  3 Gamma\n"
            "  7 Home\n"
            "    3 Delta\n"
            "  7 Work\n"
            "    3 Alpha\n"
            "    3 Beta\n");
  // Nothing stored yet: the user root.
  EXPECT_EQ(rig.Selected(), "User");
}

TEST(ScriptsPanel, TheStoredStateBringsBackExpansionAndSelectionAcrossRebuildsAndPanels) {
  if (!testsupport::InFreshProcess()) return;
  PanelRig rig(WriteMixedLibrary);
  ASSERT_TRUE(rig.ready);
  rig.Tree().Expand(rig.Item("Work"), TVE_EXPAND);
  rig.Tree().Expand(rig.Item("Tools"), TVE_COLLAPSE);
  ASSERT_TRUE(rig.Select("Beta"));
  auto expanded = [&](const char* label) {
    return (rig.Tree().GetItemState(rig.Item(label), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "rebuilt" : "a new panel");
    if (round == 0)
      rig.panel->ReloadScripts(nullptr);
    else {
      rig.panel->StoreState();
      ASSERT_TRUE(rig.Make());
    }
    EXPECT_EQ(rig.Selected(), "Beta");
    EXPECT_TRUE(expanded("Work"));
    EXPECT_FALSE(expanded("Tools"));
  }
}

TEST(ScriptsPanel, CommandsFollowTheKindOfTheSelectedItem) {
  if (!testsupport::InFreshProcess()) return;
  PanelRig rig(WriteMixedLibrary);
  ASSERT_TRUE(rig.ready);
  struct Case {
    const char* label;
    int neu, properties, rename, del, edit, run;
  } cases[] = {
      {"System", 1, 0, 0, 0, 0, 0},   {"Tools", 1, 0, 0, 0, 0, 0}, {"Tidy", 1, 0, 0, 0, 1, 1},
      {"Application script", 1, 0, 0, 0, 1, 0}, {"Work", 1, 0, 0, 0, 0, 0}, {"Alpha", 1, 1, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(rig.Select(c.label));
    EXPECT_EQ(rig.Enabled(Wnd::eCmdNew), c.neu);
    EXPECT_EQ(rig.Enabled(Wnd::eCmdEditProperties), c.properties);
    EXPECT_EQ(rig.Enabled(Wnd::eCmdRename), c.rename);
    EXPECT_EQ(rig.Enabled(Wnd::eCmdDelete), c.del);
    EXPECT_EQ(rig.Enabled(Wnd::eCmdEdit), c.edit);
    EXPECT_EQ(rig.Enabled(Wnd::eCmdRun), c.run);
  }
  // A system script's label never opens for editing, and Shift with a
  // double click on it only beeps.
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  EXPECT_EQ(rig.Tree().EditLabel(rig.Item("Tidy")), nullptr);
  rig.panel->OnItemDoubleClick(rig.Item("Tidy"), true, false);
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 2);
  EXPECT_TRUE(rig.Exists("system/tidy.baix"));
}

TEST(ScriptsPanel, ANewScriptFromASystemFolderIsAUserScriptOfItsCategory) {
  if (!testsupport::InFreshProcess()) return;
  PanelRig rig(WriteMixedLibrary);
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Select("Tools"));
  scriptsdlgtest::Steps steps;
  CWnd* dialog = nullptr;
  steps.steps = {
      [&] {
        dialog = CWnd::FromHandle(::GetActiveWindow());
        return dialog && ::GetDlgItem(dialog->m_hWnd, CDlgScriptsProperties::kIDName) != nullptr;
      },
      [&] {
        EXPECT_EQ(scriptlib::Utf8(scriptsdlgtest::TextOf(*dialog, CDlgScriptsProperties::kIDCategory)), "Tools");
        scriptsdlgtest::Type(*dialog, CDlgScriptsProperties::kIDName, u"Fresh");
        return true;
      },
      [&] {
        auto* props = dynamic_cast<CDlgScriptsProperties*>(CWnd::FromHandlePermanent(dialog->m_hWnd));
        if (!props || !props->m_bOKAllowed) return false;
        scriptsdlgtest::Press(*dialog, IDOK);
        return true;
      },
  };
  steps.Start();
  rig.Command(Wnd::eCmdNew);
  ASSERT_TRUE(steps.Done());
  EXPECT_TRUE(rig.Exists("user/Fresh.bas"));
  EXPECT_TRUE(rig.Exists("user/Fresh.baix"));
  EXPECT_EQ(rig.Selected(), "Fresh");
  const Wnd::PTreeItem fresh = rig.panel->GetSelectedItem();
  ASSERT_TRUE(fresh && fresh->Script);
  EXPECT_EQ(fresh->Type, Wnd::STI_USER_SCRIPT);
  EXPECT_EQ(scriptlib::Utf8(fresh->Script->Category), "Tools");
  EXPECT_EQ(scriptlib::Utf8(rig.Tree().GetItemText(rig.Tree().GetParentItem(rig.Item("Fresh")))), "Tools");
  EXPECT_EQ(rig.Tree().GetParentItem(rig.Tree().GetParentItem(rig.Item("Fresh"))), rig.Item("User"));
}

TEST(ScriptsPanel, RenameRefusesATakenNameAndTakesASystemScriptsName) {
  if (!testsupport::InFreshProcess()) return;
  PanelRig rig(WriteMixedLibrary);
  ASSERT_TRUE(rig.ready);
  {
    TaskAnswers answers({IDOK});
    RenameByLabel(rig, "Alpha", u"Beta");
    EXPECT_EQ(answers.shown, std::vector<std::string>{"Taken"});
  }
  EXPECT_TRUE(rig.Exists("user/alpha.bas"));
  EXPECT_TRUE(rig.Item("Alpha"));
  RenameByLabel(rig, "Alpha", u"  Tidy ");
  EXPECT_TRUE(rig.Exists("user/Tidy.bas"));
  EXPECT_TRUE(rig.Exists("user/Tidy.baix"));
  EXPECT_FALSE(rig.Exists("user/alpha.bas"));
  EXPECT_FALSE(rig.Exists("user/alpha.baix"));
  EXPECT_EQ(rig.Selected(), "Tidy");
  const Wnd::PTreeItem renamed = rig.panel->GetSelectedItem();
  ASSERT_TRUE(renamed && renamed->Script);
  EXPECT_EQ(renamed->Type, Wnd::STI_USER_SCRIPT);
  EXPECT_EQ(scriptlib::Utf8(renamed->Script->DescriptorFile), scriptlib::Utf8(rig.library.Win("user/Tidy.baix")));
}

// The descriptor is held open without delete sharing, as an editor holds a
// file: its rename fails after the source's succeeded.
TEST(ScriptsPanel, ARenameWhoseDescriptorCannotFollowLeavesBothFilesAsTheyWere) {
  if (!testsupport::InFreshProcess()) return;
  PanelRig rig(WriteMixedLibrary);
  ASSERT_TRUE(rig.ready);
  const CString descriptor = rig.library.Win("user/alpha.baix");
  HANDLE held = ::CreateFileW(descriptor.GetString(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  {
    TaskAnswers answers({IDOK});
    RenameByLabel(rig, "Alpha", u"Omega");
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0], "Kept " + rig.library.Posix("user/alpha.baix"));
  }
  ::CloseHandle(held);
  EXPECT_TRUE(rig.Exists("user/alpha.bas"));
  EXPECT_TRUE(rig.Exists("user/alpha.baix"));
  EXPECT_FALSE(rig.Exists("user/Omega.bas"));
  EXPECT_FALSE(rig.Exists("user/Omega.baix"));
  EXPECT_TRUE(rig.Item("Alpha"));
  EXPECT_FALSE(rig.Item("Omega"));
}

TEST(ScriptsPanel, DeleteAnsweredNoKeepsTheFilesAndYesMovesBothToTheTrash) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder trash;
  ASSERT_EQ(::setenv("XDG_DATA_HOME", trash.Posix("").c_str(), 1), 0);
  PanelRig rig(WriteMixedLibrary);
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Select("Gamma"));
  {
    TaskAnswers answers({IDNO});
    rig.Command(Wnd::eCmdDelete);
    EXPECT_EQ(answers.shown, std::vector<std::string>{"Delete Gamma?"});
  }
  EXPECT_TRUE(rig.Exists("user/gamma.bas"));
  EXPECT_TRUE(rig.Exists("user/gamma.baix"));
  ASSERT_TRUE(rig.Select("Gamma"));
  {
    TaskAnswers answers({IDYES});
    rig.Command(Wnd::eCmdDelete);
  }
  EXPECT_FALSE(rig.Exists("user/gamma.bas"));
  EXPECT_FALSE(rig.Exists("user/gamma.baix"));
  EXPECT_TRUE(fs::exists(trash.Posix("Trash/files/gamma.bas")));
  EXPECT_TRUE(fs::exists(trash.Posix("Trash/files/gamma.baix")));
  EXPECT_FALSE(rig.Item("Gamma"));
  EXPECT_EQ(rig.Selected(), "User");
}

TEST(ScriptsPanel, EditingTheAbsentApplicationScriptAnsweredNoCreatesNothing) {
  if (!testsupport::InFreshProcess()) return;
  PanelRig rig(WriteMixedLibrary);
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Select("Application script"));
  TaskAnswers answers({IDNO});
  rig.panel->OnEditScript();
  EXPECT_EQ(answers.shown, std::vector<std::string>{"Create " + rig.library.Posix("user/orvida5.bas") + "?"});
  EXPECT_FALSE(rig.Exists("user/orvida5.bas"));
}

TEST(ScriptsPanel, ASystemScriptIsDraggedAsAScriptWithItsSourceFile) {
  if (!testsupport::InFreshProcess()) return;
  PanelRig rig(WriteMixedLibrary);
  ASSERT_TRUE(rig.ready);
  std::vector<std::pair<int, std::string>> dragged;
  rig.panel->SetDragRunnerForTesting([&](VXDataSource& source) {
    for (const CString& path : source.m_data.m_arrPaths) dragged.emplace_back(source.m_data.m_nKind, scriptlib::Utf8(path));
  });
  for (const char* label : {"Tidy", "Tools", "Application script"}) {
    NMTREEVIEWW notify{};
    notify.hdr.hwndFrom = rig.Tree().m_hWnd;
    notify.hdr.idFrom = Wnd::kTreeID;
    notify.hdr.code = TVN_BEGINDRAGW;
    notify.itemNew.hItem = rig.Item(label);
    rig.panel->SendMessage(WM_NOTIFY, Wnd::kTreeID, reinterpret_cast<LPARAM>(&notify));
  }
  EXPECT_EQ(dragged, (std::vector<std::pair<int, std::string>>{{7, scriptlib::Utf8(rig.library.Win("system/tidy.bas"))}}));
}

TEST(ScriptsPanel, WhileAScriptRunsRunIsDisabledAndADoubleClickStartsNothing) {
  if (!testsupport::InFreshProcess()) return;
  PanelRig rig([](scriptlib::Library& library) {
    library.Write("user/busy.baix", PanelScript("Busy", ""));
    library.Write("user/busy.bas", "Sub Main\r\n  TaskDialog \"busy\", \"A user script\"\r\nEnd Sub\r\n");
  });
  ASSERT_TRUE(rig.ready);
  apptest::RegisteredLibrary registered(rig.library.Folder());
  ASSERT_TRUE(registered.Registered());
  rig.library.App().CreateApplicationObjectForTesting();
  ASSERT_TRUE(rig.Select("Busy"));
  ASSERT_EQ(rig.Enabled(Wnd::eCmdRun), 1);
  const auto runs = [&] {
    const std::string log = rig.library.LogText();
    size_t count = 0;
    for (size_t at = log.find("CMainFrame::RunScript"); at != std::string::npos;
         at = log.find("CMainFrame::RunScript", at + 1))
      ++count;
    return count;
  };
  int enabledWhileRunning = -1;
  size_t runsWhileRunning = 0;
  testsupport::ModalScript script;
  script.step = [&] {
    HWND dialog = ::GetActiveWindow();
    if (!dialog || !::GetDlgItem(dialog, kTaskDialogMainInstructionId)) return false;
    enabledWhileRunning = rig.Enabled(Wnd::eCmdRun);
    rig.panel->OnItemDoubleClick(rig.Item("Busy"), false, false);
    runsWhileRunning = runs();
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
  };
  script.Start();
  rig.Command(Wnd::eCmdRun);
  EXPECT_EQ(enabledWhileRunning, 0);
  EXPECT_EQ(runsWhileRunning, 1u) << rig.library.LogText();
  EXPECT_EQ(rig.Enabled(Wnd::eCmdRun), 1);
  rig.library.Frame().CloseScriptIDE();
  rig.library.App().ReleaseApplicationObjectForTesting();
}
