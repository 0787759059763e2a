// The converter's texts and its protocol view's markup:
// - every id of the table gives its text, checked by its first characters
//   and the places a caller fills, in their order; the texts with links keep
//   their doubled colons; an unknown id, an id in other case and the id
//   spelled otherwise than the table spells it give an empty text;
// - a protocol entry's box takes its colours or their defaults, its font
//   size only when it has one, and its own markup unchanged when it has
//   one; an empty entry still makes a box; the page holds the boxes in
//   order inside the scroll viewer the view scrolls, and the toolkit's
//   markup engine parses it with every text of the table in a box.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "gdi/XTPMarkup.h"
#include "src/dbconverter/ConverterTexts.h"
#include "src/dbconverter/ProtocolEntry.h"
#include "win32/TextConv.h"

namespace {

std::string ConverterTextsUtf8(const CString& text) { return plat::ToUtf8(std::u16string(text.GetString())); }

// The places a caller fills, in their order, separated by spaces.
std::string ConverterTextsPlaces(const std::string& text) {
  static const std::regex kPlace(R"(%s|%02d|\{icon\}|\{sec\}|\{lf\})");
  std::string places;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kPlace); it != std::sregex_iterator(); ++it)
    places += (places.empty() ? "" : " ") + it->str();
  return places;
}

struct ConverterTextCase {
  const char16_t* id;
  const char16_t* start;
  const char* places;
};

const ConverterTextCase kConverterTextCases[] = {
    {u"VXR_DBIMP_HEADER_MARKUP", u"<Border Padding='4,4,4,4", "{icon}"},
    {u"VXR_DBIMP_VXNLS_LESSTHAN1MIN", u"less than one minute", ""},
    {u"VXR_DBIMP_VXNLS_LESSTHANNSEC", u"less than {sec} seconds", "{sec}"},
    {u"VXR_DBIMP_RKDB5MASK", u"Orvida 5 Databases (*.rk", ""},
    {u"VXR_DBIMP_RKD45MASK", u"Orvida 3 Databases (*.rk", ""},
    {u"VXR_DBIMP_BTN_START", u"&Start", ""},
    {u"VXR_DBIMP_BTN_ABORT", u"A&bort", ""},
    {u"VXR_DBIMP_EST_NONE", u"This step:", ""},
    {u"VXR_DBIMP_EST_FRM", u"This step (%s remaining)", "%s"},
    {u"VXR_DBIMP_EST_EST", u"This step (estimating...", ""},
    {u"VXR_DBIMP_PROT_ERROR", u"<Bold><Run Foreground='#", "%s"},
    {u"VXR_DBIMP_PROT_ABORTED", u"<Bold><Run Foreground='#", "%s %s"},
    {u"VXR_DBIMP_PROT_COMPLETED", u"<Bold><Run Foreground='#", "%s %s %02d %02d %02d %s %s {lf}"},
    {u"VXR_DBIMP_PROT_FAILED", u"<Bold><Run Foreground='#", "%s %s %02d %02d %02d"},
    {u"VXR_DBIMP_PROT_APPLOG", u"<Bold>Application Logfil", "%s"},
    {u"VXR_DBIMP_PROT_LOGFIILE", u"<Bold>Conversion Protoco", "%s %s"},
    {u"VXR_DBIMP_PROT_START", u"<Bold>Conversion started", "%s %s"},
    {u"VXR_DBIMP_STEP_OPEN_SOURCE", u"<Bold>Opening source dat", "%s"},
    {u"VXR_DBIMP_STEP_OPEN_TARGET", u"<Bold>Opening target dat", "%s"},
    {u"VXR_DBIMP_STEP_CLOSE_DB", u"Closing source and targe", ""},
    {u"VXR_DBIMP_STEP_FOLDERSANDFILES", u"<Bold>Processing folders", "%s %s"},
    {u"VXR_DBIMP_STEP_THUMBNAILS", u"<Bold>Converting thumbna", "%s"},
    {u"VXR_DBIMP_STEP_TRANSFORMS", u"<Bold>Converting file tr", "%s"},
    {u"VXR_DBIMP_STEP_CATEGORIES", u"<Bold>Processing Categor", "%s"},
    {u"VXR_DBIMP_STEP_PROPERTIES", u"<Bold>Processing Attribu", "%s"},
    {u"VXR_DBIMP_STEP_CACHE", u"<Bold>Converting Off-lin", "%s"},
    {u"VXR_DBIMP_STEP_METADATA", u"<Bold>Importing Metadata", "%s"},
    {u"VXR_DBIMP_STEP_METADATA_DONE", u"<Bold>Importing Metadata", "%s %s"},
    {u"VXR_DBIMP_STEP_REL", u"<Bold>Refreshing File Re", ""},
    {u"VXR_DBIMP_STEP_VQ", u"<Bold>Extracting Visual ", ""},
    {u"VXR_DBIMP_STEP_DIAGNOSIS", u"<Bold>Running diagnosis ", ""},
};

}  // namespace

