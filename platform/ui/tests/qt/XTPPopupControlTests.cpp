// The toolkit's popup control on the screen (offscreen platform): a popup
// is a frameless, top-most tool window that takes no activation, ends at
// the work area's corner or at its location, comes in by each animation
// (none, fade, slide) to its full rectangle at its opacity, stays for its
// display time, goes out and tells its owner each state; its markup item
// draws through the markup engine and fits its content; with AllowMove the
// user drags it and the owner learns the new place, a click names the
// clicked item, and Close takes it away at once.
#include <gtest/gtest.h>

#include <vector>

#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "testsupport/Eventually.h"
#include "testsupport/TestFolder.h"
#include "ui/Mouse.h"
#include "ui/XTPPopupControl.h"
#include "user/GuiHost.h"

using uiqttest::GuiProcess;

namespace {

constexpr const char16_t* kPopupControlTestsMarkup =
    u"<Border Background='#303030'><TextBlock Foreground='White'>A finished job</TextBlock></Border>";

void PopupControlTestsPump() {
  while (plat::ui::detail::PumpQueuedMessages(1000) > 0) {
  }
}

// The owner records what its popups tell it, with the state they were in.
class PopupControlTestsOwner : public CWnd {
 public:
  struct Heard {
    WPARAM code;
    LPARAM object;
    XTPPopupState state;
  };
  std::vector<Heard> heard;
  CXTPPopupControl* popup = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == XTPWM_POPUPCONTROL_NOTIFY) {
      heard.push_back({wParam, lParam, popup ? popup->GetPopupState() : xtpPopupStateClosed});
      return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

bool PopupControlTestsReaches(const CXTPPopupControl& popup, XTPPopupState state) {
  return testsupport::Eventually([&] {
    PopupControlTestsPump();
    return popup.GetPopupState() == state;
  });
}

RECT PopupControlTestsWorkArea() {
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

void PopupControlTestsMouse(HWND hwnd, int type, POINT screen) {
  ASSERT_TRUE(plat::ui::SendLeftButtonForTesting(hwnd, type, screen));
  PopupControlTestsPump();
}

bool PopupControlTestsSameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST_F(GuiProcess, APopupComesInByItsAnimationStaysAndGoesTellingItsOwnerEachState) {
  if (!StartGuiProcess()) return;
  testsupport::TestFolder folder;
  PopupControlTestsOwner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_VISIBLE, CRect(100, 100, 500, 400), nullptr, 0));
  ::SetForegroundWindow(owner.m_hWnd);
  PopupControlTestsPump();
  const RECT work = PopupControlTestsWorkArea();
  const CRect full(work.right - 200, work.bottom - 100, work.right, work.bottom);

  struct Case {
    const char* name;
    XTPPopupAnimation animation;
    XTPPopupState first;
    LONG firstHeight;  // of the window right after Show
    double firstOpacity;
  };
  const Case cases[] = {
      {"no animation", xtpPopupAnimationNone, xtpPopupStateShow, 100, 220 / 255.0},
      {"fading in", xtpPopupAnimationFade, xtpPopupStateExpanding, 100, 0.0},
      {"sliding in", xtpPopupAnimationSlide, xtpPopupStateExpanding, 1, 220 / 255.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    owner.heard.clear();
    CXTPPopupControl popup;
    owner.popup = &popup;
    popup.SetTransparency(220);
    popup.SetPopupAnimation(c.animation);
    popup.SetAnimateDelay(300);
    popup.SetShowDelay(400);
    popup.SetPopupSize(CSize(200, 100));
    CRect itemRect(0, 0, 200, 100);
    popup.AddItem(new CXTPPopupItem(&itemRect, kPopupControlTestsMarkup));
    EXPECT_EQ(popup.GetPopupLocation(), CPoint(work.right, work.bottom));
    ASSERT_TRUE(popup.Show(&owner));
    EXPECT_FALSE(popup.Show(&owner)) << "a popup shows once at a time";

    // Before anything is pumped: the first frame, ending at the corner.
    EXPECT_EQ(popup.GetPopupState(), c.first);
    CRect frame;
    popup.GetWindowRect(&frame);
    EXPECT_EQ(frame.BottomRight(), full.BottomRight());
    EXPECT_EQ(frame.Height(), c.firstHeight);
    PopupControlTestsPump();
    plat::ui::WidgetStateForTesting widget = plat::ui::WidgetOfWindowForTesting(popup.m_hWnd);
    EXPECT_TRUE(widget.isWindow && widget.frameless && widget.tool && widget.staysOnTop);
    EXPECT_TRUE(widget.showsWithoutActivating);
    EXPECT_EQ(::GetActiveWindow(), owner.m_hWnd) << "the popup takes no activation";
    if (c.animation != xtpPopupAnimationFade) {
      EXPECT_NEAR(widget.opacity, c.firstOpacity, 0.01);
    }

    ASSERT_TRUE(PopupControlTestsReaches(popup, xtpPopupStateShow));
    widget = plat::ui::WidgetOfWindowForTesting(popup.m_hWnd);
    EXPECT_TRUE(PopupControlTestsSameRect(widget.geometry, full));
    EXPECT_NEAR(widget.opacity, 220 / 255.0, 0.01);
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels =
        plat::ui::GrabWidgetForTesting(popup.m_hWnd, folder.Posix("popup.png"), &width, &height);
    ASSERT_EQ(width * height, static_cast<int>(pixels.size()));
    ASSERT_EQ(height, 100);
    EXPECT_EQ(pixels[static_cast<size_t>(90) * width + 190] & 0xFFFFFF, 0x303030u) << "the item's markup";

    ASSERT_TRUE(PopupControlTestsReaches(popup, xtpPopupStateClosed));
    EXPECT_FALSE(::IsWindow(popup.m_hWnd));
    // The closed state is posted: it arrives once the queue is pumped.
    ASSERT_TRUE(testsupport::Eventually([&] {
      PopupControlTestsPump();
      return !owner.heard.empty() && owner.heard.back().state == xtpPopupStateClosed;
    }));
    std::vector<XTPPopupState> states;
    for (const auto& h : owner.heard) {
      EXPECT_EQ(h.code, static_cast<WPARAM>(XTP_PCN_STATECHANGED));
      EXPECT_EQ(h.object, reinterpret_cast<LPARAM>(&popup));
      states.push_back(h.state);
    }
    const std::vector<XTPPopupState> expected =
        c.animation == xtpPopupAnimationNone
            ? std::vector<XTPPopupState>{xtpPopupStateShow, xtpPopupStateClosed}
            : std::vector<XTPPopupState>{xtpPopupStateExpanding, xtpPopupStateShow, xtpPopupStateCollapsing,
                                         xtpPopupStateClosed};
    EXPECT_EQ(states, expected);
    owner.popup = nullptr;
  }
}

TEST_F(GuiProcess, TheUserMovesAMovablePopupAndAClickNamesTheItem) {
  if (!StartGuiProcess()) return;
  PopupControlTestsOwner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));

