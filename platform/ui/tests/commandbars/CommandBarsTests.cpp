// The toolkit's command bars on a frame, headless: the bars docked on the
// four sides with the view taking the rest, before and after the frame is
// resized; the controls' state from the frame's update handlers at idle;
// clicks reaching the frame's routing; controls found and hidden; bars
// built from a menu telling the frame before and after each control; Alt
// with a menu's access key, offered to the command bars by the frame's
// pre-translation, opening that menu's pop-up; the shortcut manager's keys
// reaching the frame through the same pre-translation; a pop-up of eight
// items staying a pop-up; the enabled control under the pointer hot until
// it leaves; a combo box's entries inserted and deleted with their numbers,
// the current entry following its entry; a field's editor taking the typed
// keys before any shortcut, telling the frame each change, running the
// command on Enter and closing when the focus leaves.
#include <gtest/gtest.h>

#include "commandbars/CommandBarsTestFrame.h"
#include "testsupport/Eventually.h"
#include "ui/Keyboard.h"
#include "ui/WinCtrls.h"
#include "ui/XTPShortcutManager.h"

using namespace commandbarstest;

namespace {

// The depth of a bar of 16-pixel icons: the icon, its padding, the border.
constexpr int kBarDepth = 16 + 2 * 3 + 2 * 2;

void CommandBarsExpectRect(const CRect& r, const CRect& expected, const char* what) {
  EXPECT_EQ(r, expected) << what << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
}

}  // namespace

TEST(CommandBarsFrame, BarsDockOnTheFourSidesAndTheViewTakesTheRestAfterResizing) {
  BarsSetup s;
  ASSERT_EQ(s.bars->GetCount(), 5);
  EXPECT_EQ(s.bars->GetAt(0), s.bars->GetMenuBar());
  for (const CSize size : {CSize(400, 300), CSize(520, 410)}) {
    if (size.cx != 400) ::SetWindowPos(s.frame.m_hWnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOMOVE);
    const int w = size.cx, h = size.cy, d = kBarDepth;
    CommandBarsExpectRect(s.RectOf(*s.bars->GetMenuBar()), CRect(0, 0, w, d), "menu bar");
    CommandBarsExpectRect(s.RectOf(*s.standard), CRect(0, d, w, 2 * d), "standard");
    CommandBarsExpectRect(s.RectOf(*s.find), CRect(0, h - d, w, h), "find");
    CommandBarsExpectRect(s.RectOf(*s.left), CRect(0, 2 * d, d, h - d), "left");
    CommandBarsExpectRect(s.RectOf(*s.right), CRect(w - d, 2 * d, w, h - d), "right");
    CommandBarsExpectRect(s.RectOf(*s.view), CRect(d, 2 * d, w - d, h - d), "view");
  }
  // The tool bar's controls side by side, a group's first after a gap; the
  // left bar's in a column as wide as the bar.
  CXTPControls* controls = s.standard->GetControls();
  for (int i = 1; i < controls->GetCount(); ++i) {
    const CRect before = controls->GetAt(i - 1)->GetRect(), r = controls->GetAt(i)->GetRect();
    EXPECT_EQ(r.left, before.right + (i == 2 ? 6 : 0)) << "control " << i;
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.bottom, kBarDepth - 2);
  }
  EXPECT_TRUE(controls->GetAt(2)->GetBeginGroup());
  CommandBarsExpectRect(s.left->GetControls()->GetAt(0)->GetRect(), CRect(2, 2, kBarDepth - 2, kBarDepth - 2),
                        "left control");
  // The menu bar holds the menu's pop-ups with their items.
  CXTPControls* menus = s.bars->GetMenuBar()->GetControls();
  ASSERT_EQ(menus->GetCount(), 2);
  EXPECT_EQ(menus->GetAt(0)->GetType(), xtpControlPopup);
  EXPECT_EQ(std::u16string(menus->GetAt(0)->GetCaption().GetString()), u"&File");
  CXTPControls* file = static_cast<CXTPControlPopup*>(menus->GetAt(0))->GetCommandBar()->GetControls();
  ASSERT_EQ(file->GetCount(), 2);
  EXPECT_EQ(file->GetAt(1)->GetID(), static_cast<int>(kExit));
  EXPECT_TRUE(file->GetAt(1)->GetBeginGroup());
  // Hidden, a bar gives its strip back; a bar moved to another side takes
  // a strip there.
  s.standard->SetVisible(FALSE);
  EXPECT_FALSE(s.standard->GetStyle() & WS_VISIBLE);
  EXPECT_EQ(s.RectOf(*s.view).top, kBarDepth);
  s.standard->SetVisible(TRUE);
  ASSERT_TRUE(s.standard->SetPosition(xtpBarBottom));
  s.frame.RecalcLayout();
  CRect client;
  s.frame.GetClientRect(&client);
  CommandBarsExpectRect(s.RectOf(*s.view), CRect(kBarDepth, kBarDepth, client.right - kBarDepth,
                                                 client.bottom - 2 * kBarDepth), "view with two bottom bars");
  // A side the bar may not dock to is refused.
  s.standard->EnableDocking(xtpFlagAlignTop);
  EXPECT_FALSE(s.standard->SetPosition(xtpBarLeft));
}

