#pragma once
// What the engine's file operations need of their caller: an interface that
// follows a batch, shows its progress and answers its prompts; a scope that
// begins and ends a batch and holds the update queue off meanwhile; and the
// protocol in which the operations record what they did.
#include <memory>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/RKEngineExport.h"
#include "engine/core/RKURI.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFileTransform5;
class VXEvent;

// One step an operation took. A new entry is about nothing: id 0, no ids,
// empty locations and name, no transforms.
struct RKENGINE_API CRKEngine5::SFileOpProtocolEntry {
  EFileOpEntryType kind = eFileOpEntryNone;
  UINT id = 0;  // the file or folder; 0 for a file outside the catalogue
  std::vector<UINT> ids;  // related ids, by kind
  CRKURI source;          // before the step
  CRKURI target;          // after it
  CString name;           // left empty by the engine; the program's own entries use it
  std::shared_ptr<CRKFileTransform5> transforms;
};

// The entries in the order the operations made them; the caller owns it and
// it grows across operations.
class RKENGINE_API CRKEngine5::CRKEngine5FileOpProtocol {
 public:
  CRKEngine5FileOpProtocol() = default;
  CRKEngine5FileOpProtocol(const CRKEngine5FileOpProtocol& other) = default;
  CRKEngine5FileOpProtocol& operator=(const CRKEngine5FileOpProtocol& other) = default;
  // The other is left empty.
  CRKEngine5FileOpProtocol(CRKEngine5FileOpProtocol&& other) noexcept;
  CRKEngine5FileOpProtocol& operator=(CRKEngine5FileOpProtocol&& other) noexcept;
  ~CRKEngine5FileOpProtocol();

  // Ascending without repeats: with bit 0x1 every entry's id other than 0,
  // with bit 0x2 every entry's related ids.
  void GetOids(std::vector<UINT>& out, UINT what) const;

  void Add(SFileOpProtocolEntry entry) { m_entries.push_back(std::move(entry)); }
  const std::vector<SFileOpProtocolEntry>& Entries() const { return m_entries; }
  std::vector<SFileOpProtocolEntry>& Entries() { return m_entries; }

 private:
  std::vector<SFileOpProtocolEntry> m_entries;
};

// The caller's side of an operation; it shows nothing itself. Prompts write
// the answer word (Flags); a cancel sets the abort flag.
class RKENGINE_API CRKEngine5::CRKEngine5FileOpUI {
 public:
  // Bits of the answer word.
  enum : UINT {
    eAnswerYes = 0x1,
    eAnswerNo = 0x2,
    eAnswerSkip = 0x10,
    eAnswerReplace = 0x20,
    eAnswerReplaceOlder = 0x40,
    eAnswerUniqueName = 0x80,
    eAnswerForAll = 0x2000,
  };
  // Kinds of ReportError.
  enum : UINT {
    eErrorDeleteFile = 1,
    eErrorCopyFile = 2,
    eErrorCopyBuddyName = 3,
    eErrorMoveFile = 4,
    eErrorRenameFile = 5,
    eErrorRenameConflict = 6,
  };

  // Begins a batch on the interface when asked and holds the engine's update
  // queue disabled until it ends; a queue found disabled stays so. It ends
  // once, by BatchEnd or by the destructor.
  class RKENGINE_API CRKEngine5FileOpUIBatch {
   public:
    CRKEngine5FileOpUIBatch(CRKEngine5* engine, CRKEngine5FileOpUI* ui, EFileOpBatchType type);
    CRKEngine5FileOpUIBatch(const CRKEngine5FileOpUIBatch& other) = default;
    CRKEngine5FileOpUIBatch& operator=(const CRKEngine5FileOpUIBatch& other) = default;
    virtual ~CRKEngine5FileOpUIBatch();
    virtual void BatchBegin();
    virtual void BatchEnd();

   private:
    CRKEngine5* m_engine;
    CRKEngine5FileOpUI* m_ui;
    EFileOpBatchType m_type;
    bool m_begun = false;
    bool m_queueWasEnabled = false;
  };

