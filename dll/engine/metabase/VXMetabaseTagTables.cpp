// The table/tag grammar shared by the tool's tag list (source 1) and the
// configuration's tagdef section (source 2): reading groups and tags,
// merging them into the store's groups and storing them, and the lists
// and maps of the program's own tags.
#include <algorithm>
#include <map>

#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "base/VXStringHelper.h"
#include "base/VXXML.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "win32/Crt.h"
#include "win32/ScopeExit.h"
#include "win32/SystemTime.h"
#include "xml/XmlDom.h"

namespace {

// Reads table and tag elements from XML, merges them into m_groups and writes them through
// StoreGroup and StoreTag. Parse handles the tool's list in one transaction and puts the groups
// back when it fails; LoadTagDef handles the configuration and fills the own-tag list and its two
// maps. Both go through LoadTable and LoadTag, which keep the oid of a known group or tag, so data
// stored under that oid stays attached. Composite sources and alias targets are looked up while
// reading, so the tables they name must be loaded first. UpdateTagMap derives m_tags from the
// groups.
constexpr const char16_t* kTagTablesSource = u"VXMetabaseTagTables";

// The attribute's text; false (and an empty text) when it is absent.
bool TagTablesAttr(IXMLDOMElement* element, LPCWSTR name, CString& value) {
  // Emptied first because callers reuse one variable for several attributes and would otherwise
  // see the previous text.
  value.Empty();
  _variant_t attribute;
  // An attribute that is present but empty still gives true.
  if (element->getAttribute(_bstr_t(name), &attribute) != S_OK || attribute.vt == VT_NULL) return false;
  value = static_cast<CString>(attribute);
  return true;
}

// The optional flag lets a caller tell an attribute written as empty from one that is absent,
// since both give an empty text.
CString TagTablesTrimmedAttr(IXMLDOMElement* element, LPCWSTR name, bool* present = nullptr) {
  CString value;
  const bool found = TagTablesAttr(element, name, value);
  if (present) *present = found;
  value.Trim();
  return value;
}

// The child elements of that name, in document order.
std::vector<IXMLDOMElementPtr> TagTablesChildren(IXMLDOMNode* node, LPCWSTR name) {
  // Walks the direct children only; elements of that name nested deeper are not found.
  std::vector<IXMLDOMElementPtr> children;
  for (IXMLDOMNodePtr child = node->GetfirstChild(); child; child = child->GetnextSibling()) {
    if (child->GetnodeType() != NODE_ELEMENT || child->GetnodeName() != name) continue;
    IXMLDOMElementPtr element;
    if (child->QueryInterface(&element) == S_OK && element) children.push_back(element);
  }
  return children;
}

IXMLDOMElementPtr TagTablesFirstChild(IXMLDOMNode* node, LPCWSTR name) {
  for (IXMLDOMNodePtr child = node->GetfirstChild(); child; child = child->GetnextSibling()) {
    if (child->GetnodeType() != NODE_ELEMENT || child->GetnodeName() != name) continue;
    IXMLDOMElementPtr element;
    if (child->QueryInterface(&element) == S_OK) return element;
  }
  return IXMLDOMElementPtr();
}

// Gives the form in which LoadTag looks up, adds and removes keys of the group's tagsUC index.
CString TagTablesUpper(const CString& text) {
  CString upper = text;
  upper.MakeUpper();
  return upper;
}

CString TagTablesText(IXMLDOMNode* node) {
  CString text = node->Gettext();
  text.Trim();
  return text;
}

// The first child of that name parsed as a bool; false when absent or unparsable.
bool TagTablesChildBool(IXMLDOMNode* node, LPCWSTR name, bool& value) {
  // Callers look at the value only after true, so an absent element can leave a flag as it was
  // instead of counting as false.
  IXMLDOMElementPtr child = TagTablesFirstChild(node, name);
  return child && VXXML::ParseBool(TagTablesText(child), value);
}

// Days since 30 December 1899, the form md_system keeps dates in.
double TagTablesOleDate(const COleDateTime& date) { return date.m_dt; }

}  // namespace

