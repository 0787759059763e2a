// The value set of one file: values by tag, how they changed, and their
// plain readings.
#include <utility>

#include "base/VXLI.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXThesaurus.h"
#include "win32/AfxMt.h"
#include "win32/Crt.h"

using CTagValues = VXMetabase::CTagValues;
using STagValue = VXMetabase::STagValue;

// Keeps a file's values in m_data, keyed by tag oid, with a write flag beside each tag's list. The
// setters end in AddValue, which stores, replaces or joins a value and may then carry it to linked
// tags through the thesaurus. m_linkGuard marks the tags whose links are being followed, which
// stops that recursion. Values are either dropped at once or only flagged for deletion, and the
// update checks read those flags. The metabase pointer may be null: lookups by category, name or
// key then return false, while reads by oid still work.
CTagValues::CTagValues(VXMetabase* metabase) : m_metabase(metabase) {}
CTagValues::CTagValues(const CTagValues& other) = default;
// Only the map is moved. The guard bits and the metabase pointer are copied, so the source keeps
// both.
CTagValues::CTagValues(CTagValues&& other) noexcept
    : m_metabase(other.m_metabase), m_data(std::move(other.m_data)), m_linkGuard(other.m_linkGuard) {}
CTagValues& CTagValues::operator=(const CTagValues& other) = default;
CTagValues& CTagValues::operator=(CTagValues&& other) noexcept {
  // Moving m_data into itself could lose its contents, so self-assignment leaves early.
  if (this == &other) return *this;
  m_metabase = other.m_metabase;
  m_data = std::move(other.m_data);
  m_linkGuard = other.m_linkGuard;
  return *this;
}
CTagValues::~CTagValues() = default;

void CTagValues::Clear() { m_data.clear(); }

void CTagValues::GetTags(CBitVector& tags) const {
  tags.Clear();
  for (const auto& entry : m_data) tags.Set(entry.first, 32);
}

// Tests for an entry, not for values: a tag that holds just a write flag, or whose list was
// cleared, still counts. InCategory works the same way.
bool CTagValues::HasTag(UINT tagOid) const { return m_data.count(tagOid) != 0; }

bool CTagValues::InCategory(const CBitVector& set) const {
  for (const auto& entry : m_data)
    if (set.Test(entry.first)) return true;
  return false;
}

bool CTagValues::HasXMP() const { return m_metabase && InCategory(m_metabase->m_categorySets[VXMetabase::eCatXMP]); }
bool CTagValues::HasEXIF() const { return m_metabase && InCategory(m_metabase->m_categorySets[VXMetabase::eCatEXIF]); }
bool CTagValues::HasGPS() const { return m_metabase && InCategory(m_metabase->m_categorySets[VXMetabase::eCatGPS]); }
bool CTagValues::HasIPTC() const { return m_metabase && InCategory(m_metabase->m_categorySets[VXMetabase::eCatIPTC]); }
bool CTagValues::HasPDF() const { return m_metabase && InCategory(m_metabase->m_categorySets[VXMetabase::eCatPDF]); }

// True means the tag has an entry, so the list can still come back empty, for instance after
// ClearValues.
bool CTagValues::GetValue(UINT tagOid, std::vector<STagValue>& values) const {
  values.clear();
  const auto entry = m_data.find(tagOid);
  if (entry == m_data.end()) return false;
  values = entry->second.values;
  return true;
}

// The pointer leads into the map entry itself and is dead once that entry is erased, as
// RemoveValues or Clear may do. Edits made through it set no flags by themselves.
std::vector<VXMetabase::STagValue>* CTagValues::MutableValues(UINT tagOid) {
  const auto entry = m_data.find(tagOid);
  return entry == m_data.end() ? nullptr : &entry->second.values;
}

bool CTagValues::GetData(UINT tagOid, STagData& data) const {
  const auto entry = m_data.find(tagOid);
  if (entry == m_data.end()) return false;
  data = entry->second;
  return true;
}

// An estimate: 36 for the set, 40 per value and two bytes per character of language and text. One
// value "Rome" in "en" gives 36 + 40 + 2 * (2 + 4) = 88. Raw texts are not counted.
UINT CTagValues::GetMemorySize() const {
  UINT size = 36;
  for (const auto& entry : m_data)
    for (const STagValue& v : entry.second.values)
      size += 40 + 2 * static_cast<UINT>(v.value.LangID().GetLength() + v.value.Value().GetLength());
  return size;
}

