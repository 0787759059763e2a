// COrvidaFileOpUI: the batch with its progress dialog and events, and the
// questions of the engine's file operations as resource messages.
#include "src/app/fileops/OrvidaFileOpUI.h"

#include <exception>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKURI.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"
#include "win32/WinError.h"

namespace {

// Answers of the questions (Windows dialog ids).
constexpr int kFileOpUICancel = 2, kFileOpUIYes = 6, kFileOpUINo = 7, kFileOpUIOK = 1;
// Button sets: OK; OK and Cancel; Cancel, Yes and No; Yes and No.
constexpr UINT kFileOpUIButtonsOK = 1, kFileOpUIButtonsOKCancel = 3, kFileOpUIButtonsYesNoCancel = 14,
               kFileOpUIButtonsYesNo = 12;
constexpr int kFileOpUIDialogWidth = 450;
// Attribute bits of a protected file that asks the hidden-or-system question.
constexpr UINT kFileOpUIHiddenOrSystem = 0x6;

// Null when there is no application object or it is of another class; callers test for it and go
// on without the application.
COrvidaApp* FileOpUIApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

void FileOpUIDispatch(int type, int param) {
  if (COrvidaApp* app = FileOpUIApp()) app->DispatchAppEvent(SAppEvent(type, param, 0), false);
}

}  // namespace

// Hides and disables the progress dialog and the second window for the
// length of a question, and shows and enables them again however it ends.
class COrvidaFileOpUI::CQuestionScope {
 public:
  // Keeps window handles, not object pointers, so the destructor can still test them if a window
  // goes away while the question is open.
  explicit CQuestionScope(COrvidaFileOpUI& ui)
      : m_dialog(ui.m_pProgressDialog ? ui.m_pProgressDialog->GetSafeHwnd() : nullptr),
        m_second(ui.m_pSecondWnd ? ui.m_pSecondWnd->GetSafeHwnd() : nullptr) {
    Set(false);
  }
  // Runs on every way out of the question, exceptions included, so the windows cannot stay hidden
  // and disabled.
  ~CQuestionScope() { Set(true); }
  CQuestionScope(const CQuestionScope&) = delete;
  CQuestionScope& operator=(const CQuestionScope&) = delete;

 private:
  void Set(bool on) {
    for (HWND window : {m_dialog, m_second}) {
      // A handle may be null from the start or have died during the question; either is passed
      // over.
      if (!window || !::IsWindow(window)) continue;
      ::ShowWindow(window, on ? SW_SHOW : SW_HIDE);
      ::EnableWindow(window, on ? TRUE : FALSE);
    }
  }
  HWND m_dialog;
  HWND m_second;
};

// Registers itself as the application's current file-operation UI. The destructor sets that to
// null and does not restore an earlier one, so two of these objects should not overlap.
COrvidaFileOpUI::COrvidaFileOpUI(CRKEngine5* engine, UINT nCreationFlags, CWnd* pParentWnd, bool bEstimate)
    : CRKEngine5FileOpUI(engine), m_pParentWnd(pParentWnd), m_nCreationFlags(nCreationFlags), m_bEstimate(bEstimate) {
  if (COrvidaApp* app = FileOpUIApp()) app->SetCurrentFileOpUI(this);
}

// The order matters: the batch ends while this object is still registered with the application,
// then it is unregistered, then the focus goes back to the parent.
COrvidaFileOpUI::~COrvidaFileOpUI() {
  try {
    // BatchEnd sends the closing events, with or without a batch.
    BatchEnd();
  } catch (...) {
    // An exception leaving a destructor would end the program, so it is logged and dropped here.
    Log(true, u"Ending the file-operation batch failed.", __LINE__);
  }
  if (COrvidaApp* app = FileOpUIApp()) app->SetCurrentFileOpUI(nullptr);
  if (CWnd* parent = Parent(); parent && parent->GetSafeHwnd()) parent->SetFocus();
  // Normally already empty; it still holds the dialog if BatchEnd threw before destroying it.
  m_pProgressDialog.reset();
}

