// The catalogue's model, ids, lookups and listings.
#include "engine/catalog/RKCatalog.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <ctime>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalogIndex.h"
#include "engine/catalog/RKFileTransform5.h"
#include "engine/catalog/RKGroupCache.h"
#include "win32/Crt.h"

namespace {

// Bit sets of all files grow in large steps, the others in small ones.
constexpr UINT kCatalogAllFilesGrowth = 1024;
// Marks of file ids held for the next set of all files beyond a quarter of the files.
constexpr size_t kCatalogFileIdsMarksAhead = 4096;
// Look-ups the map answers before the records by id are built, beside a sixteenth of the records.
constexpr size_t kCatalogFileIndexWalksMin = 1024;
constexpr UINT kCatalogBitGrowth = 32;
// Folder ids past twice the records' number and this are not kept by id:
// ids that sparse would make the table mostly empty.
constexpr size_t kCatalogFolderTableSlack = 1024;

// What a page's read copies while it holds the catalogue's lock, into room
// made before it: each file's name's units, and each folder's location and
// medium serial once. The names and locations are put together after the
// lock is let go, so that a page's hundred look-ups hold up no other
// thread with allocations.
class CatalogPageRead {
 public:
  explicit CatalogPageRead(size_t count) : m_files(count, SFile{kNoFolder, 0, 0}) {
    m_names.reserve(count * 32);
    // At least twice the page's files: a page has no more folders than
    // files, so the table never fills past half.
    size_t slots = kFirstSlots;
    while (slots < 2 * count) slots *= 2;
    m_slots.assign(slots, SSlot{0, kUnseen});
    m_folders.reserve(std::min<size_t>(count, 1024));
  }
  // Under the lock: the name of the page's entry.
  void NoteName(size_t entry, const CRKCatFile5& file) {
    const CString& name = file.Properties().Name;
    m_files[entry].nameStart = m_names.size();
    m_files[entry].nameLength = static_cast<size_t>(name.GetLength());
    m_names.append(name.view());
  }
  // Under the lock: the entry lies in the folder, which lookUp finds (null
  // when there is none) the first time the page meets its id.
  template <typename LookUp>
  void NoteFolder(size_t entry, UINT folderId, LookUp lookUp) {
    size_t& known = FolderSlot(folderId);
    if (known == kUnseen) {
      const CRKFolder5* folder = lookUp(folderId);
      known = folder ? m_folders.size() : kNoFolder;
      if (folder)
        m_folders.push_back({folder->Oid(), std::make_shared<const CRKURI>(folder->URI()), folder->MediaSerialDW()});
    }
    m_files[entry].folder = known;
  }
  CString Name(size_t entry) const {
    const SFile& file = m_files[entry];
    return CString(m_names.data() + file.nameStart, static_cast<int>(file.nameLength));
  }
  // The entry's location as GetFileURI gives it; not found when its folder is not there.
  void Locate(size_t entry, CRKCatalog::SFileLocation& out) const {
    const SFile& file = m_files[entry];
    if (file.folder == kNoFolder) return;
    const SFolder& folder = m_folders[file.folder];
    out.found = true;
    out.location.SetFileIn(*folder.location, std::u16string_view(m_names).substr(file.nameStart, file.nameLength));
    out.folderId = folder.folderId;
    out.folderLocation = folder.location;
    out.folderSerial = folder.serial;
  }