// A null langID removes the values of every language, an empty one just those stored without a
// language. A set write flag keeps the emptied entry alive, because erasing it would lose the
// pending write that HasUpdates reports.
void CTagValues::RemoveValues(UINT tagOid, bool /*link*/, LPCWSTR langID) {
  const auto entry = m_data.find(tagOid);
  if (entry == m_data.end()) return;
  STagData& data = entry->second;
  if (!langID) {
    if (data.writeFlag == 0)
      m_data.erase(entry);
    else
      data.values.clear();
    return;
  }
  std::erase_if(data.values, [&](const STagValue& v) { return v.value.LangID().Compare(langID) == 0; });
  if (data.values.empty() && data.writeFlag == 0) m_data.erase(entry);
}

// The values stay in the list and remain readable; they are only marked. The assignment replaces
// earlier flags, so an update mark on the value is gone afterwards.
void CTagValues::DeleteValues(UINT tagOid, bool /*link*/, LPCWSTR langID) {
  const auto entry = m_data.find(tagOid);
  if (entry == m_data.end()) return;
  for (STagValue& v : entry->second.values)
    if (!langID || v.value.LangID().Compare(langID) == 0) v.flags = VXMetabase::eValueDelete;
}

// Unlike RemoveValues, this keeps the entry even when no write flag is set.
void CTagValues::ClearValues(UINT tagOid, bool /*link*/) {
  const auto entry = m_data.find(tagOid);
  if (entry != m_data.end()) entry->second.values.clear();
}

// Drops the tag's old values outright, so no eValueDelete marks remain to tell what was there. The
// list form below leaves such marks.
void CTagValues::SetValue(const STagValue& value, bool link) {
  RemoveValues(value.oid, link, nullptr);
  AddValue(value, link, false);
}

// Works on a copy because oid and flags are overwritten, which lets values read from one tag be
// stored under another. eValueDontChange keeps the flags each value came with.
void CTagValues::SetValue(UINT tagOid, const std::vector<STagValue>& values, UINT flags, bool merge, bool link) {
  std::vector<STagValue> copy = values;
  for (STagValue& v : copy) {
    v.oid = tagOid;
    if (flags != VXMetabase::eValueDontChange) v.flags = flags;
  }
  SetValue(copy, merge, link);
}

void CTagValues::SetValue(const std::vector<STagValue>& values, bool merge, bool link) {
  if (!merge) {
    // Every value already held for a tag of the list is to go, unless the
    // list brings it again (AddValue then overwrites it).
    for (const STagValue& v : values) {
      const auto entry = m_data.find(v.oid);
      if (entry == m_data.end()) continue;
      for (STagValue& held : entry->second.values) held.flags = VXMetabase::eValueDelete;
    }
  }
  // Adding starts only after all marking is done; otherwise the second value of a tag would mark
  // the first one just added. With "A" and "B" held and "B" and "C" given, A stays marked for
  // deletion, B is overwritten and C is appended.
  for (const STagValue& v : values) AddValue(v, link, merge);
}

void CTagValues::AddValue(const STagValue& value, bool link, bool join) {
  // A tag whose links are being followed takes no value, so a link that leads back to it cannot
  // change it.
  if (m_linkGuard.Test(value.oid)) return;
  const auto entry = m_data.find(value.oid);
  if (entry == m_data.end()) {
    STagData data;
    data.values.push_back(value);
    m_data.emplace(value.oid, std::move(data));
  } else if (!join) {
    std::vector<STagValue>& values = entry->second.values;
    auto match = values.begin();
    for (; match != values.end(); ++match) {
      if (match->value == value.value) break;
      // A held value without a language also matches on text alone: "Rome" without one is replaced
      // by an incoming "Rome" in "en" instead of standing beside it.
      if (match->value.LangID().IsEmpty() && match->value.Value().Compare(value.value.Value()) == 0) break;
    }
    if (match != values.end())
      *match = value;
    else
      values.push_back(value);
  } else {
    std::vector<STagValue>& values = entry->second.values;
    std::shared_ptr<STag> def;
    // Without a metabase or a tag definition the tag is treated as repeatable and the value is
    // appended.
    const bool single = m_metabase && m_metabase->GetTag(value.oid, def, false) && !def->IsRepeatable();
    if (single && !values.empty()) {
      STagValue& first = values.front();
      // A single-valued tag joins texts with no separator: "ab" and "cd" become "abcd". The first
      // value keeps its language and gains the update flag; the flags of the incoming value are
      // not taken over.
      first.value.Value() += value.value.Value();
      first.raw.Value() += value.raw.Value();
      first.flags |= VXMetabase::eValueUpdate;
    } else {
      values.push_back(value);
    }
  }
  if (link) AddLinkedValues(value);
}

