// The scripts' HTML dialogs on an X server of each test's own (Debian's
// Xvfb), with the browser host window showing real pages:
// - the dialog window as one table of buttons: OK and Cancel in their
//   places, OK alone at Cancel's place with Escape beeping, no buttons with
//   the browser over the whole client area; SetClientSize; an all-zero
//   rectangle keeping the template's size; addresses navigated to and HTML
//   texts with "://" late loaded as HTML;
// - Open as one table: a page that calls the test's script object, from
//   which the script runs the page's functions (one string: no arguments,
//   an array: its values), loads another text, resizes the dialog (50
//   refused, 51 taken) and closes it with -1 (true), 1 (false), the Cancel
//   button (false) or the script dialog manager's stop (false); centred on
//   the main window without X and Y; at least 20 by 20; zeros before Open;
// - a page of another origin, loaded by LoadURL from an HTTP server of the
//   test on 127.0.0.1 or reached by a link, finds no external object;
// - a worker's script: the page's calls of its object, and of an object
//   that object hands the page, run on the worker's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/DlgScriptHTML.h"
#include "src/app/atlclasses/RKGuiThreadRoad.h"
#include "src/app/atlclasses/RKHTMLDialog.h"
#include "src/app/atlclasses/RKScriptDialogManager.h"
#include "src/app/panes/RKHTMLWnd.h"
#include "src/app/settings/AppSettings.h"
#include "testsupport/HtmlPageCalls.h"
#include "testsupport/HttpPeer.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "testsupport/WebEngineXvfb.h"
#include "ui/Gui.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

namespace {

const char16_t kDialogTestPage[] = uR"(<html><body><p>the dialog's page</p>
<script>
function count() { return 'n:' + arguments.length; }
function both(a, b) { return 'args:' + arguments.length + ':' + a + ',' + b; }
function probe() { return typeof window.external.go; }
function follow(url) { location.href = url; return 'going'; }
window.onload = function() { setTimeout(function() { window.external.go(); }, 0); };
</script></body></html>)";

// What the script does once its page has called it: run from the dialog's
// loop, after the page's call has returned.
std::function<void()> g_dialogTestSequence;

void CALLBACK DialogTestRunSequence(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  if (auto sequence = std::exchange(g_dialogTestSequence, nullptr)) sequence();
}

// The script object the page calls: "go" starts the sequence once.
class DialogTestScriptObject final : public IDispatch {
 public:
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    for (UINT i = 0; i < count; ++i) {
      if (std::u16string(names[i]) != u"go") return DISP_E_UNKNOWNNAME;
      ids[i] = 1;
    }
    return S_OK;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (id != 1) return DISP_E_MEMBERNOTFOUND;
    ++m_calls;
    ::SetTimer(nullptr, 0, 1, &DialogTestRunSequence);
    if (result) *result = VARIANT(CString(u"started"));
    return S_OK;
  }
  int m_calls = 0;
};

std::string DialogTestText(const VARIANT& value) { return testsupport::ScriptValueText(value); }

// A check of a test's, run by a timer of the GUI thread until it says it is done.
std::function<bool()> g_dialogTestCheck;

void CALLBACK DialogTestCheckTimer(HWND, UINT, UINT_PTR id, DWORD) {
  if (g_dialogTestCheck && g_dialogTestCheck()) g_dialogTestCheck = nullptr;
}
// The threads that ran the page's calls of a script object, in order.
struct DialogTestThreads {
  std::mutex lock;
  std::vector<std::thread::id> ran;
  size_t Count() {
    std::lock_guard<std::mutex> guard(lock);
    return ran.size();
  }
};

// A script object that notes the thread of each call of "where" and hands
// out another such object as "child".
class DialogTestThreadObject final : public IDispatch {
 public:
  explicit DialogTestThreadObject(DialogTestThreads* threads) : m_threads(threads) {}
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
    const std::u16string name = names[0];
    *ids = name == u"where" ? 1 : name == u"child" ? 2 : DISPID_UNKNOWN;
    return *ids == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (id == 2) {
      *result = VARIANT(static_cast<IDispatch*>(new DialogTestThreadObject(m_threads)));
      return S_OK;
    }
    std::lock_guard<std::mutex> guard(m_threads->lock);
    m_threads->ran.push_back(std::this_thread::get_id());
    return S_OK;
  }

 private:
  DialogTestThreads* m_threads;
};

