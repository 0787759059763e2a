// The effect control window on the offscreen platform over the seven
// effects of a new export queue, with the program's texts: the edge cases
// of its layout and rows as one table (empty queue, collapsing and
// restoring a group, the tint greying its rows, the default tick and the
// double click, tick spacing, label widths, the scroll position after a
// collapse, a stored value above its maximum); and every one of the 33
// rows, worked through its own control as a user works it, changing
// exactly its own parameter of its own effect and nothing else, with every
// child of the window holding an id of its own.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "base/VXPropertyContainer.h"
#include "imaging/VXPIPEffect.h"
#include "imaging/VXPIPEffectQueue.h"
#include "src/app/importexport/VXPIPEffectControl.h"
#include "src/app/importexport/VXPIPEffectControlWnd.h"
#include "src/app/tests/importexport/ImageExportTestSupport.h"
#include "testsupport/ModalScript.h"
#include "ui/AfxWin.h"
#include "ui/CommonCtrls.h"
#include "ui/Keyboard.h"
#include "ui/MessageBox.h"
#include "ui/WinCtrls.h"
#include "ui/WidgetTesting.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

using EffectWndGroup = CVXPIPEffectControlWnd::SEffectGroup;

// The owner: counts the window's change messages as they arrive.
class EffectWndOwner : public CWnd {
 public:
  int changes = 0;

 protected:
  // Returning TRUE marks the change message as handled, so it does not go on to CWnd. The result
  // pointer may be null and is checked before it is written.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    if (message == CVXPIPEffectControlWnd::ChangeMessage()) {
      ++changes;
      if (pResult) *pResult = 0;
      return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, pResult);
  }
};

// Every parameter of every effect as text, keyed by effect and key.
using EffectWndValueMap = std::map<std::string, std::string>;

// Takes a snapshot to compare before and after a user action. Besides one entry per parameter,
// each effect has an entry under its bare ID holding its on or off state: an enabled effect 3
// gives "3" the value "3 on ". An action that also switched an effect would therefore show up as
// an additional changed key.
EffectWndValueMap EffectWndValues(const VXPIPEffectQueue& queue) {
  EffectWndValueMap values;
  for (const VXPIPEffectPtr& effect : queue.Effects()) {
    const std::string prefix = std::to_string(effect->ID()) + (effect->Enabled() ? " on " : " off ");
    values[std::to_string(effect->ID())] = prefix;
    for (VXPropertyContainer* container : effect->VXPGetPropertyContainers())
      for (VXProperty* p : container->Properties())
        values[std::to_string(effect->ID()) + " " + plat::ToUtf8(p->Template()->Properties().Name.view())] =
            plat::ToUtf8(p->ToString(nullptr, nullptr, -1).view());
  }
  return values;
}

// The keys whose values differ.
std::vector<std::string> EffectWndChanged(const EffectWndValueMap& before, const EffectWndValueMap& after) {
  // A key that was not there before counts as changed too. The result follows the map's sorted
  // order.
  std::vector<std::string> changed;
  for (const auto& [key, value] : after)
    if (!before.count(key) || before.at(key) != value) changed.push_back(key);
  return changed;
}

// The effect's parameter of that key (lookups by name know no keys: the
// effects write the key into the schema after making the property).
VXProperty* EffectWndParameter(VXPIPEffect& effect, const char16_t* key) {
  // Compares the name in each property's template and returns null when none matches. The tests
  // dereference the result directly, so the key they pass must exist in that effect.
  for (VXPropertyContainer* container : effect.VXPGetPropertyContainers())
    for (VXProperty* p : container->Properties())
      if (p->Template()->Properties().Name == key) return p;
  return nullptr;
}

// Handles what is queued for all windows of the thread, including messages posted by the handlers
// meanwhile, and returns as soon as the queue is empty. The tests call it before reading change
// counts or values, so that posted notifications have arrived.
void EffectWndPump() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
}

class EffectControlWndTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() { ASSERT_TRUE(imageexporttest::StartGuiWithProgramTexts()); }

  void SetUp() override {
    // Each run starts from a new queue, so values set by an earlier test or case do not carry
    // over.
    queue_ = std::make_shared<VXPIPEffectQueue>();
    queue_->Init();
  }
  void TearDown() override {
    // The control window is a child of the owner, so it goes first.
    wnd_.reset();
    owner_.reset();
  }

  // The window over the queue in a client area of the size; the fill's
  // change messages are counted away.
  void Show(int width, int height, bool allOn) {
    // Effects are enabled before the window gets the queue, so that it is filled with them already
    // on. With allOn false they keep the state they had.
    if (allOn)
      for (const VXPIPEffectPtr& effect : queue_->Effects()) effect->Enable(true);
    owner_ = std::make_unique<EffectWndOwner>();
    // The owner is created visible because IsWindowVisible is true for a child control only if its
    // parents are visible as well.
    ASSERT_TRUE(owner_->CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, width + 40, height + 40), nullptr, 0));
    wnd_ = std::make_unique<CVXPIPEffectControlWnd>();
    ASSERT_TRUE(wnd_->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), owner_.get(), 200));
    wnd_->SetEffectQueue(queue_);
    // The fill's messages must be delivered before they are counted. Their number is kept in
    // filled_, and the owner's counter restarts at 0, so a test sees only the changes it causes
    // itself.
    EffectWndPump();
    filled_ = owner_->changes;
    owner_->changes = 0;
  }

  // Collects the rows group by group from top to bottom. The pointers belong to the window's
  // current groups, so collect them again after the window is given a queue.
  std::vector<CVXPIPEffectControl*> Rows() const {
    std::vector<CVXPIPEffectControl*> rows;
    for (const auto& group : wnd_->GetGroups()) rows.insert(rows.end(), group->rows.begin(), group->rows.end());
    return rows;
  }
  EffectWndGroup& GroupOf(VXPIPEffect::EClass id) const {
    for (const auto& group : wnd_->GetGroups())
      if (group->pEffect->ID() == id) return *group;
    // The function returns a reference and has no null to give back, so an unknown effect ends the
    // test with an exception.
    throw std::runtime_error("no such group");
  }
  CVXPIPEffectControl* Row(VXPIPEffect::EClass id, const char16_t* key) const {
    for (CVXPIPEffectControl* row : GroupOf(id).rows)
      if (row->GetParameter()->Template()->Properties().Name == key) return row;
    return nullptr;
  }
  // The header's check box clicked as a user clicks it.
  void ClickHeader(VXPIPEffect::EClass id) {
    ::SendMessageW(GroupOf(id).pHeader->GetCheckBox(), BM_CLICK, 0, 0);
    EffectWndPump();
  }
  SCROLLINFO Scroll() const {
    SCROLLINFO info{};
    // GetScrollInfo needs the structure's size filled in before the call.
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    ::GetScrollInfo(*wnd_, SB_VERT, &info);
    return info;
  }
  std::vector<int> Tics(CSliderCtrl* slider) const {
    std::vector<int> tics;
    // GetTic gives -1 past the last tick, which ends the loop. Ticks at the same position are all
    // kept, which the default tick case relies on.
    for (int i = 0; slider->GetTic(i) != -1; ++i) tics.push_back(slider->GetTic(i));
    return tics;
  }

  VXPIPEffectQueuePtr queue_;
  std::unique_ptr<EffectWndOwner> owner_;
  std::unique_ptr<CVXPIPEffectControlWnd> wnd_;
  int filled_ = 0;
};