  explicit CRKEngine5FileOpUI(CRKEngine5* engine);
  virtual ~CRKEngine5FileOpUI();
  CRKEngine5FileOpUI(const CRKEngine5FileOpUI&) = delete;
  CRKEngine5FileOpUI& operator=(const CRKEngine5FileOpUI&) = delete;

  // Stores the type and clears the abort flag.
  virtual void BatchBegin(EFileOpBatchType type);
  virtual void BatchEnd();
  virtual void BatchSetType(EFileOpBatchType type);
  // percent 0-100; the event's first number is the current file, its texts
  // the source and target paths; null at the end.
  virtual void BatchProgress(int percent, const VXEvent* event);
  // systemError: the Win32 error at the failure; id2 and path2 the existing
  // target of a copy or move.
  virtual bool ReportError(UINT kind, UINT systemError, UINT id, LPCWSTR path, UINT id2, LPCWSTR path2) = 0;
  // The file by id, or by path when the id is 0.
  virtual bool ConfirmDeleteFile(UINT file, LPCWSTR path, UINT reserved) = 0;
  virtual bool ConfirmDeleteFiles(const std::vector<UINT>& files, UINT flags) = 0;
  // attributes hold read-only, hidden or system; flags 0x2000: an answer for all may be offered.
  virtual bool ConfirmDeleteProtectedFile(UINT file, UINT attributes, LPCWSTR path, UINT flags) = 0;
  virtual bool ReservedPrompt1(UINT, UINT) = 0;
  virtual bool ReservedPrompt2(UINT, UINT) = 0;
  // The target exists (target 0: not catalogued); flags 0x2000: more files
  // follow. False passes the file over.
  virtual bool ConfirmReplaceFile(UINT source, UINT target, LPCWSTR targetPath, UINT flags) = 0;

  CRKEngine5* Engine() const { return m_engine; }
  EFileOpBatchType& OpType() { return m_type; }
  UINT& Flags() { return m_flags; }
  bool Aborted() const { return m_aborted; }
  // Every bit of the mask is set in the answer word.
  bool IsFlagSet(UINT mask) const { return (m_flags & mask) == mask; }

 protected:
  CRKEngine5* m_engine;
  EFileOpBatchType m_type = eFileOpBatchNone;
  UINT m_flags = 0;
  bool m_aborted = false;  // set by the implementation on a cancel
};

namespace rk {

// Whether a file other than the one the sidecar at path belongs to still
// needs it: a file of the same folder whose name is the sidecar's base name
// and any extension (case ignored). With option 220 a format that writes its
// XMP into the file itself does not count.
RKENGINE_API bool IsSidecarStillUsed(CRKEngine5& engine, const CString& path);
// The path with the first occurrence of oldBase in its name (case ignored)
// replaced by newBase; false (and the name kept) when there is none.
RKENGINE_API bool ReplaceBaseNameInBuddyPath(const CString& path, const CString& oldBase, const CString& newBase,
                                             CString& out);

// The disk and catalogue steps of a move to another volume, told to a hook
// of a test that stops the process at one of them: a file copied, a commit
// about to be made and made, a source removed, the journal's rows of the
// operation gone after its last commit.
enum class EFileOpVolumeStep { eCopied, eCommitting, eCommitted, eSourceRemoved, eJournalEmptied };
RKENGINE_API void SetFileOpVolumeStepHookForTesting(void (*hook)(EFileOpVolumeStep));
class FileOpVolumeStepHookForTesting {
 public:
  explicit FileOpVolumeStepHookForTesting(void (*hook)(EFileOpVolumeStep)) { SetFileOpVolumeStepHookForTesting(hook); }
  ~FileOpVolumeStepHookForTesting() { SetFileOpVolumeStepHookForTesting(nullptr); }
  FileOpVolumeStepHookForTesting(const FileOpVolumeStepHookForTesting&) = delete;
  FileOpVolumeStepHookForTesting& operator=(const FileOpVolumeStepHookForTesting&) = delete;
};

}  // namespace rk