TEST(ConverterTexts, EveryIdGivesItsTextWithItsPlaces) {
  for (const ConverterTextCase& c : kConverterTextCases) {
    SCOPED_TRACE(plat::ToUtf8(c.id));
    const std::string text = ConverterTextsUtf8(LoadConverterString(c.id));
    EXPECT_EQ(text.rfind(plat::ToUtf8(c.start), 0), 0u) << text;
    EXPECT_EQ(ConverterTextsPlaces(text), c.places) << text;
  }
  EXPECT_NE(ConverterTextsUtf8(LoadConverterString(u"VXR_DBIMP_PROT_APPLOG")).find("<Bold>Application Logfile:</Bold> <Hyperlink"),
            std::string::npos);
  const std::string both = ConverterTextsUtf8(LoadConverterString(u"VXR_DBIMP_PROT_LOGFIILE"));
  EXPECT_NE(both.find("<Bold>Conversion Protocol:</Bold> <Hyperlink Tag='protfile'"), std::string::npos) << both;
  EXPECT_NE(both.find("<Bold>Application Logfile:</Bold> <Hyperlink Tag='logfile'"), std::string::npos) << both;
  EXPECT_EQ(ConverterTextsUtf8(LoadConverterString(u"VXR_DBIMP_BTN_ABORT")), "A&bort");
}

TEST(ConverterTexts, UnknownIdsAndIdsInOtherCaseGiveNothing) {
  for (const char16_t* id : {u"", u"VXR_DBIMP_UNKNOWN", u"vxr_dbimp_btn_start", u"VXR_DBIMP_BTN_START ",
                             u"VXR_DBIMP_PROT_LOGFILE", u"VXR_DBIMP_BTN"}) {
    EXPECT_TRUE(LoadConverterString(id).IsEmpty()) << plat::ToUtf8(id);
  }
  EXPECT_TRUE(LoadConverterString(nullptr).IsEmpty());
}

