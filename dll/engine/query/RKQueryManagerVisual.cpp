// A file's visual query data: computed from its thumbnail, stored in
// vxv_core, copied and removed with the file, and the caches' entries
// cleared. Writers begin their transaction first and then take the cache
// locks in the order colour, descriptor, matrix; the loads begin theirs
// before they take their cache's lock, so neither waits for the other.
#include <algorithm>
#include <memory>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKThumb.h"
#include "engine/query/RKQueryManager.h"
#include "engine/query/RKQueryManagerVisual.h"
#include "imaging/VXPIP.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "vision/VXVision.h"
#include "win32/AfxMt.h"

namespace {

// A connection instance finds a kept statement by its name alone, so two different SQL texts must
// not share one name.
constexpr const char16_t* kVisualInsertName = u"vxv_strins";
constexpr const char16_t* kVisualInsertSql = u"INSERT INTO vxv_core (oid,type,data) VALUES (?1,?2,?3)";
constexpr const char16_t* kVisualDeleteName = u"vxv_strdel";
constexpr const char16_t* kVisualDeleteSql = u"DELETE FROM vxv_core WHERE oid = ?1";
// The setting that tells which form the rows of vxv_core have; the loads compare it with
// kVisualDataVersion before they read a row.
constexpr const char16_t* kVisualVersionKey = u"vxv.version";

// The statement the connection instance keeps under the name, made and kept
// there on first use; null when it cannot be prepared.
std::shared_ptr<CRKSQLite::CStatement> VisualPreparedStatement(CRKSQLite& db, LPCWSTR name, LPCWSTR sql) {
  CRKSQLite::SInstanceData* instance = db.GetInstance();
  if (!instance) return nullptr;
  std::shared_ptr<CRKSQLite::CStatement> statement = instance->GetPreparedStatement(name);
  if (statement) return statement;
  // None kept yet, or the kept one is in use further up this thread: prepare one.
  statement = std::make_shared<CRKSQLite::CStatement>(&db);
  if (statement->Prepare(sql) != 0) return nullptr;
  // Asked with false, the instance also reports a kept statement that is in use. The new one is
  // then not stored and lives as long as the caller holds it, so the statement in use keeps its
  // place under the name.
  if (!instance->GetPreparedStatement(name, false)) instance->SetPreparedStatement(name, statement);
  return statement;
}

}  // namespace

// ---- records
CRKQueryManager::SVisualQueryData::SVisualQueryData() : ColorMatrix(std::make_shared<VXColorMatrixExtractor>()) {}
CRKQueryManager::SVisualQueryData::~SVisualQueryData() = default;

CRKQueryManager::SVQEntry::SVQEntry() = default;
CRKQueryManager::SVQEntry::~SVQEntry() = default;
CRKQueryManager::SVQEntry::SVQEntry(SVQEntry&&) noexcept = default;
CRKQueryManager::SVQEntry& CRKQueryManager::SVQEntry::operator=(SVQEntry&&) noexcept = default;

// ---- the stored form's version
bool CRKQueryManager::IsVisualDataVersionCurrent() {
  if (!m_engine || !m_engine->Settings()) return false;
  int version = 0;
  // The read must succeed and the number must be equal, so a version newer than kVisualDataVersion
  // is refused just as an older one is.
  return m_engine->Settings()->Get(kVisualVersionKey, version, 0) && version == kVisualDataVersion;
}

bool CRKQueryManager::VisualRowsAreOurs() {
  if (IsVisualDataVersionCurrent()) return true;
  // The exchange lets one caller write the warning. Each load comes through here, so without the
  // flag every further load would repeat it.
  if (m_engine && !m_vqVersionReported.exchange(true))
    m_engine->LogFile()->AddWarning(
        u"CRKQueryManager: the visual query data was written by another program or in an older form; it is not "
        u"loaded until the visual query data is rebuilt.",
        0, __LINE__, RK_SOURCE_FILE);
  return false;
}