class HTMLDialogTest : public ::testing::Test {
 protected:
  bool Start() {
    if (!testsupport::InWebEngineProcessOnXvfb()) return false;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    started_ = testsupport::StartTimedGui({"app_atlclasses_xvfb_tests"});
    EXPECT_TRUE(started_);
    if (!started_) return false;
    EXPECT_TRUE(VXSettingsStore::Instance()->Open(folder_.Win(u"settings.vxs").c_str(), true, u"settings", true));
    app_.GetLog()->Open(folder_.Win(u"log.txt").c_str(), 10);
    if (!app_.CreateAppSettingsForTesting()) return false;
    app_.GetAppSettings()->VXPGetProperty(CAppSettings::ePrefAllowObjectModel)->SetBool(true);
    if (!main_.CreateEx(0, nullptr, u"Main", WS_CAPTION | WS_VISIBLE, CRect(100, 100, 900, 700), nullptr, 0))
      return false;
    app_.m_pMainWnd = &main_;
    CRKScriptDialogManager::SetProgramManager(&manager_);
    return true;
  }
  void TearDown() override {
    CRKScriptDialogManager::SetProgramManager(nullptr);
    g_dialogTestSequence = nullptr;
    if (!started_) return;
    app_.m_pMainWnd = nullptr;
    if (main_.m_hWnd) main_.DestroyWindow();
    app_.GetLog()->Close();
    VXSettingsStore::Instance()->Close();
    plat::ui::StopGui();
  }

  // Open with the page above (or another text) and the sequence to run once
  // the page has called the script; its HRESULT, the OK flag in *ok.
  HRESULT OpenWith(CRKHTMLDialog& dialog, IDispatch* script, LONG width, LONG height, VARIANT x, VARIANT y,
                   RKHTMLDialogButtons buttons, const char16_t* content, std::function<void()> sequence,
                   VARIANT_BOOL* ok) {
    g_dialogTestSequence = std::move(sequence);
    VARIANT missing;
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    return dialog.Open(script, const_cast<BSTR>(u"Script dialog"), width, height, x, y, buttons, missing,
                       VARIANT(CString(content)), missing, missing, missing, ok);
  }
  static VARIANT Missing() {
    VARIANT missing;
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    return missing;
  }
  static bool WaitReady(CDlgScriptHTML& window) {
    return testsupport::PumpUntil([&] { return window.GetBrowser().IsReady(); });
  }
  static std::string Exec(CRKHTMLDialog& dialog, const char16_t* name, VARIANT params) {
    VARIANT result;
    const HRESULT hr = dialog.ExecScript(const_cast<BSTR>(name), params, &result);
    return hr == S_OK ? DialogTestText(result) : "failed";
  }

  bool started_ = false;
  testsupport::TestFolder folder_;
  COrvidaApp app_;
  CWnd main_;
  CRKScriptDialogManager manager_;
};