const char16_t* COrvidaFileOpUI::BatchMessageID(int type) {
  switch (type) {
    case CRKEngine5::eFileOpBatchRenameFile: return u"VXR_MSG_FILEOPUI_RENAMEFILE";
    case CRKEngine5::eFileOpBatchRenameFolder: return u"VXR_MSG_FILEOPUI_RENAMEFOLDER";
    case CRKEngine5::eFileOpBatchCopyFiles: return u"VXR_MSG_FILEOPUI_COPYFILE";
    case CRKEngine5::eFileOpBatchCopyFolder: return u"VXR_MSG_FILEOPUI_COPYFOLDER";
    case CRKEngine5::eFileOpBatchMoveFiles: return u"VXR_MSG_FILEOPUI_MOVEFILE";
    case CRKEngine5::eFileOpBatchMoveFolder: return u"VXR_MSG_FILEOPUI_MOVEFOLDER";
    case CRKEngine5::eFileOpBatchDeleteFiles: return u"VXR_MSG_FILEOPUI_DELETEFILE";
    case CRKEngine5::eFileOpBatchDeleteFolder: return u"VXR_MSG_FILEOPUI_DELETEFOLDER";
    case CRKEngine5::eFileOpBatchRemoveFolder: return u"VXR_MSG_FILEOPUI_REMOVEFOLDER";
    case CRKEngine5::eFileOpBatchRelocateFolder: return u"VXR_MSG_FILEOPUI_RELOCATEFOLDER";
    // A type without a text of its own gets the general one, so the lookup has an id for every
    // type.
    default: return u"VXR_MSG_FILEOPUI_GENERAL";
  }
}

// Kinds 1 to 6 concern files and everything else falls to the folder message. ReportError uses the
// same range to choose between file and folder lookup, so a new file kind must be added in both
// places.
const char16_t* COrvidaFileOpUI::ErrorMessageID(UINT kind) {
  switch (kind) {
    case 1: return u"VXR_MSG_FILEOP_ERR_DELETEFILE";
    case 2: return u"VXR_MSG_FILEOP_ERR_COPYFILE";
    case 3: return u"VXR_MSG_FILEOP_ERR_COPYFILE_BUDDYDUPE";
    case 4: return u"VXR_MSG_FILEOP_ERR_MOVEFILE";
    case 5: return u"VXR_MSG_FILEOP_ERR_RENAMEFILE";
    case 6: return u"VXR_MSG_FILEOP_ERR_RENAMEFILE_DUPE";
    default: return u"VXR_MSG_FILEOP_ERR_RENAMEFOLDER";
  }
}

// May return null, when no parent was given and there is no application or main window. Callers
// that use the window itself check both the pointer and its handle.
CWnd* COrvidaFileOpUI::Parent() const {
  if (m_pParentWnd) return m_pParentWnd;
  COrvidaApp* app = FileOpUIApp();
  return app ? app->m_pMainWnd : nullptr;
}

void COrvidaFileOpUI::BatchBegin(CRKEngine5::EFileOpBatchType type) {
  CRKEngine5FileOpUI::BatchBegin(type);
  FileOpUIDispatch(eAppEventBatchBegin, type);
  // A dialog left from an earlier BatchBegin is used again; UpdateBatchMessage then gives it the
  // texts of the new type.
  if (!m_pProgressDialog) CreateProgressDialog();
  UpdateBatchMessage();
  if (m_pProgressDialog) m_pProgressDialog->PumpMessages();
}

void COrvidaFileOpUI::CreateProgressDialog() {
  // Held in a local until the window exists, so m_pProgressDialog is never set to a dialog that
  // could not be created. The other methods take null to mean that the batch runs without one.
  auto dialog = std::make_unique<CRKProgressDialog>(Parent(), (m_nCreationFlags & kCancellable) != 0);
  dialog->ShowProgressBar(true, m_bEstimate);
  dialog->SetPos(0);
  // The remaining-time footer goes with a real bar; the marquee keeps the message's footer.
  dialog->EnableEstimate(!m_bEstimate);
  dialog->m_nLastEstimate = 0;
  dialog->SetWidth(kFileOpUIDialogWidth);
  dialog->PumpMessages();
  if (!dialog->CreateModeless()) {
    Log(true, u"The progress window of the file operation could not be made; the operation runs without it.",
        __LINE__);
    return;
  }
  m_pProgressDialog = std::move(dialog);
}

