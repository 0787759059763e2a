#include "engine/metabase/VXMetabaseStruct.h"

#include "base/RKException.h"
#include "base/VXLI.h"
#include "base/VXXML.h"
#include "base/VXXMLWriter.h"
#include "engine/core/RKEngine5.h"
#include "xml/XmlDom.h"

namespace {

constexpr const char16_t* kStructEtNs = u"http://ns.exiftool.org/1.0/";
constexpr const char16_t* kStructRdfNs = u"http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr const char16_t* kStructRdfsNs = u"http://www.w3.org/2000/01/rdf-schema#";
constexpr const char16_t* kStructRegionsNs = u"http://ns.exiftool.org/XMP/XMP-mwg-rs/1.0/";

constexpr const char16_t* kStructSelectionNamespaces =
    u"xmlns:et='http://ns.exiftool.org/1.0/' "
    u"xmlns:ExifTool='http://ns.exiftool.org/ExifTool/1.0/' "
    u"xmlns:rdfs='http://www.w3.org/2000/01/rdf-schema#' "
    u"xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' "
    u"xmlns:XMP-x='http://ns.exiftool.org/XMP/XMP-x/1.0/' "
    u"xmlns:XMP-dc='http://ns.exiftool.org/XMP/XMP-dc/1.0/' "
    u"xmlns:XMP-xmp='http://ns.exiftool.org/XMP/XMP-xmp/1.0/' "
    u"xmlns:XMP-xmpMM='http://ns.exiftool.org/XMP/XMP-xmpMM/1.0/' "
    u"xmlns:XMP-aux='http://ns.exiftool.org/XMP/XMP-aux/1.0/' "
    u"xmlns:XMP-crs='http://ns.exiftool.org/XMP/XMP-crs/1.0/' "
    u"xmlns:XMP-exifEX='http://ns.exiftool.org/XMP/XMP-exifEX/1.0/' "
    u"xmlns:XMP-mwg-rs='http://ns.exiftool.org/XMP/XMP-mwg-rs/1.0/' "
    u"xmlns:XMP-lr='http://ns.exiftool.org/XMP/XMP-lr/1.0/' "
    u"xmlns:xmpRights='http://ns.adobe.com/xap/1.0/rights/'";

struct StructTextRow {
  int value;
  const char16_t* text;
};

constexpr StructTextRow kStructUnits[] = {{1, u"pixel"}, {2, u"mm"},   {3, u"cm"},
                                          {4, u"inch"},  {5, u"pica"}, {6, u"point"}};
constexpr StructTextRow kStructTypes[] = {{1, u"Face"}, {2, u"Pet"}, {4, u"Focus"}, {8, u"Barcode"}};
constexpr StructTextRow kStructFocusUsages[] = {
    {1, u"Evaluated, Used"},     {2, u"Evaluated, Not Used"}, {3, u"Not Evaluated, Not Used"},
    {1, u"EvaluatedUsed"},       {2, u"EvaluatedNotUsed"},    {3, u"NotEvaluatedNotUsed"},
};

template <size_t N>
int StructTextToValue(const StructTextRow (&table)[N], const CString& text, int notFound) {
  for (const StructTextRow& row : table)
    if (text.CompareNoCase(row.text) == 0) return row.value;
  return notFound;
}

template <size_t N>
CString StructValueToText(const StructTextRow (&table)[N], int value, const char16_t* notFound) {
  for (const StructTextRow& row : table)
    if (row.value == value) return row.text;
  return notFound;
}

IXMLDOMElementPtr StructElement(const IXMLDOMNodePtr& node) {
  IXMLDOMElementPtr element;
  if (node) node->QueryInterface(&element);
  return element;
}

IXMLDOMElementPtr StructChild(const IXMLDOMNodePtr& parent, const char16_t* path) {
  return StructElement(parent->selectSingleNode(_bstr_t(path)));
}

double StructNumber(const IXMLDOMElementPtr& element) {
  double value = 0;
  VXXML::ParseDouble(VXXML::NodeTypedValue(element), value);
  return value;
}

bool StructHasElementChild(const IXMLDOMElementPtr& element) {
  IXMLDOMNodeListPtr children = element->GetchildNodes();
  for (LONG i = 0, n = children ? children->Getlength() : 0; i < n; ++i) {
    IXMLDOMNodePtr child = children->Getitem(i);
    if (child && child->GetnodeType() == NODE_ELEMENT) return true;
  }
  return false;
}

// The kept XML of an extensions element: the element as read, unless it is
// the form written here (the kept XML as its escaped text), which gives it back.
CString StructKeptExtensions(const IXMLDOMElementPtr& element) {
  if (!StructHasElementChild(element)) {
    const CString text = VXXML::NodeTypedValue(element);
    if (text.Left(1) == u"<") return text;
  }
  return CString(element->Getxml());
}

// The same for see-also, whose written form carries the kept XML in rdf:resource.
CString StructKeptSeeAlso(const IXMLDOMElementPtr& element) {
  if (!StructHasElementChild(element)) {
    CString resource;
    if (VXXML::HasAttribute(element, u"rdf:resource", resource) && resource.Left(1) == u"<") return resource;
  }
  return CString(element->Getxml());
}

// A text that starts with a number (after blanks).
bool StructIsNumber(CString text) {
  text.Trim();
  if (text.IsEmpty()) return false;
  int i = (text[0] == u'+' || text[0] == u'-') ? 1 : 0;
  if (i < text.GetLength() && text[i] == u'.') ++i;
  return i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9';
}

CString StructNumberText(double value) { return VXLI::Format(u"%f", value); }

// A "|" before ",", "]", "|" and "}", and before a leading blank, "[" or "{".
CString StructEscape(const CString& value) {
  CString out;
  const int n = value.GetLength();
  for (int i = 0; i < n; ++i) {
    const char16_t c = value[i];
    const bool always = c == u',' || c == u']' || c == u'|' || c == u'}';
    const bool leading =
        i == 0 && (c == u'\t' || c == u'\n' || c == u'\r' || c == u' ' || c == u'[' || c == u'{');
    if (always || leading) out += u'|';
    out += c;
  }
  return out;
}

void StructLogCurrent(VXMetabase* metabase, int line) {
  CRKEngine5* engine = metabase ? metabase->Engine() : nullptr;
  if (engine) engine->Log()->AddCurrentException(line, RK_SOURCE_FILE);
}

}  // namespace

