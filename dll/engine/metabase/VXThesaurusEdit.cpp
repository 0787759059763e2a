// Editing the thesaurus: entries, elements, element paths and synonyms are
// added, renamed, re-keyed, moved and deleted. Every change of the model
// runs under the keyword lock, since the path maps that look-ups read on
// other threads point into it; a live thesaurus then stores itself and tells
// the program through an engine event.
#include <algorithm>
#include <utility>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXGUID.h"
#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXThesaurus.h"

namespace {

// Codes for the edit events. Deleting a whole entry or its elements is reported as changed; the
// removed code goes out for elements, names and synonyms, and a new synonym shares the code of a
// new element.
constexpr UINT kThesaurusEditEventGroup = 5000;
constexpr UINT kThesaurusEditEventAdded = 10;
constexpr UINT kThesaurusEditEventElemAdded = 100;
constexpr UINT kThesaurusEditEventChanged = 110;
constexpr UINT kThesaurusEditEventRemoved = 120;

CString ThesaurusEditNewID() {
  CString id;
  VXGUID::GenerateGUID(id, false, false);
  return id;
}

// Names of the two lists that meet, as language texts ignoring case.
bool ThesaurusEditNameTaken(const std::vector<VXThesaurus::SElement>& list, const VXThesaurus::SElement& element) {
  // Compares each name of the newcomer with each name of the list's own elements. Deeper levels
  // are not searched, so the same name may occur again under another parent, and an element
  // without names clashes with nothing.
  for (const VXThesaurus::SElement& sibling : list)
    for (const VXThesaurus::SValue& taken : sibling.Names)
      for (const VXThesaurus::SValue& name : element.Names)
        if (taken.Equal(name)) return true;
  return false;
}

bool ThesaurusEditHasKey(const VXThesaurus::SElement& element, const CString& key) {
  if (element.Key == key) return true;
  // Depth first, stopping at the first hit, so one call covers the element and its whole subtree.
  return std::any_of(element.Elements.begin(), element.Elements.end(),
                     [&](const VXThesaurus::SElement& child) { return ThesaurusEditHasKey(child, key); });
}

void ThesaurusEditSortSynonyms(std::vector<VXLangString>& synonyms) {
  // Stable, so synonyms that compare equal keep the order in which they were added.
  std::stable_sort(synonyms.begin(), synonyms.end());
}

bool ThesaurusEditFindList(std::vector<VXThesaurus::SElement>& list, VXThesaurus::SElement* owner,
                           const CString& elemID, std::vector<VXThesaurus::SElement>*& found, size_t& index,
                           VXThesaurus::SElement*& parent) {
  // Checks an element itself before its children. The out parameters are written on a hit alone,
  // and the list pointer, index and parent hold until a list they lie in changes.
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].ID == elemID) {
      found = &list;
      index = i;
      parent = owner;
      return true;
    }
    // The element becomes the owner of its children's list. A search that starts with a null owner
    // therefore reports a null parent for elements of the starting list.
    if (ThesaurusEditFindList(list[i].Elements, &list[i], elemID, found, index, parent)) return true;
  }
  return false;
}

}  // namespace

// ---- names

bool VXThesaurus::IsValidName(LPCTSTR name) const {
  // Null is refused, while an empty text passes because none of the searches below finds anything
  // in it.
  if (!name) return false;
  const CString text(name);
  const CString separator = DefaultSeparator();
  if (!separator.IsEmpty() && text.Find(separator.GetString()) >= 0) return false;
  return text.Find(u'|') < 0 && text.Find(u'\\') < 0;
}

void VXThesaurus::GetInvalidNameChars(std::vector<CString>& chars) const {
  chars = {CString(u"|"), CString(u"\\")};
  const CString separator = DefaultSeparator();
  // Lists the separator unless it is already there: with "/" the list has three characters, with
  // "|" it stays at two.
  if (!separator.IsEmpty() && separator != u"|" && separator != u"\\") chars.push_back(separator.Left(1));
}