void COrvidaFileOpUI::UpdateBatchMessage() {
  // Emptied first, so a failed lookup leaves blank texts and not those of the previous type. The
  // message is filled even without a dialog.
  m_batchMessage = VXRMMessageTable::SMessage();
  if (CRKResManager* resources = CRKResManager::Instance()) resources->GetMessageW(BatchMessageID(m_type), m_batchMessage);
  if (!m_pProgressDialog) return;
  m_pProgressDialog->SetMainInstruction(m_batchMessage.Caption);
  // The message's content is a template whose placeholders get values only in BatchProgress, so
  // nothing is shown until then.
  m_pProgressDialog->SetContent(CString());
  if (m_bEstimate)
    m_pProgressDialog->SetFooter(m_batchMessage.Footer);
  else
    m_pProgressDialog->UpdateEstimate();
  m_pProgressDialog->SetExpandedInformation(m_batchMessage.ExpandedInfo);
  m_pProgressDialog->PumpMessages();
  // Lets the parent repaint what the dialog uncovered while the operation holds the thread. The
  // range covers WM_PAINT alone, so the parent's waiting input is not dispatched by this call.
  if (CWnd* parent = Parent(); parent && parent->GetSafeHwnd())
    RKDispatchWindowMessages(parent->GetSafeHwnd(), WM_PAINT, WM_PAINT);
}

// Changes the texts in the middle of a batch; the dialog and its position stay.
void COrvidaFileOpUI::BatchSetType(CRKEngine5::EFileOpBatchType type) {
  CRKEngine5FileOpUI::BatchSetType(type);
  UpdateBatchMessage();
}

// Besides showing progress, this is where the user's cancel is picked up: the dialog's flag is
// copied to m_aborted at the end, so a long stretch without calls also delays the cancel.
void COrvidaFileOpUI::BatchProgress(int percent, const VXEvent* event) {
  if (!m_pProgressDialog) return;
  m_pProgressDialog->SetPos(percent);
  CString content;
  if (event) {
    // The event's values fill the template kept by UpdateBatchMessage: with "{data1} of {data2}",
    // 3 and 12 give "3 of 12".
    CRKTaskDialogParams values;
    values.SetParamUInt(u"{data1}", event->Data1());
    values.SetParamUInt(u"{data2}", event->Data2());
    // The operation's two paths (or names), as the person reads them.
    values.SetParam(u"{string1}", ShownPath(event->String1()), true);
    values.SetParam(u"{string2}", ShownPath(event->String2()), true);
    content = values.Substitute(m_batchMessage.Content);
  }
  // Outside the test on purpose: progress without an event clears the content, so the previous
  // item's names don't linger.
  m_pProgressDialog->SetContent(content);
  RKRepaintNow(m_pProgressDialog.get());
  if (m_pProgressDialog->m_bCancelled) m_aborted = true;
}

// The dialog is gone before the two events go out, so their receivers don't run with it on the
// screen. The destructor calls this too, so it must work when no batch was begun or the dialog is
// already destroyed.
void COrvidaFileOpUI::BatchEnd() {
  CRKEngine5FileOpUI::BatchEnd();
  DestroyProgressDialog();
  FileOpUIDispatch(eAppEventBatchEnding, 0);
  FileOpUIDispatch(eAppEventBatchEnd, 0);
}

void COrvidaFileOpUI::DestroyProgressDialog() {
  // Makes a second call do nothing, so the focus is not moved again.
  if (!m_pProgressDialog) return;
  m_pProgressDialog->PumpMessages();
  if (m_pProgressDialog->GetSafeHwnd()) m_pProgressDialog->DestroyWindow();
  m_pProgressDialog.reset();
  if (CWnd* parent = Parent(); parent && parent->GetSafeHwnd()) parent->SetFocus();
}