TEST(CommandBarsControls, IdleHandlersDisableCheckAndRelabelTheControls) {
  BarsSetup s;
  CXTPControls* c = s.standard->GetControls();
  struct Case {
    bool locked;
    BOOL openEnabled;
    BOOL gridChecked;
    const char16_t* page;
  };
  const Case cases[] = {{false, TRUE, TRUE, u"Page 3"}, {true, FALSE, FALSE, u"Locked"}, {false, TRUE, TRUE, u"Page 3"}};
  for (const Case& k : cases) {
    s.frame.locked = k.locked;
    s.app.OnIdle(0);
    EXPECT_EQ(c->FindControl(kOpen)->GetEnabled(), k.openEnabled) << "locked " << k.locked;
    EXPECT_EQ(s.right->GetControls()->GetAt(0)->GetEnabled(), k.openEnabled) << "the same command in another bar";
    EXPECT_EQ(c->FindControl(kGrid)->GetChecked(), k.gridChecked);
    EXPECT_EQ(std::u16string(c->FindControl(kPage)->GetCaption().GetString()), k.page);
    // A button without a handler is disabled; fields keep their state.
    EXPECT_FALSE(c->FindControl(kNoHandler)->GetEnabled());
    for (const UINT id : {kFind, kZoom, kBusy}) EXPECT_TRUE(s.find->GetControls()->FindControl(id)->GetEnabled()) << id;
  }
  // The relabelled control is laid out for its new caption: the next one moves.
  const int before = c->FindControl(kPage)->GetRect().Width();
  s.frame.locked = true;
  s.app.OnIdle(0);
  EXPECT_NE(c->FindControl(kPage)->GetRect().Width(), before);
  // A hidden bar is left as it is.
  s.standard->SetVisible(FALSE);
  s.frame.locked = false;
  s.app.OnIdle(0);
  EXPECT_FALSE(c->FindControl(kOpen)->GetEnabled());
}

TEST(CommandBarsControls, ClicksSendTheCommandsThroughTheFramesRouting) {
  BarsSetup s;
  s.app.OnIdle(0);
  CXTPControls* c = s.standard->GetControls();
  s.Click(s.standard, c->FindControl(kOpen));
  s.Click(s.standard, c->FindControl(kSave));
  s.Click(s.standard, c->FindControl(kGrid));
  // The split button's face runs its own command.
  CXTPControl* back = c->FindControl(kBack);
  s.Click(s.standard, back, -back->GetRect().Width() / 4);
  EXPECT_EQ(s.frame.commands, (std::vector<UINT>{kOpen, kSave, kGrid, kBack}));
  // Disabled, no command; a press let go over another control clicks none.
  s.frame.commands.clear();
  s.frame.locked = true;
  s.app.OnIdle(0);
  s.Click(s.standard, c->FindControl(kOpen));
  const CPoint on = c->FindControl(kSave)->GetRect().CenterPoint(), off = c->FindControl(kGrid)->GetRect().CenterPoint();
  s.standard->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(on.x, on.y));
  s.standard->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(off.x, off.y));
  EXPECT_TRUE(s.frame.commands.empty());
}