// ---- helpers

void VXThesaurus::RaiseEditEvent(UINT code, LPCTSTR text1, LPCTSTR text2, int userValue) {
  // Working copies and a thesaurus without an engine raise nothing. The user value is cast to
  // unsigned, so -1 travels as 4294967295.
  if (m_live && m_engine)
    m_engine->EQAdd(kThesaurusEditEventGroup, code, 0, 0, text1, text2, static_cast<DWORD>(userValue));
}

bool VXThesaurus::FindElemList(const CString& elemID, std::vector<SElement>*& list, size_t& index, SElement*& parent) {
  // Starts each entry with a null owner, so a null parent tells the caller that the element is at
  // the top level of its entry.
  for (STEntry& entry : m_entries)
    if (ThesaurusEditFindList(entry.Elements, nullptr, elemID, list, index, parent)) return true;
  return false;
}

void VXThesaurus::AddUsedIDs(const SElement& element) {
  // The set holds ids of entries and elements together; inserting an id that is already there
  // changes nothing.
  m_usedIDs.insert(element.ID);
  for (const SElement& child : element.Elements) AddUsedIDs(child);
}

void VXThesaurus::ReplaceElemIDs(SElement& element) {
  // The element's own id must be new before the loop, since the children copy it into ParentID.
  // The recursion does the same one level down, so the links hold through the whole subtree.
  // EntryID is left alone.
  element.ID = ThesaurusEditNewID();
  for (SElement& child : element.Elements) {
    ReplaceElemIDs(child);
    child.ParentID = element.ID;
  }
}

// ---- entries

VXThesaurus::EResult VXThesaurus::AddEntry(const STEntry& entry) {
  CSingleLock lock(&m_csKeywords, TRUE);
  const STEntry copy(entry);  // the argument may be one of ours
  // Adding an entry whose id exists replaces it. In a live thesaurus that deletion stores and
  // raises its own changed event before the added event below. The lock is taken again inside,
  // which a critical section allows to the thread that holds it.
  DeleteEntry(copy.ID);
  m_entries.push_back(copy);
  // The ids of the entry and its whole tree are registered, so that ValidateElem refuses a later
  // element that brings one of them.
  m_usedIDs.insert(copy.ID);
  for (const SElement& element : copy.Elements) AddUsedIDs(element);
  // Not recursive: the entries are put in order, and the elements inside them stay as they were
  // given.
  SortEntries(m_entries, eSortAlphabetical, false, nullptr);
  ClearVKWPathMap();
  if (m_live) {
    Flush();
    RaiseEditEvent(kThesaurusEditEventAdded, copy.ID.GetString(), nullptr, 0);
  }
  return Ok;
}

VXThesaurus::EResult VXThesaurus::RenameEntry(const CString& entryID, const VXLangString& name, int userValue) {
  CSingleLock lock(&m_csKeywords, TRUE);
  STEntry* entry = nullptr;
  // An unknown entry gives the same result as a bad name, so callers cannot tell the two apart by
  // the code.
  if (!IsValidName(name.Value().GetString()) || !GetEntry(entryID, entry)) return InvalidName;
  // Languages are matched exactly. A language the entry has no name in gets a new name further
  // down, so this call also serves to add translations.
  const auto same = std::find_if(entry->Names.begin(), entry->Names.end(),
                                 [&](const VXLangString& n) { return n.LangID() == name.LangID(); });
  if (same != entry->Names.end()) {
    // An identical text returns before the store and the event.
    if (same->Value() == name.Value()) return Unchanged;
    same->Value() = name.Value();
  } else {
    entry->Names.push_back(name);
  }
  if (m_live) {
    Flush();
    RaiseEditEvent(kThesaurusEditEventChanged, entryID.GetString(), nullptr, userValue);
  }
  return Ok;
}