// Keeps the dialog responsive between two progress reports; without a window it does nothing.
void COrvidaFileOpUI::PumpProgressDialog() {
  if (m_pProgressDialog && m_pProgressDialog->GetSafeHwnd()) m_pProgressDialog->PumpMessages();
}

// The questions name files as the person reads them (ShownPath).
CString COrvidaFileOpUI::FilePath(UINT file, LPCWSTR name) const {
  // An id of 0 stands for no catalogue record. The given name is then shown, or an empty text when
  // that is null.
  if (file == 0 || !m_engine) return ShownPath(name ? name : u"");
  CRKURI location;
  // The lookup counts only when it answers 10001; otherwise the caller's name is shown, so the
  // question can still be asked.
  if (m_engine->GetFileURI(file, location) != 10001) return ShownPath(name ? name : u"");
  return ShownPath(location.WindowsPath());
}

// Works like FilePath, except that the path comes from the URI of the folder's record.
CString COrvidaFileOpUI::FolderPath(UINT folder, LPCWSTR name) const {
  if (folder == 0 || !m_engine) return ShownPath(name ? name : u"");
  CRKFolder5 record;
  if (m_engine->GetFolder(folder, &record) != 10001) return ShownPath(name ? name : u"");
  return ShownPath(record.URI().WindowsPath());
}

// All questions with a message go through here, so the progress dialog and the second window are
// out of the way until the answer is in. Without a resource manager nothing can be asked and the
// answer is Cancel, which stops the operation and never passes for consent.
int COrvidaFileOpUI::Ask(const char16_t* id, UINT nButtons, CRKTaskDialogParams& params) {
  CQuestionScope hidden(*this);
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->ShowTaskDialog(id, Parent(), nButtons, &params) : kFileOpUICancel;
}

// True means that the operation goes on, not that the user agreed: No also returns true, and the
// decision is in m_flags. Yes with the box ticked gives eAnswerYes and eAnswerForAll; No with it
// ticked gives eAnswerNo and eAnswerForAll; Cancel gives eAnswerNo, sets m_aborted and returns
// false.
bool COrvidaFileOpUI::TakeAnswer(int answer, bool bOffered, const CRKTaskDialogParams& params) {
  if (answer == kFileOpUICancel) {
    m_aborted = true;
    m_flags = eAnswerNo;
    return false;
  }
  m_flags = answer == kFileOpUIYes ? eAnswerYes : eAnswerNo;
  // The box's state counts only when the question offered it.
  if (bOffered && params.m_nVerificationState == 1) m_flags |= eAnswerForAll;
  return true;
}

bool COrvidaFileOpUI::ReportError(UINT kind, UINT systemError, UINT id, LPCWSTR path, UINT /*id2*/, LPCWSTR path2) {
  const bool fileKind = kind >= 1 && kind <= 6;
  CRKTaskDialogParams params;
  // With an id, {0} is the path found in the catalogue and {1} the path passed in. Without one,
  // {0} is the passed path and {1} the second path, which only file kinds use.
  if (id != 0) {
    params.SetParam(u"{0}", fileKind ? FilePath(id, path) : FolderPath(id, path));
    if (path && *path) params.SetParam(u"{1}", ShownPath(path));
  } else {
    params.SetParam(u"{0}", ShownPath(path ? path : u""));
    if (fileKind && path2 && *path2) params.SetParam(u"{1}", ShownPath(path2));
  }
  // Set even when the system has no text: an unset placeholder would show
  // as "{err}" in the message.
  params.SetParam(u"{err}", COrvidaApp::SystemErrorText(systemError));
  // Cancel is offered only while a batch runs, since only then is there a rest to give up.
  const int answer = Ask(ErrorMessageID(kind), BatchRunning() ? kFileOpUIButtonsOKCancel : kFileOpUIButtonsOK, params);
  if (answer == kFileOpUICancel) m_aborted = true;
  // True only for OK. Cancel has also set m_aborted by now.
  return answer == kFileOpUIOK;
}