// The whole trimmed, upper-cased text has to be a keyword: " int16u " gives eUnsigned, while
// "int16u[2]" is unknown and gives eUndefined.
VXMetabase::STag::EType VXMetabase::ParseType(const CString& text) {
  static const std::map<CString, STag::EType> kTypes = [] {
    std::map<CString, STag::EType> types;
    const auto add = [&](STag::EType type, std::initializer_list<const char16_t*> keywords) {
      for (const char16_t* keyword : keywords) types.emplace(keyword, type);
    };
    add(STag::eUndefined, {u"?", u"UNDEF", u"UNKNOWN", u"NULL"});
    add(STag::eBinary, {u"BINARY"});
    add(STag::eString, {u"STRING"});
    add(STag::eBool, {u"BOOL", u"BOOLEAN"});
    add(STag::eInteger, {u"INTEGER", u"INT8", u"INT8S", u"INT16", u"INT16S", u"INT32", u"INT", u"INT32S", u"INT32SDATA",
                         u"INT64", u"INT64S", u"INT64SDATA"});
    add(STag::eUnsigned, {u"INT8U", u"INT16U", u"IN16U", u"INT32U", u"INT32UDATA", u"INT64U", u"INT64UDATA"});
    add(STag::eDigits, {u"DIGITS"});
    add(STag::eReal, {u"FLOAT", u"FLOATU", u"FLOATS", u"REAL", u"REALS", u"REALU", u"DOUBLE", u"DOUBLEU", u"DOUBLES"});
    add(STag::eRational,
        {u"RATIONAL", u"RATIONAL32", u"RATIONAL32U", u"RATIONAL32S", u"RATIONAL64", u"RATIONAL64U", u"RATIONAL64S"});
    add(STag::eDate, {u"DATE"});
    add(STag::eTime, {u"TIME"});
    add(STag::eDateTime, {u"DATETIME"});
    add(STag::eLangAlt, {u"LANG-ALT"});
    return types;
  }();
  CString keyword = text;
  keyword.Trim();
  keyword.MakeUpper();
  const auto found = kTypes.find(keyword);
  return found == kTypes.end() ? STag::eUndefined : found->second;
}

// Adds bits to those the caller already has and skips unknown words. BAG, SEQ and ALT include the
// LIST bit 0x2, so "Avoid,Bag" adds 0x10 and 0x802, together 0x812.
void VXMetabase::ParseFlags(const CString& text, UINT& flags) {
  static const std::map<CString, UINT> kFlags = {
      {u"AVOID", 0x10},     {u"BINARY", 0x8},      {u"DROP", 0x20},    {u"LIST", 0x2},        {u"MAKERNOTES", 0x40},
      {u"MANDATORY", 0x80}, {u"PERMANENT", 0x100}, {u"UNSAFE", 0x200}, {u"PROTECTED", 0x400}, {u"BAG", 0x802},
      {u"SEQ", 0x1002},     {u"ALT", 0x2002},      {u"1", 0x2}};
  std::vector<CString> tokens;
  VXStringHelper::Tokenize(text, tokens, u',', 0, false, false);
  for (CString token : tokens) {
    token.Trim();
    token.MakeUpper();
    const auto found = kFlags.find(token);
    if (found != kFlags.end()) flags |= found->second;
  }
  // A tag that is unsafe to write is never offered for writing.
  if (flags & 0x200) flags &= ~0x1u;
}

// ---- own-tag data