VXThesaurus::EResult VXThesaurus::SetEntrySortType(const CString& entryID, ESortType type, int userValue) {
  CSingleLock lock(&m_csKeywords, TRUE);
  STEntry* entry = nullptr;
  // An unknown entry counts as Ok, with nothing stored and no event raised.
  if (!GetEntry(entryID, entry)) return Ok;
  entry->SortType = type;
  SortEntry(*entry, true, nullptr);
  if (m_live) {
    Flush();
    RaiseEditEvent(kThesaurusEditEventChanged, entryID.GetString(), nullptr, userValue);
  }
  return Ok;
}

bool VXThesaurus::DeleteEntry(const CString& entryID) {
  CSingleLock lock(&m_csKeywords, TRUE);
  const auto found =
      std::find_if(m_entries.begin(), m_entries.end(), [&](const STEntry& entry) { return entry.ID == entryID; });
  if (found == m_entries.end()) return false;
  // The path maps hold pointers to elements. They are emptied before the erase, which destroys the
  // entry's elements and shifts the entries behind it.
  ClearVKWPathMap();
  m_entries.erase(found);
  if (m_live) {
    Flush();
    RaiseEditEvent(kThesaurusEditEventChanged, entryID.GetString(), nullptr, 0);
  }
  return true;
}

bool VXThesaurus::DeleteEntryElements(const CString& entryID) {
  CSingleLock lock(&m_csKeywords, TRUE);
  STEntry* entry = nullptr;
  if (!GetEntry(entryID, entry)) return false;
  // The entry stays with its names, tags and sort type; its elements go, and with them the targets
  // of the path maps.
  ClearVKWPathMap();
  entry->Elements.clear();
  if (m_live) {
    Flush();
    RaiseEditEvent(kThesaurusEditEventChanged, entryID.GetString(), nullptr, 0);
  }
  return true;
}

// ---- adding elements

VXThesaurus::EResult VXThesaurus::ValidateElem(const SElement& element) {
  // The order of the checks decides which code a caller sees when several apply. Just the element
  // itself is examined, not its children.
  if (element.Names.empty()) return NoName;
  if (element.ID.IsEmpty()) return NotFound;
  // The deletions in this code take no id out of the set, so it records ids that were used as well
  // as those in use.
  if (m_usedIDs.count(element.ID) != 0) return DuplicateID;
  for (const SValue& name : element.Names)
    if (!IsValidName(name.Value().GetString())) return InvalidName;
  // Compares every pair once: with three names these are 0 and 1, 0 and 2, 1 and 2.
  for (size_t i = 0; i < element.Names.size(); ++i)
    for (size_t j = i + 1; j < element.Names.size(); ++j)
      if (element.Names[i] == element.Names[j]) return DuplicateName;
  return Ok;
}

