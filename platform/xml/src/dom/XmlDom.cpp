#include "xml/XmlDom.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "posix/Fd.h"
#include "win32/FileApi.h"
#include "win32/TextConv.h"

namespace plat::xml {

// What the document object and every node loaded into it share.
struct Settings {
  std::vector<std::pair<std::string, std::string>> namespaces;  // prefix, URI
  CString namespacesText;
  bool preserveWhiteSpace = false;
  // Counts changes of the namespaces, which a kept XPath context has registered.
  uint64_t namespacesVersion = 0;
};

// One parsed tree. Nodes and lists hold it, so it lives as long as anything
// of it is still referenced, also after the document has loaded another.
struct DocumentData {
  DocumentData(xmlDocPtr d, std::shared_ptr<Settings> s) : doc(d), settings(std::move(s)), serial(NextSerial()) {}
  ~DocumentData() { xmlFreeDoc(doc); }
  DocumentData(const DocumentData&) = delete;
  DocumentData& operator=(const DocumentData&) = delete;

  xmlDocPtr doc;
  std::shared_ptr<Settings> settings;
  // Unique for the process's life: a tree made where a freed one was is told apart.
  const uint64_t serial;

 private:
  static uint64_t NextSerial() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
  }
};

}  // namespace plat::xml

using plat::xml::DocumentData;
using plat::xml::Settings;

namespace {

// The description of the last failure of a call form on this thread, for the
// value forms' exceptions.
thread_local CString t_lastError;

HRESULT Failure(HRESULT hr, const CString& description) {
  t_lastError = description;
  return hr;
}
void Check(HRESULT hr) {
  if (FAILED(hr)) {
    CString description;
    std::swap(description, t_lastError);
    throw _com_error(hr, description);
  }
}

// Nothing outside a document is ever read: no external entity, no external
// subset, whatever a document declares.
xmlParserInputPtr RefuseExternal(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(RefuseExternal);
  });
}

void IgnoreError(void*, xmlErrorPtr) {}

std::string U8(std::u16string_view text) { return plat::ToUtf8(text); }
std::string U8(const CString& text) { return plat::ToUtf8(text.view()); }
CString U16(const xmlChar* text) {
  if (text == nullptr) return CString();
  const std::u16string wide = plat::FromUtf8(reinterpret_cast<const char*>(text));
  return CString(wide.c_str(), static_cast<int>(wide.size()));
}
CString U16(std::string_view text) {
  const std::u16string wide = plat::FromUtf8(text);
  return CString(wide.c_str(), static_cast<int>(wide.size()));
}
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsBlank(const xmlChar* text) {
  if (text == nullptr) return true;
  for (const xmlChar* p = text; *p; ++p)
    if (!IsXmlSpace(static_cast<char>(*p))) return false;
  return true;
}
std::string TrimXmlSpace(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsXmlSpace(s[b])) ++b;
  while (e > b && IsXmlSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// The name as written: prefix, colon and local name.
std::string QualifiedName(const xmlNode* node) {
  std::string name = node->name ? reinterpret_cast<const char*>(node->name) : "";
  if (node->ns && node->ns->prefix) name = std::string(reinterpret_cast<const char*>(node->ns->prefix)) + ":" + name;
  return name;
}

bool IsNamed(xmlElementType type) {
  return type == XML_ELEMENT_NODE || type == XML_ATTRIBUTE_NODE || type == XML_PI_NODE || type == XML_DTD_NODE ||
         type == XML_ENTITY_REF_NODE;
}

void CollectText(const xmlNode* node, std::string& out) {
  for (const xmlNode* c = node->children; c; c = c->next) {
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
      if (c->content) out += reinterpret_cast<const char*>(c->content);
    } else if (c->type == XML_ELEMENT_NODE || c->type == XML_ENTITY_REF_NODE) {
      CollectText(c, out);
    }
  }
}

std::string NodeContent(const xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string s = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return s;
}

// Drops the white-space-only text between elements, except where
// xml:space="preserve" holds.
void StripBlankText(xmlNodePtr parent) {
  xmlNodePtr c = parent->children;
  while (c) {
    xmlNodePtr next = c->next;
    if (c->type == XML_TEXT_NODE && IsBlank(c->content) && xmlNodeGetSpacePreserve(parent) != 1) {
      xmlUnlinkNode(c);
      xmlFreeNode(c);
    } else if (c->type == XML_ELEMENT_NODE) {
      StripBlankText(c);
    }
    c = next;
  }
}

std::string Dump(xmlDocPtr doc, xmlNodePtr node) {
  xmlBufferPtr buffer = xmlBufferCreate();
  if (buffer == nullptr) return std::string();
  xmlNodeDump(buffer, doc, node, 0, 0);
  std::string s(reinterpret_cast<const char*>(xmlBufferContent(buffer)), static_cast<size_t>(xmlBufferLength(buffer)));
  xmlBufferFree(buffer);
  return s;
}

// An element with the namespace declarations it uses from its ancestors:
// copied into a document of its own, which declares them on the copy.
std::string DumpElement(xmlNodePtr node) {
  xmlDocPtr scratch = xmlNewDoc(BAD_CAST "1.0");
  if (scratch == nullptr) return std::string();
  xmlNodePtr copy = xmlDocCopyNode(node, scratch, 1);
  std::string s;
  if (copy) {
    xmlDocSetRootElement(scratch, copy);
    xmlReconciliateNs(scratch, copy);
    s = Dump(scratch, copy);
  }
  xmlFreeDoc(scratch);
  return s;
}