TEST_F(HTMLDialogTest, TheWindowPlacesItsButtonsAndBrowserAsTheScriptAsks) {
  if (!Start()) return;
  const CString page(u"<html><body>a dialog</body></html>");
  struct Case {
    const char* what;
    int buttons;
    bool okShown, cancelShown, okAtCancel, escapeBeeps, browserFillsClient;
  };
  const Case cases[] = {
      {"OK and Cancel", 3, true, true, false, false, false},
      {"OK alone", 1, true, false, true, true, false},
      {"no buttons", 0, false, false, false, true, true},
  };
  CRect templateCancel;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDlgScriptHTML window(nullptr, u"Title", CRect(0, 0, 0, 0), false, false, c.buttons, page, u"Take", u"Drop");
    ASSERT_TRUE(window.CreateModeless(nullptr, true, false, nullptr));
    ASSERT_TRUE(WaitReady(window));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return window.IsWindowVisible() != FALSE; }));
    CWnd* ok = window.GetDlgItem(IDOK);
    CWnd* cancel = window.GetDlgItem(IDCANCEL);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(ok->IsWindowVisible() != FALSE, c.okShown);
    EXPECT_EQ(cancel->IsWindowVisible() != FALSE, c.cancelShown);
    CRect okRect, cancelRect, browserRect, client;
    ok->GetWindowRect(&okRect);
    cancel->GetWindowRect(&cancelRect);
    if (c.buttons == 3) templateCancel = cancelRect;
    if (c.okAtCancel) EXPECT_EQ(okRect, templateCancel);
    CString okText, cancelText;
    ok->GetWindowText(okText);
    cancel->GetWindowText(cancelText);
    EXPECT_EQ(okText, CString(u"Take"));
    EXPECT_EQ(cancelText, CString(u"Drop"));
    window.GetBrowser().GetWindowRect(&browserRect);
    window.ScreenToClient(&browserRect);
    window.GetClientRect(&client);
    EXPECT_EQ(browserRect == client, c.browserFillsClient);
    {
      CString title;
      window.GetWindowText(title);
      EXPECT_EQ(title, CString(u"Title"));
    }
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    window.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(plat::ui::MessageBeepsForTesting() - beeps, c.escapeBeeps ? 1u : 0u);
    EXPECT_EQ(window.GetResult(), c.escapeBeeps ? CDlgScriptBase::kResultOK : CDlgScriptBase::kResultCancel);
    window.DestroyWindow();
  }

  // The client size asked for; the template's size without a rectangle, the
  // rectangle's with one.
  CDlgScriptHTML sized(nullptr, u"T", CRect(0, 0, 0, 0), true, false, 3, page, u"", u"");
  ASSERT_TRUE(sized.CreateModeless(nullptr, false, false, nullptr));
  CRect templateSize(0, 0, 184, 175);
  sized.MapDialogRect(&templateSize);
  CRect rect;
  sized.GetWindowRect(&rect);
  EXPECT_EQ(rect.Size(), templateSize.Size());
  sized.SetClientSize(400, 300);
  sized.GetClientRect(&rect);
  EXPECT_EQ(rect.Width(), 400);
  EXPECT_EQ(rect.Height(), 300);
  CDlgScriptHTML placed(nullptr, u"T", CRect(30, 40, 530, 440), false, false, 3, page, u"", u"");
  ASSERT_TRUE(placed.CreateModeless(nullptr, false, false, nullptr));
  placed.GetWindowRect(&rect);
  EXPECT_EQ(rect, CRect(30, 40, 530, 440));

  // What the browser is given: an address is gone to, a text is the page.
  const std::u16string longHTML = u"<html><body>" + std::u16string(40, u'x') + u" see https://x</body></html>";
  const struct Content {
    const char16_t* text;
    bool address;
  } contents[] = {{u"https://x", true}, {u"file:///tmp/a.html", true}, {longHTML.c_str(), false},
                  {u"<p>ab://</p>", true}, {u"<p>abcdefg://</p>", false}};
  for (const Content& content : contents) {
    SCOPED_TRACE(plat::ToUtf8(content.text));
    EXPECT_EQ(CDlgScriptHTML::IsURL(content.text), content.address);
  }
  CDlgScriptHTML navigated(nullptr, u"T", CRect(0, 0, 0, 0), false, false, 3, u"https://x", u"", u"");
  ASSERT_TRUE(navigated.CreateModeless(nullptr, false, false, nullptr));
  EXPECT_EQ(navigated.GetBrowser().GetURL(), CString(u"https://x"));
  CDlgScriptHTML loaded(nullptr, u"T", CRect(0, 0, 0, 0), false, false, 3, longHTML.c_str(), u"", u"");
  ASSERT_TRUE(loaded.CreateModeless(nullptr, false, false, nullptr));
  ASSERT_TRUE(WaitReady(loaded));
  VARIANT result;
  ASSERT_EQ(testsupport::ScriptCall(*loaded.GetBrowser().GetView(), u"eval",
                                    {VARIANT(CString(u"document.body.innerText"))}, &result),
            S_OK);
  EXPECT_NE(DialogTestText(result).find("see https://x"), std::string::npos) << DialogTestText(result);
}

