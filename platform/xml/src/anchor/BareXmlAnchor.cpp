#include "xml/BareXmlAnchor.h"

#include <fstream>
#include <iterator>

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

size_t BareAnchorRead(xmlNodePtr node) {
  size_t bytes = 0;
  for (xmlNodePtr child = node; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) {
      bytes += xmlStrlen(child->name);
      for (xmlAttrPtr a = child->properties; a != nullptr; a = a->next)
        if (a->children && a->children->content) bytes += xmlStrlen(a->children->content);
      bytes += BareAnchorRead(child->children);
    } else if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content) {
      bytes += xmlStrlen(child->content);
    }
  }
  return bytes;
}

}  // namespace

size_t BareParseFileReadingAll(const std::string& path) {
  // The bytes are read here, as the layer reads them: a process whose layer
  // has refused external resources has no entity loader left to open the file.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
  if (doc == nullptr) return 0;
  const size_t read = BareAnchorRead(xmlDocGetRootElement(doc));
  xmlFreeDoc(doc);
  return read;
}

size_t BareParseFile(const std::string& path) {
  xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
  if (doc == nullptr) return 0;
  const size_t count = BareAnchorCount(xmlDocGetRootElement(doc));
  xmlFreeDoc(doc);
  return count;
}

}  // namespace plat::xml