void VXMetabase::ParseOrvidaTagData(const std::shared_ptr<STag>& tag, IXMLDOMElement* element, bool store) {
  // The group id has to be set before the call; LoadTag does so just ahead of it. Without one
  // nothing is read.
  if (!tag || !element || tag->groupId.IsEmpty()) return;
  bool on = false;
  if (TagTablesChildBool(element, u"multilang", on)) tag->flags = on ? (tag->flags | 0x8000) : (tag->flags & ~0x8000u);
  if (IXMLDOMElementPtr datatype = TagTablesFirstChild(element, u"datatype"))
    tag->dtype = ParseType(TagTablesText(datatype));
  // The element is the reverse of the flag: readonly true clears the writable bit 0x1, false sets
  // it, and an absent element keeps what the attributes gave.
  if (TagTablesChildBool(element, u"readonly", on)) tag->flags = on ? (tag->flags & ~0x1u) : (tag->flags | 0x1);
  static constexpr std::pair<const char16_t*, UINT> kBits[] = {
      {u"unsafewb", 0x10000},         {u"keyword_mapped", 0x20000},  {u"warn_unsafe", 0x40000},
      {u"resource", 0x800000},        {u"xml_data", 0x1000000},      {u"json_data", 0x2000000},
      {u"xmp_mapped_iptc", 0x100000}, {u"xmp_mapped_exif", 0x80000}, {u"xmp_mapped_gps", 0x200000},
      {u"xmp_mapped_pdf", 0x400000}};
  for (const auto& [name, bit] : kBits) {
    // Unlike multilang and readonly, these bits do not survive an absent element: each is cleared
    // first and set again only by an explicit true.
    tag->flags &= ~bit;
    if (TagTablesChildBool(element, name, on) && on) tag->flags |= bit;
  }
  // The default, which also stands when the "tag" attribute is missing or unknown. For example
  // "ID3" is lowered to "id3" and gives 2.
  tag->category = 1;
  if (tag->tclass != 0) {
    static const std::map<CString, UINT> kCategories = {{u"image", 1}, {u"orvida", 0}, {u"id3", 2},
                                                        {u"pdf", 3},   {u"office", 4}, {u"video", 5}};
    CString category = TagTablesTrimmedAttr(element, u"tag");
    category.MakeLower();
    const auto found = kCategories.find(category);
    if (found != kCategories.end()) tag->category = found->second;
  }
  switch (tag->tclass) {
    case eClassAlias:
      if (IXMLDOMElementPtr mapto = TagTablesFirstChild(element, u"mapto")) {
        // An alias takes both type fields from its target, overriding a datatype element read
        // above. When the target is not found, the alias keeps what it has.
        if (const std::shared_ptr<STag> target = FindTagByKey(TagTablesText(mapto))) {
          tag->aliasOid = target->oid;
          tag->dtype = target->dtype;
          tag->ntype = target->ntype;
        }
      }
      break;
    case eClassFunction:
      if (IXMLDOMElementPtr function = TagTablesFirstChild(element, u"function"))
        tag->functionText = TagTablesText(function);
      break;
    case eClassComposite:
      // The sources are kept as oids in document order; one that cannot be found is left out
      // without failing the tag.
      for (const IXMLDOMElementPtr& source : TagTablesChildren(element, u"source"))
        if (const std::shared_ptr<STag> found = FindTagByKey(TagTablesText(source)))
          tag->compositeSources.push_back(found->oid);
      break;
    default:
      break;
  }
  // An alias has no row of its own, so it is not stored here. LoadTag passes false because it
  // first has to find out which oid the tag takes over.
  if (store && tag->tclass != eClassAlias) {
    const auto group = m_groups.find(tag->groupId);
    if (group != m_groups.end()) StoreTag(group->second.oid, *tag);
  }
}

// The tag of a key "group\id\tag\index" (index 0 when left out), found in
// its group without regard to case; null when there is none.
std::shared_ptr<VXMetabase::STag> VXMetabase::FindTagByKey(const CString& key) {
  // The text before the first backslash names the group. A key without a backslash, or with
  // nothing before it, cannot be resolved.
  const int slash = key.Find(u'\\');
  if (slash <= 0) return nullptr;
  const auto group = m_groups.find(key.Left(slash));
  if (group == m_groups.end()) return nullptr;
  const auto found = group->second.FindTag(key);
  // The full key is tried first, so an index that was written out wins; only then is index 0
  // appended.
  if (found != group->second.tagsUC.end()) return found->second;
  // A key written without its index means index 0.
  const auto withIndex = group->second.FindTag(key + u"\\0");
  return withIndex != group->second.tagsUC.end() ? withIndex->second : nullptr;
}

// ---- tables and tags