std::string EscapeAttributeValue(const std::string& value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default: out += c;
    }
  }
  return out;
}

bool ValidQName(const std::string& name) { return !name.empty() && xmlValidateQName(X(name), 0) == 0; }

// "xmlns:a='urn:a' xmlns:b="urn:b"": the bindings, or false when malformed.
bool ParseNamespaceList(const std::string& text, std::vector<std::pair<std::string, std::string>>& out) {
  out.clear();
  size_t p = 0;
  const size_t n = text.size();
  for (;;) {
    while (p < n && IsXmlSpace(text[p])) ++p;
    if (p == n) return true;
    if (text.compare(p, 5, "xmlns") != 0) return false;
    p += 5;
    std::string prefix;
    if (p < n && text[p] == ':') {
      const size_t start = ++p;
      while (p < n && text[p] != '=' && !IsXmlSpace(text[p])) ++p;
      prefix = text.substr(start, p - start);
      if (prefix.empty() || xmlValidateNCName(X(prefix), 0) != 0) return false;
    }
    while (p < n && IsXmlSpace(text[p])) ++p;
    if (p == n || text[p] != '=') return false;
    ++p;
    while (p < n && IsXmlSpace(text[p])) ++p;
    if (p == n || (text[p] != '\'' && text[p] != '"')) return false;
    const char quote = text[p++];
    const size_t end = text.find(quote, p);
    if (end == std::string::npos) return false;
    const std::string uri = text.substr(p, end - p);
    p = end + 1;
    if (p < n && !IsXmlSpace(text[p])) return false;
    // A default namespace does not apply to XPath names; it is accepted and left out.
    if (!prefix.empty()) {
      if (prefix == "xml" || prefix == "xmlns" || uri.empty()) return false;
      out.emplace_back(prefix, uri);
    }
  }
}

// The XPath context of the tree this thread selected from last. A new
// context registers every XPath function anew, which cost more than most
// selections of a child: a reader walking one answer reuses one. It is told
// apart by the tree's serial and the namespaces' version; it never reads the
// tree it names unless both match.
class SelectContextCache {
 public:
  ~SelectContextCache() { Drop(); }

  xmlXPathContextPtr For(const DocumentData& data) {
    if (m_ctx && m_serial == data.serial && m_settings == data.settings.get() &&
        m_version == data.settings->namespacesVersion)
      return m_ctx;
    Drop();
    m_ctx = xmlXPathNewContext(data.doc);
    if (m_ctx == nullptr) return nullptr;
    m_ctx->error = IgnoreError;
    for (const auto& [prefix, uri] : data.settings->namespaces) xmlXPathRegisterNs(m_ctx, X(prefix), X(uri));
    m_serial = data.serial;
    m_settings = data.settings.get();
    m_version = data.settings->namespacesVersion;
    return m_ctx;
  }

 private:
  void Drop() {
    if (m_ctx) xmlXPathFreeContext(m_ctx);
    m_ctx = nullptr;
  }

  xmlXPathContextPtr m_ctx = nullptr;
  uint64_t m_serial = 0;
  const Settings* m_settings = nullptr;
  uint64_t m_version = 0;
};

thread_local SelectContextCache t_selectContext;

// A name without prefix that XPath reads as a child step: ASCII letters,
// digits, '-', '_' and '.', not starting with a digit, '-' or '.'.
bool IsPlainStep(std::string_view step) {
  if (step.empty() || step[0] == '-' || step[0] == '.' || (step[0] >= '0' && step[0] <= '9')) return false;
  for (const char c : step)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
          c == '.'))
      return false;
  return true;
}

// "a" or "a/b/c": the element children of no namespace of each name in turn,
// in document order, as XPath selects them, without compiling the
// expression. False for any other expression, which XPath then evaluates.
bool SelectChildPath(xmlNodePtr context, std::string_view path, std::vector<xmlNodePtr>& out) {
  std::vector<std::string_view> steps;
  for (size_t begin = 0;;) {
    const size_t end = path.find('/', begin);
    const std::string_view step = path.substr(begin, end == std::string_view::npos ? end : end - begin);
    if (!IsPlainStep(step)) return false;
    steps.push_back(step);
    if (end == std::string_view::npos) break;
    begin = end + 1;
  }
  std::vector<xmlNodePtr> current{context}, next;
  for (const std::string_view step : steps) {
    next.clear();
    for (xmlNodePtr parent : current)
      for (xmlNodePtr child = parent->children; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE && child->ns == nullptr &&
            std::string_view(reinterpret_cast<const char*>(child->name)) == step)
          next.push_back(child);
    current.swap(next);
  }
  out = std::move(current);
  return true;
}

// The nodes an XPath expression selects from a context node.
HRESULT Select(const std::shared_ptr<DocumentData>& data, xmlNodePtr context, const _bstr_t& query,
               std::vector<xmlNodePtr>& out) {
  out.clear();
  const std::string expression = U8(query.str());
  // Most readers ask for children by name: those go without XPath.
  if (context != nullptr && (context->type == XML_ELEMENT_NODE || context->type == XML_DOCUMENT_NODE) &&
      SelectChildPath(context, expression, out))
    return S_OK;
  xmlXPathContextPtr ctx = t_selectContext.For(*data);
  if (ctx == nullptr) return Failure(E_OUTOFMEMORY, CString(u"Out of memory"));
  // What an evaluation leaves in the context is set again as a new one has it.
  ctx->node = context;
  ctx->contextSize = -1;
  ctx->proximityPosition = -1;
  xmlResetError(&ctx->lastError);
  xmlXPathObjectPtr result = xmlXPathEvalExpression(X(expression), ctx);
  HRESULT hr = S_OK;
  if (result == nullptr) {
    const char* message = ctx->lastError.message;
    CString reason = U16(TrimXmlSpace(message ? message : "invalid expression"));
    hr = Failure(E_FAIL, CString(u"XPath: ") + reason + u" in " + query.str());
  } else if (result->type != XPATH_NODESET) {
    hr = Failure(E_FAIL, CString(u"XPath: the expression gives no node set: ") + query.str());
  } else if (result->nodesetval) {
    for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
      xmlNodePtr node = result->nodesetval->nodeTab[i];
      // Namespace nodes are copies that live only as long as the result.
      if (node && node->type != XML_NAMESPACE_DECL) out.push_back(node);
    }
  }
  xmlXPathFreeObject(result);
  return hr;
}

