// The current keywords of the keywords window over a real catalogue whose
// files carry keywords the tool wrote, with a thesaurus "VKW" holding a
// synonym, on the offscreen platform: each keyword's state as the page
// writes it and the tree shows it; an empty list; a stale selection; the
// click rules (promote once, then into the input line, nothing when
// read-only); removing an element together with its synonym paths and
// restoring them; copy and paste through the real clipboard, a damaged
// keyword block refused, pasted text split at the separators.
#include <gtest/gtest.h>

#include <sstream>

#include "base/RKMemFile.h"
#include "engine/metabase/VXThesaurus.h"
#include "gdi/XTPMarkup.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/mdpanel/RKControlKWCurrent.h"
#include "src/app/mdpanel/RKControlKeywords.h"
#include "src/app/mdpanel/RKControlKeywordsWnd.h"
#include "src/app/mdpanel/RKControlPanelKW.h"
#include "src/app/tests/mdpanel/KeywordsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "ui/Clipboard.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"

namespace {

using containertest::Strings;

// The hyperlink of the item written into the page, up to its end.
std::string KWCurrentLink(const CRKControlKWCurrent& current, int index) {
  const std::string page = kwtest::Utf8(current.GetMarkup());
  const size_t at = page.find("Tag=\"" + std::to_string(index) + "\"");
  if (at == std::string::npos) return {};
  return page.substr(at, page.find("</Hyperlink>", at) - at);
}

// Where the first keyword of the flowing page is drawn.
const CPoint kKWCurrentFirstLink(10, 8);

}  // namespace

// Keywords on all files, on some files, a synonym, one marked for removal
// and one promoted: the table's style for each, its 1-based tag, its tool
// tip; the tree parses with the scroll viewer and the text block holds
// every keyword followed by the separator.
TEST(ControlKWCurrent, EachStateIsWrittenIntoThePageAndItsTree) {
  if (!testsupport::InFreshProcess()) return;
  kwtest::Rig rig;
  ASSERT_TRUE(rig.program.ready && rig.ready);
  kwtest::PutKeywords(rig.program, 1, {u"Sea", u"Boat", u"Lutetia", u"Rome"});
  kwtest::PutKeywords(rig.program, 2, {u"Sea", u"Lutetia", u"Rome"});
  kwtest::PutKeywords(rig.program, 3, {u"Sea", u"Lutetia", u"Rome"});
  ASSERT_TRUE(rig.Start());
  CRKControlKeywordsWnd& wnd = rig.Wnd();
  wnd.RemoveKeyword(u"Rome");
  wnd.AddKeywords(u"Harbour", false, nullptr);
  rig.PanelFlags(0, CRKControlKWCurrent::kPanelFullPaths | CRKControlKWCurrent::kPanelSingleColumn);
  CRKControlKWCurrent& current = rig.Current();
  ASSERT_EQ(kwtest::Shown(current), (Strings{"Boat~", "Lutetia=", "Rome-", "Sea", "Harbour+"}));

  const struct Case {
    const char* keyword;
    int tag;
    const char* style;  // empty: none
  } cases[] = {
      {"Boat", 1, "{StaticResource ms}"},  {"Lutetia", 2, "{StaticResource syn}"},
      {"Rome", 3, "{StaticResource del}"}, {"Sea", 4, ""},
      {"Harbour", 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    const std::string link = KWCurrentLink(current, c.tag);
    ASSERT_FALSE(link.empty()) << kwtest::Utf8(current.GetMarkup());
    EXPECT_NE(link.find(std::string("ToolTip=\"") + c.keyword + "\""), std::string::npos) << link;
    EXPECT_NE(link.find(std::string(">") + c.keyword + ";</Run>"), std::string::npos) << link;
    if (*c.style)
      EXPECT_NE(link.find(std::string("Style=\"") + c.style + "\""), std::string::npos) << link;
    else
      EXPECT_EQ(link.find("Style="), std::string::npos) << link;
  }
  ASSERT_NE(current.GetRoot(), nullptr) << kwtest::Utf8(current.GetMarkup());
  EXPECT_NE(dynamic_cast<CXTPMarkupScrollViewer*>(current.GetRoot()->FindName(u"scrollv1")), nullptr);
  // The element under the first keyword belongs to the one text block of all.
  current.UpdateWindow();
  current.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(kKWCurrentFirstLink.x, kKWCurrentFirstLink.y));
  CXTPMarkupTextBlock* block = nullptr;
  for (CXTPMarkupInputElement* at = current.GetMouseOver(); at && !block; at = at->GetParent())
    block = dynamic_cast<CXTPMarkupTextBlock*>(at);
  ASSERT_NE(block, nullptr);
  const std::string text = kwtest::Utf8(block->GetText());
  size_t last = 0;
  for (const char* keyword : {"Boat;", "Lutetia;", "Rome;", "Sea;", "Harbour;"}) {
    const size_t at = text.find(keyword);
    EXPECT_NE(at, std::string::npos) << keyword << " in " << text;
    EXPECT_GE(at, last) << "in list order: " << text;
    last = at;
  }
}

