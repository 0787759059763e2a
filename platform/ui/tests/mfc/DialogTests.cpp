// CDialog headless: a modeless dialog runs OnInitDialog, whose data
// exchange binds a member to its control (DDX_Control) so the control's
// messages reach the member's map; UpdateData(TRUE) runs DoDataExchange
// saving, and a Fail keeps the dialog open with the focus and selection on
// the control; OnOK ends only a dialog whose data is valid. DoModal runs its
// own loop (WM_KICKIDLE at idle, pre-translation to IsDialogMessageW, the
// owner disabled meanwhile) to EndDialog's result, gives -1 with no window
// for a missing template, a control of an unknown class or a template cut
// short, and ends on a
// WM_QUIT with -1, posting it again. WM_COMMANDHELP hands the help context
// to the application; the control helpers go through the dialog manager;
// CreateIndirect takes a registered template or a global block only.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/DialogTestControls.h"
#include "dialogs/TestDialogIds.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxDialog.h"
#include "win32/GlobalMemory.h"
#include "win32/Resource.h"

namespace {

// A member bound to the name edit: records the messages its map takes.
class DialogTestNameProbe : public CWnd {
 public:
  std::vector<WPARAM> heard;

 protected:
  LRESULT OnProbe(WPARAM wParam, LPARAM) {
    heard.push_back(wParam);
    return 5;
  }
  DECLARE_MESSAGE_MAP()
};

}  // namespace

BEGIN_MESSAGE_MAP(DialogTestNameProbe, CWnd)
ON_MESSAGE(WM_APP + 1, OnProbe)
END_MESSAGE_MAP()

namespace {

class DialogTestOptions : public CDialog {
 public:
  explicit DialogTestOptions(UINT id = IDD_TEST_OPTIONS, CWnd* parent = nullptr) : CDialog(id, parent) {}

  DialogTestNameProbe m_name;
  // Each exchange's direction, in order.
  std::vector<BOOL> exchanges;
  bool rejectName = false;
  // What the modal loop did: the idle counts WM_KICKIDLE carried, whether
  // the owner was disabled when the key came.
  std::vector<LPARAM> idleCounts;
  bool ownerDisabledAtKey = false;
  HWND owner = nullptr;
  // Posted to the name edit by a timer once the dialog runs: a key, or a quit.
  WPARAM keyToPost = VK_RETURN;
  bool postQuit = false;

  BOOL OnInitDialog() override {
    const BOOL focus = CDialog::OnInitDialog();
    SetTimer(m_hWnd, 1, 10, nullptr);
    return focus;
  }

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    exchanges.push_back(pDX->m_bSaveAndValidate);
    DDX_Control(pDX, IDC_TEST_NAME, m_name);
    if (pDX->m_bSaveAndValidate && rejectName) {
      pDX->PrepareEditCtrl(IDC_TEST_NAME);
      pDX->Fail();
    }
  }
  LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam) {
    EXPECT_EQ(wParam, static_cast<WPARAM>(MSGF_DIALOGBOX));
    idleCounts.push_back(lParam);
    return lParam < 2;
  }
  void OnTimer(UINT_PTR id) {
    KillTimer(m_hWnd, id);
    ownerDisabledAtKey = owner && !::IsWindowEnabled(owner);
    if (postQuit)
      ::PostQuitMessage(4);
    else
      ::PostMessageW(::GetDlgItem(m_hWnd, IDC_TEST_NAME), WM_KEYDOWN, keyToPost, 0);
  }
  DECLARE_MESSAGE_MAP()
};

}  // namespace

BEGIN_MESSAGE_MAP(DialogTestOptions, CDialog)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {

class DialogTestHelpApp : public CWinApp {
 public:
  std::vector<DWORD_PTR> contexts;
  void WinHelpInternal(DWORD_PTR dwData, UINT nCmd) override {
    EXPECT_EQ(nCmd, static_cast<UINT>(HELP_CONTEXT));
    contexts.push_back(dwData);
  }
};

}  // namespace