TEST(CommandBarsControls, FindControlByTypeVisibilityAndRecursion) {
  BarsSetup s;
  // kExit lives only in the File pop-up of the menu bar; kSave in the
  // standard bar and the left bar; kGrid as a check box in the standard
  // bar and a button in the View pop-up.
  s.standard->GetControls()->FindControl(kSave)->SetVisible(FALSE);
  CXTPControl* viewGrid = s.bars->FindControl(xtpControlButton, kGrid, FALSE, TRUE);
  ASSERT_TRUE(viewGrid);
  EXPECT_EQ(viewGrid->GetParent(), s.bars->GetMenuBar());
  struct Case {
    XTPControlType type;
    UINT id;
    BOOL visible;
    BOOL recursive;
    CXTPControl* expected;
  };
  const Case cases[] = {
      {xtpControlError, kExit, FALSE, FALSE, nullptr},
      {xtpControlError, kExit, FALSE, TRUE, s.bars->FindControl(xtpControlButton, kExit, TRUE, TRUE)},
      {xtpControlPopup, kExit, FALSE, TRUE, nullptr},
      {xtpControlError, kSave, FALSE, FALSE, s.standard->GetControls()->FindControl(kSave)},
      {xtpControlError, kSave, TRUE, FALSE, s.left->GetControls()->GetAt(0)},
      {xtpControlCheckBox, kGrid, FALSE, FALSE, s.standard->GetControls()->FindControl(kGrid)},
      {xtpControlButton, kGrid, FALSE, FALSE, nullptr},
      {xtpControlButton, kGrid, TRUE, TRUE, viewGrid},
      {xtpControlError, 4242, FALSE, TRUE, nullptr},
  };
  EXPECT_NE(cases[1].expected, nullptr);
  for (const Case& k : cases)
    EXPECT_EQ(s.bars->FindControl(k.type, k.id, k.visible, k.recursive), k.expected)
        << "type " << k.type << " id " << k.id << " visible " << k.visible << " recursive " << k.recursive;
  // Controls in a hidden bar are not visible ones.
  s.left->SetVisible(FALSE);
  EXPECT_EQ(s.bars->FindControl(xtpControlError, kSave, TRUE, FALSE), nullptr);
}

TEST(CommandBarsControls, AComboBoxsEntriesKeepTheirNumbersAndTheCurrentEntryAcrossInsertsAndDeletes) {
  CXTPControlComboBox combo;
  combo.AddString(u"b");
  combo.SetItemData(0, 20);
  combo.SetCurSel(0);
  EXPECT_EQ(combo.InsertString(0, u"a"), 0);
  combo.SetItemData(0, 10);
  EXPECT_EQ(combo.InsertString(-1, u"c"), 2);
  EXPECT_EQ(combo.InsertString(99, u"d"), 3);
  EXPECT_EQ(combo.GetCurSel(), 1) << "the current entry moved down with its entry";
  EXPECT_EQ(combo.GetEditText(), u"b");
  EXPECT_EQ(combo.GetItemData(0), 10u);
  EXPECT_EQ(combo.GetItemData(1), 20u);
  EXPECT_EQ(combo.GetItemData(2), 0u);
  EXPECT_EQ(combo.GetItemData(7), 0u);
  EXPECT_EQ(combo.FindStringExact(-1, u"C"), 2);
  EXPECT_EQ(combo.FindStringExact(2, u"c"), -1);
  EXPECT_EQ(combo.DeleteString(0), 3);
  EXPECT_EQ(combo.GetCurSel(), 0);
  EXPECT_EQ(combo.GetItemData(0), 20u);
  EXPECT_EQ(combo.DeleteString(0), 2);
  EXPECT_EQ(combo.GetCurSel(), -1) << "the current entry went";
  EXPECT_EQ(combo.DeleteString(5), -1);
  EXPECT_EQ(combo.GetLBText(0), u"c");
  EXPECT_EQ(combo.GetLBText(1), u"d");
}

TEST(CommandBarsControls, HideCommandHidesItWhereverItAppears) {
  BarsSetup s;
  CXTPControls* c = s.standard->GetControls();
  const int saveLeft = c->FindControl(kSave)->GetRect().left;
  s.bars->HideCommand(kOpen);
  EXPECT_TRUE(s.bars->IsCommandHidden(kOpen));
  EXPECT_EQ(s.bars->FindControl(xtpControlError, kOpen, TRUE, TRUE), nullptr);
  // Every control of the command: in the bars and in the menu bar's pop-up.
  EXPECT_FALSE(c->FindControl(kOpen)->IsVisible());
  EXPECT_FALSE(s.right->GetControls()->GetAt(0)->IsVisible());
  EXPECT_FALSE(s.bars->FindControl(xtpControlButton, kOpen, FALSE, TRUE)->IsVisible());
  EXPECT_EQ(c->FindControl(kSave)->GetRect().left, 2) << "the next control takes its place";
  s.bars->HideCommand(kOpen, FALSE);
  EXPECT_TRUE(c->FindControl(kOpen)->IsVisible());
  EXPECT_EQ(c->FindControl(kSave)->GetRect().left, saveLeft);
}