VXThesaurus::EResult VXThesaurus::AddElem(const CString& entryID, LPCTSTR parentID, bool asChild, SElement& element,
                                          int userValue, bool defer, bool skipNameCheck) {
  CSingleLock lock(&m_csKeywords, TRUE);
  ClearVKWPathMap();
  bool generated = false;
  // The id is written into the caller's element, which is how CreateElemPath learns the id of the
  // level it has just made.
  if (element.ID.IsEmpty()) {
    element.ID = ThesaurusEditNewID();
    generated = true;
  }
  // Done after the id is settled, because the children must name the final id as their parent.
  for (SElement& child : element.Elements) child.ParentID = element.ID;
  // A refusal here or further down leaves the caller's element with the id and child links set
  // above, but the model is unchanged.
  if (const EResult valid = ValidateElem(element); valid != Ok) return valid;
  element.EntryID = entryID;
  STEntry* entry = nullptr;
  if (!GetEntry(entryID, entry)) return NotFound;

  // Without a parent id the element goes to the entry's top level and is sorted by the entry's
  // type. The branch below may redirect both to an owning element.
  std::vector<SElement>* target = &entry->Elements;
  ESortType sortType = entry->SortType;
  CString eventParent;
  int eventValue = userValue;
  if (parentID) {
    SElement* parent = nullptr;
    if (!GetElem(CString(parentID), parent)) return NotFound;
    SElement* owner = nullptr;
    // As a child, the element goes under the named one. As a sibling, it goes under that one's
    // parent, and the owner stays null when the named element is at the top level.
    if (asChild) {
      owner = parent;
    } else if (!parent->ParentID.IsEmpty()) {
      if (!GetElem(parent->ParentID, owner)) return NotFound;
    }
    // With a parent id the event carries 0 instead of the caller's value.
    eventValue = 0;
    if (owner) {
      // Under an owner the name check runs even when skipNameCheck is set; that switch applies to
      // the top level alone.
      if (ThesaurusEditNameTaken(owner->Elements, element)) return DuplicateName;
      element.ParentID = owner->ID;
      target = &owner->Elements;
      sortType = owner->SortType;
      eventParent = owner->ID;
    } else {
      // A sibling of a top-level element is a top-level element itself,
      // and its name is checked against the top level's.
      if (!skipNameCheck && ThesaurusEditNameTaken(entry->Elements, element)) return DuplicateName;
      element.ParentID.Empty();
      // The event names the entry as parent for a sibling at the top level. Without a parent id,
      // eventParent stays empty and the event gets null.
      eventParent = entryID;
    }
  } else {
    // Applies to an id brought by the caller; a generated one is new and needs no scan.
    if (!generated && std::any_of(entry->Elements.begin(), entry->Elements.end(),
                                  [&](const SElement& top) { return top.ID == element.ID; }))
      return DuplicateID;
    if (!skipNameCheck && ThesaurusEditNameTaken(entry->Elements, element)) return DuplicateName;
  }
  // Stores a copy, and the list may reallocate and move its elements, so pointers to them from
  // before are void. The caller's element remains its own.
  target->push_back(element);
  m_usedIDs.insert(element.ID);
  ClearVKWPathMap();
  // A deferring caller gets neither sort, store nor event and has to do these itself once its
  // batch is complete.
  if (!defer) SortElems(*target, sortType, nullptr);
  if (m_live && !defer) {
    Flush();
    RaiseEditEvent(kThesaurusEditEventElemAdded, element.ID.GetString(),
                   eventParent.IsEmpty() ? nullptr : eventParent.GetString(), eventValue);
  }
  return Ok;
}

VXThesaurus::EResult VXThesaurus::AddElem(UINT tagOid, LPCTSTR parentID, bool asChild, SElement& element,
                                          int userValue) {
  CSingleLock lock(&m_csKeywords, TRUE);
  STEntry* entry = nullptr;
  // Resolves the tag to an entry and leaves the rest to the other overload, with the name check on
  // and nothing deferred.
  if (!GetEntry(tagOid, entry)) return NotFound;
  const CString entryID = entry->ID;
  return AddElem(entryID, parentID, asChild, element, userValue, false, false);
}

VXThesaurus::EResult VXThesaurus::AddElemFromPath(const CString& entryID, const CString& path, LPCTSTR separator,
                                                  LPCTSTR langID, int userValue, std::vector<CString>* createdIDs) {
  // Cleared before any check, so after a refused path the list is empty rather than holding ids of
  // an earlier call.
  if (createdIDs) createdIDs->clear();
  std::vector<CString> levels;
  VXStringHelper::Split(path, separator ? CString(separator) : DefaultSeparator(), levels, true);
  // Empty levels are dropped: with "|" as separator, "A||B" names the two levels A and B. A path
  // with nothing else is refused.
  std::erase_if(levels, [](const CString& level) { return level.IsEmpty(); });
  if (levels.empty()) return InvalidName;
  // All levels are checked before the first is created, so a bad name cannot leave half a path
  // behind. A custom separator does not lift the ban on the usual characters: with "/", the path
  // "A|B/C" fails on its level "A|B".
  for (const CString& level : levels)
    if (!IsValidName(level.GetString())) return InvalidName;
  CSingleLock lock(&m_csKeywords, TRUE);
  STEntry* entry = nullptr;
  if (!GetEntry(entryID, entry)) return NotFound;
  return CreateElemPath(entryID, CString(), false, entry->Elements, levels, 0, SortLanguage(langID), userValue,
                        createdIDs);
}

