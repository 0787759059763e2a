/*
 * Keeps a folder's record and lets readers follow its file list without comparing whole lists.
 * Each edit of that list either logs one change, which raises the count in the state, or starts a
 * new base, which tells holders of an older state to read the list again. A change is logged when
 * it alters whether the list names an id; copies, whole-list replacements and edits of a repeated
 * id take a new base. The stream operators write and read the fields in one fixed order, so they
 * must be changed together.
 */
#include "engine/catalog/RKFolder5.h"

#include <algorithm>
#include <atomic>

#include "base/RKFile.h"
#include "win32/Crt.h"
#include "win32/TimeZone.h"

namespace {

constexpr WORD kFolderRecordWord = 0x0060;

bool FolderListHas(const std::vector<UINT>& list, UINT id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// Takes out the first occurrence; false when there is none.
bool FolderListRemove(std::vector<UINT>& list, UINT id) {
  auto it = std::find(list.begin(), list.end(), id);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

// Bases of file-list states, one process-wide sequence: two records (or one
// record before and after an assignment) never share a base.
std::atomic<uint64_t> g_folderFilesBases{0};

}  // namespace

CRKFolder5::CRKFolder5(UINT oid) : CRKDBObject(oid) { NewFilesBase(); }

CRKFolder5::CRKFolder5(const CRKURI& uri, UINT oid, UINT parentFolder) : CRKDBObject(oid) {
  m_data.URI = uri;
  m_data.ParentFolder = parentFolder;
  NewFilesBase();
}

// The repeat mark still holds for an identical list, but the change log is not copied, so the copy
// needs a base of its own.
CRKFolder5::CRKFolder5(const CRKFolder5& other)
    : CRKDBObject(other), m_data(other.m_data), m_filesRepeat(other.m_filesRepeat) {
  NewFilesBase();
}

CRKFolder5& CRKFolder5::operator=(const CRKFolder5& other) {
  CRKDBObject::operator=(other);
  m_data = other.m_data;
  m_filesRepeat = other.m_filesRepeat;
  NewFilesBase();
  return *this;
}

void CRKFolder5::NewFilesBase() {
  // Adding 1 keeps 0 out of use, as fetch_add returns the value before the increment. Relaxed
  // order is enough, since the bases need only be unique.
  m_filesState = SFilesState{g_folderFilesBases.fetch_add(1, std::memory_order_relaxed) + 1, 0};
  m_filesKnown = 0;
}

void CRKFolder5::NoteFileChange(UINT id, bool added) {
  // The log is a ring indexed by the count before its increment. After 20 changes it holds numbers
  // 4 to 19: a reader at count 4 can still catch up (20 - 4 = 16), one at count 3 cannot.
  m_filesLog[m_filesState.changes % kFilesLogSize] = SFileChange{id, added};
  ++m_filesState.changes;
  m_filesKnown = std::min<uint64_t>(m_filesKnown + 1, kFilesLogSize);
}

bool CRKFolder5::FilesStillName(UINT id) {
  // Removing 7 from 7, 7, 9 finds it again, giving eSome and true; from 7, 9, 9 the sorted rest
  // shows the repeated 9, giving eSome and then false. Later removals never turn eSome back into
  // eNone, which costs a search but not a wrong answer.
  if (m_filesRepeat == EFilesRepeat::eUnknown) {
    // Once for a list set whole: the id taken out may have been there twice,
    // else a sorted copy of the rest shows a repeated id.
    if (FolderListHas(m_data.Files, id)) {
      m_filesRepeat = EFilesRepeat::eSome;
      return true;
    }
    std::vector<UINT> sorted = m_data.Files;
    std::sort(sorted.begin(), sorted.end());
    m_filesRepeat =
        std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end() ? EFilesRepeat::eNone : EFilesRepeat::eSome;
  }
  if (m_filesRepeat == EFilesRepeat::eNone) return false;
  return FolderListHas(m_data.Files, id);
}

void CRKFolder5::SetFiles(std::vector<UINT> files) {
  m_data.Files = std::move(files);
  // Repeats are accepted here, and the sort that looks for them is put off until a removal needs
  // the answer.
  m_filesRepeat = EFilesRepeat::eUnknown;
  NewFilesBase();
}

void CRKFolder5::InsertFileAt(size_t at, UINT id) {
  // Asked before the insertion, after which the answer would be true for every id.
  const bool had = FolderListHas(m_data.Files, id);
  m_data.Files.insert(m_data.Files.begin() + static_cast<std::ptrdiff_t>(at), id);
  if (had) {
    m_filesRepeat = EFilesRepeat::eSome;
    NewFilesBase();
  } else {
    NoteFileChange(id, true);
  }
}

void CRKFolder5::RemoveFileAt(size_t at) {
  const UINT id = m_data.Files[at];
  m_data.Files.erase(m_data.Files.begin() + static_cast<std::ptrdiff_t>(at));
  // Taking out one of two equal ids leaves the id a member, so logging it as removed would mislead
  // a reader of FilesChangesSince; a new base makes that reader start over.
  if (FilesStillName(id))
    NewFilesBase();
  else
    NoteFileChange(id, false);
}

CRKFolder5::~CRKFolder5() = default;

DWORD CRKFolder5::MediaSerialDW() const { return static_cast<DWORD>(_wtoi64(m_data.MediaSerial.GetString())); }

CString CRKFolder5::MediaSerialWindows() const {
  const ULONG serial = wcstoul(m_data.MediaSerial.GetString(), nullptr, 0);
  CString text;
  // The halves are not padded with zeros: 0x12340005 gives "1234-5".
  text.Format(u"%X-%X", static_cast<UINT>(serial >> 16), static_cast<UINT>(serial & 0xFFFF));
  return text;
}

CString CRKFolder5::FriendlyName() const {
  if (!m_data.FriendlyNameText.IsEmpty()) return m_data.FriendlyNameText;
  return CString(m_data.URI.LastName().c_str());
}

void CRKFolder5::AddChild(UINT id) {
  if (FolderListHas(m_data.Children, id)) return;
  m_data.Children.push_back(id);
  Touch();
}

void CRKFolder5::RemoveChild(UINT id) {
  if (FolderListRemove(m_data.Children, id)) Touch();
}

void CRKFolder5::AddFile(UINT id) {
  if (FolderListHas(m_data.Files, id)) return;
  m_data.Files.push_back(id);
  NoteFileChange(id, true);
  if (m_data.Thumbnail == 0) m_data.Thumbnail = id;
  Touch();
}

void CRKFolder5::RemoveFile(UINT id) {
  if (!FolderListRemove(m_data.Files, id)) return;
  if (FilesStillName(id))
    NewFilesBase();
  else
    NoteFileChange(id, false);
  // Chosen after the removal, so that front() is a remaining file: taking thumbnail 7 out of 7, 9
  // selects 9. An emptied list gives 0, which lets the next AddFile set the thumbnail.
  if (m_data.Thumbnail == id) m_data.Thumbnail = m_data.Files.empty() ? 0 : m_data.Files.front();
  Touch();
}

void CRKFolder5::Touch() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  m_data.LastUpdate = COleDateTime(now);
}

bool CRKFolder5::operator<(const CRKFolder5& other) const { return m_data.URI < other.m_data.URI; }

CRKFile& operator<<(CRKFile& file, const CRKFolder5& folder) {
  const CRKFolder5::SData& d = folder.m_data;
  file << kFolderRecordWord << folder.m_oid << kFolderRecordWord << d.Flags << d.LastUpdate;
  file << d.MediaID << d.MediaSerial << d.Comment;
  file << static_cast<DWORD>(d.URI.Type()) << d.URI.IsFolder() << d.URI.AsString();
  file << d.ParentFolder << d.Children << d.Files << d.Thumbnail << d.IconIndex;
  file << d.FriendlyNameText << d.LastSel;
  file << d.ColorCodeSettings << static_cast<DWORD>(d.TextColor) << static_cast<DWORD>(d.BackColor);
  return file;
}

CRKFile& operator>>(CRKFile& file, CRKFolder5& folder) {
  // Read into a fresh record, so that a record cut short leaves the caller's as it was.
  CRKFolder5::SData d;
  WORD word = 0;
  UINT oid = 0;
  DWORD type = 0;
  bool isFolder = false;
  std::u16string location;
  DWORD textColor = 0;
  DWORD backColor = 0;
  // Both marker words land in the same variable, read just to move the stream on.
  file >> word >> oid >> word >> d.Flags >> d.LastUpdate;
  file >> d.MediaID >> d.MediaSerial >> d.Comment;
  file >> type >> isFolder >> location;
  file >> d.ParentFolder >> d.Children >> d.Files >> d.Thumbnail >> d.IconIndex;
  file >> d.FriendlyNameText >> d.LastSel;
  file >> d.ColorCodeSettings >> textColor >> backColor;
  d.URI.Set(location, isFolder);
  d.TextColor = COLORREF(textColor);
  d.BackColor = COLORREF(backColor);
  folder.m_oid = oid;
  folder.m_data = std::move(d);
  // Nothing has checked the list just read for repeated ids, so the first removal must.
  folder.m_filesRepeat = CRKFolder5::EFilesRepeat::eUnknown;
  folder.NewFilesBase();
  return file;
}
