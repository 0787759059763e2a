/*
 * Checks the part of VXXML that works on a parsed document: element texts, attributes, the choice
 * of an element by language, and escaped text that goes through the parser and back. Most tests
 * get their document from Root, which fills the caller's document pointer and returns the root
 * element, so no document passes from one test to the next. The two text constants are the shared
 * input, and the expectations depend on the order and number of their elements. A node that is not
 * found is an ordinary false or null result, while null elements and bad paths are expected as
 * _com_error.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/VXXML.h"

namespace {

// The document goes back through doc so that the caller holds it while it uses the element. The
// checks are EXPECT because ASSERT cannot stand in a function that returns a value; a text that
// does not parse is reported with the parser's reason and the test goes on.
IXMLDOMElementPtr Root(const char16_t* text, IXMLDOMDocument2Ptr& doc) {
  EXPECT_EQ(IXMLDOMDocument::CreateInstance(&doc), S_OK);
  EXPECT_TRUE(doc->loadXML(text)) << doc->GetparseError()->Getreason().str();
  return doc->GetdocumentElement();
}

// Four ext elements stand directly under config, the second of them empty, and a fifth is inside
// group. The path ext therefore yields three values and //ext yields four; another ext here
// changes the expected results below.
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
  // Resetting value before a call that finds nothing shows that a miss clears the output instead
  // of leaving the old text.
  value = u"old";
  EXPECT_FALSE(VXXML::GetChildNode(root, u"empty", value));
  EXPECT_EQ(value, u"");
  value = u"old";
  EXPECT_FALSE(VXXML::GetChildNode(root, u"missing", value));
  EXPECT_EQ(value, u"");
  // The path is taken step by step from root: group/ext gives .TIF, although root has ext children
  // of its own that come earlier.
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
  // The stale entry must be gone afterwards: the vector is replaced, not appended to.
  std::vector<CString> values{u"stale"};
  EXPECT_TRUE(VXXML::GetChildNodes(root, u"ext", values));
  // The fourth ext starts with a comment, whose value comes first.
  EXPECT_EQ(values, (std::vector<CString>{u".JPG", u".PNG", u"c"}));
  // One element matches here but has no value, so the result is false. True means that at least
  // one value was collected.
  EXPECT_FALSE(VXXML::GetChildNodes(root, u"empty", values));
  EXPECT_TRUE(values.empty());
  EXPECT_TRUE(VXXML::GetChildNodes(root, u"//ext", values));
  EXPECT_EQ(values.size(), 4u);
}

TEST(VXXMLDom, NodeTypedValueAndAttributes) {
  IXMLDOMDocument2Ptr doc;
  IXMLDOMElementPtr root = Root(kConfig, doc);
  IXMLDOMElementPtr name = root->selectSingleNode(u"name");
  EXPECT_EQ(VXXML::NodeTypedValue(name), u"  Alpha ");
  // An empty element and a null pointer both give an empty text. NodeTypedValue does not raise for
  // null, unlike the functions in the test of null elements below.
  EXPECT_EQ(VXXML::NodeTypedValue(root->selectSingleNode(u"empty")), u"");
  EXPECT_EQ(VXXML::NodeTypedValue(IXMLDOMElementPtr()), u"");

  IXMLDOMElementPtr item = root->selectSingleNode(u"item");
  EXPECT_TRUE(VXXML::HasAttribute(item, u"id"));
  // The result tells whether the attribute exists, not whether it has text, so flag='' counts as
  // present.
  EXPECT_TRUE(VXXML::HasAttribute(item, u"flag"));
  EXPECT_FALSE(VXXML::HasAttribute(item, u"ID"));
  CString value(u"old");
  EXPECT_TRUE(VXXML::HasAttribute(item, u"id", value));
  EXPECT_EQ(value, u"5");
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
  // Turns the outcome of a call into one HRESULT: the code inside the exception, or S_OK if
  // nothing was thrown.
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
  // The path a[ is not valid XPath, and count(a) is valid but yields a number instead of nodes.
  // Both raise an error and are not reported as a plain miss.
  EXPECT_EQ(code([&] { VXXML::GetChildNode(root, u"a[", value); }), E_FAIL);
  EXPECT_EQ(code([&] { VXXML::GetChildNodes(root, u"count(a)", values); }), E_FAIL);
}

// The text of an element tells which one was picked, so the second de has a text of its own. It
// must stay behind the first, because the test relies on document order.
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

TEST(VXXMLFindLangNode, TriesLanguageThenBaseThenFallbackThenDefault) {
  IXMLDOMDocument2Ptr doc;
  IXMLDOMElementPtr entry = Root(kLanguages, doc);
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
      // ASSERT ends the test on a null element, since the next line calls through found.
      ASSERT_TRUE(found) << CString(c.language);
      EXPECT_EQ(found->Gettext().str(), c.found) << CString(c.language);
    }
  }
  EXPECT_EQ(VXXML::FindLangNode(entry, u"t", u"de-de", u"", false)->Gettext().str(), u"t-de");
  // The entry has no u element, so the permitted default finds nothing: the x-default element is
  // an s and does not count for another name.
  EXPECT_FALSE(VXXML::FindLangNode(entry, u"u", u"de", u"en", true));
}

TEST(VXXMLFindLangNode, ARegionFindsItsLanguageAndTheDefaultNeedsLeave) {
  IXMLDOMDocument2Ptr doc;
  IXMLDOMElementPtr both = Root(u"<e><s xml:lang='de'>de</s><s xml:lang='x-default'>d</s></e>", doc);
  // The default is permitted here, yet de is expected: the base of de-ch comes before x-default.
  EXPECT_EQ(VXXML::FindLangNode(both, u"s", u"de-ch", u"", true)->Gettext().str(), u"de");
  IXMLDOMDocument2Ptr doc2;
  IXMLDOMElementPtr onlyDefault = Root(u"<e><s xml:lang='x-default'>d</s></e>", doc2);
  EXPECT_FALSE(VXXML::FindLangNode(onlyDefault, u"s", u"de-ch", u"", false));
}

TEST(VXXMLFindLangNode, NamesFollowTheNamespaceRulesAndMustBeNames) {
  IXMLDOMDocument2Ptr doc;
  IXMLDOMElementPtr root = Root(
      u"<r xmlns:p='urn:p'><p:s xml:lang='de'>ns</p:s><s xml:lang='de'>plain</s></r>", doc);
  // A name without a prefix means no namespace, so plain is found although p:s comes first in the
  // document.
  EXPECT_EQ(VXXML::FindLangNode(root, u"s", u"de", u"", false)->Gettext().str(), u"plain");
  // The prefix q is bound to the URI that the document calls p, so the match goes by URI and not
  // by prefix. The setting is made on the document and takes effect for calls that get just an
  // element of it.
  ASSERT_EQ(doc->setProperty(u"SelectionNamespaces", u"xmlns:q='urn:p'"), S_OK);
  EXPECT_EQ(VXXML::FindLangNode(root, u"q:s", u"de", u"", false)->Gettext().str(), u"ns");
  for (const char16_t* bad : {u"", u"s[1]", u"a/b", u"*", u"s or 1", u"1s", u"a:b:c", u"s'"}) {
    try {
      VXXML::FindLangNode(root, bad, u"de", u"", false);
      // Without this line a call that accepts a bad name would pass unnoticed.
      ADD_FAILURE() << "no exception for " << CString(bad);
    } catch (const _com_error& e) {
      EXPECT_EQ(e.Error(), E_INVALIDARG);
    }
  }
  // Accented letters, and a dash, digit or dot after the first character, are legal in a name. The
  // call returns null for want of a match and must not throw.
  EXPECT_FALSE(VXXML::FindLangNode(root, u"\u00e9l\u00e8ve-1.x", u"de", u"", false));
}

TEST(VXXMLEscape, EscapedTextReadsBackThroughTheDom) {
  std::u16string raw = u"a<b>&\"c' \t\r\n";
  raw += char16_t(0x01);
  raw += char16_t(0xD800);
  raw += u"\U0001F600 end";
  const CString text(raw.c_str(), static_cast<int>(raw.size()));
  IXMLDOMDocument2Ptr doc;
  ASSERT_EQ(IXMLDOMDocument::CreateInstance(&doc), S_OK);
  // Set before the load, so that the parser keeps the white space that is compared at the end.
  doc->PutpreserveWhiteSpace(true);
  const CString escaped = VXXML::EscapeString(text);
  // The escaped text is used both inside a quoted attribute and as content, so a quote, < or &
  // that slipped through unescaped would make the load fail.
  ASSERT_TRUE(doc->loadXML(CString(u"<r a=\"") + escaped + u"\">" + escaped + u"</r>"))
      << doc->GetparseError()->Getreason().str();
  // Line ends are normalised by every XML reader; everything else comes back,
  // with U+FFFD where XML cannot hold a character.
  const CString back = doc->GetdocumentElement()->Gettext().str();
  EXPECT_EQ(back.str(), u"a<b>&\"c' \t\n\uFFFD\uFFFD\U0001F600 end");
}

}  // namespace
