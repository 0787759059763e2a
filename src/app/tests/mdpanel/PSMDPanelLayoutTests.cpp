// The panel layout editor on the offscreen platform over a real database,
// run modally as the metadata pane runs it, its steps played inside its
// loop: OK hands out the edited layouts and the caller's list stays as it
// was whatever the answer; the last layout cannot go, either of two can;
// custom panels are added at the end, moved, renamed through the tree's
// label, copied and pasted through the clipboard (a damaged block pastes
// nothing); hide all leaves keyword and custom panels alone and a keyword
// panel comes through untouched; each page stores its edge cases as the
// panels need them; Enter and Escape end a label edit and leave the sheet
// open; import and export through files the test writes, with the
// question's three answers, empty, cut and unwritable files; the file
// dialogs open in the presets folder, then in the folder last used; the
// metadata pane's command stores the editor's list after OK only and keeps
// the layout shown, or shows the default one when its name went; the
// nodes' menus of the program's file reach the tree's commands.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "plugincore/VXPlugInManager.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/filewnd/ViewPaneFileWndContainerMetadata.h"
#include "src/app/mdpanel/PPMDPanelPages.h"
#include "src/app/mdpanel/PSMDPanelLayout.h"
#include "src/app/tests/EnglishResources.h"
#include "src/app/tests/mdpanel/ContainerTestSupport.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/ReadOnlyMount.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxPropSheet.h"
#include "ui/Clipboard.h"
#include "ui/PopupMenusTesting.h"
#include "ui/WidgetTesting.h"
#include "ui/XTPTaskDialog.h"

