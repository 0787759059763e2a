#pragma once
// The XML DOM with XPath selection that every reader of the system goes
// through. Documents load from a file (a Windows path) or from a string;
// network access, document type declarations and external entities are
// refused, so a document's content is all that a load can ever read.
//
// Every operation comes in two forms: the call form returns an HRESULT and
// hands its result through an out parameter (`get_childNodes(&list)`); the
// value form returns the result and raises `_com_error` when the call fails
// (`GetchildNodes()`, `selectSingleNode(u"a")`). A node keeps its document
// alive; lists hold their nodes as they were when the list was made.
//
// XPath follows XPath 1.0: a name without prefix selects nodes of no
// namespace, and a prefix means the namespace that the document property
// "SelectionNamespaces" binds to it ("xml" is always bound).
#include <memory>
#include <vector>

#include "com/ComError.h"
#include "com/ComPtr.h"
#include "com/Variant.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"
#include "xml/Export.h"

struct _xmlNode;

enum DOMNodeType {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_ENTITY_REFERENCE = 5,
  NODE_ENTITY = 6,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_TYPE = 10,
  NODE_DOCUMENT_FRAGMENT = 11,
  NODE_NOTATION = 12
};

// Parse error codes of a failed load.
#define XMLDOM_E_NOTFOUND ((HRESULT)0x800C0006L)       // the file does not exist or cannot be read
#define XMLDOM_E_NOTWELLFORMED ((HRESULT)0xC00CE500L)  // the text is not well-formed XML
#define XMLDOM_E_DTDPROHIBITED ((HRESULT)0xC00CE5E2L)  // the document has a document type declaration
#define XMLDOM_E_NOROOT ((HRESULT)0xC00CE558L)          // the text holds no element

class IXMLDOMNode;
class IXMLDOMElement;
class IXMLDOMAttribute;
class IXMLDOMText;
class IXMLDOMNodeList;
class IXMLDOMNamedNodeMap;
class IXMLDOMParseError;
class IXMLDOMDocument;
typedef _com_ptr_t<IXMLDOMNode> IXMLDOMNodePtr;
typedef _com_ptr_t<IXMLDOMElement> IXMLDOMElementPtr;
typedef _com_ptr_t<IXMLDOMAttribute> IXMLDOMAttributePtr;
typedef _com_ptr_t<IXMLDOMText> IXMLDOMTextPtr;
typedef _com_ptr_t<IXMLDOMNodeList> IXMLDOMNodeListPtr;
typedef _com_ptr_t<IXMLDOMNamedNodeMap> IXMLDOMNamedNodeMapPtr;
typedef _com_ptr_t<IXMLDOMParseError> IXMLDOMParseErrorPtr;
typedef _com_ptr_t<IXMLDOMDocument> IXMLDOMDocumentPtr;
// The document with the selection properties is the one document class.
typedef IXMLDOMDocument IXMLDOMDocument2;
typedef IXMLDOMDocumentPtr IXMLDOMDocument2Ptr;

namespace plat::xml {
struct DocumentData;
}

class XMLP_API IXMLDOMNode : public IUnknown {
 public:
  // Element, attribute or processing instruction: the qualified name; other
  // nodes "#text", "#cdata-section", "#comment", "#document", "#document-fragment".
  HRESULT get_nodeName(_bstr_t* name);
  // The name without its prefix; empty for nodes without a name.
  HRESULT get_baseName(_bstr_t* name);
  HRESULT get_prefix(_bstr_t* prefix);
  HRESULT get_namespaceURI(_bstr_t* uri);
  HRESULT get_nodeType(DOMNodeType* type);
  // Text, CDATA, comment, processing instruction and attribute: their text;
  // null for elements and documents.
  HRESULT get_nodeValue(VARIANT* value);
  // The texts of all text and CDATA nodes below the node, in document
  // order; without preserved white space trimmed at both ends.
  HRESULT get_text(_bstr_t* text);
  // The node's value as a typed variant; nodes carry no data types here, so
  // an element or document gives its text and the other nodes their value.
  HRESULT get_nodeTypedValue(VARIANT* value);
  // The node written as XML, with the namespace declarations it needs.
  HRESULT get_xml(_bstr_t* xml);
  HRESULT get_parentNode(IXMLDOMNode** parent);
  HRESULT get_firstChild(IXMLDOMNode** child);
  HRESULT get_lastChild(IXMLDOMNode** child);
  HRESULT get_previousSibling(IXMLDOMNode** sibling);
  HRESULT get_nextSibling(IXMLDOMNode** sibling);
  HRESULT get_childNodes(IXMLDOMNodeList** list);
  HRESULT hasChildNodes(VARIANT_BOOL* has);
  // The attributes of an element; null (S_FALSE) for other nodes.
  HRESULT get_attributes(IXMLDOMNamedNodeMap** map);
  // XPath relative to this node. selectSingleNode gives S_FALSE and null
  // when nothing matches; a malformed expression, an unbound prefix or an
  // expression that gives no node set fail with E_FAIL.
  HRESULT selectSingleNode(const _bstr_t& query, IXMLDOMNode** node);
  HRESULT selectNodes(const _bstr_t& query, IXMLDOMNodeList** list);
  // Ours, for readers that name what they refuse: the line (from 1) of the
  // text the node was parsed from; 0 for a node made after the load.
  HRESULT get_sourceLine(LONG* line);