bool CRKQueryManager::WriteVisualDataVersion() {
  // Arms the warning again, so that a version found to differ later on is reported once more.
  m_vqVersionReported.store(false);
  return m_engine && m_engine->Settings() && m_engine->Settings()->Set(kVisualVersionKey, kVisualDataVersion);
}

// ---- computing
bool CRKQueryManager::VisualQueryDataCalculate(VXPIP* image, SVisualQueryData& data) {
  if (!image || !image->HasImage()) return false;
  CTZLLogfile* log = m_engine ? m_engine->LogFile() : nullptr;
  try {
    // Works on the caller's own picture, which is shrunk to 128 x 128 and levelled here, so pass
    // one that is not needed afterwards. The descriptors and the matrix are all taken from this
    // reduced picture; changing the size, the levelling or their order changes the values and
    // makes them differ from rows already stored. When false is returned, data may be partly
    // filled and is not to be stored.
    if (!image->Resize(128, 128, static_cast<VXPIP::EResampleType>(0), false)) return false;
    image->AutoLevel(0.005);
    VXVisionDesc desc(log);
    if (!desc.ComputeDescriptors(image, &data.ColorLayout, &data.EdgeHistogram, &data.DominantColor)) return false;
    if (!data.ColorMatrix) data.ColorMatrix = std::make_shared<VXColorMatrixExtractor>();
    data.ColorMatrix->Attach(image);
    const bool done = data.ColorMatrix->ProcessPixels();
    // The extractor keeps its matrix, not the picture.
    data.ColorMatrix->Attach(nullptr);
    return done;
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

// Decodes the thumbnail into a local picture and passes that on, since the other overload alters
// the picture it is given.
bool CRKQueryManager::VisualQueryDataCalculate(const CRKThumb* thumb, SVisualQueryData& data) {
  if (!thumb) return false;
  VXPIP image(m_engine ? m_engine->LogFile() : nullptr);
  if (!thumb->GetPIP(m_engine, image)) return false;
  return VisualQueryDataCalculate(&image, data);
}

// ---- writing
void CRKQueryManager::InvalidateVisualCaches() {
  // Just the flags are cleared; the contents stay until the next load empties them. A reader must
  // therefore test its flag under the cache's lock before it uses the entries.
  m_colorCacheValid.store(false);
  m_vqCacheValid.store(false);
  m_matrixCacheValid.store(false);
}

bool CRKQueryManager::VisualQueryDataStore(UINT fileId, const SVisualQueryData& data) {
  if (!m_engine || !data.ColorMatrix) return false;
  try {
    CRKSQLite& db = m_engine->DB();
    // Locals are destroyed in reverse order: on every return the statement holders go first, then
    // the three locks, then the transaction. A successful Commit thus happens while the locks are
    // still held, and no reader gets a lock between the change and its commit.
    CSQLiteTransaction transaction(&db, false, u"CRKQueryManager::VisualQueryDataStore", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    CSingleLock color(&m_colorCacheLock, TRUE);
    CSingleLock descriptors(&m_vqCacheLock, TRUE);
    CSingleLock matrix(&m_matrixCacheLock, TRUE);
    // Done with all three locks held, because a load sets its valid flag under its own lock and so
    // cannot set it in the middle of this change. A store that fails later has still cleared the
    // flags, which costs no more than a reload.
    InvalidateVisualCaches();
    CRKSQLite::CPreparedStatementHolder insert(VisualPreparedStatement(db, kVisualInsertName, kVisualInsertSql));
    CRKSQLite::CPreparedStatementHolder remove(VisualPreparedStatement(db, kVisualDeleteName, kVisualDeleteSql));
    if (!insert || !remove) return false;
    // The old rows go first because vxv_core has no unique index: inserting alone would leave a
    // file with two rows of the same kind.
    remove->BindInt(1, fileId);
    if (remove->Execute() != 0) return false;
    const struct {
      UINT type;
      const VXBlob* blob;
    } rows[] = {{eVQColorLayout, &data.ColorLayout},
                {eVQEdgeHistogram, &data.EdgeHistogram},
                {eVQDominantColor, &data.DominantColor}};
    // Every row or none: one failed insert leaves the file's rows as they were.
    for (const auto& row : rows) {
      // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
      // reset comes before the binds in each round.
      insert->Reset();
      insert->BindInt(1, fileId);
      insert->BindInt(2, row.type);
      insert->BindBlob(3, row.blob);
      if (insert->Execute() != 0) return false;
    }
    insert->Reset();
    insert->BindInt(1, fileId);
    insert->BindInt(2, eVQColorMatrix);
    // The matrix is stored as exactly kSize raw bytes; LoadMatrixCache passes over a row of any
    // other length.
    insert->BindData(3, data.ColorMatrix->GetMatrix(), VXVisionColorMatrix::kSize);
    if (insert->Execute() != 0) return false;
    return transaction.Commit();
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool CRKQueryManager::VisualQueryDataUpdate(UINT fileId, VXPIP* image) {
  try {
    // Computed before any transaction or lock: the store takes them briefly.
    SVisualQueryData data;
    // A picture that cannot be described leaves the file's stored rows alone; the caches are
    // marked not valid all the same, so they are read again.
    if (!VisualQueryDataCalculate(image, data)) {
      InvalidateVisualCaches();
      return false;
    }
    return VisualQueryDataStore(fileId, data);
  } catch (...) {
    if (m_engine) m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool CRKQueryManager::VisualQueryDataUpdate(UINT fileId, const CRKThumb* thumb) {
  if (!thumb) return false;
  try {
    // The picture is a local copy because the overload it goes to resizes it in place.
    VXPIP image(m_engine ? m_engine->LogFile() : nullptr);
    if (!thumb->GetPIP(m_engine, image)) return false;
    return VisualQueryDataUpdate(fileId, &image);
  } catch (...) {
    if (m_engine) m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

// Returns 10001 when the copy is committed, 10000 when the transaction cannot begin or commit, the
// mapped database error when the SQL fails, and 0 without an engine or after an exception. A
// source without rows is no error: the target then ends up without rows too.
DWORD CRKQueryManager::VisualQueryDataCopy(UINT source, UINT target) {
  if (!m_engine) return 0;
  try {
    CRKSQLite& db = m_engine->DB();
    // One transaction: a copy that fails leaves the target's rows as they were.
    CSQLiteTransaction transaction(&db, false, u"CRKQueryManager::VisualQueryDataCopy", __LINE__);
    if (!transaction.BeginTrans(false, false)) return 10000;
    CSingleLock color(&m_colorCacheLock, TRUE);
    CSingleLock descriptors(&m_vqCacheLock, TRUE);
    CSingleLock matrix(&m_matrixCacheLock, TRUE);
    InvalidateVisualCaches();
    CString sql;
    // Copying file 5 to file 9 deletes the rows of 9, then selects the rows of 5 with 9 put in
    // place of their oid; type and data are carried over unchanged, so nothing is computed again.
    sql.Format(u"DELETE FROM vxv_core WHERE oid = %lu; INSERT INTO vxv_core SELECT %lu,type,data FROM vxv_core where "
               u"oid = %lu;",
               static_cast<ULONG>(target), static_cast<ULONG>(target), static_cast<ULONG>(source));
    const int result = db.Execute(sql);
    if (result != 0) return static_cast<DWORD>(CRKSQLite::MapRKERR(result));
    return transaction.Commit() ? 10001 : 10000;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return 0;
  }
}

bool CRKQueryManager::VisualQueryDataRemove(UINT fileId) {
  return VisualQueryDataRemove(std::vector<UINT>{fileId});
}

bool CRKQueryManager::VisualQueryDataRemove(const std::vector<UINT>& fileIds) {
  // An empty list is turned away before the transaction, so the caches stay valid.
  if (!m_engine || fileIds.empty()) return false;
  try {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKQueryManager::VisualQueryDataRemove", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    CSingleLock color(&m_colorCacheLock, TRUE);
    CSingleLock descriptors(&m_vqCacheLock, TRUE);
    CSingleLock matrix(&m_matrixCacheLock, TRUE);
    InvalidateVisualCaches();
    CString sql;
    // One file is matched with =, several with a list: files 3 and 8 are removed by a single
    // statement, in one transaction, and not one by one.
    if (fileIds.size() == 1)
      sql.Format(u"DELETE FROM vxv_core WHERE oid = %lu", static_cast<ULONG>(fileIds.front()));
    else
      sql.Format(u"DELETE FROM vxv_core WHERE oid IN (%s)", CRKSQLite::OidListToCSVString(fileIds).GetString());
    if (db.Execute(sql) == 0) transaction.Commit();
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}

// ---- the caches' entries
void CRKQueryManager::ClearVQColorCache(UINT fileId) {
  CSingleLock lock(&m_colorCacheLock, TRUE);
  // File 0 stands for all files: the contents go and the flag is cleared, so the next use loads
  // again. For a single file the flag stays as it is, since the remaining entries are still right.
  if (fileId == 0) {
    for (SColorBin& bin : m_colorCache) {
      bin.Files.clear();
      bin.Members = CBitVector();
    }
    m_colorCacheValid.store(false);
    return;
  }
  for (SColorBin& bin : m_colorCache) {
    // A file has at most one entry per bin, as it has one dominant colour row, so removing the
    // first match is enough. Erasing keeps the others in descending weight. The list and the bit
    // vector must change together: the search over several colours intersects Members and then
    // reads the weights from Files.
    auto found = std::find_if(bin.Files.begin(), bin.Files.end(),
                              [fileId](const SColorEntry& entry) { return entry.File == fileId; });
    if (found != bin.Files.end()) bin.Files.erase(found);
    bin.Members.Clear(fileId);
  }
}

void CRKQueryManager::ClearVQCache(UINT fileId) {
  CSingleLock lock(&m_vqCacheLock, TRUE);
  if (fileId == 0) {
    m_vqCache.clear();
    m_vqCacheValid.store(false);
    return;
  }
  m_vqCache.erase(fileId);
}

void CRKQueryManager::ClearMatrixCache(UINT fileId) {
  CSingleLock lock(&m_matrixCacheLock, TRUE);
  if (fileId == 0) {
    m_matrixCache.clear();
    m_matrixCacheValid.store(false);
    return;
  }
  m_matrixCache.erase(fileId);
}

CRKQueryManager::ColorCache CRKQueryManager::ColorCacheForTesting() {
  CSingleLock lock(&m_colorCacheLock, TRUE);
  return m_colorCache;
}

std::map<UINT, std::vector<UINT>> CRKQueryManager::VQCacheKindsForTesting() {
  CSingleLock lock(&m_vqCacheLock, TRUE);
  std::map<UINT, std::vector<UINT>> kinds;
  for (const auto& [file, entry] : m_vqCache) {
    // Made before the descriptors are looked at, so a file whose entry holds none still appears,
    // with an empty list.
    std::vector<UINT>& list = kinds[file];
    for (const auto& descriptor : entry.Descriptors) {
      if (dynamic_cast<const VXVisionDescriptorCLD*>(descriptor.get()))
        list.push_back(eVQColorLayout);
      else if (dynamic_cast<const VXVisionDescriptorDomColor*>(descriptor.get()))
        list.push_back(eVQDominantColor);
      else if (dynamic_cast<const VXVisionDescriptorEdgeHistogram*>(descriptor.get()))
        list.push_back(eVQEdgeHistogram);
    }
  }
  return kinds;
}

CRKQueryManager::MatrixCache CRKQueryManager::MatrixCacheForTesting() {
  CSingleLock lock(&m_matrixCacheLock, TRUE);
  return m_matrixCache;
}
