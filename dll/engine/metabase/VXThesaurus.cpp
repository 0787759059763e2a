#include "engine/metabase/VXThesaurus.h"

#include <utility>

#include "base/VXGUID.h"

namespace {

// Takes the list over, leaving the source empty whatever the library's
// moved-from state would be.
template <typename T>
void ThesaurusTakeList(std::vector<T>& to, std::vector<T>& from) {
  if (&to == &from) return;
  to = std::move(from);
  from.clear();
}

}  // namespace

VXThesaurus::SElement::SElement(SElement&& other) noexcept
    : EntryID(other.EntryID),
      ParentID(other.ParentID),
      ID(other.ID),
      Key(other.Key),
      SortType(other.SortType),
      Flags(other.Flags) {
  ThesaurusTakeList(Names, other.Names);
  ThesaurusTakeList(Synonyms, other.Synonyms);
  ThesaurusTakeList(Elements, other.Elements);
}

VXThesaurus::SElement& VXThesaurus::SElement::operator=(SElement&& other) noexcept {
  if (this == &other) return *this;
  EntryID = other.EntryID;
  ParentID = other.ParentID;
  ID = other.ID;
  Key = other.Key;
  SortType = other.SortType;
  Flags = other.Flags;
  ThesaurusTakeList(Names, other.Names);
  ThesaurusTakeList(Synonyms, other.Synonyms);
  // The source may be one of our own children: take its list before ours goes.
  std::vector<SElement> children = std::move(other.Elements);
  other.Elements.clear();
  Elements = std::move(children);
  return *this;
}

VXThesaurus::SElement::~SElement() = default;

VXThesaurus::STEntry::STEntry(STEntry&& other) noexcept
    : ID(other.ID), Flags(other.Flags), SortType(other.SortType) {
  ThesaurusTakeList(MDKeys, other.MDKeys);
  ThesaurusTakeList(Names, other.Names);
  ThesaurusTakeList(Elements, other.Elements);
}

VXThesaurus::STEntry& VXThesaurus::STEntry::operator=(STEntry&& other) noexcept {
  if (this == &other) return *this;
  ID = other.ID;
  Flags = other.Flags;
  SortType = other.SortType;
  ThesaurusTakeList(MDKeys, other.MDKeys);
  ThesaurusTakeList(Names, other.Names);
  ThesaurusTakeList(Elements, other.Elements);
  return *this;
}

VXThesaurus::STEntry::~STEntry() = default;

VXThesaurus::SHistoryItem::SHistoryItem(const VXLangString& keyword, int number, int order, LPCTSTR id)
    : Keyword(keyword), Number(number), Order(order) {
  if (id && *id) {
    ID = id;
  } else {
    VXGUID::GenerateGUID(ID, false, false);
  }
}

VXThesaurus::SHistoryItem::~SHistoryItem() = default;

bool VXThesaurus::SHistoryItem::operator<(const SHistoryItem& other) const {
  if (Order != other.Order) return Order < other.Order;
  return Keyword < other.Keyword;
}

bool VXThesaurus::SHistoryItem::operator==(const SHistoryItem& other) const { return Keyword.Equal(other.Keyword); }

VXThesaurus::SHistory::SHistory(LPCTSTR name) {
  if (name) Name = name;
}

VXThesaurus::SHistory::SHistory(SHistory&& other) noexcept : Name(other.Name) {
  for (int i = 0; i < eItemTypeCount; ++i) ThesaurusTakeList(Items[i], other.Items[i]);
}

VXThesaurus::SHistory& VXThesaurus::SHistory::operator=(SHistory&& other) noexcept {
  Name = other.Name;
  for (int i = 0; i < eItemTypeCount; ++i) ThesaurusTakeList(Items[i], other.Items[i]);
  return *this;
}

VXThesaurus::SHistory::~SHistory() = default;

VXThesaurus::VXThesaurus(CRKEngine5* engine) : m_engine(engine) {}

VXThesaurus::~VXThesaurus() = default;