// Texts from files' metadata cannot break the page: markup characters in
// a keyword are escaped in its text and its tool tip, and a keyword with a
// path shows its prefix when the panel asks for full paths.
TEST(ControlKWCurrent, KeywordTextsAreEscapedAndPathsKeepTheirPrefix) {
  if (!testsupport::InFreshProcess()) return;
  kwtest::Rig rig;
  ASSERT_TRUE(rig.Start());
  CRKControlKWCurrent& current = rig.Current();
  current.AssignItems({{0, 0, u"<b a=\"1\">&amp;"}, {0, 0, u"Places|Europe|Oslo"}, {0, 0, u"Solo"}});
  rig.PanelFlags(0, CRKControlKWCurrent::kPanelFullPaths | CRKControlKWCurrent::kPanelSingleColumn);
  ASSERT_NE(current.GetRoot(), nullptr) << kwtest::Utf8(current.GetMarkup());
  const std::string first = KWCurrentLink(current, 1);
  EXPECT_NE(first.find("ToolTip=\"&lt;b a=&quot;1&quot;&gt;&amp;amp;\""), std::string::npos) << first;
  EXPECT_NE(first.find(">&lt;b a=&quot;1&quot;&gt;&amp;amp;;</Run>"), std::string::npos) << first;
  EXPECT_NE(KWCurrentLink(current, 2).find(">Oslo;</Run>"), std::string::npos) << "the leaf alone";

  rig.PanelFlags(CRKControlKWCurrent::kPanelFullPaths, 0);
  ASSERT_NE(current.GetRoot(), nullptr) << kwtest::Utf8(current.GetMarkup());
  EXPECT_NE(KWCurrentLink(current, 2).find(">Places|Europe|</Run> <Run"), std::string::npos) << KWCurrentLink(current, 2);
  EXPECT_NE(KWCurrentLink(current, 2).find("FontWeight=\"Bold\""), std::string::npos);
  EXPECT_NE(KWCurrentLink(current, 3).find("\" ></Run> <Run"), std::string::npos) << "an empty prefix";
  rig.PanelFlags(CRKControlKWCurrent::kPanelSingleColumn, 0);
  ASSERT_NE(current.GetRoot(), nullptr) << kwtest::Utf8(current.GetMarkup());
  EXPECT_NE(kwtest::Utf8(current.GetMarkup()).find("<StackPanel>"), std::string::npos);
}