bool VXMetabase::LoadTable(IXMLDOMElement* element, STagGroup::ESource source) {
  // Merges one table into the store: its group first, since the tags need the group's oid, then
  // its tags. False means the group or one of its tags failed, and the remaining tags are not
  // read.
  bool hasName = false;
  const CString name = TagTablesTrimmedAttr(element, u"name", &hasName);
  if (!hasName) {
    m_engine->Log()->AddError(u"Missing name attribtue in table.", __LINE__, kTagTablesSource);
    return false;
  }
  STagGroup read;
  read.src = source;
  read.id = name;
  // A known group lends its values to the new reading, so what the element leaves out is kept. Its
  // source is kept too: a configuration table that extends a group of the tool does not take it
  // over.
  const auto existing = m_groups.find(name);
  if (existing != m_groups.end()) {
    read.oid = existing->second.oid;
    read.src = existing->second.src;
    read.names = existing->second.names;
    read.etgNames = existing->second.etgNames;
  }
  // Makes the indexes 0 to 2 valid for a new group as well. Families are replaced one by one: with
  // "A", "B", "C" stored and only g1="X" given, the result is "A", "X", "C".
  read.etgNames.resize(3);
  static constexpr const char16_t* kFamilies[] = {u"g0", u"g1", u"g2"};
  for (int i = 0; i < 3; ++i) {
    bool present = false;
    const CString family = TagTablesTrimmedAttr(element, kFamilies[i], &present);
    if (present) read.etgNames[i] = family;
  }
  std::vector<VXLangString> names;
  for (const IXMLDOMElementPtr& desc : TagTablesChildren(element, u"desc")) {
    bool hasLang = false;
    CString lang = TagTablesTrimmedAttr(desc, u"lang", &hasLang);
    // A description without a language counts as English here, whereas LoadTag skips such a
    // description.
    names.emplace_back(hasLang ? lang : CString(u"en"), TagTablesText(desc));
  }
  // Any description replaces the whole list of names; a table without one keeps the stored names.
  if (!names.empty()) read.names = std::move(names);

  const bool writable = !m_engine->IsReadOnly();
  STagGroup* group = nullptr;
  if (existing == m_groups.end()) {
    // A new group needs a row to get its oid, so a read-only store cannot take it. A known group
    // is still updated in memory.
    if (!writable) return false;
    // Comes before the entry in m_groups, because StoreGroup sets the oid that the copied entry
    // must carry.
    if (!StoreGroup(read)) {
      m_engine->Log()->AddError(u"Failed to store group.", __LINE__, kTagTablesSource);
      return false;
    }
    group = &m_groups.emplace(name, read).first->second;
  } else {
    // The fields are assigned one by one so that the tags already in the group stay; the local
    // reading has none.
    group = &existing->second;
    group->oid = read.oid;
    group->src = read.src;
    group->names = read.names;
    group->etgNames = read.etgNames;
    if (writable && !StoreGroup(*group)) return false;
  }

  // The index is built here, by the filler, so that lookups never rebuild it.
  const auto indexAtEnd = plat::MakeScopeExit([group] { group->MakeTagsUC(); });
  for (const IXMLDOMElementPtr& tag : TagTablesChildren(element, u"tag"))
    if (!LoadTag(tag, *group)) return false;

  // Has to follow the loop above, which enters the declared tags in m_ownTagList; run earlier, it
  // would take them for undeclared. The index is rebuilt after this step, when the function is
  // left.
  if (source == STagGroup::eSourceConfig && m_configChanged && writable) DeleteUndeclaredOwnTags(*group);
  return true;
}

// Own tags (classes 2 to 4) of the group that the configuration no longer
// declares. The tool's tags of the same group, and the plain tags the
// table declares, hold values of files and stay.
void VXMetabase::DeleteUndeclaredOwnTags(const STagGroup& group) {
  // Collects own tags of other groups read so far too, which does no harm because the query below
  // is limited to this group. Aliases have no row to protect.
  std::vector<UINT> declared;
  for (const std::shared_ptr<STag>& own : m_ownTagList)
    if (own->tclass != eClassAlias) declared.push_back(own->oid);
  std::vector<UINT> stored;
  CRKSQLite::CStatement statement(m_db);
  if (statement.Prepare(u"SELECT oid FROM md_tag WHERE group_oid = ?1 AND class BETWEEN 2 AND 4") != 0) return;
  statement.BindInt(1, group.oid);
  statement.ExecuteAndFetch(stored);
  for (UINT oid : stored)
    if (std::find(declared.begin(), declared.end(), oid) == declared.end()) {
      // A tag whose row could not be deleted stays in the group's map, so memory and table still
      // agree.
      if (!DeleteTag(oid)) continue;
      // Fetches the same group for changing, as the parameter is const. DeleteTag has already
      // taken the tag out of m_tags.
      STagGroup& mapped = m_groups[group.id];
      for (auto it = mapped.tags.begin(); it != mapped.tags.end();)
        it = it->second->oid == oid ? mapped.tags.erase(it) : std::next(it);
    }
}