 private:
  static constexpr size_t kNoFolder = SIZE_MAX;
  // A slot no folder has claimed yet.
  static constexpr size_t kUnseen = SIZE_MAX - 1;
  static constexpr size_t kFirstSlots = 16;
  struct SSlot {
    UINT folderId;
    size_t index;
  };
  // The page's folders by id in one table made before the lock (open
  // addressing, at most half full): a map's node a folder was an allocation
  // under the lock for nearly every file of a page sorted by name. The
  // index of a folder not yet met is kUnseen; the caller sets it.
  size_t& FolderSlot(UINT folderId) {
    const size_t mask = m_slots.size() - 1;
    size_t at = static_cast<size_t>((static_cast<uint64_t>(folderId) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    for (;; at = (at + 1) & mask) {
      SSlot& slot = m_slots[at];
      if (slot.index == kUnseen) {
        slot.folderId = folderId;
        return slot.index;
      }
      if (slot.folderId == folderId) return slot.index;
    }
  }
  struct SFolder {
    UINT folderId;
    std::shared_ptr<const CRKURI> location;
    DWORD serial;
  };
  struct SFile {
    size_t folder;
    size_t nameStart;
    size_t nameLength;
  };
  std::vector<SFile> m_files;
  std::vector<SFolder> m_folders;
  std::vector<SSlot> m_slots;
  std::u16string m_names;
};

// The lines of a record that a page reads (its block and its name's pointer).
void CatalogPrefetchRecord(const CRKCatFile5& file) {
  constexpr size_t kLine = 64;
  const char* const from = reinterpret_cast<const char*>(&file);
  for (size_t at = 0; at < sizeof(CRKCatFile5); at += kLine) __builtin_prefetch(from + at);
}

// The record's id and block, copied once; the name comes after the lock.
void CatalogCopyBlock(UINT oid, const CRKCatFile5& from, CRKCatFile5& to) {
  to.Oid() = oid;
  static_cast<CRKCatFile5::SBlock&>(to.Properties()) = from.Properties();
}

bool CatalogSameText(const CString& a, const CString& b) { return _wcsicmp(a.GetString(), b.GetString()) == 0; }

bool CatalogSameText(const std::u16string& a, const std::u16string& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

// Of two names equal to the looked-up one ignoring case: the exact one first,
// then by code units, the order in which a path's name resolves on disk.
bool CatalogNamePrecedes(const CString& a, const CString& b, const CString& name) {
  const bool exactA = a == name, exactB = b == name;
  if (exactA != exactB) return exactA;
  return std::u16string_view(a.GetString()) < std::u16string_view(b.GetString());
}

// An empty given value matches any.
bool CatalogMediumMatches(const CString& given, const CString& stored) {
  return given.IsEmpty() || CatalogSameText(given, stored);
}

DWORD CatalogSerialNumber(const CString& serial) { return static_cast<DWORD>(_wtoi64(serial.GetString())); }

// Depth first from the folder, each folder before its children in their
// order: reached hears of each folder below the start in that order, visit
// gets each record found. A folder met a second time (a damaged tree whose
// child lists go round) is logged and not walked again: following it would
// never end. 10020 when a folder on the way is absent.
template <typename Lookup, typename Visit, typename Reached>
DWORD CatalogWalkFolders(UINT folderId, Lookup lookup, CTZLLogfile* log, Visit visit, Reached reached) {
  std::set<UINT> met;
  std::vector<UINT> pending{folderId};
  while (!pending.empty()) {
    const UINT id = pending.back();
    pending.pop_back();
    if (!met.insert(id).second) {
      if (log) {
        CString text;
        text.Format(u"Folder %lu is met twice in the tree below folder %lu: not walked again", static_cast<DWORD>(id),
                    static_cast<DWORD>(folderId));
        log->AddError(CRKCatalog::eResultCycle, text.GetString(), __LINE__, RK_SOURCE_FILE);
      }
      continue;
    }
    if (id != folderId) reached(id);
    const CRKFolder5* folder = lookup(id);
    if (!folder) return CRKCatalog::eResultNotFound;
    visit(*folder);
    pending.insert(pending.end(), folder->Children().rbegin(), folder->Children().rend());
  }
  return CRKCatalog::eResultSuccess;
}

template <typename Lookup, typename Visit>
DWORD CatalogWalkFolders(UINT folderId, Lookup lookup, CTZLLogfile* log, Visit visit) {
  return CatalogWalkFolders(folderId, lookup, log, visit, [](UINT) {});
}

// Whether a rotation by this angle turns the picture a quarter (or three
// quarters): the angle is first taken into [0, 360), so -90 is 270 and 450 is 90.
bool CatalogIsQuarterTurn(float angle) {
  double a = std::fmod(static_cast<double>(angle), 360.0);
  if (a < 0) a += 360.0;
  if (a >= 360.0) a = 0;
  return (a >= 90.0 && a < 180.0) || a >= 270.0;
}

CString CatalogNormalExtension(const CString& extension) {
  CString ext = extension;
  ext.MakeUpper();
  if (ext.Find(u'.') < 0) ext = CString(u".") + ext;
  return ext;
}

}  // namespace

CRKCatalog::CRKCatalog()
    : m_lastPersSelUpdate(static_cast<__int64>(::time(nullptr))),
      m_groupSep(u"|"),
      m_index(std::make_unique<CRKCatalogIndex>()) {
  NewHeader();
}

CRKCatalog::~CRKCatalog() {
  WatchRollbacks(nullptr);
  delete m_groupCache;
}

void CRKCatalog::SetEngine(CRKEngine5* engine) { m_engine = engine; }

CRKSQLite* CRKCatalog::Connection() const { return m_engine ? &m_engine->DB() : nullptr; }

CTZLLogfile* CRKCatalog::Log() const { return m_engine ? m_engine->Log() : nullptr; }

bool CRKCatalog::ReadOnly() const { return m_engine && m_engine->IsReadOnly(); }

void CRKCatalog::NewHeader() {
  m_header = SHeader{};
  m_header.Mark[0] = 'R';
  m_header.Mark[1] = 'K';
  m_header.Mark[2] = 'C';
  m_header.Mark[3] = 'F';
  m_header.Version = kHeaderVersion;
  m_header.LastGroup = CRKGroup5::kRootId;
  m_countersAhead = 0;
}

void CRKCatalog::Notify(UINT group, UINT data1, UINT data2, LPCWSTR text) {
  if (m_engine) m_engine->EQAdd(group, 0, data1, data2, text, nullptr, 0);
}

CRKCatalog::SHeader CRKCatalog::HeaderForTesting() {
  CSingleLock lock(&m_cs, TRUE);
  return m_header;
}

UINT CRKCatalog::NumberOfFiles() {
  CSingleLock lock(&m_cs, TRUE);
  return static_cast<UINT>(m_files.size());
}

UINT CRKCatalog::NumberOfFolders() {
  CSingleLock lock(&m_cs, TRUE);
  return static_cast<UINT>(m_folders.size());
}

UINT CRKCatalog::NumberOfGroups() {
  CSingleLock lock(&m_cs, TRUE);
  return static_cast<UINT>(m_groups.size());
}

CBitVector CRKCatalog::UsedFileFormats() {
  CSingleLock lock(&m_cs, TRUE);
  return m_usedFormats;
}

UINT CRKCatalog::GetInteractiveGroup() {
  CSingleLock lock(&m_cs, TRUE);
  return m_builderGroup;
}

UINT CRKCatalog::GetTagGroup() {
  CSingleLock lock(&m_cs, TRUE);
  return m_tagGroup;
}

// ---- ids

UINT CRKCatalog::GenerateOID(EIdKind kind, const char16_t* name, int line) {
  CRKSQLite* db = Connection();
  if (!db) return 0;
  // The counter's step is kept whatever follows: an open scope is joined.
  CSQLiteTransaction transaction(db, true, name, line);
  if (!transaction.BeginOrJoin()) return 0;
  CSingleLock lock(&m_cs, TRUE);
  // The header is packed: its fields are reached by name, never by reference.
  UINT oid = 0;
  switch (kind) {
    case eIdFolder:
      oid = ++m_header.LastFolder;
      break;
    case eIdFile:
      oid = ++m_header.LastFile;
      break;
    case eIdGroup:
      oid = ++m_header.LastGroup;
      break;
  }
  // An open slice stores the counter with its records, before they commit.
  // A rollback leaves the counter in memory where it is, ahead of the row:
  // an id handed out is not handed out again while the catalogue is open,
  // and the row, written in the transaction of the rows holding its ids,
  // is never below a committed id, so after a crash only ids that no
  // committed row holds come again.
  if (SliceKeeps()) {
    m_sliceWrites.header = true;
    if (kind == eIdFile) m_sliceWrites.freshFiles.insert(oid);
    return oid;
  }
  const DWORD stored = StoreHeader();
  if (stored != eResultSuccess && Log()) Log()->AddError(stored, line, RK_SOURCE_FILE);
  return oid;
}

UINT CRKCatalog::GenerateFolderOID() {
  return GenerateOID(eIdFolder, u"CRKCatalog::GenerateFolderOID", __LINE__);
}

UINT CRKCatalog::GenerateFileOID() { return GenerateOID(eIdFile, u"CRKCatalog::GenerateFileOID", __LINE__); }

UINT CRKCatalog::GenerateGroupOID() {
  return GenerateOID(eIdGroup, u"CRKCatalog::GenerateGroupOID", __LINE__);
}

bool CRKCatalog::RaiseCounters() {
  CSingleLock lock(&m_cs, TRUE);
  const SHeader before = m_header;
  // A row that did not load still holds its id: a record given it would overwrite the row.
  const auto highest = [](const auto& records, const std::set<UINT>& unreadable) {
    UINT id = records.empty() ? 0 : records.rbegin()->first;
    return unreadable.empty() ? id : std::max(id, *unreadable.rbegin());
  };
  // The header is packed: its fields are copied, never bound by reference.
  const UINT lastFile = before.LastFile, lastFolder = before.LastFolder, lastGroup = before.LastGroup;
  m_header.LastFile = std::max(lastFile, highest(m_files, m_unreadableFiles));
  m_header.LastFolder = std::max(lastFolder, highest(m_folders, m_unreadableFolders));
  m_header.LastGroup = std::max(lastGroup, highest(m_groups, std::set<UINT>()));
  return m_header.LastFile != before.LastFile || m_header.LastFolder != before.LastFolder ||
         m_header.LastGroup != before.LastGroup;
}

void CRKCatalog::RaiseCounter(EIdKind kind, UINT oid) {
  CSingleLock lock(&m_cs, TRUE);
  const UINT last = kind == eIdFolder ? m_header.LastFolder : kind == eIdFile ? m_header.LastFile : m_header.LastGroup;
  if (oid <= last) return;
  if (kind == eIdFolder) m_header.LastFolder = oid;
  if (kind == eIdFile) m_header.LastFile = oid;
  if (kind == eIdGroup) m_header.LastGroup = oid;
  // The record's own row holds the id from its store on: a header row per
  // add would double what adding a record writes.
  m_countersAhead |= 1u << kind;
}

std::vector<UINT> CRKCatalog::UnreadableFiles() {
  CSingleLock lock(&m_cs, TRUE);
  return std::vector<UINT>(m_unreadableFiles.begin(), m_unreadableFiles.end());
}

std::vector<UINT> CRKCatalog::UnreadableFolders() {
  CSingleLock lock(&m_cs, TRUE);
  return std::vector<UINT>(m_unreadableFolders.begin(), m_unreadableFolders.end());
}

// ---- single records

// Inside a change the caller may change the record through the pointer.
CRKCatFile5* CRKCatalog::GetFile(UINT oid) {
  CSingleLock lock(&m_cs, TRUE);
  auto it = m_files.find(oid);
  if (it == m_files.end()) return nullptr;
  ++m_fileChanges;
  if (m_indexFrames > 0) m_index->MarkFile(oid);
  return &it->second;
}

const CRKCatFile5* CRKCatalog::FindFile(UINT oid) const {
  if (m_fileIndexHeld) {
    if (oid < m_fileIndex.size() && m_fileIndex[oid]) return m_fileIndex[oid];
  } else if (++m_fileIndexWalks > kCatalogFileIndexWalksMin + m_files.size() / 16 && !m_files.empty()) {
    // Ids far sparser than the records would make the table mostly empty.
    const UINT last = m_files.rbegin()->first;
    if (last <= 2 * m_files.size() + kCatalogFileIndexWalksMin) {
      m_fileIndex.assign(static_cast<size_t>(last) + 1, nullptr);
      for (const auto& [id, file] : m_files) m_fileIndex[id] = &file;
      m_fileIndexHeld = true;
      return oid <= last ? m_fileIndex[oid] : nullptr;
    }
    m_fileIndexWalks = 0;
  }
  auto it = m_files.find(oid);
  return it == m_files.end() ? nullptr : &it->second;
}

void CRKCatalog::DropFileIndex() {
  m_fileIndexHeld = false;
  m_fileIndexWalks = 0;
  m_fileIndex.clear();
}

CRKFolder5* CRKFolderRecords::Find(UINT oid) {
  if (oid < m_byId.size() && m_byId[oid]) return m_byId[oid];
  const auto it = Base::find(oid);
  if (it == end()) return nullptr;
  if (oid < 2 * size() + kCatalogFolderTableSlack) {
    if (oid >= m_byId.size()) m_byId.resize(static_cast<size_t>(oid) + 1, nullptr);
    m_byId[oid] = &it->second;
  }
  return &it->second;
}

CRKFolderRecords::size_type CRKFolderRecords::erase(UINT oid) {
  if (oid < m_byId.size()) m_byId[oid] = nullptr;
  return Base::erase(oid);
}

CRKFolderRecords::iterator CRKFolderRecords::erase(iterator at) { return erase(const_iterator(at)); }

CRKFolderRecords::iterator CRKFolderRecords::erase(const_iterator at) {
  if (at->first < m_byId.size()) m_byId[at->first] = nullptr;
  return Base::erase(at);
}

void CRKFolderRecords::clear() noexcept {
  m_byId.clear();
  Base::clear();
}

const CRKFolder5* CRKCatalog::FolderHeld(UINT oid) { return m_folders.Find(oid); }

CRKFolder5* CRKCatalog::GetFolder(UINT oid) {
  CSingleLock lock(&m_cs, TRUE);
  CRKFolder5* found = m_folders.Find(oid);
  if (found && m_indexFrames > 0) m_index->MarkFolder(oid);
  return found;
}

void CRKCatalog::MarkFolder(UINT oid) {
  CSingleLock lock(&m_cs, TRUE);
  m_index->MarkFolder(oid);
}

void CRKCatalog::MarkFile(UINT oid) {
  CSingleLock lock(&m_cs, TRUE);
  ++m_fileChanges;
  m_index->MarkFile(oid);
  if (!m_fileIdsHeld) return;
  // Many more marks than files: building the ids again is the cheaper way.
  if (m_fileIdsMarked.size() > kCatalogFileIdsMarksAhead + m_files.size() / 4)
    DropFileIds();
  else
    m_fileIdsMarked.push_back(oid);
}

void CRKCatalog::DropFileIds() {
  CSingleLock lock(&m_cs, TRUE);
  m_fileIdsHeld = false;
  m_fileIds.Reset();
  m_fileIdsMarked.clear();
  m_fileIdsMarked.shrink_to_fit();
}

const CBitVector& CRKCatalog::FileIds() {
  CSingleLock lock(&m_cs, TRUE);
  if (m_fileIdsHeld) {
    // A marked id was added, removed or changed: the records say which.
    for (UINT oid : m_fileIdsMarked) {
      if (m_files.find(oid) != m_files.end())
        m_fileIds.Set(oid, kCatalogAllFilesGrowth);
      else
        m_fileIds.Clear(oid);
    }
    m_fileIdsMarked.clear();
    // Every change of the records goes through a mark; one that did not
    // shows in the count, and the ids are built again.
    if (m_fileIds.Count() == m_files.size()) return m_fileIds;
  }
  m_fileIds.Reset();
  m_fileIdsMarked.clear();
  if (!m_files.empty()) m_fileIds.Init(m_files.rbegin()->first + 1);
  for (const auto& entry : m_files) m_fileIds.Set(entry.first);
  m_fileIdsHeld = true;
  return m_fileIds;
}

void CRKCatalog::SyncIndex() {
  CSingleLock lock(&m_cs, TRUE);
  m_index->Sync(m_folders, m_files);
}

void CRKCatalog::EndIndexFrame() {
  CSingleLock lock(&m_cs, TRUE);
  if (--m_indexFrames == 0) SyncIndex();
}

CRKGroup5* CRKCatalog::GetGroup(UINT oid) {
  CSingleLock lock(&m_cs, TRUE);
  auto it = m_groups.find(oid);
  return it == m_groups.end() ? nullptr : &it->second;
}

DWORD CRKCatalog::LookupFile(UINT oid, CRKCatFile5& file) {
  CSingleLock lock(&m_cs, TRUE);
  const CRKCatFile5* found = FindFile(oid);
  if (!found) return eResultNotFound;
  file = *found;
  return eResultSuccess;
}

DWORD CRKCatalog::LookupFiles(const std::vector<UINT>& oids, std::vector<CRKCatFile5>& files) {
  return ReadPage(oids, files, nullptr);
}

DWORD CRKCatalog::LookupPage(const std::vector<UINT>& oids, std::vector<CRKCatFile5>& files,
                             std::vector<SFileLocation>& locations) {
  return ReadPage(oids, files, &locations);
}

DWORD CRKCatalog::ReadPage(const std::vector<UINT>& oids, std::vector<CRKCatFile5>& files,
                           std::vector<SFileLocation>* locations) {
  // The records are made before the lock and only their blocks and the
  // names' units copied under it: a record copy there allocated its name,
  // and a hundred request threads queued behind each other's allocations.
  files.clear();
  files.resize(oids.size());
  if (locations) locations->clear();
  CatalogPageRead read(oids.size());
  std::vector<const CRKCatFile5*> found(oids.size(), nullptr);
  size_t count = 0;
  {
    CSingleLock lock(&m_cs, TRUE);
    // A page's records lie far apart among a million: each read of one
    // waited for memory, one after the other, with every other worker
    // queued on the lock. All of them are asked for first, then their
    // names, so the waits overlap.
    for (size_t i = 0; i < oids.size(); ++i) {
      const CRKCatFile5* file = FindFile(oids[i]);
      found[i] = file;
      if (file) CatalogPrefetchRecord(*file);
    }
    for (const CRKCatFile5* file : found)
      if (file) __builtin_prefetch(file->Properties().Name.GetString());
    for (size_t i = 0; i < oids.size(); ++i) {
      const UINT oid = oids[i];
      const CRKCatFile5* file = found[i];
      if (!file) continue;
      CatalogCopyBlock(oid, *file, files[count]);
      read.NoteName(count, *file);
      if (locations) read.NoteFolder(count, file->Properties().FolderId, [this](UINT id) { return FolderHeld(id); });
      ++count;
    }
  }
  files.resize(count);
  if (locations) locations->resize(count);
  for (size_t i = 0; i < count; ++i) {
    files[i].Properties().Name = read.Name(i);
    if (locations) read.Locate(i, (*locations)[i]);
  }
  return eResultSuccess;
}

std::shared_ptr<const CRKCatalog::SFileColumns> CRKCatalog::FileColumns() {
  CSingleLock lock(&m_cs, TRUE);
  if (m_columns && m_columnsAt == m_fileChanges) return m_columns;
  auto columns = std::make_shared<SFileColumns>();
  const UINT end = m_files.empty() ? 0 : m_files.rbegin()->first + 1;
  columns->held.Init(end);
  columns->format.assign(end, 0);
  columns->size.assign(end, 0);
  columns->folder.assign(end, 0);
  columns->nameStart.assign(end, 0);
  columns->nameLength.assign(end, 0);
  // A guess at the names' length: counting them first would walk the records twice.
  columns->names.reserve(m_files.size() * 24);
  for (const auto& [id, file] : m_files) {
    const CRKCatFile5::SData& data = file.Properties();
    columns->held.Set(id);
    columns->format[id] = data.Format;
    columns->size[id] = data.Size;
    columns->folder[id] = data.FolderId;
    columns->nameStart[id] = static_cast<UINT>(columns->names.size());
    columns->nameLength[id] = static_cast<UINT>(data.Name.GetLength());
    columns->names.append(data.Name.view());
  }
  m_columns = std::move(columns);
  m_columnsAt = m_fileChanges;
  return m_columns;
}

std::shared_ptr<const CRKCatalog::SFileColumns> CRKCatalog::KeptFileColumns() {
  CSingleLock lock(&m_cs, TRUE);
  return m_columns && m_columnsAt == m_fileChanges ? m_columns : nullptr;
}

void CRKCatalog::FolderLocations(std::unordered_map<UINT, std::u16string>& locations) {
  CSingleLock lock(&m_cs, TRUE);
  locations.clear();
  locations.reserve(m_folders.size());
  for (const auto& [id, folder] : m_folders) locations.emplace(id, folder.URI().AsString());
}

DWORD CRKCatalog::VisitFiles(const std::vector<UINT>& oids, CFileVisitor& visitor) {
  CSingleLock lock(&m_cs, TRUE);
  const UINT maxId = oids.empty() ? 0 : *std::max_element(oids.begin(), oids.end());
  // A look-up a record is a walk down the map, a miss of the cache a level:
  // for many ids one walk along the whole map, the ids found through a
  // table by id, is far cheaper.
  constexpr uint32_t kNone = UINT32_MAX;
  const bool walk = oids.size() >= 4096 && oids.size() * 8 >= m_files.size() && maxId <= oids.size() * 8 + 65536 &&
                    oids.size() < kNone;
  if (!walk) {
    for (size_t i = 0; i < oids.size(); ++i) {
      const CRKCatFile5* found = FindFile(oids[i]);
      if (!found) return eResultNotFound;
      visitor.Visit(i, *found);
    }
    return eResultSuccess;
  }
  // The index of each id, and a chain of the further ones only where an id
  // stands twice: a step along it misses the cache.
  std::vector<uint32_t> first(static_cast<size_t>(maxId) + 1, kNone);
  std::vector<uint32_t> next;
  for (size_t i = oids.size(); i-- > 0;) {
    uint32_t& head = first[oids[i]];
    if (head != kNone) {
      if (next.empty()) next.assign(oids.size(), kNone);
      next[i] = head;
    }
    head = static_cast<uint32_t>(i);
  }
  size_t visited = 0;
  for (auto it = m_files.begin(); it != m_files.end() && it->first <= maxId; ++it) {
    uint32_t at = first[it->first];
    if (at == kNone) continue;
    for (; at != kNone; at = next.empty() ? kNone : next[at], ++visited) visitor.Visit(at, it->second);
  }
  return visited == oids.size() ? eResultSuccess : eResultNotFound;
}

DWORD CRKCatalog::VisitFolder(UINT oid, CFolderVisitor& visitor) {
  CSingleLock lock(&m_cs, TRUE);
  const CRKFolder5* found = GetFolder(oid);
  if (!found) return eResultNotFound;
  visitor.Visit(*found);
  return eResultSuccess;
}

DWORD CRKCatalog::VisitFolders(const std::vector<UINT>& oids, CFolderListVisitor& visitor) {
  CSingleLock lock(&m_cs, TRUE);
  DWORD result = eResultSuccess;
  for (size_t i = 0; i < oids.size(); ++i) {
    if (const CRKFolder5* found = GetFolder(oids[i]))
      visitor.Visit(i, *found);
    else
      result = eResultNotFound;
  }
  return result;
}

DWORD CRKCatalog::LookupFolder(UINT oid, CRKFolder5& folder) {
  CSingleLock lock(&m_cs, TRUE);
  const CRKFolder5* found = GetFolder(oid);
  if (!found) return eResultNotFound;
  folder = *found;
  return eResultSuccess;
}

DWORD CRKCatalog::LookupGroup(UINT oid, CRKGroup5& group) {
  CSingleLock lock(&m_cs, TRUE);
  if (m_failGroupLookup != 0 && oid == m_failGroupLookup) RKTHROW(eResultUnexpected, 0);
  const CRKGroup5* found = GetGroup(oid);
  if (!found) return eResultNotFound;
  group = *found;
  return eResultSuccess;
}

DWORD CRKCatalog::VisitGroup(UINT oid, CGroupVisitor& visitor) {
  CSingleLock lock(&m_cs, TRUE);
  if (m_failGroupLookup != 0 && oid == m_failGroupLookup) RKTHROW(eResultUnexpected, 0);
  const CRKGroup5* found = GetGroup(oid);
  if (!found) return eResultNotFound;
  visitor.Visit(*found);
  return eResultSuccess;
}

bool CRKCatalog::FileExists(UINT oid) {
  CSingleLock lock(&m_cs, TRUE);
  return FindFile(oid) != nullptr;
}

bool CRKCatalog::FilePending(UINT oid, bool& pending, bool& pendingMetadata) {
  CSingleLock lock(&m_cs, TRUE);
  const CRKCatFile5* found = FindFile(oid);
  pending = found && found->GetPending();
  pendingMetadata = found && found->GetPendingMetadata();
  return found != nullptr;
}

bool CRKCatalog::FolderExists(UINT oid) { return GetFolder(oid) != nullptr; }

bool CRKCatalog::GroupExists(UINT oid) { return GetGroup(oid) != nullptr; }

bool CRKCatalog::IsUniqueFileOID(UINT oid) { return !FileExists(oid); }

bool CRKCatalog::IsUniqueFolderOID(UINT oid) { return !FolderExists(oid); }

DWORD CRKCatalog::GetFileFolder(UINT fileId, UINT& folderId) {
  CSingleLock lock(&m_cs, TRUE);
  folderId = 0;
  const CRKCatFile5* file = FindFile(fileId);
  if (!file) return eResultNotFound;
  folderId = file->Properties().FolderId;
  return eResultSuccess;
}

DWORD CRKCatalog::GetFileURI(UINT fileId, CRKURI& uri) {
  CSingleLock lock(&m_cs, TRUE);
  const CRKCatFile5* file = FindFile(fileId);
  if (!file) return eResultNotFound;
  const CRKFolder5* folder = GetFolder(file->Properties().FolderId);
  if (!folder) return eResultNotFound;
  uri.Set(folder->URI().AsString() + file->Properties().Name.GetString(), false);
  return eResultSuccess;
}

void CRKCatalog::LocateFiles(const std::vector<UINT>& fileIds, std::vector<SFileLocation>& locations) {
  locations.assign(fileIds.size(), SFileLocation());
  CatalogPageRead read(fileIds.size());
  {
    CSingleLock lock(&m_cs, TRUE);
    for (size_t i = 0; i < fileIds.size(); ++i) {
      const CRKCatFile5* file = FindFile(fileIds[i]);
      if (!file) continue;
      read.NoteName(i, *file);
      read.NoteFolder(i, file->Properties().FolderId, [this](UINT id) { return FolderHeld(id); });
    }
  }
  for (size_t i = 0; i < fileIds.size(); ++i) read.Locate(i, locations[i]);
}

DWORD CRKCatalog::GetFileName(UINT fileId, CString& name) {
  CSingleLock lock(&m_cs, TRUE);
  const CRKCatFile5* file = FindFile(fileId);
  if (!file || !GetFolder(file->Properties().FolderId)) return eResultNotFound;
  name = file->Properties().Name;
  return eResultSuccess;
}

// The candidates come from the table in list order; a record that is not
// the one indexed (a caller's copy with another list) is searched whole.
std::vector<UINT> CRKCatalog::FolderFilesNamed(const CRKFolder5& folder, const CString& name) {
  std::vector<UINT> named;
  FolderFilesNamed(folder, name, named);
  return named;
}

void CRKCatalog::FolderFilesNamed(const CRKFolder5& folder, const CString& name, std::vector<UINT>& named) {
  CSingleLock lock(&m_cs, TRUE);
  SyncIndex();
  auto stored = m_folders.find(folder.Oid());
  const bool indexed =
      stored != m_folders.end() && (&stored->second == &folder || stored->second.Files() == folder.Files());
  if (!indexed) {
    named = folder.Files();
    return;
  }
  m_index->FilesNamed(stored->second, std::u16string_view(name.GetString(), name.GetLength()), m_files, named);
  if (named.size() < 2) return;
  // Names that differ only in case: the list's order decides among equals.
  const std::set<UINT> wanted(named.begin(), named.end());
  named.clear();
  for (UINT id : folder.Files())
    if (wanted.count(id)) named.push_back(id);
}

std::vector<UINT> CRKCatalog::LookupFiles(const CString& name, UINT folderId) {
  CSingleLock lock(&m_cs, TRUE);
  std::vector<std::pair<const CString*, UINT>> found;
  if (const CRKFolder5* folder = GetFolder(folderId))
    for (UINT id : FolderFilesNamed(*folder, name)) {
      const CRKCatFile5* file = GetFile(id);
      if (file && CatalogSameText(file->Properties().Name, name)) found.emplace_back(&file->Properties().Name, id);
    }
  std::stable_sort(found.begin(), found.end(),
                   [&](const auto& a, const auto& b) { return CatalogNamePrecedes(*a.first, *b.first, name); });
  std::vector<UINT> ids;
  ids.reserve(found.size());
  for (const auto& [fileName, id] : found) ids.push_back(id);
  return ids;
}

const CRKCatFile5* CRKCatalog::FolderFileNamed(const CRKFolder5& folder, const CString& name, UINT& best) {
  CSingleLock lock(&m_cs, TRUE);
  best = 0;
  const CRKCatFile5* bestFile = nullptr;
  // The kept list is only read below: nothing in the loop looks names up.
  FolderFilesNamed(folder, name, m_namedIds);
  for (UINT id : m_namedIds) {
    const CRKCatFile5* file = GetFile(id);
    if (!file || !CatalogSameText(file->Properties().Name, name)) continue;
    if (file->Properties().Name == name) {
      best = id;
      return file;
    }
    if (!bestFile || CatalogNamePrecedes(file->Properties().Name, bestFile->Properties().Name, name)) {
      best = id;
      bestFile = file;
    }
  }
  return bestFile;
}

UINT CRKCatalog::FolderLookupFile(const CRKFolder5& folder, const CString& name) {
  UINT best = 0;
  FolderFileNamed(folder, name, best);
  return best;
}

UINT CRKCatalog::LookupFile(const CString& name, UINT folderId) {
  CSingleLock lock(&m_cs, TRUE);
  const CRKFolder5* folder = GetFolder(folderId);
  return folder ? FolderLookupFile(*folder, name) : 0;
}

UINT CRKCatalog::LookupFile(const CString& name, UINT folderId, CRKCatFile5& record) {
  CSingleLock lock(&m_cs, TRUE);
  const CRKFolder5* folder = GetFolder(folderId);
  if (!folder) return 0;
  UINT best = 0;
  if (const CRKCatFile5* file = FolderFileNamed(*folder, name, best)) record = *file;
  return best;
}

bool CRKCatalog::HasFolderFile(UINT folderId, const CString& name) { return LookupFile(name, folderId) != 0; }

void CRKCatalog::FolderFilesExactly(UINT folderId, const std::vector<std::u16string_view>& names,
                                    std::vector<SNamedFile>& found) {
  CSingleLock lock(&m_cs, TRUE);
  found.assign(names.size(), SNamedFile{});
  const CRKFolder5* folder = GetFolder(folderId);
  if (!folder) return;
  // LookupFile takes, of the files named exactly so, the first in the
  // folder's list, before any of the name's other cases. A folder read as it
  // was catalogued gives its names in the order of its list: while the list
  // pairs with the names, each entry is that first one (no entry before it
  // has its name), and one pass over the rest of the list answers the rest,
  // where a look-up a name would fold each name for the folder's name index.
  const std::vector<UINT>& list = folder->Files();
  auto recordOf = [&](UINT id) -> const CRKCatFile5* {
    // Read under the lock held, not as a record to change.
    auto file = m_files.find(id);
    return file != m_files.end() ? &file->second : nullptr;
  };
  size_t paired = 0;
  for (; paired < names.size() && paired < list.size(); ++paired) {
    const CRKCatFile5* file = recordOf(list[paired]);
    if (!file || file->Properties().Name.view() != names[paired]) break;
    found[paired] = SNamedFile{list[paired], file->Properties().LastUpdated, file->GetPending()};
  }
  if (paired == names.size()) return;
  std::unordered_map<std::u16string_view, std::pair<UINT, const CRKCatFile5*>> byName;
  byName.reserve(list.size());
  for (UINT id : list)
    if (const CRKCatFile5* file = recordOf(id)) byName.emplace(file->Properties().Name.view(), std::make_pair(id, file));
  for (size_t i = paired; i < names.size(); ++i) {
    auto at = byName.find(names[i]);
    if (at == byName.end()) continue;
    const auto& [id, file] = at->second;
    found[i] = SNamedFile{id, file->Properties().LastUpdated, file->GetPending()};
  }
}

namespace {

// The first of the folders at the location's key, in id order, that the
// match takes; each is still compared as a walk over all would compare it.
template <typename Match>
UINT CatalogFirstFolderAt(const CRKCatalogIndex& index, const std::map<UINT, CRKFolder5>& folders,
                          const std::u16string& location, Match match) {
  const std::set<UINT>* ids = index.FoldersAt(CRKCatalogIndex::Key(location));
  if (!ids) return 0;
  for (UINT id : *ids) {
    auto it = folders.find(id);
    if (it != folders.end() && match(id, it->second)) return id;
  }
  return 0;
}

}  // namespace

UINT CRKCatalog::LookupFolder(const CRKURI& uri, const CString& mediaId, const CString& mediaSerial) {
  CSingleLock lock(&m_cs, TRUE);
  SyncIndex();
  return CatalogFirstFolderAt(*m_index, m_folders, uri.AsString(), [&](UINT, const CRKFolder5& folder) {
    return folder.URI().IsFolder() == uri.IsFolder() && CatalogSameText(folder.URI().AsString(), uri.AsString()) &&
           CatalogMediumMatches(mediaId, folder.MediaID()) && CatalogMediumMatches(mediaSerial, folder.MediaSerial());
  });
}

UINT CRKCatalog::FindParentFolder(const CRKURI& uri, const CString& mediaId, const CString& mediaSerial,
                                  UINT folderId) {
  CSingleLock lock(&m_cs, TRUE);
  const std::optional<std::u16string> parent = CRKCatalogIndex::ParentText(uri);
  if (!parent) return 0;
  SyncIndex();
  return CatalogFirstFolderAt(*m_index, m_folders, *parent, [&](UINT id, const CRKFolder5& folder) {
    return (folderId == 0 || id == folderId) && CatalogSameText(mediaId, folder.MediaID()) &&
           CatalogSameText(mediaSerial, folder.MediaSerial()) && CatalogSameText(folder.URI().AsString(), *parent);
  });
}

UINT CRKCatalog::FindParentFolder(const CRKFolder5& folder, UINT folderId) {
  if (folder.ParentFolder() != 0) return folder.ParentFolder();
  return FindParentFolder(folder.URI(), folder.MediaID(), folder.MediaSerial(), folderId);
}

UINT CRKCatalog::GetFolderThumb(UINT folderId) {
  CSingleLock lock(&m_cs, TRUE);
  const CRKFolder5* folder = GetFolder(folderId);
  if (!folder) {
    if (Log()) Log()->AddError(eResultNotFound, __LINE__, RK_SOURCE_FILE);
    return 0;
  }
  return folder->Thumbnail();
}

DWORD CRKCatalog::LookupFile(DWORD crc, const CString& mediaId, const CString& mediaSerial,
                             std::vector<UINT>& files) {
  CSingleLock lock(&m_cs, TRUE);
  files.clear();
  for (const auto& [id, file] : m_files) {
    if (file.Properties().CRC != crc) continue;
    if (!mediaSerial.IsEmpty()) {
      const CRKFolder5* folder = GetFolder(file.Properties().FolderId);
      if (!folder || folder->MediaID() != mediaId || folder->MediaSerial() != mediaSerial) continue;
    }
    files.push_back(id);
  }
  return eResultSuccess;
}

DWORD CRKCatalog::LookupFile(DWORD crc, DWORD mediaSerial, std::vector<UINT>& files) {
  CSingleLock lock(&m_cs, TRUE);
  files.clear();
  for (const auto& [id, file] : m_files) {
    if (file.Properties().CRC != crc) continue;
    if (mediaSerial != 0) {
      const CRKFolder5* folder = GetFolder(file.Properties().FolderId);
      if (!folder || CatalogSerialNumber(folder->MediaSerial()) != mediaSerial) continue;
    }
    files.push_back(id);
  }
  return eResultSuccess;
}

// ---- listings

DWORD CRKCatalog::GetFiles(CBitVector& files) {
  CSingleLock lock(&m_cs, TRUE);
  files.Reset();
  // The ids copied as words, in the size that setting each id in turn with
  // the growth of kCatalogAllFilesGrowth gives (each id beyond the size
  // grows it past that id): a stored set holds its size.
  const CBitVector& held = FileIds();
  UINT size = 0;
  for (UINT id = held.NextSet(0); id != CBitVector::npos; id = size < held.Size() ? held.NextSet(size) : CBitVector::npos)
    size = static_cast<UINT>(std::min<ULONGLONG>(static_cast<ULONGLONG>(id) + 1 + kCatalogAllFilesGrowth, CBitVector::maxSize));
  if (size > 0) files.AssignMemBlock(held.GetList(), held.BufferSize(), size);
  return eResultSuccess;
}

DWORD CRKCatalog::GetFiles(std::vector<UINT>& files) {
  CSingleLock lock(&m_cs, TRUE);
  files.clear();
  files.reserve(m_files.size());
  for (const auto& entry : m_files) files.push_back(entry.first);
  return eResultSuccess;
}

DWORD CRKCatalog::GetFileDates(std::vector<std::pair<UINT, COleDateTime>>& dates) {
  CSingleLock lock(&m_cs, TRUE);
  dates.clear();
  dates.reserve(m_files.size());
  CRKCatFile5::SLocalTimeMemo memo;
  for (const auto& [oid, file] : m_files) dates.emplace_back(oid, file.GetEffectiveDate(memo));
  return eResultSuccess;
}

DWORD CRKCatalog::GetFilesForFormat(const CBitVector& formats, CBitVector& files) {
  CSingleLock lock(&m_cs, TRUE);
  files.Reset();
  for (const auto& [id, file] : m_files)
    if (formats.Test(file.Properties().Format)) files.Set(id, kCatalogBitGrowth);
  return eResultSuccess;
}

DWORD CRKCatalog::GetFilesForExt(const std::vector<CString>& extensions, CBitVector& files) {
  CSingleLock lock(&m_cs, TRUE);
  files.Reset();
  std::vector<CString> wanted;
  wanted.reserve(extensions.size());
  for (const CString& ext : extensions) wanted.push_back(CatalogNormalExtension(ext));
  for (const auto& [id, file] : m_files) {
    CString ext = VXFileSystem::GetExtFromFileName(file.Properties().Name);
    ext.MakeUpper();
    if (std::find(wanted.begin(), wanted.end(), ext) != wanted.end()) files.Set(id, kCatalogBitGrowth);
  }
  return eResultSuccess;
}

DWORD CRKCatalog::GetFilesForExt(const CString& extension, CBitVector& files) {
  return GetFilesForExt(std::vector<CString>{extension}, files);
}

DWORD CRKCatalog::GetFilesForCRC(DWORD crc, ULONGLONG size, CBitVector& files, const CBitVector* scope) {
  CSingleLock lock(&m_cs, TRUE);
  files.Reset();
  for (const auto& [id, file] : m_files) {
    if (file.Properties().CRC != crc) continue;
    if (size != 0 && file.Properties().Size != size) continue;
    if (scope && !scope->Test(id)) continue;
    files.Set(id, kCatalogBitGrowth);
  }
  return eResultSuccess;
}

DWORD CRKCatalog::GetFilesForOrientation(DWORD kinds, CBitVector& files, bool useTransforms) {
  CSingleLock lock(&m_cs, TRUE);
  files.Reset();
  CRKFileTransform5 transforms;
  for (const auto& [id, file] : m_files) {
    UINT width = file.Properties().Width;
    UINT height = file.Properties().Height;
    if (useTransforms && m_engine && m_engine->GetFileTransforms(id, &transforms) == eResultSuccess) {
      // Only the steps that are applied turn the picture.
      int quarterTurns = 0;
      for (const auto& step : transforms.Transforms())
        if (step.m_eType == CRKFileTransform5::STransform::eRotate && step.IsEnabled() &&
            CatalogIsQuarterTurn(step.m_fAngle))
          ++quarterTurns;
      if (quarterTurns % 2 == 1) std::swap(width, height);
    }
    const UINT difference = width > height ? width - height : height - width;
    if (((kinds & eOrientPortrait) && height > width) || ((kinds & eOrientLandscape) && width > height) ||
        ((kinds & eOrientSquare) && difference <= 10))
      files.Set(id, kCatalogBitGrowth);
  }
  return eResultSuccess;
}

DWORD CRKCatalog::GetFolders(std::vector<UINT>& folders) {
  CSingleLock lock(&m_cs, TRUE);
  folders.clear();
  for (const auto& entry : m_folders) folders.push_back(entry.first);
  return eResultSuccess;
}

DWORD CRKCatalog::GetRootFolders(std::vector<UINT>& folders) {
  CSingleLock lock(&m_cs, TRUE);
  folders.clear();
  for (const auto& [id, folder] : m_folders)
    if (folder.ParentFolder() == 0) folders.push_back(id);
  return eResultSuccess;
}

DWORD CRKCatalog::GetFolders(std::vector<UINT>& folders, bool rootsOnly, LPCWSTR server, DWORD mediaSerial) {
  CSingleLock lock(&m_cs, TRUE);
  folders.clear();
  for (const auto& [id, folder] : m_folders) {
    if (rootsOnly && folder.ParentFolder() != 0) continue;
    if (server && !CatalogSameText(folder.URI().Server(), std::u16string(server))) continue;
    if (mediaSerial != 0 && CatalogSerialNumber(folder.MediaSerial()) != mediaSerial) continue;
    folders.push_back(id);
  }
  return eResultSuccess;
}

DWORD CRKCatalog::GetFolders(std::vector<UINT>& folders, bool rootsOnly, LPCWSTR location, LPCWSTR mediaId) {
  CSingleLock lock(&m_cs, TRUE);
  folders.clear();
  const std::u16string server = location ? CRKURI(location, true).Server() : std::u16string();
  for (const auto& [id, folder] : m_folders) {
    if (rootsOnly && folder.ParentFolder() != 0) continue;
    if (location && !CatalogSameText(folder.URI().Server(), server)) continue;
    if (mediaId && !CatalogSameText(folder.MediaID(), CString(mediaId))) continue;
    folders.push_back(id);
  }
  return eResultSuccess;
}

DWORD CRKCatalog::_RecurseFolder(UINT folderId, CBitVector& files) {
  return CatalogWalkFolders(
      folderId, [this](UINT id) { return GetFolder(id); }, Log(),
      [&files](const CRKFolder5& folder) {
        for (UINT file : folder.Files()) files.Set(file, kCatalogBitGrowth);
      });
}

DWORD CRKCatalog::GetFolderFiles(UINT folderId, CBitVector& files, bool recursive) {
  CSingleLock lock(&m_cs, TRUE);
  files.Reset();
  const CRKFolder5* folder = GetFolder(folderId);
  if (!folder) return eResultNotFound;
  if (recursive) return _RecurseFolder(folderId, files);
  for (UINT file : folder->Files()) files.Set(file, kCatalogBitGrowth);
  return eResultSuccess;
}

DWORD CRKCatalog::GetFolderFiles(UINT folderId, std::vector<UINT>& files, bool recursive) {
  CSingleLock lock(&m_cs, TRUE);
  files.clear();
  CBitVector bits;
  const DWORD result = GetFolderFiles(folderId, bits, recursive);
  if (result == eResultSuccess) bits.Convert(files);
  return result;
}

DWORD CRKCatalog::_RecurseFolderChildren(UINT folderId, std::vector<UINT>& children) {
  return CatalogWalkFolders(
      folderId, [this](UINT id) { return GetFolder(id); }, Log(), [](const CRKFolder5&) {},
      [&children](UINT id) { children.push_back(id); });
}

DWORD CRKCatalog::GetFolderChildren(UINT folderId, std::vector<UINT>& children, bool recursive) {
  CSingleLock lock(&m_cs, TRUE);
  children.clear();
  const CRKFolder5* folder = GetFolder(folderId);
  if (!folder) return eResultNotFound;
  if (recursive) return _RecurseFolderChildren(folderId, children);
  children = folder->Children();
  return eResultSuccess;
}

DWORD CRKCatalog::EnumFolders(const CRKURI& uri, std::vector<CRKFolder5>& folders) {
  CSingleLock lock(&m_cs, TRUE);
  folders.clear();
  SyncIndex();
  CatalogFirstFolderAt(*m_index, m_folders, uri.AsString(), [&](UINT, const CRKFolder5& folder) {
    if (folder.URI().IsFolder() == uri.IsFolder() && CatalogSameText(folder.URI().AsString(), uri.AsString()))
      folders.push_back(folder);
    return false;
  });
  return eResultSuccess;
}

DWORD CRKCatalog::CalculateFileSize(UINT folderId, bool recursive, ULONGLONG& size, UINT& count,
                                    const CBitVector* subset, CSyncObject* event) {
  CSingleLock lock(&m_cs, TRUE);
  size = 0;
  count = 0;
  std::vector<UINT> files;
  const DWORD result = GetFolderFiles(folderId, files, recursive);
  if (result != eResultSuccess) return result;
  for (size_t i = 0; i < files.size(); ++i) {
    if (subset && !subset->Test(files[i])) continue;
    ++count;
    const CRKCatFile5* file = GetFile(files[i]);
    if (!file) continue;
    size += file->Properties().Size;
    if (event && i % 1000 == 0) {
      if (!event->Lock(0)) return eResultStopped;
      event->Unlock();
    }
  }
  return eResultSuccess;
}
