#pragma once
// A named, size-bounded channel of small records in shared memory, for a
// process on the host's side: one object creates the channel and writes,
// others (in other processes or this one) open the name and read, and may
// empty it. Nothing in the system creates one; Test drives it.
//
// The area of S bytes: the number of records (4 bytes), the bytes of record
// data in use (4), then the records back to back, each a 20-byte head (type,
// value 1, value 2, text length in bytes with its terminator, text address)
// and its UTF-16 text; all little-endian. The text address is 0: a 64-bit
// address does not fit, and readers find the text right after its head.
//
// The mapping N, the mutex N + "Mtx" and the manual-reset event N +
// "EvAvail" (signalled after each write, reset when the channel is emptied)
// are the creating user's alone. All work on the area runs under the mutex,
// across processes.
//
// The area is outside input: another program may have made the name, or
// damaged it. Every head and text is checked against the area's end and the
// used count before it is read; a record that does not fit ends the walk and
// empties the channel.
//
// Error rule: failures return false and are logged with the system's error
// code when there is a log; nothing throws out of the class.
#include <vector>

#include "webservices/RKWSExport.h"
#include "win32/FileApi.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CTZLLogfile;

class RKWS_API CRKWSIPC {
 public:
  struct RKWS_API SRecord {
    SRecord() = default;
    SRecord(const SRecord& other);
    SRecord& operator=(const SRecord& other);
    ~SRecord();

    // Frees the old text and fills the fields: a null or empty text gives
    // length 0, else (characters + 1) * 2 and a copy with its terminator.
    void Create(DWORD type, const char16_t* text, DWORD value1, DWORD value2);
    // The bytes the record takes in the channel: length + 20.
    DWORD Size() const { return Length + 20; }
    // Frees the text and zeroes every field.
    void Clear();

    DWORD Type = 0;
    DWORD Value1 = 0;
    DWORD Value2 = 0;
    DWORD Length = 0;          // of the text in bytes, terminator included; 0 without text
    char16_t* Text = nullptr;  // owned; null when Length is 0
  };

  // Keeps name and size and makes (or joins) the mutex and the event; maps nothing yet.
  CRKWSIPC(const CString& name, DWORD size, CTZLLogfile* log);
  // Pulses the event once (wakes every waiting reader), closes, releases mutex and event.
  virtual ~CRKWSIPC();
  CRKWSIPC(const CRKWSIPC&) = delete;
  CRKWSIPC& operator=(const CRKWSIPC&) = delete;

  // Makes the mapping and maps it as the writing side; empties the channel.
  bool Create();
  // Opens an existing mapping of the name as a reading side.
  bool Open();
  // Unmaps and closes; true unless an exception occurred.
  bool Close();
  bool IsOpen() const { return m_base != nullptr; }
  // For a reader to wait on.
  HANDLE EventRecordsAvailable() const { return m_event; }

  // Appends a record, dropping the oldest ones when there is no room; false
  // on an opened (not created) channel and for a record larger than the area.
  bool Write(const SRecord& record);
  bool Write(DWORD type, const char16_t* text, DWORD value1, DWORD value2);
  // Copies every record into records; with emptyAfterwards the channel is
  // emptied and the event reset. True when at least one was read.
  bool Read(std::vector<SRecord>& records, bool emptyAfterwards);
  // Empties the channel; false when it is not open.
  bool Rewind();

  // Self-test: at each channel size of the list, a creating and an opening
  // object write and read 1000 records, which drives the make-room step.
  static void Test();

 private:
  bool OpenChannel(bool existing);
  // Under the mutex.
  void EmptyArea();
  void LogFailure(const char16_t* format, DWORD error) const;

  CTZLLogfile* m_log;
  bool m_opener = false;
  CString m_name;
  SECURITY_ATTRIBUTES m_security{};
  HANDLE m_mutex = nullptr;
  HANDLE m_event = nullptr;
  HANDLE m_mapping = nullptr;
  DWORD m_size;
  BYTE* m_base = nullptr;
  BYTE* m_areaStart = nullptr;
  BYTE* m_areaEnd = nullptr;
  BYTE* m_header = nullptr;
};
