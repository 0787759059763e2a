// Keeping a file's keyword tags consistent: the hierarchical keywords built
// from whatever the file carries on import, the flat IPTC, XMP and PDF lists
// derived from the hierarchy (an import keeps the file's own flat keywords
// beside them), and the keyword categories kept in step after
// a store. The thesaurus resolves and flattens the hierarchical keywords.
#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "engine/metabase/VXThesaurus.h"
#include "plugincore/VXPIMetadataInfo.h"

using STagValue = VXMetabase::STagValue;

namespace {

constexpr DWORD kKeywordsSuccess = 10001;
constexpr DWORD kKeywordsPauseMs = 2000;
constexpr UINT kKeywordsFormatPDF = 6600;
// Set beside eValueUpdate on a keyword the file did not hold before; MergeKeywords decides this
// per value.
constexpr UINT kKeywordsAdded = 0x8000;
constexpr UINT kKeywordsWriteDelete = 1;
constexpr UINT kKeywordsWriteReplace = 4;
constexpr UINT kKeywordsWriteReplaceLang = 8;

// The flat keywords a hierarchical keyword gives in the mode.
std::vector<CString> KeywordsDerive(const CString& keyword, VXMetabase::EKWHierarchyMode mode, const CString& separator) {
  std::vector<CString> derived;
  if (mode == VXMetabase::eKWHNone || keyword.IsEmpty()) return derived;
  // The whole keyword is one flat keyword, separators included.
  if (mode == VXMetabase::eKWHWhole) {
    derived.push_back(keyword);
    return derived;
  }
  std::vector<CString> levels;
  // With "/" as separator, "Animals/Birds/Owl" splits into Animals, Birds and Owl. The text after
  // the last separator is added once the loop has ended, since no further separator closes it.
  if (!separator.IsEmpty() && keyword.Find(separator.GetString()) >= 0) {
    int start = 0;
    for (int at = keyword.Find(separator.GetString()); at >= 0; at = keyword.Find(separator.GetString(), start)) {
      levels.push_back(keyword.Mid(start, at - start));
      start = at + separator.GetLength();
    }
    levels.push_back(keyword.Mid(start));
  } else {
    levels.push_back(keyword);
  }
  // Empty levels go before the last one is picked: "Animals/Birds/" in last-level mode gives
  // Birds, not an empty keyword.
  std::erase_if(levels, [](const CString& level) { return level.IsEmpty(); });
  if (mode == VXMetabase::eKWHLastLevel && levels.size() > 1) levels.erase(levels.begin(), levels.end() - 1);
  return levels;
}

// Both sides must already be upper case. The comparison is by characters, not by levels, so OWL
// matches ANIMALS/OWL and also BARNOWL. MergeKeywords therefore only sets such keywords aside, and
// KeywordsKeepUnfed compares them with whole levels afterwards.
bool KeywordsEndsWithAny(const std::vector<CString>& upper, const CString& textUpper) {
  for (const CString& entry : upper)
    if (entry.GetLength() >= textUpper.GetLength() && entry.Right(textUpper.GetLength()) == textUpper) return true;
  return false;
}

// A tag's values with their texts trimmed, the empty ones left out.
std::vector<STagValue> KeywordsValues(const VXMetabase::CTagValues& values, UINT tag) {
  std::vector<STagValue> trimmed;
  std::vector<STagValue> held;
  if (tag == 0 || !values.GetValue(tag, held)) return trimmed;
  for (STagValue& value : held) {
    value.value.Value().Trim();
    if (!value.value.Value().IsEmpty()) trimmed.push_back(std::move(value));
  }
  return trimmed;
}

// The trimmed, non-empty texts of a tag's values.
std::vector<CString> KeywordsTexts(const VXMetabase::CTagValues& values, UINT tag) {
  std::vector<CString> texts;
  for (const STagValue& value : KeywordsValues(values, tag)) texts.push_back(value.value.Value());
  return texts;
}

// Taken by value because MakeUpper changes the string in place; the caller's text keeps its case.
CString KeywordsUpper(CString text) { return text.MakeUpper(); }

// A flat keyword of the file that did not go into the hierarchy, with the
// text it is matched by (upper case, separators made canonical).
struct KeywordsUnfed {
  // The value as the file carried it, apart from trimming; replaced separators show only in the
  // key.
  STagValue value;
  CString key;
};

// The flat values that no derived keyword and no hierarchy's last level
// stands for join the derived ones: an import keeps every keyword the file
// carries, and the write-back after it leaves them in the file.
void KeywordsKeepUnfed(const std::vector<KeywordsUnfed>& unfed, const std::set<CString>& standIns,
                       std::vector<STagValue>& derived) {
  std::set<CString> kept;
  for (const KeywordsUnfed& flat : unfed) {
    // insert runs only for a keyword that nothing stands for, and its result drops repeats by key:
    // with "Owl" and "owl" both unfed, the first one is kept.
    if (standIns.count(flat.key) || !kept.insert(flat.key).second) continue;
    derived.push_back(flat.value);
    // Assigned, not added: the keyword came from the file, so it must not have the mark for added
    // ones.
    derived.back().flags = VXMetabase::eValueUpdate;
  }
}

// The keyword's flat form by the thesaurus: the keyword itself without one.
CString KeywordsFlatten(CRKEngine5* engine, const CString& keyword, LPCTSTR langID) {
  VXThesaurus* thesaurus = engine ? engine->Thesaurus() : nullptr;
  if (!thesaurus) return keyword;
  // The thesaurus is used under its own keyword lock, held until the flat form is ready.
  CSingleLock lock(&thesaurus->CSKeywords(), TRUE);
  CString flat;
  thesaurus->FlattenKeyword(keyword, flat, langID, nullptr);
  return flat;
}

STagValue KeywordsValue(UINT tag, const CString& lang, const CString& text, UINT flags) {
  STagValue value(tag);
  value.value = VXLangString(lang, text.GetString());
  value.flags = flags;
  return value;
}

// The file's format as its keyword lists need it: the format's metadata
// options and whether it is a PDF (the PDF keywords); default options for a
// file the catalogue does not hold.
struct KeywordsFormat {
  SVXPIMetadataInfo::SOptions options;
  bool pdf = false;
};
KeywordsFormat KeywordsFormatOf(CRKEngine5& engine, UINT fileId) {
  KeywordsFormat format;
  CRKCatFile5 record;
  if (engine.Catalog().LookupFile(fileId, record) != kKeywordsSuccess) return format;
  CRKURI location;
  // Without a location the options stay at their defaults, but the PDF test below still works, as
  // it needs only the record.
  if (engine.Catalog().GetFileURI(fileId, location) == kKeywordsSuccess)
    engine.GetMDOptions(CString(location.ExtPart().c_str()), format.options);
  format.pdf = record.Properties().Format == kKeywordsFormatPDF;
  return format;
}
// Whether the file's IPTC keywords are kept: its format writes IPTC, and
// the file has IPTC or the user lets it be made.
bool KeywordsTakeIPTC(VXMetabase& store, UINT fileId, const SVXPIMetadataInfo::SOptions& options) {
  return options.WriteIPTC() && (options.UserAllowCreateIPTCEXIF() || store.HasIPTC(fileId));
}

}  // namespace

