/*
 * Exercises a COM-style XML DOM through its smart pointers: navigation, attributes, XPath
 * selection, namespaces, load errors, files and refused input. A test builds a fresh document,
 * loads text or a file into it, and then checks the nodes, lists and parse error that come back.
 * Calls come in two forms: with an out parameter they answer with an HRESULT, and without one they
 * return the result directly and raise _com_error on failure. Load failures are the exception,
 * since they come back as a false result plus details in the document's parse error. The tests
 * share only constant text and small helpers, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "testsupport/TestFolder.h"
#include "xml/XmlDom.h"

namespace {

using testsupport::TestFolder;

// The creation check is an EXPECT because a fatal ASSERT returns without a value and so cannot be
// used in a function that returns one. On failure the test goes on with whatever pointer it got.
IXMLDOMDocument2Ptr NewDocument() {
  IXMLDOMDocument2Ptr doc;
  EXPECT_EQ(IXMLDOMDocument::CreateInstance(&doc), S_OK);
  return doc;
}

// A load gives two verdicts, the HRESULT and the VARIANT_BOOL, and both must be good here. The
// parser's reason is added to the failure message. Use NewDocument with loadXML instead where the
// load is expected to fail.
IXMLDOMDocument2Ptr LoadText(const char16_t* text) {
  IXMLDOMDocument2Ptr doc = NewDocument();
  VARIANT_BOOL ok = VARIANT_FALSE;
  EXPECT_EQ(doc->loadXML(text, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE) << doc->GetparseError()->Getreason().str();
  return doc;
}

CString Text(const IXMLDOMNodePtr& node) { return node->Gettext().str(); }

// Expected counts and positions in several tests depend on this text. Adding, removing or
// reordering an entry changes the length 5, the item indexes and the concatenated text checked
// below.
const char16_t kCatalog[] =
    u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    u"<catalog version=\"2\">\n"
    u"  <!-- entries -->\n"
    u"  <item id=\"1\" xml:lang=\"de\">  Eins  </item>\n"
    u"  <item id=\"2\"><![CDATA[a<b]]></item>\n"
    u"  <empty/>\n"
    u"  <mixed>x<b>y</b>z</mixed>\n"
    u"</catalog>\n";

TEST(XmlDomRead, NavigatesAWellFormedDocument) {
  IXMLDOMDocument2Ptr doc = LoadText(kCatalog);
  EXPECT_EQ(doc->GetparseError()->GeterrorCode(), 0);
  IXMLDOMElementPtr root = doc->GetdocumentElement();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->GetnodeName().str(), u"catalog");
  EXPECT_EQ(root->GetnodeType(), NODE_ELEMENT);
  EXPECT_EQ(doc->GetnodeType(), NODE_DOCUMENT);
  EXPECT_EQ(doc->GetnodeName().str(), u"#document");

  // White space between elements is gone; the comment stays.
  IXMLDOMNodeListPtr children = root->GetchildNodes();
  // The five are the comment, two items, empty and mixed. The line breaks and indents between them
  // would otherwise count as text nodes.
  ASSERT_EQ(children->Getlength(), 5);
  EXPECT_EQ(children->Getitem(0)->GetnodeType(), NODE_COMMENT);
  EXPECT_EQ(children->Getitem(0)->GetnodeName().str(), u"#comment");
  EXPECT_EQ(CString(children->Getitem(0)->GetnodeValue()), u" entries ");
  // Valid indexes run from 0 to 4, so 5 is one past the end. An index out of range on either side
  // gives a null pointer, not an exception.
  EXPECT_FALSE(children->Getitem(5));
  EXPECT_FALSE(children->Getitem(-1));

  IXMLDOMNodePtr item = children->Getitem(1);
  EXPECT_EQ(Text(item), u"Eins");  // text is trimmed
  IXMLDOMNodePtr itemText = item->GetfirstChild();
  EXPECT_EQ(itemText->GetnodeType(), NODE_TEXT);
  EXPECT_EQ(itemText->GetnodeName().str(), u"#text");
  EXPECT_EQ(CString(itemText->GetnodeTypedValue()), u"  Eins  ");  // a text node's value is not
  // The same question has different answers by node type: a text node has a string as its value,
  // while an element's value is null and its text comes through the typed value.
  EXPECT_EQ(itemText->GetnodeValue().vt, VT_BSTR);
  EXPECT_EQ(item->GetnodeValue().vt, VT_NULL);
  EXPECT_EQ(CString(item->GetnodeTypedValue()), u"Eins");
  EXPECT_EQ(item->GetparentNode()->GetnodeName().str(), u"catalog");
  EXPECT_EQ(item->GetpreviousSibling()->GetnodeType(), NODE_COMMENT);
  EXPECT_EQ(item->GetnextSibling()->GetnodeName().str(), u"item");
  EXPECT_EQ(root->GetlastChild()->GetnodeName().str(), u"mixed");
  EXPECT_FALSE(root->GetlastChild()->GetnextSibling());
  // The XML declaration is not counted as a child of the document, so the first child is already
  // the root element.
  EXPECT_EQ(doc->GetfirstChild()->GetnodeName().str(), u"catalog");
  EXPECT_EQ(root->GetparentNode()->GetnodeType(), NODE_DOCUMENT);

  IXMLDOMNodePtr cdata = item->GetnextSibling()->GetfirstChild();
  EXPECT_EQ(cdata->GetnodeType(), NODE_CDATA_SECTION);
  EXPECT_EQ(CString(cdata->GetnodeTypedValue()), u"a<b");
  // An element written as a single empty tag has no children at all, not an empty text node.
  EXPECT_FALSE(root->selectSingleNode(u"empty")->hasChildNodes());
  EXPECT_EQ(Text(root->selectSingleNode(u"mixed")), u"xyz");
  // The pieces are "  Eins  ", "a<b", nothing from empty, and "xyz". Joined and trimmed at the
  // ends, the two spaces after Eins survive because they now lie inside the string.
  EXPECT_EQ(Text(doc), u"Eins  a<bxyz");  // all texts, then trimmed
}

TEST(XmlDomRead, CallFormsAnswerWithResultsAndOutParameters) {
  IXMLDOMDocument2Ptr doc = LoadText(kCatalog);
  IXMLDOMElementPtr root;
  ASSERT_EQ(doc->get_documentElement(&root), S_OK);
  IXMLDOMNodeListPtr list;
  ASSERT_EQ(root->get_childNodes(&list), S_OK);
  LONG length = 0;
  EXPECT_EQ(list->get_length(&length), S_OK);
  EXPECT_EQ(length, 5);
  IXMLDOMNodePtr node;
  // S_FALSE is a success code, so a test with FAILED would not notice that nothing was found.
  // Callers have to compare with S_OK or look at the pointer.
  EXPECT_EQ(list->get_item(9, &node), S_FALSE);
  EXPECT_FALSE(node);
  EXPECT_EQ(root->selectSingleNode(u"nothing", &node), S_FALSE);
  EXPECT_FALSE(node);
  EXPECT_EQ(root->selectSingleNode(u"item", &node), S_OK);
  ASSERT_TRUE(node);
  _variant_t value;
  EXPECT_EQ(node->get_nodeTypedValue(&value), S_OK);
  EXPECT_EQ(CString(value), u"Eins");
  // A node is asked for the element interface; a text node is none.
  IXMLDOMElement* element = nullptr;
  // The raw pointer receives a reference of its own, which the Release below gives back. The smart
  // pointers in the other tests do this themselves.
  EXPECT_EQ(node->QueryInterface(&element), S_OK);
  element->Release();
  IXMLDOMNodePtr text = node->GetfirstChild();
  EXPECT_EQ(text->QueryInterface(&element), E_NOINTERFACE);
  // The variable still held the address from the successful query above, so this shows that a
  // failed query overwrites the out parameter with null.
  EXPECT_EQ(element, nullptr);
  // Assigning between interface pointer types asks for the other interface. When the node lacks
  // it, the result is a null pointer and no exception, which is how code can test a node's kind.
  IXMLDOMElementPtr notElement = text;
  EXPECT_FALSE(notElement);
  // The null out parameter is checked even though the expression itself would match.
  EXPECT_EQ(root->selectSingleNode(u"item", nullptr), E_POINTER);
  // A call through a null pointer raises E_POINTER.
  IXMLDOMElementPtr none;
  try {
    none->Gettext();
    // FAIL returns from the test at once, so reaching it means that the call above did not throw.
    FAIL() << "no exception";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_POINTER);
  }
}

TEST(XmlDomRead, AttributesAndTheAttributeMap) {
  IXMLDOMDocument2Ptr doc = LoadText(kCatalog);
  IXMLDOMElementPtr item = doc->selectSingleNode(u"catalog/item");
  ASSERT_TRUE(item);
  EXPECT_EQ(CString(item->getAttribute(u"id")), u"1");
  EXPECT_EQ(CString(item->getAttribute(u"xml:lang")), u"de");
  _variant_t missing;
  // A missing attribute is told apart from an empty one: S_FALSE with a VT_NULL variant, where an
  // empty attribute gives an empty string.
  EXPECT_EQ(item->getAttribute(u"nope", &missing), S_FALSE);
  EXPECT_EQ(missing.vt, VT_NULL);
  EXPECT_THROW(missing.ToString(), _com_error);  // null converts to no text

  IXMLDOMNamedNodeMapPtr attributes = item->Getattributes();
  ASSERT_EQ(attributes->Getlength(), 2);
  IXMLDOMNodePtr lang = attributes->getNamedItem(u"xml:lang");
  ASSERT_TRUE(lang);
  EXPECT_EQ(lang->GetnodeType(), NODE_ATTRIBUTE);
  EXPECT_EQ(lang->GetbaseName().str(), u"lang");
  EXPECT_EQ(lang->Getprefix().str(), u"xml");
  EXPECT_EQ(lang->GetnamespaceURI().str(), u"http://www.w3.org/XML/1998/namespace");
  EXPECT_EQ(Text(lang), u"de");
  // The map looks names up with their prefix, so the base name alone does not find xml:lang.
  EXPECT_FALSE(attributes->getNamedItem(u"lang"));
  // The map has a cursor that the lookups by name above have not moved. It walks the attributes in
  // the order written, gives null after the last one, and starts again after reset.
  EXPECT_EQ(attributes->nextNode()->GetnodeName().str(), u"id");
  EXPECT_EQ(attributes->nextNode()->GetnodeName().str(), u"xml:lang");
  EXPECT_FALSE(attributes->nextNode());
  attributes->reset();
  EXPECT_EQ(attributes->nextNode()->GetnodeName().str(), u"id");
  // An attribute belongs to its element but is not a child of it, so it reports no parent.
  EXPECT_FALSE(lang->GetparentNode());
  EXPECT_EQ(lang->Getxml().str(), u"xml:lang=\"de\"");

  // XPath reaches attributes too.
  EXPECT_EQ(Text(doc->selectSingleNode(u"catalog/item[2]/@id")), u"2");
  EXPECT_EQ(doc->selectSingleNode(u"catalog/@version")->GetnodeType(), NODE_ATTRIBUTE);
  // Text nodes have no attribute map.
  EXPECT_FALSE(item->GetfirstChild()->Getattributes());

  // An existing name is overwritten and a new one is added. The value is plain text, so the quote
  // needs no escaping by the caller and reads back unchanged.
  EXPECT_EQ(item->setAttribute(u"id", u"7"), S_OK);
  EXPECT_EQ(item->setAttribute(u"new", u"a\"b"), S_OK);
  EXPECT_EQ(item->setAttribute(u"xml:lang", u"fr"), S_OK);
  EXPECT_EQ(CString(item->getAttribute(u"id")), u"7");
  EXPECT_EQ(CString(item->getAttribute(u"xml:lang")), u"fr");
  EXPECT_EQ(CString(item->getAttribute(u"new")), u"a\"b");
  // Three kinds of bad input are refused with the same code: a prefix with no namespace declared
  // for it, a name that starts with a digit, and a null value.
  EXPECT_EQ(item->setAttribute(u"zz:x", u"1"), E_INVALIDARG);
  EXPECT_EQ(item->setAttribute(u"1bad", u"1"), E_INVALIDARG);
  EXPECT_EQ(item->setAttribute(u"x", _variant_t::Null()), E_INVALIDARG);
}

TEST(XmlDomRead, SelectsInDocumentOrderWithItsOwnIterator) {
  IXMLDOMDocument2Ptr doc = LoadText(u"<r><a n='1'/><b><a n='2'/></b><a n='3'/></r>");
  EXPECT_EQ(doc->setProperty(u"SelectionLanguage", u"XPath"), S_OK);
  IXMLDOMNodeListPtr all = doc->selectNodes(u"//a");
  ASSERT_EQ(all->Getlength(), 3);
  // The attributes are joined in the order visited, so "123" proves document order: the nested
  // second element comes between its parent's neighbours. The loop ends when nextNode gives null.
  CString order;
  while (IXMLDOMElementPtr a = all->nextNode()) order += CString(a->getAttribute(u"n"));
  EXPECT_EQ(order, u"123");
  EXPECT_FALSE(all->nextNode());
  all->reset();
  EXPECT_EQ(CString(IXMLDOMElementPtr(all->nextNode())->getAttribute(u"n")), u"1");

  IXMLDOMElementPtr root = doc->GetdocumentElement();
  // A bare name looks at direct children, so the element nested in b is not counted here and needs
  // the path b/a.
  EXPECT_EQ(root->selectNodes(u"a")->Getlength(), 2);  // relative to the element
  EXPECT_EQ(root->selectNodes(u"b/a")->Getlength(), 1);
  EXPECT_EQ(root->selectNodes(u"x")->Getlength(), 0);
  EXPECT_EQ(root->selectNodes(u"a[@n='3']")->Getlength(), 1);
  // A known property with an unsupported value gives E_FAIL, and an unknown property gives
  // E_INVALIDARG. The read below shows that the refused value did not replace XPath.
  EXPECT_EQ(doc->setProperty(u"SelectionLanguage", u"XSLPattern"), E_FAIL);
  EXPECT_EQ(doc->setProperty(u"NoSuchProperty", u"x"), E_INVALIDARG);
  EXPECT_EQ(CString(doc->getProperty(u"SelectionLanguage")), u"XPath");
}

TEST(XmlDomRead, BadXPathFailsWithTheComError) {
  IXMLDOMDocument2Ptr doc = LoadText(u"<r><a/></r>");
  IXMLDOMNodePtr node;
  // A broken expression is a real failure, unlike an expression that matches nothing, which gives
  // S_FALSE.
  EXPECT_EQ(doc->selectSingleNode(u"r[", &node), E_FAIL);
  EXPECT_FALSE(node);
  IXMLDOMNodeListPtr list;
  // The expression is valid XPath, but it yields a number, and a number cannot be turned into a
  // node list.
  EXPECT_EQ(doc->selectNodes(u"count(r)", &list), E_FAIL);  // no node set
  EXPECT_FALSE(list);
  try {
    doc->selectNodes(u"r/a[");
    FAIL() << "no exception";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_FAIL);
    // Find gives -1 when the text is absent, so this requires the message to quote the failing
    // expression.
    EXPECT_NE(e.ErrorMessage().Find(u"r/a["), -1) << e.ErrorMessage();
  }
}

TEST(XmlDomNamespaces, UnprefixedNamesMeanNoNamespaceAndPrefixesComeFromTheProperty) {
  IXMLDOMDocument2Ptr doc = LoadText(
      u"<package xmlns='urn:opf' xmlns:dc='urn:dc' version='3'>"
      u"<metadata><dc:title>T</dc:title><plain xmlns=''>p</plain></metadata></package>");
  // The default namespace of the document does not reach XPath names.
  EXPECT_FALSE(doc->selectSingleNode(u"package"));
  // Comparing local-name() ignores the namespace, which proves that the element is there and that
  // the plain name above missed it because of its namespace.
  EXPECT_TRUE(doc->selectSingleNode(u"*[local-name()='package']"));
  // The document's own prefixes do not either.
  IXMLDOMNodePtr node;
  // An unbound prefix is an error in the expression, so the code is E_FAIL and not the S_FALSE of
  // an empty result.
  EXPECT_EQ(doc->selectSingleNode(u"//dc:title", &node), E_FAIL);

  // Either kind of quote and extra spaces between declarations are accepted. The prefix d differs
  // from the document's dc on purpose: matching goes by the namespace URI, and the node found
  // still reports its own prefix.
  EXPECT_EQ(doc->setProperty(u"SelectionNamespaces", u"xmlns:opf='urn:opf'  xmlns:d=\"urn:dc\""), S_OK);
  IXMLDOMNodePtr title = doc->selectSingleNode(u"opf:package/opf:metadata/d:title");
  ASSERT_TRUE(title);
  EXPECT_EQ(Text(title), u"T");
  EXPECT_EQ(title->GetnodeName().str(), u"dc:title");
  EXPECT_EQ(title->GetbaseName().str(), u"title");
  EXPECT_EQ(title->Getprefix().str(), u"dc");
  EXPECT_EQ(title->GetnamespaceURI().str(), u"urn:dc");
  // The empty xmlns on this element cancels the default namespace it would inherit, so the
  // unprefixed step matches it inside prefixed ones.
  EXPECT_EQ(Text(doc->selectSingleNode(u"opf:package/opf:metadata/plain")), u"p");
  IXMLDOMElementPtr root = doc->GetdocumentElement();
  EXPECT_EQ(root->GetnamespaceURI().str(), u"urn:opf");
  EXPECT_EQ(root->Getprefix().str(), u"");
  // Namespace declarations can be read like ordinary attributes, under the names they are written
  // with.
  EXPECT_EQ(CString(root->getAttribute(u"xmlns")), u"urn:opf");
  EXPECT_EQ(CString(root->getAttribute(u"xmlns:dc")), u"urn:dc");
  EXPECT_EQ(CString(root->getAttribute(u"version")), u"3");

  // The element's XML carries the declarations it needs.
  const CString xml = title->Getxml().str();
  EXPECT_NE(xml.Find(u"xmlns:dc=\"urn:dc\""), -1) << xml;
  // Parsing the fragment as a document of its own would fail or lose the namespace if the
  // inherited declaration were missing.
  IXMLDOMDocument2Ptr again = LoadText(xml);
  EXPECT_EQ(again->GetdocumentElement()->GetnamespaceURI().str(), u"urn:dc");

  // A malformed list leaves the bindings in force.
  for (const char16_t* bad : {u"xmlns:a", u"xmlns:a='x", u"foo:a='x'", u"xmlns:a='x'xmlns:b='y'", u"xmlns:xml='x'",
                              u"xmlns:1a='x'"})
    EXPECT_EQ(doc->setProperty(u"SelectionNamespaces", bad), E_FAIL) << CString(bad);
  EXPECT_TRUE(doc->selectSingleNode(u"opf:package"));
  // The property reads back exactly as it was set, with its double space and mixed quotes, and not
  // as a list rebuilt from the bindings.
  EXPECT_EQ(CString(doc->getProperty(u"SelectionNamespaces")), u"xmlns:opf='urn:opf'  xmlns:d=\"urn:dc\"");
}

TEST(XmlDomNamespaces, SelectionsTakeTheirOwnDocumentBindingsAndContextWhenTheyAlternate) {
  // Two documents binding one prefix to different namespaces, selected from
  // in turn, each with positions relative to a different context node.
  IXMLDOMDocument2Ptr first = LoadText(u"<r xmlns:a='urn:1' xmlns:b='urn:2'><a:n>1</a:n><b:n>2</b:n><a:n>3</a:n></r>");
  IXMLDOMDocument2Ptr second = LoadText(u"<r xmlns:a='urn:1' xmlns:b='urn:2'><b:n>x</b:n><a:n>y</a:n></r>");
  ASSERT_EQ(first->setProperty(u"SelectionNamespaces", u"xmlns:p='urn:1'"), S_OK);
  ASSERT_EQ(second->setProperty(u"SelectionNamespaces", u"xmlns:p='urn:2'"), S_OK);
  // Repeating the round makes each document follow the other several times, so bindings or a
  // context node left over from the previous selection would give a wrong answer.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(first->selectNodes(u"r/p:n")->Getlength(), 2);
    // The prefix p means urn:2 here and urn:1 in the first document, so the same expression finds
    // the b:n element with "x".
    EXPECT_EQ(Text(second->selectSingleNode(u"r/p:n")), u"x");
    EXPECT_EQ(Text(first->selectSingleNode(u"r/p:n[last()]")), u"3");
    EXPECT_EQ(Text(first->GetdocumentElement()->selectSingleNode(u"p:n[1]")), u"1");
    // The star counts elements of every namespace, so position 2 is the a:n element with "y",
    // although p is bound to the other namespace.
    EXPECT_EQ(Text(second->GetdocumentElement()->selectSingleNode(u"*[position() = 2]")), u"y");
  }
  // A changed binding applies to the next selection from the same tree.
  EXPECT_EQ(Text(first->selectSingleNode(u"r/p:n")), u"1");
  ASSERT_EQ(first->setProperty(u"SelectionNamespaces", u"xmlns:p='urn:2'"), S_OK);
  // The expression is the same as two lines above. It now has to find the b:n element, so a result
  // or compiled form kept from before must not ignore the new binding.
  EXPECT_EQ(Text(first->selectSingleNode(u"r/p:n")), u"2");
  // A failing expression right after good ones gives its own reason.
  try {
    first->selectSingleNode(u"r/q:n");
    ADD_FAILURE() << "an unbound prefix was accepted";
  } catch (const _com_error& e) {
    EXPECT_NE(e.ErrorMessage().Find(u"r/q:n"), -1) << e.ErrorMessage();
  }
  // A failed selection leaves the bindings and the earlier expression working.
  EXPECT_EQ(Text(first->selectSingleNode(u"r/p:n")), u"2");
  // The same document object with a new tree answers from that tree alone.
  ASSERT_TRUE(first->loadXML(u"<r xmlns:b='urn:2'><b:n>new</b:n></r>"));
  // The binding of p to urn:2 outlives the load, because it belongs to the document object and not
  // to the tree. One match means that nothing of the old tree is found.
  EXPECT_EQ(first->selectNodes(u"/r/p:n")->Getlength(), 1);
  EXPECT_EQ(Text(first->selectSingleNode(u"/r/p:n")), u"new");
}

TEST(XmlDomNamespaces, BindingsSetBeforeALoadApplyToTheLoadedDocument) {
  IXMLDOMDocument2Ptr doc = NewDocument();
  // There is no tree yet at this point, so the setting has to be kept and applied to the one
  // loaded next.
  ASSERT_EQ(doc->setProperty(u"SelectionNamespaces", u"xmlns:c='urn:oasis:names:tc:opendocument:xmlns:container'"),
            S_OK);
  ASSERT_TRUE(doc->loadXML(
      u"<container xmlns='urn:oasis:names:tc:opendocument:xmlns:container'><rootfiles>"
      u"<rootfile full-path='OEBPS/content.opf'/></rootfiles></container>"));
  IXMLDOMElementPtr rootfile = doc->selectSingleNode(u"c:container/c:rootfiles/c:rootfile");
  ASSERT_TRUE(rootfile);
  EXPECT_EQ(CString(rootfile->getAttribute(u"full-path")), u"OEBPS/content.opf");
  // xml:lang needs no binding, and lang() looks at it.
  ASSERT_TRUE(doc->loadXML(u"<r><n xml:lang='de-CH'>x</n></r>"));
  EXPECT_TRUE(doc->selectSingleNode(u"r/n[@xml:lang='de-CH']"));
  // The lang function also matches sublanguages: de covers de-CH, while the comparison above needs
  // the full value.
  EXPECT_TRUE(doc->selectSingleNode(u"r/n[lang('de')]"));
}

TEST(XmlDomParseErrors, MalformedTextGivesTheReasonAndLine) {
  struct Case {
    const char16_t* text;
    LONG line;
  } cases[] = {
      {u"<r>\n<a>\n</r>", 3},
      {u"<r>\n\n  <a b='1' b='2'/></r>", 3},
      {u"<r>&undefined;</r>", 1},
      {u"<r>\n</r>\n<second/>", 3},
      {u"<r attr=noquotes/>", 1},
  };
  for (const auto& c : cases) {
    IXMLDOMDocument2Ptr doc = NewDocument();
    // Starting from true shows that the failed load really writes false.
    VARIANT_BOOL ok = VARIANT_TRUE;
    EXPECT_EQ(doc->loadXML(c.text, &ok), S_FALSE) << CString(c.text);
    EXPECT_EQ(ok, VARIANT_FALSE);
    IXMLDOMParseErrorPtr error = doc->GetparseError();
    EXPECT_EQ(error->GeterrorCode(), XMLDOM_E_NOTWELLFORMED) << CString(c.text);
    EXPECT_EQ(error->Getline(), c.line) << CString(c.text);
    EXPECT_GT(error->Getlinepos(), 0) << CString(c.text);
    EXPECT_FALSE(error->Getreason().str().IsEmpty());
    EXPECT_FALSE(doc->GetdocumentElement());
  }
  IXMLDOMDocument2Ptr doc = NewDocument();
  // Nothing, a prolog alone and bare text share one code: there is no root element to report on,
  // which is kept apart from malformed markup.
  EXPECT_FALSE(doc->loadXML(u""));
  EXPECT_EQ(doc->GetparseError()->GeterrorCode(), XMLDOM_E_NOROOT);
  EXPECT_FALSE(doc->loadXML(u"<?xml version='1.0'?><!-- nothing -->"));
  EXPECT_EQ(doc->GetparseError()->GeterrorCode(), XMLDOM_E_NOROOT);
  EXPECT_FALSE(doc->loadXML(u"text only"));
  EXPECT_EQ(doc->GetparseError()->GeterrorCode(), XMLDOM_E_NOROOT);
  EXPECT_EQ(doc->GetparseError()->Getline(), 1);
  // A good load afterwards clears the error.
  EXPECT_TRUE(doc->loadXML(u"<ok/>"));
  EXPECT_EQ(doc->GetparseError()->GeterrorCode(), 0);
  EXPECT_EQ(doc->GetparseError()->Getreason().str(), u"");
}

TEST(XmlDomParseErrors, ValidityIsNotAWellFormednessError) {
  IXMLDOMDocument2Ptr doc = NewDocument();
  ASSERT_TRUE(doc->loadXML(u"<r><a xml:id='x'/><b xml:id='x'/></r>"));
  IXMLDOMNodeListPtr list = doc->selectNodes(u"r/*");
  ASSERT_EQ(list->Getlength(), 2);
  IXMLDOMElementPtr second;
  list->Getitem(1)->QueryInterface(&second);
  EXPECT_EQ(second->getAttribute(u"xml:id").ToString().str(), u"x");
}

// libxml2 reports an xml:id that is not a name from its DTD checks, not as
// the validity error of a repeated one; neither may fail a load, from a text
// or from a file (the thesaurus writes GUIDs as ids, most begin with a digit).
TEST(XmlDomParseErrors, NoXmlIdValueFailsALoad) {
  const struct {
    // The text is kept as narrow bytes so that the same content can be written to a file and,
    // widened, passed to loadXML.
    const char* xml;
    const char16_t* second;
  } cases[] = {
      {"<r><a xml:id='x'/><b xml:id='x'/></r>", u"x"},
      {"<r><a xml:id='7D1C2A90-0B4E-4F5A-9C3D-2E6F8A1B4C5D'/><b xml:id='1'/></r>", u"1"},
      {"<r><a xml:id='two words'/><b xml:id=''/></r>", u""},
      {"<r><a xml:id='-x'/><b xml:id='a:b'/></r>", u"a:b"},
  };
  TestFolder folder;
  for (const auto& c : cases) {
    folder.Write("ids.xml", c.xml);
    // Each byte becomes one UTF-16 unit, which is right only while the cases stay ASCII.
    const std::u16string text(c.xml, c.xml + std::char_traits<char>::length(c.xml));
    for (const bool fromFile : {false, true}) {
      IXMLDOMDocument2Ptr doc = NewDocument();
      const VARIANT_BOOL loaded = fromFile ? doc->load(_variant_t(CString(folder.Win(u"ids.xml").c_str())))
                                           : doc->loadXML(text.c_str());
      ASSERT_TRUE(loaded) << c.xml << (fromFile ? " (file): " : " (text): ")
                          << doc->GetparseError()->Getreason().str();
      EXPECT_EQ(doc->GetparseError()->GeterrorCode(), 0) << c.xml;
      IXMLDOMNodeListPtr list = doc->selectNodes(u"r/*");
      ASSERT_EQ(list->Getlength(), 2) << c.xml;
      IXMLDOMElementPtr second;
      list->Getitem(1)->QueryInterface(&second);
      // The value must come back as written, including the empty one and the one with a colon: it
      // is neither normalized nor dropped.
      EXPECT_EQ(second->getAttribute(u"xml:id").ToString().str(), c.second) << c.xml;
    }
  }
}

TEST(XmlDomParseErrors, AFailedLoadLeavesEarlierNodesUsable) {
  IXMLDOMDocument2Ptr doc = LoadText(u"<r><a>kept</a></r>");
  IXMLDOMNodePtr a = doc->selectSingleNode(u"r/a");
  EXPECT_FALSE(doc->loadXML(u"<broken"));
  // The failed load takes away the document's tree, but the node held from before keeps its own
  // and can still be read.
  EXPECT_FALSE(doc->GetdocumentElement());
  EXPECT_EQ(Text(a), u"kept");
}

TEST(XmlDomText, TheXmlOfAnElementDeclaresTheNamespacesItInherits) {
  IXMLDOMDocument2Ptr doc = LoadText(
      u"<package xmlns='urn:opf' xmlns:x='urn:x' xmlns:unused='urn:u'>"
      u"<meta xml:lang='de' x:a='1'><x:b/></meta></package>");
  IXMLDOMNodePtr meta = doc->GetdocumentElement()->GetfirstChild();
  const CString xml = meta->Getxml().str();
  // Both declarations stand on the parent: the default one is needed by meta itself, the other by
  // its attribute and its child.
  EXPECT_NE(xml.Find(u"xmlns=\"urn:opf\""), -1) << xml;
  EXPECT_NE(xml.Find(u"xmlns:x=\"urn:x\""), -1) << xml;
  // A namespace in scope that nothing in the fragment uses is left out, and the xml prefix needs
  // no declaration because it is built in.
  EXPECT_EQ(xml.Find(u"urn:u"), -1) << xml;
  EXPECT_EQ(xml.Find(u"xmlns:xml"), -1) << xml;
  EXPECT_NE(xml.Find(u"xml:lang=\"de\""), -1) << xml;
  IXMLDOMDocument2Ptr again = LoadText(xml);
  ASSERT_EQ(again->setProperty(u"SelectionNamespaces", u"xmlns:o='urn:opf' xmlns:y='urn:x'"), S_OK);
  // Other prefixes than the source's are bound here, so the match proves that the namespaces
  // survived and not just the spelling.
  EXPECT_TRUE(again->selectSingleNode(u"o:meta[@y:a='1']/y:b"));
  // The document's own XML holds every top-level node on a line of its own.
  IXMLDOMDocument2Ptr small = LoadText(u"<!--c--><r/>");
  // The source has no line breaks, so the serializer adds them, as CR LF and also after the last
  // node.
  EXPECT_EQ(small->Getxml().str(), u"<!--c-->\r\n<r/>\r\n");
}

TEST(XmlDomFiles, BytesThatAreNotTheDeclaredEncodingAreALoadError) {
  TestFolder folder;
  // The byte C3 opens a two-byte UTF-8 sequence, but 28 is not a continuation byte. It stands on
  // the third line, which the parse error must name.
  folder.Write("bad.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>\n\xC3\x28</r>");
  IXMLDOMDocument2Ptr doc = NewDocument();
  EXPECT_FALSE(doc->load(_variant_t(CString(folder.Win(u"bad.xml").c_str()))));
  EXPECT_EQ(doc->GetparseError()->GeterrorCode(), XMLDOM_E_NOTWELLFORMED);
  EXPECT_EQ(doc->GetparseError()->Getline(), 3);
  folder.Write("unknown.xml", "<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><r/>");
  EXPECT_FALSE(doc->load(_variant_t(CString(folder.Win(u"unknown.xml").c_str()))));
  // For an unknown encoding the test asks just for some error and leaves the exact code open.
  EXPECT_NE(doc->GetparseError()->GeterrorCode(), 0);
}

TEST(XmlDomLifetime, ANodeKeepsItsDocumentAlive) {
  IXMLDOMNodeListPtr list;
  IXMLDOMElementPtr element;
  {
    IXMLDOMDocument2Ptr doc = LoadText(u"<r><a>1</a><a>2</a></r>");
    list = doc->selectNodes(u"r/a");
    element = doc->GetdocumentElement();
  }
  // The document pointer went out of scope with the block above, so the list and the element are
  // all that still holds the tree.
  ASSERT_EQ(list->Getlength(), 2);
  EXPECT_EQ(Text(list->Getitem(1)), u"2");
  EXPECT_EQ(element->Getxml().str(), u"<r><a>1</a><a>2</a></r>");
}

TEST(XmlDomWhiteSpace, PreservedWhenAsked) {
  IXMLDOMDocument2Ptr doc = NewDocument();
  EXPECT_EQ(doc->put_preserveWhiteSpace(VARIANT_TRUE), S_OK);
  ASSERT_TRUE(doc->loadXML(u"<r>\n  <a> x </a>\n</r>"));
  IXMLDOMElementPtr root = doc->GetdocumentElement();
  // The three are the blank text before a, the element itself and the blank text after it.
  EXPECT_EQ(root->GetchildNodes()->Getlength(), 3);
  // With the option on, the text of a node is not trimmed either; with it off, the same element
  // gives "x" below.
  EXPECT_EQ(Text(root->selectSingleNode(u"a")), u" x ");
  // Off: blank text goes except under xml:space="preserve".
  doc->PutpreserveWhiteSpace(false);
  // The option acts while a text is parsed, so it takes a new load for the change to show.
  ASSERT_TRUE(doc->loadXML(u"<r>\n  <a> x </a>\n<p xml:space='preserve'> <b/> </p></r>"));
  root = doc->GetdocumentElement();
  EXPECT_EQ(root->GetchildNodes()->Getlength(), 2);
  // Inside p the blanks on both sides of b are kept as text nodes, which makes three children,
  // while the root above has lost its own.
  EXPECT_EQ(root->selectSingleNode(u"p")->GetchildNodes()->Getlength(), 3);
  EXPECT_EQ(Text(root->selectSingleNode(u"a")), u"x");
}

TEST(XmlDomFiles, LoadsFilesByWindowsPathInEveryEncoding) {
  TestFolder folder;
  // The last character lies outside the 16-bit range, so it takes four bytes here and a surrogate
  // pair in the UTF-16 files.
  const std::string body = "<r a=\"\xC3\xA9\">\xE4\xB8\xAD \xF0\x9F\x98\x80</r>";
  const std::u16string expected = u"\u4e2d \U0001F600";
  folder.Write("plain.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + body);
  // There is no XML declaration in this file, so the encoding has to come from the byte order mark
  // or the UTF-8 default.
  folder.Write("bom8.xml", "\xEF\xBB\xBF" + body);
  // UTF-16 little and big endian with byte order marks, declaring utf-16.
  const std::u16string wide = u"<?xml version=\"1.0\" encoding=\"utf-16\"?><r a=\"\u00e9\">" + expected + u"</r>";
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  // The loop splits 16-bit units, not characters, so surrogate halves come out right as well. For
  // example, 4E2D is written as 2D 4E in the little endian file and 4E 2D in the big endian one.
  for (char16_t c : wide) {
    le += static_cast<char>(c & 0xFF), le += static_cast<char>(c >> 8);
    be += static_cast<char>(c >> 8), be += static_cast<char>(c & 0xFF);
  }
  folder.Write("le.xml", le);
  folder.Write("be.xml", be);
  folder.Write("latin1.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xE9\">x</r>");
  // One name is in capitals though the file was written in lower case: the path must be found
  // without regard to case, as on Windows.
  for (const char16_t* name : {u"plain.xml", u"BOM8.XML", u"le.xml", u"be.xml", u"latin1.xml"}) {
    IXMLDOMDocument2Ptr doc = NewDocument();
    const CString path(folder.Win(name).c_str());
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(doc->load(_variant_t(path), &ok), S_OK) << path;
    ASSERT_EQ(ok, VARIANT_TRUE) << path << ": " << doc->GetparseError()->Getreason().str();
    IXMLDOMElementPtr root = doc->GetdocumentElement();
    EXPECT_EQ(CString(root->getAttribute(u"a")), u"\u00e9") << path;
    // ISO-8859-1 cannot hold the characters of the shared body, so that file has a plain "x" and
    // is checked by its attribute alone.
    if (CString(name) != u"latin1.xml") {
      EXPECT_EQ(Text(root).str(), expected) << path;
    }
    // The parse error names the source after a good load too, in the form the caller passed,
    // capitals included.
    EXPECT_EQ(doc->GetparseError()->Geturl().str(), path);
  }
}

TEST(XmlDomFiles, AMissingFileOrANetworkAddressIsALoadError) {
  TestFolder folder;
  IXMLDOMDocument2Ptr doc = NewDocument();
  EXPECT_FALSE(doc->load(_variant_t(CString(folder.Win(u"missing.xml").c_str()))));
  EXPECT_EQ(doc->GetparseError()->GeterrorCode(), XMLDOM_E_NOTFOUND);
  // A drive letter that leads nowhere is reported like a missing file.
  EXPECT_FALSE(doc->load(_variant_t(u"Q:\\unmapped\\a.xml")));
  EXPECT_EQ(doc->GetparseError()->GeterrorCode(), XMLDOM_E_NOTFOUND);
  EXPECT_FALSE(doc->load(_variant_t(CString(folder.Win(u"").c_str()))));  // a folder
  for (const char16_t* url : {u"http://127.0.0.1:9/a.xml", u"https://example.invalid/a.xml", u"file:///etc/hostname"}) {
    EXPECT_FALSE(doc->load(_variant_t(url))) << CString(url);
    // Addresses get a code of their own, so a caller can tell a refused location from a missing
    // file. This covers the local file form as well as the network ones.
    EXPECT_EQ(doc->GetparseError()->GeterrorCode(), E_ACCESSDENIED);
  }
  VARIANT_BOOL ok = VARIANT_TRUE;
  // A number is no source at all, so the call itself fails, unlike the loads above that report
  // through the parse error.
  EXPECT_EQ(doc->load(_variant_t(LONG(5)), &ok), E_INVALIDARG);
}

TEST(XmlDomHostile, DocumentTypeDeclarationsAreRefusedBeforeAnythingIsExpanded) {
  TestFolder folder;
  folder.Write("secret.txt", "TOPSECRET");
  folder.Write("ext.dtd", "<!ENTITY x \"FROMDTD\">");
  const std::string secret = "file://" + folder.Posix("secret.txt");
  const std::string dtd = folder.Posix("ext.dtd");
  std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
  // Each level refers ten times to the one before, so lol1 stands for 10 copies of "lol", lol2 for
  // 100 and lol9 for 10^9, about 3 GB of text if expanded.
  for (int i = 1; i <= 9; ++i) {
    bomb += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) bomb += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
    bomb += "\">\n";
  }
  bomb += "]>\n<lolz>&lol9;</lolz>";
  // The cases range from nested entities to external files and a network address. The last has
  // neither an entity nor an external reference, so its refusal shows that the declaration alone
  // is enough.
  const std::string documents[] = {
      bomb,
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + secret + "\">]><r>&x;</r>",
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + folder.Posix("secret.txt") + "\">]><r>&x;</r>",
      "<!DOCTYPE r SYSTEM \"" + dtd + "\"><r>&x;</r>",
      "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/x.dtd\"><r/>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + secret + "\"> %p;]><r/>",
      "<!DOCTYPE r [<!ATTLIST r a CDATA \"default\">]><r/>",
  };
  int n = 0;
  for (const std::string& text : documents) {
    const std::string name = "doc" + std::to_string(n++) + ".xml";
    folder.Write(name, text);
    for (bool fromFile : {true, false}) {
      IXMLDOMDocument2Ptr doc = NewDocument();
      doc->PutresolveExternals(true);  // asking changes nothing
      const bool ok = fromFile
                          ? doc->load(_variant_t(CString(folder.Win(std::u16string(name.begin(), name.end())).c_str())))
                          : doc->loadXML(CString(text.c_str()));
      EXPECT_FALSE(ok) << text;
      IXMLDOMParseErrorPtr error = doc->GetparseError();
      // Asking for this exact code matters: an undefined entity or an unreadable file would also
      // fail the load, but for another reason.
      EXPECT_EQ(error->GeterrorCode(), XMLDOM_E_DTDPROHIBITED) << text;
      EXPECT_GE(error->Getline(), 1);
      // Neither the message nor the document's XML may carry the content of the file that the
      // entities point to.
      EXPECT_EQ(error->Getreason().str().Find(u"TOPSECRET"), -1);
      EXPECT_FALSE(doc->GetdocumentElement());
      EXPECT_EQ(doc->Getxml().str().Find(u"TOPSECRET"), -1);
    }
  }
}

TEST(XmlDomHostile, CharacterReferencesAndPredefinedEntitiesStillRead) {
  IXMLDOMDocument2Ptr doc = LoadText(u"<r a='&lt;&#x41;'>&amp;&gt;&quot;&apos;&#233;&#x1F600;</r>");
  IXMLDOMElementPtr root = doc->GetdocumentElement();
  // References above the 16-bit range become a surrogate pair, which the literal on the right
  // holds too.
  EXPECT_EQ(Text(root).str(), u"&>\"'\u00e9\U0001F600");
  EXPECT_EQ(CString(root->getAttribute(u"a")), u"<A");
  // A character that XML cannot hold, even as a reference, is an error.
  IXMLDOMDocument2Ptr bad = NewDocument();
  EXPECT_FALSE(bad->loadXML(u"<r>&#1;</r>"));
  EXPECT_EQ(bad->GetparseError()->GeterrorCode(), XMLDOM_E_NOTWELLFORMED);
}

TEST(XmlDomText, LoadXMLIgnoresTheDeclaredEncodingAndAByteOrderMark) {
  IXMLDOMDocument2Ptr doc =
      LoadText(u"\uFEFF<?xml version=\"1.0\" encoding=\"utf-16\"?><r>\u00e9\u4e2d</r>");
  EXPECT_EQ(Text(doc->GetdocumentElement()).str(), u"\u00e9\u4e2d");
  // Characters outside ASCII are written as they are, not as numeric references.
  EXPECT_EQ(doc->GetdocumentElement()->Getxml().str(), u"<r>\u00e9\u4e2d</r>");
  EXPECT_EQ(doc->selectSingleNode(u"r/text()")->Getxml().str(), u"\u00e9\u4e2d");
  IXMLDOMDocument2Ptr escaped = LoadText(u"<r a='x&amp;&quot;'>a&lt;b</r>");
  // Attributes are written in double quotes whatever the source used, so a quote inside one has to
  // stay escaped.
  EXPECT_EQ(escaped->GetdocumentElement()->Getxml().str(), u"<r a=\"x&amp;&quot;\">a&lt;b</r>");
}

}  // namespace

namespace {

// Where each node stood in the loaded text, also past line 65535.
TEST(XmlDomRead, ANodeKnowsTheLineItWasParsedFrom) {
  std::u16string text = u"<r>\n  <a n='1'/>\n\n  <b>\n    <a n='2'>x</a>\n  </b>";
  text.append(70000, u'\n');
  text += u"<a n='3'/><a n='4'>y</a></r>";
  IXMLDOMDocument2Ptr doc = LoadText(text.c_str());
  EXPECT_EQ(doc->setProperty(u"SelectionLanguage", u"XPath"), S_OK);
  IXMLDOMNodeListPtr all = doc->selectNodes(u"//a");
  ASSERT_EQ(all->Getlength(), 4);
  // A line number held in 16 bits could not give 70006, so these last two entries are the ones
  // that test the large range.
  const LONG expected[] = {2, 5, 70006, 70006};
  for (LONG i = 0; i < 4; ++i) EXPECT_EQ(all->Getitem(i)->GetsourceLine(), expected[i]) << i;
  EXPECT_EQ(doc->GetdocumentElement()->GetsourceLine(), 1);
  LONG line = -1;
  EXPECT_EQ(doc->GetdocumentElement()->get_sourceLine(nullptr), E_POINTER);
  EXPECT_EQ(doc->GetdocumentElement()->get_sourceLine(&line), S_OK);
  EXPECT_EQ(line, 1);
}

}  // namespace

// Children asked for by name ("a", "a/b") are found without XPath: the same
// nodes in the same order as the explicit child axis selects them, no
// namespace matched by a plain name, and every other expression still XPath's.
TEST(XmlDomRead, NamedChildPathsSelectWhatTheChildAxisSelects) {
  IXMLDOMDocument2Ptr doc = LoadText(
      u"<r xmlns:p=\"urn:p\"><a n=\"1\"><b n=\"1.1\"/>t<b n=\"1.2\"><b n=\"inner\"/></b></a><!-- c -->"
      u"<a n=\"2\"><b n=\"2.1\"/></a><p:a n=\"p\"><b n=\"p.1\"/></p:a><x-y.z n=\"dash\"/><a2 n=\"digit\"/>"
      u"<d xmlns=\"urn:d\"><a n=\"default\"/></d></r>");
  ASSERT_EQ(doc->setProperty(u"SelectionNamespaces", _variant_t(u"xmlns:p='urn:p' xmlns:d='urn:d'")), S_OK);
  IXMLDOMElementPtr root = doc->GetdocumentElement();
  // Turns a list into its n attributes joined by spaces, so one string compares both content and
  // order. A node that is no element shows up as "?", which would reveal the text or comment
  // between the elements. Narrowing the characters works because the values are ASCII.
  const auto names = [](const IXMLDOMNodeListPtr& list) {
    std::string out;
    for (LONG i = 0; i < list->Getlength(); ++i) {
      IXMLDOMElementPtr e(list->Getitem(i));
      const std::u16string n = e ? e->getAttribute(u"n").ToString().str() : std::u16string(u"?");
      out += (out.empty() ? "" : " ") + std::string(n.begin(), n.end());
    }
    return out;
  };
  const struct {
    const char16_t* plain;
    const char16_t* axis;
    // In the table, "a" must skip p:a and the a inside d, which are in namespaces. The path d/a
    // finds nothing for the same reason, and a/b/b must go exactly three levels deep.
    const char* expected;
  } cases[] = {
      {u"a", u"child::a", "1 2"},
      {u"a/b", u"child::a/child::b", "1.1 1.2 2.1"},
      {u"a/b/b", u"child::a/child::b/child::b", "inner"},
      {u"x-y.z", u"child::x-y.z", "dash"},
      {u"a2", u"child::a2", "digit"},
      {u"d/a", u"child::d/child::a", ""},
      {u"missing/b", u"child::missing/child::b", ""},
  };
  for (const auto& c : cases) {
    const std::u16string plain(c.plain);
    EXPECT_EQ(names(root->selectNodes(c.plain)), c.expected) << std::string(plain.begin(), plain.end());
    // The expected string could be wrong for both forms alike, so the plain path is also compared
    // with the explicit axis directly.
    EXPECT_EQ(names(root->selectNodes(c.plain)), names(root->selectNodes(c.axis))) << std::string(plain.begin(), plain.end());
  }
  // Expressions that are more than names go through XPath as before.
  EXPECT_EQ(names(root->selectNodes(u"p:a/b")), "p.1");
  EXPECT_EQ(names(root->selectNodes(u"d:d/d:a")), "default");
  EXPECT_EQ(names(root->selectNodes(u"a[2]/b")), "2.1");
  // The nested element comes between 1.2 and 2.1, since the result is in document order and not
  // sorted by depth.
  EXPECT_EQ(names(root->selectNodes(u"a//b")), "1.1 1.2 inner 2.1");
  // The three b elements have two parents, and the one they share is listed once.
  EXPECT_EQ(names(root->selectNodes(u"a/b/..")), "1 2");
  EXPECT_EQ(names(doc->selectNodes(u"r/a")), "1 2") << "from the document";
  EXPECT_EQ(Text(root->selectSingleNode(u"a/b/b")), Text(root->selectSingleNode(u"child::a/child::b/child::b")));
  IXMLDOMNodePtr none;
  EXPECT_EQ(root->selectSingleNode(u"nothing", &none), S_FALSE);
  EXPECT_FALSE(none);
  IXMLDOMNodeListPtr bad;
  EXPECT_EQ(root->selectNodes(u"a/", &bad), E_FAIL) << "an empty step is XPath's error";
}