template <typename T>
HRESULT HandOut(T* object, T** out) {
  *out = object;
  if (object) object->AddRef();
  return object ? S_OK : S_FALSE;
}

HRESULT HandOutNode(const std::shared_ptr<DocumentData>& data, xmlNodePtr node, IXMLDOMNode** out) {
  if (out == nullptr) return E_POINTER;
  return HandOut(node ? IXMLDOMNode::Wrap(data, node) : nullptr, out);
}

std::shared_ptr<DocumentData> EmptyData(const std::shared_ptr<Settings>& settings) {
  InitLibrary();
  xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
  if (doc == nullptr) throw std::bad_alloc();
  return std::make_shared<DocumentData>(doc, settings);
}

// What the parser reports while it reads: the first error, and whether a
// document type declaration began (which ends the parse).
struct ParseState {
  bool doctype = false;
  LONG doctypeLine = 0;
  LONG doctypeColumn = 0;
  bool haveError = false;
  int errorCode = 0;
  std::string message;
  LONG line = 0;
  LONG column = 0;
};

void OnParseError(void* userData, xmlErrorPtr error) {
  auto ctxt = static_cast<xmlParserCtxtPtr>(userData);
  if (ctxt == nullptr || error == nullptr || error->level < XML_ERR_ERROR) return;
  // Documents are never validated: what libxml2 reports as invalid (such as
  // an xml:id value used twice) leaves a well-formed document loadable. An
  // xml:id value that is not a name (a GUID that begins with a digit) comes
  // from its DTD checks instead, and is just as much a validity error.
  if (error->domain == XML_FROM_VALID || error->code == XML_DTD_XMLID_VALUE) return;
  auto state = static_cast<ParseState*>(ctxt->_private);
  if (state == nullptr || state->haveError) return;
  state->haveError = true;
  state->errorCode = error->code;
  state->message = TrimXmlSpace(error->message ? error->message : "");
  state->line = error->line;
  state->column = error->int2;
}

void OnDoctype(void* userData, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto ctxt = static_cast<xmlParserCtxtPtr>(userData);
  auto state = static_cast<ParseState*>(ctxt->_private);
  if (state && !state->doctype) {
    state->doctype = true;
    state->doctypeLine = ctxt->input ? ctxt->input->line : 0;
    state->doctypeColumn = ctxt->input ? ctxt->input->col : 0;
  }
  xmlStopParser(ctxt);
}

}  // namespace

// ---------------------------------------------------------------- nodes

IXMLDOMNode::IXMLDOMNode(std::shared_ptr<DocumentData> data, _xmlNode* node) : m_data(std::move(data)), m_node(node) {}
IXMLDOMNode::~IXMLDOMNode() = default;

IXMLDOMNode* IXMLDOMNode::Wrap(const std::shared_ptr<DocumentData>& data, _xmlNode* node) {
  switch (node->type) {
    case XML_ELEMENT_NODE: return new IXMLDOMElement(data, node);
    case XML_ATTRIBUTE_NODE: return new IXMLDOMAttribute(data, node);
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE: return new IXMLDOMText(data, node);
    default: return new IXMLDOMNode(data, node);
  }
}

HRESULT IXMLDOMNode::get_nodeName(_bstr_t* name) {
  if (name == nullptr) return E_POINTER;
  switch (m_node->type) {
    case XML_TEXT_NODE: *name = u"#text"; break;
    case XML_CDATA_SECTION_NODE: *name = u"#cdata-section"; break;
    case XML_COMMENT_NODE: *name = u"#comment"; break;
    case XML_DOCUMENT_NODE: *name = u"#document"; break;
    case XML_DOCUMENT_FRAG_NODE: *name = u"#document-fragment"; break;
    default: *name = U16(QualifiedName(m_node)); break;
  }
  return S_OK;
}

HRESULT IXMLDOMNode::get_baseName(_bstr_t* name) {
  if (name == nullptr) return E_POINTER;
  *name = IsNamed(m_node->type) ? U16(m_node->name) : CString();
  return S_OK;
}

HRESULT IXMLDOMNode::get_prefix(_bstr_t* prefix) {
  if (prefix == nullptr) return E_POINTER;
  const bool hasNs = (m_node->type == XML_ELEMENT_NODE || m_node->type == XML_ATTRIBUTE_NODE) && m_node->ns;
  *prefix = hasNs ? U16(m_node->ns->prefix) : CString();
  return S_OK;
}

HRESULT IXMLDOMNode::get_namespaceURI(_bstr_t* uri) {
  if (uri == nullptr) return E_POINTER;
  const bool hasNs = (m_node->type == XML_ELEMENT_NODE || m_node->type == XML_ATTRIBUTE_NODE) && m_node->ns;
  *uri = hasNs ? U16(m_node->ns->href) : CString();
  return S_OK;
}

