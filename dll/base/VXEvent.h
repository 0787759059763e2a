#pragma once
// The record carried by the event queue: an id (group and code), the sender,
// a delivery priority, numeric and text parameters, a time stamp and an
// untyped pointer that nobody but the sender interprets. Events are values:
// queues and listeners keep copies.
#include <vector>

#include "base/RKLibExport.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

struct SEventID {
  UINT Major = 0;  // the event group; listeners filter on it
  UINT Minor = 0;  // the event code within the group

  bool operator==(const SEventID& o) const { return Major == o.Major && Minor == o.Minor; }
  bool operator!=(const SEventID& o) const { return !(*this == o); }
};

class RKLIB_API VXEvent : public CObject {
 public:
  // Every constructor but the copy stamps the event with the local time now
  // (to the second). A null text counts as empty.
  VXEvent();
  VXEvent(const SEventID& id, UINT nData1, UINT nData2, LPCTSTR pszString1, LPCTSTR pszString2, void* pDataPtr,
          int nPriority, UINT nSourceID);
  VXEvent(const SEventID& id, __int64 nData, LPCTSTR pszString1, LPCTSTR pszString2, void* pDataPtr, int nPriority,
          UINT nSourceID);
  VXEvent(const SEventID& id, unsigned __int64 nData, LPCTSTR pszString1, LPCTSTR pszString2, void* pDataPtr,
          int nPriority, UINT nSourceID);
  VXEvent(const VXEvent&) = default;
  VXEvent(VXEvent&&) noexcept = default;
  VXEvent& operator=(const VXEvent&) = default;
  VXEvent& operator=(VXEvent&&) noexcept = default;
  ~VXEvent() override = default;

  SEventID& ID() { return m_id; }
  const SEventID& ID() const { return m_id; }
  UINT& Major() { return m_id.Major; }
  const UINT& Major() const { return m_id.Major; }
  UINT& Minor() { return m_id.Minor; }
  const UINT& Minor() const { return m_id.Minor; }
  UINT& SourceID() { return m_nSourceID; }
  const UINT& SourceID() const { return m_nSourceID; }
  int& Priority() { return m_nPriority; }
  const int& Priority() const { return m_nPriority; }
  UINT& Data1() { return m_nData1; }
  const UINT& Data1() const { return m_nData1; }
  UINT& Data2() { return m_nData2; }
  const UINT& Data2() const { return m_nData2; }
  // One 64-bit value, seen signed or unsigned.
  __int64& DataI64() { return reinterpret_cast<__int64&>(m_nData64); }
  const __int64& DataI64() const { return reinterpret_cast<const __int64&>(m_nData64); }
  unsigned __int64& DataU64() { return m_nData64; }
  const unsigned __int64& DataU64() const { return m_nData64; }
  CString& String1() { return m_strString1; }
  const CString& String1() const { return m_strString1; }
  CString& String2() { return m_strString2; }
  const CString& String2() const { return m_strString2; }
  // An OLE date in local time.
  double& Timestamp() { return m_dtTimestamp; }
  const double& Timestamp() const { return m_dtTimestamp; }
  void*& DataPtr() { return m_pDataPtr; }
  void* const& DataPtr() const { return m_pDataPtr; }

  // Every field but the time stamp; texts compare exactly.
  bool operator==(const VXEvent& o) const;
  bool operator!=(const VXEvent& o) const { return !(*this == o); }
  // Delivery order: lower priorities first.
  bool operator<(const VXEvent& o) const { return m_nPriority < o.m_nPriority; }

  // A hash over the fields operator== compares, so equal events hash alike.
  size_t Hash() const;

 private:
  void StampNow();

  SEventID m_id;
  UINT m_nSourceID = 0;
  int m_nPriority = 0;
  UINT m_nData1 = 0;
  UINT m_nData2 = 0;
  unsigned __int64 m_nData64 = 0;
  CString m_strString1;
  CString m_strString2;
  double m_dtTimestamp = 0;
  void* m_pDataPtr = nullptr;
};

typedef std::vector<VXEvent> VXEventArray;