VXThesaurus::EResult VXThesaurus::CreateElemPath(const CString& entryID, const CString& parentID, bool inGroup,
                                                 std::vector<SElement>& elements, const std::vector<CString>& levels,
                                                 size_t level, const CString& langID, int userValue,
                                                 std::vector<CString>* createdIDs) {
  CSingleLock lock(&m_csKeywords, TRUE);
  ClearVKWPathMap();
  if (level >= levels.size()) return Ok;
  const CString& text = levels[level];
  const bool last = level + 1 == levels.size();
  // Follows the existing path as far as it goes. For "A|B|C" with A present, the call goes on in
  // A's children at level 1; if B is missing there, B and C are created and two ids are reported.
  for (SElement& element : elements) {
    const SValue* name = NameIn(element, langID);
    // An element without a name in the language is passed over, along with its synonyms and, for a
    // group, its children.
    if (!name) continue;
    if (name->Value().CompareNoCase(text) == 0) {
      if (last) return Ok;
      return CreateElemPath(entryID, element.ID, false, element.Elements, levels, level + 1, langID, userValue,
                            createdIDs);
    }
    // A synonym can end a path but not carry it further, so it counts at the last level alone.
    if (last && std::any_of(element.Synonyms.begin(), element.Synonyms.end(), [&](const VXLangString& synonym) {
          return synonym.LangID() == langID && synonym.Value().CompareNoCase(text) == 0;
        }))
      return Ok;
    // A group is not a level of the path: its children are searched for the same level. Any result
    // but Ok, such as NotInGroup, lets the search go on with the next sibling.
    if (element.Group()) {
      if (CreateElemPath(entryID, element.ID, true, element.Elements, levels, level, langID, userValue, createdIDs) ==
          Ok)
        return Ok;
    }
  }
  // Inside a group nothing is created for a level that was not found. The caller's list has to be
  // searched to its end first, and the missing level is then created there, outside the group.
  if (inGroup) return NotInGroup;
  // The chain is carried by id, not by pointer, because AddElem sorts the list and may move what
  // it has just added.
  CString parent = parentID;
  for (size_t i = level; i < levels.size(); ++i) {
    SElement created;
    SValue name;
    name.LangID() = langID;
    name.Value() = levels[i];
    created.Names.push_back(name);
    created.ParentID = parent;
    const EResult added =
        AddElem(entryID, parent.IsEmpty() ? nullptr : parent.GetString(), !parent.IsEmpty(), created, userValue);
    // Levels created before a failure stay in the model, and their ids are already in createdIDs.
    if (added != Ok) return added;
    if (createdIDs) createdIDs->push_back(created.ID);
    parent = created.ID;
  }
  return Ok;
}

VXThesaurus::EResult VXThesaurus::AddSynonym(const CString& elemID, const VXLangString& synonym, int userValue) {
  if (!IsValidName(synonym.Value().GetString())) return InvalidName;
  CSingleLock lock(&m_csKeywords, TRUE);
  SElement* element = nullptr;
  if (!GetElem(elemID, element)) return NotFound;
  // The check covers this element's synonyms alone; other elements may hold the same one.
  if (std::any_of(element->Synonyms.begin(), element->Synonyms.end(),
                  [&](const VXLangString& held) { return held.Equal(synonym); }))
    return DuplicateName;
  ClearVKWPathMap();
  element->Synonyms.push_back(synonym);
  ThesaurusEditSortSynonyms(element->Synonyms);
  if (m_live) {
    Flush();
    RaiseEditEvent(kThesaurusEditEventElemAdded, elemID.GetString(), synonym.Value().GetString(), userValue);
  }
  return Ok;
}

