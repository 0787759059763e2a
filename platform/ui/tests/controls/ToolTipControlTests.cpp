// The tool-tip control headless: its members' answers (Windows' delays by
// default, TTDT_AUTOMATIC's three from one, -1 back to the default, the
// previous maximum width, the colours), tools added, replaced and removed
// by their window and id, and a relayed move that shows the tool's text
// (its own, a string resource, or its window's answer to TTN_GETDISPINFOW,
// asked each time it shows) once its delay has passed, and a relayed
// button that hides it.
#include <gtest/gtest.h>

#include <string>

#include "testsupport/Eventually.h"
#include "ui/AfxCmn.h"
#include "win32/Afx.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kToolTipControlText = 7201;

// A window whose tool's text it answers when asked.
class ToolTipControlOwner : public CWnd {
 public:
  int asked = 0;

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    if (info->hdr.code != TTN_GETDISPINFO) return CWnd::OnNotify(wParam, lParam, pResult);
    ++asked;
    info->lpszText = const_cast<LPWSTR>(u"Asked text");
    *pResult = 0;
    return TRUE;
  }
};

std::u16string ToolTipControlShown(HWND tip) {
  WCHAR text[128] = {};
  ::SendMessageW(tip, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(text));
  return ::IsWindowVisible(tip) ? std::u16string(text) : std::u16string();
}

bool ToolTipControlShows(HWND tip, const std::u16string& text) {
  return testsupport::Eventually([&] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return ToolTipControlShown(tip) == text;
  });
}

void ToolTipControlRelay(CToolTipCtrl& tip, HWND hwnd, UINT message, POINT at) {
  MSG msg{};
  msg.hwnd = hwnd;
  msg.message = message;
  msg.lParam = MAKELPARAM(at.x, at.y);
  tip.RelayEvent(&msg);
}

}  // namespace

TEST(ToolTipControl, ItsMembersAnswerWithWindowsDefaultsAndThePreviousValues) {
  ToolTipControlOwner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_OVERLAPPED, CRect(0, 0, 300, 200), nullptr, 0));
  CToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(&owner, TTS_ALWAYSTIP));
  // A top-level window that is never activated and lets the pointer through.
  EXPECT_FALSE(tip.GetStyle() & WS_CHILD);
  EXPECT_TRUE(tip.GetExStyle() & WS_EX_TOPMOST);
  EXPECT_TRUE(tip.GetExStyle() & WS_EX_TRANSPARENT);
  EXPECT_EQ(::GetWindow(tip, GW_OWNER), owner.m_hWnd);

  struct Delays {
    const char* step;
    void (*change)(CToolTipCtrl&);
    int initial, autopop, reshow;
  };
  const Delays delays[] = {
      {"Windows' defaults", [](CToolTipCtrl&) {}, 500, 5000, 100},
      {"automatic from one time", [](CToolTipCtrl& t) { t.SetDelayTime(1000); }, 1000, 10000, 200},
      {"one delay alone", [](CToolTipCtrl& t) { t.SetDelayTime(TTDT_RESHOW, 30); }, 1000, 10000, 30},
      {"-1 gives the default back", [](CToolTipCtrl& t) { t.SetDelayTime(TTDT_INITIAL, -1); }, 500, 10000, 30},
      {"automatic -1 gives all three back", [](CToolTipCtrl& t) { t.SetDelayTime(TTDT_AUTOMATIC, -1); }, 500, 5000,
       100},
  };
  for (const Delays& d : delays) {
    d.change(tip);
    EXPECT_EQ(tip.GetDelayTime(TTDT_INITIAL), d.initial) << d.step;
    EXPECT_EQ(tip.GetDelayTime(TTDT_AUTOPOP), d.autopop) << d.step;
    EXPECT_EQ(tip.GetDelayTime(TTDT_RESHOW), d.reshow) << d.step;
  }

  EXPECT_EQ(tip.SetMaxTipWidth(300), -1);
  EXPECT_EQ(tip.SetMaxTipWidth(32767), 300);
  EXPECT_EQ(tip.GetMaxTipWidth(), 32767);
  EXPECT_EQ(tip.GetTipBkColor(), GetSysColor(COLOR_INFOBK));
  EXPECT_EQ(tip.GetTipTextColor(), GetSysColor(COLOR_INFOTEXT));
  tip.SetTipBkColor(RGB(1, 2, 3));
  tip.SetTipTextColor(RGB(4, 5, 6));
  EXPECT_EQ(tip.GetTipBkColor(), RGB(1, 2, 3));
  EXPECT_EQ(tip.GetTipTextColor(), RGB(4, 5, 6));
  RECT margin{1, 2, 3, 4}, read{};
  tip.SetMargin(&margin);
  tip.GetMargin(&read);
  EXPECT_TRUE(EqualRect(&margin, &read));

  // Tools by window and id: one per identity, a second add replaces it.
  CWnd child;
  ASSERT_TRUE(child.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &owner, 7));
  EXPECT_TRUE(tip.AddTool(&child, u"whole child"));
  const CRect area(0, 0, 40, 40);
  EXPECT_TRUE(tip.AddTool(&owner, u"an area", &area, 1));
  EXPECT_TRUE(tip.AddTool(&owner, u"the area again", &area, 1));
  EXPECT_EQ(tip.GetToolCount(), 2);
  tip.DelTool(&owner, 1);
  EXPECT_EQ(tip.GetToolCount(), 1);
  tip.DelTool(&child);
  EXPECT_EQ(tip.GetToolCount(), 0);
  EXPECT_FALSE(tip.AddTool(nullptr, u"no window"));
}