HRESULT IXMLDOMNode::get_sourceLine(LONG* line) {
  if (line == nullptr) return E_POINTER;
  const long number = xmlGetLineNo(m_node);
  *line = number > 0 && number <= 0x7FFFFFFF ? static_cast<LONG>(number) : 0;
  return S_OK;
}

HRESULT IXMLDOMNode::get_nodeType(DOMNodeType* type) {
  if (type == nullptr) return E_POINTER;
  switch (m_node->type) {
    case XML_ELEMENT_NODE: *type = NODE_ELEMENT; break;
    case XML_ATTRIBUTE_NODE: *type = NODE_ATTRIBUTE; break;
    case XML_TEXT_NODE: *type = NODE_TEXT; break;
    case XML_CDATA_SECTION_NODE: *type = NODE_CDATA_SECTION; break;
    case XML_ENTITY_REF_NODE: *type = NODE_ENTITY_REFERENCE; break;
    case XML_ENTITY_NODE:
    case XML_ENTITY_DECL: *type = NODE_ENTITY; break;
    case XML_PI_NODE: *type = NODE_PROCESSING_INSTRUCTION; break;
    case XML_COMMENT_NODE: *type = NODE_COMMENT; break;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: *type = NODE_DOCUMENT; break;
    case XML_DOCUMENT_TYPE_NODE:
    case XML_DTD_NODE: *type = NODE_DOCUMENT_TYPE; break;
    case XML_DOCUMENT_FRAG_NODE: *type = NODE_DOCUMENT_FRAGMENT; break;
    case XML_NOTATION_NODE: *type = NODE_NOTATION; break;
    default: *type = NODE_INVALID; break;
  }
  return S_OK;
}

HRESULT IXMLDOMNode::get_nodeValue(VARIANT* value) {
  if (value == nullptr) return E_POINTER;
  switch (m_node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
    case XML_ATTRIBUTE_NODE: *value = _variant_t(U16(NodeContent(m_node))); return S_OK;
    default: *value = _variant_t::Null(); return S_FALSE;
  }
}

HRESULT IXMLDOMNode::get_text(_bstr_t* text) {
  if (text == nullptr) return E_POINTER;
  if (m_node->type == XML_ELEMENT_NODE || m_node->type == XML_DOCUMENT_NODE || m_node->type == XML_DOCUMENT_FRAG_NODE) {
    std::string s;
    CollectText(m_node, s);
    const bool preserve = m_data->settings->preserveWhiteSpace ||
                          (m_node->type == XML_ELEMENT_NODE && xmlNodeGetSpacePreserve(m_node) == 1);
    *text = U16(preserve ? s : TrimXmlSpace(s));
  } else {
    *text = U16(NodeContent(m_node));
  }
  return S_OK;
}

HRESULT IXMLDOMNode::get_nodeTypedValue(VARIANT* value) {
  if (value == nullptr) return E_POINTER;
  _bstr_t text;
  const HRESULT hr = get_text(&text);
  if (FAILED(hr)) return hr;
  *value = _variant_t(text);
  return S_OK;
}

HRESULT IXMLDOMNode::get_xml(_bstr_t* xml) {
  if (xml == nullptr) return E_POINTER;
  switch (m_node->type) {
    case XML_ELEMENT_NODE: *xml = U16(DumpElement(m_node)); break;
    case XML_ATTRIBUTE_NODE:
      *xml = U16(QualifiedName(m_node) + "=\"" + EscapeAttributeValue(NodeContent(m_node)) + "\"");
      break;
    case XML_DOCUMENT_NODE: {
      std::string s;
      for (xmlNodePtr c = m_node->children; c; c = c->next)
        s += (c->type == XML_ELEMENT_NODE ? DumpElement(c) : Dump(m_data->doc, c)) + "\r\n";
      *xml = U16(s);
      break;
    }
    default: *xml = U16(Dump(m_data->doc, m_node)); break;
  }
  return S_OK;
}

HRESULT IXMLDOMNode::get_parentNode(IXMLDOMNode** parent) {
  // An attribute has no parent in the DOM, only an owner element.
  return HandOutNode(m_data, m_node->type == XML_ATTRIBUTE_NODE ? nullptr : m_node->parent, parent);
}

HRESULT IXMLDOMNode::get_firstChild(IXMLDOMNode** child) { return HandOutNode(m_data, m_node->children, child); }
HRESULT IXMLDOMNode::get_lastChild(IXMLDOMNode** child) { return HandOutNode(m_data, m_node->last, child); }
HRESULT IXMLDOMNode::get_previousSibling(IXMLDOMNode** sibling) {
  return HandOutNode(m_data, m_node->type == XML_ATTRIBUTE_NODE ? nullptr : m_node->prev, sibling);
}
HRESULT IXMLDOMNode::get_nextSibling(IXMLDOMNode** sibling) {
  return HandOutNode(m_data, m_node->type == XML_ATTRIBUTE_NODE ? nullptr : m_node->next, sibling);
}

HRESULT IXMLDOMNode::get_childNodes(IXMLDOMNodeList** list) {
  if (list == nullptr) return E_POINTER;
  std::vector<xmlNodePtr> nodes;
  for (xmlNodePtr c = m_node->children; c; c = c->next)
    if (c->type != XML_DTD_NODE) nodes.push_back(c);
  return HandOut(IXMLDOMNodeList::Create(m_data, std::move(nodes)), list);
}