// ---- changing elements

VXThesaurus::EResult VXThesaurus::RenameElem(const CString& elemID, const VXLangString& name, int userValue) {
  if (!IsValidName(name.Value().GetString())) return InvalidName;
  CSingleLock lock(&m_csKeywords, TRUE);
  SElement* element = nullptr;
  STEntry* entry = nullptr;
  size_t index = 0;
  // A missing element, entry or name in that language all give Ok without a change. Unlike
  // RenameEntry, this adds no name for a new language.
  if (!GetElem(elemID, element) || !GetEntry(element->EntryID, entry) ||
      !FindByLang(element->Names, name.LangID(), index))
    return Ok;
  if (element->Names[index].Value() == name.Value()) return Unchanged;
  ClearVKWPathMap();
  element->Names[index].Value() = name.Value();
  const CString parentID = element->ParentID;
  SortElems(entry->Elements, entry->SortType, nullptr);  // moves the element: use nothing of it hereafter
  if (m_live) {
    Flush();
    RaiseEditEvent(kThesaurusEditEventChanged, elemID.GetString(),
                   parentID.IsEmpty() ? nullptr : parentID.GetString(), userValue);
  }
  return Ok;
}

VXThesaurus::EResult VXThesaurus::UpdateKey(const CString& elemID, const CString& key, int userValue) {
  if (!IsValidName(key.GetString())) return InvalidName;
  // Keys are read by look-ups on other threads too: changed under the lock.
  CSingleLock lock(&m_csKeywords, TRUE);
  SElement* element = nullptr;
  if (!GetElem(elemID, element)) return Ok;
  STEntry* entry = nullptr;
  // An empty key is no key: every element without one would hold it already.
  if (!key.IsEmpty() && GetEntry(element->EntryID, entry) &&
      std::any_of(entry->Elements.begin(), entry->Elements.end(),
                  [&](const SElement& top) { return ThesaurusEditHasKey(top, key); }))
    return DuplicateName;
  element->Key = key;
  if (m_live) {
    Flush();
    RaiseEditEvent(kThesaurusEditEventChanged, elemID.GetString(),
                   element->ParentID.IsEmpty() ? nullptr : element->ParentID.GetString(), userValue);
  }
  return Ok;
}

VXThesaurus::EResult VXThesaurus::UpdateElemDescription(const CString& elemID, const VXLangString& description,
                                                        int userValue) {
  // Descriptions obey the rules for names, so one that contains "|" or "\" is refused.
  if (!IsValidName(description.Value().GetString())) return InvalidName;
  CSingleLock lock(&m_csKeywords, TRUE);
  SElement* element = nullptr;
  size_t index = 0;
  if (!GetElem(elemID, element) || !FindByLang(element->Names, description.LangID(), index)) return Ok;
  if (element->Names[index].Desc == description.Value()) return Unchanged;
  // The description belongs to the name of its language; without such a name there is nowhere to
  // put it and the call has already returned Ok.
  element->Names[index].Desc = description.Value();
  if (m_live) {
    Flush();
    RaiseEditEvent(kThesaurusEditEventChanged, elemID.GetString(),
                   element->ParentID.IsEmpty() ? nullptr : element->ParentID.GetString(), userValue);
  }
  return Ok;
}