TEST(CommandBarsControls, ABarBuiltFromAMenuTellsTheSiteBeforeAndAfterEachControl) {
  BarsSetup s;
  CMenu menu, sub;
  ASSERT_TRUE(menu.CreatePopupMenu() && sub.CreatePopupMenu());
  sub.AppendMenu(MF_STRING, kBackOne, u"One");
  menu.AppendMenu(MF_STRING | MF_GRAYED, kOpen, u"Open");
  menu.AppendMenu(MF_STRING, kSplitFromMenu, u"Split");
  menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), u"More");
  CXTPToolBar* bar = s.bars->Add(u"From menu", xtpBarTop);
  s.frame.heard.clear();
  ASSERT_TRUE(bar->LoadMenu(&menu));
  const std::vector<Heard> expected = {
      {XTPWM_BEFORECREATECONTROL, static_cast<int>(kOpen), 0},
      {XTPWM_AFTERCREATECONTROL, static_cast<int>(kOpen), xtpControlButton},
      {XTPWM_BEFORECREATECONTROL, static_cast<int>(kSplitFromMenu), 0},
      {XTPWM_AFTERCREATECONTROL, static_cast<int>(kSplitFromMenu), xtpControlSplitButtonPopup},
      {XTPWM_BEFORECREATECONTROL, 0, 0},
      {XTPWM_BEFORECREATECONTROL, static_cast<int>(kBackOne), 0},
      {XTPWM_AFTERCREATECONTROL, static_cast<int>(kBackOne), xtpControlButton},
      {XTPWM_AFTERCREATECONTROL, 0, xtpControlPopup},
  };
  EXPECT_EQ(s.frame.heard, expected);
  EXPECT_EQ(XTPWM_INITCOMMANDSPOPUP, 10331u);
  EXPECT_EQ(XTPWM_BEFORECREATECONTROL, 10334u);
  EXPECT_EQ(XTPWM_AFTERCREATECONTROL, 10335u);
  ASSERT_EQ(bar->GetControls()->GetCount(), 3);
  EXPECT_FALSE(bar->GetControls()->GetAt(0)->GetEnabled()) << "a grayed item";
  // Loading again replaces the controls.
  ASSERT_TRUE(bar->LoadMenu(&menu));
  EXPECT_EQ(bar->GetControls()->GetCount(), 3);
  // A clone is a control of the same kind and state in no bar.
  std::unique_ptr<CXTPControl> copy(bar->GetControls()->GetAt(2)->Clone());
  EXPECT_EQ(copy->GetType(), xtpControlPopup);
  EXPECT_EQ(copy->GetParent(), nullptr);
  EXPECT_EQ(static_cast<CXTPControlPopup*>(copy.get())->GetCommandBar()->GetControls()->GetAt(0)->GetID(),
            static_cast<int>(kBackOne));
}

TEST(CommandBarsControls, AltWithAMenusAccessKeyOpensThatMenusPopup) {
  BarsSetup s;
  CXTPControls* menus = s.bars->GetMenuBar()->GetControls();
  struct Case {
    UINT message;
    WPARAM key;
    BOOL taken;
    CXTPPopupBar* opened;
  };
  const Case cases[] = {
      {WM_SYSKEYDOWN, 'V', TRUE, static_cast<CXTPControlPopup*>(menus->GetAt(1))->GetCommandBar()},
      {WM_SYSKEYDOWN, 'F', TRUE, static_cast<CXTPControlPopup*>(menus->GetAt(0))->GetCommandBar()},
      {WM_SYSKEYDOWN, 'Q', FALSE, nullptr},
      {WM_KEYDOWN, 'V', FALSE, nullptr},
  };
  for (const Case& c : cases) {
    s.frame.lastPopup = nullptr;
    // Sent to the view, as a key reaches the window with the focus.
    MSG msg{s.view->m_hWnd, c.message, c.key, 0, 0, {}};
    EXPECT_EQ(CWnd::WalkPreTranslateTree(s.frame.m_hWnd, &msg), c.taken) << c.key;
    EXPECT_EQ(s.frame.lastPopup, c.opened) << c.key;
  }
  // A hidden menu bar takes no keys.
  s.bars->GetMenuBar()->SetVisible(FALSE);
  MSG msg{s.view->m_hWnd, WM_SYSKEYDOWN, 'V', 0, 0, {}};
  EXPECT_FALSE(CWnd::WalkPreTranslateTree(s.frame.m_hWnd, &msg));
}

