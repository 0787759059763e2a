/*
 * Drives annotation layers with made-up window messages and checks selection, drags, cursors and
 * mouse capture. A message goes to the container's RelayEvent, which offers it to its layers; the
 * result tells whether one took it. A press on an object starts tracking and captures the mouse,
 * moves past a small threshold change the object, and a release or Escape ends the drag. Recording
 * subclasses write the hooks they receive into lists, so a test can compare the calls and their
 * order at once. Cursor position, capture and keyboard state live outside the objects, so tests
 * set them before use and release the capture at the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "annotations/VXAnnoCallout.h"
#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoCursors.h"
#include "annotations/VXAnnoLayer.h"
#include "dll/annotations/tests/AnnoTestKeys.h"
#include "dll/annotations/tests/AnnoTestKinds.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "ui/Mouse.h"

using Gdiplus::PointF;

namespace {

// The window's screen position: image points are screen points less this.
constexpr int kMouseTestsLeft = 100, kMouseTestsTop = 50;

// Records the drag hooks the layer calls.
class AnnoMouseHooks : public VXAnnoContainer {
 public:
  explicit AnnoMouseHooks(CWnd* wnd) : VXAnnoContainer(wnd) {}
  // Hooks of every sort share one list, so comparing it whole also catches an extra call or a
  // wrong order. Tests that run several cases clear it before each.
  std::vector<std::string> calls;
  void OnBeginObjectMove(VXAnnoObject*) override { calls.push_back("begin move"); }
  void OnEndObjectMove(VXAnnoObject*, bool unchanged) override { calls.push_back(End("move", unchanged)); }
  void OnBeginObjectResize(VXAnnoObject*) override { calls.push_back("begin resize"); }
  void OnEndObjectResize(VXAnnoObject*, bool unchanged) override { calls.push_back(End("resize", unchanged)); }
  void OnBeginObjectRotate(VXAnnoObject*) override { calls.push_back("begin rotate"); }
  void OnEndObjectRotate(VXAnnoObject*, bool unchanged) override { calls.push_back(End("rotate", unchanged)); }

 private:
  static std::string End(const char* what, bool unchanged) {
    return std::string("end ") + what + (unchanged ? " unchanged" : " changed");
  }
};

// An object that answers every hit test with one target.
class AnnoMouseFixedTarget : public VXAnnoObject {
 public:
  AnnoMouseFixedTarget(VXAnnoLayer* layer, EHitTarget target) : VXAnnoObject(layer), m_target(target) {}
  // The point is ignored, so the object is hit anywhere in the image and needs no size or
  // location.
  EHitTarget HitTest(const PointF&) override { return m_target; }

 private:
  EHitTarget m_target;
};

// A headless window at a known screen position.
struct AnnoMouseWindow {
  CWnd wnd;
  AnnoMouseWindow() { wnd.Attach(testsupport::MakeTestWindow(kMouseTestsLeft, kMouseTestsTop, 1200, 900)); }
};

// Builds a message whose pt is the screen position of an image point: (500, 500) becomes (600,
// 550). Fractions are cut off, so 545.5 is sent as 545. For mouse messages lParam stays 0 and
// holds no coordinates.
MSG AnnoMouseMessage(UINT message, float x, float y, WPARAM wParam = 0, LPARAM lParam = 0) {
  MSG msg{};
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.pt = POINT{static_cast<LONG>(x) + kMouseTestsLeft, static_cast<LONG>(y) + kMouseTestsTop};
  msg.hwnd = nullptr;
  return msg;
}

class AnnoLayerMouseTest : public ::testing::Test {
 protected:
  AnnoTestKindScope kinds;
  // The window is declared before the container that points to it, so it is built first and
  // destroyed last.
  AnnoMouseWindow window;
  AnnoMouseHooks c{&window.wnd};
  VXAnnoLayer* layer = c.Layers()[0];
  AnnoTestRect* rect = nullptr;  // its box: (450, 462.5) to (550, 537.5)

  void SetUp() override {
    ASSERT_TRUE(window.wnd.GetSafeHwnd());
    // With 1000 units a side, a location of 0.5 is image point 500 and a drag of one unit changes
    // it by 0.001.
    c.Properties().ImageSize = Gdiplus::SizeF(1000, 1000);
    // Off by default here so that drags end exactly where the pointer does; the grid test turns it
    // on.
    c.Properties().SnapToGrid = false;
    rect = AddRect(0.5f, 0.5f);
    // Clears whatever the setup did to the flag, so a test sees only the changes its own messages
    // make.
    c.SetModified(false);
  }
  // A test that stops at a failed ASSERT in the middle of a drag would otherwise leave the capture
  // to the next one.
  void TearDown() override { ReleaseCapture(); }
  AnnoTestRect* AddRect(float x, float y) {
    auto* r = new AnnoTestRect(layer);
    EXPECT_TRUE(r->Create(AnnoTestRect::KnownData));
    r->SetLocation(PointF(x, y));
    layer->AddObject(r);
    return r;
  }
  // Moves the real cursor along with the message, because Key and the cursor handling go by the
  // cursor's position. Returns whether the container took the message.
  bool Send(UINT message, float x, float y, WPARAM wParam = 0) {
    SetCursorPos(static_cast<int>(x) + kMouseTestsLeft, static_cast<int>(y) + kMouseTestsTop);
    MSG msg = AnnoMouseMessage(message, x, y, wParam);
    return c.RelayEvent(&msg);
  }
  // A key message carries the pointer's current position, so an Escape in the middle of a drag
  // comes from the point of the last Send.
  bool Key(UINT key) {
    MSG msg = AnnoMouseMessage(WM_KEYDOWN, 0, 0, key);
    msg.pt = POINT{};
    GetCursorPos(&msg.pt);
    return c.RelayEvent(&msg);
  }
  bool Captured() const { return GetCapture() == window.wnd.GetSafeHwnd(); }
};

TEST_F(AnnoLayerMouseTest, ClickWithinThreeUnitsSelectsWithoutMoving) {
  EXPECT_TRUE(Send(WM_LBUTTONDOWN, 500, 500));
  EXPECT_TRUE(rect->GetSelected());
  EXPECT_TRUE(rect->GetFocused());
  EXPECT_TRUE(layer->IsTracking());
  EXPECT_EQ(layer->TrackingTarget(), VXAnnoObject::htInside);
  EXPECT_TRUE(Captured());
  // The pointer is exactly 3 units off on both axes, which still counts as a click.
  EXPECT_FALSE(Send(WM_MOUSEMOVE, 503, 497));  // not beyond the threshold
  EXPECT_TRUE(Send(WM_LBUTTONUP, 503, 497));
  EXPECT_FALSE(layer->IsTracking());
  EXPECT_FALSE(Captured());
  // The release reports an end even though no move began, so a hook for the end cannot rely on an
  // earlier begin.
  EXPECT_EQ(c.calls, std::vector<std::string>({"end move unchanged"}));
  EXPECT_FALSE(c.Modified());
  EXPECT_FLOAT_EQ(rect->GetLocation().X, 0.5f);
  EXPECT_FLOAT_EQ(rect->GetLocation().Y, 0.5f);
}

TEST_F(AnnoLayerMouseTest, PressesWithShiftCtrlAndOnEmptySpace) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    bool onSelected;  // else on empty space
    bool expectFirst, expectSecond;
  } cases[] = {
      {"shift on a selected object keeps the selection", {VK_SHIFT}, true, true, true},
      {"ctrl+shift on a selected object deselects it", {VK_SHIFT, VK_CONTROL}, true, false, true},
      {"shift on empty space keeps the selection", {VK_SHIFT}, false, true, true},
      {"a plain press on empty space clears it", {}, false, false, false},
      {"a plain press on a selected object keeps only it", {}, true, true, false},
  };
  // Centred at (100, 100), far from both press points, so its selection changes only through what
  // is done to the rectangle or to empty space.
  AnnoTestRect* second = AddRect(0.1f, 0.1f);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    layer->SelectObject(rect, true);
    // Adds to the selection, so each case starts with both objects selected.
    layer->SelectObject(second, false);
    {
      AnnoTestKeysDown keys({});
      BYTE state[256] = {};
      // The high bit marks a key as down. The array starts at zero and replaces the whole keyboard
      // state, so keys not listed are up.
      for (int key : k.keys) state[key] = 0x80;
      SetKeyboardState(state);
      const bool taken = Send(WM_LBUTTONDOWN, k.onSelected ? 500 : 900, k.onSelected ? 500 : 900);
      // A press on empty space may clear the selection, yet it is not taken and captures nothing.
      // Ctrl+Shift on the object is taken even though it deselects it.
      EXPECT_EQ(taken, k.onSelected);
      EXPECT_EQ(Captured(), k.onSelected);
      Send(WM_LBUTTONUP, k.onSelected ? 500 : 900, k.onSelected ? 500 : 900);
    }
    EXPECT_EQ(rect->GetSelected(), k.expectFirst);
    EXPECT_EQ(second->GetSelected(), k.expectSecond);
    EXPECT_FALSE(Captured());
  }
}

TEST_F(AnnoLayerMouseTest, MoveDragSnapsToTheGridUnlessAltIsHeld) {
  c.Properties().SnapToGrid = true;
  c.Properties().GridSize = PointF(10, 10);
  struct Case {
    bool alt;
    // Snapping goes down to the grid line and not to the nearest one: 516 becomes 510, although
    // 520 is closer, and 523 becomes 520. With Alt the pointer's own 516 and 523 stand.
    float x, y;
  } cases[] = {{false, 0.51f, 0.52f}, {true, 0.516f, 0.523f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.alt ? "alt" : "snapped");
    // Both cases drag the same rectangle, so it goes back to the start first.
    rect->SetLocation(PointF(0.5f, 0.5f));
    c.calls.clear();
    c.SetModified(false);
    // A bare braced list cannot be an operand of the conditional operator, so both sides name
    // their type.
    AnnoTestKeysDown keys(k.alt ? std::initializer_list<int>{VK_MENU} : std::initializer_list<int>{});
    ASSERT_TRUE(Send(WM_LBUTTONDOWN, 500, 500));
    EXPECT_TRUE(Send(WM_MOUSEMOVE, 504, 502));  // beyond the threshold in x
    if (!k.alt) {
      EXPECT_FLOAT_EQ(rect->GetLocation().X, 0.5f);  // 504 snaps back to 500
    }
    EXPECT_TRUE(Send(WM_MOUSEMOVE, 516, 523));
    EXPECT_NEAR(rect->GetLocation().X, k.x, 1e-5);
    EXPECT_NEAR(rect->GetLocation().Y, k.y, 1e-5);
    EXPECT_TRUE(Send(WM_LBUTTONUP, 516, 523));
    // Two moves were sent, but the begin hook comes only once, with the first move past the
    // threshold.
    EXPECT_EQ(c.calls, std::vector<std::string>({"begin move", "end move changed"}));
    EXPECT_TRUE(c.Modified());
  }
}

TEST_F(AnnoLayerMouseTest, ResizeAndRotateDragsCallTheirHooksOnce) {
  // The bottom-right handle sits on the frame 8 units out; the rotate knob 3 handle sizes below the frame.
  struct Case {
    const char* name;
    // Press points for the box at scale 1. The handle is at 550 + 8 = 558 and 537.5 + 8 = 545.5;
    // the knob is 3 times 8 below the frame, at 545.5 + 24 = 569.5.
    PointF press, step1, step2;
    VXAnnoObject::EHitTarget target;
    std::vector<std::string> calls;
  } cases[] = {
      {"resize", {558, 545.5f}, {568, 555.5f}, {578, 565.5f}, VXAnnoObject::htBottomRight,
       {"begin resize", "end resize changed"}},
      {"rotate", {500, 569.5f}, {540, 560}, {580, 520}, VXAnnoObject::htRotate, {"begin rotate", "end rotate changed"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    c.calls.clear();
    c.SetModified(false);
    // Undoes the resize so that the next press point fits again. The angle is not reset, so the
    // rotate case has to stay last.
    rect->SetScale(Gdiplus::SizeF(1, 1));
    layer->SelectObject(rect, true);
    ASSERT_TRUE(Send(WM_LBUTTONDOWN, k.press.X, k.press.Y));
    EXPECT_EQ(layer->TrackingTarget(), k.target);
    EXPECT_TRUE(Send(WM_MOUSEMOVE, k.step1.X, k.step1.Y));
    EXPECT_TRUE(Send(WM_MOUSEMOVE, k.step2.X, k.step2.Y));
    EXPECT_TRUE(Send(WM_LBUTTONUP, k.step2.X, k.step2.Y));
    EXPECT_EQ(c.calls, k.calls);
    EXPECT_TRUE(c.Modified());
    if (k.target == VXAnnoObject::htRotate) {
      EXPECT_NE(rect->GetAngle(), 0.0f);
    } else {
      // The corner was pulled outwards, so the scale must have grown past 1.
      EXPECT_GT(rect->GetScale().Width, 1.0f);
    }
  }
}

TEST_F(AnnoLayerMouseTest, EscapeDuringAMoveRestoresTheLocation) {
  // Run with both values, because Escape has to put the modified flag back to what it was; simply
  // clearing it would lose an earlier change.
  for (bool modifiedBefore : {false, true}) {
    SCOPED_TRACE(modifiedBefore);
    c.calls.clear();
    c.SetModified(modifiedBefore);
    ASSERT_TRUE(Send(WM_LBUTTONDOWN, 500, 500));
    EXPECT_TRUE(Send(WM_MOUSEMOVE, 540, 530));
    EXPECT_NEAR(rect->GetLocation().X, 0.54f, 1e-5);
    EXPECT_TRUE(Captured());
    EXPECT_TRUE(Key(VK_ESCAPE));
    EXPECT_FLOAT_EQ(rect->GetLocation().X, 0.5f);
    EXPECT_FLOAT_EQ(rect->GetLocation().Y, 0.5f);
    // The drag did move the object, but after the restore the end hook reports it as unchanged.
    EXPECT_EQ(c.calls, std::vector<std::string>({"begin move", "end move unchanged"}));
    EXPECT_EQ(c.Modified(), modifiedBefore);
    EXPECT_FALSE(layer->IsTracking());
    EXPECT_FALSE(Captured());
    // The release after Escape ends nothing more; Escape without a drag is not taken.
    EXPECT_FALSE(Send(WM_LBUTTONUP, 540, 530));
    EXPECT_FALSE(Key(VK_ESCAPE));
    EXPECT_EQ(c.calls.size(), 2u);
  }
}

TEST_F(AnnoLayerMouseTest, CalloutAnchorAndBoxDragApartAndEscapeRestores) {
  // The box (150, 187.5) to (250, 212.5); the anchor's knob at (500, 500), above the rectangle.
  auto* callout = static_cast<VXAnnoCallout*>(
      VXAnnoContainer::CreateInstance(layer, VXAnnoObject::classCallout, u"C720B321-93A1-4772-8FEE-81E7D901D204"));
  ASSERT_NE(callout, nullptr);
  layer->AddObject(callout);
  callout->SetLocation(PointF(0.2f, 0.2f));
  ASSERT_TRUE(Send(WM_LBUTTONDOWN, 504, 504));
  // The rectangle lies under the same point. The callout, added later, gets the press.
  EXPECT_EQ(layer->TrackingTarget(), VXAnnoObject::htAnchor);
  EXPECT_TRUE(Send(WM_MOUSEMOVE, 604, 554));
  // The press was 4 units off the knob's centre, and that distance is kept: the pointer travels
  // 100, so the anchor goes from 0.5 to 0.6 and not to 0.604.
  EXPECT_NEAR(callout->GetAnchorPos().X, 0.6f, 1e-5);
  EXPECT_TRUE(Key(VK_ESCAPE));
  EXPECT_FLOAT_EQ(callout->GetAnchorPos().X, 0.5f);
  EXPECT_FLOAT_EQ(callout->GetAnchorPos().Y, 0.5f);
  EXPECT_FLOAT_EQ(callout->GetLocation().X, 0.2f);
  // Neither the callout's box nor the rectangle below the knob may follow an anchor drag.
  EXPECT_FLOAT_EQ(rect->GetLocation().X, 0.5f);

  ASSERT_TRUE(Send(WM_LBUTTONDOWN, 200, 200));
  EXPECT_EQ(layer->TrackingTarget(), VXAnnoObject::htInside);
  EXPECT_TRUE(Send(WM_MOUSEMOVE, 300, 300));
  EXPECT_TRUE(Send(WM_LBUTTONUP, 300, 300));
  // The box moves by 100 units, from 0.2 to 0.3, while the anchor stays where it was on the image.
  EXPECT_NEAR(callout->GetLocation().X, 0.3f, 1e-5);
  EXPECT_FLOAT_EQ(callout->GetAnchorPos().X, 0.5f);
  EXPECT_FLOAT_EQ(callout->GetAnchorPos().Y, 0.5f);
}

TEST_F(AnnoLayerMouseTest, CursorByTargetAndSelection) {
  // Takes out the rectangle from SetUp, so only the object with the fixed target can answer. The
  // rect member must not be used after this.
  layer->Clear();
  struct Case {
    VXAnnoObject::EHitTarget target;
    UINT cursor;  // when selected
    // True for targets that show their cursor on an unselected object as well. The others show it
    // only on a selected one. Opposite handles share a cursor, such as 136 for top left and bottom
    // right.
    bool always;
  } cases[] = {
      {VXAnnoObject::htTopLeft, 136, false},     {VXAnnoObject::htTop, 134, false},
      {VXAnnoObject::htTopRight, 135, false},    {VXAnnoObject::htRight, 133, false},
      {VXAnnoObject::htBottomRight, 136, false}, {VXAnnoObject::htBottom, 134, false},
      {VXAnnoObject::htBottomLeft, 135, false},  {VXAnnoObject::htLeft, 133, false},
      {VXAnnoObject::htInside, 132, true},       {VXAnnoObject::htRotate, 130, false},
      {VXAnnoObject::htPoint, 131, false},       {VXAnnoObject::htCurvePoint, 131, false},
      {VXAnnoObject::htAnchor, 131, false},      {VXAnnoObject::htLabel, 132, true},
  };
  // WM_SETCURSOR carries the hit code in the low word and the mouse message that caused it in the
  // high word.
  const LPARAM client = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
  for (const Case& k : cases) {
    for (bool selected : {true, false}) {
      SCOPED_TRACE(std::to_string(k.target) + (selected ? " selected" : " unselected"));
      layer->Clear();
      auto* object = new AnnoMouseFixedTarget(layer, k.target);
      layer->AddObject(object);
      object->SetSelected(selected);
      // Clears the cursor of the round before, which could otherwise pass for the expected one or
      // hide that none was set.
      SetCursor(nullptr);
      MSG msg = AnnoMouseMessage(WM_SETCURSOR, 10, 10, 0, client);
      SetCursorPos(msg.pt.x, msg.pt.y);
      // Taken in every case, also for an unselected handle where the cursor remains null.
      EXPECT_TRUE(c.RelayEvent(&msg));
      EXPECT_EQ(GetCursor(), selected || k.always ? VXAnnoCursors::Load(k.cursor) : nullptr);
    }
  }
  SetCursor(nullptr);
  // Outside the client area, and over empty space, nothing is answered.
  MSG frame = AnnoMouseMessage(WM_SETCURSOR, 10, 10, 0, MAKELPARAM(2, WM_MOUSEMOVE));
  // The last object of the loop is still in the layer and is hit everywhere, so it is the hit code
  // alone that turns the message away.
  EXPECT_FALSE(c.RelayEvent(&frame));
  layer->Clear();
  MSG empty = AnnoMouseMessage(WM_SETCURSOR, 10, 10, 0, client);
  EXPECT_FALSE(c.RelayEvent(&empty));
  EXPECT_EQ(GetCursor(), nullptr);
}

// Counts the mouse hooks the layer gives the object under the pointer.
class AnnoMouseHookedRect : public AnnoTestRect {
 public:
  using AnnoTestRect::AnnoTestRect;
  std::vector<std::string> hooks;
  void OnLButtonDown(UINT, PointF) override { hooks.push_back("down"); }
  // Records x as well, so the test can tell at which point the release was reported.
  void OnLButtonUp(UINT, PointF p) override { hooks.push_back("up " + std::to_string(static_cast<int>(p.X))); }
  void OnLButtonDblClk(UINT, PointF) override { hooks.push_back("dblclk"); }
  void OnMouseMove(UINT, PointF) override { hooks.push_back("move"); }
};

TEST_F(AnnoLayerMouseTest, ObjectHooksDoubleClickAndCaptureWhenTheObjectGoes) {
  layer->Clear();
  auto* hooked = new AnnoMouseHookedRect(layer);
  ASSERT_TRUE(hooked->Create(AnnoTestRect::KnownData));
  hooked->SetLocation(PointF(0.5f, 0.5f));
  layer->AddObject(hooked);
  EXPECT_FALSE(Send(WM_MOUSEMOVE, 500, 500));  // hovering: the object hears it, the layer does not take it
  EXPECT_TRUE(Send(WM_LBUTTONDBLCLK, 500, 500));
  EXPECT_FALSE(Send(WM_LBUTTONDBLCLK, 900, 900));
  ASSERT_TRUE(Send(WM_LBUTTONDOWN, 500, 500));
  EXPECT_TRUE(Send(WM_MOUSEMOVE, 520, 500));  // dragging: no hover hook
  EXPECT_TRUE(Key(VK_ESCAPE));                // released where the pointer is
  // Escape reports the release at 520, the pointer's place, and not at the press point. The double
  // click at 900 met no object and left no entry.
  EXPECT_EQ(hooked->hooks, std::vector<std::string>({"move", "dblclk", "down", "up 520"}));

  // Deleting the pressed object ends the capture with it.
  ASSERT_TRUE(Send(WM_LBUTTONDOWN, 500, 500));
  EXPECT_TRUE(Captured());
  // The press selected the object, so it goes with the selection. The hooked pointer must not be
  // used after this.
  layer->DeleteSelection();
  EXPECT_FALSE(layer->IsTracking());
  EXPECT_FALSE(Captured());
}

// Pins the hot spots of the cursors the layer shows for its hit targets, and that each id in the
// range loads a picture.
TEST(AnnoLayerCursors, HotSpotsOfTheLoadedCursors) {
  const std::pair<UINT, POINT> hot[] = {{130, {16, 16}}, {131, {14, 15}}, {132, {0, 0}}, {133, {15, 15}},
                                        {134, {15, 15}}, {135, {15, 15}}, {136, {15, 15}}};
  for (const auto& [id, spot] : hot) {
    SCOPED_TRACE(id);
    HCURSOR cursor = VXAnnoCursors::Load(id);
    ASSERT_TRUE(cursor);
    // Starts at a value no entry has, since an untouched (0, 0) would pass for cursor 132.
    POINT read{-1, -1};
    ASSERT_TRUE(plat::GetCursorHotSpot(cursor, &read));
    EXPECT_EQ(read.x, spot.x);
    EXPECT_EQ(read.y, spot.y);
  }
  // Eleven cursors, each with something drawn.
  for (UINT id = 130; id <= 140; ++id) {
    HCURSOR cursor = VXAnnoCursors::Load(id);
    ASSERT_TRUE(cursor) << id;
    int black = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) black += plat::GetCursorPixel(cursor, x, y) == 0;
    // Each black pixel of the 32 by 32 adds one to the count; more than 10 rules out an empty or
    // nearly empty picture.
    EXPECT_GT(black, 10) << id;
  }
  // The first id past the range gives null and no substitute cursor.
  EXPECT_EQ(VXAnnoCursors::Load(141), nullptr);
}

// Runs without the fixture because it needs two layers whose objects overlap: one hit everywhere
// in the active layer, and a rectangle around (500, 500) in the layer in front.
TEST(AnnoContainerRelay, HiddenContainersAndLayersAndMissingWindows) {
  AnnoTestKindScope kinds;
  AnnoMouseWindow window;
  AnnoMouseHooks c(&window.wnd);
  c.Properties().ImageSize = Gdiplus::SizeF(1000, 1000);
  // Taken before AddLayer, which puts the new layer at index 0 and moves this one back.
  VXAnnoLayer* active = c.Layers()[0];
  VXAnnoLayer* first = c.AddLayer(u"top", nullptr, false);  // in front of the active layer
  ASSERT_EQ(c.Layers()[0], first);
  active->AddObject(new AnnoMouseFixedTarget(active, VXAnnoObject::htInside));
  auto* onTop = new AnnoTestRect(first);
  ASSERT_TRUE(onTop->Create(AnnoTestRect::KnownData));
  onTop->SetLocation(PointF(0.5f, 0.5f));
  first->AddObject(onTop);
  const LPARAM client = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);

  // The active layer answers the cursor while visible, though the first layer holds an object too.
  SetCursorPos(10 + kMouseTestsLeft, 10 + kMouseTestsTop);  // only the fixed-target object is there
  // OnSetCursor is given no point, so the cursor's position decides which object is hit.
  EXPECT_TRUE(c.OnSetCursor(HTCLIENT, WM_MOUSEMOVE));
  SetCursorPos(500 + kMouseTestsLeft, 500 + kMouseTestsTop);
  EXPECT_TRUE(c.OnSetCursor(HTCLIENT, WM_MOUSEMOVE));  // the fixed target answers everywhere
  active->SetVisible(false);
  EXPECT_TRUE(c.OnSetCursor(HTCLIENT, WM_MOUSEMOVE));  // now the first visible layer, over its rectangle
  SetCursorPos(10 + kMouseTestsLeft, 10 + kMouseTestsTop);
  // The active layer is hidden and the front layer's rectangle, from 450 to 550 across, does not
  // reach this point.
  EXPECT_FALSE(c.OnSetCursor(HTCLIENT, WM_MOUSEMOVE));
  first->SetVisible(false);
  EXPECT_FALSE(c.OnSetCursor(HTCLIENT, WM_MOUSEMOVE));
  first->SetVisible(true);
  active->SetVisible(true);

  // A press goes to the first visible layer that takes it, and the container tracks it.
  MSG press = AnnoMouseMessage(WM_LBUTTONDOWN, 500, 500);
  ASSERT_TRUE(c.RelayEvent(&press));
  EXPECT_TRUE(first->IsTracking());
  EXPECT_FALSE(active->IsTracking());
  EXPECT_TRUE(c.IsTracking());
  c.SetVisible(false);
  // A hidden container reports no tracking and takes no messages, but the layer keeps its drag.
  // The release works once the container is visible again.
  EXPECT_FALSE(c.IsTracking());
  MSG release = AnnoMouseMessage(WM_LBUTTONUP, 500, 500);
  EXPECT_FALSE(c.RelayEvent(&release));
  EXPECT_FALSE(c.OnSetCursor(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_TRUE(first->IsTracking());
  c.SetVisible(true);
  EXPECT_TRUE(c.RelayEvent(&release));
  EXPECT_FALSE(c.IsTracking());

  // A hidden layer is offered nothing: the press falls through to the active layer.
  first->SetVisible(false);
  ASSERT_TRUE(c.RelayEvent(&press));
  EXPECT_FALSE(first->IsTracking());
  EXPECT_TRUE(active->IsTracking());
  EXPECT_TRUE(c.RelayEvent(&release));
  // There is no TearDown here to give the capture back.
  ReleaseCapture();

  // Without a window, or with a window without a handle, messages are ignored.
  CWnd noHandle;
  // The cast gives both list entries the type CWnd*, without which the list's type could not be
  // deduced. noHandle was never attached, so it stands for a window object without a handle.
  for (CWnd* wnd : {static_cast<CWnd*>(nullptr), &noHandle}) {
    c.SetWnd(wnd);
    EXPECT_FALSE(c.RelayEvent(&press));
    // Sent to the layer directly as well, since the container turns the message away before a
    // layer would see it.
    EXPECT_FALSE(active->RelayEvent(&press));
    EXPECT_FALSE(c.IsTracking());
    EXPECT_FALSE(c.OnSetCursor(HTCLIENT, WM_MOUSEMOVE));
    MSG cursor = AnnoMouseMessage(WM_SETCURSOR, 500, 500, 0, client);
    EXPECT_FALSE(active->RelayEvent(&cursor));
  }
  // noHandle is declared after c and destroyed before it, so the container must let go of it here.
  c.SetWnd(nullptr);
}

}  // namespace
