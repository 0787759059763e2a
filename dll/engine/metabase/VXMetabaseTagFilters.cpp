// Tag filters and composite tag references of the configuration, and the
// tag ids they stand for.
#include "base/TZLLogfile.h"
#include "base/VXRegExp.h"
#include "base/VXStringHelper.h"
#include "base/VXXML.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "xml/XmlDom.h"

namespace {

constexpr const char16_t* kTagFiltersSource = u"VXMetabaseTagFilters";

// The attribute's text, trimmed; empty when absent.
CString TagFiltersAttr(IXMLDOMElement* element, LPCWSTR name) {
  CString value;
  VXXML::HasAttribute(element, name, value);
  value.Trim();
  return value;
}

// An empty pattern passes, so a filter may leave out its group, tid or tag; only text that the
// expression class refuses fails.
bool TagFiltersCompiles(const CString& pattern) {
  VXRegExp expression;
  return pattern.IsEmpty() || expression.SetPattern(pattern, false) == VXRegExp::RePatternSet;
}

// Texts split at ";", each trimmed, empty ones dropped.
std::vector<CString> TagFiltersList(const CString& text) {
  std::vector<CString> parts;
  VXStringHelper::Split(text, u";", parts, true);
  std::erase_if(parts, [](const CString& part) { return part.IsEmpty(); });
  return parts;
}

}  // namespace

// Rebuilds the list from the element's direct children, in document order; with no element the
// list ends empty. A tag node becomes a pattern filter, a value node a text filter, and other
// names are passed over. A bad node costs only itself, so the nodes after it still load.
void VXMetabase::LoadTagFilters(IXMLDOMElement* element, std::vector<STagFilter>& filters) {
  filters.clear();
  if (!element) return;
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  for (IXMLDOMNodePtr child = element->GetfirstChild(); child; child = child->GetnextSibling()) {
    if (child->GetnodeType() != NODE_ELEMENT) continue;
    IXMLDOMElementPtr item;
    if (child->QueryInterface(&item) != S_OK || !item) continue;
    const CString name = item->GetnodeName();
    STagFilter filter;
    if (name == u"tag") {
      filter.group = TagFiltersAttr(item, u"group");
      filter.tid = TagFiltersAttr(item, u"tid");
      filter.tag = TagFiltersAttr(item, u"tag");
      filter.tagKey = TagFiltersAttr(item, u"tagkey");
      CString exclude;
      if (VXXML::HasAttribute(item, u"exclude", exclude)) {
        bool on = false;
        if (!VXXML::ParseBool(exclude, on)) {
          // An unreadable exclude= only warns; the filter is still kept, without the exclude flag.
          if (log) log->AddWarning(u"Invalid exclude= attribute in tagdata.", 0, __LINE__, kTagFiltersSource);
        } else if (on) {
          filter.flags |= STagFilter::eExclude;
        }
      }
      bool valid = true;
      // The loop goes on after a bad pattern, so each one gets its own warning; a single bad one
      // drops the whole filter.
      for (const CString* pattern : {&filter.group, &filter.tid, &filter.tag})
        if (!TagFiltersCompiles(*pattern)) {
          if (log) {
            CString text;
            text.Format(u"Invalid pattern in tagdata: %s", pattern->GetString());
            log->AddWarning(text, 0, __LINE__, kTagFiltersSource);
          }
          valid = false;
        }
      if (valid) filters.push_back(filter);
    } else if (name == u"value") {
      // The value is taken as it stands, not trimmed as the attributes are.
      filter.value = CString(item->Gettext());
      if (filter.value.IsEmpty()) continue;
      CString mode = TagFiltersAttr(item, u"type");
      mode.MakeUpper();
      filter.isValue = true;
      // Only MATCH, in whatever case, selects eMatch; a missing or unknown type falls to
      // eContains.
      filter.valueMode = mode == u"MATCH" ? STagFilter::eMatch : STagFilter::eContains;
      filters.push_back(filter);
    }
  }
}

// A key takes precedence over a group: with tagKey set the group is not looked at, even when the
// key is unknown. A value filter from LoadTagFilters has neither and adds nothing.
void VXMetabase::MapFiltersToTagOids(const std::vector<STagFilter>& filters, CBitVector& tags) {
  tags.Clear();
  for (const STagFilter& filter : filters) {
    if (!filter.tagKey.IsEmpty()) {
      if (const UINT oid = GetOid(filter.tagKey)) tags.Set(oid, 32);
      continue;
    }
    if (filter.group.IsEmpty()) continue;
    VXRegExp expression;
    if (expression.SetPattern(filter.group, false) != VXRegExp::RePatternSet) continue;
    for (const auto& [id, group] : m_groups)
      if (expression.Match(id) == VXRegExp::ReMatch)
        for (const auto& [key, tag] : group.tags.Entries()) tags.Set(tag->oid, 32);
  }
}

// Refills one of the two reference lists, refs[1] for second and refs[0] otherwise, and leaves the
// other alone. Keys are resolved through GetOid here, so the tags must be known before this runs.
void VXMetabase::LoadCompositeTagRef(bool second, IXMLDOMElement* element, SCompositeTag& composite) {
  std::vector<SCompositeTag::SRef>& refs = composite.refs[second ? 1 : 0];
  refs.clear();
  if (!element) return;
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  for (IXMLDOMNodePtr child = element->GetfirstChild(); child; child = child->GetnextSibling()) {
    IXMLDOMElementPtr item;
    if (child->GetnodeType() != NODE_ELEMENT || child->GetnodeName() != u"tag" || child->QueryInterface(&item) != S_OK)
      continue;
    const CString key = TagFiltersAttr(item, u"tagkey");
    const UINT oid = key.IsEmpty() ? 0 : GetOid(key);
    // An id of 0 stands for a missing key as well as an unknown tag, hence the one warning for
    // both.
    if (oid == 0) {
      if (log) {
        CString text;
        text.Format(u"Missing tagkey attribute or unknown tag ('%s') in Composite node", key.GetString());
        log->AddWarning(text, 0, __LINE__, kTagFiltersSource);
      }
      continue;
    }
    SCompositeTag::SRef ref;
    ref.oid = oid;
    CString classes = TagFiltersAttr(item, u"fileclass");
    // Classes are upper-cased before the split, while extensions keep the case they are written
    // in.
    classes.MakeUpper();
    ref.fileClasses = TagFiltersList(classes);
    ref.extensions = TagFiltersList(TagFiltersAttr(item, u"extension"));
    refs.push_back(std::move(ref));
    // Roles are bits joined by OR, since one tag can serve in both lists: id 50 named in the first
    // gets 1, and named in the second as well gets 1 | 2 = 3.
    m_compositeTagRoles[oid] |= second ? 2u : 1u;
  }
}

UINT VXMetabase::CompositeTagRole(UINT oid) const {
  const auto found = m_compositeTagRoles.find(oid);
  return found == m_compositeTagRoles.end() ? 0 : found->second;
}