HRESULT IXMLDOMNode::hasChildNodes(VARIANT_BOOL* has) {
  if (has == nullptr) return E_POINTER;
  *has = m_node->children ? VARIANT_TRUE : VARIANT_FALSE;
  return *has ? S_OK : S_FALSE;
}

HRESULT IXMLDOMNode::get_attributes(IXMLDOMNamedNodeMap** map) {
  if (map == nullptr) return E_POINTER;
  if (m_node->type != XML_ELEMENT_NODE) {
    *map = nullptr;
    return S_FALSE;
  }
  std::vector<xmlNodePtr> nodes;
  for (xmlAttrPtr a = m_node->properties; a; a = a->next) nodes.push_back(reinterpret_cast<xmlNodePtr>(a));
  return HandOut(IXMLDOMNamedNodeMap::Create(m_data, std::move(nodes)), map);
}

HRESULT IXMLDOMNode::selectSingleNode(const _bstr_t& query, IXMLDOMNode** node) {
  if (node == nullptr) return E_POINTER;
  *node = nullptr;
  std::vector<xmlNodePtr> nodes;
  const HRESULT hr = Select(m_data, m_node, query, nodes);
  if (FAILED(hr)) return hr;
  return HandOutNode(m_data, nodes.empty() ? nullptr : nodes.front(), node);
}

HRESULT IXMLDOMNode::selectNodes(const _bstr_t& query, IXMLDOMNodeList** list) {
  if (list == nullptr) return E_POINTER;
  *list = nullptr;
  std::vector<xmlNodePtr> nodes;
  const HRESULT hr = Select(m_data, m_node, query, nodes);
  if (FAILED(hr)) return hr;
  return HandOut(IXMLDOMNodeList::Create(m_data, std::move(nodes)), list);
}

_bstr_t IXMLDOMNode::GetnodeName() { _bstr_t v; Check(get_nodeName(&v)); return v; }
_bstr_t IXMLDOMNode::GetbaseName() { _bstr_t v; Check(get_baseName(&v)); return v; }
_bstr_t IXMLDOMNode::Getprefix() { _bstr_t v; Check(get_prefix(&v)); return v; }
_bstr_t IXMLDOMNode::GetnamespaceURI() { _bstr_t v; Check(get_namespaceURI(&v)); return v; }
DOMNodeType IXMLDOMNode::GetnodeType() { DOMNodeType v = NODE_INVALID; Check(get_nodeType(&v)); return v; }
_variant_t IXMLDOMNode::GetnodeValue() { _variant_t v; Check(get_nodeValue(&v)); return v; }
_bstr_t IXMLDOMNode::Gettext() { _bstr_t v; Check(get_text(&v)); return v; }
_variant_t IXMLDOMNode::GetnodeTypedValue() { _variant_t v; Check(get_nodeTypedValue(&v)); return v; }
_bstr_t IXMLDOMNode::Getxml() { _bstr_t v; Check(get_xml(&v)); return v; }
IXMLDOMNodePtr IXMLDOMNode::GetparentNode() { IXMLDOMNodePtr p; Check(get_parentNode(&p)); return p; }
IXMLDOMNodePtr IXMLDOMNode::GetfirstChild() { IXMLDOMNodePtr p; Check(get_firstChild(&p)); return p; }
IXMLDOMNodePtr IXMLDOMNode::GetlastChild() { IXMLDOMNodePtr p; Check(get_lastChild(&p)); return p; }
IXMLDOMNodePtr IXMLDOMNode::GetpreviousSibling() { IXMLDOMNodePtr p; Check(get_previousSibling(&p)); return p; }
IXMLDOMNodePtr IXMLDOMNode::GetnextSibling() { IXMLDOMNodePtr p; Check(get_nextSibling(&p)); return p; }
IXMLDOMNodeListPtr IXMLDOMNode::GetchildNodes() { IXMLDOMNodeListPtr p; Check(get_childNodes(&p)); return p; }
bool IXMLDOMNode::hasChildNodes() {
  VARIANT_BOOL v = VARIANT_FALSE;
  Check(hasChildNodes(&v));
  return v != VARIANT_FALSE;
}
IXMLDOMNamedNodeMapPtr IXMLDOMNode::Getattributes() { IXMLDOMNamedNodeMapPtr p; Check(get_attributes(&p)); return p; }
IXMLDOMNodePtr IXMLDOMNode::selectSingleNode(const _bstr_t& query) {
  IXMLDOMNodePtr p;
  Check(selectSingleNode(query, &p));
  return p;
}
IXMLDOMNodeListPtr IXMLDOMNode::selectNodes(const _bstr_t& query) {
  IXMLDOMNodeListPtr p;
  Check(selectNodes(query, &p));
  return p;
}
LONG IXMLDOMNode::GetsourceLine() {
  LONG line = 0;
  Check(get_sourceLine(&line));
  return line;
}

// ---------------------------------------------------------------- elements

HRESULT IXMLDOMElement::get_tagName(_bstr_t* name) { return get_nodeName(name); }

HRESULT IXMLDOMElement::getAttribute(const _bstr_t& name, VARIANT* value) {
  if (value == nullptr) return E_POINTER;
  const std::string wanted = U8(name.str());
  if (wanted == "xmlns" || wanted.rfind("xmlns:", 0) == 0) {
    const std::string prefix = wanted.size() > 5 ? wanted.substr(6) : std::string();
    for (xmlNsPtr ns = m_node->nsDef; ns; ns = ns->next) {
      const std::string declared = ns->prefix ? reinterpret_cast<const char*>(ns->prefix) : "";
      if (declared == prefix) {
        *value = _variant_t(U16(ns->href));
        return S_OK;
      }
    }
  }
  for (xmlAttrPtr a = m_node->properties; a; a = a->next) {
    xmlNodePtr node = reinterpret_cast<xmlNodePtr>(a);
    if (QualifiedName(node) == wanted) {
      *value = _variant_t(U16(NodeContent(node)));
      return S_OK;
    }
  }
  *value = _variant_t::Null();
  return S_FALSE;
}