TEST_F(HTMLDialogTest, OpenRunsThePagesCallsOfTheScriptInsideItsLoopAndTellsHowItEnded) {
  if (!Start()) return;
  {
    CRKHTMLDialog fresh;
    LONG w = 1, h = 1, x = 1, y = 1;
    ASSERT_EQ(fresh.GetSizeAndPosition(&w, &h, &x, &y), S_OK);
    EXPECT_EQ(std::vector<LONG>({w, h, x, y}), std::vector<LONG>({0, 0, 0, 0}));
  }
  struct Case {
    const char* what;
    std::function<void(CRKHTMLDialog&)> close;
    VARIANT_BOOL ok;
  };
  const Case cases[] = {
      {"Close with -1", [](CRKHTMLDialog& d) { d.Close(VARIANT_TRUE); }, VARIANT_TRUE},
      {"Close with 1", [](CRKHTMLDialog& d) { d.Close(VARIANT_BOOL(1)); }, VARIANT_FALSE},
      {"the Cancel button",
       [](CRKHTMLDialog& d) { d.GetDialogForTesting()->SendMessage(WM_COMMAND, IDCANCEL, 0); }, VARIANT_FALSE},
      {"the script stopped",
       [this](CRKHTMLDialog&) { manager_.CloseDialogs(::GetCurrentThreadId()); }, VARIANT_FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _com_ptr_t<IDispatch> script(new DialogTestScriptObject);
    CRKHTMLDialog dialog;
    std::string steps;
    bool ran = false;
    auto sequence = [&] {
      ran = true;
      EXPECT_EQ(manager_.GetCountForTesting(), 1u);
      EXPECT_EQ(Exec(dialog, u"count", VARIANT(CString(u"one string"))), "string n:0");
      CComSafeArray<VARIANT> two;
      two.Add(VARIANT(static_cast<LONG>(1)));
      two.Add(VARIANT(CString(u"b")));
      VARIANT array;
      array.AttachArray(nullptr);
      array = VARIANT();
      {
        SAFEARRAY* values = SafeArrayCreateVector(VT_VARIANT, 0, 2);
        LONG i = 0;
        VARIANT first(static_cast<LONG>(1)), second(CString(u"b"));
        SafeArrayPutElement(values, &i, &first);
        i = 1;
        SafeArrayPutElement(values, &i, &second);
        array.AttachArray(values);
      }
      EXPECT_EQ(Exec(dialog, u"both", array), "string args:2:1,b");
      EXPECT_EQ(dialog.AdjustSize(50, 100), E_INVALIDARG);
      EXPECT_EQ(dialog.AdjustSize(51, 51), S_OK);
      EXPECT_EQ(dialog.AdjustSize(400, 300), S_OK);
      LONG w = 0, h = 0, x = 0, y = 0;
      dialog.GetSizeAndPosition(&w, &h, &x, &y);
      CRect client;
      dialog.GetDialogForTesting()->GetClientRect(&client);
      EXPECT_EQ(client.Size(), CSize(400, 300));
      EXPECT_EQ(dialog.LoadString(const_cast<BSTR>(u"<html><body><script>function second() { return 2; }"
                                                   u"</script></body></html>")),
                S_OK);
      EXPECT_TRUE(WaitReady(*dialog.GetDialogForTesting()));
      EXPECT_EQ(Exec(dialog, u"second", Missing()), "int 2");
      c.close(dialog);
    };
    VARIANT_BOOL ok = VARIANT_BOOL(7);
    ASSERT_EQ(OpenWith(dialog, script, 300, 200, Missing(), Missing(), hdbOKCANCEL, kDialogTestPage, sequence, &ok),
              S_OK);
    EXPECT_TRUE(ran);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(manager_.GetCountForTesting(), 0u);
    EXPECT_EQ(static_cast<DialogTestScriptObject*>(script.GetInterfacePtr())->m_calls, 1);
    // Centred on the main window (100,100 - 900,700) before it was resized.
    LONG w = 0, h = 0, x = 0, y = 0;
    ASSERT_EQ(dialog.GetSizeAndPosition(&w, &h, &x, &y), S_OK);
    EXPECT_EQ(x, 350);
    EXPECT_EQ(y, 300);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    EXPECT_EQ(Exec(dialog, u"count", Missing()), "failed") << "no window after Open";
  }

  // A tiny dialog is 20 by 20 where the script put it.
  _com_ptr_t<IDispatch> script(new DialogTestScriptObject);
  CRKHTMLDialog tiny;
  LONG w = 0, h = 0, x = 0, y = 0;
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(OpenWith(
                tiny, script, 5, 5, VARIANT(static_cast<LONG>(10)), VARIANT(static_cast<LONG>(15)), hdbOK,
                kDialogTestPage,
                [&] {
                  tiny.GetSizeAndPosition(&w, &h, &x, &y);
                  tiny.Close(VARIANT_TRUE);
                },
                &ok),
            S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(std::vector<LONG>({w, h, x, y}), std::vector<LONG>({20, 20, 10, 15}));
}

TEST_F(HTMLDialogTest, APageOfAnotherOriginFindsNoExternalObject) {
  if (!Start()) return;
  nettest::HttpPeer site([](const nettest::Request&) {
    return nettest::Response("200 OK", "Content-Type: text/html\r\n",
                             "<html><body><script>function probe() { return typeof window.external.go; }"
                             "</script>elsewhere</body></html>");
  });
  const CString remote(plat::FromUtf8(site.Url("/other.html")).c_str());
  struct Case {
    const char* what;
    bool byLink;
  };
  for (const Case& c : {Case{"LoadURL", false}, Case{"a link of the dialog's page", true}}) {
    SCOPED_TRACE(c.what);
    _com_ptr_t<IDispatch> script(new DialogTestScriptObject);
    CRKHTMLDialog dialog;
    std::string own, foreign;
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(OpenWith(
                  dialog, script, 400, 300, Missing(), Missing(), hdbOKCANCEL, kDialogTestPage,
                  [&] {
                    own = Exec(dialog, u"probe", Missing());
                    if (c.byLink)
                      Exec(dialog, u"follow", [&] {
                        SAFEARRAY* values = SafeArrayCreateVector(VT_VARIANT, 0, 1);
                        LONG i = 0;
                        VARIANT url(remote);
                        SafeArrayPutElement(values, &i, &url);
                        VARIANT array;
                        array.AttachArray(values);
                        return array;
                      }());
                    else
                      dialog.LoadURL(const_cast<BSTR>(remote.GetString()));
                    CRKHTMLWnd& browser = dialog.GetDialogForTesting()->GetBrowser();
                    EXPECT_TRUE(testsupport::PumpUntil([&] {
                      return browser.GetView()->GetLocationURL().Find(u"127.0.0.1") >= 0 && browser.IsReady() &&
                             Exec(dialog, u"probe", Missing()) != "failed";
                    }));
                    foreign = Exec(dialog, u"probe", Missing());
                    dialog.Close(VARIANT_TRUE);
                  },
                  &ok),
              S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(own, "string function");
    EXPECT_EQ(foreign, "string undefined");
    EXPECT_FALSE(site.Requests().empty());
  }
}

TEST_F(HTMLDialogTest, AWorkersScriptObjectAndWhatItHandsThePageRunOnTheWorkersThread) {
  if (!Start()) return;
  ASSERT_TRUE(CRKGuiThreadRoad::Open());
  DialogTestThreads threads;
  std::atomic<DWORD> workerThread{0};
  std::atomic<bool> ended{false};
  std::thread::id workerId;
  HRESULT opened = E_FAIL;
  std::thread worker([&] {
    workerId = std::this_thread::get_id();
    workerThread = ::GetCurrentThreadId();
    _com_ptr_t<IDispatch> script(new DialogTestThreadObject(&threads));
    CRKHTMLDialog dialog;
    VARIANT_BOOL ok = VARIANT_FALSE;
    opened = dialog.Open(script, const_cast<BSTR>(u"Worker dialog"), 400, 300, Missing(), Missing(), hdbOKCANCEL,
                         Missing(),
                         VARIANT(CString(u"<html><body><script>window.onload = function() { setTimeout(function() {"
                                         u" external.where(); external.child.where(); }, 0); };</script>"
                                         u"</body></html>")),
                         Missing(), Missing(), Missing(), &ok);
    ended = true;
  });
  // The dialog's loop runs on this thread, inside the wait below: a timer
  // of the loop closes the dialog once the page made its calls.
  // (A page that never calls is closed after a while: the test then fails.)
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  g_dialogTestCheck = [&] {
    if (threads.Count() < 2 && std::chrono::steady_clock::now() < giveUp) return false;
    manager_.CloseDialogs(workerThread.load());
    return true;
  };
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &DialogTestCheckTimer);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return ended.load(); }));
  worker.join();
  ::KillTimer(nullptr, timer);
  g_dialogTestCheck = nullptr;
  CRKGuiThreadRoad::Close();
  EXPECT_EQ(opened, S_OK);
  EXPECT_EQ(threads.ran, std::vector<std::thread::id>(2, workerId));
}

}  // namespace
