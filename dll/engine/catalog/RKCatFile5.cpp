/*
 * Builds, compares and stores the catalogue's file records and works out the date to show for
 * them. The date comes from the metadata when the state bit vouches for it, else from the disk's
 * UTC time converted to local time, optionally through a memo that the caller keeps during a walk.
 * Records are written through a stream and read back either from it or directly from a blob's
 * bytes. Both readers leave the record unchanged when the input is too short.
 */
#include "engine/catalog/RKCatFile5.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/RKFile.h"
#include "win32/Crt.h"
#include "win32/OleAuto.h"
#include "win32/TimeZone.h"

namespace {

constexpr WORD kCatFileRecordWord = 0x0060;

}  // namespace

CRKCatFile5::CRKCatFile5() : CRKDBObject(0) {}

CRKCatFile5::CRKCatFile5(UINT oid, const std::u16string& name, UINT folderId) : CRKDBObject(oid) {
  m_data.Name = CString(name.c_str());
  m_data.FolderId = folderId;
}

CRKCatFile5::CRKCatFile5(const CString& name, UINT oid, UINT folderId) : CRKDBObject(oid) {
  m_data.Name = name;
  m_data.FolderId = folderId;
}

CRKCatFile5::CRKCatFile5(LPCWSTR name, UINT oid, UINT folderId) : CRKDBObject(oid) {
  // A null name leaves the record's name empty.
  if (name) m_data.Name = name;
  m_data.FolderId = folderId;
}

CRKCatFile5::CRKCatFile5(const CRKCatFile5& other) : CRKDBObject(other), m_data(other.m_data) {}

CRKCatFile5& CRKCatFile5::operator=(const CRKCatFile5& other) {
  CRKDBObject::operator=(other);
  m_data = other.m_data;
  return *this;
}

CRKCatFile5::~CRKCatFile5() = default;

bool CRKCatFile5::GetLocalFileTime(COleDateTime& date) const {
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  // A date that does not convert must not pass as a time of the zone.
  if (!VariantTimeToSystemTime(m_data.LastUpdated, &utc) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    // The caller's old date is replaced as well, so it cannot be mistaken for the result.
    date = COleDateTime();
    date.SetStatus(COleDateTime::invalid);
    return false;
  }
  date = COleDateTime(local);
  return date.GetStatus() == COleDateTime::valid;
}

COleDateTime CRKCatFile5::GetEffectiveDate() const {
  const DATE stored = m_data.DateTime;
  if (HasState(eStateDateTime) && stored != 0) return COleDateTime(stored);
  COleDateTime local;
  // The result is not tested: on failure the date is already marked invalid and goes to the caller
  // that way.
  GetLocalFileTime(local);
  return local;
}

// Times in whole milliseconds first: the stored and the disk's time are
// whole seconds that the OLE date holds only to its rounding.
bool CRKCatFile5::FailedAsOnDisk(ULONGLONG size, DATE utcModified) const {
  if (!HasState(eStateFailed) || m_data.Size != size) return false;
  const DATE stored = m_data.LastUpdated;
  // The difference in days becomes milliseconds: 0.4 seconds gives 400 and counts as the same
  // time, a full second gives 1000 and counts as changed.
  return std::llabs(std::llround((utcModified - stored) * 86400000.0)) < 1000;
}

COleDateTime CRKCatFile5::GetEffectiveDate(SLocalTimeMemo& memo) const {
  if (HasState(eStateDateTime) && m_data.DateTime != 0) return GetEffectiveDate();
  SYSTEMTIME utc{};
  // A time that does not convert takes the plain path, which returns an invalid date, and the memo
  // keeps its last good pair.
  if (!VariantTimeToSystemTime(m_data.LastUpdated, &utc)) return GetEffectiveDate();
  const SYSTEMTIME& last = memo.utc;
  // The held flag keeps the zeroed time of a new memo from counting as a match. The day of the
  // week is left out, as it follows from the date.
  if (memo.held && last.wYear == utc.wYear && last.wMonth == utc.wMonth && last.wDay == utc.wDay &&
      last.wHour == utc.wHour && last.wMinute == utc.wMinute && last.wSecond == utc.wSecond &&
      last.wMilliseconds == utc.wMilliseconds)
    return memo.local;
  COleDateTime local;
  GetLocalFileTime(local);
  memo.utc = utc;
  memo.local = local;
  memo.held = true;
  return local;
}

int CRKCatFile5::CompareNames(const CString& a, const CString& b) { return _wcsicmp(a.GetString(), b.GetString()); }

bool CRKCatFile5::operator<(const CRKCatFile5& other) const { return CompareNames(m_data.Name, other.m_data.Name) < 0; }

bool CRKCatFile5::operator==(const CRKCatFile5& other) const {
  return m_data.FolderId == other.m_data.FolderId && CompareNames(m_data.Name, other.m_data.Name) == 0;
}

bool CRKCatFile5::operator==(const CString& name) const { return CompareNames(m_data.Name, name) == 0; }

CRKFile& operator<<(CRKFile& file, const CRKCatFile5& record) {
  const CRKCatFile5::SBlock& block = record.m_data;
  file << kCatFileRecordWord << record.m_oid << kCatFileRecordWord << record.m_data.Name;
  // Only the fixed block is written raw; the name is a string object with memory of its own and
  // goes through the stream above.
  file.Write(&block, static_cast<UINT>(CRKCatFile5::kBlockSize));
  return file;
}

bool CRKCatFile5::ReadStoredBytes(const BYTE* bytes, size_t size) {
  // The word, the id, the word again, the name's marker and unit count.
  constexpr size_t kHead = 2 + 4 + 2 + 4 + 4;
  constexpr DWORD kWideMarker = 0xFFFFFFFF;
  if (!bytes || size < kHead + kBlockSize) return false;
  UINT oid = 0;
  DWORD marker = 0;
  DWORD units = 0;
  std::memcpy(&oid, bytes + 2, 4);
  std::memcpy(&marker, bytes + 8, 4);
  std::memcpy(&units, bytes + 12, 4);
  // Dividing the room left, instead of doubling the count, keeps a huge count from overflowing.
  // With 180 bytes, 180 - 16 - 148 leaves 16, so at most 8 units pass.
  if (marker != kWideMarker || units > (size - kHead - kBlockSize) / 2) return false;
  const BYTE* text = bytes + kHead;
  // The name ends at its first NUL, as the stream reads it.
  size_t length = 0;
  while (length < units && (text[2 * length] | text[2 * length + 1]) != 0) ++length;
  if (length == 0)
    m_data.Name.Empty();
  else
    std::memcpy(m_data.Name.GetBufferSetLength(static_cast<int>(length)), text, 2 * length);
  // The block follows all the counted units, not the first NUL: with 8 units and a name of 5, the
  // name takes 10 bytes but the block starts 16 after the text. The copy covers the base part only
  // and leaves the name just set alone.
  std::memcpy(static_cast<SBlock*>(&m_data), text + 2 * static_cast<size_t>(units), kBlockSize);
  m_oid = oid;
  return true;
}

CRKFile& operator>>(CRKFile& file, CRKCatFile5& record) {
  // Read into a fresh record, so that a record cut short leaves the caller's as it was.
  CRKCatFile5::SData d;
  WORD word = 0;
  UINT oid = 0;
  file >> word >> oid >> word >> d.Name;
  CRKCatFile5::SBlock& block = d;
  file.ReadExact(&block, static_cast<UINT>(CRKCatFile5::kBlockSize));
  // Reached only when all reads went through, since a short read throws before it.
  record.m_oid = oid;
  record.m_data = std::move(d);
  return file;
}