HRESULT IXMLDOMElement::setAttribute(const _bstr_t& name, const _variant_t& value) {
  if (value.vt == VT_NULL) return Failure(E_INVALIDARG, CString(u"An attribute cannot be set to null"));
  const std::string qname = U8(name.str());
  if (!ValidQName(qname)) return Failure(E_INVALIDARG, CString(u"Not a valid attribute name: ") + name.str());
  const std::string text = U8(value.ToString());
  const size_t colon = qname.find(':');
  xmlNsPtr ns = nullptr;
  std::string local = qname;
  if (colon != std::string::npos) {
    const std::string prefix = qname.substr(0, colon);
    local = qname.substr(colon + 1);
    if (prefix == "xmlns") return Failure(E_INVALIDARG, CString(u"Namespaces cannot be declared as attributes"));
    ns = xmlSearchNs(m_data->doc, m_node, X(prefix));
    if (ns == nullptr) return Failure(E_INVALIDARG, CString(u"Undeclared namespace prefix: ") + U16(prefix));
  }
  if (xmlSetNsProp(m_node, ns, X(local), X(text)) == nullptr) return Failure(E_OUTOFMEMORY, CString(u"Out of memory"));
  return S_OK;
}

_bstr_t IXMLDOMElement::GettagName() { _bstr_t v; Check(get_tagName(&v)); return v; }
_variant_t IXMLDOMElement::getAttribute(const _bstr_t& name) {
  _variant_t v;
  Check(getAttribute(name, &v));
  return v;
}

// ---------------------------------------------------------------- lists

IXMLDOMNodeList::IXMLDOMNodeList(std::shared_ptr<DocumentData> data, std::vector<_xmlNode*> nodes)
    : m_data(std::move(data)), m_nodes(std::move(nodes)) {}
IXMLDOMNodeList::~IXMLDOMNodeList() = default;

IXMLDOMNodeList* IXMLDOMNodeList::Create(std::shared_ptr<DocumentData> data, std::vector<_xmlNode*> nodes) {
  return new IXMLDOMNodeList(std::move(data), std::move(nodes));
}

HRESULT IXMLDOMNodeList::get_length(LONG* length) {
  if (length == nullptr) return E_POINTER;
  *length = static_cast<LONG>(m_nodes.size());
  return S_OK;
}

HRESULT IXMLDOMNodeList::get_item(LONG index, IXMLDOMNode** node) {
  if (node == nullptr) return E_POINTER;
  const bool inside = index >= 0 && static_cast<size_t>(index) < m_nodes.size();
  return HandOutNode(m_data, inside ? m_nodes[static_cast<size_t>(index)] : nullptr, node);
}

HRESULT IXMLDOMNodeList::nextNode(IXMLDOMNode** node) {
  if (node == nullptr) return E_POINTER;
  xmlNodePtr next = m_next < m_nodes.size() ? m_nodes[m_next++] : nullptr;
  return HandOutNode(m_data, next, node);
}

HRESULT IXMLDOMNodeList::reset() {
  m_next = 0;
  return S_OK;
}

LONG IXMLDOMNodeList::Getlength() { LONG v = 0; Check(get_length(&v)); return v; }
IXMLDOMNodePtr IXMLDOMNodeList::Getitem(LONG index) { IXMLDOMNodePtr p; Check(get_item(index, &p)); return p; }
IXMLDOMNodePtr IXMLDOMNodeList::nextNode() { IXMLDOMNodePtr p; Check(nextNode(&p)); return p; }

IXMLDOMNamedNodeMap* IXMLDOMNamedNodeMap::Create(std::shared_ptr<DocumentData> data, std::vector<_xmlNode*> nodes) {
  return new IXMLDOMNamedNodeMap(std::move(data), std::move(nodes));
}

HRESULT IXMLDOMNamedNodeMap::getNamedItem(const _bstr_t& name, IXMLDOMNode** node) {
  if (node == nullptr) return E_POINTER;
  const std::string wanted = U8(name.str());
  for (xmlNodePtr n : m_nodes)
    if (QualifiedName(n) == wanted) return HandOutNode(m_data, n, node);
  *node = nullptr;
  return S_FALSE;
}

IXMLDOMNodePtr IXMLDOMNamedNodeMap::getNamedItem(const _bstr_t& name) {
  IXMLDOMNodePtr p;
  Check(getNamedItem(name, &p));
  return p;
}

// ---------------------------------------------------------------- parse error

IXMLDOMParseError* IXMLDOMParseError::Create(HRESULT code, const CString& reason, LONG line, LONG linepos,
                                             const CString& url) {
  auto* e = new IXMLDOMParseError();
  e->m_code = code;
  e->m_reason = reason;
  e->m_line = line;
  e->m_linepos = linepos;
  e->m_url = url;
  return e;
}