  struct Case {
    const char* name;
    BOOL movable;
    CRect after;  // the window after the drag
    WPARAM heard;  // what the owner hears at the button's release; 0: nothing
  };
  const Case cases[] = {
      {"movable: it follows and its location is the new corner", TRUE, CRect(300, 250, 500, 350),
       XTP_PCN_POSCHANGED},
      {"fixed: it stays, and a press let go outside it is no click", FALSE, CRect(400, 400, 600, 500), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CXTPPopupControl popup;
    owner.popup = &popup;
    popup.AllowMove(c.movable);
    popup.SetShowDelay(600000);
    popup.SetPopupSize(CSize(200, 100));
    popup.SetPopupLocation(CPoint(600, 500));
    CRect itemRect(0, 0, 200, 100);
    CXTPPopupItem* item = popup.AddItem(new CXTPPopupItem(&itemRect, kPopupControlTestsMarkup));
    ASSERT_TRUE(popup.Show(&owner));
    ASSERT_EQ(popup.GetPopupState(), xtpPopupStateShow);
    owner.heard.clear();

    PopupControlTestsMouse(popup.m_hWnd, 2, POINT{450, 450});
    PopupControlTestsMouse(popup.m_hWnd, 5, POINT{400, 375});
    PopupControlTestsMouse(popup.m_hWnd, 5, POINT{350, 300});
    PopupControlTestsMouse(popup.m_hWnd, 3, POINT{350, 300});
    CRect now;
    popup.GetWindowRect(&now);
    EXPECT_EQ(now, c.after);
    EXPECT_EQ(popup.GetPopupLocation(), c.after.BottomRight());
    ASSERT_EQ(owner.heard.size(), c.heard ? 1u : 0u);
    if (c.heard) {
      EXPECT_EQ(owner.heard[0].code, c.heard);
      EXPECT_EQ(owner.heard[0].object, reinterpret_cast<LPARAM>(&popup));
    }
    EXPECT_EQ(item->GetPopupControl(), &popup);
    EXPECT_EQ(popup.GetPopupState(), xtpPopupStateShow) << "a popup the user let go of stays";

    // A click where it stands now names the item.
    owner.heard.clear();
    const POINT inside{now.left + 20, now.top + 20};
    PopupControlTestsMouse(popup.m_hWnd, 2, inside);
    PopupControlTestsMouse(popup.m_hWnd, 3, inside);
    ASSERT_EQ(owner.heard.size(), 1u);
    EXPECT_EQ(owner.heard[0].code, static_cast<WPARAM>(XTP_PCN_ITEMCLICK));
    EXPECT_EQ(owner.heard[0].object, reinterpret_cast<LPARAM>(item));

    // Close takes it away at once.
    popup.Close();
    EXPECT_EQ(popup.GetPopupState(), xtpPopupStateClosed);
    EXPECT_FALSE(::IsWindow(popup.m_hWnd));
    owner.popup = nullptr;
    PopupControlTestsPump();
  }
}

TEST_F(GuiProcess, APopupItemFitsItsContentAtItsWidth) {
  if (!StartGuiProcess()) return;
  CXTPPopupControl popup;
  const CString longText =
      u"<TextBlock TextWrapping='Wrap'>A text long enough to need many lines at this width, and then some more "
      u"words so that it goes on and on over the item's height.</TextBlock>";
  struct Case {
    const char* name;
    CString markup;
    bool grows;
  };
  const Case cases[] = {
      {"a long wrapped text grows it", longText, true},
      {"a short text keeps its size", u"<TextBlock>Short</TextBlock>", false},
      {"markup that does not parse keeps its size", u"<Nonsense/>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRect rect(0, 0, 120, 30);
    CXTPPopupItem* item = popup.AddItem(new CXTPPopupItem(&rect, c.markup));
    item->FitToContent();
    EXPECT_EQ(item->GetRect().Width(), 120);
    if (c.grows)
      EXPECT_GT(item->GetRect().Height(), 30);
    else
      EXPECT_EQ(item->GetRect().Height(), 30);
  }
  EXPECT_EQ(popup.GetItemCount(), 3);
  popup.RemoveAllItems();
  EXPECT_EQ(popup.GetItemCount(), 0);
}
