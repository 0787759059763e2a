// VXFileWndCommands, the part that starts the file tools with dialogs of
// their own: the lossless JPEG rotation, the batch renamer and the face detection (see
// VXFileWndCommands.h; the tools without a dialog are in
// VXFileWndCommands.cpp). A cancelled prompt or dialog makes no task.
#include <vector>

#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/RKAnnoManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgLosslessRotate.h"
#include "src/app/dialogs/DlgToolsFaceDetect.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndCommands.h"
#include "src/app/filewnd/VXFileWndTaskPattern.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTasksAnnotations.h"
#include "src/app/tasks/RKTasksFile.h"
#include "src/app/tasks/RKTasksRenamer.h"
#include "ui/WinUser.h"

namespace {

// Each command follows the same path: take the selected file ids, ask the user, then run a task on
// those ids. The rotation and the face detection run through FileWndRunTask, while the renamer's
// task brings its own dialog and lives on the stack. The ids are a copy, so a later change of the
// selection does not reach a running command.
constexpr const char16_t* kToolCommandsSource = u"VXFileWndToolCommands";

CRKEngine5* ToolCommandsEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

std::vector<UINT> ToolCommandsSelection(const VXFileWnd& window) {
  std::vector<UINT> ids;
  window.GetSelectedFileIds(ids, false);
  return ids;
}

// The face-source choice's data is 0: faces are found on the catalogue's thumbnail.
bool ToolCommandsFacesFromThumbnail() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* source = settings ? settings->VXPGetProperty(CAppSettings::ePrefViewerFaceSource) : nullptr;
  VXPropertySchema::SStringChoiceItem item;
  // A missing application, setting or choice answers false, and the thumbnail flag is then not
  // set.
  return source && !source->IsNull() && source->GetSelectedStringChoice(item) && item.Data == 0;
}

}  // namespace

void VXFileWndCommands::LosslessRotate(VXFileWnd& window, UINT) {
  CRKResManager* resources = CRKResManager::Instance();
  // Without the resource manager the warning cannot be shown, and the command stops just as on
  // Cancel.
  if (!resources || resources->ShowTaskDialog(u"VXR_MSG_FILEWND_LOSSLESS_ROTATE_WARNING", &window,
                                              CRKResManager::kButtonOK | CRKResManager::kButtonCancel) == IDCANCEL)
    return;
  const std::vector<UINT> ids = ToolCommandsSelection(window);
  if (ids.empty()) return;
  CDlgLosslessRotate dialog(&window);
  if (dialog.DoModal() != IDOK) return;
  // The operation runs before FileWndRunTask returns, so it can hold the ids and the closed dialog
  // by reference. The task must come from the heap, as it is either handed to the task manager or
  // deleted there.
  FileWndRunTask(new CRKTaskFile(true), kToolCommandsSource, [&](CRKTaskFile& task) {
    return task.RotateJPGFilesLossless(ids, dialog.m_nMode, dialog.m_bUseExif, dialog.m_bResetExif, &window);
  });
}

void VXFileWndCommands::Renamer(VXFileWnd& window, UINT) {
  const std::vector<UINT> ids = ToolCommandsSelection(window);
  if (ids.empty()) return;
  // This task is not handed to the task manager here and ends with the function, so it can be a
  // local object.
  CRKTaskRenamer task(true);
  task.RunRenamer(ids, &window);
}

// Turns the dialog's choices into the task's flags. Removing goes before ignoring: with both set,
// an empty tag and no thumbnail, the result is eFaceFollowVerb with eFaceReplace, and
// eFaceSkipWithFaces stays out.
DWORD VXFileWndCommands::FaceDetectFlags(bool bIgnore, bool bRemove, const CString& strTag, bool bFromThumbnail) {
  DWORD flags = CRKTaskAnnotations::eFaceFollowVerb;
  if (bRemove)
    flags |= CRKTaskAnnotations::eFaceReplace;
  else if (bIgnore)
    flags |= CRKTaskAnnotations::eFaceSkipWithFaces;
  if (!strTag.IsEmpty()) flags |= CRKTaskAnnotations::eFaceTag;
  if (bFromThumbnail) flags |= CRKTaskAnnotations::eFaceFromThumbnail;
  return flags;
}

// The results say what was done whatever the task answered.
void VXFileWndCommands::FaceDetect(VXFileWnd& window, UINT) {
  const std::vector<UINT> ids = ToolCommandsSelection(window);
  CRKEngine5* engine = ToolCommandsEngine();
  if (ids.empty() || !engine) return;
  CDlgToolsFaceDetect dialog(&window);
  if (dialog.DoModal() != IDOK) return;
  const DWORD flags =
      FaceDetectFlags(dialog.m_bIgnore, dialog.m_bRemove, dialog.m_strTag, ToolCommandsFacesFromThumbnail());
  const CString layer = engine->GetTextOption(CRKAnnoManager::eOptRegionLayer);
  // The counters live outside the task because the task is already deleted when the results are
  // shown.
  CRKTaskAnnotations::SFaceCounters counters;
  // The last argument marks the task as local, so it is deleted even after a success and never
  // reaches the task manager.
  FileWndRunTask(
      new CRKTaskAnnotations(), kToolCommandsSource,
      [&](CRKTaskAnnotations& task) {
        return task.DetectFaces(ids, &window, layer, flags, dialog.m_strTag, counters);
      },
      true);
  CRKTaskDialogParams params;
  params.SetParamUInt(u"{0}", counters.processed);
  params.SetParamUInt(u"{1}", counters.stored);
  params.SetParamUInt(u"{2}", counters.added);
  // Without the resource manager only the message is missing; the detection has been done by then.
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->ShowTaskDialog(u"VXR_MSG_FILEWND_FACE_DETECT_RESULTS", &window, CRKResManager::kButtonOK, &params);
}