// An empty list gives the scroll viewer alone; a selected index the list
// no longer has makes the item commands do nothing, and copy then copies
// every keyword, each line ending in CR LF; query-all needs two keywords.
TEST(ControlKWCurrent, AnEmptyListAndAStaleSelection) {
  if (!testsupport::InFreshProcess()) return;
  kwtest::Rig rig;
  ASSERT_TRUE(rig.Start());
  CRKControlKWCurrent& current = rig.Current();
  current.AssignItems({});
  current.Rebuild(false);
  const std::string page = kwtest::Utf8(current.GetMarkup());
  EXPECT_NE(page.find("<ScrollViewer Name=\"scrollv1\""), std::string::npos);
  EXPECT_EQ(page.find("<TextBlock"), std::string::npos);
  EXPECT_EQ(page.find("<StackPanel"), std::string::npos);
  ASSERT_NE(current.GetRoot(), nullptr);

  current.AssignItems({{0, 0, u"a"}});
  EXPECT_FALSE(rig.Enabled(CRKControlKWCurrent::kCmdQueryAll)) << "a single keyword";
  current.AssignItems({{0, 0, u"a"}, {0, 0, u"b"}});
  current.Rebuild(true);
  EXPECT_TRUE(rig.Enabled(CRKControlKWCurrent::kCmdQueryAll));
  current.SetSelectedIndex(7);
  EXPECT_FALSE(rig.Enabled(CRKControlKWCurrent::kCmdRemove));
  EXPECT_FALSE(rig.Enabled(CRKControlKWCurrent::kCmdQuery));
  current.SendMessage(WM_COMMAND, CRKControlKWCurrent::kCmdRemove, 0);
  EXPECT_EQ(kwtest::Shown(current), (Strings{"a", "b"}));
  current.SendMessage(WM_COMMAND, CRKControlKWCurrent::kCmdCopy, 0);
  VXClipboardManager* clipboard = rig.program.framed.program.App().GetClipboardManager();
  CString text;
  ASSERT_TRUE(clipboard->PasteText(text));
  EXPECT_EQ(kwtest::Utf8(text), "a\r\nb\r\n");
  current.SetSelectedIndex(2);
  EXPECT_TRUE(rig.Enabled(CRKControlKWCurrent::kCmdRemove));
  current.SendMessage(WM_COMMAND, CRKControlKWCurrent::kCmdCopy, 0);
  ASSERT_TRUE(clipboard->PasteText(text));
  EXPECT_EQ(kwtest::Utf8(text), "b") << "the selected keyword alone";
}

// A list too long for one page (the markup engine parses at most 1 MB)
// shows the keywords that fit, in order, and says how many more there
// are, instead of an empty page; copy still takes every keyword.
TEST(ControlKWCurrent, AListTooLongForOnePageShowsWhatFitsAndTheRest) {
  if (!testsupport::InFreshProcess()) return;
  kwtest::Rig rig;
  ASSERT_TRUE(rig.Start());
  CRKControlKWCurrent& current = rig.Current();
  constexpr int kMany = 8000;
  std::vector<SKWEntry> items;
  for (int k = 1; k <= kMany; ++k) {
    CString text;
    text.Format(u"Keyword number %d", k);
    items.push_back({0, 0, text});
  }
  current.AssignItems(items);
  current.Rebuild(false);
  ASSERT_NE(current.GetRoot(), nullptr);
  EXPECT_LE(current.GetMarkup().GetLength(), CRKControlKWCurrent::kPageLimit);
  const std::string page = kwtest::Utf8(current.GetMarkup());
  int shown = 0;
  while (page.find("Tag=\"" + std::to_string(shown + 1) + "\"") != std::string::npos) ++shown;
  ASSERT_GT(shown, 1000);
  ASSERT_LT(shown, kMany);
  EXPECT_NE(page.find("<Run>and " + std::to_string(kMany - shown) + " more</Run>"), std::string::npos) << page.substr(page.size() - 200);
  current.SetSelectedIndex(-1);
  current.SendMessage(WM_COMMAND, CRKControlKWCurrent::kCmdCopy, 0);
  CString text;
  ASSERT_TRUE(rig.program.framed.program.App().GetClipboardManager()->PasteText(text));
  EXPECT_NE(text.Find(u"Keyword number 8000\r\n"), -1);
}

