#pragma once
// A table of named performance counters: pairs ".avg" and ".max" of the
// durations of recurring operations, filled from the engine's worker threads
// and the main thread alike. A lock guards the map, so that two threads
// recording at once cannot corrupt it; copying copies every counter.
#include <map>
#include <mutex>
#include <string>

#include "engine/RKEngineExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CTZLLogfile;

class RKENGINE_API CRKStats {
 public:
  struct SData {
    DWORD Value1 = 0;  // samples of an average, or the extreme value
    DWORD Value2 = 0;  // sum of the samples of an average (wraps)
    double Average = 0.0;
    std::u16string Unit;
  };
  using Map = std::map<std::u16string, SData>;

  CRKStats() = default;
  ~CRKStats() = default;
  CRKStats(const CRKStats& other);
  CRKStats& operator=(const CRKStats& other);

  // The map itself, for a caller that is alone with the table.
  Map& Data() { return m_data; }
  const Map& Data() const { return m_data; }
  // A copy of one counter taken under the lock; a missing one reads as new.
  SData Snapshot(const std::u16string& name) const;

  // One more sample; the average is the whole-number quotient of sum and count.
  void UpdateAvg(const std::u16string& name, DWORD sample);
  void UpdateMax(const std::u16string& name, DWORD sample);
  // A counter made here takes its first sample; later ones keep the smaller.
  void UpdateMin(const std::u16string& name, DWORD sample);
  // Makes the counter when missing; with data, its four fields become data's.
  void Add(const std::u16string& name, const SData* data);
  void Remove(const std::u16string& name);

  // ---- single counters and the log
  // The counter, writable; a missing one is made with create, else end().
  // Map iterators stay valid while other counters come and go.
  Map::iterator Get(const std::u16string& name, bool create);
  Map::iterator End() { return m_data.end(); }
  // Every counter in name order, one statistics line each; nothing without a log.
  void Dump(CTZLLogfile* log, LPCWSTR prefix) const;
  // That counter when it exists.
  void Dump(CTZLLogfile* log, const std::u16string& name, LPCWSTR prefix) const;
  void Dump(CTZLLogfile* log, Map::const_iterator counter, LPCWSTR prefix) const;

 private:
  mutable std::mutex m_mutex;
  Map m_data;
};
