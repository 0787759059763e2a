#pragma once
// The file record of the catalogue: the file's name, the folder that holds
// it, and one fixed block of its properties (sizes, format, checksum, times,
// state bits, unique id).
//
// Stored form (little-endian): word 0x0060, dword id, word 0x0060, the name
// as a wide string, then the 148-byte property block exactly as it lies in
// memory, reserved bytes included. The reader does not test the words.
#include <cstddef>
#include <string>

#include "engine/RKEngineExport.h"
#include "engine/catalog/RKDBObject.h"
#include "win32/Guid.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;

class RKENGINE_API CRKCatFile5 : public CRKDBObject {
 public:
  // State bits of StateFlags.
  enum : DWORD {
    eStateDateTime = 0x0040,  // DateTime holds the date from the metadata
    eStateSkipSize = 0x0100,
    eStateFailed = 0x0200,
    eStatePending = 0x0400,
    eStatePendingMetadata = 0x0800,
    eStateWriteBackError = 0x1000,
    eStateGPSData = 0x2000,
    eStateFailedMDRead = 0x4000,
  };

// The block is stored as it lies in memory, so it keeps the layout the
// stored records were written with: 4-byte packing, no gap before the
// double at offset 84. That double may be misaligned: read and write it by
// value, never through a reference.
#pragma pack(push, 4)
  struct SBlock {
    UINT FolderId = 0;
    UINT Width = 0;
    UINT Height = 0;
    UINT Bpp = 0;
    ULONGLONG Size = 0;
    UINT Format = 0;  // 0: extension not registered
    DWORD CRC = 0;
    DATE LastUpdated = 0;   // modification time on disk, UTC
    DATE DateTime = 0;      // from the metadata; valid with eStateDateTime and not 0
    DATE LastMDImport = 0;  // UTC
    DWORD Reserved1[2] = {0, 0};
    DWORD StateFlags = 0;
    GUID Ltid = GUID_NULL;
    DATE LastCacheUpdate = 0;  // UTC
    BYTE Reserved2[56] = {};
  };
#pragma pack(pop)

  // The name and the block; the block is the base so that it is one piece
  // of memory that the stream writes whole.
  struct SData : SBlock {
    CString Name;
  };

  static constexpr size_t kBlockSize = 148;

  CRKCatFile5();
  CRKCatFile5(UINT oid, const std::u16string& name, UINT folderId);
  CRKCatFile5(const CString& name, UINT oid, UINT folderId);
  CRKCatFile5(LPCWSTR name, UINT oid, UINT folderId);
  CRKCatFile5(const CRKCatFile5& other);
  CRKCatFile5& operator=(const CRKCatFile5& other);
  ~CRKCatFile5() override;

  const SData& Properties() const { return m_data; }
  SData& Properties() { return m_data; }

  void SetSkipSize(bool on) { SetState(eStateSkipSize, on); }
  bool GetSkipSize() const { return HasState(eStateSkipSize); }
  void SetFailed(bool on) { SetState(eStateFailed, on); }
  bool GetFailed() const { return HasState(eStateFailed); }
  void SetPending(bool on) { SetState(eStatePending, on); }
  bool GetPending() const { return HasState(eStatePending); }
  void SetPendingMetadata(bool on) { SetState(eStatePendingMetadata, on); }
  bool GetPendingMetadata() const { return HasState(eStatePendingMetadata); }
  void SetWriteBackError(bool on) { SetState(eStateWriteBackError, on); }
  bool GetWriteBackError() const { return HasState(eStateWriteBackError); }
  void SetGPSData(bool on) { SetState(eStateGPSData, on); }
  bool GetGPSData() const { return HasState(eStateGPSData); }
  void SetFailedMDRead(bool on) { SetState(eStateFailedMDRead, on); }
  bool GetFailedMDRead() const { return HasState(eStateFailedMDRead); }
  // Marked as failed to load while the disk still holds what failed: its
  // size, and its modification time (UTC) to the second. A file changed
  // since is worth reading again.
  bool FailedAsOnDisk(ULONGLONG size, DATE utcModified) const;

  // The modification time in the local time of the zone in force at that
  // instant; false, with an invalid date, when it cannot be converted.
  bool GetLocalFileTime(COleDateTime& date) const;
  // The date from the metadata when there is one (state bit and not 0),
  // else the local modification time: the date shown and sorted by.
  COleDateTime GetEffectiveDate() const;
  // The last modification time turned into local time, for a walk over many
  // records: a record modified in the same second (the conversion's unit)
  // as the one before takes its local time without converting again.
  struct SLocalTimeMemo {
    SYSTEMTIME utc{};
    COleDateTime local;
    bool held = false;
  };
  // The same date as GetEffectiveDate, through the memo.
  COleDateTime GetEffectiveDate(SLocalTimeMemo& memo) const;

  // _wcsicmp of the two names.
  static int CompareNames(const CString& a, const CString& b);
  // By name, ignoring case.
  bool operator<(const CRKCatFile5& other) const;
  // Same folder and names equal ignoring case.
  bool operator==(const CRKCatFile5& other) const;
  bool operator==(const CString& name) const;

 private:
  void SetState(DWORD bit, bool on) {
    if (on)
      m_data.StateFlags |= bit;
    else
      m_data.StateFlags &= ~bit;
  }
  bool HasState(DWORD bit) const { return (m_data.StateFlags & bit) != 0; }

  SData m_data;

 public:
  // The stored form read straight from a blob's bytes, as the stream reads
  // it, when the name lies in them in the wide form with the whole block
  // after it; false, with the record as it was, for any other bytes (the
  // stream then reads or rejects them).
  bool ReadStoredBytes(const BYTE* bytes, size_t size);

 private:
  friend RKENGINE_API CRKFile& operator<<(CRKFile& file, const CRKCatFile5& record);
  friend RKENGINE_API CRKFile& operator>>(CRKFile& file, CRKCatFile5& record);
};

static_assert(sizeof(CRKCatFile5::SBlock) == CRKCatFile5::kBlockSize);
static_assert(offsetof(CRKCatFile5::SBlock, Size) == 16);
static_assert(offsetof(CRKCatFile5::SBlock, StateFlags) == 64);
static_assert(offsetof(CRKCatFile5::SBlock, Ltid) == 68);
static_assert(offsetof(CRKCatFile5::SBlock, LastCacheUpdate) == 84);

// A record cut short throws the stream's CRKException and leaves the record as it was.
RKENGINE_API CRKFile& operator<<(CRKFile& file, const CRKCatFile5& record);
RKENGINE_API CRKFile& operator>>(CRKFile& file, CRKCatFile5& record);