// The keywords window's changes come in bursts: each asks for a rebuild,
// and the page is built once, before it is painted or meets the mouse,
// keeping the position it was scrolled to.
TEST(ControlKWCurrent, ABurstOfChangesBuildsOnePageKeepingItsScrollPosition) {
  if (!testsupport::InFreshProcess()) return;
  kwtest::Rig rig;
  ASSERT_TRUE(rig.Start());
  CRKControlKWCurrent& current = rig.Current();
  std::vector<SKWEntry> items;
  for (int k = 1; k <= 300; ++k) {
    CString text;
    text.Format(u"Keyword %d", k);
    items.push_back({0, 0, text});
  }
  current.AssignItems(items);
  current.Rebuild(false);
  current.UpdateWindow();
  auto* scroller = dynamic_cast<CXTPMarkupScrollViewer*>(current.GetRoot()->FindName(u"scrollv1"));
  ASSERT_NE(scroller, nullptr);
  scroller->SetVerticalOffset(40);
  ASSERT_EQ(current.GetScrollPosition(), 40) << "the page is taller than the window";

  const CString before = current.GetMarkup();
  current.Entries()[0].nState = SKWEntry::eStateRemove;
  current.Refresh(true);
  current.Entries()[1].nState = SKWEntry::eStateRemove;
  current.Refresh(true);
  EXPECT_TRUE(current.IsStale());
  EXPECT_EQ(current.GetMarkup(), before) << "nothing built yet";
  current.UpdateWindow();
  EXPECT_FALSE(current.IsStale());
  EXPECT_NE(KWCurrentLink(current, 2).find("{StaticResource del}"), std::string::npos) << "both changes in the page";
  EXPECT_EQ(current.GetScrollPosition(), 40);

  current.Refresh(true);
  current.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_FALSE(current.IsStale()) << "the mouse meets the page it sees";
}

// A click on a keyword some files carry promotes it once (and turns the
// edit mode on); the next click puts it into the input line, selected. In
// a read-only database a click changes nothing.
TEST(ControlKWCurrent, ClicksPromoteOnceThenFillTheInputLine) {
  if (!testsupport::InFreshProcess()) return;
  kwtest::Rig rig;
  ASSERT_TRUE(rig.program.ready && rig.ready);
  kwtest::PutKeywords(rig.program, 1, {u"Boat", u"Sea"});
  kwtest::PutKeywords(rig.program, 2, {u"Sea"});
  kwtest::PutKeywords(rig.program, 3, {u"Sea"});
  ASSERT_TRUE(rig.Start());
  CRKControlKeywordsWnd& wnd = rig.Wnd();
  CRKControlKWCurrent& current = rig.Current();
  rig.PanelFlags(0, CRKControlKWCurrent::kPanelFullPaths | CRKControlKWCurrent::kPanelSingleColumn);
  ASSERT_EQ(kwtest::Shown(current), (Strings{"Boat~", "Sea"}));

  rig.container->SetReadOnly(true);
  rig.Click(kKWCurrentFirstLink);
  EXPECT_EQ(kwtest::Shown(current), (Strings{"Boat~", "Sea"})) << "read-only";
  EXPECT_EQ(rig.Panel()->GetKeywords()->GetEditState(), CRKControlBase::eEditUnchanged);
  rig.container->SetReadOnly(false);

  rig.Click(kKWCurrentFirstLink);
  EXPECT_EQ(kwtest::Shown(current), (Strings{"Boat+", "Sea"}));
  EXPECT_EQ(current.GetSelectedIndex(), 1);
  EXPECT_EQ(rig.Panel()->GetKeywords()->GetEditState(), CRKControlBase::eEditChanged);
  EXPECT_NE(KWCurrentLink(current, 1).find("ToolTip=\"Boat\""), std::string::npos) << "rebuilt";
  EXPECT_EQ(KWCurrentLink(current, 1).find("Style="), std::string::npos) << "no longer partial";
  EXPECT_TRUE(wnd.GetEditor()->GetText().IsEmpty());

  rig.Click(kKWCurrentFirstLink);
  EXPECT_EQ(kwtest::Shown(current), (Strings{"Boat+", "Sea"})) << "promoted only once";
  EXPECT_EQ(kwtest::Utf8(wnd.GetEditor()->GetText()), "Boat");
  int start = -1, end = -1;
  wnd.GetEditor()->GetEdit()->GetSel(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 4) << "selected";
}