// Works in two stages. First it gathers the hierarchy from the hierarchical keywords and, unless
// those are master, from the flat ones too. Then it derives the subject and IPTC lists from that
// hierarchy and stores them in the set. changedTags receives the flat tags whose number of
// keywords came out different.
void VXMetabase::MergeKeywords(UINT fileId, CTagValues& values, UINT mergeFlags, EKWHierarchyMode mode,
                               std::vector<UINT>& changedTags) {
  // Cleared before the early returns, so a caller never sees tags from an earlier file.
  changedTags.clear();
  if (!m_engine) return;
  CRKURI location;
  if (m_engine->Catalog().GetFileURI(fileId, location) != kKeywordsSuccess) return;
  const UINT keywordsTag = GetTagOid(mbslot::kHierarchicalKeywords);
  const UINT iptcTag = GetTagOid(mbslot::kIPTCKeywords);
  const UINT supplementalTag = GetTagOid(mbslot::kSupplementalCategories);
  const UINT subjectTag = GetTagOid(mbslot::kSubject);
  const CString separator = PathSepChar();

  std::set<CString> hierarchy;
  std::vector<CString> matchList;
  // The set removes duplicates with case kept; matchList holds the same texts in upper case for
  // the comparisons below. It is not extended when flat keywords join, so it always stands for
  // what the file itself had.
  for (const CString& text : KeywordsTexts(values, keywordsTag)) {
    hierarchy.insert(text);
    CString upper = text;
    matchList.push_back(upper.MakeUpper());
  }
  std::vector<STagValue> held;
  // Taken before anything else joins the hierarchy. It decides whether the master rule applies,
  // how added keywords are recognised and whether the hierarchy is stored at the end.
  const bool hadHierarchy = keywordsTag != 0 && values.GetValue(keywordsTag, held) && !held.empty();

  std::set<CString> iptcSet, subjectSet;
  std::vector<KeywordsUnfed> iptcUnfed, subjectUnfed;
  // The file's hierarchy rules: no flat keyword joins it. All of them go to the unfed lists
  // instead, so that those the hierarchy does not cover can be kept.
  if (hadHierarchy && (mergeFlags & eMKHierarchyMaster)) {
    for (const STagValue& value : KeywordsValues(values, iptcTag)) {
      iptcSet.insert(value.value.Value());
      iptcUnfed.push_back({value, KeywordsUpper(value.value.Value())});
    }
    for (const STagValue& value : KeywordsValues(values, subjectTag)) {
      subjectSet.insert(value.value.Value());
      subjectUnfed.push_back({value, KeywordsUpper(value.value.Value())});
    }
  } else {
    // Offers one tag's keywords to the hierarchy. The two pointers may be null for a tag whose own
    // list is not rebuilt afterwards.
    auto feed = [&](UINT tag, std::set<CString>* flatSet, std::vector<KeywordsUnfed>* unfed) {
      for (const STagValue& value : KeywordsValues(values, tag)) {
        CString text = value.value.Value();
        // Without normalising, the text goes in as it is and is not compared with the existing
        // hierarchy, so nothing becomes unfed here.
        if (!(mergeFlags & eMKNormalize)) {
          if (flatSet) flatSet->insert(text);
          hierarchy.insert(text);
          continue;
        }
        // With "|" among the import separators and "/" as the store's own, "Animals|Owl" becomes
        // "Animals/Owl" and later splits into levels like any other.
        for (const CString& from : m_importPathSepChars)
          if (!from.IsEmpty() && from != separator) text.Replace(from.GetString(), separator.GetString());
        if (flatSet) flatSet->insert(text);
        // A file with Animals/Owl in its hierarchy and Owl in its IPTC list keeps one hierarchical
        // entry: Owl matches the end of the first, so it is set aside and does not become a second
        // root.
        if (!KeywordsEndsWithAny(matchList, KeywordsUpper(text)))
          hierarchy.insert(text);
        else if (unfed)
          unfed->push_back({value, KeywordsUpper(text)});
      }
    };
    feed(iptcTag, &iptcSet, &iptcUnfed);
    // Supplemental categories only feed the hierarchy. No set or unfed list is kept for them, as
    // their tag is not rewritten below.
    if (mergeFlags & eMKSupplementalCategories) feed(supplementalTag, nullptr, nullptr);
    feed(subjectTag, &subjectSet, &subjectUnfed);
    if (VXThesaurus* thesaurus = m_engine->Thesaurus(); thesaurus && (mergeFlags & eMKThesaurus)) {
      std::set<CString> resolved;
      // The results go to a second set because the one being walked must not change. A keyword may
      // resolve to several entries, which all join; one that the thesaurus does not find stays as
      // it is.
      for (const CString& text : hierarchy) {
        std::vector<CString> results;
        thesaurus->LookupKeyword(text, results, (mergeFlags & eMKThesaurusSynonyms) != 0,
                                 (mergeFlags & eMKThesaurusAnywhere) != 0, (mergeFlags & eMKThesaurusRefresh) != 0,
                                 false, m_langID.GetString(), separator.GetString(),
                                 (mergeFlags & eMKThesaurusPath) != 0, false);
        if (results.empty())
          resolved.insert(text);
        else
          resolved.insert(results.begin(), results.end());
      }
      hierarchy = std::move(resolved);
    }
  }

  // A hierarchical keyword that is one of the file's own flat keywords as
  // it stands says nothing the file does not hold: it is not new to the
  // file, so a freshly imported file does not wait for write-back for it.
  std::set<CString> ownFlat;
  // These are the texts before separators were replaced. A file holding "Animals|Owl" does not own
  // "Animals/Owl" in this sense, so the rewritten form counts as added.
  for (UINT tag : {iptcTag, subjectTag})
    for (const CString& text : KeywordsTexts(values, tag)) ownFlat.insert(text);

  std::vector<STagValue> hierarchical, iptcDerived, subjectDerived;
  std::set<CString> iptcSeen, subjectSeen;
  // What stands for a flat keyword that did not feed the hierarchy: a
  // keyword derived from it, or the last level of a hierarchical keyword.
  std::set<CString> standIns;
  for (const CString& text : hierarchy) {
    if (text.IsEmpty()) continue;
    UINT flags = eValueUpdate;
    // Without an earlier hierarchy, new is judged by exact text against the flat keywords. With
    // one, it is judged against the old hierarchy, ignoring case.
    if (!hadHierarchy) {
      if (!ownFlat.count(text)) flags |= kKeywordsAdded;
    } else {
      const bool known = std::any_of(matchList.begin(), matchList.end(),
                                     [&](const CString& entry) { return entry.CompareNoCase(text.GetString()) == 0; });
      if (!known) flags |= kKeywordsAdded;
    }
    hierarchical.push_back(KeywordsValue(keywordsTag, m_langID, text, flags));
    // Recorded in each mode, since the last level stands for a flat keyword even when the mode
    // derives other texts.
    for (const CString& last : KeywordsDerive(text, eKWHLastLevel, separator)) standIns.insert(KeywordsUpper(last));
    // When all levels are derived, Animals/Owl and Animals/Lynx both give Animals. The seen sets
    // let it into each flat list once, so the result is Animals, Owl and Lynx if the thesaurus
    // leaves the texts alone.
    for (const CString& keyword : KeywordsDerive(KeywordsFlatten(m_engine, text, nullptr), mode, separator)) {
      standIns.insert(KeywordsUpper(keyword));
      const bool whole = mode == eKWHWhole;
      // In whole mode the seen sets are neither asked nor filled, as each hierarchical keyword
      // gives a single flat one.
      if (whole || iptcSeen.insert(keyword).second)
        iptcDerived.push_back(
            KeywordsValue(iptcTag, m_langID, keyword, eValueUpdate | (iptcSet.count(keyword) ? 0 : kKeywordsAdded)));
      if (whole || subjectSeen.insert(keyword).second)
        subjectDerived.push_back(KeywordsValue(subjectTag, m_langID, keyword,
                                               eValueUpdate | (subjectSet.count(keyword) ? 0 : kKeywordsAdded)));
    }
  }

  // Without derived keywords the flat tags stay as they are.
  if (mode != eKWHNone) {
    // Runs after the loop because standIns is complete only once each hierarchical keyword has
    // been seen. An unfed Owl is dropped when Animals/Owl exists; an unfed Barn is kept when
    // nothing gives that text.
    KeywordsKeepUnfed(iptcUnfed, standIns, iptcDerived);
    KeywordsKeepUnfed(subjectUnfed, standIns, subjectDerived);
  }
  // A hierarchy that came with the file and is master stays untouched. Otherwise the gathered one
  // is stored, including keywords that came from flat lists.
  if (keywordsTag != 0 && (!hadHierarchy || !(mergeFlags & eMKHierarchyMaster))) values.SetValue(hierarchical, false, false);
  if (subjectTag != 0) {
    if (subjectDerived.size() != subjectSet.size()) changedTags.push_back(subjectTag);
    values.SetValue(subjectDerived, false, false);
  }
  SVXPIMetadataInfo::SOptions options;
  m_engine->GetMDOptions(CString(location.ExtPart().c_str()), options);
  if (iptcTag != 0 && options.WriteIPTC() && (options.UserAllowCreateIPTCEXIF() || HasIPTC(fileId))) {
    if (iptcDerived.size() != iptcSet.size()) changedTags.push_back(iptcTag);
    values.SetValue(iptcDerived, false, false);
  }
}