VXMetabaseStruct::~VXMetabaseStruct() = default;

VXMBSRegionInfo::VXMBSRegionInfo(VXMetabase* metabase) : VXMetabaseStruct(metabase) {}

VXMBSRegionInfo::~VXMBSRegionInfo() = default;

void VXMBSRegionInfo::Clear() {
  m_dimensions = SDimension();
  m_regions.clear();
}

UINT VXMBSRegionInfo::RegionInfoTag() const {
  return m_metabase ? m_metabase->GetTagOid(static_cast<VXMetabase::ETagCacheID>(kRegionInfoSlot)) : 0;
}

VXMetabaseStruct::SDimension::EUnit VXMBSRegionInfo::MapUnit(const CString& text) {
  return static_cast<SDimension::EUnit>(StructTextToValue(kStructUnits, text, 0));
}
CString VXMBSRegionInfo::MapUnit(SDimension::EUnit unit) { return StructValueToText(kStructUnits, unit, u"pixel"); }
VXMBSRegionInfo::ERegionType VXMBSRegionInfo::MapType(const CString& text) {
  return static_cast<ERegionType>(StructTextToValue(kStructTypes, text, 0));
}
CString VXMBSRegionInfo::MapType(ERegionType type) { return StructValueToText(kStructTypes, type, u"Face"); }
VXMBSRegionInfo::EFocusUsage VXMBSRegionInfo::MapFocusUsage(const CString& text) {
  return static_cast<EFocusUsage>(StructTextToValue(kStructFocusUsages, text, 3));
}
CString VXMBSRegionInfo::MapFocusUsage(EFocusUsage usage) {
  return StructValueToText(kStructFocusUsages, usage, u"NotEvaluatedNotUsed");
}

bool VXMBSRegionInfo::Load(const VXMetabase::CTagValues& values) {
  const UINT tag = RegionInfoTag();
  VXLangString text;
  if (tag == 0 || !values.GetStr(tag, text, false)) return false;
  return LoadXML(text.Value());
}

bool VXMBSRegionInfo::Delete(VXMetabase::CTagValues& values, ERegionType /*type*/) {
  const UINT tag = RegionInfoTag();
  if (tag != 0) values.DeleteValues(tag, false, nullptr);
  return true;
}

bool VXMBSRegionInfo::Store(VXMetabase::CTagValues& values) {
  Delete(values, typeNone);
  const UINT tag = RegionInfoTag();
  if (m_regions.empty()) {
    values.DeleteValues(tag, false, nullptr);
    return true;
  }
  m_dimensions.unit = SDimension::unitPixel;
  VXMetabase::STagValue value(tag);
  value.flags = VXMetabase::eValueUpdate;
  CString xml;
  if (!StoreXML(xml)) return false;
  value.value = VXLangString(CString(), xml.GetString());
  values.SetValue(tag, {value}, VXMetabase::eValueDontChange, false, false);
  return true;
}

