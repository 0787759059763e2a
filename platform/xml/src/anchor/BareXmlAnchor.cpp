#include "xml/BareXmlAnchor.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace plat::xml {

namespace {

size_t BareAnchorCount(xmlNodePtr node) {
  size_t count = 0;
  for (xmlNodePtr child = node; child != nullptr; child = child->next)
    if (child->type == XML_ELEMENT_NODE) count += 1 + BareAnchorCount(child->children);
  return count;
}

}  // namespace

size_t BareParseFile(const std::string& path) {
  xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
  if (doc == nullptr) return 0;
  const size_t count = BareAnchorCount(xmlDocGetRootElement(doc));
  xmlFreeDoc(doc);
  return count;
}

}  // namespace plat::xml