// Builds a new tag from the element, then decides which row it belongs to: that of the same key,
// that of an own tag's earlier definition with the same id, or a new one.
bool VXMetabase::LoadTag(IXMLDOMElement* element, STagGroup& group) {
  auto tag = std::make_shared<STag>();
  bool present = false;
  tag->id = TagTablesTrimmedAttr(element, u"id", &present);
  if (!present) return false;
  // A missing index reads as 0, the same default that FindTagByKey assumes for a short key.
  tag->idx = static_cast<int>(_wtol(TagTablesTrimmedAttr(element, u"index")));
  tag->tag = TagTablesTrimmedAttr(element, u"name", &present);
  if (!present) {
    m_engine->Log()->AddError(u"Missing name attribute for tag.", __LINE__, kTagTablesSource);
    return false;
  }
  CString text = TagTablesTrimmedAttr(element, u"class");
  text.MakeLower();
  static const std::map<CString, UINT> kClasses = {{u"alias", eClassAlias},
                                                   {u"function", eClassFunction},
                                                   {u"composite", eClassComposite},
                                                   {u"orvida", eClassOrvida}};
  const auto cls = kClasses.find(text);
  // A missing or unknown class means an ordinary tag of the tool.
  tag->tclass = cls == kClasses.end() ? eClassTool : cls->second;

  CString type;
  if (TagTablesAttr(element, u"type", type)) {
    tag->ntype = type;
    tag->dtype = ParseType(type);
  } else if (tag->tclass != eClassAlias) {
    // Not done for an alias, which gets its type from its target in ParseOrvidaTagData.
    tag->ntype = u"?";
    tag->dtype = STag::eUndefined;
  }
  int count = 0;
  if (TagTablesAttr(element, u"count", text) && VXXML::ParseInt(text, count)) tag->cnt = count;
  bool on = false;
  if (TagTablesAttr(element, u"writable", text) && VXXML::ParseBool(text, on))
    tag->flags = on ? (tag->flags | 0x1) : (tag->flags & ~0x1u);
  // Must follow the writable attribute: the flag "Unsafe" takes the writable bit away again, so
  // writable="true" with "Unsafe" ends as 0x200 and not 0x201.
  if (TagTablesAttr(element, u"flags", text)) ParseFlags(text, tag->flags);
  text = TagTablesTrimmedAttr(element, u"g1");
  text.MakeUpper();
  if (text == u"MWG") tag->flags |= 0x4000;
  for (const IXMLDOMElementPtr& desc : TagTablesChildren(element, u"desc")) {
    const CString lang = TagTablesTrimmedAttr(desc, u"lang", &present);
    if (present) tag->names.emplace_back(lang, TagTablesText(desc));
  }
  if (IXMLDOMElementPtr values = TagTablesFirstChild(element, u"values")) {
    for (const IXMLDOMElementPtr& key : TagTablesChildren(values, u"key")) {
      const CString keyId = TagTablesTrimmedAttr(key, u"id", &present);
      // The first key element with an id wins; later ones with the same id are ignored.
      if (!present || tag->valueNames.count(keyId)) continue;
      std::vector<VXLangString>& valueNames = tag->valueNames[keyId];
      for (const IXMLDOMElementPtr& val : TagTablesChildren(key, u"val")) {
        const CString lang = TagTablesTrimmedAttr(val, u"lang", &present);
        if (present) valueNames.emplace_back(lang, TagTablesText(val));
      }
    }
  }
  // Set before ParseOrvidaTagData, which does nothing for a tag without a group id.
  tag->groupId = group.id;
  const bool own = tag->tclass != eClassTool;
  if (own) ParseOrvidaTagData(tag, element, false);

  const bool writable = !m_engine->IsReadOnly();
  bool result = true;
  if (tag->tclass != eClassAlias) {
    // The key joins the group with the tag's own fields, so it can be built only after id, name
    // and index have been read.
    const CString key = tag->Key(group.id);
    // The index follows every change made here, so that a table of
    // thousands of tags is not indexed anew for each of them.
    if (group.tagsUC.size() != group.tags.size()) group.MakeTagsUC();
    const auto found = group.tagsUC.find(TagTablesUpper(key));
    if (found != group.tagsUC.end()) {
      // Keys that differ only in case name one row: the later definition
      // takes the row and the place of the earlier one.
      tag->oid = found->second->oid;
      // Has to come before the index entry is replaced: the old tag still yields the spelling it
      // is filed under. With the new spelling the group would hold two entries for one row.
      group.tags[found->second->Key(group.id)] = tag;
      found->second = tag;
      if (writable) result = StoreTag(group.oid, *tag);
    } else {
      std::shared_ptr<STag> sameId;
      if (own)
        for (const auto& [entryKey, entry] : group.tags.Entries())
          if (entry->id == tag->id) {
            // An own tag that was renamed or got another index keeps its row by its id, and with
            // it the oid under which data may be stored. The first match is taken.
            sameId = entry;
            break;
          }
      if (sameId) {
        tag->oid = sameId->oid;
        if (writable) result = StoreTag(group.oid, *tag);
        // The old key is removed from both maps before the tag is entered under its new key, or
        // one oid would appear twice in the group.
        const CString oldKey = sameId->Key(group.id);
        group.tags.erase(oldKey);
        group.tagsUC.erase(TagTablesUpper(oldKey));
      } else {
        // Oid 0 makes StoreTag insert a row and fill in the id. A read-only store refuses this, so
        // a tag it does not know yet ends the loading of the table with false.
        tag->oid = 0;
        result = StoreTag(group.oid, *tag);
      }
      group.tags.emplace(key, tag);
      group.tagsUC.emplace(TagTablesUpper(key), tag);
    }
  } else if (m_configChanged && writable) {
    // An alias lends its names to the tag it stands for, and they are stored in that tag's rows. A
    // target missing from m_tags is passed over, and the alias still counts as loaded.
    const auto target = m_tags.find(tag->aliasOid);
    if (target != m_tags.end()) {
      target->second->names = tag->names;
      const auto targetGroup = m_groups.find(target->second->groupId);
      if (targetGroup != m_groups.end()) result = StoreTag(targetGroup->second.oid, *target->second);
    }
  }
  // Includes aliases, which are in no group; LoadTagDef sorts and maps them from this list.
  if (own) m_ownTagList.push_back(tag);
  return result;
}

