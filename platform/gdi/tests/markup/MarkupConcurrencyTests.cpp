// Markup on several threads at once, as a worker lays out a caption while
// the GUI thread draws its tips: each thread with its own context and DC
// parses, measures and draws the same page, and every picture equals the
// one drawn alone; broken texts logged from several threads at once;
// pictures replaced in the image manager while another thread draws them. The
// suite stays out of the ThreadSanitizer phase (its name does not end in
// Threads): Pango and fontconfig synchronise through GLib's primitives and
// atomics of their own that the checker cannot see, as libvips does.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "GdiTestTools.h"
#include "gdi/XTPMarkup.h"

namespace {

constexpr const char16_t* kMarkupThreadsPage =
    u"<Border Padding='4' BorderThickness='1' BorderBrush='#888888' CornerRadius='3' Background='#ffffe1'>"
    u"<StackPanel><TextBlock TextWrapping='Wrap' FontSize='13'><Bold>Caption:</Bold> a summer evening "
    u"<Run Foreground='#336699'>on the beach</Run><LineBreak/><Italic>Portugal, 2019</Italic></TextBlock>"
    u"<Border Height='1' Background='#c0c0c0' Margin='0,3,0,3'/><TextBlock HorizontalAlignment='Right'>3 of 12</TextBlock>"
    u"</StackPanel></Border>";

std::vector<uint32_t> MarkupThreadsDraw(CXTPMarkupContext& context) {
  gditest::Canvas canvas(160, 90, gditest::Px(0, 255, 255, 255));
  CXTPMarkupUIElement* page = context.Parse(kMarkupThreadsPage);
  if (!page) return {};
  HGDIOBJ before = SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
  const RECT rect{0, 0, 160, 90};
  XTPMarkupRenderElement(page, canvas.dc(), &rect);
  SelectObject(canvas.dc(), before);
  XTPMarkupReleaseElement(page);
  return canvas.Pixels();
}

TEST(MarkupConcurrently, ContextsOnSeveralThreadsDrawTheSamePictureAsOneAlone) {
  CXTPMarkupContext alone;
  const std::vector<uint32_t> expected = MarkupThreadsDraw(alone);
  ASSERT_FALSE(expected.empty());
  constexpr int kThreads = 3, kRounds = 20;
  std::vector<int> same(kThreads, 0), failed(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      CXTPMarkupContext context;
      for (int i = 0; i < kRounds; ++i) {
        same[t] += MarkupThreadsDraw(context) == expected;
        // A broken text among them is refused and logged without harm.
        CXTPMarkupUIElement* broken = context.Parse(i % 2 ? u"<TextBlock><Blink/></TextBlock>" : u"<Border>");
        failed[t] += broken == nullptr && !context.GetLastParseError().IsEmpty();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(same[t], kRounds) << "thread " << t;
    EXPECT_EQ(failed[t], kRounds) << "thread " << t;
  }
}

TEST(MarkupConcurrently, PicturesReplacedWhileOthersDrawThemStayWhole) {
  CXTPImageManager images;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP green = CreateCompatibleBitmap(dc, 8, 8), blue = CreateCompatibleBitmap(dc, 8, 8);
  gditest::WritePixels(dc, green, 8, 8, std::vector<uint32_t>(64, gditest::Px(0, 0, 200, 0)));
  gditest::WritePixels(dc, blue, 8, 8, std::vector<uint32_t>(64, gditest::Px(0, 0, 0, 200)));
  const UINT id = 9;
  ASSERT_TRUE(images.SetIcons(green, &id, 1, CSize(8, 8)));
  constexpr int kRounds = 200;
  std::thread registering([&] {
    for (int i = 0; i < kRounds; ++i) images.SetIcons(i % 2 ? green : blue, &id, 1, CSize(8, 8));
  });
  CXTPMarkupContext context;
  context.SetImageManager(&images);
  int whole = 0;
  for (int i = 0; i < kRounds; ++i) {
    gditest::Canvas canvas(8, 8, gditest::Px(0, 255, 255, 255));
    ASSERT_TRUE(XTPMarkupRenderText(&context, canvas.dc(), std::make_unique<RECT>(RECT{0, 0, 8, 8}).get(),
                                    u"<Image Source='9' HorizontalAlignment='Left' VerticalAlignment='Top'/>"));
    // Every picture drawn is one of the two, never a torn or freed one.
    const auto pixels = canvas.Pixels();
    const uint32_t first = pixels[0] & 0xFFFFFF;
    bool same = first == 0x00C800u || first == 0x0000C8u;
    for (uint32_t p : pixels) same = same && (p & 0xFFFFFF) == first;
    whole += same;
  }
  registering.join();
  EXPECT_EQ(whole, kRounds);
  DeleteObject(green);
  DeleteObject(blue);
  DeleteDC(dc);
}

}  // namespace