bool VXMBSRegionInfo::LoadXML(const CString& xml) {
  try {
    Clear();
    IXMLDOMDocumentPtr document;
    if (FAILED(IXMLDOMDocument::CreateInstance(&document)) || !document) return false;
    document->Putasync(false);
    document->PutvalidateOnParse(true);
    document->PutresolveExternals(false);
    if (!document->loadXML(_bstr_t(xml.GetString()))) return false;
    document->setProperty(_bstr_t(u"SelectionLanguage"), _variant_t(u"XPath"));
    document->setProperty(_bstr_t(u"SelectionNamespaces"), _variant_t(kStructSelectionNamespaces));

    IXMLDOMNodePtr root = document;
    if (IXMLDOMElementPtr applied = StructChild(root, u"et:prt/XMP-mwg-rs:AppliedToDimensions")) {
      IXMLDOMElementPtr h = StructChild(applied, u"XMP-mwg-rs:H");
      if (!h) return false;
      m_dimensions.H = StructNumber(h);
      if (IXMLDOMElementPtr w = StructChild(applied, u"XMP-mwg-rs:W")) m_dimensions.W = StructNumber(w);
      if (IXMLDOMElementPtr unit = StructChild(applied, u"XMP-mwg-rs:Unit"))
        m_dimensions.unit = MapUnit(VXXML::NodeTypedValue(unit));
    }

    IXMLDOMNodeListPtr items;
    if (FAILED(document->selectNodes(_bstr_t(u"et:prt/XMP-mwg-rs:RegionList/rdf:Bag/rdf:li"), &items)) || !items)
      return false;
    for (LONG i = 0, n = items->Getlength(); i < n; ++i) {
      IXMLDOMNodePtr item = items->Getitem(i);
      SRegion region;
      IXMLDOMElementPtr area = StructChild(item, u"XMP-mwg-rs:Area");
      if (!area) return false;
      double* fields[] = {&region.X, &region.Y, &region.W, &region.H};
      const char16_t* names[] = {u"XMP-mwg-rs:X", u"XMP-mwg-rs:Y", u"XMP-mwg-rs:W", u"XMP-mwg-rs:H"};
      for (int k = 0; k < 4; ++k) {
        IXMLDOMElementPtr field = StructChild(area, names[k]);
        if (!field) return false;
        *fields[k] = StructNumber(field);
      }
      if (IXMLDOMElementPtr e = StructChild(item, u"XMP-mwg-rs:Name")) region.name = VXXML::NodeTypedValue(e);
      if (IXMLDOMElementPtr e = StructChild(item, u"XMP-mwg-rs:Description"))
        region.description = VXXML::NodeTypedValue(e);
      if (IXMLDOMElementPtr e = StructChild(item, u"XMP-mwg-rs:BarCodeValue"))
        region.barCodeValue = VXXML::NodeTypedValue(e);
      if (IXMLDOMElementPtr e = StructChild(item, u"XMP-mwg-rs:Rotation")) {
        if (StructIsNumber(VXXML::NodeTypedValue(e))) region.rotation = kRotationSet;
      }
      if (IXMLDOMElementPtr e = StructChild(item, u"XMP-mwg-rs:Type")) region.type = MapType(VXXML::NodeTypedValue(e));
      if (IXMLDOMElementPtr e = StructChild(item, u"XMP-mwg-rs:FocusUsage"))
        region.focusUsage = MapFocusUsage(VXXML::NodeTypedValue(e));
      if (IXMLDOMElementPtr e = StructChild(item, u"XMP-mwg-rs:Extensions")) region.extensions = StructKeptExtensions(e);
      if (IXMLDOMElementPtr e = StructChild(item, u"rdfs:seeAlso")) region.seeAlso = StructKeptSeeAlso(e);
      m_regions.push_back(region);
    }
    return true;
  } catch (...) {
    StructLogCurrent(m_metabase, __LINE__);
    return false;
  }
}