bool COrvidaFileOpUI::ConfirmDeleteFile(UINT file, LPCWSTR path, UINT /*reserved*/) {
  // The answer is set just as if the user had said yes, because it is read from m_flags as well as
  // from the return value.
  if (m_nCreationFlags & kDeleteWithoutAsking) {
    m_flags = eAnswerYes;
    return true;
  }
  CRKTaskDialogParams params;
  params.SetParam(u"{0}", FilePath(file, path));
  const int answer = Ask(u"VXR_MSG_FILEOP_DELETEFILE",
                         BatchRunning() ? kFileOpUIButtonsYesNoCancel : kFileOpUIButtonsYesNo, params);
  // The for-all box is not offered for a single file, so eAnswerForAll is never set here.
  return TakeAnswer(answer, false, params);
}

bool COrvidaFileOpUI::ConfirmDeleteFiles(const std::vector<UINT>& files, UINT flags) {
  if (m_nCreationFlags & kDeleteWithoutAsking) {
    m_flags = eAnswerYes;
    return true;
  }
  CRKTaskDialogParams params;
  // The message gets only the number of files; no names are looked up.
  params.SetParamUInt(u"{0}", files.size());
  // On the way in, eAnswerForAll in the flags means that the caller accepts an answer for all;
  // only then does the question show the box.
  const bool offered = (flags & eAnswerForAll) != 0;
  if (offered) params.m_dwFlags |= CRKTaskDialogParams::kVerification;
  return TakeAnswer(Ask(u"VXR_MSG_FILEOP_DELETEFILES", kFileOpUIButtonsYesNo, params), offered, params);
}

// Unlike the two questions above, this one does not look at kDeleteWithoutAsking: a protected file
// is asked about even in that mode.
bool COrvidaFileOpUI::ConfirmDeleteProtectedFile(UINT file, UINT attributes, LPCWSTR path, UINT flags) {
  CRKTaskDialogParams params;
  params.SetParam(u"{0}", FilePath(file, path));
  const bool offered = (flags & eAnswerForAll) != 0;
  if (offered) params.m_dwFlags |= CRKTaskDialogParams::kVerification;
  // Hidden or system wins over read-only: attributes 0x3 (read-only and hidden) give the _HS
  // message, 0x1 alone gives _RO.
  const char16_t* id =
      (attributes & kFileOpUIHiddenOrSystem) ? u"VXR_MSG_FILEOP_DELETEFILE_HS" : u"VXR_MSG_FILEOP_DELETEFILE_RO";
  const int answer = Ask(id, BatchRunning() ? kFileOpUIButtonsYesNoCancel : kFileOpUIButtonsYesNo, params);
  return TakeAnswer(answer, offered, params);
}

bool COrvidaFileOpUI::ReservedPrompt1(UINT, UINT) {
  CQuestionScope hidden(*this);
  m_flags = eAnswerYes;
  return true;
}

bool COrvidaFileOpUI::ReservedPrompt2(UINT, UINT) {
  CQuestionScope hidden(*this);
  m_flags = eAnswerYes;
  return true;
}

bool COrvidaFileOpUI::ConfirmReplaceFile(UINT /*source*/, UINT /*target*/, LPCWSTR targetPath, UINT /*flags*/) {
  // Without the replace dialog the user cannot choose: the existing target
  // is kept and this item skipped; the next one asks again.
  CString text(u"The replace question could not be asked; the existing file is kept: ");
  text += targetPath ? targetPath : u"";
  Log(false, text, __LINE__);
  // The result is true and m_aborted stays untouched, so one file that cannot be asked about does
  // not stop the batch.
  m_flags = eAnswerNo | eAnswerSkip;
  return true;
}

// Without an application or a log the text is dropped, so this can also be called while the
// program is closing, as the destructor may do.
void COrvidaFileOpUI::Log(bool bError, const CString& text, int line) const {
  COrvidaApp* app = FileOpUIApp();
  CTZLLogfile* log = app ? app->GetLog() : nullptr;
  if (!log) return;
  if (bError)
    log->AddError(text.GetString(), line, RK_SOURCE_FILE);
  else
    log->AddWarning(text.GetString(), 1, line, RK_SOURCE_FILE);
}