// Carries changes of the hierarchical keywords in a value set down to the IPTC, subject and PDF
// lists. Normally only changed hierarchical values count; with force or a replacing write flag all
// of them do, and flat keywords they do not give are marked deleted.
void VXMetabase::PromoteKeywords(UINT fileId, CTagValues& values, DWORD /*unused*/, EKWHierarchyMode mode,
                                 bool force) {
  if (mode == eKWHNone || !m_engine) return;
  const KeywordsFormat format = KeywordsFormatOf(*m_engine, fileId);
  const UINT keywordsTag = GetTagOid(mbslot::kHierarchicalKeywords);
  // skipTarget goes by position: index 0 depends on the IPTC rule, index 2 on the file being a
  // PDF, and index 1 only on its tag being known. A reordering must change both.
  const UINT targets[] = {GetTagOid(mbslot::kIPTCKeywords), GetTagOid(mbslot::kSubject), GetTagOid(mbslot::kPDFKeywords)};
  auto skipTarget = [&](size_t index) {
    if (targets[index] == 0) return true;
    if (index == 2) return !format.pdf;
    if (index == 0) return !KeywordsTakeIPTC(*this, fileId, format.options);
    return false;
  };

  CTagValues::STagData hk;
  const bool hasKeywords = keywordsTag != 0 && values.GetData(keywordsTag, hk) && !hk.values.empty();
  if (!hasKeywords || (hk.writeFlag & kKeywordsWriteDelete)) {
    // No hierarchy (or it goes): the stored flat rows follow the set.
    for (size_t i = 0; i < 3; ++i)
      if (targets[i] != 0 && values.HasTag(targets[i])) values.SetWriteFlag(targets[i], kKeywordsWriteReplaceLang, hk.lang.GetString());
    return;
  }
  // A write flag that replaces the stored hierarchy means its values are the full list, so the
  // flat lists must follow in full as well.
  const bool all = (hk.writeFlag & (kKeywordsWriteReplace | kKeywordsWriteReplaceLang)) != 0 || force;
  const CString separator = PathSepChar();
  std::vector<STagValue> derived;
  for (const STagValue& value : hk.values) {
    if (!all && !(value.flags & (eValueUpdate | eValueDelete))) continue;
    const CString flat = KeywordsFlatten(m_engine, value.value.Value(), value.value.LangID().GetString());
    for (const CString& keyword : KeywordsDerive(flat, mode, separator)) {
      // The copy keeps the flags and language of its hierarchical value, so a delete mark on
      // Animals/Owl reaches each keyword derived from it.
      STagValue copy = value;
      copy.value.Value() = keyword;
      // Repeats are judged by text and language together, and an entry without language covers all
      // languages.
      const bool seen = std::any_of(derived.begin(), derived.end(), [&](const STagValue& d) {
        return d.value.Value() == keyword &&
               (d.value.LangID() == copy.value.LangID() || d.value.LangID().IsEmpty());
      });
      if (!seen) derived.push_back(copy);
    }
  }
  // Sorted by language, then by text in collation order, so new flat keywords are appended in a
  // steady order. A value flagged to use its raw form is compared by that.
  std::stable_sort(derived.begin(), derived.end(), [](const STagValue& a, const STagValue& b) {
    const int lang = a.value.LangID().CompareNoCase(b.value.LangID().GetString());
    if (lang != 0) return lang < 0;
    const CString& ta = (a.flags & eValueUseRaw) ? a.raw.Value() : a.value.Value();
    const CString& tb = (b.flags & eValueUseRaw) ? b.raw.Value() : b.value.Value();
    return ta.Collate(tb.GetString()) < 0;
  });

  for (size_t i = 0; i < 3; ++i) {
    if (skipTarget(i)) continue;
    const UINT target = targets[i];
    std::vector<STagValue> current;
    values.GetValue(target, current);
    bool modified = false;
    auto hasText = [&](const CString& text) {
      return std::any_of(derived.begin(), derived.end(), [&](const STagValue& d) { return d.value.Value() == text; });
    };
    if (all) {
      for (STagValue& value : current) {
        // Values that a derived keyword matches stay. Those already marked deleted or with bit 0x4
        // are passed over, so they do not count as a change again.
        if (hasText(value.value.Value()) || (value.flags & (eValueDelete | 0x4))) continue;
        value.flags = eValueDelete;
        modified = true;
      }
    }
    std::vector<STagValue> appended;
    for (const STagValue& d : derived) {
      // Matched by exact text; the language is ignored because the flat copies are stored without
      // one.
      auto same = std::find_if(current.begin(), current.end(),
                               [&](const STagValue& value) { return value.value.Value() == d.value.Value(); });
      STagValue copy = d;
      copy.oid = target;
      copy.value.LangID() = CString();
      if ((d.flags & eValueDelete) || (all && (d.flags & 0x4))) {
        if (same != current.end() && !(same->flags & (eValueDelete | 0x4))) {
          // Delete takes the place of partial, update and don't-change, so a value never asks for
          // two things at once: update with partial becomes delete alone.
          same->flags = (same->flags | eValueDelete) & ~(eValuePartial | eValueUpdate | eValueDontChange);
        }
        copy.flags = (copy.flags | eValueDelete) & ~(eValuePartial | eValueUpdate | eValueDontChange);
        appended.push_back(copy);
        modified = true;
      } else if (all || (d.flags & eValueUpdate)) {
        // A keyword already in the list is left as it is, unless it was marked deleted; then the
        // mark is taken off. Only a text the list lacks is appended.
        if (same != current.end()) {
          if (same->flags & eValueDelete) {
            same->flags &= ~eValueDelete;
            modified = true;
          }
        } else {
          copy.flags |= eValueUpdate;
          appended.push_back(copy);
          modified = true;
        }
      }
    }
    // An unchanged list is not rewritten, so its tag takes no part in the store or write-back
    // because of this call.
    if (!modified) continue;
    // The list is rebuilt from the edited copy: the old values go, then the current ones return in
    // their order with the new ones behind them.
    values.RemoveValues(target, false, nullptr);
    for (const STagValue& value : current) values.AddValue(value, false, false);
    for (const STagValue& value : appended) values.AddValue(value, false, false);
  }
}