HRESULT IXMLDOMParseError::get_errorCode(LONG* code) {
  if (code == nullptr) return E_POINTER;
  *code = m_code;
  return S_OK;
}
HRESULT IXMLDOMParseError::get_reason(_bstr_t* reason) {
  if (reason == nullptr) return E_POINTER;
  *reason = m_reason;
  return S_OK;
}
HRESULT IXMLDOMParseError::get_line(LONG* line) {
  if (line == nullptr) return E_POINTER;
  *line = m_line;
  return S_OK;
}
HRESULT IXMLDOMParseError::get_linepos(LONG* position) {
  if (position == nullptr) return E_POINTER;
  *position = m_linepos;
  return S_OK;
}
HRESULT IXMLDOMParseError::get_url(_bstr_t* url) {
  if (url == nullptr) return E_POINTER;
  *url = m_url;
  return S_OK;
}
LONG IXMLDOMParseError::GeterrorCode() { return m_code; }
_bstr_t IXMLDOMParseError::Getreason() { return m_reason; }
LONG IXMLDOMParseError::Getline() { return m_line; }
LONG IXMLDOMParseError::Getlinepos() { return m_linepos; }
_bstr_t IXMLDOMParseError::Geturl() { return m_url; }

// ---------------------------------------------------------------- document

IXMLDOMDocument::IXMLDOMDocument(std::shared_ptr<DocumentData> data, _xmlNode* node)
    : IXMLDOMNode(std::move(data), node) {
  m_parseError = IXMLDOMParseError::Create(S_OK, CString(), 0, 0, CString());
}