void CTagValues::AddLinkedValues(const STagValue& value) {
  CRKEngine5* engine = m_metabase ? m_metabase->Engine() : nullptr;
  VXThesaurus* thesaurus = engine ? engine->Thesaurus() : nullptr;
  if (!thesaurus) return;
  // The bit stays set while the links are followed. If A links to B and B back to A, storing B's
  // value enters this method again for B, finds A guarded and stops there. Each call clears just
  // its own bit at the end, so the outer tags stay guarded.
  m_linkGuard.Set(value.oid, 32);
  VXMetabase::STag definition;
  if (m_metabase->GetTag(value.oid, definition, nullptr, true)) {
    for (const VXMetabase::STag::STagLink& tagLink : definition.links) {
      // The guard is tested here as well as in AddValue, because SetValue removes the target's
      // values before AddValue could refuse the new one.
      if (tagLink.type != 1 || m_linkGuard.Test(tagLink.target)) continue;
      VXLangString partner;
      bool found = false;
      {
        // The entry and element pointers are used only under this lock. The partner name is copied
        // out, so the recursive SetValue below runs after the lock is released.
        CSingleLock lock(&thesaurus->CSKeywords(), TRUE);
        VXThesaurus::STEntry* from = nullptr;
        VXThesaurus::STEntry* to = nullptr;
        VXThesaurus::SElement* source = nullptr;
        VXThesaurus::SElement* target = nullptr;
        // An element without a key names no partner: every keyless element would match it.
        if (thesaurus->GetEntry(value.oid, from) && thesaurus->GetEntry(tagLink.target, to) &&
            from->GetElemByValue(value.value, source) && !source->Key.IsEmpty() &&
            to->GetElemByKey(source->Key, target)) {
          for (const VXThesaurus::SValue& name : target->Names) {
            // Only a name in the metabase's language will do. Without one the link is skipped and
            // the target keeps its values.
            if (name.LangID() == m_metabase->LangID()) {
              partner = name;
              found = true;
              break;
            }
          }
        }
      }
      if (!found) continue;
      STagValue linked(tagLink.target);
      linked.value = partner;
      // Replaces all values of the target tag and, with link on, goes on to the target's own
      // links.
      SetValue(linked, true);
    }
  }
  m_linkGuard.Clear(value.oid);
}

void CTagValues::SetWriteFlag(UINT tagOid, UINT writeFlag, LPCWSTR langID) {
  // Creates the entry if the tag has none, so a write can be pending for a tag without values.
  STagData& data = m_data[tagOid];
  data.writeFlag = writeFlag;
  data.lang = langID ? CString(langID) : CString();
}

bool CTagValues::HasUpdates() const {
  for (const auto& entry : m_data) {
    if (entry.second.writeFlag != 0) return true;
    // A value flagged with nothing but eValuePartial is no update here, though TagHasUpdates
    // counts any nonzero flag.
    for (const STagValue& v : entry.second.values)
      if (v.flags != 0 && v.flags != VXMetabase::eValuePartial) return true;
  }
  return false;
}

bool CTagValues::TagHasUpdates(UINT tagOid) const {
  const auto entry = m_data.find(tagOid);
  if (entry == m_data.end()) return false;
  if (entry->second.writeFlag != 0) return true;
  for (const STagValue& v : entry->second.values)
    if (v.flags != 0) return true;
  return false;
}

void CTagValues::MarkAllAsUpdated() {
  // Adds the bit to the flags already there, so deletion marks survive. Entries without values get
  // no mark.
  for (auto& entry : m_data)
    for (STagValue& v : entry.second.values) v.flags |= VXMetabase::eValueUpdate;
}