TEST(CDialog, DataExchangeBindsTheControlAndAFailedValidationKeepsTheDialogOpen) {
  dialogtest::RegisterDialogTestControls();
  DialogTestOptions dialog;
  ASSERT_TRUE(dialog.Create(IDD_TEST_OPTIONS));
  dialog.ShowWindow(SW_SHOW);
  // OnInitDialog exchanged into the controls and bound the member.
  EXPECT_EQ(dialog.exchanges, std::vector<BOOL>{FALSE});
  HWND name = ::GetDlgItem(dialog.m_hWnd, IDC_TEST_NAME);
  ASSERT_EQ(dialog.m_name.m_hWnd, name);
  EXPECT_EQ(::SendMessageW(name, WM_APP + 1, 9, 0), 5);
  EXPECT_EQ(dialog.m_name.heard, std::vector<WPARAM>{9});
  // The control keeps its own behaviour for what the member's map leaves.
  ::SendMessageW(name, WM_CHAR, u'z', 0);
  EXPECT_EQ(dialogtest::DialogTestText(name), u"z");
  // Saving runs the exchange with the flag set; a Fail answers FALSE with
  // the focus on the control and its text selected.
  EXPECT_TRUE(dialog.UpdateData(TRUE));
  dialog.rejectName = true;
  ::SetFocus(::GetDlgItem(dialog.m_hWnd, IDOK));
  ::SetWindowLongPtrW(name, dialogtest::kDialogTestSelEndSlot, 0);
  EXPECT_FALSE(dialog.UpdateData(TRUE));
  EXPECT_EQ(dialog.exchanges, (std::vector<BOOL>{FALSE, TRUE, TRUE}));
  EXPECT_EQ(::GetFocus(), name);
  EXPECT_EQ(::GetWindowLongPtrW(name, dialogtest::kDialogTestSelEndSlot), -1);
  // OK with invalid data leaves the dialog as it was; with valid data it ends it.
  ::SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_TRUE(dialog.IsWindowVisible());
  dialog.rejectName = false;
  ::SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_TRUE(::IsWindow(dialog.m_hWnd));
  dialog.DestroyWindow();
  EXPECT_EQ(dialog.m_name.m_hWnd, nullptr);
}

