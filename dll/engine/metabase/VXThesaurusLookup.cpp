// The read side of the thesaurus: entries and elements by id, key, name or
// path; keyword paths of elements; keywords resolved through the two path
// maps of the virtual keywords; flattening, group stripping and exploding.
#include <algorithm>
#include <set>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXRegExp.h"
#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXThesaurus.h"

namespace {

constexpr int kThesaurusLookupTrackLevel = 50;

// The levels of a path: cut at the separator's characters, trimmed, empty
// levels dropped.
std::vector<CString> ThesaurusLookupLevels(const CString& path, const CString& separator) {
  std::vector<CString> levels;
  VXStringHelper::Split(path, separator, levels, true);
  // Leading, trailing and doubled separators leave empty levels, so "/A//B/" gives just A and B. A
  // path made only of separators gives no levels at all, which callers must test before they use
  // the first or last one.
  std::erase_if(levels, [](const CString& level) { return level.IsEmpty(); });
  return levels;
}

// Puts the separator only between parts: "" and "A" give "A", then "B" gives "A/B".
void ThesaurusLookupAppend(CString& text, const CString& part, const CString& separator) {
  if (!text.IsEmpty()) text += separator;
  text += part;
}

bool ThesaurusLookupListed(const std::vector<CString>& list, const CString& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

// ---- finding

bool VXThesaurus::GetEntry(const CString& entryID, STEntry*& entry) {
  // The pointer handed out leads into m_entries and is not the caller's to free. When nothing is
  // found, entry keeps its old value, so the result must be tested first.
  for (STEntry& candidate : m_entries) {
    if (candidate.ID == entryID) {
      entry = &candidate;
      return true;
    }
  }
  return false;
}

bool VXThesaurus::GetEntry(UINT tagOid, STEntry*& entry) {
  for (STEntry& candidate : m_entries) {
    // An entry may carry several metadata keys, and the first entry that lists the tag wins.
    if (std::find(candidate.MDKeys.begin(), candidate.MDKeys.end(), tagOid) != candidate.MDKeys.end()) {
      entry = &candidate;
      return true;
    }
  }
  return false;
}

// Searches the trees of all entries depth first, so the cost grows with the whole thesaurus. The
// path functions call it again for each parent they climb to.
bool VXThesaurus::GetElem(const CString& elemID, SElement*& element) {
  for (STEntry& entry : m_entries)
    for (SElement& top : entry.Elements)
      if (FindElem(top, elemID, element)) return true;
  return false;
}

bool VXThesaurus::GetElemByKey(const CString& key, SElement*& element) {
  for (STEntry& entry : m_entries)
    if (entry.GetElemByKey(key, element)) return true;
  return false;
}

bool VXThesaurus::GetElemEntry(const CString& elemID, STEntry*& entry) {
  SElement* element = nullptr;
  // The entry comes from the element's own EntryID, not from the tree in which the element was
  // found, so the two must agree.
  return GetElem(elemID, element) && GetEntry(element->EntryID, entry);
}

bool VXThesaurus::FindElem(SElement& element, const CString& elemID, SElement*& found) {
  if (element.ID == elemID) {
    found = &element;
    return true;
  }
  for (SElement& child : element.Elements)
    if (FindElem(child, elemID, found)) return true;
  return false;
}

// Keys are compared without regard to case, while FindElem compares IDs exactly. An element is
// tested before its children, so of two equal keys on one branch the upper one is found.
bool VXThesaurus::FindElemByKey(SElement& element, const CString& key, SElement*& found) {
  if (element.Key.CompareNoCase(key.GetString()) == 0) {
    found = &element;
    return true;
  }
  for (SElement& child : element.Elements)
    if (FindElemByKey(child, key, found)) return true;
  return false;
}

// Looks at names only; an element known by this value just as a synonym is not found.
bool VXThesaurus::FindElemByValue(SElement& element, const VXLangString& value, SElement*& found) {
  for (const SValue& name : element.Names) {
    if (name.Equal(value)) {
      found = &element;
      return true;
    }
  }
  for (SElement& child : element.Elements)
    if (FindElemByValue(child, value, found)) return true;
  return false;
}

// Collects the matching elements of one entry in tree order. The list is emptied first, so an
// unknown entry leaves it empty as well. The pointers lead into the entry's own tree.
bool VXThesaurus::FindElems(const CString& entryID, const VXLangString& text, EMatchType match,
                            std::vector<SElement*>& found, bool withSynonyms) {
  found.clear();
  STEntry* entry = nullptr;
  if (!GetEntry(entryID, entry)) return false;
  CString needle = text.Value();
  needle.MakeUpper();
  VXRegExp expression;
  // The pattern is taken as written and not from the upper-case needle, since upper case would
  // change its meaning, for example "\d" to "\D".
  if (match == eMatchRegExp) expression.SetPattern(text.Value().GetString(), false);
  auto matches = [&](const CString& candidate) {
    if (match == eMatchRegExp) return expression.Match(candidate.GetString()) == VXRegExp::ReMatch;
    CString upper = candidate;
    upper.MakeUpper();
    return match == eMatchExact ? upper == needle : (match == eMatchContains && upper.Find(needle.GetString()) >= 0);
  };
  // A lambda with a deduced type cannot name itself, so it is handed to itself as the first
  // argument in order to recurse.
  auto search = [&](auto& self, std::vector<SElement>& elements) -> void {
    for (SElement& element : elements) {
      bool hit = false;
      for (const SValue& name : element.Names) {
        // Only names in the language of the searched text count, and the synonyms are tried from
        // such a name.
        if (name.LangID() != text.LangID()) continue;
        if (matches(name.Value())) {
          hit = true;
          break;
        }
        if (withSynonyms) {
          for (const VXLangString& synonym : element.Synonyms) {
            if (synonym.LangID() == text.LangID() && matches(synonym.Value())) {
              hit = true;
              break;
            }
          }
          if (hit) break;
        }
      }
      // A hit stands for its whole branch: the elements below it are not searched, so a matching
      // child of a matching parent is not listed.
      if (hit)
        found.push_back(&element);
      else
        self(self, element.Elements);
    }
  };
  search(search, entry->Elements);
  return !found.empty();
}

// ---- keyword paths

bool VXThesaurus::GetElemPath(const CString& elemID, CString& path, LPCTSTR langID, LPCTSTR separator,
                              bool includeGroups, bool includeExcluded) {
  // Builds the path from the element upwards, putting each parent's name in front. Levels that
  // TakesPart refuses are passed over but the climb goes on, so for Animals > Mammals > Dog with
  // Mammals refused the path is "Animals/Dog".
  path.Empty();
  const CString language = langID ? CString(langID) : m_langID;
  const CString sep = separator ? CString(separator) : DefaultSeparator();
  SElement* element = nullptr;
  if (!GetElem(elemID, element)) return false;
  // A damaged parent chain may lead back to an element already met.
  std::set<CString> met{element->ID};
  while (element) {
    if (TakesPart(*element, includeGroups, includeExcluded)) {
      // A level without a name in the language is left out quietly, where ToString would fail.
      if (const SValue* name = NameIn(*element, language))
        path = path.IsEmpty() ? name->Value() : name->Value() + sep + path;
    }
    // The element's own ID is already in the set, so an element that names itself as parent stops
    // here too. With A under B and B under A, a start at A gives "B/A".
    if (element->ParentID.IsEmpty() || !met.insert(element->ParentID).second) break;
    SElement* parent = nullptr;
    // A parent that cannot be found ends the climb, and the path built so far is still returned.
    element = GetElem(element->ParentID, parent) ? parent : nullptr;
  }
  // Separators are put only between names, so one at the end belongs to the last name itself. One
  // such character is cut off.
  if (sep.GetLength() == 1 && !path.IsEmpty() && path.Right(1) == sep) path.Truncate(path.GetLength() - 1);
  return !path.IsEmpty();
}

bool VXThesaurus::GetElemFromPath(const CString& entryID, const CString& path, SElement*& element, LPCTSTR separator,
                                  bool includeGroups, bool includeExcluded) {
  // The way back from GetElemPath, within one entry. Names are compared in the thesaurus's own
  // language, so a path built in another language may not be found.
  const std::vector<CString> levels = ThesaurusLookupLevels(path, separator ? CString(separator) : DefaultSeparator());
  STEntry* entry = nullptr;
  if (levels.empty() || !GetEntry(entryID, entry)) return false;
  return FindElemPath(entry->Elements, levels, 0, m_langID, element, includeGroups, includeExcluded);
}

bool VXThesaurus::FindElemPath(std::vector<SElement>& elements, const std::vector<CString>& levels, size_t level,
                               const CString& langID, SElement*& element, bool includeGroups, bool includeExcluded) {
  if (level >= levels.size()) return false;
  for (SElement& candidate : elements) {
    // An element that takes no part uses up no level: its children are compared with the same
    // level. For the path A/B and the tree A > G > B with G refused, B is still tested against the
    // second level.
    if (!TakesPart(candidate, includeGroups, includeExcluded)) {
      if (FindElemPath(candidate.Elements, levels, level, langID, element, includeGroups, includeExcluded)) return true;
      continue;
    }
    const SValue* name = NameIn(candidate, langID);
    if (!name || name->Value().CompareNoCase(levels[level].GetString()) != 0) continue;
    if (level + 1 == levels.size()) {
      element = &candidate;
      return true;
    }
    // A branch that fails does not end the search, because a later sibling may have the same name
    // and hold the rest of the path.
    if (FindElemPath(candidate.Elements, levels, level + 1, langID, element, includeGroups, includeExcluded))
      return true;
  }
  return false;
}

bool VXThesaurus::GetElemSynonyms(const CString& elemID, std::vector<CString>& synonyms, const CString& langID,
                                  LPCTSTR separator) {
  // Adds to the caller's list without clearing it, and the result only says whether that list
  // holds anything. Pass an empty list to learn about this element alone.
  const CString sep = separator ? CString(separator) : DefaultSeparator();
  SElement* element = nullptr;
  if (GetElem(elemID, element)) {
    std::vector<CString> own;
    VXLangString::FindByLang(element->Synonyms, own, langID, false, false);
    CString parentPath;
    // A synonym takes the place of the element's own name, so only the parent's path goes before
    // it: "Hound" for Animals/Dog becomes "Animals/Hound". An element that is its own parent is
    // treated as a top one, or its own name would slip into the path.
    if (!element->ParentID.IsEmpty() && element->ParentID != element->ID)
      GetElemPath(element->ParentID, parentPath, langID.GetString(), sep.GetString(), false, true);
    for (const CString& synonym : own) synonyms.push_back(parentPath.IsEmpty() ? synonym : parentPath + sep + synonym);
  }
  return !synonyms.empty();
}

bool VXThesaurus::ToString(const CString& elemID, const CString& separator, const CString& langID,
                           const CString& suffix, CString& text, bool includeGroups, bool withEntryName) {
  // Stricter than GetElemPath: a missing name or a missing parent makes it fail, and excluded
  // levels stay in the path. After a failure text may hold part of a path, so it is of use only
  // when the result is true.
  text.Empty();
  SElement* element = nullptr;
  if (!GetElem(elemID, element)) return false;
  // Taken before the climb, because element is moved to its parents below.
  const CString entryID = element->EntryID;
  std::set<CString> met{element->ID};
  while (true) {
    if (!element->Group() || includeGroups) {
      const SValue* name = NameIn(*element, langID);
      if (!name) return false;
      text = text.IsEmpty() ? name->Value() : name->Value() + separator + text;
    }
    // A parent already met ends the walk as the top would.
    if (element->ParentID.IsEmpty() || !met.insert(element->ParentID).second) break;
    SElement* parent = nullptr;
    if (!GetElem(element->ParentID, parent)) return false;
    element = parent;
  }
  if (withEntryName) {
    STEntry* entry = nullptr;
    const CString name =
        GetEntry(entryID, entry) ? CString(VXLangString::FindByLang(entry->Names, langID, true, u"")) : CString();
    if (name.IsEmpty()) return false;
    text = text.IsEmpty() ? name : name + separator + text;
  }
  // The suffix is added unchecked. KeywordStripGroupLevels passes the lower levels here that the
  // thesaurus does not know.
  if (!suffix.IsEmpty()) ThesaurusLookupAppend(text, suffix, separator);
  return true;
}

void VXThesaurus::ExplodeElem(const SElement& element, std::vector<CString>& paths, std::vector<CString>& synonyms,
                              bool withSynonyms, const CString& langID) {
  // Groups give no path of their own, but their synonyms and children are still visited. Keyword
  // paths are built in the thesaurus's language, while langID applies to the synonyms only.
  if (!element.Group()) {
    CString path;
    GetElemPath(element.ID, path, m_langID.GetString(), nullptr, false, true);
    if (!path.IsEmpty() && !ThesaurusLookupListed(paths, path)) paths.push_back(path);
  }
  if (withSynonyms) {
    std::vector<CString> own;
    GetElemSynonyms(element.ID, own, langID, nullptr);
    for (const CString& synonym : own)
      if (!ThesaurusLookupListed(paths, synonym)) synonyms.push_back(synonym);
  }
  // The element's own flag decides whether its children are exploded, so one without it ends the
  // branch even if it has children.
  if (element.Flags & SElement::eFlagSubElements)
    for (const SElement& child : element.Elements) ExplodeElem(child, paths, synonyms, withSynonyms, langID);
}

CString VXThesaurus::KeywordStripGroupLevels(const CString& keyword) {
  // Looks for the longest leading part of the keyword that the thesaurus knows and rewrites that
  // part without groups. With Mammals a group and Rex unknown, "Animals/Mammals/Dog/Rex" fails,
  // "Animals/Mammals/Dog" is found, and the result is "Animals/Dog/Rex". The known part comes back
  // in the thesaurus's spelling, with names in place of synonyms.
  if (keyword.IsEmpty()) return keyword;
  const CString separator = DefaultSeparator();
  const CString language = m_engine ? m_engine->Metabase().LangID() : m_langID;
  CString head = keyword;
  CString suffix;
  SElement* element = nullptr;
  bool isSynonym = false;
  while (!LookupKeyword(head, element, isSynonym, false, true, language.GetString(), separator.GetString(), true, true,
                        false)) {
    int cut = -1;
    for (int i = head.GetLength() - 1; i >= 0 && cut < 0; --i)
      if (separator.Find(head[i]) >= 0) cut = i;
    // No separator is left, or just one at the very start, so no shorter part can be tried and the
    // keyword goes back unchanged. Each other round shortens head, which ends the loop.
    if (cut <= 0) return keyword;
    const CString level = head.Mid(cut + 1);
    // Levels are cut from the end, so each one goes in front of those cut before.
    suffix = suffix.IsEmpty() ? level : level + separator + suffix;
    head = head.Left(cut);
  }
  CString text;
  return ToString(element->ID, separator, language, suffix, text, false, false) ? text : keyword;
}

bool VXThesaurus::FlattenKeyword(const CString& keyword, CString& flat, LPCTSTR langID, LPCTSTR separator) {
  // When no match is found, flat receives the keyword as it came and the result is false, so
  // callers can use flat either way. Only an empty keyword leaves it empty.
  flat.Empty();
  if (keyword.IsEmpty()) return false;
  const CString language = langID && *langID ? CString(langID) : m_langID;
  const CString sep = separator && *separator ? CString(separator) : DefaultSeparator();
  std::vector<CString> tokens;
  if (sep.GetLength() == 1)
    VXStringHelper::Tokenize(keyword, tokens, sep[0], u'"', false, false);
  else
    VXStringHelper::Tokenize(keyword, tokens, sep, u'"', false, false);
  STEntry* keywords = nullptr;
  size_t token = 0;
  if (tokens.empty() || !GetEntry(CString(VIRTUAL_KEYWORDS), keywords) ||
      !FlattenKeyword(tokens, token, keywords->Elements, flat, language, sep)) {
    // Overwrites what the recursive search may have put into flat before it failed.
    flat = keyword;
    return false;
  }
  return true;
}

bool VXThesaurus::FlattenKeyword(const std::vector<CString>& tokens, size_t& token, std::vector<SElement>& elements,
                                 CString& flat, const CString& langID, const CString& separator) {
  // The token index is shared by reference through the whole recursion, so a level matched deep in
  // the tree counts as used for the callers too.
  auto appendRest = [&] {
    for (; token < tokens.size(); ++token) ThesaurusLookupAppend(flat, tokens[token], separator);
  };
  for (SElement& element : elements) {
    if (token >= tokens.size()) return false;
    if (element.Group()) {
      // A group's own name never matches: the keyword left it out.
      if (element.Elements.empty()) {
        // An empty group accepts what is left of the keyword as it stands, since there is nothing
        // below it to compare with.
        appendRest();
        return true;
      }
      if (FlattenKeyword(tokens, token, element.Elements, flat, langID, separator)) return true;
      continue;
    }
    const SValue* name = NameIn(element, langID);
    if (!name) continue;
    if (name->Value() != tokens[token]) {
      if (element.Excluded() || element.Synonyms.empty()) continue;
      for (const VXLangString& synonym : element.Synonyms) {
        if (synonym.LangID() == langID && synonym.Value() == tokens[token]) {
          ThesaurusLookupAppend(flat, synonym.Value(), separator);
          return true;
        }
      }
      return false;
    }
    // An excluded element uses up its token but adds no text: with Places excluded,
    // "Places/Berlin" becomes "Berlin".
    if (!element.Excluded()) ThesaurusLookupAppend(flat, name->Value(), separator);
    ++token;
    if (token < tokens.size()) {
      // The first element whose name matches decides: its result is returned and later siblings of
      // the same name are not tried, unlike in FindElemPath.
      if (!element.Elements.empty()) return FlattenKeyword(tokens, token, element.Elements, flat, langID, separator);
      // Below the last known element the rest is copied unchecked, so with Berlin having no
      // children "Places/Berlin/Mitte" keeps Mitte at the end.
      appendRest();
    }
    return true;
  }
  return false;
}

// ---- the path maps

void VXThesaurus::ListElemPaths(const CString& prefix, std::vector<SElement>& elements, const CString& langID,
                                const CString& separator, bool caseSensitive, bool withSynonyms, bool includeGroups,
                                bool includeExcluded, CPathMap& map) {
  // Fills the map with one key for each path, with a separator at both ends, such as
  // "/ANIMALS/DOG/". The prefix must therefore already end in the separator. The values point at
  // the elements in the tree, so the map must be cleared before the tree is changed.
  for (SElement& element : elements) {
    if (!TakesPart(element, includeGroups, includeExcluded)) {
      // The children get the unchanged prefix, so the level that takes no part disappears from
      // their keys.
      ListElemPaths(prefix, element.Elements, langID, separator, caseSensitive, withSynonyms, includeGroups,
                    includeExcluded, map);
      continue;
    }
    CString path;
    if (const SValue* name = NameIn(element, langID)) {
      path = prefix + name->Value() + separator;
      if (!caseSensitive) path.MakeUpper();
      map.emplace(path, SPathMapItem{false, &element});
    }
    // Synonyms are keys beside the element's name, marked as such. The children's keys are built
    // on the name alone, so a path that goes on below a synonym is not in the map.
    if (withSynonyms) {
      std::vector<CString> synonyms;
      VXLangString::FindByLang(element.Synonyms, synonyms, langID, true, false);
      for (const CString& synonym : synonyms) {
        CString key = prefix + synonym + separator;
        if (!caseSensitive) key.MakeUpper();
        map.emplace(key, SPathMapItem{true, &element});
      }
    }
    ListElemPaths(path, element.Elements, langID, separator, caseSensitive, withSynonyms, includeGroups,
                  includeExcluded, map);
  }
}

void VXThesaurus::UpdateVKWPathMap(const CString& langID, const CString& separator, bool caseSensitive,
                                   bool withSynonyms, bool includeGroups, bool includeExcluded) {
  CTZLogfileMethodTracker tracker(Log(), kThesaurusLookupTrackLevel, u"VXThesaurus::UpdateVKWPathMap", __LINE__,
                                  RK_SOURCE_FILE);
  // LookupKeyword already holds this lock when it calls here, so the lock must let the same thread
  // in a second time.
  CSingleLock lock(&m_csKeywords, TRUE);
  CString key;
  // One pair of maps is kept, for one set of options. The key joins all that shape them: "/" and
  // "de", not case-sensitive, with synonyms, groups and excluded elements give "/de0111". Callers
  // that alternate between options cause a rebuild at each change.
  key.Format(u"%s%s%d%d%d%d", separator.GetString(), langID.GetString(), caseSensitive ? 1 : 0, withSynonyms ? 1 : 0,
             includeGroups ? 1 : 0, includeExcluded ? 1 : 0);
  // An empty map is built again even under the same key, so keywords that arrive later are picked
  // up.
  if (!m_pathMap.empty() && key == m_pathMapKey) return;
  m_pathMap.clear();
  m_pathMapNoGroups.clear();
  m_pathMapKey = key;
  STEntry* keywords = nullptr;
  if (!GetEntry(CString(VIRTUAL_KEYWORDS), keywords)) return;
  ListElemPaths(separator, keywords->Elements, langID, separator, caseSensitive, withSynonyms, includeGroups,
                includeExcluded, m_pathMap);
  // The second map differs only in leaving groups out, so the same key describes both.
  ListElemPaths(separator, keywords->Elements, langID, separator, caseSensitive, withSynonyms, false, includeExcluded,
                m_pathMapNoGroups);
}

// Drops the element pointers held in both maps; the next lookup builds them again.
void VXThesaurus::ClearVKWPathMap() {
  CSingleLock lock(&m_csKeywords, TRUE);
  m_pathMap.clear();
  m_pathMapNoGroups.clear();
  m_pathMapKey.Empty();
}

bool VXThesaurus::LookupKeyword(const CString& keyword, SElement*& element, bool& isSynonym, bool caseSensitive,
                                bool withSynonyms, LPCTSTR langID, LPCTSTR separator, bool includeGroups,
                                bool includeExcluded, bool alsoWithoutGroups) {
  CTZLogfileMethodTracker tracker(Log(), kThesaurusLookupTrackLevel, u"VXThesaurus::LookupKeyword", __LINE__,
                                  RK_SOURCE_FILE);
  // Finds a keyword by its whole path, not by a part of it. On failure isSynonym is false and
  // element keeps its old value.
  isSynonym = false;
  const CString language = langID ? CString(langID) : m_langID;
  const CString sep = separator ? CString(separator) : DefaultSeparator();
  // Held from the update to the last use of the iterator, since another thread with other options
  // would otherwise clear the map in between.
  CSingleLock lock(&m_csKeywords, TRUE);
  UpdateVKWPathMap(language, sep, caseSensitive, withSynonyms, includeGroups, includeExcluded);
  // Must be built just as ListElemPaths builds its keys, with separators at both ends and the same
  // change of case, or nothing would match.
  CString key = sep + keyword + sep;
  if (!caseSensitive) key.MakeUpper();
  auto found = m_pathMap.find(key);
  // The second map finds keywords written without their groups, such as "Animals/Dog" where the
  // group Mammals lies between. Each iterator has to be compared with the end of its own map.
  if (found == m_pathMap.end() && alsoWithoutGroups) {
    found = m_pathMapNoGroups.find(key);
    if (found == m_pathMapNoGroups.end()) return false;
  } else if (found == m_pathMap.end()) {
    return false;
  }
  element = found->second.Element;
  isSynonym = found->second.IsSynonym;
  return true;
}

bool VXThesaurus::LookupKeyword(const CString& keyword, std::vector<CString>& results, bool addSynonyms,
                                bool matchAnyLevel, bool mapWithSynonyms, bool caseSensitive, LPCTSTR langID,
                                LPCTSTR separator, bool includeGroups, bool includeExcluded) {
  CTZLogfileMethodTracker tracker(Log(), kThesaurusLookupTrackLevel, u"VXThesaurus::LookupKeyword", __LINE__,
                                  RK_SOURCE_FILE);
  // Tries the whole path first and falls back to the last level alone. The result is true even
  // when nothing is found, so callers must look at results; false means an exception.
  try {
    results.clear();
    const CString language = langID ? CString(langID) : m_langID;
    const CString sep = separator ? CString(separator) : DefaultSeparator();
    CString text = keyword;
    if (!caseSensitive) text.MakeUpper();
    const std::vector<CString> levels = ThesaurusLookupLevels(text, sep);
    STEntry* keywords = nullptr;
    if (text.IsEmpty() || levels.empty() || !GetEntry(CString(VIRTUAL_KEYWORDS), keywords)) return true;
    const CString fullKey = sep + text + sep;
    // Only the last level is searched for when the whole path is unknown: "Pets/Dog" gives
    // "/DOG/", which also finds "/ANIMALS/DOG/". The separators keep it from hitting "/HOTDOG/".
    const CString lastKey = sep + levels.back() + sep;
    CSingleLock lock(&m_csKeywords, TRUE);
    UpdateVKWPathMap(language, sep, caseSensitive, mapWithSynonyms, includeGroups, includeExcluded);
    auto addPath = [&](const SElement& element, bool plainSynonyms) {
      CString path;
      GetElemPath(element.ID, path, language.GetString(), sep.GetString(), includeGroups, includeExcluded);
      if (!path.IsEmpty()) results.push_back(path);
      if (!addSynonyms) return;
      std::vector<CString> synonyms;
      VXLangString::FindByLang(element.Synonyms, synonyms, language, !plainSynonyms, false);
      // For a match of the whole path the synonyms are returned bare; for a match by last level
      // they are put below the element's path.
      for (const CString& synonym : synonyms) results.push_back(plainSynonyms ? synonym : path + sep + synonym);
    };
    const SPathMapItem* whole = nullptr;
    // The map with the requested groups comes first, and the one without groups is asked only if
    // that fails. The item pointer stays good because the lock is held until the method returns.
    if (auto found = m_pathMap.find(fullKey); found != m_pathMap.end())
      whole = &found->second;
    else if (auto without = m_pathMapNoGroups.find(fullKey); without != m_pathMapNoGroups.end())
      whole = &without->second;
    if (whole) {
      addPath(*whole->Element, true);
      return true;
    }
    for (const auto& [key, item] : m_pathMap) {
      // With matchAnyLevel the level may stand anywhere, so "/DOG/" also hits a child such as
      // "/ANIMALS/DOG/PUG/". Otherwise it must be the end of the key.
      const bool hit = matchAnyLevel
                           ? key.Find(lastKey.GetString()) >= 0
                           : key.GetLength() >= lastKey.GetLength() && key.Right(lastKey.GetLength()) == lastKey;
      if (hit) addPath(*item.Element, false);
    }
    return true;
  } catch (...) {
    if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

void VXThesaurus::GetUsedLanguages(std::vector<CString>& languages) {
  CTZLogfileMethodTracker tracker(Log(), kThesaurusLookupTrackLevel, u"VXThesaurus::GetUsedLanguages", __LINE__,
                                  RK_SOURCE_FILE);
  // The set removes duplicates and sorts the languages. They come from the names and synonyms of
  // elements at all depths; the names of the entries themselves are not counted.
  std::set<CString> used;
  auto collect = [&](auto& self, const std::vector<SElement>& elements) -> void {
    for (const SElement& element : elements) {
      for (const SValue& name : element.Names) used.insert(name.LangID());
      for (const VXLangString& synonym : element.Synonyms) used.insert(synonym.LangID());
      self(self, element.Elements);
    }
  };
  for (const STEntry& entry : m_entries) collect(collect, entry.Elements);
  languages.assign(used.begin(), used.end());
}
