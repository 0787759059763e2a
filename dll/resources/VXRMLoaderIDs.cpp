// The loader's id sections (id_map, stock_id, context_table), the numbering
// of the resource tables and the constant table; the frame of the load is
// in VXRMLoader.cpp.
#include <string>

#include "base/TZLLogfile.h"
#include "base/VXXML.h"
#include "resources/VXRMLoader.h"

namespace {

bool LoaderIDsIsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// A resource number as the number parser reads it (decimal, or hexadecimal
// when the text holds "0x"; white space and a sign before it, anything after
// it ignored; an empty text is 0), except that a number beyond 32 bits fails
// instead of wrapping into another resource's number. Hexadecimal numbers
// give their 32 bits as they stand (0xFFFFFFFF is -1).
bool LoaderIDsNumber(const CString& text, LONG& value) {
  value = 0;
  if (text.IsEmpty()) return true;
  const bool hex = text.Find(u"0x") >= 0;
  const std::u16string& s = text.str();
  size_t pos = 0;
  while (pos < s.size() && LoaderIDsIsSpace(s[pos])) ++pos;
  const bool negative = pos < s.size() && s[pos] == u'-';
  if (pos < s.size() && (s[pos] == u'-' || s[pos] == u'+')) ++pos;
  if (hex && pos + 1 < s.size() && s[pos] == u'0' && (s[pos + 1] == u'x' || s[pos + 1] == u'X')) pos += 2;
  const unsigned long long limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  unsigned long long magnitude = 0;
  bool any = false;
  for (; pos < s.size(); ++pos) {
    const char16_t c = s[pos];
    int digit = -1;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    if (digit < 0) break;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<unsigned>(digit);
    if (magnitude > limit) return false;
    any = true;
  }
  if (!any) return false;
  const uint32_t bits = static_cast<uint32_t>(magnitude);
  value = static_cast<LONG>(negative ? 0u - bits : bits);
  return true;
}

// The section's base_id (the first one); false when it cannot be read. A
// section without one, or with one below 0, has no base (-1).
bool LoaderIDsBase(IXMLDOMElementPtr section, const VXRMLoader& loader, LONG& base) {
  base = -1;
  IXMLDOMElementPtr element(section->selectSingleNode(_bstr_t(u"base_id")));
  if (!element) return true;
  LONG value = 0;
  if (!LoaderIDsNumber(loader.ExpandText(VXXML::NodeTypedValue(element), false), value)) return false;
  base = value < 0 ? -1 : value;
  return true;
}

}  // namespace

bool VXRMLoader::ParseIDMap(IXMLDOMElementPtr section, VXRMIDMap* map, const CString& strSection, bool bStock) {
  CTZLogfileMethodTracker tracker(m_log, 1, u"VXRMLoader::ParseIDMap", __LINE__, kLogSource);
  auto fail = [&](const char16_t* format) {
    m_strError.Format(format, strSection.GetString());
    if (m_log) m_log->AddError(m_strError.GetString(), __LINE__, kLogSource);
    return false;
  };
  LONG counter = -1;
  if (!LoaderIDsBase(section, *this, counter)) return fail(u"Invalid basid in in <%s>");
  for (IXMLDOMElementPtr rid : SelectElements(section, u"rid")) {
    CString resid;
    if (!VXXML::HasAttribute(rid, u"resid", resid)) return fail(u"Missing resid in in <%s>");
    const CString id = ExpandText(resid, false);
    const CString text = ExpandText(VXXML::NodeTypedValue(rid), false);
    if (text.IsEmpty()) {
      if (counter < 0) return fail(u"Missing value and no base_id set in <%s>");
      // A counter of 0 asks for the map's next automatic number; a known id
      // still moves the counter on.
      map->AddID(id, counter, bStock, nullptr);
      counter = static_cast<LONG>(static_cast<ULONG>(counter) + 1u);
      continue;
    }
    LONG number = 0;
    if (!LoaderIDsNumber(text, number)) return fail(u"Invalid value in <%s>");
    if (number != 0) map->AddID(id, number, bStock, nullptr);
  }
  return true;
}

bool VXRMLoader::ParseTableIDs(IXMLDOMElementPtr table, VXRMIDMap* map) {
  CTZLogfileMethodTracker tracker(m_log, 1, u"VXRMLoader::ParseTableIDs", __LINE__, kLogSource);
  map->Clear();
  LONG base = -1;
  // An unreadable base is passed over without a message.
  if (LoaderIDsBase(table, *this, base) && base >= 0) map->SetBaseID(base < 1 ? 1 : base);
  for (IXMLDOMElementPtr element : SelectElements(table, u".//*[@resid]")) {
    CString resid, desc;
    if (!VXXML::HasAttribute(element, u"resid", resid)) continue;
    const CString id = ExpandText(resid, false);
    const bool described = VXXML::HasAttribute(element, u"desc", desc);
    VXRMIDMap::SME::EType type = VXRMIDMap::SME::eResourceID;
    const LONG global = m_globalIDs.MapStrID(id, &type);
    map->AddID(id, global, type == VXRMIDMap::SME::eStockID, described ? desc.GetString() : nullptr);
  }
  return true;
}

bool VXRMLoader::LoadConstTable(IXMLDOMElementPtr section, TextMap& constants) {
  CTZLogfileMethodTracker tracker(m_log, 1, u"VXRMLoader::LoadConstTable", __LINE__, kLogSource);
  constants.clear();
  for (IXMLDOMElementPtr element : SelectElements(section, u"const")) {
    CString name;
    const CString value = VXXML::NodeTypedValue(element);
    if (!VXXML::HasAttribute(element, u"name", name)) {
      m_strError.Format(u"Missing name for const_table entry '%s'", value.GetString());
      return false;
    }
    CString key;
    key.Format(u"%s%s%s", u"[[", name.GetString(), u"]]");
    constants.emplace(key, value);
  }
  return true;
}
