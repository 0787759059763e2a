#pragma once
// A toolkit frame with a menu bar and tool bars of every kind of control,
// for the command bars' tests: the commands it handles count their runs,
// its update handlers follow the locked flag, and it notes the command
// bars' notifications it hears in order.
#include <vector>

#include "ui/AfxRes.h"
#include "ui/AfxView.h"
#include "ui/Menus.h"
#include "ui/XTPCommandBarsFrame.h"
#include "win32/WinApp.h"

namespace commandbarstest {

enum : UINT {
  kOpen = 1001,
  kSave = 1002,
  kNoHandler = 1003,
  kGrid = 1004,
  kPage = 1005,
  kBack = 1006,
  kBackOne = 1007,
  kBackTwo = 1008,
  kFind = 1009,
  kBusy = 1010,
  kExit = 1011,
  kZoom = 1012,
  kSplitFromMenu = 1013,
};

// One notification heard: the message, the command id it names (10331:
// the pop-up control's), and for 10335 the created control's type.
struct Heard {
  UINT message = 0;
  int id = 0;
  int type = 0;
  bool operator==(const Heard&) const = default;
};

class BarsView : public CView {
 protected:
  void OnDraw(CDC*) override {}
};

class BarsFrame : public CXTPFrameWnd {
 public:
  bool locked = false;
  std::vector<UINT> commands;
  std::vector<Heard> heard;
  // The controls' notifications (WM_COMMAND with a code): code, then id.
  std::vector<std::pair<UINT, UINT>> notices;
  // The pop-up bar of the last XTPWM_INITCOMMANDSPOPUP.
  CXTPPopupBar* lastPopup = nullptr;
  // Filled into the back button's pop-up when it opens.
  std::vector<UINT> backEntries{kBackOne, kBackTwo};

 protected:
  void OnOpen() { commands.push_back(kOpen); }
  void OnSave() { commands.push_back(kSave); }
  void OnGrid() { commands.push_back(kGrid); }
  void OnBack() { commands.push_back(kBack); }
  void OnBackOne() { commands.push_back(kBackOne); }
  void OnBackTwo() { commands.push_back(kBackTwo); }
  void OnFind() { commands.push_back(kFind); }
  void OnUpdateOpen(CCmdUI* pCmdUI) { pCmdUI->Enable(!locked); }
  void OnUpdateGrid(CCmdUI* pCmdUI) { pCmdUI->SetCheck(locked ? 0 : 1); }
  void OnUpdatePage(CCmdUI* pCmdUI) { pCmdUI->SetText(locked ? u"Locked" : u"Page 3"); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND && HIWORD(wParam) != 0) notices.emplace_back(HIWORD(wParam), LOWORD(wParam));
    if (message == XTPWM_INITCOMMANDSPOPUP) {
      auto* popup = reinterpret_cast<CXTPPopupBar*>(wParam);
      lastPopup = popup;
      heard.push_back({message, popup && popup->GetControlPopup() ? popup->GetControlPopup()->GetID() : -1,
                       static_cast<int>(lParam)});
      if (popup && popup->GetControlPopup() && popup->GetControlPopup()->GetID() == static_cast<int>(kBack)) {
        popup->GetControls()->RemoveAll();
        for (UINT id : backEntries) popup->GetControls()->Add(xtpControlButton, static_cast<int>(id), u"Entry");
      }
      return 0;
    }
    if (message == XTPWM_BEFORECREATECONTROL || message == XTPWM_AFTERCREATECONTROL) {
      auto* create = reinterpret_cast<XTP_COMMANDBARS_CREATECONTROL*>(lParam);
      heard.push_back({message, create->nID, create->pControl ? static_cast<int>(create->pControl->GetType()) : 0});
      if (message == XTPWM_BEFORECREATECONTROL && create->nID == static_cast<int>(kSplitFromMenu)) {
        create->controlType = xtpControlSplitButtonPopup;
        return TRUE;
      }
      return FALSE;
    }
    return CXTPFrameWnd::WindowProc(message, wParam, lParam);
  }
  DECLARE_MESSAGE_MAP()
};

// The frame at 400 by 300 with its command bars: the menu bar (File: Open,
// a separator, Exit; View: Grid), the tool bar "Standard" at the top
// (Open, Save, a separator, the no-handler button, the split button Back,
// the check box Grid, the button Page), "Find" at the bottom (a combo, an
// edit, a progress bar, a label), "Left" on the left and "Right" on the
// right (a button each), and a view for the rest.
struct BarsSetup {
  CWinApp app;
  BarsFrame frame;
  BarsView* view = new BarsView;
  CWnd* mainBefore = AfxGetMainWnd();
  CMenu menu;
  CXTPCommandBars* bars = nullptr;
  CXTPToolBar* standard = nullptr;
  CXTPToolBar* find = nullptr;
  CXTPToolBar* left = nullptr;
  CXTPToolBar* right = nullptr;