// Rebuilds the own tags from the configuration's section; a null element just empties them. A
// table that fails does not stop the following ones.
bool VXMetabase::LoadTagDef(IXMLDOMElement* element) {
  m_ownTagList.clear();
  m_ownTagMap.clear();
  m_ownTagsByName.clear();
  if (!element) return true;
  for (const IXMLDOMElementPtr& table : TagTablesChildren(element, u"table"))
    LoadTable(table, STagGroup::eSourceConfig);

  const CString ui = UILangID();
  // Orders by category, then by the name in the user interface language. Being stable, the sort
  // keeps the configuration's order for tags that are equal in both.
  std::stable_sort(m_ownTagList.begin(), m_ownTagList.end(),
                   [&](const std::shared_ptr<STag>& a, const std::shared_ptr<STag>& b) {
                     if (a->category != b->category) return a->category < b->category;
                     const CString nameA = VXLangString::FindByLang(a->names, ui, true, u"");
                     const CString nameB = VXLangString::FindByLang(b->names, ui, true, u"");
                     return nameA.Collate(nameB) < 0;
                   });
  for (const std::shared_ptr<STag>& own : m_ownTagList) {
    switch (own->tclass) {
      case eClassAlias: {
        // Filed under the oid of the target, so that GetTagDef for the real tag returns the alias
        // that describes it. The target also takes over the alias's category.
        m_ownTagMap.emplace(own->aliasOid, own);
        const auto target = m_tags.find(own->aliasOid);
        if (target != m_tags.end()) target->second->category = own->category;
        m_ownTagsByName.emplace(own->tag, own);
        break;
      }
      case eClassOrvida:
        m_ownTagsByName.emplace(own->tag, own);
        m_ownTagMap.emplace(own->oid, own);
        break;
      default:
        // Function and composite tags are found by oid only; aliases and the program's own class
        // are also found by name.
        m_ownTagMap.emplace(own->oid, own);
        break;
    }
  }
  return true;
}