namespace {

using EditorStrings = std::vector<std::string>;

// Names, ids and captions are compared as UTF-8 std::string, which lets a failed expectation print
// them as plain text.
std::string EditorUtf8(const CString& text) { return plat::ToUtf8(text.GetString()); }

// The editor's texts, lists and messages as the program's file has them.
void EditorShape(testsupport::ResourceFile& file) {
  using appevents::String;
  // Each of the three sections is read back and added to. Setting only the new text would drop
  // what the support code had already put into that section.
  file.Set("string_table",
           file.Section("string_table") + "<string_group>" + String("VXR_MDCONTAINER_PANEL_CAPTION_DEFAULT", "New panel") +
               String("VXR_MDCONTAINER_PANEL_CAPTION_ROOT", "Layouts") +
               String("VXR_MDCONTAINER_PANEL_CAPTION_STANDARD", "Standard") +
               String("VXR_MDCONTAINER_PANEL_CAPTION_CUSTOM", "Custom") +
               String("VXR_MDCONTAINER_LAYOUT_SHOWTYPE_ALWAYS", "Always") +
               String("VXR_MDCONTAINER_LAYOUT_SHOWTYPE_HIDE", "Hidden") +
               String("VXR_MDCONTAINER_LAYOUT_SHOWTYPE_FILEMASK", "Extensions") +
               String("VXR_MDCONTAINER_LAYOUT_SHOWTYPE_CLASS", "Kind {0}") +
               String("VXR_MDCONTAINER_IMPEXPLAYOUT_FILTER", "Layouts (*.rkmdl)|*.rkmdl||") +
               String("VXR_MDCONTAINER_IMPEXPLAYOUT_DEFEXT", "rkmdl") +
               String("VXR_MDCONTAINER_IMPEXPLAYOUT_IMPCAPTION", "Import layouts") +
               String("VXR_MDCONTAINER_IMPEXPLAYOUT_EXPCAPTION", "Export layouts") + "</string_group>");
  // The main instruction "Add or replace?" is matched word for word in the import test to tell the
  // question from the message about an empty or damaged file. Change the text here and there
  // together.
  file.Set("message_table",
           file.Section("message_table") +
               "<message_group><msg resid=\"VXR_MSG_MDCONTAINER_LOADPANELLAYOUT\"><m xml:lang=\"x-default\">"
               "<cap>Add or replace?</cap><button btnid=\"1001\">Add</button><button btnid=\"1002\">Replace</button>"
               "</m></msg><msg resid=\"VXR_MSG_MDCONTAINER_LOADPANELLAYOUT_EMPTY\"><m xml:lang=\"x-default\">"
               "<cap>No layouts in {0}</cap></m></msg></message_group>");
  // The list ids of the group list are bits of the stored mask: rows 1 and 2 checked give 2 | 4 =
  // 0x6, as the page test expects. The histogram's ids 0 to 2 are the stored mode itself.
  file.Set("dialog_table",
           file.Section("dialog_table") +
               "<dialog resid=\"VXRMDLG_MDPANEL_CONFIG_ALL\"><listdata text=\"IDC_LIST_GROUPS\">"
               "<ld listid=\"1\"><l xml:lang=\"x-default\">All</l></ld><ld listid=\"2\"><l xml:lang=\"x-default\">IPTC</l></ld>"
               "<ld listid=\"4\"><l xml:lang=\"x-default\">EXIF</l></ld></listdata></dialog>"
               "<dialog resid=\"VXRMDLG_MDPANEL_CONFIG_HISTOGRAM\"><listdata text=\"IDC_COMBO_MODE\">"
               "<ld listid=\"0\"><l xml:lang=\"x-default\">Grey</l></ld><ld listid=\"1\"><l xml:lang=\"x-default\">RGB</l></ld>"
               "<ld listid=\"2\"><l xml:lang=\"x-default\">Lines</l></ld></listdata></dialog>");
}

// Returns the first panel of the kind, or null. Without a caption any panel of the kind will do,
// which suits the standard kinds; the three custom panels share one kind and need the caption. The
// layout keeps ownership, so the pointer lasts only as long as the panel stays in it.
SPanelDef* PanelOf(CRKPanelLayout& layout, int kind, const char16_t* caption = nullptr) {
  for (auto& panel : layout.m_panels)
    if (panel->nKind == kind && (!caption || panel->strCaption == caption)) return panel.get();
  return nullptr;
}

// The two layouts of the test: "Alpha", the default one, with the standard
// panels (its dashboard shown for one format class), a keyword panel and
// the custom panels C0, C1, C2; "Beta", a new layout's standard panels.
CRKPanelLayoutList EditorLayouts(VXMetabase* store) {
  // Each call builds new panels from nothing, so every case starts from the same content. Several
  // expectations further down rest on the odd values set here.
  CRKPanelLayoutList list;
  std::unique_ptr<CRKPanelLayout> alpha = RKCreatePanelLayout(store, true, false);
  alpha->m_strName = u"Alpha";
  alpha->m_nFlags = CRKPanelLayout::eFlagDefault;
  // No plug-in offers the class "image" in these tests. The dashboard page therefore shows its
  // first mode instead, and leaving the page stores "always" with an empty class; the first page
  // case checks this.
  PanelOf(*alpha, SPanelRecord::eKindCamDashboard)->nShowMode = SPanelRecord::eShowFormatClass;
  PanelOf(*alpha, SPanelRecord::eKindCamDashboard)->strFormatClass = u"image";
  // Neither a round nor a tested input value: the case that types "many" as threshold expects to
  // find exactly this 640 again.
  PanelOf(*alpha, SPanelRecord::eKindCamDashboard)->nISOWarning = 640;
  // Selects row 2 of the histogram page's mode list. The case that clears the selection expects
  // the 2 to survive.
  PanelOf(*alpha, SPanelRecord::eKindHistogram)->nOptions = 2;
  std::unique_ptr<SPanelRecord> keywords = SPanelRecord::CreateNew();
  keywords->nKind = SPanelRecord::eKindKeywords;
  keywords->strCaption = u"Keywords";
  // The keywords page test starts from the same value: clearing its two boxes takes 0x0C00 away
  // and leaves 0x4030, so the bits around them must come through.
  keywords->nFlags = 0x4C30;
  keywords->nShowMode = SPanelRecord::eShowExtensions;
  keywords->extensions = {u".raw"};
  // Two heights that differ, at places apart, so that a lost or shifted entry changes the text
  // EditorPanelText makes of the panel.
  keywords->nKeywordHeights[0] = 120;
  keywords->nKeywordHeights[3] = 40;
  alpha->m_panels.push_back(std::move(keywords));
  for (int k = 0; k < 3; ++k) {
    std::unique_ptr<SPanelRecord> custom = SPanelRecord::CreateNew();
    // The captions C0, C1, C2 are the names by which the cases find their nodes, and with the
    // orders 0, 1, 2 they give the start state "C0@0", "C1@1", "C2@2".
    custom->strCaption.Format(u"C%d", k);
    custom->nOrder = k;
    SControlDef def;
    // The tags alternate: C0 and C2 hold the title tag, C1 the tag after it. Each custom panel
    // thus has one control, which a copy has to bring along.
    def.nTagID = containertest::kTitle + static_cast<UINT>(k % 2);
    def.strTagKey = store->GetTagKey(def.nTagID);
    custom->controls.push_back(def);
    alpha->m_panels.push_back(std::move(custom));
  }
  // Comes after the last push_back, since a panel added later would not be sorted or numbered with
  // the others.
  PanelLayoutSortAndNumber(*alpha);
  std::unique_ptr<CRKPanelLayout> beta = RKCreatePanelLayout(store, false, false);
  beta->m_strName = u"Beta";
  beta->m_nFlags = 0;
  // Alpha has to be first: the deletion cases cut the list to one layout and expect Alpha, and the
  // hide-all check reads the untouched panels from index 0.
  list.push_back(std::move(alpha));
  list.push_back(std::move(beta));
  return list;
}

// A panel without its id, as one line.
std::string EditorPanelText(const SPanelRecord& panel) {
  // The id and strName are left out because a pasted panel gets new ones and should still compare
  // equal to its source. The order is part of the text, so whoever compares panels at different
  // places must level it first. Controls count by number only.
  std::string text = std::to_string(panel.nKind) + ":" + EditorUtf8(panel.strCaption) + ":o" +
                     std::to_string(panel.nOrder) + ":s" + std::to_string(panel.nShowMode) + ":" +
                     EditorUtf8(panel.strFormatClass) + ":f" + std::to_string(panel.nFlags) + ":g" +
                     std::to_string(panel.nGroupMask) + ":i" + std::to_string(panel.nISOWarning) + ":m" +
                     std::to_string(panel.nOptions) + ":c" + std::to_string(panel.controls.size());
  for (const CString& extension : panel.extensions) text += ":" + EditorUtf8(extension);
  for (int height : panel.nKeywordHeights) text += ":h" + std::to_string(height);
  return text;
}

// A list of layouts without the panels' ids, one line a layout and panel.
EditorStrings EditorDescribe(const CRKPanelLayoutList& layouts) {
  EditorStrings out;
  for (const auto& layout : layouts) {
    // Adds a half before the cut to an integer, so the ratio is rounded to the nearest percent:
    // 0.33 gives 33.5 and then 33, and a 0.35 that comes out a hair below 35 still prints 35.
    out.push_back(EditorUtf8(layout->m_strName) + " flags " + std::to_string(layout->m_nFlags) + " ratio " +
                  std::to_string(static_cast<int>(layout->m_dRatio * 100 + 0.5)));
    for (const auto& panel : layout->m_panels) out.push_back("  " + EditorPanelText(*panel));
  }
  return out;
}

// The bytes of a list in its stream form: the ids too.
std::vector<BYTE> EditorBytes(const CRKPanelLayoutList& layouts) {
  // Comparing this form before and after a run finds changes that EditorDescribe cannot show, such
  // as a panel that was given a new id.
  CRKMemFile stream(false, 4096, 4096);
  // An empty result stands for a failed write, as distinct from the stream of a list without
  // layouts.
  if (!WritePanelLayouts(stream, layouts)) return {};
  const BYTE* data = stream.GetBuffer();
  // The bytes are copied out because the buffer belongs to the local stream and goes with it.
  return std::vector<BYTE>(data, data + stream.GetFileSize());
}

// Looks in the sheet's own edited list, not in the caller's. The search is by the name as it is at
// the moment, so after a stored rename the old name gives null.
CRKPanelLayout* EditorLayout(CPSMDPanelLayout& sheet, const char16_t* name) {
  for (auto& layout : sheet.GetLayouts())
    if (layout->m_strName == name) return layout.get();
  return nullptr;
}

// The node of a layout (no kind given), or of its panel of the kind and caption.
HTREEITEM EditorNode(CPSMDPanelLayout& sheet, const char16_t* layoutName, ELayoutNodeKind kind = eLayoutNodeLayout,
                     int panelKind = 0, const char16_t* caption = nullptr) {
  // Layout and panel are looked up anew at each call, because a command may have replaced the
  // nodes and panels that an earlier stage saw.
  CRKPanelLayout* layout = EditorLayout(sheet, layoutName);
  if (!layout || !sheet.GetTree()) return nullptr;
  // A panel kind of 0 means that no panel is sought. Layout nodes and folders are found by kind
  // and layout with an empty id; a panel's node also needs the panel's id.
  if (!panelKind) return sheet.GetTree()->FindNode(kind, layout, CString());
  SPanelDef* panel = PanelOf(*layout, panelKind, caption);
  return panel ? sheet.GetTree()->FindNode(kind, layout, panel->strID) : nullptr;
}

// Answers false for a null node, so a stage that returns this result is played again until the
// node is there. The selection is read back, because only the node really selected decides which
// page comes up.
bool EditorSelect(CPSMDPanelLayout& sheet, HTREEITEM item) {
  return item && sheet.GetTree()->SelectItem(item) && sheet.GetTree()->GetSelectedItem() == item;
}

// The selected node's label edited to the text and the edit ended.
bool EditorRename(CPSMDPanelLayout& sheet, const char16_t* text) {
  // Works on whatever is selected, so a stage before it has to select the node. Null means that no
  // edit began, and the false makes the stage try again.
  CEdit* edit = sheet.GetTree()->EditLabel(sheet.GetTree()->GetSelectedItem());
  if (!edit) return false;
  edit->SetWindowText(text);
  // FALSE ends the edit by taking the text, not by cancelling it.
  return sheet.GetTree()->EndEditLabelNow(FALSE) != FALSE;
}

// The captions of the custom folder's nodes of the layout, in tree order.
EditorStrings EditorCustomNodes(CPSMDPanelLayout& sheet, const char16_t* layoutName) {
  // Reads the tree, while EditorCustoms reads the panels. The two may differ for a time: a new
  // label shows in the tree before the panel takes it.
  EditorStrings out;
  CPSMDPanelLayoutTree* tree = sheet.GetTree();
  // Needs the tree's window, so it has to run as a stage; once DoModal has returned the window is
  // gone.
  const HTREEITEM folder = tree->FindNode(eLayoutNodeCustomFolder, EditorLayout(sheet, layoutName), CString());
  for (HTREEITEM item = tree->GetChildItem(folder); item; item = tree->GetNextSiblingItem(item))
    out.push_back(EditorUtf8(tree->GetItemText(item)));
  return out;
}

// The custom panels of the layout in panel order: caption and order.
EditorStrings EditorCustoms(CPSMDPanelLayout& sheet, const char16_t* layoutName) {
  // The layout must exist under this name, as the lookup's result is used unchecked. Reads the
  // list only, so it also works after the sheet has closed.
  EditorStrings out;
  for (const auto& panel : EditorLayout(sheet, layoutName)->m_panels)
    if (panel->nKind == SPanelRecord::eKindTags) out.push_back(EditorUtf8(panel->strCaption) + "@" + std::to_string(panel->nOrder));
  return out;
}

// Plays stages inside the sheet's modal loop and whatever loop is modal
// then; a stage answers false while what it waits for is not there yet.
struct EditorScript {
  // Plays the stages; its step holds a pointer to this object, which therefore must stay in place
  // and outlive the loop.
  testsupport::ModalScript script;
  // A second script for the one call handed to Post. A further Post replaces the call, so the
  // earlier one has to have run by then.
  testsupport::ModalScript action;
  std::vector<std::function<bool()>> stages;
  // The next stage to play. It is kept between the steps, so a stage that answered true is not
  // played twice.
  size_t at = 0;
  void Start() {
    script.step = [this] {
      // Plays as many stages as are ready in one go. At the first false it leaves, and the next
      // step begins with that same stage; whatever a stage does before it answers false is thus
      // done again.
      while (at < stages.size()) {
        if (!stages[at]()) return false;
        ++at;
      }
      return true;
    };
    script.Start();
  }
  // Runs the call from a message of its own, so that a dialog it opens has
  // its loop while the stages go on.
  void Post(std::function<void()> call) {
    // The call is held by value, because Post has returned long before it runs. Answering true
    // afterwards makes it run once.
    action.step = [call] {
      call();
      return true;
    };
    action.Start();
  }
};

// The modal loop may turn before the tree is filled, and until then a search for nodes finds
// nothing. The root item is the last thing asked for.
bool EditorUp(CPSMDPanelLayout& sheet) {
  return sheet.m_hWnd && sheet.GetTree() && sheet.GetTree()->m_hWnd && sheet.GetTree()->GetRootItem();
}

// The task dialog up now, or null.
HWND EditorTaskDialog() {
  // Only the active window of the calling thread is looked at, and it counts only if it has the
  // task dialog's main instruction control. The sheet itself, active most of the time, is thereby
  // passed over.
  const HWND active = ::GetActiveWindow();
  return active && ::GetDlgItem(active, kTaskDialogMainInstructionId) ? active : nullptr;
}

// Runs the sheet with the stages between its start and the button.
INT_PTR EditorRun(CPSMDPanelLayout& sheet, std::vector<std::function<bool()>> stages, int button) {
  // Lives in this frame until DoModal returns, which covers the time in which its stages may run.
  EditorScript script;
  script.stages.push_back([&sheet] { return EditorUp(sheet); });
  for (auto& stage : stages) script.stages.push_back(std::move(stage));
  // The button is the last stage, so it is pressed only after all the given stages have answered
  // true. A stage that stays false keeps the sheet open.
  script.stages.push_back([&sheet, button] {
    sheet.PressButton(button);
    return true;
  });
  // Has to come before DoModal, which does not return until the sheet is closed.
  script.Start();
  return sheet.DoModal();
}

// A sheet that says whether its modal loop still runs.
struct EditorProbe : CPSMDPanelLayout {
  using CPSMDPanelLayout::CPSMDPanelLayout;
  // A sheet's window can outlast the end of its modal loop for a moment, so IsWindow alone would
  // not show that a key has just closed it.
  bool Running() const { return ContinueModal() != FALSE; }
};

// Gives null when the page at the index is of another class, so a changed page order shows up here
// and not as a wrong cast.
template <class Page>
Page* EditorPage(CPSMDPanelLayout& sheet, int index) {
  return dynamic_cast<Page*>(sheet.GetPanelPage(index));
}

// Finds only a control that has a lasting wrapper object; a bare window handle without one gives
// null, as does an id the page lacks.
CComboBox* EditorCombo(CWnd* page, UINT id) {
  return dynamic_cast<CComboBox*>(CWnd::FromHandlePermanent(::GetDlgItem(page->m_hWnd, static_cast<int>(id))));
}

}  // namespace