// Equal sizes plus a successful lookup of each tag prove that both sides hold the same tags.
// Values are compared by position, so the same values in another order are unequal. Write flags
// are not compared.
bool CTagValues::Equals(const CTagValues& other, bool compareFlags) const {
  if (m_data.size() != other.m_data.size()) return false;
  std::vector<STagValue> theirs;
  for (const auto& [oid, data] : m_data) {
    if (!other.GetValue(oid, theirs) || theirs.size() != data.values.size()) return false;
    for (size_t i = 0; i < theirs.size(); ++i) {
      const STagValue& mine = data.values[i];
      const STagValue& their = theirs[i];
      if (compareFlags && mine.flags != their.flags) return false;
      // The other side's eValueUseRaw bit decides whether raw or plain values are compared.
      const bool same = (their.flags & VXMetabase::eValueUseRaw) ? mine.raw == their.raw : mine.value == their.value;
      if (!same) return false;
    }
  }
  return true;
}

// Reads just the first value, whatever its flags, so one marked for deletion is still returned. On
// false the output is left cleared.
bool CTagValues::GetStr(UINT tagOid, VXLangString& value, bool raw) const {
  value.Clear();
  const auto entry = m_data.find(tagOid);
  if (entry == m_data.end() || entry->second.values.empty()) return false;
  const STagValue& first = entry->second.values.front();
  value = raw ? first.raw : first.value;
  return true;
}

bool CTagValues::GetStr(const CString& tagName, VXLangString& value, bool raw) const {
  value.Clear();
  std::vector<UINT> oids;
  if (!m_metabase || !m_metabase->GetOidByName(tagName, oids, false)) return false;
  // A name can stand for several tags; the first oid that holds a value supplies the answer.
  for (UINT oid : oids)
    if (GetStr(oid, value, raw)) return true;
  return false;
}

bool CTagValues::FirstText(UINT tagOid, bool raw, CString& text) const {
  const auto entry = m_data.find(tagOid);
  if (entry == m_data.end() || entry->second.values.empty()) return false;
  const STagValue& first = entry->second.values.front();
  text = raw ? first.raw.Value() : first.value.Value();
  return true;
}

// Text that does not start with a number gives 0 and still returns true, and "12 mm" gives 12.
// False means there was no value, and the output is then untouched.
bool CTagValues::GetInt(UINT tagOid, int& value, bool raw) const {
  CString text;
  if (!FirstText(tagOid, raw, text)) return false;
  value = m_metabase && m_metabase->m_locale ? _wtol_l(text.GetString(), m_metabase->m_locale) : _wtol(text.GetString());
  return true;
}

bool CTagValues::GetDouble(UINT tagOid, double& value, bool raw) const {
  CString text;
  if (!FirstText(tagOid, raw, text)) return false;
  // A single character is read as an integer: "7" gives 7.0 and "x" gives 0. Longer texts go
  // through StringToDouble.
  if (text.GetLength() == 1)
    value = m_metabase && m_metabase->m_locale ? _wtol_l(text.GetString(), m_metabase->m_locale)
                                               : _wtol(text.GetString());
  else
    value = VXLI::StringToDouble(text);
  return true;
}

bool CTagValues::GetBool(UINT tagOid, bool& value, bool raw) const {
  CString text;
  if (!FirstText(tagOid, raw, text)) return false;
  text.MakeUpper();
  // Any other text, "yes" included, reads as false, while the return value only says that a text
  // was found.
  value = text == u"TRUE" || text == u"1";
  return true;
}

bool CTagValues::GetKey(UINT tagOid, int& key) const {
  key = 0;
  if (!m_metabase) return false;
  // Through the lookup, which reads the value names once under the tag tables' lock.
  std::shared_ptr<STag> def;
  if (!m_metabase->GetTag(tagOid, def, true)) return false;
  const STag& tag = *def;
  const auto entry = m_data.find(tagOid);
  if (entry == m_data.end() || entry->second.values.empty()) return false;
  const STagValue& first = entry->second.values.front();
  // With value names defined, the text has to map to a key, and a text that maps to none fails
  // with key still 0. No fallback to the raw value is tried.
  if (!tag.valueNames.empty()) {
    CString found;
    if (!tag.MapValue(first.value.Value(), first.value.LangID(), found)) return false;
    key = _wtol(found.GetString());
    return true;
  }
  // The raw text takes precedence: raw "3" beside the plain text "Landscape" gives 3. The plain
  // text is parsed only when raw is empty.
  const CString& text = first.raw.Value().IsEmpty() ? first.value.Value() : first.raw.Value();
  key = _wtol(text.GetString());
  return true;
}
