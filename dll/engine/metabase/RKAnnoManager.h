#pragma once
// The annotations of files in the database: one container per file as a
// blob ("annoc"), one searchable row per annotation object ("annoo"), and the
// set of files that have a container. Every change goes to the whole version
// chain of the file (relations with the annotations attribute), keeps the
// hierarchical keywords made from person-region tags in step, and raises an
// engine event once committed.
#include <mutex>
#include <vector>

#include "base/BitVector.h"
#include "engine/RKEngineExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class COleDateTime;
class CRKEngine5;
class VXAnnoContainer;

class RKENGINE_API CRKAnnoManager {
 public:
  // Passed by every caller as 0; not used.
  enum EUpdateHint : int { eUpdateNone = 0 };
  // Flags of HasContainer, GetContainerTimestamp and GetContainer.
  enum : DWORD { eFollowVerb = 0x1 };
  // Flags of SetContainer.
  enum : DWORD { eNoRegionWriteBack = 0x1, eNoKeywordUpdate = 0x2 };
  // Engine events of group 10000.
  enum : UINT { eEventContainerSet = 1100, eEventContainerDeleted = 1101, eEventContainerCopied = 1102 };
  // Engine options read here.
  enum : int { eOptSyncKeywords = 250, eOptKeywordBasePaths = 251, eOptWriteRegions = 252, eOptRegionLayer = 253 };
  // The relation attribute that carries annotations to versions.
  static constexpr UINT kAnnotationsAttribute = 0x10000;
  // Objects with a class id in [first, end) are regions.
  static constexpr int kRegionClassFirst = 1000000;
  static constexpr int kRegionClassEnd = 5000000;
  // The class data that marks a person region.
  static constexpr const char16_t* kPersonRegionClassData = u"5CE5C75A-A270-46DD-9AC6-6AADDDB413B2";

  explicit CRKAnnoManager(CRKEngine5* engine);
  CRKAnnoManager(const CRKAnnoManager& other);
  CRKAnnoManager& operator=(const CRKAnnoManager& other);
  virtual ~CRKAnnoManager();

  // Drops and creates both tables; the file set is emptied first.
  bool Create();
  // Creates the tables when "annoc" is missing, then loads the file set.
  void Open();
  void Close();

  // From the file set alone (no database access).
  bool HasContainer(UINT fileId, DWORD flags);
  // False for a file without a container of its own, whatever its verb file has.
  bool GetContainerTimestamp(UINT fileId, COleDateTime& timestamp, DWORD flags);
  // The container is cleared and given the file's id; false (and it stays
  // empty) when the file has none.
  bool GetContainer(UINT fileId, VXAnnoContainer& container, DWORD flags);
  // Stores the container for the file's whole version chain in one
  // transaction; events, the file set and the region write-back follow the
  // commit. sender travels into the events' flag word.
  bool SetContainer(UINT fileId, const VXAnnoContainer& container, EUpdateHint hint, DWORD sender, DWORD flags);
  // Deletes the containers of the file's version chain; regions are written
  // back only when noRegions is false and skip is 0.
  bool DeleteContainer(UINT fileId, DWORD sender, bool history, bool noRegions, UINT skip);
  // The target alone receives the source's container (its time stamp kept);
  // a container the target had is deleted first.
  bool CopyContainer(UINT source, UINT target, DWORD sender);
  // 10001 when the file's containers were deleted, else 17201.
  DWORD OnFileRemove(UINT fileId);

  // Each keyword once under every base path of option 251 (path order
  // within keyword order); unchanged when the option names no path.
  void AddBasePath(std::vector<CString>& keywords);
  // Keywords under their base paths, distinct, in ascending ordinal order.
  void ExplodeKeywords(std::vector<CString>& keywords);
  // The distinct non-empty tags of the container's regions (of that class
  // data only, when given) in order of first appearance.
  static void GetRegionTags(const VXAnnoContainer& container, std::vector<CString>& tags, LPCWSTR classData);
  // Adds and removes hierarchical keywords of the files; files whose values
  // cannot be read are passed over.
  void UpdateKeywords(const std::vector<UINT>& files, const std::vector<CString>& add,
                      const std::vector<CString>& remove, bool withBasePaths, bool toThesaurus);

  // A copy of the set of files that have a container.
  CBitVector Files() const;

 private:
  bool OptionOn(int id) const;
  UINT VerbFile(UINT fileId);
  // The version chain of the file, the file itself included, ascending.
  std::vector<UINT> VersionChain(UINT fileId);
  // Person-region tags of the file's own container; false when it has none.
  bool StoredPersonTags(UINT fileId, std::vector<CString>& tags);
  bool SetContainerImpl(UINT fileId, const VXAnnoContainer& container, DWORD sender, DWORD flags);
  bool DeleteContainerImpl(UINT fileId, DWORD sender, bool history, bool noRegions, UINT skip);
  bool CopyContainerImpl(UINT source, UINT target, DWORD sender);
  void WriteRegionsBack(UINT fileId);

  CRKEngine5* m_engine;
  // Read by any thread; changed only after a commit.
  mutable std::mutex m_filesLock;
  CBitVector m_files;
};