// The right button on a keyword selects it and opens its menu 100 ms
// later; on the text block beside the keywords it selects none and opens
// the list's menu; the left button on empty space selects none.
TEST(ControlKWCurrent, TheRightButtonSelectsAndSchedulesTheMenus) {
  if (!testsupport::InFreshProcess()) return;
  kwtest::Rig rig;
  ASSERT_TRUE(rig.Start());
  CRKControlKWCurrent& current = rig.Current();
  current.AssignItems({{0, 0, u"Boat"}, {0, 0, u"Sea"}});
  rig.PanelFlags(0, CRKControlKWCurrent::kPanelFullPaths | CRKControlKWCurrent::kPanelSingleColumn);
  current.UpdateWindow();
  const auto press = [&](UINT down, UINT up, CPoint at) {
    current.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    current.SendMessage(down, 0, MAKELPARAM(at.x, at.y));
    current.SendMessage(up, 0, MAKELPARAM(at.x, at.y));
  };
  plat::ui::WindowTimerStateForTesting timer;
  press(WM_RBUTTONDOWN, WM_RBUTTONUP, kKWCurrentFirstLink);
  EXPECT_EQ(current.GetSelectedIndex(), 1);
  ASSERT_TRUE(plat::ui::WindowTimerForTesting(current.GetSafeHwnd(), CRKControlKWCurrent::eTimerItemMenu, &timer));
  EXPECT_EQ(timer.elapse, CRKControlKWCurrent::kMenuDelay);
  ::KillTimer(current.GetSafeHwnd(), CRKControlKWCurrent::eTimerItemMenu);

  CRect client;
  current.GetClientRect(&client);
  // The flowing text block fills the width: its lower right holds no keyword.
  press(WM_RBUTTONDOWN, WM_RBUTTONUP, CPoint(client.right - 10, 6));
  EXPECT_EQ(current.GetSelectedIndex(), -1);
  EXPECT_TRUE(kwtest::TimerArmed(current.GetSafeHwnd(), CRKControlKWCurrent::eTimerGlobalMenu));
  ::KillTimer(current.GetSafeHwnd(), CRKControlKWCurrent::eTimerGlobalMenu);

  current.SetSelectedIndex(2);
  press(WM_LBUTTONDOWN, WM_LBUTTONUP, CPoint(client.right - 10, client.bottom - 4));
  EXPECT_EQ(current.GetSelectedIndex(), -1);
}

