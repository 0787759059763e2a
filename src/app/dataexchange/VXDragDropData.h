#pragma once
// VXDragDropData: what the program's windows drag to each other, carried
// whole as the block of the registered format "Quelltar.Orvida.clpfmt.5.0"
// (no header value in front). Stream order, little-endian: version (3 when
// built here; not checked when read), source, kind (32-bit each), the
// database's unique id (16 raw bytes), then five lists, each a 32-bit count
// and its values: ids (32-bit), paths and names (strings: 0xFFFFFFFF, a
// 32-bit length in UTF-16 units, the units), numbers (32-bit) and pairs
// (object id, then parent id, 32-bit each; kept as parent, object).
//
// A block may come from any program on the desktop: Load checks every
// count and length against the bytes left before it reserves anything and
// refuses a block that does not hold what it announces.
//
// Error rule: Store and Load answer false on any exception (Load then
// leaves the payload empty) and log why; nothing throws.
#include <map>
#include <utility>
#include <vector>

#include "win32/Guid.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;

class VXDragDropData {
 public:
  // What is dragged.
  enum EKind : int {
    eKindNone = 0,
    eKindShellFiles = 1,  // files from outside the program; set by drop targets only
    eKindFileList = 2,
    eKindFolders = 3,
    eKindCategories = 4,
    eKindFileWindowFiles = 5,
    eKindCollections = 6,
    eKindScripts = 7,
  };
  static constexpr int kVersion = 3;
  static constexpr const char16_t* kFormatName = u"Quelltar.Orvida.clpfmt.5.0";

  VXDragDropData();
  virtual ~VXDragDropData();

  // Everything zero or empty, the version too.
  void Clear();
  bool Store(CRKFile& stream) const;
  // Clears first.
  bool Load(CRKFile& stream);

  // One pair (parent 0, id) per id.
  void SetOids(const std::vector<UINT>& ids);
  // The object ids of the pairs, each once, in first-seen order.
  void GetOids(std::vector<UINT>& ids) const;
  // The parent ids of the pairs, each once, in first-seen order.
  void GetParentOids(std::vector<UINT>& ids) const;
  // The object ids of each parent, in pair order.
  void GetOidsByParent(std::map<UINT, std::vector<UINT>>& byParent) const;

  int m_nVersion = kVersion;
  int m_nSource = 0;
  int m_nKind = eKindNone;
  GUID m_guidDatabase{};
  std::vector<UINT> m_arrIds;
  std::vector<CString> m_arrPaths;
  std::vector<CString> m_arrNames;
  std::vector<UINT> m_arrNumbers;
  // (parent id, object id)
  std::vector<std::pair<UINT, UINT>> m_arrPairs;

 private:
  void LoadLists(CRKFile& stream);
};
