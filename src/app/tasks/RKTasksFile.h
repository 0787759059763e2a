#pragma once
// CRKTaskFile: the task behind the commands that act on files as files:
// delete (also the rejected files), copy and move to a folder, rename,
// relocate a catalogue record to another folder or name, remove from the
// database only, and set or clear the read-only attribute. The engine's
// file operations do the disk and catalogue work and record each step in
// the task's protocol; the task chooses the calls, asks the questions and
// undoes renames, read-only changes, relocations and transform changes
// from what it recorded. Copy, move and delete cannot be undone.
// The tools that change what files carry (capture dates, attributes copied
// from another file, orientation, lossless JPEG turns, stored transforms,
// the clipboard commands) live in RKTasksFileTools.cpp; of them only the
// transform changes can be undone.
//
//   auto* task = new CRKTaskFile(true);
//   if (task->RenameFile(id, u"IMG_2.jpg", parent) == 10001) manager->Add(task); else delete task;
//
// Everything runs on the user-interface thread.
//
// Error rule: the operations return the engine's codes (10001 success,
// 10002 after an exception, 10000 for a relocation's exception, 10010 when
// the user declined, 17201 when a transaction cannot begin) or false, all
// logged with the source RKTasksFile. An undo never overwrites what the user
// put at a place since the operation: such a step is passed over, logged,
// and the undo answers false, which empties the manager's stacks.
#include <memory>
#include <vector>

#include "src/app/tasks/RKTaskBase.h"
#include "win32/OleDateTime.h"

class CRKFile;
class CRKFileTransform5;
class CTZLLogfile;
class CWnd;
class VXPIP;

class CRKTaskFile : public CRKTaskBase {
 public:
  // Which operation ran last; it chooses the undo branch.
  enum EKind : int {
    eKindNone = 0,
    eKindDelete = 1,
    eKindCopy = 2,
    eKindMove = 3,
    eKindRename = 4,
    eKindReadOnly = 5,
    eKindRelocate = 6,
    eKindTransforms = 7,
    eKindCopyImage = 8,
    eKindCopyFiles = 9,
  };
  // A file whose read-only attribute was changed, with its state before.
  struct SReadOnlyRec {
    UINT fileId = 0;
    bool readOnly = false;
  };
  // EXIF orientation values of SetEXIFOrientation.
  enum ERotate : int {
    eRotateNormal = 1,
    eRotateMirror = 2,
    eRotate180 = 3,
    eRotateFlip = 4,
    eRotateTranspose = 5,
    eRotate90 = 6,
    eRotateTransverse = 7,
    eRotate270 = 8,
  };
  // Kinds of TransformRotate (the stored transforms' own kinds, and 0).
  enum ETransformKind : int {
    eTransformReset = 0,
    eTransformRotate = 10,
    eTransformMirror = 20,
    eTransformFlip = 30,
  };
  // The settings of the date and time tool, stored as version 1.
  struct SDateTime {
    enum EMode : int { eModeSet = 0, eModeGPS = 1, eModeShift = 2 };
    enum : unsigned {
      eOptDate = 0x1,
      eOptTime = 0x2,
      eOptDateParts = 0x4,
      eOptPartDay = 0x8,
      eOptPartMonth = 0x10,
      eOptPartYear = 0x20,
      eOptComputerZone = 0x80,
      eOptBackwards = 0x100,
      eOptDialogDefault = 0x10000,
    };
    enum : unsigned { eTargetOriginal = 0x1, eTargetCreate = 0x2 };
    static constexpr WORD kVersion = 1;

    SDateTime() { Reset(false); }
    // Mode set, targets both, the parts today; with bFillTime the date
    // today and the time 12:00:00 too.
    void Reset(bool bFillTime);
    // False after a stream failure, logged; Load then resets (no time).
    bool Store(CRKFile& stream) const;
    bool Load(CRKFile& stream);

    int mode = eModeSet;
    unsigned options = eOptDialogDefault;
    unsigned targets = eTargetOriginal | eTargetCreate;
    int day = 0, month = 0, year = 0;
    int hour = 0, minute = 0, second = 0;
    int shiftDays = 0, shiftMonths = 0, shiftYears = 0;
    int shiftHours = 0, shiftMinutes = 0, shiftSeconds = 0;
    int reserved = 0;
    int partDay = 0, partMonth = 0, partYear = 0;
    int zoneHours = 0, zoneMinutes = 0;
  };
  // The three argument lists of the date and time tool.
  struct SDateTimeArgs {
    std::vector<CString> exif, iptc, xmp;
  };
  static constexpr const char16_t* kPasteAttributesKey = u"dialogs.tasksfile.pasteattr";
  static constexpr const char16_t* kCopyImageInfoKey = u"tasks.file.copyimage";

  // The rejects collection and the relocation's own protocol step.
  static constexpr int kCollectionRejects = 10007;
  static constexpr int kEntryRelocated = 14;

  explicit CRKTaskFile(bool bInteractive = true);
  ~CRKTaskFile() override;