// Removing an element strikes through the current keywords that are its
// synonym paths; restoring clears their marks again. A keyword the
// thesaurus does not know marks itself alone.
TEST(ControlKWCurrent, RemovingAnElementMarksItsSynonymsAndRestoringClearsThem) {
  if (!testsupport::InFreshProcess()) return;
  kwtest::Rig rig;
  ASSERT_TRUE(rig.program.ready && rig.ready);
  kwtest::PutKeywords(rig.program, 1, {u"Paris", u"Lutetia", u"Sea"});
  kwtest::PutKeywords(rig.program, 2, {u"Paris", u"Lutetia", u"Sea"});
  kwtest::PutKeywords(rig.program, 3, {u"Paris", u"Lutetia", u"Sea"});
  ASSERT_TRUE(rig.Start());
  CRKControlKWCurrent& current = rig.Current();
  ASSERT_EQ(kwtest::Shown(current), (Strings{"Lutetia=", "Paris", "Sea"}));
  const struct Case {
    const char* what;
    LONG select;
    Strings shown;
  } cases[] = {
      {"the element with its synonym", 2, {"Lutetia=-", "Paris-", "Sea"}},
      {"both restored", 2, {"Lutetia=", "Paris", "Sea"}},
      {"an unknown keyword alone", 3, {"Lutetia=", "Paris", "Sea-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    current.SetSelectedIndex(c.select);
    current.SendMessage(WM_COMMAND, CRKControlKWCurrent::kCmdRemove, 0);
    EXPECT_EQ(kwtest::Shown(current), c.shown);
  }
  EXPECT_NE(KWCurrentLink(current, 1).find("{StaticResource syn}"), std::string::npos);
  EXPECT_NE(KWCurrentLink(current, 3).find("{StaticResource del}"), std::string::npos);
  EXPECT_EQ(rig.Panel()->GetKeywords()->GetEditState(), CRKControlBase::eEditChanged);
}

// Copied keywords come back from the clipboard's keyword block; without
// it pasted text is split at the separators; a block whose count passes
// its bytes adds nothing and beeps. The question before pasting keeps the
// current keywords on 1001, marks them for removal on 1002 and pastes
// nothing when cancelled.
TEST(ControlKWCurrent, CopyAndPasteGoThroughTheRealClipboard) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1001,1001,1001,1001,6,2,1002");
  using mbedittest::Message;
  kwtest::Rig rig(std::string("<msg resid=\"VXR_MSG_MDCONTAINER_PASTE_KEYWORDS\"><m xml:lang=\"x-default\">"
                               "<cap>Paste</cap><button btnid=\"1001\">Keep</button>"
                               "<button btnid=\"1002\">Replace</button></m></msg>") +
                   Message("VXR_MSG_MDCONTAINER_PASTE_KEYWORDSCOMMACONVERT", "Commas to separators?"));
  ASSERT_TRUE(rig.Start());
  CRKControlKWCurrent& current = rig.Current();
  VXClipboardManager* clipboard = rig.program.framed.program.App().GetClipboardManager();
  ASSERT_NE(clipboard, nullptr);

  current.AssignItems({{SKWEntry::eDisplayPartial, 0, u"Places|Oslo"}, {0, SKWEntry::eStateSet, u"Sea"}});
  current.SendMessage(WM_COMMAND, CRKControlKWCurrent::kCmdCopy, 0);
  EXPECT_TRUE(clipboard->IsFormatAvailable(VXClipboardManager::eFormatKeywords));
  current.AssignItems({{0, 0, u"Boat"}});
  current.SendMessage(WM_COMMAND, CRKControlKWCurrent::kCmdPaste, 0);
  EXPECT_EQ(kwtest::Shown(current), (Strings{"Boat", "Places|Oslo+", "Sea+"})) << "kept and added";

  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  {
    CRKMemFile damaged(false, 64, 64);
    damaged << 1000000u << 0u << 0u;
    ASSERT_TRUE(clipboard->Open(true));
    EXPECT_TRUE(clipboard->SetClipboardData(VXClipboardManager::eFormatKeywords, damaged, 1));
    clipboard->Close();
  }
  current.SendMessage(WM_COMMAND, CRKControlKWCurrent::kCmdPaste, 0);
  EXPECT_EQ(kwtest::Shown(current), (Strings{"Boat", "Places|Oslo+", "Sea+"})) << "nothing added";
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);

  ASSERT_TRUE(clipboard->CopyText(u"a; b;;c"));
  current.SendMessage(WM_COMMAND, CRKControlKWCurrent::kCmdPaste, 0);
  EXPECT_EQ(kwtest::Shown(current), (Strings{"Boat", "Places|Oslo+", "Sea+", "a+", "b+", "c+"}));

  // Commas become separators when the user says yes.
  ASSERT_TRUE(clipboard->CopyText(u"x, y"));
  current.SendMessage(WM_COMMAND, CRKControlKWCurrent::kCmdPaste, 0);
  const Strings pasted = {"Boat", "Places|Oslo+", "Sea+", "a+", "b+", "c+", "x+", "y+"};
  EXPECT_EQ(kwtest::Shown(current), pasted);

  // Cancelled: nothing pasted, nothing marked; then the pasted keywords replace the current ones.
  ASSERT_TRUE(clipboard->CopyText(u"d"));
  current.SendMessage(WM_COMMAND, CRKControlKWCurrent::kCmdPaste, 0);
  EXPECT_EQ(kwtest::Shown(current), pasted);
  current.SendMessage(WM_COMMAND, CRKControlKWCurrent::kCmdPaste, 0);
  EXPECT_EQ(kwtest::Shown(current),
            (Strings{"Boat-", "Places|Oslo+-", "Sea+-", "a+-", "b+-", "c+-", "x+-", "y+-", "d+"}));
}