// Needed after tags were added to or replaced in the groups, as LoadTag does not enter them in
// m_tags. Both maps share the same tag objects, so a change to one tag is seen through either.
void VXMetabase::UpdateTagMap() {
  CTagTablesWriteLock alone(*this);
  m_tags.clear();
  for (const auto& [id, group] : m_groups)
    for (const auto& [key, tag] : group.tags.Entries()) m_tags.emplace(tag->oid, tag);
}

// The pointer is borrowed from the own-tag map, which LoadTagDef empties, so it must not be kept
// across a reload.
const VXMetabase::STag* VXMetabase::GetTagDef(UINT oid) const {
  const auto found = m_ownTagMap.find(oid);
  return found == m_ownTagMap.end() ? nullptr : found->second.get();
}

// ---- the tool's tag list

bool VXMetabase::ParseData(const CString& text, const CString& version, const COleDateTime& fileDate,
                           const COleDateTime& configDate) {
  return Parse(text, false, version, fileDate, configDate, false);
}

bool VXMetabase::ParseFile(const CString& path, const CString& version, const COleDateTime& fileDate,
                           const COleDateTime& configDate) {
  return Parse(path, true, version, fileDate, configDate, false);
}

// Loads the tool's list all or nothing. The input is a path or the XML text itself, depending on
// isFile.
bool VXMetabase::Parse(const CString& input, bool isFile, const CString& version, const COleDateTime& fileDate,
                       const COleDateTime& configDate, bool reset) {
  SendTagListEvent(101, 0);
  m_etVersion = version;
  if (reset) {
    m_groups.clear();
    m_tags.clear();
  }
  bool result = false;
  // The groups as they were, for a list that fails half-way: its rows are
  // rolled back, so the ids given out meanwhile point at nothing.
  std::map<CString, STagGroup> before;
  bool restore = false;
  try {
    IXMLDOMDocumentPtr document;
    if (!m_db || FAILED(IXMLDOMDocument::CreateInstance(&document)) || !document) return false;
    // Loading has to finish before the call returns, because its result is tested right after.
    document->Putasync(false);
    document->PutvalidateOnParse(true);
    document->PutresolveExternals(false);
    const bool loaded = isFile ? document->load(_variant_t(input)) : document->loadXML(_bstr_t(input));
    if (!loaded) {
      IXMLDOMParseErrorPtr error = document->GetparseError();
      m_engine->Log()->AddFormat(u"Parser Error : '%s' at line %ld", 0, __LINE__, kTagTablesSource,
                                 error->Getreason().GetString(), static_cast<LONG>(error->Getline()));
      WriteTagListDebugCopy(input, isFile);
    } else {
      document->setProperty(_bstr_t(u"SelectionLanguage"), _variant_t(u"XPath"));
      document->setProperty(_bstr_t(u"SelectionNamespaces"),
                            _variant_t(u"xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'"));
      // StoreGroup and StoreTag open their own transaction objects while this one is open; the
      // list as a whole counts only with the commit below.
      CSQLiteTransaction transaction(m_db, u"VXMetabase::Parse", __LINE__);
      if (transaction.BeginTrans()) {
        // LoadTag puts a new tag object in the place of an old one instead of rewriting it, so the
        // objects this copy refers to keep their old contents.
        before = m_groups;
        // Set only after the copy is complete: had copying thrown, the restore below would replace
        // the groups with an unfinished copy.
        restore = true;
        IXMLDOMNodeListPtr tables = document->selectNodes(_bstr_t(u"taginfo/table"));
        const LONG count = tables->Getlength();
        bool loadedAll = true;
        for (LONG i = 0; i < count && loadedAll; ++i) {
          IXMLDOMElementPtr table;
          IXMLDOMNodePtr node = tables->Getitem(i);
          if (!node || node->QueryInterface(&table) != S_OK || !LoadTable(table, STagGroup::eSourceET))
            loadedAll = false;
          // Progress in percent: the table at position 50 of 200 reports 50 * 100 / 200 = 25.
          SendTagListEvent(102, static_cast<UINT>(std::min<LONG>(i * 100 / std::max<LONG>(count, 1), 100)));
        }
        SendTagListEvent(102, 100);
        // The order matters: version and dates are written only when all tables are in, and within
        // the same transaction, so a failed list is not recorded as imported.
        if (loadedAll && WriteTagListSystemRows(version, fileDate, configDate) && transaction.Commit()) {
          restore = false;
          result = true;
          GetSystemInfo(m_systemInfo);
        } else {
          transaction.Rollback();
        }
      }
    }
  } catch (const _com_error& e) {
    m_engine->Log()->AddError(CString(e.ErrorMessage()), __LINE__, kTagTablesSource);
  } catch (...) {
    m_engine->Log()->AddCurrentException(__LINE__, kTagTablesSource);
  }
  if (restore) {
    {
      // Held for the exchange of the groups and released at the end of this block, because
      // UpdateTagMap takes the lock itself.
      CTagTablesWriteLock alone(*this);
      m_groups = std::move(before);
      // The index is built anew for each group so that it refers to the restored tags.
      for (auto& [id, group] : m_groups) group.MakeTagsUC();
    }
    UpdateTagMap();
  }
  SendTagListEvent(103, 0);
  return result;
}

