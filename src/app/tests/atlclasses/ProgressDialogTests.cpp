// The scripts' progress dialog on the offscreen platform, as one table of
// scripts: the width clamped, a marquee without an estimate turned into a
// bar by SetRange, a second Create ignored, Canceled staying true after the
// cancel button, positions below and beyond the range, Close without Create,
// and members after Close doing nothing; Create by name with its defaults
// and the missing texts refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "src/app/atlclasses/ProgressDialog.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/tests/atlclasses/ServiceObjectFixture.h"
#include "testsupport/OffscreenGui.h"
#include "ui/Gui.h"

namespace {

// Checks the script-facing progress object through its COM methods and looks at the dialog behind
// it through GetDialogForTesting. The first test runs a table of lambdas, giving each a fresh
// object that has no dialog until the lambda calls Create; the second calls members by name, as a
// late-bound script does. Position and cancel state come back through two small readers that
// preset their out value, so a getter that succeeds without writing is noticed. The dialogs have
// real window handles, so the fixture needs a GUI thread before a test body runs.
class ProgressDialogObject : public ServiceObjectTest {
 protected:
  // The GUI is started only when this thread is not the GUI thread yet, so a later test in the
  // same process uses the one already running. A failed assertion here keeps the test body from
  // running.
  void SetUp() override {
    ServiceObjectTest::SetUp();
    ASSERT_TRUE(plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_atlclasses_tests"));
  }
  // The literal has no length prefix as an allocated BSTR has, so this fits only input texts that
  // the callee reads up to the terminator and does not free.
  static BSTR Text(const char16_t* text) { return const_cast<BSTR>(text); }
  // The preset -99 is a position no test here expects, so it cannot pass for a real answer.
  static LONG PosOf(IRKProgressDialog* object) {
    LONG pos = -99;
    EXPECT_EQ(object->get_Pos(&pos), S_OK);
    return pos;
  }
  // Starts from true, so the checks for "not canceled" hold only if the getter really wrote its
  // answer.
  static bool CanceledOf(IRKProgressDialog* object) {
    VARIANT_BOOL canceled = VARIANT_TRUE;
    EXPECT_EQ(object->get_Canceled(&canceled), S_OK);
    return canceled == VARIANT_TRUE;
  }
};

TEST_F(ProgressDialogObject, ScriptsSeeTheDialogTheTableDescribes) {
  struct Case {
    const char* what;
    // The second argument is the dialog as it was before the check ran, when nothing had been
    // created. The lambdas therefore leave it unnamed and fetch the dialog themselves after
    // Create.
    std::function<void(CProgressDialog&, CRKProgressDialog*)> check;
  };
  const Case cases[] = {
      {"width 100 is raised to 200",
       [](CProgressDialog& object, CRKProgressDialog*) {
         ASSERT_EQ(object.Create(Text(u"H"), Text(u"T"), 0, 10, VARIANT_FALSE, 100), S_OK);
         ASSERT_NE(object.GetDialogForTesting(), nullptr);
         EXPECT_EQ(object.GetDialogForTesting()->GetWidth(), 200);
         // The range 0 to 10 has a span, and that is enough to turn the estimate on; compare the
         // case with 5 and 5 below.
         EXPECT_TRUE(object.GetDialogForTesting()->IsEstimateOn());
         EXPECT_FALSE(object.GetDialogForTesting()->IsCancellable());
       }},
      {"width 5000 is lowered to 1000",
       [](CProgressDialog& object, CRKProgressDialog*) {
         ASSERT_EQ(object.Create(Text(u"H"), Text(u"T"), 0, 10, VARIANT_FALSE, 5000), S_OK);
         ASSERT_NE(object.GetDialogForTesting(), nullptr);
         EXPECT_EQ(object.GetDialogForTesting()->GetWidth(), 1000);
       }},
      {"Min equal to Max: a marquee without estimate, SetRange a bar",
       [](CProgressDialog& object, CRKProgressDialog*) {
         ASSERT_EQ(object.Create(Text(u"H"), Text(u"T"), 5, 5, VARIANT_FALSE, 300), S_OK);
         CRKProgressDialog* dialog = object.GetDialogForTesting();
         ASSERT_NE(dialog, nullptr);
         EXPECT_TRUE(dialog->IsMarquee());
         EXPECT_FALSE(dialog->IsEstimateOn());
         ASSERT_EQ(object.SetRange(10, 20), S_OK);
         EXPECT_FALSE(dialog->IsMarquee());
         EXPECT_FALSE(dialog->IsEstimateOn());
         // The position moves to the new minimum, 10, while the estimate stays off although there
         // is a range now.
         EXPECT_EQ(PosOf(&object), 10);
         EXPECT_EQ(dialog->GetRangeMin(), 10);
         EXPECT_EQ(dialog->GetRangeMax(), 20);
       }},
      {"a second Create changes nothing",
       [](CProgressDialog& object, CRKProgressDialog*) {
         ASSERT_EQ(object.Create(Text(u"First"), Text(u"first text"), 0, 10, VARIANT_TRUE, 300), S_OK);
         CRKProgressDialog* dialog = object.GetDialogForTesting();
         ASSERT_NE(dialog, nullptr);
         // The window handle is kept as well as the dialog pointer: the same object with a newly
         // made window would also be a change.
         const HWND window = dialog->GetSafeHwnd();
         // Ignoring the call is a success, not an error. Each argument except the minimum differs
         // from the first call, so one that slipped through would show in the checks below.
         ASSERT_EQ(object.Create(Text(u"Second"), Text(u"second text"), 0, 500, VARIANT_FALSE, 900), S_OK);
         EXPECT_EQ(object.GetDialogForTesting(), dialog);
         EXPECT_EQ(dialog->GetSafeHwnd(), window);
         EXPECT_EQ(dialog->GetRangeMax(), 10);
         EXPECT_EQ(dialog->GetWidth(), 300);
         EXPECT_EQ(std::u16string(dialog->GetShownContent().GetString()), u"first text");
       }},
      {"Canceled after the cancel button stays true",
       [](CProgressDialog& object, CRKProgressDialog*) {
         ASSERT_EQ(object.Create(Text(u"H"), Text(u"T"), 0, 10, VARIANT_TRUE, 300), S_OK);
         CRKProgressDialog* dialog = object.GetDialogForTesting();
         ASSERT_NE(dialog, nullptr);
         EXPECT_FALSE(CanceledOf(&object));
         ::SendMessageW(dialog->GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
         // SendMessage returns after the message is handled, so the flag can be read without
         // pumping.
         EXPECT_TRUE(CanceledOf(&object));
         EXPECT_TRUE(::IsWindow(dialog->GetSafeHwnd())) << "the script closes the dialog";
         // A canceled dialog still accepts progress, and neither a step nor a new text resets the
         // flag.
         ASSERT_EQ(object.Step(), S_OK);
         ASSERT_EQ(object.put_Text(Text(u"more")), S_OK);
         testsupport::PumpUntil([] { return true; });
         EXPECT_TRUE(CanceledOf(&object));
       }},
      {"Pos below Min gives Min, beyond Max raises the maximum",
       [](CProgressDialog& object, CRKProgressDialog*) {
         ASSERT_EQ(object.Create(Text(u"H"), Text(u"T"), 10, 100, VARIANT_FALSE, 300), S_OK);
         CRKProgressDialog* dialog = object.GetDialogForTesting();
         ASSERT_NE(dialog, nullptr);
         ASSERT_EQ(object.put_Pos(3), S_OK);
         EXPECT_EQ(PosOf(&object), 10);
         ASSERT_EQ(object.put_Pos(250), S_OK);
         EXPECT_EQ(PosOf(&object), 250);
         EXPECT_EQ(dialog->GetRangeMax(), 250);
         // The shown bar has a number of its own: it reads 100 while position and maximum are both
         // 250.
         EXPECT_EQ(dialog->GetShownBarPos(), 100);
         ASSERT_EQ(object.Step(), S_OK);
         // A step adds one even at the end of the range: from 250, the maximum just reached, to
         // 251.
         EXPECT_EQ(PosOf(&object), 251);
       }},
      {"Close without Create succeeds",
       [](CProgressDialog& object, CRKProgressDialog*) {
         EXPECT_EQ(object.Close(), S_OK);
         EXPECT_EQ(object.GetDialogForTesting(), nullptr);
       }},
      {"members after Close succeed and do nothing; Create opens anew",
       [](CProgressDialog& object, CRKProgressDialog*) {
         ASSERT_EQ(object.Create(Text(u"H"), Text(u"T"), 0, 10, VARIANT_TRUE, 300), S_OK);
         ASSERT_NE(object.GetDialogForTesting(), nullptr);
         // The handle is taken now because the object gives no access to the dialog once it is
         // closed.
         const HWND window = object.GetDialogForTesting()->GetSafeHwnd();
         ::SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
         ASSERT_EQ(object.Close(), S_OK);
         // Close destroys the window before it returns; no messages are pumped in between.
         EXPECT_FALSE(::IsWindow(window));
         EXPECT_EQ(object.put_Pos(5), S_OK);
         EXPECT_EQ(object.Step(), S_OK);
         EXPECT_EQ(object.SetRange(0, 50), S_OK);
         EXPECT_EQ(object.put_Headline(Text(u"x")), S_OK);
         EXPECT_EQ(object.put_Text(Text(u"x")), S_OK);
         EXPECT_EQ(object.put_Footer(Text(u"x")), S_OK);
         // Neither the 5 set after Close nor the earlier cancel is remembered: without a dialog
         // the object answers 0 and false.
         EXPECT_EQ(PosOf(&object), 0);
         EXPECT_FALSE(CanceledOf(&object));
         EXPECT_EQ(object.Close(), S_OK);
         ASSERT_EQ(object.Create(Text(u"H"), Text(u"T"), 0, 10, VARIANT_FALSE, 300), S_OK);
         ASSERT_NE(object.GetDialogForTesting(), nullptr);
         EXPECT_NE(object.GetDialogForTesting()->GetSafeHwnd(), nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _com_ptr_t<IRKProgressDialog> held(new CProgressDialog);
    // A plain reference into the held object, needed for members outside the interface. It must
    // not be used once held is reset below.
    auto& object = static_cast<CProgressDialog&>(*held.GetInterfacePtr());
    c.check(object, object.GetDialogForTesting());
    // Read before the release, since the dialog cannot be asked afterwards; null when the case
    // left no dialog open.
    HWND window = object.GetDialogForTesting() ? object.GetDialogForTesting()->GetSafeHwnd() : nullptr;
    // The object's last reference closes an open dialog.
    held = nullptr;
    // Here the window may take some messages to go, so the check pumps until it is gone instead of
    // looking once.
    if (window) {
      EXPECT_TRUE(testsupport::PumpUntil([&] { return !::IsWindow(window); }));
    }
  }
}

TEST_F(ProgressDialogObject, CreateByNameTakesItsDefaultsAndRefusesMissingTexts) {
  _com_ptr_t<IRKProgressDialog> object(new CProgressDialog);
  VARIANT result;
  // Four arguments for six parameters: the missing two come out as not cancellable and a width of
  // 300, as checked below.
  EXPECT_EQ(CallByName(object, u"Create", DISPATCH_METHOD, {VARIANT(CString(u"H")), VARIANT(CString(u"T")),
                                                           VARIANT(LONG(0)), VARIANT(LONG(20))},
                       &result),
            S_OK);
  auto& dialog = static_cast<CProgressDialog&>(*object.GetInterfacePtr());
  ASSERT_NE(dialog.GetDialogForTesting(), nullptr);
  EXPECT_EQ(dialog.GetDialogForTesting()->GetWidth(), 300);
  EXPECT_FALSE(dialog.GetDialogForTesting()->IsCancellable());
  EXPECT_EQ(CallByName(object, u"Pos", DISPATCH_PROPERTYPUT, {VARIANT(LONG(7))}, nullptr), S_OK);
  EXPECT_EQ(PosOf(object), 7);
  EXPECT_EQ(object->put_Headline(nullptr), E_INVALIDARG);
  EXPECT_EQ(object->put_Text(nullptr), E_INVALIDARG);
  EXPECT_EQ(object->put_Footer(nullptr), E_INVALIDARG);
  _com_ptr_t<IRKProgressDialog> other(new CProgressDialog);
  // One text is missing at a time, so each of the two checks is proven on its own.
  EXPECT_EQ(other->Create(nullptr, Text(u"T"), 0, 1, VARIANT_FALSE, 300), E_INVALIDARG);
  EXPECT_EQ(other->Create(Text(u"H"), nullptr, 0, 1, VARIANT_FALSE, 300), E_INVALIDARG);
  // A refused Create leaves the object without a dialog, not with a half-filled one.
  EXPECT_EQ(static_cast<CProgressDialog&>(*other.GetInterfacePtr()).GetDialogForTesting(), nullptr);
  EXPECT_EQ(object->Close(), S_OK);
}

}  // namespace
