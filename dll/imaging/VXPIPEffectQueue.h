#pragma once
// A named, GUID-identified list of image effects applied as one preset. Copy
// construction shares the effect objects; assignment makes independent
// copies. The queue record and the list record hold the effects by class id;
// loading fills a queue that holds one default effect of each class. Used by
// one thread at a time.
#include <memory>
#include <vector>

#include "imaging/VXPIFExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;
class VXPIP;
class VXPIPEffect;
class VXPIPEffectQueue;

typedef std::shared_ptr<VXPIPEffect> VXPIPEffectPtr;
typedef std::vector<VXPIPEffectPtr> VXPIPEffectList;
typedef std::shared_ptr<VXPIPEffectQueue> VXPIPEffectQueuePtr;
typedef std::vector<VXPIPEffectQueuePtr> VXPIPEffectQueueList;

class VXPIF_API VXPIPEffectQueue {
 public:
  VXPIPEffectQueue();
  VXPIPEffectQueue(const VXPIPEffectQueue& other);
  VXPIPEffectQueue& operator=(const VXPIPEffectQueue& other);
  virtual ~VXPIPEffectQueue();

  // One default, disabled effect of every class, in class-table order.
  virtual void Init();
  virtual void SetScale(double x, double y);
  // Every enabled effect in order; the time taken is kept.
  virtual void Apply(VXPIP* image) const;
  // The queue record. clear drops the effects first; each stored effect
  // loads into the first effect of its class, or a new one appended. False
  // for a class id the table does not hold or an effect that does not load;
  // the effects read before stay.
  virtual bool Load(CRKFile* file, bool clear);
  virtual bool Store(CRKFile* file) const;
  virtual void ResetEffects(bool disable);

  // Same GUID and name (case-sensitive) and pairwise equal effects.
  bool operator==(const VXPIPEffectQueue& other) const;
  bool operator!=(const VXPIPEffectQueue& other) const { return !(*this == other); }
  // Names in the thread's collation order.
  bool operator<(const VXPIPEffectQueue& other) const;
  bool operator<(const VXPIPEffectQueuePtr& other) const;

  VXPIPEffectList& Effects() { return m_effects; }
  const VXPIPEffectList& Effects() const { return m_effects; }
  CString& GUID() { return m_strGUID; }
  const CString& GUID() const { return m_strGUID; }
  CString& Name() { return m_strName; }
  const CString& Name() const { return m_strName; }
  ULONGLONG LastApplyDuration() const { return m_nLastApplyDuration; }

  // The list record: version word 1, the count, each queue's record.
  static bool Store(CRKFile* file, const VXPIPEffectQueueList& queues);
  // The list is replaced by the stored queues; on a failure it holds those read before.
  static bool Load(CRKFile* file, VXPIPEffectQueueList& queues);
  static void Sort(VXPIPEffectQueueList& queues);

 private:
  // The records; stream failures throw, and Load and Store turn them into false.
  bool LoadRecord(CRKFile* file, bool clear);
  bool StoreRecord(CRKFile* file) const;

  CString m_strGUID;
  CString m_strName;
  VXPIPEffectList m_effects;
  mutable ULONGLONG m_nLastApplyDuration = 0;
};