// Moves an edit of the composite keywords to the tags that really hold keywords: the hierarchy, or
// the flat lists when the mode is none. When it runs before PromoteKeywords, the hierarchy filled
// here is what that method derives the flat lists from. True means that at least one tag took the
// edit.
bool VXMetabase::SpreadCompositeKeywords(UINT fileId, CTagValues& values, EKWHierarchyMode mode) {
  const UINT composite = GetTagOid(mbslot::kCompositeKeywords);
  CTagValues::STagData edit;
  if (composite == 0 || !values.TagHasUpdates(composite) || !values.GetData(composite, edit)) return false;
  const UINT hierarchical = GetTagOid(mbslot::kHierarchicalKeywords);
  std::vector<UINT> targets;
  if (mode != eKWHNone) {
    targets.push_back(hierarchical);
  } else {
    // Without an engine there are no format options to ask, and the IPTC list is included.
    if (!m_engine || KeywordsTakeIPTC(*this, fileId, KeywordsFormatOf(*m_engine, fileId).options))
      targets.push_back(GetTagOid(mbslot::kIPTCKeywords));
    targets.push_back(GetTagOid(mbslot::kSubject));
  }
  bool spread = false;
  for (const UINT target : targets) {
    // A target edited in its own right keeps that edit; the composite one does not mix with it.
    if (target == 0 || values.TagHasUpdates(target)) continue;
    // The write flag goes along, so replacing the composite list replaces the target's list too
    // and does not just add to it.
    if (edit.writeFlag != 0) values.SetWriteFlag(target, edit.writeFlag, edit.lang.GetString());
    // Taken by value, as oid and language are changed per target while edit.values must serve the
    // next target unchanged.
    for (STagValue value : edit.values) {
      value.oid = target;
      // The hierarchy's values are in the store's language, as an import
      // makes them; the flat lists' in none.
      value.value.LangID() = target == hierarchical ? m_langID : CString();
      values.AddValue(value, false, false);
    }
    spread = true;
  }
  return spread;
}

