// The shared-memory record channel: opening, writing with its make-room
// step, reading with the checks a damaged area needs, and the self-test.
#include "webservices/monitor/RKWSIPC.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "win32/FileMapping.h"
#include "win32/Handle.h"
#include "win32/Sync.h"
#include "win32/WinError.h"

namespace {

constexpr DWORD kIPCHeaderBytes = 8;
constexpr DWORD kIPCRecordHeadBytes = 20;

DWORD IPCLoad(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

void IPCStore(BYTE* p, DWORD value) {
  p[0] = static_cast<BYTE>(value);
  p[1] = static_cast<BYTE>(value >> 8);
  p[2] = static_cast<BYTE>(value >> 16);
  p[3] = static_cast<BYTE>(value >> 24);
}

// Holds the channel's mutex for a scope. A mutex whose owner died holding it
// is held all the same: the area it left is checked as any other.
class IPCMutexLock {
 public:
  explicit IPCMutexLock(HANDLE mutex) : m_mutex(mutex) {
    const DWORD result = mutex ? WaitForSingleObject(mutex, INFINITE) : WAIT_FAILED;
    m_held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
  }
  ~IPCMutexLock() {
    if (m_held) ReleaseMutex(m_mutex);
  }
  IPCMutexLock(const IPCMutexLock&) = delete;
  IPCMutexLock& operator=(const IPCMutexLock&) = delete;
  bool Held() const { return m_held; }

 private:
  HANDLE m_mutex;
  bool m_held = false;
};

}  // namespace

CRKWSIPC::SRecord::SRecord(const SRecord& other) { *this = other; }

CRKWSIPC::SRecord& CRKWSIPC::SRecord::operator=(const SRecord& other) {
  if (this == &other) return *this;
  Clear();
  Type = other.Type;
  Value1 = other.Value1;
  Value2 = other.Value2;
  if (other.Text && other.Length >= 2) {
    Length = other.Length;
    Text = new char16_t[Length / 2];
    std::memcpy(Text, other.Text, Length / 2 * sizeof(char16_t));
  }
  return *this;
}

CRKWSIPC::SRecord::~SRecord() { Clear(); }

void CRKWSIPC::SRecord::Create(DWORD type, const char16_t* text, DWORD value1, DWORD value2) {
  Clear();
  Type = type;
  Value1 = value1;
  Value2 = value2;
  if (!text || !*text) return;
  const size_t characters = std::char_traits<char16_t>::length(text) + 1;
  Length = static_cast<DWORD>(characters * sizeof(char16_t));
  Text = new char16_t[characters];
  std::memcpy(Text, text, characters * sizeof(char16_t));
}

void CRKWSIPC::SRecord::Clear() {
  delete[] Text;
  Text = nullptr;
  Type = Value1 = Value2 = Length = 0;
}

CRKWSIPC::CRKWSIPC(const CString& name, DWORD size, CTZLLogfile* log) : m_log(log), m_name(name), m_size(size) {
  // The platform makes every named object the creating user's alone (mode
  // 0600): other users can neither read nor write the channel.
  m_security.nLength = sizeof m_security;
  m_security.lpSecurityDescriptor = nullptr;
  m_security.bInheritHandle = FALSE;
  const CString mutexName = name + u"Mtx";
  const CString eventName = name + u"EvAvail";
  m_mutex = CreateMutexW(&m_security, FALSE, mutexName.GetString());
  if (!m_mutex) LogFailure(u"Failed to create mutex for %s with %lu", GetLastError());
  m_event = CreateEventW(&m_security, TRUE, FALSE, eventName.GetString());
  if (!m_event) LogFailure(u"Failed to create event for %s with %lu", GetLastError());
}

CRKWSIPC::~CRKWSIPC() {
  if (m_event) PulseEvent(m_event);
  Close();
  if (m_mutex) CloseHandle(m_mutex);
  if (m_event) CloseHandle(m_event);
}

void CRKWSIPC::LogFailure(const char16_t* format, DWORD error) const {
  if (!m_log) return;
  CString text;
  text.Format(format, m_name.GetString(), static_cast<ULONG>(error));
  m_log->AddError(text.GetString(), __LINE__, RK_SOURCE_FILE);
}

bool CRKWSIPC::Create() { return OpenChannel(false); }

bool CRKWSIPC::Open() { return OpenChannel(true); }

bool CRKWSIPC::OpenChannel(bool existing) {
  try {
    Close();
    IPCMutexLock lock(m_mutex);
    if (!lock.Held()) {
      LogFailure(u"Failed to lock the channel %s with %lu", GetLastError());
      return false;
    }
    m_opener = existing;
    // The area needs at least its header.
    if (m_size < kIPCHeaderBytes) {
      LogFailure(u"Failed to create file mapping for %s with %lu", ERROR_INVALID_PARAMETER);
      return false;
    }
    if (existing) {
      m_mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, m_name.GetString());
      if (!m_mapping) LogFailure(u"Failed to open file mapping for %s with %lu", GetLastError());
    } else {
      m_mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, &m_security, PAGE_READWRITE, 0, m_size, m_name.GetString());
      if (!m_mapping) LogFailure(u"Failed to create file mapping for %s with %lu", GetLastError());
    }
    if (m_mapping) {
      m_base = static_cast<BYTE*>(MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, m_size));
      if (!m_base) {
        LogFailure(u"Failed to map file memory for %s with %lu", GetLastError());
        CloseHandle(m_mapping);
        m_mapping = nullptr;
      } else {
        m_header = m_base;
        m_areaStart = m_base + kIPCHeaderBytes;
        m_areaEnd = m_base + m_size;
        if (!existing) {
          IPCStore(m_header, 0);
          IPCStore(m_header + 4, 0);
        }
      }
    }
    return m_base != nullptr;
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool CRKWSIPC::Close() {
  try {
    if (m_base) UnmapViewOfFile(m_base);
    if (m_mapping) CloseHandle(m_mapping);
    m_base = m_areaStart = m_areaEnd = m_header = nullptr;
    m_mapping = nullptr;
    return true;
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

void CRKWSIPC::EmptyArea() {
  ResetEvent(m_event);
  IPCStore(m_header, 0);
  IPCStore(m_header + 4, 0);
  FlushViewOfFile(m_base, kIPCHeaderBytes);
}

bool CRKWSIPC::Write(DWORD type, const char16_t* text, DWORD value1, DWORD value2) {
  SRecord record;
  record.Create(type, text, value1, value2);
  return Write(record);
}

bool CRKWSIPC::Write(const SRecord& record) {
  if (!m_base || m_opener) return false;
  // A length without its text, or one that splits a character, is not a record readers could take.
  if ((record.Length && !record.Text) || record.Length % 2 != 0) return false;
  try {
    IPCMutexLock lock(m_mutex);
    if (!lock.Held()) return false;
    const uint64_t area = m_size - kIPCHeaderBytes;
    const uint64_t recordBytes = static_cast<uint64_t>(record.Length) + kIPCRecordHeadBytes;
    if (recordBytes > area) return false;
    DWORD count = IPCLoad(m_header);
    uint64_t used = IPCLoad(m_header + 4);
    if (used > area || count == 0) {
      // A header no writer of this channel leaves (or an empty channel).
      count = 0;
      used = 0;
    }
    if (kIPCHeaderBytes + used + recordBytes >= m_size && count > 0) {
      // Make room: the oldest records go, at least one, until more than the
      // larger of the record and a fifth of the area has been dropped.
      const uint64_t enough = std::max<uint64_t>(recordBytes, m_size / 5);
      uint64_t dropped = 0;
      DWORD droppedRecords = 0;
      bool damaged = false;
      do {
        if (dropped + kIPCRecordHeadBytes > used) {
          damaged = true;
          break;
        }
        dropped += kIPCRecordHeadBytes + static_cast<uint64_t>(IPCLoad(m_areaStart + dropped + 12));
        ++droppedRecords;
      } while (droppedRecords < count && dropped <= enough);
      if (damaged || dropped > used) {
        count = 0;
        used = 0;
      } else {
        std::memmove(m_areaStart, m_areaStart + dropped, static_cast<size_t>(used - dropped));
        used -= dropped;
        count -= droppedRecords;
      }
    }
    if (kIPCHeaderBytes + used + recordBytes > m_size) {
      // A count that left records out of the walk.
      count = 0;
      used = 0;
    }
    BYTE* head = m_areaStart + used;
    IPCStore(head, record.Type);
    IPCStore(head + 4, record.Value1);
    IPCStore(head + 8, record.Value2);
    IPCStore(head + 12, record.Length);
    IPCStore(head + 16, 0);
    if (record.Length) std::memcpy(head + kIPCRecordHeadBytes, record.Text, record.Length);
    used += recordBytes;
    IPCStore(m_header, count + 1);
    IPCStore(m_header + 4, static_cast<DWORD>(used));
    FlushViewOfFile(m_base, static_cast<SIZE_T>(kIPCHeaderBytes + used));
    SetEvent(m_event);
    return true;
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool CRKWSIPC::Read(std::vector<SRecord>& records, bool emptyAfterwards) {
  if (!m_base) return false;
  records.clear();
  try {
    IPCMutexLock lock(m_mutex);
    if (!lock.Held()) return false;
    const uint64_t area = m_size - kIPCHeaderBytes;
    const DWORD count = IPCLoad(m_header);
    // Nothing is read past the used bytes, nor past the area.
    const uint64_t end = std::min<uint64_t>(IPCLoad(m_header + 4), area);
    uint64_t position = 0;
    bool damaged = false;
    for (DWORD i = 0; i < count; ++i) {
      if (end - position < kIPCRecordHeadBytes) {
        damaged = true;
        break;
      }
      const BYTE* head = m_areaStart + position;
      const DWORD length = IPCLoad(head + 12);
      if (length > end - position - kIPCRecordHeadBytes || length % 2 != 0) {
        damaged = true;
        break;
      }
      SRecord record;
      record.Type = IPCLoad(head);
      record.Value1 = IPCLoad(head + 4);
      record.Value2 = IPCLoad(head + 8);
      if (length > 0) {
        // The text follows its head; its terminator is the channel's word, not the writer's.
        record.Length = length;
        record.Text = new char16_t[length / 2];
        std::memcpy(record.Text, head + kIPCRecordHeadBytes, length);
        record.Text[length / 2 - 1] = 0;
      }
      records.push_back(record);
      position += kIPCRecordHeadBytes + length;
    }
    if (damaged) {
      if (m_log) {
        CString text;
        text.Format(u"The channel %s is damaged after %lu of %lu records; it is emptied.", m_name.GetString(),
                    static_cast<ULONG>(records.size()), static_cast<ULONG>(count));
        m_log->AddWarning(text.GetString(), 2, __LINE__, RK_SOURCE_FILE);
      }
      EmptyArea();
    } else if (emptyAfterwards) {
      EmptyArea();
    }
    return !records.empty();
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool CRKWSIPC::Rewind() {
  if (!m_base) return false;
  IPCMutexLock lock(m_mutex);
  if (!lock.Held()) return false;
  EmptyArea();
  return true;
}

void CRKWSIPC::Test() {
  static const DWORD sizes[] = {400, 600, 1024, 8192, 8193, 1048576};
  static const char16_t alphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const size_t alphabetLength = std::char_traits<char16_t>::length(alphabet);
  // One name for the run; the process id keeps two runs side by side apart.
  CString name;
  name.Format(u"RKWSIPC.Test.%lu", static_cast<ULONG>(GetCurrentProcessId()));
  std::minstd_rand random(std::random_device{}());
  for (DWORD size : sizes) {
    CRKWSIPC creator(name, size, nullptr);
    CRKWSIPC opener(name, size, nullptr);
    creator.Create();
    opener.Open();
    std::vector<SRecord> records;
    for (DWORD turn = 0; turn < 1000; ++turn) {
      CString text(u"@");
      text += CString(alphabet, static_cast<int>(random() % (alphabetLength + 1)));
      text += u"=";
      creator.Write(0xAABBCCDD, text.GetString(), turn, turn + 1);
      opener.Read(records, false);
    }
    opener.Read(records, true);
    opener.Close();
    creator.Close();
  }
}