TEST_F(EffectControlWndTest, EdgeCasesOfTheLayoutAndTheRows) {
  struct Case {
    const char* name;
    // The fixture is passed in as an argument, so the cases can be plain lambdas without captures
    // that reach its members.
    std::function<void(EffectControlWndTest&)> run;
  };
  const Case cases[] = {
      {"an empty queue has no groups, no height and a scroll range of 0 to 0",
       [](EffectControlWndTest& t) {
         t.queue_->Effects().clear();
         t.Show(300, 200, false);
         EXPECT_TRUE(t.wnd_->GetGroups().empty());
         EXPECT_EQ(t.wnd_->GetTotalHeight(), 0);
         EXPECT_EQ(t.Scroll().nMin, 0);
         EXPECT_EQ(t.Scroll().nMax, 0);
         EXPECT_EQ(t.filled_, 0);
       }},
      {"switching an effect off collapses its group, moves those below up, and on again restores its values",
       [](EffectControlWndTest& t) {
         t.Show(300, 2000, true);
         EffectWndGroup& vignette = t.GroupOf(VXPIPEffect::eVignette);
         EffectWndGroup& blur = t.GroupOf(VXPIPEffect::eBlur);
         CVXPIPEffectControl* amount = t.Row(VXPIPEffect::eVignette, u"imageffects.vignetter.amount");
         // SetInt changes only the property; UpdateControls brings the slider in line with it. The
         // value 64 must then survive collapsing and reopening the group.
         amount->GetParameter()->SetInt(64);
         amount->UpdateControls();
         // These are taken while the group is open. If it is 200 high with a header of 30, say,
         // the blur group below must move up by 170 on collapse and return to blurY afterwards.
         const int blurY = blur.y, fullHeight = vignette.height, headerHeight = vignette.pHeader->GetSize().cy;
         t.ClickHeader(VXPIPEffect::eVignette);
         EXPECT_FALSE(vignette.pEffect->Enabled());
         EXPECT_EQ(t.owner_->changes, 1);
         EXPECT_EQ(blur.y, blurY - (fullHeight - headerHeight));
         for (CVXPIPEffectControl* row : vignette.rows) {
           EXPECT_FALSE(row->IsShown());
           if (row->GetSlider()) EXPECT_FALSE(row->GetSlider()->IsWindowVisible());
         }
         t.ClickHeader(VXPIPEffect::eVignette);
         EXPECT_TRUE(vignette.pEffect->Enabled());
         EXPECT_EQ(blur.y, blurY);
         EXPECT_TRUE(amount->IsShown());
         EXPECT_TRUE(amount->GetSlider()->IsWindowVisible());
         EXPECT_EQ(amount->GetParameter()->GetInt(), 64);
         EXPECT_EQ(amount->GetSlider()->GetPos(), 64);
       }},
      {"the channel mixer's tint off greys its colour and strength rows without hiding them",
       [](EffectControlWndTest& t) {
         // The tint is on before the window is filled, so the dependent rows start enabled and the
         // click below switches it off.
         EffectWndParameter(*t.queue_->Effects().front(), u"imageffects.channelmixer.tint")->SetBool(true);
         t.Show(300, 2000, true);
         CVXPIPEffectControl* tint = t.Row(VXPIPEffect::eChannelMixer, u"imageffects.channelmixer.tint");
         CVXPIPEffectControl* colour = t.Row(VXPIPEffect::eChannelMixer, u"imageffects.channelmixer.tint.color");
         CVXPIPEffectControl* strength =
             t.Row(VXPIPEffect::eChannelMixer, u"imageffects.channelmixer.tint.saturation");
         EXPECT_TRUE(colour->IsEnabled());
         ::SendMessageW(*tint->GetButton(), BM_CLICK, 0, 0);
         EffectWndPump();
         for (CVXPIPEffectControl* row : {colour, strength}) {
           EXPECT_FALSE(row->IsEnabled()) << plat::ToUtf8(row->GetLabel().view());
           EXPECT_TRUE(row->IsShown());
         }
         EXPECT_FALSE(colour->GetTextBox()->IsWindowEnabled());
         EXPECT_FALSE(strength->GetSlider()->IsWindowEnabled());
         EXPECT_TRUE(t.Row(VXPIPEffect::eChannelMixer, u"imageffects.channelmixer.red")->IsEnabled());
       }},
      {"a double click sets the default; without a default it beeps, changes nothing and has no default tick",
       [](EffectControlWndTest& t) {
         VXPIPEffect& vignette = *t.queue_->Effects()[1];
         VXProperty* size = EffectWndParameter(vignette, u"imageffects.vignetter.size");
         // The flag has to be cleared before Show, since the slider's ticks are expected to
         // reflect it. The value 40 below must survive the double click.
         size->Template()->Properties().Flags &= ~VXPropertySchema::FlagHasDefault;
         size->SetInt(40);
         // Differs from the default of 28, so that the reset by the double click can be seen.
         EffectWndParameter(vignette, u"imageffects.vignetter.feather")->SetInt(50);
         t.Show(300, 2000, true);
         CVXPIPEffectControl* feather = t.Row(VXPIPEffect::eVignette, u"imageffects.vignetter.feather");
         CVXPIPEffectControl* noDefault = t.Row(VXPIPEffect::eVignette, u"imageffects.vignetter.size");
         // Windows sends double clicks only to window classes with this style. The test sends the
         // message directly and would not notice its absence, so the style is checked on its own.
         EXPECT_TRUE(::GetClassLongPtrW(*feather->GetSlider(), GCL_STYLE) & CS_DBLCLKS);
         ::SendMessageW(*feather->GetSlider(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
         EffectWndPump();
         EXPECT_EQ(feather->GetParameter()->GetInt(), 28);
         EXPECT_EQ(feather->GetSlider()->GetPos(), 28);
         EXPECT_EQ(t.owner_->changes, 1);
         // The beep counter keeps running across cases, so only the difference is compared.
         const unsigned beeps = plat::ui::MessageBeepsForTesting();
         ::SendMessageW(*noDefault->GetSlider(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
         EffectWndPump();
         EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
         EXPECT_EQ(noDefault->GetParameter()->GetInt(), 40);
         EXPECT_EQ(t.Tics(noDefault->GetSlider()), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
         // The counter was not reset after the first double click, so 1 here means that the second
         // one sent no change message.
         EXPECT_EQ(t.owner_->changes, 1);
       }},
      {"a range of 1 to 100 has a tick every 9, and its default one more",
       [](EffectControlWndTest& t) {
         t.Show(300, 2000, true);
         CVXPIPEffectControl* feather = t.Row(VXPIPEffect::eVignette, u"imageffects.vignetter.feather");
         // From 1 in steps of 9 come 10, 19, 28 and so on up to 91; the next step, 100, is the end
         // of the range and not among the ticks. The default, 28, falls on 1 + 3 * 9 and therefore
         // appears twice.
         EXPECT_EQ(t.Tics(feather->GetSlider()), (std::vector<int>{10, 19, 28, 28, 37, 46, 55, 64, 73, 82, 91}));
       }},
      {"labels take a third of a client width under 450 pixels and 150 from there on",
       [](EffectControlWndTest& t) {
         t.Show(300, 400, true);
         // Resizes the window and returns its client width with the set of label widths found. A
         // set with a single element means that all rows agree.
         const auto labelsFor = [&t](int width) {
           t.wnd_->MoveWindow(0, 0, width, 400);
           CRect client;
           t.wnd_->GetClientRect(&client);
           std::set<int> widths;
           for (CVXPIPEffectControl* row : t.Rows()) widths.insert(row->GetLabelWidth());
           return std::make_pair(client.Width(), widths);
         };
         const auto [narrow, narrowLabels] = labelsFor(300);
         ASSERT_LT(narrow, 450);
         EXPECT_EQ(narrowLabels, std::set<int>{narrow / 3});
         // 300 - narrow is the width lost between window and client area. If narrow were 284, the
         // window would have to be 465 wide for a client width of 449. A third of 449, rounded
         // down, is 149.
         const auto [almost, almostLabels] = labelsFor(449 + (300 - narrow));
         EXPECT_EQ(almost, 449);
         EXPECT_EQ(almostLabels, std::set<int>{149});
         // One pixel wider reaches the fixed width. A third of 450 is 150 as well, so the labels
         // do not jump at the border.
         const auto [wide, wideLabels] = labelsFor(450 + (300 - narrow));
         EXPECT_EQ(wide, 450);
         EXPECT_EQ(wideLabels, std::set<int>{150});
       }},
      {"a scroll position beyond the maximum after a collapse is pulled back to the maximum",
       [](EffectControlWndTest& t) {
         t.Show(300, 200, true);
         t.wnd_->SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
         const SCROLLINFO before = t.Scroll();
         ASSERT_GT(before.nPos, 0);
         // The last position that still fills the page: with a range of 0 to 999 and a page of 200
         // it would be 800.
         EXPECT_EQ(before.nPos, before.nMax - static_cast<int>(before.nPage) + 1);
         // Collapsing the first group shortens the content while the window is scrolled to the
         // bottom, which leaves the old position beyond the new maximum.
         t.ClickHeader(VXPIPEffect::eChannelMixer);
         const SCROLLINFO after = t.Scroll();
         EXPECT_LT(after.nMax, before.nMax);
         EXPECT_EQ(after.nPos, after.nMax - static_cast<int>(after.nPage) + 1);
         EXPECT_EQ(t.wnd_->GetScrollPosition(), after.nPos);
       }},
      {"a stored integer above its maximum is shown and stored at the maximum",
       [](EffectControlWndTest& t) {
         EffectWndParameter(*t.queue_->Effects()[1], u"imageffects.vignetter.amount")->SetInt(150);
         t.Show(300, 2000, false);
         CVXPIPEffectControl* amount = t.Row(VXPIPEffect::eVignette, u"imageffects.vignetter.amount");
         EXPECT_EQ(amount->GetSlider()->GetPos(), 100);
         // The property itself must have been brought from 150 down to 100, not only the slider,
         // and that without asking Show to enable the effect.
         EXPECT_EQ(amount->GetParameter()->GetInt(), 100);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one test, so the fixture is renewed by hand for each of them. The
    // framework's own TearDown afterwards finds both windows already released, and resetting empty
    // pointers does nothing.
    SetUp();
    c.run(*this);
    TearDown();
  }
}

// One user action per row, through the row's own control; the rows of each
// group are worked from the last, so the tint is switched off only after
// its colour and strength were changed.
TEST_F(EffectControlWndTest, EachOfTheThirtyThreeRowsChangesExactlyItsOwnParameter) {
  // With the tint off, the colour and strength rows would be disabled and could not be worked.
  EffectWndParameter(*queue_->Effects().front(), u"imageffects.channelmixer.tint")->SetBool(true);
  Show(400, 4000, true);
  ASSERT_EQ(Rows().size(), 33u);
  // Filling the window sends one change message per row.
  EXPECT_EQ(filled_, 33);

  // Every child of the window has an id of its own, and a refilled window
  // hands out the same ones (a notification carries 16 bits of an id).
  const auto childIds = [this] {
    // A multiset keeps repeated ids, so the count below can reveal two children sharing one.
    std::multiset<int> ids;
    for (HWND child = ::GetWindow(*wnd_, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
      ids.insert(static_cast<int>(::GetWindowLongPtrW(child, GWLP_ID)));
    return ids;
  };
  const std::multiset<int> ids = childIds();
  for (int id : ids) EXPECT_EQ(ids.count(id), 1u) << "id " << id;
  wnd_->SetEffectQueue(queue_);
  EffectWndPump();
  EXPECT_EQ(childIds(), ids);
  ASSERT_EQ(Rows().size(), 33u);

  // Built after the refill above, so that it holds rows of the current groups.
  std::vector<CVXPIPEffectControl*> order;
  for (const auto& group : wnd_->GetGroups()) order.insert(order.end(), group->rows.rbegin(), group->rows.rend());
  for (CVXPIPEffectControl* row : order) {
    // Must have the same form as the parameter keys in EffectWndValues, the effect's ID, a space
    // and the name, because the two are compared below.
    const std::string key = std::to_string(row->GetEffect()->ID()) + " " +
                            plat::ToUtf8(row->GetParameter()->Template()->Properties().Name.view());
    SCOPED_TRACE(key);
    // Taken anew for each row, since the rows worked earlier have left their parameters changed.
    const EffectWndValueMap before = EffectWndValues(*queue_);
    owner_->changes = 0;
    // The order of these checks matters: a colour row has both a text box and a button, and
    // testing for the button first would open the colour dialog instead of typing a colour.
    if (CSliderCtrl* slider = row->GetSlider()) {
      // At the top of the range the right arrow could not change anything, so the slider is moved
      // left there.
      const bool atTop = slider->GetPos() == slider->GetRangeMax();
      ::SendMessageW(*slider, WM_KEYDOWN, atTop ? VK_LEFT : VK_RIGHT, 0);
      ::SendMessageW(*slider, WM_KEYUP, atTop ? VK_LEFT : VK_RIGHT, 0);
    } else if (CComboBox* list = row->GetChoiceList()) {
      ASSERT_GT(list->GetCount(), 1);
      // Moves to the next entry and wraps around: in a list of three, entry 2 leads to entry 0.
      // With a single entry the choice would stay the same, hence the check on the count.
      list->SetCurSel((list->GetCurSel() + 1) % list->GetCount());
      // SetCurSel does not notify the parent, so the message a user's choice would cause is sent
      // by hand.
      wnd_->SendMessage(WM_COMMAND, MAKEWPARAM(list->GetDlgCtrlID(), CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(list->GetSafeHwnd()));
    } else if (CEdit* text = row->GetTextBox()) {
      text->SetWindowText(u"#102030");
    } else {
      ASSERT_NE(row->GetButton(), nullptr);
      ::SendMessageW(*row->GetButton(), BM_CLICK, 0, 0);
    }
    EffectWndPump();
    // The list must hold this one key, so a change to another parameter or to any effect's on or
    // off state fails here.
    EXPECT_EQ(EffectWndChanged(before, EffectWndValues(*queue_)), std::vector<std::string>{key});
    // One action may report more than once, so only a minimum is asked for.
    EXPECT_GE(owner_->changes, 1);
  }
}

// A colour typed that does not parse beeps and keeps the colour; the box
// keeps the text.
TEST_F(EffectControlWndTest, AColourThatDoesNotParseBeepsAndKeepsTheColour) {
  EffectWndParameter(*queue_->Effects().front(), u"imageffects.channelmixer.tint")->SetBool(true);
  Show(400, 2000, true);
  CVXPIPEffectControl* colour = Row(VXPIPEffect::eChannelMixer, u"imageffects.channelmixer.tint.color");
  const DWORD kept = colour->GetParameter()->GetColor();
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  colour->GetTextBox()->SetWindowText(u"#12");
  EffectWndPump();
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  EXPECT_EQ(colour->GetParameter()->GetColor(), kept);
  // The typed text is read back to make sure that the rejected entry was not replaced by the
  // colour that was kept.
  CString shown;
  colour->GetTextBox()->GetWindowText(shown);
  EXPECT_EQ(plat::ToUtf8(shown.view()), "#12");
}

// The colour dialog from the "..." button and from a click on the swatch:
// it opens on the parameter's colour; OK stores the colour chosen and
// shows it in the box, Cancel keeps the colour it opened on.
TEST_F(EffectControlWndTest, TheColourDialogOpensOnTheColourAndStoresWhatOkGives) {
  EffectWndParameter(*queue_->Effects().front(), u"imageffects.channelmixer.tint")->SetBool(true);
  Show(400, 2000, true);
  CVXPIPEffectControl* colour = Row(VXPIPEffect::eChannelMixer, u"imageffects.channelmixer.tint.color");
  struct Case {
    const char* how;
    bool swatch, accept;
    DWORD answer, expected;
  };
  // The cases build on each other: the Cancel case expects the colour stored by the case before
  // it, so their order cannot be changed freely.
  const Case cases[] = {
      {"the button, OK", false, true, RGB(10, 20, 30), RGB(10, 20, 30)},
      {"the swatch, Cancel", true, false, RGB(99, 99, 99), RGB(10, 20, 30)},
      {"the swatch, OK", true, true, RGB(40, 50, 60), RGB(40, 50, 60)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const DWORD before = colour->GetParameter()->GetColor();
    COLORREF opened{};
    testsupport::ModalScript answer;
    answer.step = [&] {
      // False until the colour dialog is up; then the call also delivers the colour it opened
      // with. The answer has to come from inside the dialog's run, so the script starts before the
      // click.
      if (!plat::ui::ColorDialogShownForTesting(&opened)) return false;
      plat::ui::AnswerColorDialogForTesting(static_cast<COLORREF>(c.answer), c.accept);
      return true;
    };
    answer.Start();
    owner_->changes = 0;
    if (c.swatch) {
      // The swatch is reached through the control window: the click goes to that window itself, at
      // the centre of the row's swatch rectangle.
      const CPoint at = colour->GetSwatchRect().CenterPoint();
      wnd_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    } else {
      ::SendMessageW(*colour->GetButton(), BM_CLICK, 0, 0);
    }
    answer.DestroyWindow();
    EffectWndPump();
    EXPECT_EQ(static_cast<DWORD>(opened), before);
    EXPECT_EQ(colour->GetParameter()->GetColor(), c.expected);
    CString shown;
    colour->GetTextBox()->GetWindowText(shown);
    EXPECT_EQ(shown, colour->GetParameter()->ToString(nullptr, nullptr, -1));
    // This holds for Cancel as well, where a change message is expected although the colour ends
    // up as it was.
    EXPECT_GE(owner_->changes, 1);
  }
}

}  // namespace
