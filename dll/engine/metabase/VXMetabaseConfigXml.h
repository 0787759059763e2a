#pragma once
// Element selection shared by the readers of the configuration file's sections.
#include <vector>

#include "base/VXLangString.h"
#include "base/VXXML.h"
#include "xml/XmlDom.h"

namespace metabaseconfig {

// The elements the constant path selects below the node, in document order.
inline std::vector<IXMLDOMElementPtr> SelectElements(IXMLDOMNode* node, LPCWSTR path) {
  std::vector<IXMLDOMElementPtr> elements;
  IXMLDOMNodeListPtr list = node->selectNodes(_bstr_t(path));
  if (!list) return elements;
  const LONG count = list->Getlength();
  for (LONG i = 0; i < count; ++i) {
    IXMLDOMElementPtr element;
    IXMLDOMNodePtr item = list->Getitem(i);
    if (item && item->QueryInterface(&element) == S_OK && element) elements.push_back(element);
  }
  return elements;
}

// The first selected element; null when none.
inline IXMLDOMElementPtr SelectElement(IXMLDOMNode* node, LPCWSTR path) {
  std::vector<IXMLDOMElementPtr> elements = SelectElements(node, path);
  return elements.empty() ? IXMLDOMElementPtr() : elements.front();
}

// (lang, text) of each selected element that has a lang attribute.
inline std::vector<VXLangString> LangTexts(IXMLDOMNode* node, LPCWSTR path) {
  std::vector<VXLangString> texts;
  for (const IXMLDOMElementPtr& element : SelectElements(node, path)) {
    CString lang;
    if (VXXML::HasAttribute(element, u"lang", lang)) texts.emplace_back(lang, CString(element->Gettext()));
  }
  return texts;
}

}  // namespace metabaseconfig