  _bstr_t GetnodeName();
  _bstr_t GetbaseName();
  _bstr_t Getprefix();
  _bstr_t GetnamespaceURI();
  DOMNodeType GetnodeType();
  _variant_t GetnodeValue();
  _bstr_t Gettext();
  _variant_t GetnodeTypedValue();
  _bstr_t Getxml();
  IXMLDOMNodePtr GetparentNode();
  IXMLDOMNodePtr GetfirstChild();
  IXMLDOMNodePtr GetlastChild();
  IXMLDOMNodePtr GetpreviousSibling();
  IXMLDOMNodePtr GetnextSibling();
  IXMLDOMNodeListPtr GetchildNodes();
  bool hasChildNodes();
  IXMLDOMNamedNodeMapPtr Getattributes();
  IXMLDOMNodePtr selectSingleNode(const _bstr_t& query);
  IXMLDOMNodeListPtr selectNodes(const _bstr_t& query);
  LONG GetsourceLine();

  // The wrapper of a node of the parsed tree (an element, an attribute, a
  // text ...) as the interface of its kind.
  static IXMLDOMNode* Wrap(const std::shared_ptr<plat::xml::DocumentData>& data, _xmlNode* node);

 protected:
  IXMLDOMNode(std::shared_ptr<plat::xml::DocumentData> data, _xmlNode* node);
  ~IXMLDOMNode() override;

  std::shared_ptr<plat::xml::DocumentData> m_data;
  _xmlNode* m_node;
};

class XMLP_API IXMLDOMElement : public IXMLDOMNode {
 public:
  HRESULT get_tagName(_bstr_t* name);
  // The value of the attribute of that qualified name (namespace
  // declarations "xmlns" and "xmlns:p" included); a null variant (S_FALSE)
  // when the element has no such attribute.
  HRESULT getAttribute(const _bstr_t& name, VARIANT* value);
  // Sets or adds the attribute; a prefix must be bound on the element. It
  // has the call form only, as setProperty, so that no caller loses the result.
  HRESULT setAttribute(const _bstr_t& name, const _variant_t& value);

  _bstr_t GettagName();
  _variant_t getAttribute(const _bstr_t& name);

 private:
  friend class IXMLDOMNode;
  using IXMLDOMNode::IXMLDOMNode;
};

class XMLP_API IXMLDOMAttribute : public IXMLDOMNode {
 public:
  HRESULT get_name(_bstr_t* name) { return get_nodeName(name); }
  HRESULT get_value(VARIANT* value) { return get_nodeValue(value); }
  _bstr_t Getname() { return GetnodeName(); }
  _variant_t Getvalue() { return GetnodeValue(); }

 private:
  friend class IXMLDOMNode;
  using IXMLDOMNode::IXMLDOMNode;
};

// Text and CDATA sections.
class XMLP_API IXMLDOMText : public IXMLDOMNode {
 private:
  friend class IXMLDOMNode;
  using IXMLDOMNode::IXMLDOMNode;
};

class XMLP_API IXMLDOMNodeList : public IUnknown {
 public:
  HRESULT get_length(LONG* length);
  // The node at that index; S_FALSE and null outside the list.
  HRESULT get_item(LONG index, IXMLDOMNode** node);
  // The next node of the list's own iterator; S_FALSE and null after the last.
  HRESULT nextNode(IXMLDOMNode** node);
  HRESULT reset();

  LONG Getlength();
  IXMLDOMNodePtr Getitem(LONG index);
  IXMLDOMNodePtr nextNode();

  // A list of nodes of the parsed tree, taken as they are now.
  static IXMLDOMNodeList* Create(std::shared_ptr<plat::xml::DocumentData> data, std::vector<_xmlNode*> nodes);

 protected:
  IXMLDOMNodeList(std::shared_ptr<plat::xml::DocumentData> data, std::vector<_xmlNode*> nodes);
  ~IXMLDOMNodeList() override;

  std::shared_ptr<plat::xml::DocumentData> m_data;
  std::vector<_xmlNode*> m_nodes;
  size_t m_next = 0;
};

// The attributes of an element.
class XMLP_API IXMLDOMNamedNodeMap : public IXMLDOMNodeList {
 public:
  // The attribute of that qualified name; S_FALSE and null when there is none.
  HRESULT getNamedItem(const _bstr_t& name, IXMLDOMNode** node);
  IXMLDOMNodePtr getNamedItem(const _bstr_t& name);