  explicit BarsSetup(DWORD style = WS_OVERLAPPED) {
    EXPECT_TRUE(frame.Create(nullptr, u"Frame", style, RECT{0, 0, 400, 300}));
    EXPECT_TRUE(view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &frame, AFX_IDW_PANE_FIRST));
    frame.SetActiveView(view, FALSE);
    AfxSetMainWnd(&frame);
    EXPECT_TRUE(frame.InitCommandBars());
    bars = frame.GetCommandBars();
    CMenu file, viewMenu;
    EXPECT_TRUE(menu.CreateMenu() && file.CreatePopupMenu() && viewMenu.CreatePopupMenu());
    file.AppendMenu(MF_STRING, kOpen, u"&Open");
    file.AppendMenu(MF_SEPARATOR);
    file.AppendMenu(MF_STRING, kExit, u"E&xit");
    viewMenu.AppendMenu(MF_STRING, kGrid, u"&Grid");
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(file.Detach()), u"&File");
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(viewMenu.Detach()), u"&View");
    ::SetMenu(frame.m_hWnd, menu.GetSafeHmenu());
    EXPECT_TRUE(bars->SetMenu(u"Menu Bar", 0));
    standard = bars->Add(u"Standard", xtpBarTop);
    const UINT buttons[] = {kOpen, kSave, ID_SEPARATOR, kNoHandler, kBack, kGrid, kPage};
    EXPECT_TRUE(standard->LoadToolBar(buttons, 7));
    CXTPControls* controls = standard->GetControls();
    // The back button as a split button with its pop-up, Grid a check box.
    const int backAt = controls->IndexOf(controls->FindControl(kBack));
    controls->Remove(backAt);
    auto* back = static_cast<CXTPControlPopup*>(controls->Add(xtpControlSplitButtonPopup, kBack, u"Back", backAt));
    back->GetCommandBar()->GetControls()->Add(xtpControlButton, kBackOne, u"One");
    const int gridAt = controls->IndexOf(controls->FindControl(kGrid));
    controls->Remove(gridAt);
    controls->Add(xtpControlCheckBox, kGrid, u"Grid", gridAt);
    for (int i = 0; i < controls->GetCount(); ++i)
      if (controls->GetAt(i)->GetCaption().IsEmpty()) controls->GetAt(i)->SetCaption(u"Btn");
    find = bars->Add(u"Find", xtpBarBottom);
    auto* combo = static_cast<CXTPControlComboBox*>(find->GetControls()->Add(xtpControlComboBox, kFind));
    combo->AddString(u"alpha");
    combo->AddString(u"beta");
    find->GetControls()->Add(xtpControlEdit, kZoom);
    find->GetControls()->Add(xtpControlProgress, kBusy);
    find->GetControls()->Add(xtpControlLabel, 0, u"Label");
    left = bars->Add(u"Left", xtpBarLeft);
    left->GetControls()->Add(xtpControlButton, kSave, u"L");
    right = bars->Add(u"Right", xtpBarRight);
    right->GetControls()->Add(xtpControlButton, kOpen, u"R");
    frame.RecalcLayout();
  }
  ~BarsSetup() {
    AfxSetMainWnd(mainBefore);
    frame.SetActiveView(nullptr, FALSE);
    view->DestroyWindow();
    delete view;
    ::SetMenu(frame.m_hWnd, nullptr);
    frame.DestroyWindow();
  }
  CRect RectOf(CWnd& wnd) {
    CRect r;
    wnd.GetWindowRect(&r);
    frame.ScreenToClient(&r);
    return r;
  }
  // A press and let-go at the control's centre, as the pointer gives them.
  void Click(CXTPToolBar* bar, CXTPControl* control, int dx = 0) {
    const CPoint at = control->GetRect().CenterPoint() + CPoint(dx, 0);
    bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    bar->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  }
};

}  // namespace commandbarstest

BEGIN_MESSAGE_MAP(commandbarstest::BarsFrame, CXTPFrameWnd)
ON_COMMAND(commandbarstest::kOpen, OnOpen)
ON_COMMAND(commandbarstest::kSave, OnSave)
ON_COMMAND(commandbarstest::kGrid, OnGrid)
ON_COMMAND(commandbarstest::kBack, OnBack)
ON_COMMAND(commandbarstest::kBackOne, OnBackOne)
ON_COMMAND(commandbarstest::kBackTwo, OnBackTwo)
ON_COMMAND(commandbarstest::kFind, OnFind)
ON_UPDATE_COMMAND_UI(commandbarstest::kOpen, OnUpdateOpen)
ON_UPDATE_COMMAND_UI(commandbarstest::kGrid, OnUpdateGrid)
ON_UPDATE_COMMAND_UI(commandbarstest::kPage, OnUpdatePage)
END_MESSAGE_MAP()