// A pop-up's state holds its item count in the high byte; eight items
// there are no separator.
TEST(CommandBarsControls, APopupOfEightItemsStaysAPopup) {
  BarsSetup s;
  CMenu menu, sub;
  ASSERT_TRUE(menu.CreatePopupMenu() && sub.CreatePopupMenu());
  for (UINT i = 0; i < 8; ++i) sub.AppendMenu(MF_STRING, kBackOne, u"One");
  menu.AppendMenu(MF_STRING, kOpen, u"Open");
  menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), u"Eight");
  CXTPToolBar* bar = s.bars->Add(u"From menu", xtpBarTop);
  ASSERT_TRUE(bar->LoadMenu(&menu));
  ASSERT_EQ(bar->GetControls()->GetCount(), 2);
  CXTPControl* popup = bar->GetControls()->GetAt(1);
  EXPECT_EQ(popup->GetType(), xtpControlPopup);
  EXPECT_FALSE(popup->GetBeginGroup());
  EXPECT_EQ(static_cast<CXTPControlPopup*>(popup)->GetCommandBar()->GetControls()->GetCount(), 8);
}

// The shortcut manager keeps a copy of the table it is given: the keys
// still work once the caller destroyed its own; null clears them.
TEST(CommandBarsControls, TheShortcutManagersKeysReachTheFrameThroughItsPreTranslation) {
  BarsSetup s;
  ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'O', kOpen}, {FVIRTKEY, VK_F3, kFind}};
  HACCEL table = ::CreateAcceleratorTableW(keys, 2);
  ASSERT_TRUE(s.bars->GetShortcutManager()->SetAccelerators(table));
  ::DestroyAcceleratorTable(table);
  EXPECT_FALSE(s.bars->GetShortcutManager()->SetAccelerators(table)) << "a destroyed table";
  struct Case {
    WPARAM key;
    bool ctrl;
    BOOL taken;
  };
  const Case cases[] = {{'O', true, TRUE}, {'O', false, FALSE}, {VK_F3, false, TRUE}, {VK_F3, true, FALSE}};
  std::vector<UINT> expected;
  for (const Case& c : cases) {
    BYTE state[256] = {};
    if (c.ctrl) state[VK_CONTROL] = 0x80;
    ::SetKeyboardState(state);
    MSG msg{s.view->m_hWnd, WM_KEYDOWN, c.key, 0, 0, {}};
    EXPECT_EQ(CWnd::WalkPreTranslateTree(s.frame.m_hWnd, &msg), c.taken) << c.key << (c.ctrl ? " with Ctrl" : "");
    if (c.taken) expected.push_back(c.key == 'O' ? kOpen : kFind);
  }
  EXPECT_EQ(s.frame.commands, expected);
  ASSERT_TRUE(s.bars->GetShortcutManager()->SetAccelerators(nullptr));
  EXPECT_EQ(s.bars->GetShortcutManager()->GetDefaultAccelerator(), nullptr);
  MSG f3{s.view->m_hWnd, WM_KEYDOWN, VK_F3, 0, 0, {}};
  EXPECT_FALSE(CWnd::WalkPreTranslateTree(s.frame.m_hWnd, &f3));
  BYTE none[256] = {};
  ::SetKeyboardState(none);
}