  static IXMLDOMNamedNodeMap* Create(std::shared_ptr<plat::xml::DocumentData> data, std::vector<_xmlNode*> nodes);

 private:
  using IXMLDOMNodeList::IXMLDOMNodeList;
};

// Why the last load failed: errorCode 0 after a successful load.
class XMLP_API IXMLDOMParseError : public IUnknown {
 public:
  HRESULT get_errorCode(LONG* code);
  HRESULT get_reason(_bstr_t* reason);
  // Line and position in the line (both from 1) of the error; 0 when it has none.
  HRESULT get_line(LONG* line);
  HRESULT get_linepos(LONG* position);
  // The path of the file that was loaded; empty for a string.
  HRESULT get_url(_bstr_t* url);

  LONG GeterrorCode();
  _bstr_t Getreason();
  LONG Getline();
  LONG Getlinepos();
  _bstr_t Geturl();

  static IXMLDOMParseError* Create(HRESULT code, const CString& reason, LONG line, LONG linepos, const CString& url);

 private:
  IXMLDOMParseError() = default;
  HRESULT m_code = S_OK;
  CString m_reason;
  LONG m_line = 0;
  LONG m_linepos = 0;
  CString m_url;
};

class XMLP_API IXMLDOMDocument : public IXMLDOMNode {
 public:
  // A new, empty document.
  static HRESULT CreateInstance(IXMLDOMDocument** document);

  // Loads a file (a Windows path); VARIANT_FALSE, with the reason in the
  // parse error, when it cannot be read or is not well-formed. Network
  // addresses are refused. The document is empty after a failed load.
  HRESULT load(const _variant_t& source, VARIANT_BOOL* success);
  // Loads the text itself; an encoding it declares is ignored.
  HRESULT loadXML(const _bstr_t& text, VARIANT_BOOL* success);
  HRESULT get_parseError(IXMLDOMParseError** error);
  HRESULT get_documentElement(IXMLDOMElement** element);

  // Loading is always synchronous and never validates or resolves anything
  // outside the document; the flags are kept for the callers that set them.
  HRESULT put_async(VARIANT_BOOL value);
  HRESULT get_async(VARIANT_BOOL* value);
  HRESULT put_validateOnParse(VARIANT_BOOL value);
  HRESULT get_validateOnParse(VARIANT_BOOL* value);
  HRESULT put_resolveExternals(VARIANT_BOOL value);
  HRESULT get_resolveExternals(VARIANT_BOOL* value);
  // Off (the default): white-space-only text is dropped when a document
  // loads (unless xml:space="preserve" holds) and `text` is trimmed.
  HRESULT put_preserveWhiteSpace(VARIANT_BOOL value);
  HRESULT get_preserveWhiteSpace(VARIANT_BOOL* value);

  // "SelectionLanguage": "XPath" (the only language). "SelectionNamespaces":
  // declarations such as "xmlns:a='urn:a' xmlns:b=\"urn:b\"" separated by
  // white space; E_FAIL for a malformed list, which leaves the old one.
  HRESULT setProperty(const _bstr_t& name, const _variant_t& value);
  HRESULT getProperty(const _bstr_t& name, VARIANT* value);

  bool load(const _variant_t& source);
  bool loadXML(const _bstr_t& text);
  IXMLDOMParseErrorPtr GetparseError();
  IXMLDOMElementPtr GetdocumentElement();
  void Putasync(bool value) { put_async(value ? VARIANT_TRUE : VARIANT_FALSE); }
  bool Getasync() const { return m_async; }
  void PutvalidateOnParse(bool value) { put_validateOnParse(value ? VARIANT_TRUE : VARIANT_FALSE); }
  bool GetvalidateOnParse() const { return m_validateOnParse; }
  void PutresolveExternals(bool value) { put_resolveExternals(value ? VARIANT_TRUE : VARIANT_FALSE); }
  bool GetresolveExternals() const { return m_resolveExternals; }
  void PutpreserveWhiteSpace(bool value) { put_preserveWhiteSpace(value ? VARIANT_TRUE : VARIANT_FALSE); }
  bool GetpreserveWhiteSpace() const { return m_preserveWhiteSpace; }
  _variant_t getProperty(const _bstr_t& name);

 private:
  friend class IXMLDOMNode;
  IXMLDOMDocument(std::shared_ptr<plat::xml::DocumentData> data, _xmlNode* node);
  HRESULT Parse(const char* bytes, size_t size, bool fromString, const CString& url, VARIANT_BOOL* success);
  void Fail(HRESULT code, const CString& reason, LONG line, LONG linepos, const CString& url);

  bool m_async = true;
  bool m_validateOnParse = true;
  bool m_resolveExternals = false;
  bool m_preserveWhiteSpace = false;
  IXMLDOMParseErrorPtr m_parseError;
};
