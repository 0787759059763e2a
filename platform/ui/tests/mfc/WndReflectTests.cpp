// Controls' notifications and their reflection: a parent CWnd hands a
// control's WM_COMMAND, WM_NOTIFY, owner-draw request and colour question to
// the control's own CWnd first. A reflected entry (ON_CONTROL_REFLECT,
// ON_NOTIFY_REFLECT, ON_WM_CTLCOLOR_REFLECT) or an OnChildNotify override
// answers instead of the parent; a control without one leaves the parent's
// own entries (ON_BN_CLICKED, ON_COMMAND, OnCtlColor) to answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/AfxGdi.h"
#include "ui/AfxCtrls.h"

namespace {
std::vector<std::string> g_reflectLog;
}  // namespace

class ReflectParent : public CWnd {
 public:
  CBrush own{RGB(1, 2, 3)};
  bool answersColours = false;
  // ---- the ids of the controls OnCtlColor was asked for
  std::vector<int> askedIds;
  // ----

 protected:
  void OnPlainClicked() { g_reflectLog.push_back("parent 21"); }
  void OnReflectingClicked() { g_reflectLog.push_back("parent 22"); }
  void OnMenuCommand() { g_reflectLog.push_back("parent command 40"); }
  void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) {
    g_reflectLog.push_back("parent draws " + std::to_string(nIDCtl));
    CWnd::OnDrawItem(nIDCtl, lpDrawItemStruct);
  }
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    // ---- the control's id as the handler reads it
    askedIds.push_back(pWnd ? pWnd->GetDlgCtrlID() : -1);
    // ----
    if (answersColours) return own;
    return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ReflectParent, CWnd)
  ON_BN_CLICKED(21, OnPlainClicked)
  ON_BN_CLICKED(22, OnReflectingClicked)
  ON_COMMAND(40, OnMenuCommand)
  ON_WM_DRAWITEM()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

class ReflectButton : public CButton {
 public:
  CBrush brush{RGB(40, 50, 60)};

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override {
    g_reflectLog.push_back("button draws " + std::to_string(lpDrawItemStruct->CtlID));
  }

 protected:
  void OnClicked() { g_reflectLog.push_back("button clicked"); }
  void OnNotified(NMHDR* pNMHDR, LRESULT* pResult) {
    g_reflectLog.push_back("button notified " + std::to_string(pNMHDR->code));
    *pResult = 7;
  }
  HBRUSH CtlColor(CDC* pDC, UINT nCtlColor) {
    g_reflectLog.push_back("button colours " + std::to_string(nCtlColor));
    pDC->SetTextColor(RGB(9, 9, 9));
    return brush;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ReflectButton, CButton)
  ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
  ON_NOTIFY_REFLECT(1234, OnNotified)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

namespace {

class WndReflect : public ::testing::Test {
 protected:
  void SetUp() override {
    g_reflectLog.clear();
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", 0, CRect(0, 0, 300, 200), nullptr, 0));
    ASSERT_TRUE(plain.Create(u"plain", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &parent, 21));
    ASSERT_TRUE(reflecting.Create(u"own", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 30, 50, 50), &parent, 22));
  }
  ReflectParent parent;
  CButton plain;
  ReflectButton reflecting;
};

TEST_F(WndReflect, ACommandReflectedToItsControlDoesNotReachTheParent) {
  plain.SendMessage(BM_CLICK);
  reflecting.SendMessage(BM_CLICK);
  // A menu's or accelerator's command (no control) is the parent's command.
  parent.SendMessage(WM_COMMAND, MAKEWPARAM(40, 1), 0);
  const std::vector<std::string> expected = {"parent 21", "button clicked", "parent command 40"};
  EXPECT_EQ(g_reflectLog, expected);
}

TEST_F(WndReflect, ColourQuestionsGoToTheControlUnlessTheParentAnswers) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  const auto ask = [&](CWnd& control) {
    return parent.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.m_hDC),
                              reinterpret_cast<LPARAM>(control.m_hWnd));
  };
  EXPECT_EQ(ask(reflecting), reinterpret_cast<LRESULT>(static_cast<HBRUSH>(reflecting.brush.m_hObject)));
  EXPECT_EQ(dc.GetTextColor(), RGB(9, 9, 9));
  EXPECT_EQ(ask(plain), 0);
  parent.answersColours = true;
  EXPECT_EQ(ask(reflecting), reinterpret_cast<LRESULT>(static_cast<HBRUSH>(parent.own.m_hObject)));
  const std::vector<std::string> expected = {"button colours " + std::to_string(CTLCOLOR_STATIC)};
  EXPECT_EQ(g_reflectLog, expected);
}

TEST_F(WndReflect, TheParentsColourHandlerGetsACWndAlsoForAControlWithoutOne) {
  // A control made without a CWnd of its own, as a dialog's template makes them.
  const HWND bare = ::CreateWindowExW(0, u"STATIC", u"bare", WS_CHILD | WS_VISIBLE, 0, 60, 50, 20, parent.m_hWnd,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(23)), nullptr, nullptr);
  ASSERT_NE(bare, nullptr);
  ASSERT_EQ(CWnd::FromHandlePermanent(bare), nullptr);
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  for (HWND control : {bare, plain.m_hWnd})
    parent.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.m_hDC), reinterpret_cast<LPARAM>(control));
  EXPECT_EQ(parent.askedIds, (std::vector<int>{23, 21}));
  ::DestroyWindow(bare);
}

TEST_F(WndReflect, OwnerDrawingAndNotifyMessagesAreReflected) {
  reflecting.Invalidate();
  reflecting.UpdateWindow();
  NMHDR header{reflecting.m_hWnd, 22, 1234};
  EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 22, reinterpret_cast<LPARAM>(&header)), 7);
  // A code without a reflected entry is nobody's.
  header.code = 99;
  EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 22, reinterpret_cast<LPARAM>(&header)), 0);
  const std::vector<std::string> expected = {"parent draws 22", "button draws 22", "button notified 1234"};
  EXPECT_EQ(g_reflectLog, expected);
}

}  // namespace