// The modal loop's two ends: Enter (through pre-translation and
// IsDialogMessageW to OnOK) or Escape (to OnCancel), and a WM_QUIT.
TEST(CDialog, DoModalRunsItsOwnLoopToEndDialogsResultOrAQuit) {
  dialogtest::RegisterDialogTestControls();
  struct Case {
    const char* name;
    WPARAM key;
    bool quit;
    INT_PTR result;
  };
  const Case cases[] = {{"Enter", VK_RETURN, false, IDOK}, {"Escape", VK_ESCAPE, false, IDCANCEL},
                        {"WM_QUIT", 0, true, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    DialogTestOptions dialog(IDD_TEST_OPTIONS, &owner);
    dialog.owner = owner.m_hWnd;
    dialog.keyToPost = c.key;
    dialog.postQuit = c.quit;
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_TRUE(dialog.ownerDisabledAtKey);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_EQ(dialogtest::LiveTestControls().load(), 0);
    // Idle time came before the timer, counted from 0 until the dialog said enough.
    ASSERT_GE(dialog.idleCounts.size(), 3u);
    EXPECT_EQ(std::vector<LPARAM>(dialog.idleCounts.begin(), dialog.idleCounts.begin() + 3),
              (std::vector<LPARAM>{0, 1, 2}));
    MSG msg{};
    const bool quitWaits = ::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && msg.message == WM_QUIT;
    EXPECT_EQ(quitWaits, c.quit);
    if (quitWaits) {
      EXPECT_EQ(msg.wParam, 4u);
    }
  }
}

TEST(CDialog, DoModalWithoutItsTemplateOrWithAnUnknownClassOrACutTemplateGivesMinusOneAndNoWindow) {
  dialogtest::RegisterDialogTestControls();
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
  // The options dialog's template cut inside its last control.
  size_t size = 0;
  const auto* whole = static_cast<const BYTE*>(
      plat::ui::FindDialogTemplate(nullptr, MAKEINTRESOURCEW(IDD_TEST_OPTIONS), &size));
  ASSERT_NE(whole, nullptr);
  constexpr UINT kCutId = 9500;
  plat::RegisterResource(nullptr, kCutId, RT_DIALOG, std::vector<BYTE>(whole, whole + size - 6));
  for (UINT id : {UINT(IDD_TEST_MISSING_CLASS), UINT(999), kCutId}) {
    SCOPED_TRACE(id);
    CDialog dialog(id, &owner);
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(dialogtest::LiveTestControls().load(), 0);
    EXPECT_EQ(::GetWindow(owner.m_hWnd, GW_HWNDFIRST), owner.m_hWnd);
    EXPECT_EQ(::GetWindow(owner.m_hWnd, GW_HWNDNEXT), nullptr);
  }
}

TEST(CDialog, CommandHelpHandsTheHelpContextToTheApplication) {
  dialogtest::RegisterDialogTestControls();
  DialogTestHelpApp app;
  DialogTestOptions dialog;
  ASSERT_TRUE(dialog.Create(IDD_TEST_OPTIONS));
  // The template's id is the dialog's help id, under MFC's base for resources.
  EXPECT_EQ(dialog.m_nIDHelp, static_cast<UINT>(IDD_TEST_OPTIONS));
  EXPECT_TRUE(::SendMessageW(dialog.m_hWnd, WM_COMMANDHELP, 0, 0));
  EXPECT_TRUE(::SendMessageW(dialog.m_hWnd, WM_COMMANDHELP, 0, 0x1234));
  dialog.m_nIDHelp = 0;
  EXPECT_FALSE(::SendMessageW(dialog.m_hWnd, WM_COMMANDHELP, 0, 0));
  EXPECT_EQ(app.contexts, (std::vector<DWORD_PTR>{HID_BASE_RESOURCE + IDD_TEST_OPTIONS, 0x1234}));
  dialog.DestroyWindow();
}

TEST(CDialog, ControlHelpersGoThroughTheDialogManager) {
  dialogtest::RegisterDialogTestControls();
  DialogTestOptions dialog;
  ASSERT_TRUE(dialog.Create(MAKEINTRESOURCEW(IDD_TEST_OPTIONS)));
  const auto focusId = [] { return static_cast<int>(::GetWindowLongPtrW(::GetFocus(), GWLP_ID)); };
  dialog.GotoDlgCtrl(&dialog.m_name);
  EXPECT_EQ(focusId(), IDC_TEST_NAME);
  dialog.NextDlgCtrl();
  EXPECT_EQ(focusId(), IDC_TEST_KEEP);
  dialog.PrevDlgCtrl();
  EXPECT_EQ(focusId(), IDC_TEST_NAME);
  EXPECT_EQ(dialog.GetDefID(), static_cast<DWORD>(IDOK | (DC_HASDEFID << 16)));
  dialog.SetDefID(IDCANCEL);
  EXPECT_EQ(dialog.GetDefID(), static_cast<DWORD>(IDCANCEL | (DC_HASDEFID << 16)));
  RECT mine{1, 2, 40, 80}, managers{1, 2, 40, 80};
  dialog.MapDialogRect(&mine);
  ::MapDialogRect(dialog.m_hWnd, &managers);
  EXPECT_EQ(mine.right, managers.right);
  EXPECT_EQ(mine.bottom, managers.bottom);
  EXPECT_GT(mine.right, 40);
  dialog.DestroyWindow();
}

// CreateIndirect reads a template only within bytes it knows the end of: a
// registered resource, or a global memory block; bytes elsewhere are refused.
TEST(CDialog, CreateIndirectReadsARegisteredTemplateOrAGlobalBlockOnly) {
  dialogtest::RegisterDialogTestControls();
  plat::ui::DialogTemplate t(WS_POPUP, 0, 0, 60, 30, u"Indirect");
  t.Font(8, u"MS Shell Dlg");
  t.Control(plat::ui::DialogName::Text(u"DialogTestEdit"), plat::ui::DialogName::Text(u""), 1001, 2, 2, 50, 12,
            WS_CHILD | WS_VISIBLE | WS_TABSTOP);
  const std::vector<BYTE> bytes = t.Bytes();
  constexpr UINT kIndirectId = 9600;
  plat::RegisterResource(nullptr, kIndirectId, RT_DIALOG, bytes);
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(kIndirectId), RT_DIALOG);
  CDialog fromResource;
  ASSERT_TRUE(fromResource.CreateIndirect(static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(nullptr, found)))));
  EXPECT_NE(::GetDlgItem(fromResource.m_hWnd, 1001), nullptr);
  fromResource.DestroyWindow();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::copy(bytes.begin(), bytes.end(), static_cast<BYTE*>(GlobalLock(block)));
  GlobalUnlock(block);
  CDialog fromBlock;
  ASSERT_TRUE(fromBlock.CreateIndirect(block));
  EXPECT_NE(::GetDlgItem(fromBlock.m_hWnd, 1001), nullptr);
  fromBlock.DestroyWindow();
  GlobalFree(block);
  CDialog fromElsewhere;
  SetLastError(0);
  EXPECT_FALSE(fromElsewhere.CreateIndirect(reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data())));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_EQ(fromElsewhere.m_hWnd, nullptr);
  EXPECT_EQ(dialogtest::LiveTestControls().load(), 0);
}