bool VXMBSRegionInfo::StoreXML(CString& xml) const {
  try {
    xml.Empty();
    VXXMLWriter writer;
    if (!writer.CreateFileW(nullptr, false, false)) return false;
    CString attributes;
    attributes.Format(u"xmlns:et=\"%s\" xmlns:rdf=\"%s\" rdf:parseType=\"Resource\"", kStructEtNs, kStructRdfNs);
    writer.NodeOpen(u"et:prt", attributes.GetString());
    CString resource;
    resource.Format(u"xmlns:XMP-mwg-rs=\"%s\" rdf:parseType=\"Resource\"", kStructRegionsNs);
    writer.NodeOpen(u"XMP-mwg-rs:AppliedToDimensions", resource.GetString());
    writer.NodeWrite(u"XMP-mwg-rs:H", m_dimensions.H);
    writer.NodeWrite(u"XMP-mwg-rs:W", m_dimensions.W);
    writer.NodeWrite(u"XMP-mwg-rs:Unit", MapUnit(m_dimensions.unit).GetString());
    writer.NodeClose();
    CString list;
    list.Format(u"xmlns:XMP-mwg-rs=\"%s\"", kStructRegionsNs);
    writer.NodeOpen(u"XMP-mwg-rs:RegionList", list.GetString());
    writer.NodeOpen(u"rdf:Bag");
    for (const SRegion& region : m_regions) {
      writer.NodeOpen(u"rdf:li", u"rdf:parseType=\"Resource\"");
      writer.NodeOpen(u"XMP-mwg-rs:Area", u"rdf:parseType=\"Resource\"");
      writer.NodeWrite(u"XMP-mwg-rs:Unit", u"normalized");
      writer.NodeWrite(u"XMP-mwg-rs:H", region.H);
      writer.NodeWrite(u"XMP-mwg-rs:W", region.W);
      writer.NodeWrite(u"XMP-mwg-rs:X", region.X);
      writer.NodeWrite(u"XMP-mwg-rs:Y", region.Y);
      writer.NodeClose();
      writer.NodeWrite(u"XMP-mwg-rs:Type", MapType(region.type).GetString());
      if (!region.name.IsEmpty()) writer.NodeWrite(u"XMP-mwg-rs:Name", region.name.GetString());
      if (!region.description.IsEmpty()) writer.NodeWrite(u"XMP-mwg-rs:Description", region.description.GetString());
      if (region.type == typeFocus)
        writer.NodeWrite(u"XMP-mwg-rs:FocusUsage", MapFocusUsage(region.focusUsage).GetString());
      if (region.type == typeBarcode) writer.NodeWrite(u"XMP-mwg-rs:BarCodeValue", region.barCodeValue.GetString());
      if (!region.extensions.IsEmpty()) writer.NodeWrite(u"XMP-mwg-rs:Extensions", region.extensions.GetString());
      if (!region.seeAlso.IsEmpty()) {
        CString seeAlso;
        seeAlso.Format(u"xmlns:rdfs=\"%s\" rdf:resource=\"%s\"", kStructRdfsNs,
                       VXXML::EscapeString(region.seeAlso).GetString());
        writer.NodeOpen(u"rdfs:seeAlso", seeAlso.GetString());
        writer.NodeClose();
      }
      writer.NodeClose();
    }
    writer.NodeClose();
    writer.NodeClose();
    writer.NodeClose();
    return writer.GetDocumentString(xml) && !writer.HadError();
  } catch (...) {
    StructLogCurrent(m_metabase, __LINE__);
    return false;
  }
}

bool VXMBSRegionInfo::Serialize(CString& text) const {
  try {
    text = u"{";
    text += u"AppliedToDimensions = {W=" + StructNumberText(m_dimensions.W) + u",H=" +
            StructNumberText(m_dimensions.H) + u",Unit=" + MapUnit(m_dimensions.unit) + u"}";
    if (m_regions.empty()) {
      text += u"}";
      return true;
    }
    text += u",RegionList=[";
    bool first = true;
    for (const SRegion& region : m_regions) {
      if (!first) text += u",";
      first = false;
      text += u"{Area = {W=" + StructNumberText(region.W) + u",H=" + StructNumberText(region.H) + u",X=" +
              StructNumberText(region.X) + u",Y=" + StructNumberText(region.Y) + u",Unit=normalized}";
      text += u",Type=" + StructEscape(MapType(region.type));
      if (!region.name.IsEmpty()) text += u",Name=" + StructEscape(region.name);
      if (!region.description.IsEmpty()) text += u",Description=" + StructEscape(region.description);
      if (region.type == typeFocus) text += u",FocusUsage=" + StructEscape(MapFocusUsage(region.focusUsage));
      if (region.type == typeBarcode) text += u",BarcodeValue=" + StructEscape(region.barCodeValue);
      if (!region.extensions.IsEmpty()) text += u",Extensions={" + StructEscape(region.extensions) + u"}";
      if (!region.seeAlso.IsEmpty()) text += u",SeeAlso=" + StructEscape(region.seeAlso);
      text += u"}";
    }
    text += u"]}";
    return true;
  } catch (...) {
    StructLogCurrent(m_metabase, __LINE__);
    return false;
  }
}