TEST(PanelLayoutEditor, OkHandsOutTheEditsCancelNothingAndTheLastLayoutStays) {
  // Where InFreshProcess answers false the body is left at once; program and sheet are set up only
  // where it answers true.
  if (!testsupport::InFreshProcess()) return;
  containertest::Program program(1, {}, EditorShape);
  ASSERT_TRUE(program.ready);
  VXMetabase* store = &program.Store();

  // OK and Cancel over the same edit: the layout page's name.
  for (const int button : {PSBTN_OK, PSBTN_CANCEL}) {
    SCOPED_TRACE(button == PSBTN_OK ? "OK" : "Cancel");
    CRKPanelLayoutList caller = EditorLayouts(store);
    // Taken before the sheet exists, so that anything the sheet does to the caller's list, even
    // while opening, would show in the comparison.
    const std::vector<BYTE> before = EditorBytes(caller);
    CPSMDPanelLayout sheet(CRKResManager::Instance(), caller);
    // Selecting Beta brings up the layout page, and the next stage types into whatever page is
    // active. The name is still only text in a field when the button is pressed, so it is the
    // button that decides whether it is stored.
    const INT_PTR answer = EditorRun(sheet,
                                     {[&] { return EditorSelect(sheet, EditorNode(sheet, u"Beta")); },
                                      [&] {
                                        sheet.GetActivePage()->SetDlgItemTextW(CPPMDPanel::kIDName, u"Gamma");
                                        return true;
                                      }},
                                     button);
    EXPECT_EQ(answer, button == PSBTN_OK ? IDOK : IDCANCEL);
    // Holds for OK as well: the edits are found in the sheet's GetLayouts, and it is up to the
    // caller to take them from there.
    EXPECT_EQ(EditorBytes(caller), before);
    if (button == PSBTN_OK) {
      EditorStrings expected = EditorDescribe(caller);
      // Storing the layout page changes more than the name. The page shows Beta's 0.33 as 35 %,
      // and with OK that becomes the ratio, so the line goes from 33 to 35 although nobody touched
      // the ratio.
      const auto beta = std::find(expected.begin(), expected.end(), "Beta flags 0 ratio 33");
      // The line is overwritten next, which needs a valid iterator; a changed default ratio would
      // end the test here.
      ASSERT_NE(beta, expected.end());
      *beta = "Gamma flags 0 ratio 35";
      EXPECT_EQ(EditorDescribe(sheet.GetLayouts()), expected);
    }
  }

  // Deleting a layout: from the layout page, and by the tree's command.
  const struct Case {
    const char* name;
    // How many layouts the list is cut to: 1 leaves Alpha alone, 2 keeps both.
    size_t layouts;
    const char16_t* doomed;
    // True runs the tree's command, false clicks the layout page's Delete button; the last layout
    // has to survive both ways.
    bool byCommand;
    EditorStrings left;
  } cases[] = {
      {"the only layout", 1, u"Alpha", false, {"Alpha"}},
      {"the only layout by the command", 1, u"Alpha", true, {"Alpha"}},
      {"the default of two", 2, u"Alpha", false, {"Beta"}},
      {"the other of two", 2, u"Beta", true, {"Alpha"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKPanelLayoutList caller = EditorLayouts(store);
    // Cutting the list destroys the layouts behind the cut, as it owns them.
    caller.resize(c.layouts);
    CPSMDPanelLayout sheet(CRKResManager::Instance(), caller);
    EditorRun(sheet,
              {[&] { return EditorSelect(sheet, EditorNode(sheet, c.doomed)); },
               [&] {
                 // Both ways are synchronous, so the deletion has been done or refused when the
                 // stage ends.
                 if (c.byCommand)
                   sheet.GetTree()->RunCommand(CPSMDPanelLayoutTree::eCmdLayoutDelete);
                 else
                   sheet.GetActivePage()->SendMessage(WM_COMMAND, MAKEWPARAM(CPPMDPanel::kIDDelete, BN_CLICKED), 0);
                 // True whatever came of the deletion. A refusal is what the cases with one layout
                 // expect, and passing it on as false would repeat the stage without end.
                 return true;
               }},
              PSBTN_OK);
    EditorStrings names;
    for (const auto& layout : sheet.GetLayouts()) names.push_back(EditorUtf8(layout->m_strName));
    EXPECT_EQ(names, c.left);
  }
}

TEST(PanelLayoutEditor, CustomPanelsAreAddedMovedRenamedAndPastedAndOtherPanelsStay) {
  if (!testsupport::InFreshProcess()) return;
  containertest::Program program(1, {}, EditorShape);
  ASSERT_TRUE(program.ready);
  VXMetabase* store = &program.Store();
  using Tree = CPSMDPanelLayoutTree;

  // The captions are looked up in Alpha, the only layout of the two with custom panels.
  const auto selectCustom = [](CPSMDPanelLayout& sheet, const char16_t* caption) {
    return EditorSelect(sheet, EditorNode(sheet, u"Alpha", eLayoutNodeCustom, SPanelRecord::eKindTags, caption));
  };
  const struct Case {
    const char* name;
    // A function and not a ready list, because the stages refer to the sheet and each case gets a
    // sheet of its own.
    std::function<std::vector<std::function<bool()>>(CPSMDPanelLayout&)> steps;
    EditorStrings customs;  // the custom panels after OK, caption@order
    EditorStrings nodes;    // the custom folder's nodes after the steps
    // Further checks after the sheet has closed; null where the two lists say it all.
    std::function<void(CPSMDPanelLayout&)> check;
  } cases[] = {
      {"add after three",
       [&](CPSMDPanelLayout& sheet) -> std::vector<std::function<bool()>> {
         return {[&] { return EditorSelect(sheet, EditorNode(sheet, u"Alpha", eLayoutNodeCustomFolder)); },
                 [&] { return sheet.GetTree()->RunCommand(Tree::eCmdCustomAdd); }};
       },
       {"C0@0", "C1@1", "C2@2", "New panel@3"},
       {"C0", "C1", "C2", "New panel"},
       nullptr},
      {"the first moved up",
       [&](CPSMDPanelLayout& sheet) -> std::vector<std::function<bool()>> {
         // C0 is first already, so nothing may move. The command still has to answer true, or the
         // script would stay at this stage.
         return {[&] { return selectCustom(sheet, u"C0"); },
                 [&] { return sheet.GetTree()->RunCommand(Tree::eCmdMoveUp); }};
       },
       {"C0@0", "C1@1", "C2@2"},
       {"C0", "C1", "C2"},
       nullptr},
      {"the last moved down: rebuilt with it selected",
       [&](CPSMDPanelLayout& sheet) -> std::vector<std::function<bool()>> {
         // Two stages share this handle, and both run after this function has returned. They hold
         // it by value through the shared pointer; a reference to a local variable would dangle by
         // then.
         auto before = std::make_shared<HTREEITEM>();
         return {[&] { return selectCustom(sheet, u"C2"); },
                 [&, before] {
                   *before = sheet.GetTree()->GetSelectedItem();
                   return sheet.GetTree()->RunCommand(Tree::eCmdMoveDown);
                 },
                 [&, before] {
                   const HTREEITEM now = sheet.GetTree()->GetSelectedItem();
                   // A new handle proves that the nodes were rebuilt even though C2 could not
                   // move; the text then shows that the selection was put back on the same panel.
                   EXPECT_NE(now, *before);
                   EXPECT_EQ(EditorUtf8(sheet.GetTree()->GetItemText(now)), "C2");
                   return true;
                 }};
       },
       {"C0@0", "C1@1", "C2@2"},
       {"C0", "C1", "C2"},
       nullptr},
      {"the middle moved up",
       [&](CPSMDPanelLayout& sheet) -> std::vector<std::function<bool()>> {
         // C1 changes places with C0, giving C1@0 and C0@1, and C2 keeps its 2. The selection has
         // to follow the moved panel, so that a second command would act on C1 again.
         return {[&] { return selectCustom(sheet, u"C1"); },
                 [&] { return sheet.GetTree()->RunCommand(Tree::eCmdMoveUp); },
                 [&] {
                   EXPECT_EQ(EditorUtf8(sheet.GetTree()->GetItemText(sheet.GetTree()->GetSelectedItem())), "C1");
                   return true;
                 }};
       },
       {"C1@0", "C0@1", "C2@2"},
       {"C1", "C0", "C2"},
       nullptr},
      {"renamed to blanks",
       [&](CPSMDPanelLayout& sheet) -> std::vector<std::function<bool()>> {
         return {[&] { return selectCustom(sheet, u"C1"); },
                 [&] {
                   // A caption of blanks is not taken: the tree shows C1 again and the panel keeps
                   // its caption.
                   return EditorRename(sheet, u"   ");
                 }};
       },
       {"C0@0", "C1@1", "C2@2"},
       {"C0", "C1", "C2"},
       nullptr},
      {"renamed: shown at once, taken when the page is left",
       [&](CPSMDPanelLayout& sheet) -> std::vector<std::function<bool()>> {
         return {[&] { return selectCustom(sheet, u"C1"); },
                 [&] {
                   return EditorRename(sheet, u"Zed");
                 },
                 [&] {
                   EXPECT_EQ(EditorUtf8(sheet.GetTree()->GetItemText(sheet.GetTree()->GetSelectedItem())), "Zed");
                   // The tree says Zed while the panel is still C1. The new caption waits in the
                   // page, and selecting Alpha's node leaves that page and stores it, hence Zed@1
                   // in the end.
                   EXPECT_EQ(EditorCustoms(sheet, u"Alpha"), (EditorStrings{"C0@0", "C1@1", "C2@2"}));
                   return EditorSelect(sheet, EditorNode(sheet, u"Alpha"));
                 }};
       },
       {"C0@0", "Zed@1", "C2@2"},
       {"C0", "Zed", "C2"},
       nullptr},
      {"copied and pasted into its own layout",
       [&](CPSMDPanelLayout& sheet) -> std::vector<std::function<bool()>> {
         // The third stage holds the script until the clipboard offers the format, so that Paste
         // does not run ahead of Copy. The pasted panel goes to the end of the layout, as C1@3.
         return {[&] { return selectCustom(sheet, u"C1"); },
                 [&] { return sheet.GetTree()->RunCommand(Tree::eCmdCopy); },
                 [&] { return ::IsClipboardFormatAvailable(Tree::kClipboardFormat) != FALSE; },
                 [&] { return sheet.GetTree()->RunCommand(Tree::eCmdPaste); }};
       },
       {"C0@0", "C1@1", "C2@2", "C1@3"},
       {"C0", "C1", "C2", "C1"},
       [](CPSMDPanelLayout& sheet) {
         // In panel order, so the source comes first and the pasted copy, the last panel, second.
         std::vector<const SPanelRecord*> copies;
         for (const auto& panel : EditorLayout(sheet, u"Alpha")->m_panels)
           if (panel->strCaption == u"C1") copies.push_back(panel.get());
         ASSERT_EQ(copies.size(), 2u);
         // Nodes are found by the panel's id, so two panels with one id could not be told apart.
         EXPECT_NE(EditorUtf8(copies[0]->strID), EditorUtf8(copies[1]->strID));
         // A pasted panel's strName is renewed together with its id and equals it.
         EXPECT_EQ(EditorUtf8(copies[1]->strName), EditorUtf8(copies[1]->strID));
         // Compared as copies, so that levelling the order (1 for the source, 3 for the pasted
         // one) leaves the sheet's panels alone.
         SPanelRecord a = *copies[0], b = *copies[1];
         a.nOrder = b.nOrder = 0;
         EXPECT_EQ(EditorPanelText(a), EditorPanelText(b));
       }},
      {"a damaged block on the clipboard",
       [&](CPSMDPanelLayout& sheet) -> std::vector<std::function<bool()>> {
         return {[&] { return selectCustom(sheet, u"C1"); },
                 [&] {
                   // A panel record cut short, as another program might leave it.
                   CRKMemFile whole(false, 4096, 4096);
                   WritePanelDef(whole, *PanelOf(*EditorLayout(sheet, u"Alpha"), SPanelRecord::eKindTags, u"C1"));
                   CRKMemFile cut(false, 4096, 4096);
                   // Half of a valid record: it begins as a reader expects and ends in the middle,
                   // so only a paste that checks its reads can notice.
                   cut.Write(whole.GetBuffer(), static_cast<UINT>(whole.GetFileSize() / 2));
                   // The write has left the position at the end of the data; back at 0, a read
                   // from the current position gets the bytes.
                   cut.Seek(0, CRKFile::eSeekBegin);
                   auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
                   VXClipboardManager* clipboard = app->GetClipboardManager();
                   EXPECT_TRUE(clipboard->Open(true));
                   EXPECT_TRUE(clipboard->SetClipboardData(Tree::kClipboardFormat, cut, 1));
                   // The clipboard can be open for one user at a time, so it has to be closed
                   // before the tree's Paste can open it.
                   clipboard->Close();
                   return true;
                 },
                 [&] { return ::IsClipboardFormatAvailable(Tree::kClipboardFormat) != FALSE; },
                 [&] {
                   // The command's answer is dropped on purpose: pasting nothing is the expected
                   // outcome, and a false would only repeat the paste.
                   sheet.GetTree()->RunCommand(Tree::eCmdPaste);
                   return true;
                 }};
       },
       {"C0@0", "C1@1", "C2@2"},
       {"C0", "C1", "C2"},
       nullptr},
      {"hide all, then a look at the keyword panel",
       [&](CPSMDPanelLayout& sheet) -> std::vector<std::function<bool()>> {
         return {[&] { return EditorSelect(sheet, EditorNode(sheet, u"Alpha", eLayoutNodeStandardFolder)); },
                 [&] {
                   // The button belongs to the page of the standard folder, which the stage before
                   // has made the active one.
                   sheet.GetActivePage()->SendMessage(
                       WM_COMMAND, MAKEWPARAM(CPPMDPanelStandardRoot::kIDHideAll, BN_CLICKED), 0);
                   return true;
                 }};
       },
       {"C0@0", "C1@1", "C2@2"},
       {"C0", "C1", "C2"},
       [store](CPSMDPanelLayout& sheet) {
         // Built anew for the comparison. The panels are matched by kind and caption together,
         // since the custom panels share their kind.
         CRKPanelLayoutList original = EditorLayouts(store);
         CRKPanelLayout* alpha = EditorLayout(sheet, u"Alpha");
         for (const auto& panel : alpha->m_panels) {
           SCOPED_TRACE(EditorUtf8(panel->strCaption));
           const SPanelRecord* was = nullptr;
           for (const auto& p : original[0]->m_panels)
             if (p->nKind == panel->nKind && p->strCaption == panel->strCaption) was = p.get();
           ASSERT_NE(was, nullptr);
           // Keyword and custom panels have to be equal in all the text shows, show mode,
           // extensions and heights included. Of the others only the mode is checked, as hiding is
           // meant to change it.
           if (panel->nKind == SPanelRecord::eKindKeywords || panel->nKind == SPanelRecord::eKindTags) {
             EXPECT_EQ(EditorPanelText(*panel), EditorPanelText(*was));
           } else {
             EXPECT_EQ(panel->nShowMode, SPanelRecord::eShowNever);
           }
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKPanelLayoutList caller = EditorLayouts(store);
    const std::vector<BYTE> before = EditorBytes(caller);
    CPSMDPanelLayout sheet(CRKResManager::Instance(), caller);
    // Built for this one sheet; the stages must not be used with another.
    std::vector<std::function<bool()>> steps = c.steps(sheet);
    EditorStrings nodes;
    // The nodes are read as the last stage before OK, while the tree still has its window.
    steps.push_back([&] {
      nodes = EditorCustomNodes(sheet, u"Alpha");
      return true;
    });
    ASSERT_EQ(EditorRun(sheet, steps, PSBTN_OK), IDOK);
    EXPECT_EQ(nodes, c.nodes);
    EXPECT_EQ(EditorCustoms(sheet, u"Alpha"), c.customs);
    EXPECT_EQ(EditorBytes(caller), before);
    if (c.check) c.check(sheet);
  }

  // A rename that Cancel discards with the sheet.
  CRKPanelLayoutList caller = EditorLayouts(store);
  // Covers the panel ids too, so a list merely rebuilt with equal captions would not pass.
  const std::vector<BYTE> before = EditorBytes(caller);
  CPSMDPanelLayout sheet(CRKResManager::Instance(), caller);
  EditorStrings nodes;
  ASSERT_EQ(EditorRun(sheet,
                      {[&] { return selectCustom(sheet, u"C0"); },
                       [&] {
                         return EditorRename(sheet, u"Gone");
                       },
                       [&] {
                         nodes = EditorCustomNodes(sheet, u"Alpha");
                         return true;
                       }},
                      PSBTN_CANCEL),
            IDCANCEL);
  // The rename did reach the tree, so the unchanged list below is the work of Cancel and not of an
  // edit that never took place.
  EXPECT_EQ(nodes, (EditorStrings{"Gone", "C1", "C2"}));
  EXPECT_EQ(EditorBytes(caller), before);
}

TEST(PanelLayoutEditor, PagesStoreTheirEdgeCasesAndLabelKeysLeaveTheSheetOpen) {
  if (!testsupport::InFreshProcess()) return;
  containertest::Program program(1, {}, EditorShape);
  ASSERT_TRUE(program.ready);
  VXMetabase* store = &program.Store();

  const struct Case {
    const char* name;
    // Node kind and panel kind go together: the first picks the node and with it the page, the
    // second finds the panel in the layout before and after the run.
    ELayoutNodeKind node;
    int panelKind;
    // Gets the active page after the node was selected. Pages with members of their own are cast
    // to their class by the case.
    std::function<void(CWnd& page)> edit;
    // Runs on the panel in the sheet's list after OK, when the page's window is gone.
    std::function<void(const SPanelRecord& panel)> check;
  } cases[] = {
      {"a format class no plug-in offers, untouched", eLayoutNodeCamDashboard, SPanelRecord::eKindCamDashboard,
       [](CWnd& page) {
         CComboBox* combo = EditorCombo(&page, CPPMDPanelBase::kIDShowMode);
         // Row 0 is "always". The unknown class has no row to select, and leaving the page stores
         // what the row says although nothing was touched.
         EXPECT_EQ(combo->GetCurSel(), 0);
         // The extensions field takes input only in the mode that uses it.
         EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(page.m_hWnd, CPPMDPanelBase::kIDExtensions)));
       },
       [](const SPanelRecord& panel) {
         EXPECT_EQ(panel.nShowMode, SPanelRecord::eShowAlways);
         EXPECT_EQ(EditorUtf8(panel.strFormatClass), "");
       }},
      {"extensions with blanks and an empty part", eLayoutNodeRLI, SPanelRecord::eKindRLI,
       [](CWnd& page) {
         // Row 2 is the extensions mode, after "always" and "hidden"; the check below confirms
         // which mode it stores.
         EditorCombo(&page, CPPMDPanelBase::kIDShowMode)->SetCurSel(2);
         // The text is split at the semicolons, blanks are trimmed, the empty part is dropped and
         // a missing dot is put in front, so "jpg; .png;;tif" gives .jpg, .png and .tif.
         page.SetDlgItemTextW(CPPMDPanelBase::kIDExtensions, u"jpg; .png;;tif");
       },
       [](const SPanelRecord& panel) {
         EXPECT_EQ(panel.nShowMode, SPanelRecord::eShowExtensions);
         EditorStrings extensions;
         for (const CString& e : panel.extensions) extensions.push_back(EditorUtf8(e));
         EXPECT_EQ(extensions, (EditorStrings{".jpg", ".png", ".tif"}));
       }},
      {"all tags with nothing checked", eLayoutNodeAll, SPanelRecord::eKindAll,
       [](CWnd& page) {
         CCheckListBox& groups = dynamic_cast<CPPMDPanelAll&>(page).Groups();
         EXPECT_EQ(groups.GetCount(), 3);
         EXPECT_EQ(groups.GetCheck(0), 1);
         // With no row checked the page stores the mask of all groups, so the panel does not end
         // up with an empty one.
         for (int i = 0; i < groups.GetCount(); ++i) groups.SetCheck(i, 0);
       },
       [](const SPanelRecord& panel) { EXPECT_EQ(panel.nGroupMask, DWORD(SPanelRecord::eGroupAll)); }},
      {"two groups checked", eLayoutNodeAll, SPanelRecord::eKindAll,
       [](CWnd& page) {
         CCheckListBox& groups = dynamic_cast<CPPMDPanelAll&>(page).Groups();
         // Row 0, "All", is cleared first, as it was checked on opening. Rows 1 and 2 carry the
         // ids 2 and 4, which makes the mask 0x6.
         groups.SetCheck(0, 0);
         groups.SetCheck(1, 1);
         groups.SetCheck(2, 1);
       },
       [](const SPanelRecord& panel) { EXPECT_EQ(panel.nGroupMask, DWORD(0x6)); }},
      {"an ISO threshold of 100000", eLayoutNodeCamDashboard, SPanelRecord::eKindCamDashboard,
       [](CWnd& page) {
         page.CheckDlgButton(CPPMDPanelCamDashboard::kIDHighlight, BST_CHECKED);
         // 100000 is more than 16 bits can hold (65535), so a value cut to a word anywhere on its
         // way would show.
         page.SetDlgItemTextW(CPPMDPanelCamDashboard::kIDThreshold, u"100000");
       },
       [](const SPanelRecord& panel) {
         EXPECT_EQ(panel.nISOWarning, 100000);
         EXPECT_TRUE(panel.nFlags & CPPMDPanelCamDashboard::kFlagHighlightISO);
       }},
      {"a threshold that is no number", eLayoutNodeCamDashboard, SPanelRecord::eKindCamDashboard,
       [](CWnd& page) { page.SetDlgItemTextW(CPPMDPanelCamDashboard::kIDThreshold, u"many"); },
       [](const SPanelRecord& panel) { EXPECT_EQ(panel.nISOWarning, 640); }},
      {"a histogram without a chosen mode", eLayoutNodeHistogram, SPanelRecord::eKindHistogram,
       [](CWnd& page) {
         CComboBox* mode = EditorCombo(&page, CPPMDPanelHistogram::kIDMode);
         EXPECT_EQ(mode->GetCurSel(), 2);
         // -1 clears the selection. Storing the page then finds no row and has to leave the mode
         // at 2 and not write the -1.
         mode->SetCurSel(-1);
       },
       [](const SPanelRecord& panel) { EXPECT_EQ(panel.nOptions, DWORD(2)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKPanelLayoutList caller = EditorLayouts(store);
    CPSMDPanelLayout sheet(CRKResManager::Instance(), caller);
    ASSERT_EQ(EditorRun(sheet,
                        {[&] { return EditorSelect(sheet, EditorNode(sheet, u"Alpha", c.node, c.panelKind)); },
                         [&] {
                           // The edit only fills controls. The selection of the root below is what
                           // makes the page write them to the panel.
                           c.edit(*sheet.GetActivePage());
                           // Leaving the page stores it.
                           return EditorSelect(sheet, sheet.GetTree()->GetRootItem());
                         }},
                        PSBTN_OK),
              IDOK);
    // Found by kind alone, which is enough because none of these kinds occurs twice in Alpha.
    c.check(*PanelOf(*EditorLayout(sheet, u"Alpha"), c.panelKind));
  }

  // The layout page: a name of blanks is ignored, 0.33 is shown as 35 %;
  // the keywords page, which no node reaches, over a panel of its own.
  CRKPanelLayoutList caller = EditorLayouts(store);
  CPSMDPanelLayout sheet(CRKResManager::Instance(), caller);
  SPanelRecord keywords;
  keywords.nKind = SPanelRecord::eKindKeywords;
  // The two boxes together stand for 0x0C00 of this value.
  keywords.nFlags = 0x4C30;
  ASSERT_EQ(EditorRun(sheet,
                      {[&] { return EditorSelect(sheet, EditorNode(sheet, u"Beta")); },
                       [&] {
                         CWnd* page = sheet.GetActivePage();
                         CComboBox* ratio = EditorCombo(page, CPPMDPanel::kIDRatio);
                         // The list keeps the percentage as item data. There is no row for 33, so
                         // the row for 35 is selected.
                         EXPECT_EQ(ratio->GetItemData(ratio->GetCurSel()), DWORD_PTR(35));
                         page->SetDlgItemTextW(CPPMDPanel::kIDName, u"   ");
                         // Leaving the page stores both fields: the blanks are ignored and Beta
                         // keeps its name, while the ratio becomes 0.35.
                         return EditorSelect(sheet, sheet.GetTree()->GetRootItem());
                       },
                       [&] {
                         auto* page = EditorPage<CPPMDPanelKeywords>(sheet, CPSMDPanelLayout::ePageKeywords);
                         // The page is made active first, because its controls are needed for
                         // reading and setting the boxes.
                         if (!sheet.SetActivePage(page)) return false;
                         // Filled by hand, with no layout given, since no selected node does it
                         // for this page.
                         page->SetPanelData(nullptr, &keywords);
                         for (UINT box : {1122u, 1123u}) {
                           // Both boxes start checked, as their bits are set in 0x4C30; unchecking
                           // them has to clear these bits and no others.
                           EXPECT_EQ(page->IsDlgButtonChecked(static_cast<int>(box)), UINT(BST_CHECKED));
                           page->CheckDlgButton(static_cast<int>(box), BST_UNCHECKED);
                         }
                         page->GetPanelData(nullptr, keywords);
                         // Leaves the page by hand before OK, so that the sheet ends on a page
                         // that the tree does reach.
                         return sheet.SetActivePage(CPSMDPanelLayout::ePageRoot) != FALSE;
                       }},
                      PSBTN_OK),
            IDOK);
  EXPECT_EQ(EditorUtf8(EditorLayout(sheet, u"Beta") ? u"Beta" : u"gone"), "Beta");
  EXPECT_DOUBLE_EQ(EditorLayout(sheet, u"Beta")->m_dRatio, 0.35);
  // 0x4C30 without 0x0C00. Writing the boxes alone, without regard to the rest of the value, would
  // have lost 0x4030.
  EXPECT_EQ(keywords.nFlags, DWORD(0x4030));

  // Enter ends a label edit taking the text, Escape ends it without; the
  // sheet stays open after both.
  for (const bool enter : {true, false}) {
    SCOPED_TRACE(enter ? "Enter" : "Escape");
    CRKPanelLayoutList list = EditorLayouts(store);
    EditorProbe keys(CRKResManager::Instance(), list);
    // The handle is kept and not the CEdit pointer, which may not be used any more once the edit
    // has ended.
    HWND editWindow = nullptr;
    bool openAfter = false;
    CString label;
    ASSERT_EQ(EditorRun(keys,
                        {[&] { return EditorSelect(keys, EditorNode(keys, u"Beta")); },
                         [&] {
                           CEdit* edit = keys.GetTree()->EditLabel(keys.GetTree()->GetSelectedItem());
                           if (!edit) return false;
                           // The text is changed in both rounds, so that Escape has something to
                           // throw away.
                           edit->SetWindowText(u"Delta");
                           editWindow = edit->m_hWnd;
                           // Through the loop, as a key the user presses.
                           ::PostMessageW(editWindow, WM_KEYDOWN, enter ? VK_RETURN : VK_ESCAPE, 0);
                           return true;
                         },
                         [&] {
                           // The posted key is handled at some later turn of the loop; the edit's
                           // window disappearing is the sign that it has been.
                           if (::IsWindow(editWindow)) return false;
                           // In a sheet Enter means OK and Escape means Cancel. If the edit let
                           // the key through, the window or the modal loop would be at its end
                           // here.
                           openAfter = ::IsWindow(keys.m_hWnd) && keys.Running();
                           label = keys.GetTree()->GetItemText(keys.GetTree()->GetSelectedItem());
                           return true;
                         }},
                        PSBTN_OK),
              IDOK);
    EXPECT_TRUE(openAfter);
    EXPECT_EQ(EditorUtf8(label), enter ? "Delta" : "Beta");
    // After OK the layout itself has the name, not only the label: Delta with Enter, still Beta
    // with Escape.
    EXPECT_NE(EditorLayout(keys, enter ? u"Delta" : u"Beta"), nullptr);
  }
}

TEST(PanelLayoutEditor, ImportAndExportGoThroughWholeFilesOnly) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder files;
  const std::string locked = files.Posix("locked");
  std::filesystem::create_directories(locked);
  {
    // Written before the folder becomes read-only, and in a block of its own so that the stream is
    // closed by then.
    std::ofstream earlier(locked + "/earlier.rkmdl", std::ios::binary);
    earlier << "an earlier export";
  }
  // Before any thread runs: a mount namespace needs a lone thread.
  const bool readOnly = testsupport::MountReadOnlyInPlace(locked);
  containertest::Program program(1, {}, EditorShape);
  ASSERT_TRUE(program.ready);
  VXMetabase* store = &program.Store();
  // A path that cannot be turned into a Windows one becomes an empty string.
  const auto windows = [&](const std::string& posix) {
    return CString(plat::ToWindowsPath(posix).value_or(u"").c_str());
  };

  // The file of the test's two layouts, written by the editor itself.
  const CString exported = windows(files.Posix("two.rkmdl"));
  {
    CRKPanelLayoutList caller = EditorLayouts(store);
    CPSMDPanelLayout sheet(CRKResManager::Instance(), caller);
    DWORD code = 0;
    EditorRun(sheet,
              {[&] {
                // Calls the page directly and so passes by the file dialog, which has a test of
                // its own.
                code = EditorPage<CPPMDPanelRoot>(sheet, 0)->ExportFile(exported);
                return true;
              }},
              PSBTN_OK);
    ASSERT_EQ(code, DWORD(CPPMDPanelRoot::eCodeDone));
  }
  const std::string whole = testsupport::FileBytes(files.Posix("two.rkmdl"));
  // Enough bytes that two thirds of them still are a real piece of a file.
  ASSERT_GT(whole.size(), 16u);
  // The stream closes when the function returns, so the whole file is on disk before the caller
  // gets its path.
  const auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream out(files.Posix(name), std::ios::binary);
    out << bytes;
    return windows(files.Posix(name));
  };
  // A valid file with no layouts in it, which has to be refused for its content and not for its
  // form.
  CRKMemFile none(false, 4096, 4096);
  ASSERT_TRUE(WritePanelLayouts(none, CRKPanelLayoutList()));
  const CString empty = write("none.rkmdl", std::string(reinterpret_cast<const char*>(none.GetBuffer()), static_cast<size_t>(none.GetFileSize())));
  // Two thirds of the good file: 900 bytes would become 600. The start is intact and the layouts
  // end too soon, so an import that kept what it had read up to there would show in the names.
  const CString cut = write("cut.rkmdl", whole.substr(0, whole.size() * 2 / 3));

  const EditorStrings mine = {"Alpha", "Beta"};
  const struct Case {
    const char* name;
    CString file;
    int answer;  // the question's button, 0 when no question may come
    // The names expected afterwards, in order. Added layouts whose names are taken get a digit:
    // Alpha comes in as Alpha1.
    EditorStrings layouts;
  } cases[] = {
      {"added", exported, CPPMDPanelRoot::eAnswerAppend, {"Alpha", "Beta", "Alpha1", "Beta1"}},
      {"replacing", exported, CPPMDPanelRoot::eAnswerReplace, {"Alpha", "Beta"}},
      {"the question closed", exported, IDCANCEL, mine},
      {"a file without layouts", empty, 0, mine},
      {"a cut file", cut, 0, mine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKPanelLayoutList caller = EditorLayouts(store);
    CPSMDPanelLayout sheet(CRKResManager::Instance(), caller);
    std::set<std::string> idsBefore;
    bool asked = false, told = false;
    EditorScript* script = nullptr;
    // EditorRun keeps its own script to itself, so the import is posted through this second one.
    // It lives longer than the run.
    EditorScript poster;
    script = &poster;
    EditorRun(sheet,
              {[&] {
                 // Taken from the sheet's list just before the import, as it is this list the
                 // import works on.
                 for (const auto& layout : sheet.GetLayouts())
                   for (const auto& panel : layout->m_panels) idsBefore.insert(EditorUtf8(panel->strID));
                 // ImportFile does not return while its dialog is up. Called straight from the
                 // stage, it would keep the script from reaching the stage that answers the
                 // dialog.
                 script->Post([&] { EditorPage<CPPMDPanelRoot>(sheet, 0)->ImportFile(c.file); });
                 return true;
               },
               [&] {
                 const HWND dialog = EditorTaskDialog();
                 if (!dialog) return false;
                 CString text;
                 CWnd::FromHandle(::GetDlgItem(dialog, kTaskDialogMainInstructionId))->GetWindowText(text);
                 asked = EditorUtf8(text) == "Add or replace?";
                 // Any other text counts as the message that nothing could be imported.
                 told = !asked;
                 ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(c.answer ? c.answer : IDOK, BN_CLICKED), 0);
                 return true;
               },
               [&] { return !EditorTaskDialog() && ::IsWindowEnabled(sheet.m_hWnd); }},
              PSBTN_OK);
    EXPECT_EQ(asked, c.answer != 0);
    EXPECT_EQ(told, c.answer == 0);
    EditorStrings names;
    // A set takes each id once, so it is smaller than the number of panels as soon as two panels
    // share an id.
    std::set<std::string> ids;
    size_t panels = 0;
    for (const auto& layout : sheet.GetLayouts()) {
      names.push_back(EditorUtf8(layout->m_strName));
      for (const auto& panel : layout->m_panels) {
        ids.insert(EditorUtf8(panel->strID));
        ++panels;
      }
    }
    EXPECT_EQ(names, c.layouts);
    // Every panel id stays unique, the added ones fresh.
    EXPECT_EQ(ids.size(), panels);
    // Nothing changed: the very panels stay; else all are fresh copies.
    size_t kept = 0;
    for (const std::string& id : ids) kept += idsBefore.count(id);
    // Replacing also leaves the names Alpha and Beta, so the names alone do not tell whether the
    // list was touched; the answer has to be looked at too. When layouts were added even the
    // earlier ones have new ids, hence 0.
    EXPECT_EQ(kept, c.layouts == mine && c.answer != CPPMDPanelRoot::eAnswerReplace ? idsBefore.size() : 0u);
  }

  // An export that cannot be written leaves the earlier file byte for byte
  // and says so.
  if (!readOnly) GTEST_SKIP() << "no read-only mount here";
  CRKPanelLayoutList caller = EditorLayouts(store);
  CPSMDPanelLayout sheet(CRKResManager::Instance(), caller);
  bool told = false;
  EditorScript poster;
  EditorRun(sheet,
            {[&] {
               // Posted for the same reason as the import: the failure is told in a dialog, which
               // the next stage has to find and close.
               poster.Post([&] {
                 EXPECT_NE(EditorPage<CPPMDPanelRoot>(sheet, 0)->ExportFile(windows(locked + "/earlier.rkmdl")),
                           DWORD(CPPMDPanelRoot::eCodeDone));
               });
               return true;
             },
             [&] {
               const HWND dialog = EditorTaskDialog();
               if (!dialog) return false;
               // The message is as much part of the outcome as the returned code: a failed export
               // must not pass in silence.
               told = true;
               ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
               return true;
             },
             [&] { return !EditorTaskDialog() && ::IsWindowEnabled(sheet.m_hWnd); }},
            PSBTN_CANCEL);
  EXPECT_TRUE(told);
  // Shows that the target was not emptied or half written before the failure.
  EXPECT_EQ(testsupport::FileBytes(locked + "/earlier.rkmdl"), "an earlier export");
}

TEST(PanelLayoutEditor, TheFileDialogsStartInThePresetsFolderThenInTheLastOne) {
  if (!testsupport::InFreshProcess()) return;
  containertest::Program program(1, {}, EditorShape);
  ASSERT_TRUE(program.ready);
  testsupport::TestFolder files;
  const auto folderOf = [](const std::string& posix) {
    // Brings both sides of a comparison to one form: "/a/b/../c/" becomes "/a/c". The loop stops
    // at a single "/", so the root folder is not reduced to nothing.
    std::string folder = std::filesystem::path(posix).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  };
  const std::string presets = folderOf(program.PresetsPosix());
  ASSERT_FALSE(presets.empty());
  // The installed program has it; the dialogs open where it is.
  std::filesystem::create_directories(presets);
  CRKPanelLayoutList caller = EditorLayouts(&program.Store());
  CPSMDPanelLayout sheet(CRKResManager::Instance(), caller);
  plat::ui::FileDialogStateForTesting exportShown, importShown, againShown;
  // Makes a stage that clicks a button of the active page. The click is posted, because its
  // handler runs the file dialog and a sent message would not return before that closed. The id is
  // held by value, as the stage outlives this call.
  const auto click = [&](UINT id) {
    return [&sheet, id] {
      ::PostMessageW(sheet.GetActivePage()->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
      return true;
    };
  };
  // Makes a stage that waits for a file dialog, records what it shows in *shown and then answers
  // it. The record has to come first, since the answer closes the dialog. With accept false the
  // dialog is cancelled.
  const auto answer = [](const std::u16string& typed, plat::ui::FileDialogStateForTesting* shown, bool accept) {
    return [typed, shown, accept] {
      return plat::ui::FileDialogShownForTesting(shown) && plat::ui::AnswerFileDialogForTesting(typed, accept);
    };
  };
  // The dialogs gone and the sheet taking input again: the dialog's run
  // has ended, not only its window.
  const auto closed = [&sheet] {
    plat::ui::FileDialogStateForTesting state;
    return !plat::ui::FileDialogShownForTesting(&state) && !EditorTaskDialog() && ::IsWindowEnabled(sheet.m_hWnd);
  };
  bool written = false;
  ASSERT_EQ(EditorRun(sheet,
                      {click(CPPMDPanelRoot::kIDExport), answer(u"chosen.rkmdl", &exportShown, true), closed,
                       [&] {
                         // Looked for only after the dialog has closed and the sheet is enabled
                         // again, when the export has come to its end.
                         written = std::filesystem::exists(presets + "/chosen.rkmdl");
                         return true;
                       },
                       click(CPPMDPanelRoot::kIDImport), answer(u"chosen.rkmdl", &importShown, true),
                       [] {
                         const HWND question = EditorTaskDialog();
                         if (!question) return false;
                         ::SendMessageW(question, WM_COMMAND, MAKEWPARAM(CPPMDPanelRoot::eAnswerAppend, BN_CLICKED), 0);
                         return true;
                       },
                       closed,
                       [&] {
                         // The last export's folder, wherever it was.
                         const std::u16string other = plat::ToWindowsPath(files.Posix("")).value_or(u"");
                         // Only the export's folder is changed here; the import's is left, so the
                         // checks at the end can tell the two settings apart.
                         return VXSettingsStore::Instance()->SetStringUM(CPPMDPanelRoot::kExportFolderKey,
                                                                         other.c_str());
                       },
                       click(CPPMDPanelRoot::kIDExport), answer(u"", &againShown, false), closed},
                      PSBTN_OK),
            IDOK);
  EXPECT_TRUE(written);
  EXPECT_TRUE(exportShown.save);
  EXPECT_EQ(EditorUtf8(CString(exportShown.title.c_str())), "Export layouts");
  // No folder had been used before the first export, so it opens in the presets folder.
  EXPECT_EQ(folderOf(exportShown.folder), presets);
  EXPECT_FALSE(importShown.save);
  EXPECT_EQ(EditorUtf8(CString(importShown.title.c_str())), "Import layouts");
  EXPECT_EQ(folderOf(importShown.folder), presets);
  // The third dialog follows the setting changed in between, not the folder of the first export.
  EXPECT_EQ(folderOf(againShown.folder), folderOf(files.Posix("")));
  // Two layouts were exported and added to the two already there. The cancelled export at the end
  // changes nothing.
  EXPECT_EQ(sheet.GetLayouts().size(), 4u);
  const CString kept = VXSettingsStore::Instance()->GetStringUM(CPPMDPanelRoot::kImportFolderKey, u"");
  // The accepted import has stored its folder under its own key, and the change of the export's
  // folder did not touch it.
  EXPECT_EQ(folderOf(plat::ToPosixPath(std::u16string(kept.GetString())).value_or("")), presets);
}

TEST(PanelLayoutEditor, TheMetadataPaneStoresTheListAfterOkOnlyAndKeepsItsLayoutWhileItsNameStays) {
  if (!testsupport::InFreshProcess()) return;
  containertest::Program program(1, {}, EditorShape);
  ASSERT_TRUE(program.ready);
  using MDPane = CViewPaneFileWndContainerMetadata;
  CRKControlContainerWnd* panel = nullptr;
  // The maker hands the pane a container over the test's engine and notes its address, so that the
  // test can ask the container what it stored and shows.
  const MDPane::PanelMaker previous = MDPane::SetPanelMakerForTesting([&] {
    auto made = std::make_unique<CRKControlContainerWnd>(0, &program.Engine(), 0);
    panel = made.get();
    // The pane becomes the owner. The bare pointer in panel is good for as long as the pane lives.
    return std::unique_ptr<CRKControlContainerWnd>(std::move(made));
  });
  MDPane pane;
  // Put back right after the pane is constructed, so the container has to be made in the
  // constructor; CreateEx comes too late for it.
  MDPane::SetPanelMakerForTesting(previous);
  ASSERT_TRUE(pane.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 700), &program.framed.frame,
                            MDPane::kPaneID));
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(pane.IsCommandEnabled(MDPane::eCmdLayoutEdit));

  const struct Case {
    const char* name;
    const char16_t* shown;    // the layout shown before
    const char16_t* renamed;  // Beta's new name in the editor
    int button;
    EditorStrings stored;
    // The layout shown goes by its name: with Beta renamed to Gamma the default, Alpha, is shown
    // instead, while Cancel leaves Beta in view.
    const char* after;  // the layout shown after
  } cases[] = {
      {"OK, the shown layout renamed", u"Beta", u"Gamma", PSBTN_OK, {"Alpha", "Gamma"}, "Alpha"},
      {"OK, another layout renamed", u"Alpha", u"Gamma", PSBTN_OK, {"Alpha", "Gamma"}, "Alpha"},
      {"Cancel", u"Beta", u"Gamma", PSBTN_CANCEL, {"Alpha", "Beta"}, "Beta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // Stored anew for each case, because the one before may have left Gamma in the list.
      CRKPanelLayoutList layouts = EditorLayouts(&program.Store());
      ASSERT_TRUE(panel->SaveLayouts(layouts));
      ASSERT_TRUE(panel->SelectLayout(c.shown));
    }
    EditorScript script;
    script.stages = {[&] {
                       // Null until the command has opened the editor, so this stage waits for it.
                       CPSMDPanelLayout* sheet = pane.LayoutEditorForTesting();
                       return sheet && EditorUp(*sheet) && EditorSelect(*sheet, EditorNode(*sheet, u"Beta"));
                     },
                     [&] {
                       CPSMDPanelLayout* sheet = pane.LayoutEditorForTesting();
                       sheet->GetActivePage()->SetDlgItemTextW(CPPMDPanel::kIDName, c.renamed);
                       sheet->PressButton(c.button);
                       return true;
                     }};
    // Started before the command is sent: the SendMessage below runs the editor modally and
    // returns only when it has closed.
    script.Start();
    pane.SendMessage(WM_COMMAND, MAKEWPARAM(MDPane::eCmdLayoutEdit, 0), 0);
    // The pane must drop its pointer once the editor has closed, as the sheet it pointed to is
    // gone.
    EXPECT_EQ(pane.LayoutEditorForTesting(), nullptr);
    CRKControlContainerWnd::CLayouts stored;
    // Read back from the store and not from the sheet, which shows what the pane really saved.
    ASSERT_TRUE(panel->LoadLayouts(stored));
    EditorStrings names;
    for (const auto& layout : stored) names.push_back(EditorUtf8(layout->m_strName));
    EXPECT_EQ(names, c.stored);
    EXPECT_EQ(EditorUtf8(panel->GetLayoutName()), c.after);
  }
}

TEST(PanelLayoutEditor, TheNodesMenusOfTheProgramsFileReachTheTreesCommands) {
  if (!testsupport::InFreshProcess()) return;
  containertest::Program program(1, {}, EditorShape);
  ASSERT_TRUE(program.ready);
  // EditorShape brings no menus; those shown here come from the file loaded by this object, which
  // has to stay alive while the cases run.
  apptest::EnglishResources english;
  ASSERT_TRUE(english.Loaded()) << english.Error();
  using Tree = CPSMDPanelLayoutTree;
  const struct Case {
    const char* name;
    ELayoutNodeKind node;
    int panelKind;
    const char16_t* caption;
    // The command that is picked as soon as a menu comes up. For the standard folder it must have
    // no effect, as no menu is shown there.
    UINT command;
    size_t menus;  // the menus shown
    EditorStrings layouts;
    // Orders stay without gaps: with C1 deleted, C2 moves from 2 to 1.
    EditorStrings customs;
  } cases[] = {
      {"a custom panel's Delete", eLayoutNodeCustom, SPanelRecord::eKindTags, u"C1", Tree::eCmdCustomDelete, 1,
       {"Alpha", "Beta"}, {"C0@0", "C2@1"}},
      {"a custom panel's Move Down", eLayoutNodeCustom, SPanelRecord::eKindTags, u"C0", Tree::eCmdMoveDown, 1,
       {"Alpha", "Beta"}, {"C1@0", "C0@1", "C2@2"}},
      {"a layout's New Layout", eLayoutNodeLayout, 0, nullptr, Tree::eCmdLayoutAdd, 1, {"Alpha", "Beta", "New layout"},
       {"C0@0", "C1@1", "C2@2"}},
      {"the custom folder's New Panel", eLayoutNodeCustomFolder, 0, nullptr, Tree::eCmdCustomAdd, 1, {"Alpha", "Beta"},
       {"C0@0", "C1@1", "C2@2", "New panel@3"}},
      {"no menu on the standard folder", eLayoutNodeStandardFolder, 0, nullptr, Tree::eCmdLayoutAdd, 0,
       {"Alpha", "Beta"}, {"C0@0", "C1@1", "C2@2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKPanelLayoutList caller = EditorLayouts(&program.Store());
    CPSMDPanelLayout sheet(CRKResManager::Instance(), caller);
    // Stands in for the user while it lives, and records the menus that were shown.
    plat::ui::PopupMenuAnswerForTesting answer(c.command);
    ASSERT_EQ(EditorRun(sheet,
                        {[&] { return EditorSelect(sheet, EditorNode(sheet, u"Alpha", c.node, c.panelKind, c.caption)); },
                         [&] {
                           Tree* tree = sheet.GetTree();
                           CRect rect;
                           // TRUE asks for the rectangle of the text alone, so that its centre
                           // lies on the label and not elsewhere in the row.
                           if (!tree->GetItemRect(tree->GetSelectedItem(), &rect, TRUE)) return false;
                           CPoint at = rect.CenterPoint();
                           // WM_CONTEXTMENU carries screen coordinates, while the item's rectangle
                           // is in those of the tree.
                           tree->ClientToScreen(&at);
                           tree->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tree->m_hWnd),
                                             MAKELPARAM(at.x, at.y));
                           return true;
                         },
                         // The chosen command reaches the sheet as a message of its own.
                         [&, tries = 0]() mutable {
                           EditorStrings names;
                           for (const auto& layout : sheet.GetLayouts()) names.push_back(EditorUtf8(layout->m_strName));
                           // Gives up after 500 vain tries by answering true, so a command that
                           // never arrives lets the sheet close. The expectations below then fail
                           // with the actual lists, and the test does not hang.
                           return (names == c.layouts && EditorCustoms(sheet, u"Alpha") == c.customs) || ++tries > 500;
                         }},
                        PSBTN_OK),
              IDOK);
    // Without this count a command that arrived with no menu, or a menu shown where none belongs,
    // could go unnoticed.
    EXPECT_EQ(answer.Shown().size(), c.menus);
    EditorStrings names;
    for (const auto& layout : sheet.GetLayouts()) names.push_back(EditorUtf8(layout->m_strName));
    EXPECT_EQ(names, c.layouts);
    EXPECT_EQ(EditorCustoms(sheet, u"Alpha"), c.customs);
  }
}