TEST(ProtocolMarkup, ABoxTakesItsColoursOrTheDefaults) {
  struct Case {
    const char* name;
    SProtocolEntry entry;
    const char* expected;
  };
  SProtocolEntry defaults;
  defaults.text = u"<Bold>Conversion started.</Bold>";
  SProtocolEntry link;
  link.text = u"log";
  link.textColour = u"#000000";
  link.background = u"#f0f0ff";
  link.border = u"#e0e0f0";
  link.fontSize = u"11pt";
  SProtocolEntry own;
  own.text = u"ignored";
  own.background = u"#ff6060";
  own.markup = u"<TextBlock>{data} stays</TextBlock>";
  SProtocolEntry places;
  places.text = u"{tc} and {bg} in the text";
  const Case cases[] = {
      {"defaults", defaults,
       "<Border Margin='0,0,0,2' Padding='4,2,2,4' Background='#e4e7ff' BorderBrush='#f0f0f0' BorderThickness='1'>"
       "<TextBlock Foreground='#000000'  TextWrapping='Wrap' VerticalAlignment='Top' HorizontalAlignment='Left'>"
       "<Bold>Conversion started.</Bold></TextBlock></Border>"},
      {"colours and font size", link,
       "<Border Margin='0,0,0,2' Padding='4,2,2,4' Background='#f0f0ff' BorderBrush='#e0e0f0' BorderThickness='1'>"
       "<TextBlock Foreground='#000000' FontSize='11pt' TextWrapping='Wrap' VerticalAlignment='Top' "
       "HorizontalAlignment='Left'>log</TextBlock></Border>"},
      {"its own markup", own, "<TextBlock>{data} stays</TextBlock>"},
      {"an empty entry", SProtocolEntry{},
       "<Border Margin='0,0,0,2' Padding='4,2,2,4' Background='#e4e7ff' BorderBrush='#f0f0f0' BorderThickness='1'>"
       "<TextBlock Foreground='#000000'  TextWrapping='Wrap' VerticalAlignment='Top' HorizontalAlignment='Left'>"
       "</TextBlock></Border>"},
      {"place names in the text", places,
       "<Border Margin='0,0,0,2' Padding='4,2,2,4' Background='#e4e7ff' BorderBrush='#f0f0f0' BorderThickness='1'>"
       "<TextBlock Foreground='#000000'  TextWrapping='Wrap' VerticalAlignment='Top' HorizontalAlignment='Left'>"
       "{tc} and {bg} in the text</TextBlock></Border>"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConverterTextsUtf8(ProtocolBoxMarkup(c.entry)), c.expected) << c.name;
  EXPECT_EQ(SProtocolEntry{}.id, -1);
}

TEST(ProtocolMarkup, ThePageHoldsTheBoxesInOrderAndIsWellFormed) {
  CString boxes;
  for (int i = 0; i < 40; ++i) {
    SProtocolEntry entry;
    entry.text.Format(u"entry %d", i);
    boxes += ProtocolBoxMarkup(entry);
  }
  const std::string page = ConverterTextsUtf8(ProtocolPageMarkup(boxes));
  EXPECT_EQ(page.rfind("<Page xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "
                       "xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml'><Border><ScrollViewer Name='scrollv1'",
                       0),
            0u)
      << page;
  EXPECT_NE(page.find("<StackPanel Orientation='Vertical'>" + ConverterTextsUtf8(boxes) + "</StackPanel>"),
            std::string::npos);
  size_t last = 0;
  for (int i = 0; i < 40; ++i) {
    const size_t at = page.find(">entry " + std::to_string(i) + "<");
    ASSERT_NE(at, std::string::npos) << i;
    EXPECT_GT(at, last) << i;
    last = at;
  }
  CXTPMarkupContext context;
  CXTPMarkupUIElement* root = context.Parse(ProtocolPageMarkup(boxes));
  ASSERT_NE(root, nullptr) << ConverterTextsUtf8(context.GetLastParseError());
  EXPECT_NE(dynamic_cast<CXTPMarkupScrollViewer*>(root->FindName(u"scrollv1")), nullptr);
  XTPMarkupReleaseElement(root);
}

// What the dialog's markup will show: every markup text of the table (the
// others are captions, labels and filters), its places filled, in a box of
// its own on one page that the markup engine takes.
TEST(ProtocolMarkup, EveryMarkupTextOfTheTableParsesInItsBox) {
  CString boxes;
  int markupTexts = 0;
  for (const ConverterTextCase& c : kConverterTextCases) {
    SProtocolEntry entry;
    entry.text = LoadConverterString(c.id);
    if (entry.text.Find(u'<') < 0) continue;
    ++markupTexts;
    for (const char16_t* place : {u"%s", u"%02d", u"{icon}", u"{sec}", u"{lf}"}) entry.text.Replace(place, u"1");
    CXTPMarkupContext single;
    CXTPMarkupUIElement* box = single.Parse(ProtocolBoxMarkup(entry));
    EXPECT_NE(box, nullptr) << plat::ToUtf8(c.id) << ": " << ConverterTextsUtf8(single.GetLastParseError());
    if (box) XTPMarkupReleaseElement(box);
    boxes += ProtocolBoxMarkup(entry);
  }
  EXPECT_EQ(markupTexts, 21);
  CXTPMarkupContext context;
  CXTPMarkupUIElement* root = context.Parse(ProtocolPageMarkup(boxes));
  ASSERT_NE(root, nullptr) << ConverterTextsUtf8(context.GetLastParseError());
  XTPMarkupReleaseElement(root);
}
