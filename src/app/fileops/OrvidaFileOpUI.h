#pragma once
// COrvidaFileOpUI: the program's side of the engine's file operations
// (rename, copy, move, delete, relocate): a progress task dialog per batch,
// the confirmation and error questions as resource messages, and the
// application events 18 (a batch begins), 17 and 19 (it ended) around each
// batch. While the object exists it is the application's current
// file-operation interface, so that engine events can keep its progress
// dialog responsive.
//
// Everything runs on the user-interface thread: the engine calls the
// object synchronously from the operation it runs there.
//
// Error rule: a question answers false to cancel the whole operation, and
// then the abort flag is set too; a progress dialog that cannot be made is
// logged and the batch runs without one; nothing throws to the engine.
//
// The replace question needs its dialog, which comes with the program's
// other file dialogs; until then the existing target is kept (the item is
// skipped) and the log says that the question could not be asked.
#include <memory>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/fileops/RKEngine5FileOp.h"
#include "resources/VXRMMessageTable.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKProgressDialog;
class CRKTaskDialogParams;
class CWnd;

class COrvidaFileOpUI : public CRKEngine5::CRKEngine5FileOpUI {
 public:
  // Creation flags: bit 0 makes the progress dialog cancellable; bit 1
  // answers every delete confirmation with yes without asking.
  static constexpr UINT kCancellable = 0x1, kDeleteWithoutAsking = 0x2;
  // The parent (null: the main window) owns the questions and gets the
  // focus back after a batch. With estimate the bar is a marquee and the
  // footer is the message's own, not a time estimate.
  COrvidaFileOpUI(CRKEngine5* engine, UINT nCreationFlags, CWnd* pParentWnd, bool bEstimate);
  // Ends a running batch as BatchEnd does; without one the events 17 and 19
  // still go out.
  ~COrvidaFileOpUI() override;

  void BatchBegin(CRKEngine5::EFileOpBatchType type) override;
  void BatchEnd() override;
  void BatchSetType(CRKEngine5::EFileOpBatchType type) override;
  void BatchProgress(int percent, const VXEvent* event) override;
  bool ReportError(UINT kind, UINT systemError, UINT id, LPCWSTR path, UINT id2, LPCWSTR path2) override;
  bool ConfirmDeleteFile(UINT file, LPCWSTR path, UINT reserved) override;
  bool ConfirmDeleteFiles(const std::vector<UINT>& files, UINT flags) override;
  bool ConfirmDeleteProtectedFile(UINT file, UINT attributes, LPCWSTR path, UINT flags) override;
  // Both hide and show the windows and answer yes without asking.
  bool ReservedPrompt1(UINT, UINT) override;
  bool ReservedPrompt2(UINT, UINT) override;
  bool ConfirmReplaceFile(UINT source, UINT target, LPCWSTR targetPath, UINT flags) override;

  // A window of the caller hidden and disabled with the progress dialog
  // while a question is shown (null: none).
  void SetSecondWindow(CWnd* pWnd) { m_pSecondWnd = pWnd; }
  // The batch's dialog (null without a batch, or when it could not be made).
  CRKProgressDialog* GetProgressDialog() const { return m_pProgressDialog.get(); }
  // Lets the progress dialog handle its pending messages (the application's
  // event pump during long engine work).
  void PumpProgressDialog();

  // The message ids of a batch type and of an error kind.
  static const char16_t* BatchMessageID(int type);
  static const char16_t* ErrorMessageID(UINT kind);

 private:
  class CQuestionScope;
  void UpdateBatchMessage();
  void CreateProgressDialog();
  void DestroyProgressDialog();
  CWnd* Parent() const;
  bool BatchRunning() const { return m_type != CRKEngine5::eFileOpBatchNone; }
  // {0} as the engine object's Windows path, or the name for id 0.
  CString FilePath(UINT file, LPCWSTR name) const;
  CString FolderPath(UINT folder, LPCWSTR name) const;
  // A question's answer (2 cancel, 6 yes, 7 no) into the answer word; false for cancel.
  bool TakeAnswer(int answer, bool bOffered, const CRKTaskDialogParams& params);
  int Ask(const char16_t* id, UINT nButtons, CRKTaskDialogParams& params);
  void Log(bool bError, const CString& text, int line) const;

  CWnd* m_pParentWnd;
  UINT m_nCreationFlags;
  std::unique_ptr<CRKProgressDialog> m_pProgressDialog;
  CWnd* m_pSecondWnd = nullptr;
  VXRMMessageTable::SMessage m_batchMessage;
  bool m_bEstimate;
};