TEST(ToolTipControl, ARelayedMoveShowsTheToolsTextAndAButtonHidesIt) {
  plat::RegisterStringResource(AfxGetResourceHandle(), kToolTipControlText, u"From the strings");
  ToolTipControlOwner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  CToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(&owner, TTS_ALWAYSTIP));
  tip.SetDelayTime(TTDT_INITIAL, 20);
  tip.SetDelayTime(TTDT_RESHOW, 20);
  const CRect own(0, 0, 100, 50), fromStrings(0, 50, 100, 100), asked(0, 100, 100, 150);
  tip.AddTool(&owner, u"Its own text", &own, 1);
  tip.AddTool(&owner, kToolTipControlText, &fromStrings, 2);
  tip.AddTool(&owner, LPSTR_TEXTCALLBACK, &asked, 3);

  struct Case {
    POINT at;
    const char16_t* shows;
  };
  const Case cases[] = {
      {{10, 10}, u"Its own text"},
      {{10, 60}, u"From the strings"},
      {{10, 110}, u"Asked text"},
  };
  for (const Case& c : cases) {
    ToolTipControlRelay(tip, owner.m_hWnd, WM_MOUSEMOVE, c.at);
    EXPECT_TRUE(ToolTipControlShows(tip, c.shows)) << plat::ToUtf8(c.shows);
  }
  EXPECT_EQ(owner.asked, 1);
  TOOLINFOW current{};
  current.cbSize = sizeof current;
  EXPECT_TRUE(tip.SendMessage(TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&current)));
  EXPECT_EQ(current.uId, 3u);

  // A button hides it; back on another tool and again on this one, the
  // text is asked again.
  ToolTipControlRelay(tip, owner.m_hWnd, WM_LBUTTONDOWN, POINT{10, 110});
  EXPECT_EQ(ToolTipControlShown(tip), u"");
  ToolTipControlRelay(tip, owner.m_hWnd, WM_MOUSEMOVE, POINT{10, 10});
  EXPECT_TRUE(ToolTipControlShows(tip, u"Its own text"));
  ToolTipControlRelay(tip, owner.m_hWnd, WM_MOUSEMOVE, POINT{10, 120});
  EXPECT_TRUE(ToolTipControlShows(tip, u"Asked text"));
  EXPECT_EQ(owner.asked, 2);

  // A new text for the shown tool shows at once; switched off, it hides.
  tip.UpdateTipText(u"A new text", &owner, 3);
  EXPECT_EQ(ToolTipControlShown(tip), u"A new text");
  tip.Activate(FALSE);
  EXPECT_EQ(ToolTipControlShown(tip), u"");
  EXPECT_FALSE(tip.SendMessage(TTM_GETCURRENTTOOLW, 0, 0));
}