VXThesaurus::EResult VXThesaurus::RenameSynonym(const CString& elemID, const VXLangString& synonym,
                                                const CString& newText, int userValue) {
  if (!IsValidName(newText.GetString())) return InvalidName;
  CSingleLock lock(&m_csKeywords, TRUE);
  SElement* element = nullptr;
  if (!GetElem(elemID, element)) return Ok;
  // The language ignores case here while the text must match exactly, so several synonyms can
  // match at once.
  auto matches = [&](const VXLangString& held) {
    return held.LangID().CompareNoCase(synonym.LangID()) == 0 && held.Value() == synonym.Value();
  };
  // Looks for a different synonym that already has the new text. With "car" and "auto" in one
  // language, renaming "car" to "auto" gives DuplicateName, while "car" to "car" passes on and
  // ends as Unchanged.
  if (std::any_of(element->Synonyms.begin(), element->Synonyms.end(), [&](const VXLangString& held) {
        return !matches(held) && held.LangID() == synonym.LangID() && held.Value() == newText;
      }))
    return DuplicateName;
  int changed = 0;
  bool unchanged = false;
  for (VXLangString& held : element->Synonyms) {
    if (!matches(held)) continue;
    if (held.Value() == newText) {
      unchanged = true;
      continue;
    }
    held.Value() = newText;
    ++changed;
  }
  // Nothing matched gives Ok, a match that already had the text gives Unchanged; neither stores.
  if (changed == 0) return unchanged ? Unchanged : Ok;
  ClearVKWPathMap();
  ThesaurusEditSortSynonyms(element->Synonyms);
  if (m_live) {
    Flush();
    // One event for each synonym changed, though the store ran once.
    for (int i = 0; i < changed; ++i)
      RaiseEditEvent(kThesaurusEditEventChanged, elemID.GetString(), synonym.Value().GetString(), userValue);
  }
  return Ok;
}

VXThesaurus::EResult VXThesaurus::SetElemSortType(const CString& elemID, ESortType type, int userValue) {
  CSingleLock lock(&m_csKeywords, TRUE);
  SElement* element = nullptr;
  if (!GetElem(elemID, element)) return Ok;
  element->SortType = type;
  SortElems(element->Elements, type, nullptr);
  if (m_live) {
    Flush();
    RaiseEditEvent(kThesaurusEditEventChanged, elemID.GetString(), nullptr, userValue);
  }
  return Ok;
}

VXThesaurus::EResult VXThesaurus::SetElemFlags(const CString& elemID, UINT set, UINT clear, int userValue) {
  CSingleLock lock(&m_csKeywords, TRUE);
  SElement* element = nullptr;
  if (!GetElem(elemID, element)) return Ok;
  // Groups and exclusions shape the keyword paths.
  ClearVKWPathMap();
  // Clearing comes first, so a bit in both masks ends up set. Flags 0x3 with clear 0x1 and set
  // 0x400 become 0x402.
  element->Flags = (element->Flags & ~clear) | set;
  if (m_live) {
    Flush();
    RaiseEditEvent(kThesaurusEditEventChanged, elemID.GetString(), nullptr, userValue);
  }
  return Ok;
}

bool VXThesaurus::MoveElem(const CString& elemID, bool up, int userValue) {
  CSingleLock lock(&m_csKeywords, TRUE);
  std::vector<SElement>* list = nullptr;
  size_t index = 0;
  SElement* parent = nullptr;
  if (!FindElemList(elemID, list, index, parent)) return false;
  // The first element cannot go up nor the last down; the call then returns false without a store
  // or event.
  if (up ? index == 0 : index + 1 >= list->size()) return false;
  const CString parentID = parent ? parent->ID : CString();
  // Swaps neighbours in their own list, so an element cannot leave its parent this way. The sort
  // type is untouched, and a later sort by name can undo the move.
  std::swap((*list)[index], (*list)[up ? index - 1 : index + 1]);
  ClearVKWPathMap();
  if (m_live) {
    RaiseEditEvent(kThesaurusEditEventChanged, elemID.GetString(), parentID.IsEmpty() ? nullptr : parentID.GetString(),
                   userValue);
    Flush();
  }
  return true;
}