HRESULT IXMLDOMDocument::CreateInstance(IXMLDOMDocument** document) {
  if (document == nullptr) return E_POINTER;
  *document = nullptr;
  try {
    auto data = EmptyData(std::make_shared<Settings>());
    xmlNodePtr node = reinterpret_cast<xmlNodePtr>(data->doc);
    return HandOut(new IXMLDOMDocument(std::move(data), node), document);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

void IXMLDOMDocument::Fail(HRESULT code, const CString& reason, LONG line, LONG linepos, const CString& url) {
  m_data = EmptyData(m_data->settings);
  m_node = reinterpret_cast<xmlNodePtr>(m_data->doc);
  m_parseError = IXMLDOMParseError::Create(code, reason, line, linepos, url);
}

HRESULT IXMLDOMDocument::Parse(const char* bytes, size_t size, bool fromString, const CString& url,
                               VARIANT_BOOL* success) {
  InitLibrary();
  *success = VARIANT_FALSE;
  if (size == 0) {
    Fail(XMLDOM_E_NOROOT, CString(u"The document holds no element."), 0, 0, url);
    return S_FALSE;
  }
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (ctxt == nullptr) return E_OUTOFMEMORY;
  ParseState state;
  ctxt->_private = &state;
  ctxt->sax->serror = OnParseError;
  ctxt->sax->internalSubset = OnDoctype;
  // Network off; entities, the external subset and default attributes of a
  // DTD are never loaded or applied; libxml2's size limits stay in force.
  // Big lines: past line 65535 a node still knows its line.
  int options = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES;
  if (fromString) options |= XML_PARSE_IGNORE_ENC;
  xmlDocPtr doc =
      xmlCtxtReadMemory(ctxt, bytes, static_cast<int>(size), nullptr, fromString ? "UTF-8" : nullptr, options);
  const bool wellFormed = ctxt->wellFormed != 0;
  xmlFreeParserCtxt(ctxt);

  if (state.doctype) {
    xmlFreeDoc(doc);
    Fail(XMLDOM_E_DTDPROHIBITED, CString(u"Document type declarations are not allowed."), state.doctypeLine,
         state.doctypeColumn, url);
    return S_FALSE;
  }
  if (doc == nullptr || !wellFormed || state.haveError) {
    xmlFreeDoc(doc);
    const HRESULT code = state.errorCode == XML_ERR_DOCUMENT_EMPTY ? XMLDOM_E_NOROOT : XMLDOM_E_NOTWELLFORMED;
    const CString reason = state.message.empty() ? CString(u"The document is not well-formed.") : U16(state.message);
    Fail(code, reason, state.line, state.column, url);
    return S_FALSE;
  }
  if (xmlDocGetRootElement(doc) == nullptr) {
    xmlFreeDoc(doc);
    Fail(XMLDOM_E_NOROOT, CString(u"The document holds no element."), 0, 0, url);
    return S_FALSE;
  }
  if (!m_data->settings->preserveWhiteSpace) StripBlankText(xmlDocGetRootElement(doc));
  m_data = std::make_shared<DocumentData>(doc, m_data->settings);
  m_node = reinterpret_cast<xmlNodePtr>(doc);
  m_parseError = IXMLDOMParseError::Create(S_OK, CString(), 0, 0, url);
  *success = VARIANT_TRUE;
  return S_OK;
}

HRESULT IXMLDOMDocument::load(const _variant_t& source, VARIANT_BOOL* success) {
  if (success == nullptr) return E_POINTER;
  *success = VARIANT_FALSE;
  if (source.vt != VT_BSTR) return Failure(E_INVALIDARG, CString(u"A document loads from a file path"));
  try {
    const CString path = source.ToString();
    if (path.Find(u"://") >= 0) {
      Fail(E_ACCESSDENIED, CString(u"Only local files can be loaded."), 0, 0, path);
      return S_FALSE;
    }
    // Only regular files: the layer's open refuses folders, FIFOs and
    // sockets, and devices are refused here.
    const posix::UniqueFd fd(plat::OpenPosixFile(path.view(), O_RDONLY));
    struct stat st {};
    std::string bytes;
    const bool read = fd && ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && posix::ReadToEnd(fd.Get(), bytes);
    if (!read) {
      Fail(XMLDOM_E_NOTFOUND, CString(u"The system cannot locate the object specified."), 0, 0, path);
      return S_FALSE;
    }
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
      Fail(E_OUTOFMEMORY, CString(u"The file is too large."), 0, 0, path);
      return S_FALSE;
    }
    return Parse(bytes.data(), bytes.size(), false, path, success);
  } catch (const std::bad_alloc&) {
    return Failure(E_OUTOFMEMORY, CString(u"Out of memory"));
  }
}

HRESULT IXMLDOMDocument::loadXML(const _bstr_t& text, VARIANT_BOOL* success) {
  if (success == nullptr) return E_POINTER;
  *success = VARIANT_FALSE;
  try {
    std::u16string_view view = text.str().view();
    if (!view.empty() && view.front() == u'\uFEFF') view.remove_prefix(1);
    const std::string bytes = U8(view);
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return Failure(E_OUTOFMEMORY, CString(u"The text is too large"));
    return Parse(bytes.data(), bytes.size(), true, CString(), success);
  } catch (const std::bad_alloc&) {
    return Failure(E_OUTOFMEMORY, CString(u"Out of memory"));
  }
}

HRESULT IXMLDOMDocument::get_parseError(IXMLDOMParseError** error) {
  if (error == nullptr) return E_POINTER;
  return HandOut(m_parseError.GetInterfacePtr(), error);
}

HRESULT IXMLDOMDocument::get_documentElement(IXMLDOMElement** element) {
  if (element == nullptr) return E_POINTER;
  xmlNodePtr root = xmlDocGetRootElement(m_data->doc);
  *element = nullptr;
  if (root == nullptr) return S_FALSE;
  return HandOut(static_cast<IXMLDOMElement*>(Wrap(m_data, root)), element);
}

HRESULT IXMLDOMDocument::put_async(VARIANT_BOOL value) { m_async = value != VARIANT_FALSE; return S_OK; }
HRESULT IXMLDOMDocument::get_async(VARIANT_BOOL* value) {
  if (value == nullptr) return E_POINTER;
  *value = m_async ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}
HRESULT IXMLDOMDocument::put_validateOnParse(VARIANT_BOOL value) {
  m_validateOnParse = value != VARIANT_FALSE;
  return S_OK;
}
HRESULT IXMLDOMDocument::get_validateOnParse(VARIANT_BOOL* value) {
  if (value == nullptr) return E_POINTER;
  *value = m_validateOnParse ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}
HRESULT IXMLDOMDocument::put_resolveExternals(VARIANT_BOOL value) {
  m_resolveExternals = value != VARIANT_FALSE;
  return S_OK;
}
HRESULT IXMLDOMDocument::get_resolveExternals(VARIANT_BOOL* value) {
  if (value == nullptr) return E_POINTER;
  *value = m_resolveExternals ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}
HRESULT IXMLDOMDocument::put_preserveWhiteSpace(VARIANT_BOOL value) {
  m_preserveWhiteSpace = value != VARIANT_FALSE;
  m_data->settings->preserveWhiteSpace = m_preserveWhiteSpace;
  return S_OK;
}
HRESULT IXMLDOMDocument::get_preserveWhiteSpace(VARIANT_BOOL* value) {
  if (value == nullptr) return E_POINTER;
  *value = m_preserveWhiteSpace ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT IXMLDOMDocument::setProperty(const _bstr_t& name, const _variant_t& value) {
  const CString& property = name.str();
  if (property == u"SelectionLanguage") {
    if (value.vt == VT_BSTR && value.ToString() == u"XPath") return S_OK;
    return Failure(E_FAIL, CString(u"The selection language is XPath"));
  }
  if (property == u"SelectionNamespaces") {
    if (value.vt != VT_BSTR) return Failure(E_INVALIDARG, CString(u"SelectionNamespaces takes a text"));
    std::vector<std::pair<std::string, std::string>> bindings;
    if (!ParseNamespaceList(U8(value.ToString()), bindings))
      return Failure(E_FAIL, CString(u"Malformed namespace declarations: ") + value.ToString());
    m_data->settings->namespaces = std::move(bindings);
    m_data->settings->namespacesText = value.ToString();
    ++m_data->settings->namespacesVersion;
    return S_OK;
  }
  return Failure(E_INVALIDARG, CString(u"Unknown document property: ") + property);
}

HRESULT IXMLDOMDocument::getProperty(const _bstr_t& name, VARIANT* value) {
  if (value == nullptr) return E_POINTER;
  const CString& property = name.str();
  if (property == u"SelectionLanguage") {
    *value = _variant_t(u"XPath");
    return S_OK;
  }
  if (property == u"SelectionNamespaces") {
    *value = _variant_t(m_data->settings->namespacesText);
    return S_OK;
  }
  return Failure(E_INVALIDARG, CString(u"Unknown document property: ") + property);
}

bool IXMLDOMDocument::load(const _variant_t& source) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  Check(load(source, &ok));
  return ok != VARIANT_FALSE;
}
bool IXMLDOMDocument::loadXML(const _bstr_t& text) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  Check(loadXML(text, &ok));
  return ok != VARIANT_FALSE;
}
IXMLDOMParseErrorPtr IXMLDOMDocument::GetparseError() { IXMLDOMParseErrorPtr p; Check(get_parseError(&p)); return p; }
IXMLDOMElementPtr IXMLDOMDocument::GetdocumentElement() {
  IXMLDOMElementPtr p;
  Check(get_documentElement(&p));
  return p;
}
_variant_t IXMLDOMDocument::getProperty(const _bstr_t& name) {
  _variant_t v;
  Check(getProperty(name, &v));
  return v;
}
