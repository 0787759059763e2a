// The markup static control on the toolkit's offscreen platform, checked by
// what its window shows (PNG pixels) and the text its element laid out:
// an empty text is an empty text block; valid markup is drawn as markup; a
// plain sentence is wrapped; a sentence with "<" and "&", and markup the
// engine does not know, are shown exactly as written; a text the engine
// refuses altogether shows the background alone, and a later text shows
// again; a layered control draws no background; a static of a dialog that
// the control takes over shows the markup, not its own text. A hyperlink's
// click in the control reaches the handler registered on it. The about
// text is its resource's UTF-16 as stored; a module without one gives an
// empty text and a log entry under the control's name.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AppMarkupTestSupport.h"
#include "base/TZLLogfile.h"
#include "src/app/markup/MarkupStatic.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/LogFile.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/Resource.h"
#include "win32/TextConv.h"

namespace {

constexpr COLORREF kMarkupStaticGreen = RGB(0, 255, 0);

// The text its text block laid out, its line breaks as spaces.
std::u16string MarkupStaticShownText(CXTPMarkupUIElement* element) {
  auto* block = dynamic_cast<CXTPMarkupTextBlock*>(element);
  if (!block) return u"(no text block)";
  std::u16string text(block->GetText().view());
  for (char16_t& c : text) {
    if (c == u'\n') c = u' ';
  }
  return text;
}


}  // namespace

TEST(MarkupStatic, ShowsEveryTextItIsGiven) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(appmarkuptest::StartGui());
  {
    CWnd owner;
    ASSERT_TRUE(appmarkuptest::CreateOwner(owner));
    testsupport::TestFolder folder;
    // More than the engine reads at all.
    const std::u16string refused(1100000, u'a');
    const std::u16string sentence = u"Choose the folders that hold your pictures, then press Next to go on.";
    struct Case {
      const char* what;
      std::u16string before;  // set first, when not empty
      std::u16string text;
      int width;
      bool layered;
      bool element;
      std::u16string shown;  // the text block's text
      bool wraps;
      bool ink;
    } cases[] = {
        {"an empty text is an empty text block", u"", u"", 300, false, true, u"", false, false},
        {"valid markup is drawn as markup", u"", u"<TextBlock><Bold>Ready</Bold> to go</TextBlock>", 300, false, true,
         u"Ready to go", false, true},
        {"a plain sentence is wrapped", u"", sentence, 120, false, true, sentence, true, true},
        {"a sentence with < and & is shown as written", u"", u"Copy a<b & c.jpg now", 300, false, true,
         u"Copy a<b & c.jpg now", false, true},
        {"markup the engine does not know is shown as written", u"", u"<Unknown Size='1'/>", 300, false, true,
         u"<Unknown Size='1'/>", false, true},
        {"a text the engine refuses shows the background alone", u"", refused, 300, false, false, u"", false, false},
        {"a text after a refused one shows again", refused, u"<TextBlock>Back again</TextBlock>", 300, false, true,
         u"Back again", false, true},
        {"a layered control draws no background", u"", u"<TextBlock>Layered</TextBlock>", 300, true, true,
         u"Layered", false, true},
    };
    int index = 0;
    int lineHeight = 0;  // of the first text on one line
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      CMarkupStatic control;
      control.SetBackgroundColor(kMarkupStaticGreen);
      ASSERT_TRUE(control.Create(u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 10 + c.width, 110), &owner, 100));
      if (c.layered) control.ModifyStyleEx(0, WS_EX_LAYERED);
      if (!c.before.empty()) control.SetMarkup(c.before.c_str());
      control.SetMarkup(c.text.c_str());
      ASSERT_EQ(control.GetElement() != nullptr, c.element);
      // The paint lays the text out.
      control.UpdateWindow();
      if (c.element) {
        EXPECT_EQ(plat::ToUtf8(MarkupStaticShownText(control.GetElement())), plat::ToUtf8(c.shown));
        // A wrapped text keeps to the control's width over several lines.
        const CSize wants = control.GetElement()->GetDesiredSize();
        EXPECT_LE(wants.cx, c.width);
        if (c.ink && !c.wraps && lineHeight == 0) lineHeight = wants.cy;
        if (c.ink && lineHeight) {
          EXPECT_EQ(wants.cy >= 2 * lineHeight, c.wraps) << wants.cy << " " << lineHeight;
        }
      }
      const auto shown = appmarkuptest::Shown(control.m_hWnd, folder, "case" + std::to_string(index++));
      ASSERT_EQ(shown.width, c.width);
      const uint32_t green = appmarkuptest::Rgb(static_cast<uint32_t>(kMarkupStaticGreen));
      // The bottom right corner holds no text.
      EXPECT_EQ(shown.At(shown.width - 1, shown.height - 1) == green, !c.layered);
      if (!c.layered) {
        EXPECT_EQ(shown.CountOtherThan(green) > 0, c.ink);
      }
    }
  }
  plat::ui::StopGui();
}

