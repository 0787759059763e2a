/*
 * Checks VXXML from loading a file to formatting a colour. The first half works on parsed
 * documents: it reads elements and attributes, chooses an element by language and sends escaped
 * text through the parser. The second half needs no document and mostly runs tables of texts
 * through the escaping and parsing functions. In the parser tables the output variable starts with
 * a value other than the expected one, so a function that leaves it untouched is noticed. Two
 * tests change the C runtime locale, to show that numbers are read and written the same way under
 * German settings.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/VXXML.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

// Two results come back: the root element as the return value and its document through doc, which
// the caller keeps for the length of the test. EXPECT is used because ASSERT does not compile in a
// function with a return value, so after a failed parse the caller still runs on.
IXMLDOMElementPtr Root(const char16_t* text, IXMLDOMDocument2Ptr& doc) {
  EXPECT_EQ(IXMLDOMDocument::CreateInstance(&doc), S_OK);
  EXPECT_TRUE(doc->loadXML(text)) << doc->GetparseError()->Getreason().str();
  return doc->GetdocumentElement();
}

// The ext elements are the delicate part: .JPG, an empty one, .PNG and one that starts with a
// comment stand under config, and .TIF stands under group. The counts 3 for ext and 4 for //ext
// follow from this. The blanks around Alpha are there to show that values are not trimmed.
const char16_t kConfig[] =
    u"<config>"
    u"<name>  Alpha </name>"
    u"<empty/>"
    u"<ext>.JPG</ext><ext/><ext>.PNG</ext><ext><!--c-->x</ext>"
    u"<group><ext>.TIF</ext></group>"
    u"<item id='5' flag=''/>"
    u"<cdata><![CDATA[1<2]]></cdata>"
    u"</config>";

TEST(VXXMLDom, GetChildNodeReadsTheFirstChildOfTheFirstMatch) {
  IXMLDOMDocument2Ptr doc;
  IXMLDOMElementPtr root = Root(kConfig, doc);
  CString value(u"old");
  EXPECT_TRUE(VXXML::GetChildNode(root, u"name", value));
  EXPECT_EQ(value, u"  Alpha ");
  // The next call finds an element without children; the old text must be replaced by an empty one
  // although the result is false.
  value = u"old";
  EXPECT_FALSE(VXXML::GetChildNode(root, u"empty", value));
  EXPECT_EQ(value, u"");
  value = u"old";
  EXPECT_FALSE(VXXML::GetChildNode(root, u"missing", value));
  EXPECT_EQ(value, u"");
  // A relative path may have several steps. The ext children of root itself are not candidates for
  // group/ext.
  EXPECT_TRUE(VXXML::GetChildNode(root, u"group/ext", value));
  EXPECT_EQ(value, u".TIF");
  EXPECT_TRUE(VXXML::GetChildNode(root, u"cdata", value));
  EXPECT_EQ(value, u"1<2");
  // A path that selects an attribute selects no element.
  EXPECT_FALSE(VXXML::GetChildNode(root, u"item/@id", value));
}

TEST(VXXMLDom, GetChildNodesSkipsEmptyElementsAndKeepsDocumentOrder) {
  IXMLDOMDocument2Ptr doc;
  IXMLDOMElementPtr root = Root(kConfig, doc);
  // Starts with an entry that no element holds, so that a call that appends instead of replacing
  // would fail the comparison.
  std::vector<CString> values{u"stale"};
  EXPECT_TRUE(VXXML::GetChildNodes(root, u"ext", values));
  // The fourth ext starts with a comment, whose value comes first.
  EXPECT_EQ(values, (std::vector<CString>{u".JPG", u".PNG", u"c"}));
  // An element that matches without a value gives the same result as no match: false and an empty
  // vector.
  EXPECT_FALSE(VXXML::GetChildNodes(root, u"empty", values));
  EXPECT_TRUE(values.empty());
  // The search now covers the whole document, so .TIF inside group joins the three values found
  // before.
  EXPECT_TRUE(VXXML::GetChildNodes(root, u"//ext", values));
  EXPECT_EQ(values.size(), 4u);
}

TEST(VXXMLDom, NodeTypedValueAndAttributes) {
  IXMLDOMDocument2Ptr doc;
  IXMLDOMElementPtr root = Root(kConfig, doc);
  IXMLDOMElementPtr name = root->selectSingleNode(u"name");
  EXPECT_EQ(VXXML::NodeTypedValue(name), u"  Alpha ");
  EXPECT_EQ(VXXML::NodeTypedValue(root->selectSingleNode(u"empty")), u"");
  // Null is accepted here and gives an empty text, so the result of selectSingleNode can be passed
  // on unchecked. The other readers raise E_POINTER for a null element.
  EXPECT_EQ(VXXML::NodeTypedValue(IXMLDOMElementPtr()), u"");

  IXMLDOMElementPtr item = root->selectSingleNode(u"item");
  EXPECT_TRUE(VXXML::HasAttribute(item, u"id"));
  EXPECT_TRUE(VXXML::HasAttribute(item, u"flag"));
  // XML names are case-sensitive, so id is not found as ID.
  EXPECT_FALSE(VXXML::HasAttribute(item, u"ID"));
  CString value(u"old");
  EXPECT_TRUE(VXXML::HasAttribute(item, u"id", value));
  EXPECT_EQ(value, u"5");
  // An attribute with an empty value returns true and a missing one returns false, while the
  // output is empty in both cases. A caller must use the result to tell them apart.
  EXPECT_TRUE(VXXML::HasAttribute(item, u"flag", value));
  EXPECT_EQ(value, u"");
  value = u"old";
  EXPECT_FALSE(VXXML::HasAttribute(item, u"none", value));
  EXPECT_EQ(value, u"");
}

TEST(VXXMLDom, NullElementsAndDomFailuresRaiseTheComError) {
  IXMLDOMDocument2Ptr doc;
  IXMLDOMElementPtr root = Root(kConfig, doc);
  CString value;
  std::vector<CString> values;
  // Runs a call and hands back the HRESULT from its _com_error, or S_OK if it returned normally,
  // so that each line below can name the expected code.
  auto code = [](auto&& call) -> HRESULT {
    try {
      call();
    } catch (const _com_error& e) {
      return e.Error();
    }
    return S_OK;
  };
  const IXMLDOMElementPtr null;
  EXPECT_EQ(code([&] { VXXML::GetChildNode(null, u"a", value); }), E_POINTER);
  EXPECT_EQ(code([&] { VXXML::GetChildNodes(null, u"a", values); }), E_POINTER);
  EXPECT_EQ(code([&] { VXXML::HasAttribute(null, u"a"); }), E_POINTER);
  EXPECT_EQ(code([&] { VXXML::HasAttribute(null, u"a", value); }), E_POINTER);
  EXPECT_EQ(code([&] { VXXML::FindLangNode(null, u"a", u"de", u"", true); }), E_POINTER);
  // The first path breaks off inside a predicate and cannot be compiled; the second is correct
  // XPath but gives a number and no node list. A caller sees an exception for both, not false.
  EXPECT_EQ(code([&] { VXXML::GetChildNode(root, u"a[", value); }), E_FAIL);
  EXPECT_EQ(code([&] { VXXML::GetChildNodes(root, u"count(a)", values); }), E_FAIL);
}

// Each s carries a text that names it, so a wrong choice shows in the failure message. The order
// counts for the two de elements, and EN-US is in capitals for the row that asks for en-us.
const char16_t kLanguages[] =
    u"<entry>"
    u"<s xml:lang='fr'>fr</s>"
    u"<s xml:lang='de'>de</s>"
    u"<s xml:lang='de-ch'>de-ch</s>"
    u"<s xml:lang='en'>en</s>"
    u"<s xml:lang='x-default'>default</s>"
    u"<s xml:lang='EN-US'>EN-US</s>"
    u"<s>no language</s>"
    u"<t xml:lang='de'>t-de</t>"
    u"<s xml:lang='de'>second de</s>"
    u"</entry>";

// A file that parses comes back with XPath selections; one that does not, or
// no file at all, gives the error text with its line and leaves no document
// to read from.
TEST(VXXMLDom, LoadDocumentReadsAFileOrSaysWhereItBroke) {
  testsupport::TestFolder folder;
  folder.Write("good.xml", "<a><b>one</b><b>two</b></a>");
  folder.Write("broken.xml", "<a>\n<b>one</a>");
  // The file none.xml is never written, so its row covers the missing file. For good.xml the error
  // prefix is empty, which makes the comparison of the beginning hold for whatever text is there.
  const struct Case {
    const char16_t* file;
    bool loads;
    const char* error;  // its beginning
  } cases[] = {{u"good.xml", true, ""}, {u"broken.xml", false, "Error "}, {u"none.xml", false, "Error "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.file));
    IXMLDOMDocument2Ptr document;
    CString error;
    EXPECT_EQ(VXXML::LoadDocument(folder.Win(c.file).c_str(), document, error), c.loads);
    EXPECT_EQ(plat::ToUtf8(error.view()).substr(0, std::strlen(c.error)), c.error) << plat::ToUtf8(error.view());
    // The queries below need a loaded document, so the failing rows end here.
    if (!c.loads) continue;
    // XPath counts from 1, so b[2] is the second b, with the text two. In the older pattern
    // language of MSXML the index starts at 0, and the same path would find nothing here.
    IXMLDOMNodeListPtr nodes = document->selectNodes(_bstr_t(u"a/b[2]"));
    ASSERT_TRUE(nodes);
    ASSERT_EQ(nodes->Getlength(), 1);
    EXPECT_EQ(plat::ToUtf8(CString(nodes->Getitem(0)->Gettext().str()).view()), "two");
  }
  IXMLDOMDocument2Ptr document;
  CString error;
  // Loads the broken file once more, because the table compares just the beginning of the message
  // and the line number stands further on.
  ASSERT_FALSE(VXXML::LoadDocument(folder.Win(u"broken.xml").c_str(), document, error));
  EXPECT_NE(plat::ToUtf8(error.view()).find("at line 2"), std::string::npos) << plat::ToUtf8(error.view());
}

TEST(VXXMLFindLangNode, TriesLanguageThenBaseThenFallbackThenDefault) {
  IXMLDOMDocument2Ptr doc;
  IXMLDOMElementPtr entry = Root(kLanguages, doc);
  // A row is tried as the whole code, then the part before the dash, then the fallback, then
  // x-default if allowed. For it-it with fallback en, neither it-it nor it has an element, so en
  // is found. For en-us the capital EN-US does not match and the base en does. x-default can also
  // be asked for by name, which needs no permission.
  struct Case {
    const char16_t* language;
    const char16_t* fallback;
    bool allowDefault;
    const char16_t* found;  // nullptr: none
  } cases[] = {
      {u"de-ch", u"", true, u"de-ch"},
      {u"de-at", u"", true, u"de"},           // the part before "-"
      {u"de", u"en", true, u"de"},            // the first of two in document order
      {u"it-it", u"en", true, u"en"},         // the fallback
      {u"it", u"", true, u"default"},         // x-default
      {u"it", u"", false, nullptr},
      {u"it", u"es", false, nullptr},
      {u"en-us", u"", false, u"en"},          // codes compare with case: EN-US is not en-us
      {u"EN-US", u"", false, u"EN-US"},
      {u"-de", u"", false, nullptr},          // a "-" at the start makes no base
      {u"", u"", false, nullptr},             // no xml:lang is no language
      {u"", u"fr", false, u"fr"},
      {u"de'] | //*[@x='", u"", false, nullptr},  // text never becomes XPath
      {u"x-default", u"", false, u"default"},
  };
  for (const auto& c : cases) {
    IXMLDOMElementPtr found = VXXML::FindLangNode(entry, u"s", c.language, c.fallback, c.allowDefault);
    if (c.found == nullptr) {
      EXPECT_FALSE(found) << CString(c.language);
    } else {
      // A null element must end the test here, before the next line calls through it.
      ASSERT_TRUE(found) << CString(c.language);
      EXPECT_EQ(found->Gettext().str(), c.found) << CString(c.language);
    }
  }
  // The base of de-de is de, and the name t keeps the de elements called s out of the choice.
  EXPECT_EQ(VXXML::FindLangNode(entry, u"t", u"de-de", u"", false)->Gettext().str(), u"t-de");
  // Neither the fallback nor the default crosses to another element name: there is no u, so the
  // result is null.
  EXPECT_FALSE(VXXML::FindLangNode(entry, u"u", u"de", u"en", true));
}

TEST(VXXMLFindLangNode, ARegionFindsItsLanguageAndTheDefaultNeedsLeave) {
  IXMLDOMDocument2Ptr doc;
  // The default is allowed in the first call and still loses to de, the base of de-ch. In the
  // second document x-default is the sole element, and without permission nothing is found.
  IXMLDOMElementPtr both = Root(u"<e><s xml:lang='de'>de</s><s xml:lang='x-default'>d</s></e>", doc);
  EXPECT_EQ(VXXML::FindLangNode(both, u"s", u"de-ch", u"", true)->Gettext().str(), u"de");
  IXMLDOMDocument2Ptr doc2;
  IXMLDOMElementPtr onlyDefault = Root(u"<e><s xml:lang='x-default'>d</s></e>", doc2);
  EXPECT_FALSE(VXXML::FindLangNode(onlyDefault, u"s", u"de-ch", u"", false));
}

TEST(VXXMLFindLangNode, NamesFollowTheNamespaceRulesAndMustBeNames) {
  IXMLDOMDocument2Ptr doc;
  IXMLDOMElementPtr root = Root(
      u"<r xmlns:p='urn:p'><p:s xml:lang='de'>ns</p:s><s xml:lang='de'>plain</s></r>", doc);
  // p:s comes first and has the same local name and language, but an unprefixed name selects
  // elements without a namespace.
  EXPECT_EQ(VXXML::FindLangNode(root, u"s", u"de", u"", false)->Gettext().str(), u"plain");
  // q is declared for selections alone and does not occur in the document; it works because its
  // URI equals that of p. The property must be set before the call that uses the prefix.
  ASSERT_EQ(doc->setProperty(u"SelectionNamespaces", u"xmlns:q='urn:p'"), S_OK);
  EXPECT_EQ(VXXML::FindLangNode(root, u"q:s", u"de", u"", false)->Gettext().str(), u"ns");
  // These are empty, hold XPath syntax or a blank, start with a digit or have two colons. They
  // must be refused with E_INVALIDARG and not evaluated as a path.
  for (const char16_t* bad : {u"", u"s[1]", u"a/b", u"*", u"s or 1", u"1s", u"a:b:c", u"s'"}) {
    try {
      VXXML::FindLangNode(root, bad, u"de", u"", false);
      ADD_FAILURE() << "no exception for " << CString(bad);
    } catch (const _com_error& e) {
      EXPECT_EQ(e.Error(), E_INVALIDARG);
    }
  }
  // The counterpart to the refused names: letters outside ASCII are allowed, and so are a dash, a
  // digit and a dot after the first character. No such element exists, so the call returns null
  // without throwing.
  EXPECT_FALSE(VXXML::FindLangNode(root, u"\u00e9l\u00e8ve-1.x", u"de", u"", false));
}

TEST(VXXMLEscape, EscapedTextReadsBackThroughTheDom) {
  std::u16string raw = u"a<b>&\"c' \t\r\n";
  // U+0001 is not allowed in XML 1.0, and 0xD800 is half of a surrogate pair. Each is expected
  // back as one U+FFFD, while the complete pair after them survives.
  raw += char16_t(0x01);
  raw += char16_t(0xD800);
  raw += u"\U0001F600 end";
  const CString text(raw.c_str(), static_cast<int>(raw.size()));
  IXMLDOMDocument2Ptr doc;
  ASSERT_EQ(IXMLDOMDocument::CreateInstance(&doc), S_OK);
  // This has to come before loadXML, because the tab and the line end in the text are part of the
  // comparison.
  doc->PutpreserveWhiteSpace(true);
  const CString escaped = VXXML::EscapeString(text);
  // In the attribute an unescaped double quote would end the value early, and in either place a
  // bare < or & would break the parse. The content is what gets read back.
  ASSERT_TRUE(doc->loadXML(CString(u"<r a=\"") + escaped + u"\">" + escaped + u"</r>"))
      << doc->GetparseError()->Getreason().str();
  // Line ends are normalised by every XML reader; everything else comes back,
  // with U+FFFD where XML cannot hold a character.
  const CString back = doc->GetdocumentElement()->Gettext().str();
  EXPECT_EQ(back.str(), u"a<b>&\"c' \t\n\uFFFD\uFFFD\U0001F600 end");
}

}  // namespace

namespace {

// Packs red into the lowest byte and alpha into the top byte, so 255, 128, 0, 255 becomes
// 0xFF0080FF. The arguments must lie between 0 and 255, since nothing masks them. They are made
// unsigned before the shift because 255 << 24 does not fit a signed int.
COLORREF Rgba(int r, int g, int b, int a) {
  return static_cast<COLORREF>(static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 |
                               static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(a) << 24);
}

TEST(VXXMLEscape, ReplacesTheFiveSpecialCharactersAmpersandFirst) {
  // The order matters: if the ampersand were replaced after <, the &lt; just written would turn
  // into &amp;lt;.
  EXPECT_EQ(VXXML::EscapeString(u"a<b&c"), CString(u"a&lt;b&amp;c"));
  EXPECT_EQ(VXXML::EscapeString(u"\"x\" 'y' >"), CString(u"&quot;x&quot; &#x0027;y&#x0027; &gt;"));
  // Text that is already escaped gets escaped again, so a caller must apply EscapeString exactly
  // once.
  EXPECT_EQ(VXXML::EscapeString(u"&amp;"), CString(u"&amp;amp;"));
  EXPECT_EQ(VXXML::EscapeString(u""), CString(u""));
}

TEST(VXXMLEscape, KeepsWhiteSpaceAndCharactersOutsideTheBasicPlane) {
  // The carriage return stays as it is, which is why the round trip through the parser gives a
  // line feed for \r\n. U+FFFD in the input is an ordinary character and stays too.
  const CString text(u"tab\tline\ncr\r\u00e9\u4e2d\U0001F600\uFFFD");
  EXPECT_EQ(VXXML::EscapeString(text), text);
}

TEST(VXXMLEscape, ReplacesWhatXmlCannotHoldSoThatTheTextReadsBack) {
  // Each UTF-16 unit that XML cannot hold becomes one U+FFFD, so the length does not change. In
  // the first row the literal is split after \x01 because the b would otherwise be read as another
  // hexadecimal digit.
  struct Case {
    std::u16string in;
    std::u16string out;
  } cases[] = {
      {std::u16string(u"a\x01" u"b", 3), u"a\uFFFDb"},
      {std::u16string(1, u'\0') + u"x", u"\uFFFDx"},
      {u"\x0B\x0C\x1F", u"\uFFFD\uFFFD\uFFFD"},
      {std::u16string(u"x") + char16_t(0xD800) + u"y", u"x\uFFFDy"},           // lone high surrogate
      {std::u16string(u"x") + char16_t(0xDC00), u"x\uFFFD"},                   // lone low surrogate
      {std::u16string(1, char16_t(0xD83D)), u"\uFFFD"},                        // high surrogate at the end
      {std::u16string(1, char16_t(0xDE00)) + char16_t(0xD83D), u"\uFFFD\uFFFD"},  // pair in the wrong order
      {std::u16string(1, char16_t(0xFFFE)) + char16_t(0xFFFF), u"\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    // The length is passed because one input starts with a NUL character, at which a plain pointer
    // would end the text.
    const CString escaped = VXXML::EscapeString(CString(c.in.data(), static_cast<int>(c.in.size())));
    EXPECT_EQ(escaped.str(), c.out);
  }
}

TEST(VXXMLParseBool, AcceptsTheTwoWordListsTrimmedInAnyCase) {
  // The result says whether the word was recognised, the value what it means. A word from neither
  // list, such as On, gives false for both, so the value alone cannot be trusted to mean no.
  struct Case {
    const char16_t* text;
    bool result;
    bool value;
  } cases[] = {
      {u"1", true, true},     {u"TRUE", true, true},   {u"t", true, true},   {u" yes ", true, true},
      {u"Y", true, true},     {u"\tTrue\r\n", true, true},
      {u"0", true, false},    {u"false", true, false}, {u"F", true, false},  {u"no", true, false},
      {u" n", true, false},
      {u"On", false, false},  {u"", false, false},     {u"2", false, false}, {u"yes please", false, false},
  };
  for (const auto& c : cases) {
    bool value = !c.value;
    EXPECT_EQ(VXXML::ParseBool(c.text, value), c.result) << CString(c.text);
    EXPECT_EQ(value, c.value) << CString(c.text);
  }
}

TEST(VXXMLParseInt, ReadsDecimalOrHexadecimalAsTheScanDoes) {
  // In these rows a small x selects hexadecimal wherever it stands: 10x gives 16. A capital X does
  // not, so 0X1F is read as decimal and gives the 0 before the X. Reading stops at the first
  // character that does not fit, as in 12abc. An empty text succeeds with 0, but a single blank
  // fails.
  struct Case {
    const char16_t* text;
    bool result;
    int value;
  } cases[] = {
      {u"", true, 0},           {u"0x1F", true, 31},        {u"-12", true, -12},       {u"abc", false, 0},
      {u"12abc", true, 12},     {u"  42", true, 42},        {u"+7", true, 7},          {u"10x", true, 16},
      {u"0xffffffff", true, -1}, {u"0x", false, 0},         {u"-0x10", true, -16},     {u"0X1F", true, 0},
      {u"1F", true, 1},         {u"2147483647", true, 2147483647}, {u"-", false, 0},   {u" ", false, 0},
  };
  for (const auto& c : cases) {
    int value = 99;
    EXPECT_EQ(VXXML::ParseInt(c.text, value), c.result) << CString(c.text);
    // On failure the output is 0, not the 99 from before the call.
    EXPECT_EQ(value, c.value) << CString(c.text);
  }
}

TEST(VXXMLParseInt, UnsignedAndSixtyFourBitOverloads) {
  unsigned int u = 5;
  EXPECT_TRUE(VXXML::ParseInt(u"4294967295", u));
  EXPECT_EQ(u, 4294967295u);
  EXPECT_TRUE(VXXML::ParseInt(u"0xFFFFFFFF", u));
  EXPECT_EQ(u, 0xFFFFFFFFu);
  // The value wraps modulo 2^32, so -1 becomes 4294967295 and is not rejected.
  EXPECT_TRUE(VXXML::ParseInt(u"-1", u));  // the scan takes a sign for unsigned numbers too
  EXPECT_EQ(u, 0xFFFFFFFFu);
  EXPECT_FALSE(VXXML::ParseInt(u"x", u));
  EXPECT_EQ(u, 0u);
  // The decimal scan of the unsigned overload reads at most 32 characters.
  EXPECT_TRUE(VXXML::ParseInt(CString(u'0', 32) + u"7", u));
  EXPECT_EQ(u, 0u);

  __int64 big = 5;
  // This is 2^40, the same number as 0x10000000000 below. Its low 32 bits are zero, so a scan cut
  // to 32 bits would give 0 and be noticed.
  EXPECT_TRUE(VXXML::ParseInt(u"1099511627776", big));
  EXPECT_EQ(big, 1099511627776LL);
  EXPECT_TRUE(VXXML::ParseInt(u"-9", big));
  EXPECT_EQ(big, -9);
  EXPECT_TRUE(VXXML::ParseInt(u"0x10000000000", big));
  EXPECT_EQ(big, 0x10000000000LL);
  EXPECT_TRUE(VXXML::ParseInt(u"", big));
  EXPECT_EQ(big, 0);
  EXPECT_FALSE(VXXML::ParseInt(u"z", big));
}

TEST(VXXMLParseDouble, ReadsInTheCLocaleWithACommaAsPoint) {
  // The guard needs a name to live until the end of the test; a temporary would be destroyed
  // before the first parse. German settings use a comma as the decimal point, under which a
  // locale-dependent scan would read 1.5 as 1.
  testsupport::CrtLocaleGuard de(u"de-DE");
  struct Case {
    const char16_t* text;
    double value;
  } cases[] = {{u"1.5", 1.5}, {u"1,5", 1.5}, {u"-0.25", -0.25}, {u"", 0.0}, {u"abc", 0.0}, {u"3", 3.0}};
  for (const auto& c : cases) {
    double value = 7.0;
    // The result is true even for an empty text and for abc, which both give 0.0, so a caller
    // cannot detect bad input from these calls.
    EXPECT_TRUE(VXXML::ParseDouble(c.text, value, 0)) << CString(c.text);
    EXPECT_DOUBLE_EQ(value, c.value) << CString(c.text);
  }
}

TEST(VXXMLParseColor, ReadsTheThreeNotations) {
  // Components outside the range are clamped: 300 becomes 255 and -5 becomes 0. Alpha is scaled by
  // 255 and cut, so 0.5 gives 127.5 and then 127. #F00 gives red 0xF0 and not 255 as in CSS. A
  // blank is accepted after a comma but not before it, and the closing bracket may be absent. A
  // refused text leaves 0 in all four bytes.
  struct Case {
    const char16_t* text;
    bool result;
    COLORREF value;
  } cases[] = {
      {u"ff8000", true, Rgba(255, 128, 0, 255)},
      {u"#FF8000", true, Rgba(255, 128, 0, 255)},
      {u"#F00", true, Rgba(0xF0, 0, 0, 255)},
      {u"", true, Rgba(0, 0, 0, 255)},
      {u"#", true, Rgba(0, 0, 0, 255)},
      {u"#ff800000", false, Rgba(0, 0, 0, 0)},
      {u"#gg0000", false, Rgba(0, 0, 0, 0)},
      {u"rgb(300,-5,10)", true, Rgba(255, 0, 10, 255)},
      {u"  RGB(1, 2, 3)  ", true, Rgba(1, 2, 3, 255)},
      {u"rgb(1 ,2,3)", false, Rgba(0, 0, 0, 0)},
      {u"rgb(1,2)", false, Rgba(0, 0, 0, 0)},
      {u"rgb 1,2,3", false, Rgba(0, 0, 0, 0)},
      {u"rgb(1,2,3", true, Rgba(1, 2, 3, 255)},
      {u"rgba(10,20,30,0.5)", true, Rgba(10, 20, 30, 127)},
      {u"rgba(10,20,30,1)", true, Rgba(10, 20, 30, 255)},
      {u"rgba(10,20,30,2.5)", true, Rgba(10, 20, 30, 255)},
      {u"rgba(10,20,30,-1)", true, Rgba(10, 20, 30, 0)},
      {u"rgba(10,20,30,5E-1)", true, Rgba(10, 20, 30, 127)},
      {u"rgba(10,20,30)", false, Rgba(0, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    COLORREF value = Rgba(9, 9, 9, 9);
    EXPECT_EQ(VXXML::ParseColorRGBA(c.text, value), c.result) << CString(c.text);
    EXPECT_EQ(static_cast<uint32_t>(value), static_cast<uint32_t>(c.value)) << CString(c.text);
    COLORREF plain = Rgba(9, 9, 9, 9);
    EXPECT_EQ(VXXML::ParseColor(c.text, plain), c.result) << CString(c.text);
    // ParseColor must agree with ParseColorRGBA except for the top byte, which it leaves 0: ff8000
    // gives 0x0080FF here and 0xFF0080FF above.
    EXPECT_EQ(static_cast<uint32_t>(plain), static_cast<uint32_t>(c.value) & 0xFFFFFFu) << CString(c.text);
  }
}

TEST(VXXMLFormatColor, WritesRgbAndRgbaWithAPoint) {
  testsupport::CrtLocaleGuard de(u"de-DE");
  // The alpha byte is 0 here and 200 in the third call, yet 0.5 and 1.0 are written: alpha comes
  // from the float argument and the top byte of the colour is ignored.
  const COLORREF c = Rgba(255, 0, 128, 0);
  EXPECT_EQ(VXXML::FormatColorRGB(c), CString(u"rgb(255,0,128)"));
  EXPECT_EQ(VXXML::FormatColorRGBA(c, 0.5f), CString(u"rgba(255,0,128,0.5)"));
  EXPECT_EQ(VXXML::FormatColorRGBA(Rgba(1, 2, 3, 200), 1.0f), CString(u"rgba(1,2,3,1.0)"));
  // What FormatColorRGBA writes, ParseColorRGBA reads.
  COLORREF back = static_cast<COLORREF>(0);
  EXPECT_TRUE(VXXML::ParseColorRGBA(VXXML::FormatColorRGBA(c, 0.5f), back));
  // The colour parts return unchanged, but alpha becomes 127, from 0.5 times 255 cut to a whole
  // number, and not the 0 that c holds.
  EXPECT_EQ(static_cast<uint32_t>(back), static_cast<uint32_t>(Rgba(255, 0, 128, 127)));
}

}  // namespace
