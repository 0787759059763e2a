/*
 * Edits, compares and streams the category record, and works out whether one category depends on
 * another. Streaming runs through a matched pair of operators that hand both formula lists to
 * shared helpers, the reading side also taking older list layouts. The dependency check alternates
 * between Refers, which detects loops and remembers negative answers, and Search, which asks the
 * catalogue for descendants and follows formulas. The editing methods change the record in memory
 * only, so storing it is left to the caller.
 */
#include "engine/catalog/RKGroup5.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "base/RKFile.h"
#include "engine/catalog/RKCatalog.h"

namespace {

constexpr WORD kGroupRecordWord = 0x0060;
// Shares its position with the count of an unmarked list, so an unmarked list of exactly
// 4293853098 elements would be taken for a marked one.
constexpr DWORD kGroupExprListMarker = 0xFFEEFFAA;
constexpr WORD kGroupExprListVersion = 5;
// Lists written before the marker existed.
constexpr WORD kGroupExprUnmarkedVersion = 2;

// The view borrows the string's buffer: it must not outlive the string or a change to it.
std::u16string_view GroupNameView(const CString& s) {
  return std::u16string_view(s.GetString(), static_cast<size_t>(s.GetLength()));
}

// The field order here must match ReadGroupExprList, since elements carry no tags or lengths to
// resynchronise on.
void WriteGroupExprList(CRKFile& file, const CRKGroup5::SExprList& list) {
  file << kGroupExprListMarker << kGroupExprListVersion << static_cast<DWORD>(list.size());
  for (const CRKGroup5::SExpr& e : list)
    file << e.Type << e.Id << e.Text << e.MediaId << e.MediaSerial << e.Flags << e.Arg;
}

void ReadGroupExprList(CRKFile& file, CRKGroup5::SExprList& list) {
  list.clear();
  DWORD count = 0;
  WORD version = kGroupExprUnmarkedVersion;
  file >> count;
  // A first dword of 3 means three elements in the version 2 layout; the marker means that a
  // version word and the real count follow.
  if (count == kGroupExprListMarker) file >> version >> count;
  // Element by element: a count the data cannot hold ends at the stream's end
  // instead of allocating for it.
  for (DWORD i = 0; i < count; ++i) {
    // Built anew for each element, so fields an older version lacks keep their defaults: a version
    // 3 element gets its Flags from the data and an empty Arg.
    CRKGroup5::SExpr e;
    file >> e.Type >> e.Id >> e.Text >> e.MediaId >> e.MediaSerial;
    if (version >= 3) file >> e.Flags;
    if (version >= 4) file >> e.Arg;
    list.push_back(std::move(e));
  }
}

DWORD ReadGroupDword(CRKFile& file) {
  DWORD v = 0;
  file >> v;
  return v;
}

bool GroupListHolds(const std::vector<UINT>& ids, UINT id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The categories on the way down the formulas (a second meeting is a cycle)
// and those already answered no (met again, they answer no at once).
struct GroupReferenceWalk {
  CRKCatalog& catalog;
  UINT id;
  std::unordered_set<UINT> path;
  std::unordered_set<UINT> answeredNo;

  DWORD Refers(const CRKGroup5& group, bool& refers) {
    refers = false;
    const UINT oid = group.Oid();
    // This test comes before the cycle test, so a category reached again by another branch after a
    // finished search is not taken for a loop.
    if (oid == CRKGroup5::kRootId || answeredNo.count(oid)) return CRKGroup5::eResultSuccess;
    // A failed insert means the category is still being searched further up. If A's formula names
    // B and B's names A, the path holds A and B when A comes round again, and the walk ends with
    // the cycle code.
    if (!path.insert(oid).second) return CRKGroup5::kResultCycle;
    const DWORD result = Search(group, refers);
    path.erase(oid);
    // Only a completed search may be remembered as a no. A yes or a failure ends the whole walk,
    // so neither needs recording.
    if (result == CRKGroup5::eResultSuccess && !refers) answeredNo.insert(oid);
    return result;
  }

  DWORD Search(const CRKGroup5& group, bool& refers) {
    std::vector<UINT> below;
    DWORD result = catalog.GetGroupChildrenRecursive(group.Oid(), below);
    if (result != CRKGroup5::eResultSuccess) return result;
    if (GroupListHolds(below, id)) return refers = true, CRKGroup5::eResultSuccess;
    for (const CRKGroup5::SExpr& e : group.StackExpr()) {
      if (e.Type != CRKGroup5::eExprGroup) continue;
      const UINT named = e.Id;
      if (named == id) return refers = true, CRKGroup5::eResultSuccess;
      below.clear();
      result = catalog.GetGroupChildrenRecursive(named, below);
      if (result != CRKGroup5::eResultSuccess) return result;
      if (GroupListHolds(below, id)) return refers = true, CRKGroup5::eResultSuccess;
      // The named category's own formula counts as much as its descendants'.
      below.insert(below.begin(), named);
      for (UINT other : below) {
        // The category being searched is already in path, so passing it to Refers would report a
        // cycle at once. Longer loops through another category are still found.
        if (other == group.Oid()) continue;
        CRKGroup5 record;
        result = catalog.LookupGroup(other, record);
        if (result != CRKGroup5::eResultSuccess) return result;
        result = Refers(record, refers);
        if (result != CRKGroup5::eResultSuccess || refers) return result;
      }
    }
    return CRKGroup5::eResultSuccess;
  }
};

}  // namespace

bool CRKGroup5::SExpr::operator==(const SExpr& other) const {
  return Type == other.Type && Flags == other.Flags && Id == other.Id && Text == other.Text &&
         MediaId == other.MediaId && MediaSerial == other.MediaSerial && Arg == other.Arg;
}

// Resets through the member initialisers, so IconIndex returns to -1 and a new field needs only
// its own initialiser.
void CRKGroup5::SGroupData::Clear() { *this = SGroupData(); }

CRKGroup5::CRKGroup5(UINT oid) : CRKDBObject(oid) {}

CRKGroup5::CRKGroup5(const CRKGroup5& other) : CRKDBObject(other), m_data(other.m_data) {}

CRKGroup5& CRKGroup5::operator=(const CRKGroup5& other) {
  CRKDBObject::operator=(other);
  m_data = other.m_data;
  m_inError = other.m_inError;
  return *this;
}

CRKGroup5::~CRKGroup5() = default;

bool CRKGroup5::IsChildGroup(UINT id) const {
  return std::find(m_data.Children.begin(), m_data.Children.end(), id) != m_data.Children.end();
}

// Sequence 1 sorts before sequence 2 whatever the names; at equal sequences "Zoo" precedes
// "apple", as Z is 0x5A and a is 0x61. Equality ignores case, so "Zoo" and "zoo" are equal and yet
// ordered.
bool CRKGroup5::operator<(const CRKGroup5& other) const {
  if (m_data.SortSequence != other.m_data.SortSequence) return m_data.SortSequence < other.m_data.SortSequence;
  return GroupNameView(m_data.Name) < GroupNameView(other.m_data.Name);
}

bool CRKGroup5::operator==(const CRKGroup5& other) const {
  return m_data.Name.CompareNoCase(other.m_data.Name) == 0;
}

// Only this record's list changes; the child's own Parent is not touched.
DWORD CRKGroup5::AddChild(UINT id) {
  if (m_oid == kRootId) return eResultSuccess;
  if (IsChildGroup(id)) return eResultAlreadyPresent;
  m_data.Children.push_back(id);
  return eResultSuccess;
}

DWORD CRKGroup5::RemoveChild(UINT id) {
  if (m_oid == kRootId) return eResultSuccess;
  auto it = std::find(m_data.Children.begin(), m_data.Children.end(), id);
  if (it == m_data.Children.end()) return eResultNotFound;
  m_data.Children.erase(it);
  return eResultSuccess;
}

DWORD CRKGroup5::RemoveImage(UINT fileId) {
  if (m_oid == kRootId) return eResultSuccess;
  if (!m_data.Files.Test(fileId)) return eResultNotFound;
  m_data.Files.Clear(fileId);
  return eResultSuccess;
}

DWORD CRKGroup5::RemoveImage(const std::vector<UINT>& fileIds) {
  // The not-found answers are dropped, so ids that are not assigned do not stop the rest.
  for (UINT id : fileIds) RemoveImage(id);
  return eResultSuccess;
}

DWORD CRKGroup5::RemoveImage(const CBitVector& fileIds) {
  std::vector<UINT> ids;
  fileIds.Convert(ids);
  return RemoveImage(ids);
}

bool CRKGroup5::HasReference(UINT id, ERefType kind) const {
  if (m_oid == kRootId) return false;
  for (const SExpr& e : m_data.StackExpr) {
    switch (kind) {
      case eRefGroup:
        if (e.Type == eExprGroup && e.Id == id) return true;
        break;
      case eRefFolder:
        if ((e.Type == eExprFolder || e.Type == eExprFolderRecursive) && e.Id == id) return true;
        break;
      case eRefCollection:
        // Id 1 matches whatever Id the element holds, even 0 for an operand that was not resolved.
        if ((e.Type == eExprRating || e.Type == eExprLabel || e.Type == eExprCollection) && (e.Id == id || id == 1))
          return true;
        break;
    }
  }
  return false;
}

// ---- folder references of the formula

bool CRKGroup5::UpdateFolderReference(CRKCatalog& catalog, UINT oldId, UINT newId) {
  if (m_oid == kRootId) return false;
  CRKFolder5 folder;
  // Looked up before either list is touched, so a missing folder leaves both as they were.
  if (catalog.LookupFolder(newId, folder) != eResultSuccess) return false;
  // Stops at the first match, so a formula naming the old folder twice needs a second call. With
  // equal ids each call finds the same element again, and a loop on the result would not end.
  auto moveFirst = [&](SExprList& list) {
    for (SExpr& e : list)
      if ((e.Type == eExprFolder || e.Type == eExprFolderRecursive) && e.Id == oldId) {
        e.Id = newId;
        e.MediaId = folder.MediaID();
        e.MediaSerial = folder.MediaSerial();
        return true;
      }
    return false;
  };
  // The written list has to move along with the postfix one, or the shown formula would name
  // another folder than the evaluated one.
  moveFirst(m_data.InfixExpr);
  return moveFirst(m_data.StackExpr);
}

DWORD CRKGroup5::HasGroupReference(CRKCatalog& catalog, UINT id, bool& refers) const {
  GroupReferenceWalk walk{catalog, id, {}, {}};
  // On a failure code refers is false, so callers must test the code before the answer.
  return walk.Refers(*this, refers);
}

bool CRKGroup5::HasGroupReference(CRKCatalog& catalog, UINT id) const {
  bool refers = false;
  // The call must stay on the left: it fills refers before the right side reads it.
  return HasGroupReference(catalog, id, refers) != eResultSuccess || refers;
}

// With the bar allowed, a@b|c becomes a_b|c, otherwise a_b_c. Different names can thus end up the
// same.
CString CRKGroup5::CleanName(const CString& text, bool allowVerticalBar) {
  CString clean = text;
  clean.Replace(u'"', u'_');
  clean.Replace(u'@', u'_');
  if (!allowVerticalBar) clean.Replace(u'|', u'_');
  return clean;
}

// Knows no marker: given a marked list, it would read the marker as the count.
void CRKGroup5::Version1SExprRead(CRKFile& file, SExprList& list) {
  list.clear();
  const DWORD count = ReadGroupDword(file);
  for (DWORD i = 0; i < count; ++i) {
    SExpr e;
    file >> e.Type >> e.Id >> e.Text;
    list.push_back(std::move(e));
  }
}

// LastSel and the error mark are not written. The version word is the current one, even for a
// record read from an older form.
CRKFile& operator<<(CRKFile& file, const CRKGroup5& group) {
  const CRKGroup5::SGroupData& d = group.m_data;
  file << kGroupRecordWord << group.m_oid << CRKGroup5::kStoredVersion << d.Parent;
  WriteGroupExprList(file, d.StackExpr);
  WriteGroupExprList(file, d.InfixExpr);
  file << d.Name << d.Description << d.Files << d.Children << d.Shortcut;
  file << d.Flags << static_cast<DWORD>(d.TextColor) << static_cast<DWORD>(d.BackColor) << d.IconIndex
       << d.Thumbnail << d.SortSequence << d.ColorCodeSettings << d.TransferSettings << d.Alias;
  return file;
}

CRKFile& operator>>(CRKFile& file, CRKGroup5& group) {
  // Read into a fresh record, so that a record cut short leaves the caller's as it was.
  CRKGroup5::SGroupData d;
  WORD word = 0;
  WORD version = 0;
  UINT oid = 0;
  file >> word >> oid >> version >> d.Parent;
  ReadGroupExprList(file, d.StackExpr);
  ReadGroupExprList(file, d.InfixExpr);
  file >> d.Name >> d.Description >> d.Files >> d.Children >> d.Shortcut;
  file >> d.Flags;
  d.TextColor = COLORREF(ReadGroupDword(file));
  d.BackColor = COLORREF(ReadGroupDword(file));
  file >> d.IconIndex >> d.Thumbnail >> d.SortSequence >> d.ColorCodeSettings >> d.TransferSettings;
  // A version 97 record ends before this field and keeps alias 0.
  if (version >= CRKGroup5::kStoredVersion) file >> d.Alias;
  if (d.Alias == oid) d.Alias = 0;
  // Id and data change only after the last read has succeeded. The error mark keeps its value,
  // while LastSel becomes empty with the fresh data.
  group.m_oid = oid;
  group.m_data = std::move(d);
  return file;
}