  // Nothing, 10001, when the first file is offline; else the whole list to
  // the engine (after the offline message when an offline file follows).
  DWORD DeleteFiles(const std::vector<UINT>& fileIds, CWnd* pParent, bool bCancellable, bool bAnswerWithoutAsking);
  // The files of the rejects collection, with a scope those inside it or
  // all as the user chooses; 10010 when there are none or the user declines.
  DWORD DeleteRejects(CWnd* pParent, const std::vector<UINT>* pScope);
  // Into the folder (a Windows path), the stacks' options applied.
  DWORD CopyFiles(const std::vector<UINT>& fileIds, const CString& strTarget, CWnd* pParent, bool bCancellable);
  DWORD CopyFilesToFolder(const std::vector<UINT>& fileIds, UINT nFolder, CWnd* pParent, bool bCancellable);
  DWORD MoveFiles(const std::vector<UINT>& fileIds, const CString& strTarget, CWnd* pParent, bool bCancellable);
  DWORD MoveFilesToFolder(const std::vector<UINT>& fileIds, UINT nFolder, CWnd* pParent, bool bCancellable);
  // The new name with its extension; undoable once the engine renamed.
  DWORD RenameFile(UINT nFileId, const CString& strNewName, CWnd* pParent);
  // 10208 offline, 16013 when the user keeps the buddy files; the rename
  // dialog comes with the file-operation dialogs, and until then this form
  // answers 10010, logged.
  DWORD RenameFileDlg(UINT nFileId, CWnd* pParent);
  // Each file whose location resolves gets the state; undoable when any did.
  bool SetReadOnly(const std::vector<UINT>& fileIds, bool bReadOnly);
  // The dialog form: the open-file dialog comes with the program's file
  // dialogs; until then false, logged.
  bool Relocate(UINT nFileId, CWnd* pParent);
  // The catalogue record to the folder (and name); the file is there
  // already. 10124 when the place holds that name.
  DWORD Relocate(UINT nFileId, UINT nFolder, LPCWSTR lpszNewName);
  // Out of the catalogue, not off the disk.
  bool RemoveFromDB(const std::vector<UINT>& fileIds, CWnd* pParent);
  bool Undo() override;
  DWORD GetMemorySize() const override;

  // ---- tools (RKTasksFileTools.cpp)
  // The arguments of the settings; the computer's zone read only with 0x80.
  static SDateTimeArgs DateTimeArgs(const SDateTime& settings, CTZLLogfile* pLog);
  // Every file written through the tool, re-imported afterwards; false
  // when any file that should have been written was not, when nothing was
  // written, or when the user stopped at the format warning.
  bool ToolDateTime(const std::vector<UINT>& fileIds, const SDateTime& settings, CWnd* pParent);
  // The date and time dialog comes with the metadata dialogs; until then
  // false, logged.
  bool ToolDateTimeDlg(const std::vector<UINT>& fileIds, CWnd* pParent);
  // The stored options of the paste dialog; an interactive task needs the
  // dialog, which comes with the metadata dialogs: until then 10000, logged.
  // A script's task takes the stored options as the dialog's default.
  DWORD CopyAttributes(UINT nSource, const std::vector<UINT>& targets, CWnd* pParent);
  bool SetEXIFOrientation(const std::vector<UINT>& fileIds, ERotate eOrientation, CWnd* pParent);
  // nRotation: VXPIP::ERotateType. False when any file was not turned.
  bool RotateJPGFilesLossless(const std::vector<UINT>& fileIds, int nRotation, bool bOption1, bool bOption2,
                              CWnd* pParent);
  // nKind: ETransformKind. All files or none.
  bool TransformRotate(const std::vector<UINT>& fileIds, int nKind, float fAngle);
  bool TransformCropToggle(const std::vector<UINT>& fileIds);
  bool CopyBitmapToClipboard(UINT nFileId);
  // False also when the clipboard could not be opened.
  bool CopyFilesToClipboard(const std::vector<UINT>& fileIds, bool bOpenClipboard, bool bCut);

  int Kind() const { return m_nKind; }
  const std::vector<SReadOnlyRec>& ReadOnlyRecords() const { return m_readOnly; }
  size_t ProtocolSize() const;

 private:
  struct SProtocol;
  DWORD CopyOrMove(bool bCopy, const std::vector<UINT>& fileIds, const CString& strTarget, CWnd* pParent,
                   bool bCancellable);
  void ClearUndoStack();
  bool UndoRename();
  bool UndoReadOnly();
  bool UndoRelocate();
  bool UndoTransforms();
  bool WriteDateTime(const std::vector<UINT>& fileIds, const SDateTimeArgs& args, ULONG flags);
  bool DateTimeFormatsAgree(const std::vector<UINT>& fileIds, CWnd* pParent);
  bool StoreTransformsOf(UINT nFileId, const CRKFileTransform5& before, const CRKFileTransform5& after);
  void DrawAnnotations(UINT nFileId, VXPIP& image, CWnd* pWnd);

  ULONGLONG m_nStartStamp;
  int m_nKind = eKindNone;
  COleDateTime m_time;
  std::unique_ptr<SProtocol> m_pProtocol;
  std::vector<SReadOnlyRec> m_readOnly;
};
