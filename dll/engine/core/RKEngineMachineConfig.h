#pragma once
// The portable configuration of a database: per computer, the catalogued
// locations to relocate when the database is opened there. A value the
// portability dialog and the opening each build for themselves, filled from
// and stored to the database's settings ("config.portable").
#include <map>
#include <vector>

#include "engine/RKEngineExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKFile;

class RKENGINE_API CRKEngineMachineConfig {
 public:
  // Kind 1 relocates one folder (source: its location as catalogued); any
  // other kind a drive (source: the drive as GetTopFolders takes it), whose
  // top-level folders move below the target keeping their path below the drive.
  enum : int { eEntryFolder = 1, eEntryDrive = 2 };
  struct RKENGINE_API SEntry {
    int Kind = eEntryFolder;
    CString Source;
    CString Target;
    bool operator==(const SEntry& other) const = default;
  };
  using EntryList = std::vector<SEntry>;
  // Computer names (upper case) to their entries, in stored order.
  using MachineMap = std::map<CString, EntryList>;

  explicit CRKEngineMachineConfig(CRKEngine5* engine);
  CRKEngineMachineConfig(const CRKEngineMachineConfig& other);
  CRKEngineMachineConfig& operator=(const CRKEngineMachineConfig& other);
  virtual ~CRKEngineMachineConfig();

  // The stream: format version, computer count, then per computer its name,
  // list version, entry count and per entry its version, kind, source and
  // target. False after an exception (logged).
  bool Store(CRKFile* file) const;
  // Empties the map and reads the stream, whatever its version words say;
  // after a failure the map holds what was read before it. A computer named
  // twice keeps its first list.
  bool Load(CRKFile* file);

  MachineMap& Machines() { return m_machines; }
  const MachineMap& Machines() const { return m_machines; }
  CRKEngine5* Engine() const { return m_engine; }

 private:
  CRKEngine5* m_engine;
  MachineMap m_machines;
};