// Keeps the engine's keyword groups in step with a file's keywords. Removals go first, so a group
// reached by both a deleted and an inserted keyword ends up holding the file. What cannot be
// settled here is left to the keyword refresher.
bool VXMetabase::UpdateKeywords(UINT fileId, const std::vector<CString>& inserted, const std::vector<CString>& deleted) {
  ValueCacheRemove(fileId);
  if (!m_engine) return true;
  m_engine->UpdateQueue().Pause(kKeywordsPauseMs);
  for (const CString& keyword : deleted) {
    std::vector<UINT> groups;
    if (m_engine->GetKeywordGroups(keyword, groups) != kKeywordsSuccess) continue;
    for (UINT group : groups) m_engine->RemoveGroupFiles(group, fileId, false, 0);
  }
  bool missing = false;
  for (const CString& keyword : inserted) {
    std::vector<UINT> groups;
    // A keyword without a group cannot be assigned yet. It is remembered, and the file goes to the
    // refresher below.
    if (m_engine->GetKeywordGroups(keyword, groups) != kKeywordsSuccess || groups.empty()) {
      missing = true;
      continue;
    }
    for (UINT group : groups) m_engine->AddGroupFiles(group, fileId, false, 0);
  }
  if (!deleted.empty() || missing) {
    {
      std::lock_guard<std::timed_mutex> lock(m_pendingLock);
      // The file is entered before the refresher is signalled, so the woken worker finds it. The
      // lock ends before the signal.
      m_keywordPendingFiles.Set(fileId, 32);
    }
    SignalKeywordRefresher();
  }
  return true;
}