TEST(CommandBarsControls, TheEnabledControlUnderThePointerIsHotUntilThePointerLeaves) {
  BarsSetup s;
  s.app.OnIdle(0);
  CXTPControls* c = s.standard->GetControls();
  // Over the control, or (null) past the last one.
  const auto move = [&](CXTPControl* over) {
    const CPoint at = over ? over->GetRect().CenterPoint() : CPoint(c->GetAt(c->GetCount() - 1)->GetRect().right + 40, 5);
    s.standard->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    return s.standard->GetHotControl();
  };
  EXPECT_EQ(move(c->FindControl(kSave)), c->FindControl(kSave));
  EXPECT_EQ(move(c->FindControl(kOpen)), c->FindControl(kOpen));
  EXPECT_EQ(move(c->FindControl(kNoHandler)), nullptr) << "a disabled control is never hot";
  EXPECT_EQ(move(nullptr), nullptr) << "past the last control";
  EXPECT_EQ(move(c->FindControl(kSave)), c->FindControl(kSave));
  s.standard->SendMessage(WM_MOUSELEAVE);
  EXPECT_EQ(s.standard->GetHotControl(), nullptr);
  // A hot control taken out leaves none hot.
  move(c->FindControl(kSave));
  c->Remove(c->FindControl(kSave));
  EXPECT_EQ(s.standard->GetHotControl(), nullptr);
}

TEST(CommandBarsControls, AFieldsEditorTakesTheKeysTellsEachChangeAndRunsItsCommandOnEnter) {
  BarsSetup s;
  // A shortcut of a plain letter: typed into a field it is text, never the command.
  ACCEL keys[] = {{FVIRTKEY, 'A', kOpen}};
  HACCEL table = ::CreateAcceleratorTableW(keys, 1);
  ASSERT_TRUE(s.bars->GetShortcutManager()->SetAccelerators(table));
  ::DestroyAcceleratorTable(table);
  CXTPControls* c = s.find->GetControls();
  auto* edit = static_cast<CXTPControlEdit*>(c->FindControl(kZoom));
  auto* combo = static_cast<CXTPControlComboBox*>(c->FindControl(kFind));
  auto type = [&](WPARAM key, char16_t ch) {
    CWnd* editor = s.find->GetFieldEditor();
    if (!editor) return false;
    MSG down{editor->m_hWnd, WM_KEYDOWN, key, 0, 0, {}};
    const BOOL taken = CWnd::WalkPreTranslateTree(s.frame.m_hWnd, &down);
    if (ch && s.find->GetFieldEditor()) {
      MSG typed{editor->m_hWnd, WM_CHAR, ch, 0, 0, {}};
      CWnd::WalkPreTranslateTree(s.frame.m_hWnd, &typed);
    }
    return taken == TRUE;
  };

  s.Click(s.find, edit);
  ASSERT_TRUE(s.find->GetFieldEditor());
  EXPECT_EQ(s.frame.notices, (std::vector<std::pair<UINT, UINT>>{{CBN_SETFOCUS, kZoom}}));
  EXPECT_TRUE(type('A', u'a'));
  EXPECT_TRUE(type('B', u'b'));
  EXPECT_EQ(plat::ToUtf8(edit->GetEditText().view()), "ab");
  EXPECT_TRUE(s.frame.commands.empty()) << "the shortcut's letter went into the field";
  const auto changes = std::count(s.frame.notices.begin(), s.frame.notices.end(), std::pair<UINT, UINT>{CBN_EDITCHANGE, kZoom});
  EXPECT_EQ(changes, 2);

  // The focus elsewhere closes it, the text kept.
  s.view->SetFocus();
  EXPECT_TRUE(testsupport::Eventually([&] {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    return s.find->GetFieldEditor() == nullptr;
  }));
  EXPECT_EQ(plat::ToUtf8(edit->GetEditText().view()), "ab");

  // An editable combo box edits on its text (its arrow opens the list); Enter runs its command.
  combo->SetDropDownListStyle(FALSE);
  s.Click(s.find, combo, -combo->GetRect().Width() / 4);
  ASSERT_TRUE(s.find->GetFieldEditor());
  EXPECT_TRUE(type('X', u'x'));
  EXPECT_TRUE(type(VK_RETURN, 0));
  EXPECT_EQ(s.find->GetFieldEditor(), nullptr);
  EXPECT_EQ(s.frame.commands, std::vector<UINT>{kFind});
  EXPECT_EQ(plat::ToUtf8(combo->GetEditText().view()), "x");
  // Escape closes without the command.
  s.Click(s.find, edit);
  EXPECT_TRUE(type(VK_ESCAPE, 0));
  EXPECT_EQ(s.find->GetFieldEditor(), nullptr);
  EXPECT_EQ(s.frame.commands, std::vector<UINT>{kFind});
  ASSERT_TRUE(s.bars->GetShortcutManager()->SetAccelerators(nullptr));
}
