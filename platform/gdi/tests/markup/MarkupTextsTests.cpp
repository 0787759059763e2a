// Which texts the markup parser takes: every markup text the program's
// windows write (ProgramMarkupTexts.inc, with their placeholders filled as
// the windows fill them) parses, measures and draws; broken and hostile
// texts give no element, say why, and leave the context working.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "GdiTestTools.h"
#include "gdi/XTPMarkup.h"
#include "win32/TextConv.h"

namespace {

// The kind says what a text needs around it to become a document with one root. Whole is parsed as
// it stands; the other three are fragments that MarkupTextsFilled wraps in a panel, a text block
// or a grid.
enum class MarkupTextKind { Whole, Children, Inline, Definition };

struct MarkupProgramText {
  MarkupTextKind kind;
  const char* text;
};

// The included file is pasted inside the braces, so it may hold only initializers separated by
// commas, each with the kind first and the text second.
const MarkupProgramText kMarkupProgramTexts[] = {
#include "ProgramMarkupTexts.inc"
};

// A value the windows put in for a placeholder inside an attribute.
std::string MarkupTextsValueFor(const std::string& attribute) {
  // Names are compared whole and with case, so a dotted name such as Grid.Row matches no entry and
  // gets the "2" below. The value later serves as a regex_replace format string, where a dollar
  // sign would have a special meaning; keep it out of this table.
  static const std::pair<const char*, const char*> kValues[] = {
      {"Foreground", "#336699"},     {"Background", "#fafafa"}, {"BorderBrush", "#c0c0c0"}, {"Fill", "#808080"},
      {"Color", "#ff8000"},          {"HorizontalAlignment", "Left"}, {"VerticalAlignment", "Top"},
      {"TextAlignment", "Center"},   {"TextWrapping", "Wrap"},  {"FontFamily", "Tahoma"},   {"FontWeight", "Bold"},
      {"FontStyle", "Italic"},       {"Tag", "tag"},            {"ToolTip", "tip"},         {"Source", "7"},
  };
  for (const auto& [name, value] : kValues) {
    if (attribute == name) return value;
  }
  return "2";  // lengths, sizes, rows and columns
}

// The text as a window writes it: placeholders inside attribute values by
// a value of the attribute's kind, those standing for attributes or
// content by nothing; then put where the window puts such a text.
std::u16string MarkupTextsFilled(const MarkupProgramText& t) {
  // Three forms count as placeholders: printf style such as %d or %ls, a lower-case name in braces
  // such as {name} or {/name}, and @name. {StaticResource X} has capitals and a space, so it is
  // not taken for one and survives to the resource step below.
  static const std::regex placeholder(R"(%[-0-9.]*l?[sdufx]|\{/?[a-z0-9_-]+\}|@[a-z0-9]+)");
  static const std::regex attribute(R"(([A-Za-z.]+)\s*=\s*('[^']*'|"[^"]*"))");
  std::string text = t.text, out;
  auto last = text.cbegin();
  // Each round copies the stretch before an attribute with its placeholders removed, then the
  // attribute with its placeholders filled. For <Border %s Width='%d'> the stretch loses %s and
  // the attribute becomes Width='2'. The iterators point into text, so text must not change during
  // the loop.
  for (std::sregex_iterator it(text.begin(), text.end(), attribute), end; it != end; ++it) {
    out += std::regex_replace(std::string(last, (*it)[0].first), placeholder, "");
    const std::string value = (*it)[2].str();
    // Group 2 includes the quotes, so they return unchanged. Every placeholder in one value gets
    // the same replacement: Margin='%d,%d' becomes Margin='2,2'.
    out += (*it)[1].str() + "=" + std::regex_replace(value, placeholder, MarkupTextsValueFor((*it)[1].str()));
    last = (*it)[0].second;
  }
  // The tail after the last attribute. In a text without attributes, last is still at the
  // beginning, so the whole text passes through here.
  out += std::regex_replace(std::string(last, text.cend()), placeholder, "");
  switch (t.kind) {
    case MarkupTextKind::Children: out = "<StackPanel>" + out + "</StackPanel>"; break;
    case MarkupTextKind::Inline: out = "<TextBlock TextWrapping='Wrap'>" + out + "</TextBlock>"; break;
    case MarkupTextKind::Definition:
      out = out.find("RowDefinition") != std::string::npos
                ? "<Grid><Grid.RowDefinitions>" + out + "</Grid.RowDefinitions></Grid>"
                : "<Grid><Grid.ColumnDefinitions>" + out + "</Grid.ColumnDefinitions></Grid>";
      break;
    case MarkupTextKind::Whole: break;
  }
  // A text that names a brush resource stands in a page that has it.
  static const std::regex resource(R"(\{StaticResource ([A-Za-z]+)\})");
  std::smatch named;
  // This runs after the wrapping by kind, so the page encloses the finished element. The search
  // stops at the first match, and one brush is defined under that name. The match refers into out,
  // which is safe to read here because the new string is complete before it is assigned.
  if (std::regex_search(out, named, resource)) {
    out = "<Page xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml'><Page.Resources><SolidColorBrush x:Key='" +
          named[1].str() + "' Color='#e0e0e0'/></Page.Resources>" + out + "</Page>";
  }
  return plat::FromUtf8(out);
}

TEST(MarkupTexts, EveryTextOfTheProgramParsesMeasuresAndDraws) {
  // Without this check an emptied table would let the loop below pass without testing anything.
  ASSERT_GT(std::size(kMarkupProgramTexts), 80u);
  CXTPMarkupContext context;
  gditest::Canvas canvas(300, 200);
  for (const auto& t : kMarkupProgramTexts) {
    const std::u16string text = MarkupTextsFilled(t);
    CXTPMarkupUIElement* element = context.Parse(text.c_str());
    // Must be an ASSERT, since the element is used right after. On failure it prints the filled
    // text together with the parser's reason.
    ASSERT_NE(element, nullptr) << plat::ToUtf8(text) << "\n" << plat::ToUtf8(context.GetLastParseError().view());
    EXPECT_TRUE(context.GetLastParseError().IsEmpty());
    // The available width equals the canvas width. Only the width is checked; the height may
    // exceed the canvas.
    const CSize size = XTPMarkupMeasureElement(element, 300);
    EXPECT_LE(size.cx, 300) << plat::ToUtf8(text);
    const RECT rect{0, 0, 300, 200};
    XTPMarkupRenderElement(element, canvas.dc(), &rect);
    XTPMarkupReleaseElement(element);
    // XTPMarkupReleaseElement also clears the caller's pointer, unlike the plain Release() calls
    // in the other tests.
    EXPECT_EQ(element, nullptr);
  }
}

struct MarkupBrokenCase {
  const char* what;
  std::u16string text;
};

// Two levels of Border give <Border><Border></Border></Border>; zero levels give an empty string.
std::u16string MarkupTextsNested(int levels, const std::u16string& open, const std::u16string& close) {
  std::u16string text;
  for (int i = 0; i < levels; ++i) text += open;
  for (int i = 0; i < levels; ++i) text += close;
  return text;
}

TEST(MarkupTexts, BrokenAndHostileTextsGiveNoElementAndTheContextGoesOn) {
  // The nesting cases sit just past the limit: 64 levels parse in the next test, 65 do not. The
  // inline case has only 64 spans, but the TextBlock around them is the 65th level, so inlines and
  // elements count towards the same depth.
  const MarkupBrokenCase cases[] = {
      {"unclosed element", u"<TextBlock><Bold>a</TextBlock>"},
      {"unknown element", u"<TextBlock><Blink>a</Blink></TextBlock>"},
      {"unknown root", u"<Window/>"},
      {"unknown attribute", u"<TextBlock Colour='#000000'>a</TextBlock>"},
      {"attribute of another kind", u"<TextBlock Orientation='Horizontal'>a</TextBlock>"},
      {"value outside the language", u"<Border Background='#12345'/>"},
      {"colour name unknown", u"<Border Background='Rainbow'/>"},
      {"length that is no number", u"<Border Width='wide'/>"},
      {"inline as root", u"<Bold>a</Bold>"},
      {"text in a panel", u"<StackPanel>loose</StackPanel>"},
      {"two children of a border", u"<Border><TextBlock/><TextBlock/></Border>"},
      {"missing resource", u"<Border Background='{StaticResource Nothing}'/>"},
      {"document type", u"<!DOCTYPE TextBlock [<!ENTITY e 'x'>]><TextBlock>&e;</TextBlock>"},
      {"undeclared entity", u"<TextBlock>&nbsp;</TextBlock>"},
      {"65 levels of nesting", MarkupTextsNested(65, u"<Border>", u"</Border>")},
      {"65 levels of inlines", u"<TextBlock>" + MarkupTextsNested(64, u"<Span>", u"</Span>") + u"</TextBlock>"},
      {"hostile nesting", MarkupTextsNested(100000, u"<Border>", u"</Border>")},
      {"2 MB of text", u"<TextBlock>" + std::u16string(2 << 20, u'a') + u"</TextBlock>"},
      {"style of another kind", u"<Page xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml'><Page.Resources>"
                                u"<Style x:Key='s' TargetType='Border'/></Page.Resources>"
                                u"<TextBlock Style='{StaticResource s}'/></Page>"},
      {"unknown style", u"<TextBlock Style='{StaticResource s}'/>"},
      {"trigger on another property", u"<Page xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml'><Page.Resources>"
                                      u"<Style x:Key='s' TargetType='Border'><Style.Triggers><Trigger Property='IsFocused' "
                                      u"Value='True'/></Style.Triggers></Style></Page.Resources></Page>"},
      {"setter of an attribute the kind lacks", u"<Page xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml'><Page.Resources>"
                                                u"<Style x:Key='s' TargetType='Border'><Setter Property='FontSize' Value='9'/>"
                                                u"</Style></Page.Resources><Border Style='{StaticResource s}'/></Page>"},
      {"empty text", u""},
      {"not markup at all", u"Just a file name.jpg"},
  };
  CXTPMarkupContext context;
  for (const auto& c : cases) {
    CXTPMarkupUIElement* element = context.Parse(c.text.c_str());
    EXPECT_EQ(element, nullptr) << c.what;
    EXPECT_FALSE(context.GetLastParseError().IsEmpty()) << c.what;
    // The check above does not stop the test, so an element that was wrongly returned is released
    // here before the pointer is reused.
    if (element) element->Release();
    // The same context parses a sound text after each.
    element = context.Parse(u"<TextBlock>fine</TextBlock>");
    ASSERT_NE(element, nullptr) << "after " << c.what;
    // A successful parse must also clear the error left by the broken text before it.
    EXPECT_TRUE(context.GetLastParseError().IsEmpty());
    element->Release();
  }
}

TEST(MarkupTexts, SixtyFourLevelsAndEscapedTextStillParse) {
  CXTPMarkupContext context;
  const std::u16string deep = MarkupTextsNested(64, u"<Border>", u"</Border>");
  CXTPMarkupUIElement* element = context.Parse(deep.c_str());
  ASSERT_NE(element, nullptr) << plat::ToUtf8(context.GetLastParseError().view());
  element->Release();
  // A file name with markup characters, escaped as the program escapes it,
  // is text and nothing else.
  element = context.Parse(u"<TextBlock>&lt;Bold&gt;a &amp; b&#160;c.jpg</TextBlock>");
  ASSERT_NE(element, nullptr);
  // The text block gathers its text on measuring, so GetText gives nothing until the next call has
  // run.
  EXPECT_EQ(static_cast<CXTPMarkupTextBlock*>(element)->GetText(), CString(u""));  // not measured yet
  XTPMarkupMeasureElement(element);
  // Escapes are decoded once: &lt;Bold&gt; becomes literal characters and starts no Bold element,
  // and &#160; becomes U+00A0.
  EXPECT_EQ(static_cast<CXTPMarkupTextBlock*>(element)->GetText(), CString(u"<Bold>a & b\u00A0c.jpg"));
  element->Release();
}

TEST(MarkupTexts, RenderTextDrawsOrGivesTheParsersReason) {
  CXTPMarkupContext context;
  gditest::Canvas canvas(60, 20, gditest::Px(0, 255, 255, 255));
  const RECT rect{0, 0, 60, 20};
  // A marker value, to show that a successful render leaves the caller's error string alone.
  CString error(u"untouched");
  EXPECT_TRUE(XTPMarkupRenderText(&context, canvas.dc(), &rect, u"<Border Background='#ff0000'/>", &error));
  EXPECT_EQ(error, CString(u"untouched"));
  // Index 30 + 10 * 60 = 630 is the pixel at x 30, y 10, the middle of the canvas. The mask drops
  // the top byte, leaving red in the highest of the three colour bytes.
  EXPECT_EQ(canvas.Pixels()[30 + 10 * 60] & 0xFFFFFF, 0xFF0000u);
  EXPECT_FALSE(XTPMarkupRenderText(&context, canvas.dc(), &rect, u"<Border>", &error));
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_EQ(error, context.GetLastParseError());
  // The error pointer is optional; a failure with null must still return false.
  EXPECT_FALSE(XTPMarkupRenderText(&context, canvas.dc(), &rect, u"<Border>", nullptr));
}

}  // namespace
