// The orders of entries and elements: by their names in the sort language,
// compared in the mode of the sort type; every sort is stable.
#include <algorithm>

#include "base/VXStringHelper.h"
#include "engine/metabase/VXThesaurus.h"

namespace {

// Puts lists of entries and elements in order for one language, in place and under the keyword
// lock. A sort type is first turned into a direction and a compare mode, which one shared test
// then applies to two names. Sorting entries recursively leads down to their elements and
// children, where the sort type stored at each level decides, not the one given for the entries.
struct SThesaurusSortOrder {
  bool sorts = false;
  bool descending = false;
  VXStringHelper::ECompareMode mode = VXStringHelper::eCompareCollate;
};

SThesaurusSortOrder ThesaurusSortOrder(VXThesaurus::ESortType type) {
  switch (type) {
    case VXThesaurus::eSortAlphabetical:
      return {true, false, VXStringHelper::eCompareCollate};
    case VXThesaurus::eSortAlphabeticalDesc:
      return {true, true, VXStringHelper::eCompareCollate};
    case VXThesaurus::eSortAlphabeticalNoCase:
      return {true, false, VXStringHelper::eCompareCollateNoCase};
    case VXThesaurus::eSortAlphabeticalNoCaseDesc:
      return {true, true, VXStringHelper::eCompareCollateNoCase};
    case VXThesaurus::eSortNumerical:
      return {true, false, VXStringHelper::eCompareInteger};
    case VXThesaurus::eSortNumericalDesc:
      return {true, true, VXStringHelper::eCompareInteger};
    case VXThesaurus::eSortSmart:
      return {true, false, VXStringHelper::eCompareLogical};
    default:
      // A type without a row above leaves sorts false: SortElems then only moves unnamed elements
      // to the front.
      return {};
  }
}

bool ThesaurusSortBefore(const SThesaurusSortOrder& order, const CString& a, const CString& b) {
  const int compared = VXStringHelper::Compare(a, b, order.mode, false);
  // Equal names give false in both directions, as a stable sort requires; negating the ascending
  // test would make 0 count as "before".
  return order.descending ? compared > 0 : compared < 0;
}

}  // namespace

void VXThesaurus::SortElems(std::vector<SElement>& elements, ESortType type, LPCTSTR langID) {
  CSingleLock lock(&m_csKeywords, TRUE);
  ClearVKWPathMap();
  const CString language = SortLanguage(langID);
  if (type == eSortCustom) {
    // A name further up its element's own list comes first.
    std::stable_sort(elements.begin(), elements.end(), [&](const SElement& a, const SElement& b) {
      size_t ia = 0, ib = 0;
      const bool na = FindByLang(a.Names, language, ia);
      const bool nb = FindByLang(b.Names, language, ib);
      // An unnamed element precedes a named one, and two unnamed ones keep their order. Between
      // named ones the index decides: position 0 goes before position 2.
      if (na != nb) return nb;
      return na && ia < ib;
    });
    return;
  }
  // Other types keep the order of named elements; unnamed ones still come first.
  const SThesaurusSortOrder order = ThesaurusSortOrder(type);
  std::stable_sort(elements.begin(), elements.end(), [&](const SElement& a, const SElement& b) {
    const SValue* na = NameIn(a, language);
    const SValue* nb = NameIn(b, language);
    if (!na || !nb) return !na && nb;
    return order.sorts && ThesaurusSortBefore(order, na->Value(), nb->Value());
  });
}

void VXThesaurus::SortEntries(std::vector<STEntry>& entries, ESortType type, bool recursive, LPCTSTR langID) {
  CSingleLock lock(&m_csKeywords, TRUE);
  ClearVKWPathMap();
  const CString language = SortLanguage(langID);
  // Entries have no custom order here, so that type falls back to the alphabetical one.
  const SThesaurusSortOrder order = ThesaurusSortOrder(type == eSortCustom ? eSortAlphabetical : type);
  if (order.sorts) {
    std::stable_sort(entries.begin(), entries.end(), [&](const STEntry& a, const STEntry& b) {
      return ThesaurusSortBefore(order, CString(VXLangString::FindByLang(a.Names, language, true, u"")),
                                 CString(VXLangString::FindByLang(b.Names, language, true, u"")));
    });
  }
  // Runs even when the type left the entries themselves unsorted.
  if (recursive)
    for (STEntry& entry : entries) SortEntry(entry, true, language.GetString());
}

void VXThesaurus::SortEntry(STEntry& entry, bool recursive, LPCTSTR langID) {
  CSingleLock lock(&m_csKeywords, TRUE);
  SortElems(entry.Elements, entry.SortType, langID);
  if (recursive)
    for (SElement& element : entry.Elements) SortElemsDown(element, element.SortType, langID);
}

void VXThesaurus::SortElemsDown(SElement& element, ESortType type, LPCTSTR langID) {
  // The given type orders this element's children; each child's own type then orders the next
  // level.
  SortElems(element.Elements, type, langID);
  for (SElement& child : element.Elements) SortElemsDown(child, child.SortType, langID);
}