// ---- deleting elements

bool VXThesaurus::DeleteElem(const CString& elemID, int userValue) {
  CSingleLock lock(&m_csKeywords, TRUE);
  std::vector<SElement>* list = nullptr;
  size_t index = 0;
  SElement* parent = nullptr;
  if (!FindElemList(elemID, list, index, parent)) return false;
  // A copy: the caller may name the element by its own id, which the erase frees.
  const CString id = elemID;
  ClearVKWPathMap();
  // The children are held by value and go with the element.
  list->erase(list->begin() + static_cast<std::ptrdiff_t>(index));
  if (m_live) {
    Flush();
    RaiseEditEvent(kThesaurusEditEventRemoved, id.GetString(), nullptr, userValue);
  }
  return true;
}

bool VXThesaurus::DeleteElem(SElement& parent, const CString& elemID, int userValue) {
  CSingleLock lock(&m_csKeywords, TRUE);
  std::vector<SElement>* list = nullptr;
  size_t index = 0;
  SElement* owner = nullptr;
  // Searches below the given parent at any depth. The search starts with that parent as owner, so
  // the owner is not null on a hit, but it may be a deeper element than the one passed in.
  if (!ThesaurusEditFindList(parent.Elements, &parent, elemID, list, index, owner)) return false;
  const CString ownerID = owner->ID;
  const CString ownerParentID = owner->ParentID;
  ClearVKWPathMap();
  list->erase(list->begin() + static_cast<std::ptrdiff_t>(index));
  if (m_live) {
    Flush();
    // Reports the element that lost the child, and that element's parent, where the other overload
    // reports the deleted id.
    RaiseEditEvent(kThesaurusEditEventRemoved, ownerID.GetString(),
                   ownerParentID.IsEmpty() ? nullptr : ownerParentID.GetString(), userValue);
  }
  return true;
}

bool VXThesaurus::DeleteElemValue(const CString& elemID, const CString& langID, int userValue) {
  CSingleLock lock(&m_csKeywords, TRUE);
  SElement* element = nullptr;
  size_t index = 0;
  if (!GetElem(elemID, element) || !FindByLang(element->Names, langID, index)) return false;
  ClearVKWPathMap();
  // The description in that language is part of the name and goes with it.
  element->Names.erase(element->Names.begin() + static_cast<std::ptrdiff_t>(index));
  if (m_live) {
    Flush();
    RaiseEditEvent(kThesaurusEditEventRemoved, elemID.GetString(), nullptr, userValue);
  }
  return true;
}

bool VXThesaurus::DeleteSynonym(const CString& elemID, const CString& langID, const CString& text, int userValue) {
  CSingleLock lock(&m_csKeywords, TRUE);
  SElement* element = nullptr;
  if (!GetElem(elemID, element)) return false;
  // The language must match exactly. An empty text removes all synonyms of the language, and no
  // hit returns false without a store.
  const size_t removed = std::erase_if(element->Synonyms, [&](const VXLangString& held) {
    return held.LangID() == langID && (text.IsEmpty() || held.Value() == text);
  });
  if (removed == 0) return false;
  ClearVKWPathMap();
  if (m_live) {
    Flush();
    RaiseEditEvent(kThesaurusEditEventRemoved, elemID.GetString(), text.GetString(), userValue);
  }
  return true;
}

bool VXThesaurus::DeleteSynonym(const CString& elemID, int userValue) {
  CSingleLock lock(&m_csKeywords, TRUE);
  SElement* element = nullptr;
  if (!GetElem(elemID, element)) return false;
  ClearVKWPathMap();
  // Clears all languages and returns true even when there were no synonyms, so a live thesaurus
  // stores in that case too.
  element->Synonyms.clear();
  if (m_live) {
    Flush();
    RaiseEditEvent(kThesaurusEditEventRemoved, elemID.GetString(), nullptr, userValue);
  }
  return true;
}