namespace {

class MarkupStaticLinkProbe {
 public:
  void OnClick(CXTPMarkupObject* sender, CXTPMarkupRoutedEventArgs* args) {
    auto* link = dynamic_cast<CXTPMarkupHyperlink*>(sender);
    tags.push_back(link ? plat::ToUtf8(link->GetTag().view()) : "?");
    args->SetHandled();
  }
  std::vector<std::string> tags;
};

}  // namespace

TEST(MarkupStatic, AHyperlinkClickReachesTheControlsHandler) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(appmarkuptest::StartGui());
  {
    CWnd owner;
    ASSERT_TRUE(appmarkuptest::CreateOwner(owner));
    CMarkupStatic control;
    MarkupStaticLinkProbe probe;
    control.AddHandler(CXTPMarkupHyperlink::m_pClickEvent,
                       CreateMarkupClassDelegate(&probe, &MarkupStaticLinkProbe::OnClick));
    ASSERT_TRUE(control.Create(u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 310, 60), &owner, 100));
    control.SetMarkup(u"<TextBlock><Hyperlink Tag='open-folder'>Open the folder</Hyperlink> or not</TextBlock>");
    control.UpdateWindow();
    // Inside the link's first letters, on the screen.
    POINT at{6, 6};
    ::ClientToScreen(control.m_hWnd, &at);
    ASSERT_TRUE(plat::ui::SendMouseEventForTesting(control.m_hWnd, {2, 1, 1, at, 1000}));
    ASSERT_TRUE(plat::ui::SendMouseEventForTesting(control.m_hWnd, {3, 1, 0, at, 1050}));
    EXPECT_TRUE(appmarkuptest::PumpUntil([&] { return !probe.tags.empty(); }));
    EXPECT_EQ(probe.tags, std::vector<std::string>{"open-folder"});
  }
  plat::ui::StopGui();
}

TEST(MarkupStatic, AStaticItTakesOverShowsTheMarkupNotItsText) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(appmarkuptest::StartGui());
  {
    CWnd owner;
    ASSERT_TRUE(appmarkuptest::CreateOwner(owner));
    testsupport::TestFolder folder;
    // As a dialog's template makes it: a plain text static.
    CStatic made;
    ASSERT_TRUE(made.Create(u"WWWWWWWWWWWWWWWWWWWW", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(10, 10, 310, 60), &owner, 200));
    HWND hwnd = made.Detach();
    CMarkupStatic control;
    control.SetBackgroundColor(kMarkupStaticGreen);
    ASSERT_TRUE(control.SubclassDlgItem(200, &owner));
    const uint32_t green = appmarkuptest::Rgb(static_cast<uint32_t>(kMarkupStaticGreen));
    control.SetMarkup(u"");
    control.UpdateWindow();
    const auto empty = appmarkuptest::Shown(hwnd, folder, "empty");
    ASSERT_EQ(empty.width, 300);
    EXPECT_EQ(empty.CountOtherThan(green), 0);
    control.SetMarkup(u"<TextBlock>Taken over</TextBlock>");
    control.UpdateWindow();
    const auto shown = appmarkuptest::Shown(hwnd, folder, "text");
    EXPECT_GT(shown.CountOtherThan(green), 0);
    EXPECT_EQ(shown.At(299, 49), green);
  }
  plat::ui::StopGui();
}

TEST(MarkupStatic, TheAboutTextIsItsResourceAsStored) {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  ASSERT_TRUE(log.Open(folder.Win(u"about.log"), 5));
  // Module handles of their own, as two loaded libraries have.
  const auto withText = reinterpret_cast<HINSTANCE>(0x7A10000);
  const auto without = reinterpret_cast<HINSTANCE>(0x7A20000);
  const std::u16string stored = u"\uFEFFThanks to SQLite, Cairo & <Qt>.\r\nAnd to you.";
  std::vector<BYTE> bytes(stored.size() * sizeof(char16_t));
  std::memcpy(bytes.data(), stored.data(), bytes.size());
  plat::RegisterResource(withText, 186, RT_HTML, bytes);
  EXPECT_EQ(plat::ToUtf8(LoadAboutText(withText, &log).view()), plat::ToUtf8(stored));
  EXPECT_TRUE(LoadAboutText(without, &log).IsEmpty());
  EXPECT_TRUE(LoadAboutText(without).IsEmpty());
  ASSERT_TRUE(log.Close());
  const std::string written = testsupport::LogFileAsUtf8(folder.Posix("about.log"));
  EXPECT_NE(written.find("MarkupStatic"), std::string::npos) << written;
  EXPECT_TRUE(log.HadErrors());
}