bool VXMetabase::WriteTagListSystemRows(const CString& version, const COleDateTime& fileDate,
                                        const COleDateTime& configDate) {
  CRKSQLite::CStatement statement(m_db);
  if (statement.Prepare(u"INSERT OR REPLACE INTO md_system (sname,tvalue,nvalue) VALUES (?1,?2,?3)") != 0) return false;
  // Both value columns are bound for each row, with null for the unused one; otherwise the value
  // of the previous row could remain in the reused statement.
  const auto row = [&](LPCWSTR name, const CString* text, const COleDateTime* date) {
    statement.BindString(1, name);
    if (text)
      statement.BindString(2, *text);
    else
      statement.BindNull(2);
    if (date)
      statement.BindDouble(3, TagTablesOleDate(*date));
    else
      statement.BindNull(3);
    return statement.Execute() == 0;
  };
  const COleDateTime now = COleDateTime::GetCurrentTime();
  // Stops at the first row that fails; the caller then rolls back the rows before it together with
  // the list.
  return row(u"lastimport", nullptr, &now) && row(u"etversion", &version, nullptr) &&
         row(u"etfiledate", nullptr, &fileDate) && row(u"etconfigfiledate", nullptr, &configDate);
}

// Keeps the input that could not be parsed for inspection. A file is copied as it is, while text
// is written out as UTF-16LE.
void VXMetabase::WriteTagListDebugCopy(const CString& input, bool isFile) {
  // The name is fixed, so each failed input goes to the same path.
  const CString path = VXFileSystem::GetTempPathW() + u"ORVIDA_DEBUG_XML.XML";
  bool written = false;
  if (isFile) {
    written = VXFileSystem::CopyFileW(input, path, false, false);
  } else {
    written = CRKFile::WriteTextFile(path, input, CRKFile::eEncodingUTF16LE, false);
  }
  if (written)
    m_engine->Log()->AddFormat(u"  DEBUG DATA copied to : '%s", 0, __LINE__, kTagTablesSource, path.GetString());
}

// Reports the course of Parse: 101 at the start, 102 with a percentage from 0 to 100, 103 at the
// end.
void VXMetabase::SendTagListEvent(UINT code, UINT value) {
  // The event is a local object, so its address is valid only while SendEvent runs.
  VXEvent event(SEventID{104, code}, value, 0, nullptr, nullptr, nullptr, 100, 0);
  m_engine->SendEvent(&event);
}
