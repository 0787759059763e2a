// CRKViewerWnd: the commands on the current file: ratings, labels,
// collections (bookmark, flag, colour dot, pins) and transforms, each one
// undoable task on a list of that file alone, handed to the application's
// task manager when it did something; opening the file with the desktop's
// program, going to its folder, and the slide show of the list.
#include <algorithm>
#include <memory>

#include "base/VXProperty.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksCollection.h"
#include "src/app/tasks/RKTasksFile.h"
#include "src/app/tasks/RKTasksMetabase.h"
#include "src/app/viewer/RKViewerGadget.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "src/app/viewer/RKViewerTasks.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "ui/Keyboard.h"
#include "ui/MessageBox.h"
#include "ui/Monitors.h"
#include "ui/WinUser.h"
#include "win32/Shell.h"

namespace {

using EType = CRKCollectionManager::EType;

// Null when there is no application object or it is of another class, so callers test the result
// before they ask it for settings or the engine.
COrvidaApp* ViewerCommandsApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// The fallback answers whenever nothing usable is stored: no application, no settings object, no
// such property, or a property that holds null. Each caller therefore picks its own default, true
// for closing after an open and false for closing after a slide show.
bool ViewerCommandsSetting(int id, bool fallback) {
  COrvidaApp* app = ViewerCommandsApp();
  const VXProperty* property = app && app->GetAppSettings() ? app->GetAppSettings()->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? property->GetBool() : fallback;
}

// The dot a colour command gives: none when the file has that dot already.
int ViewerCommandsDotFor(UINT file, int dot) {
  // Giving a file the colour it already has removes the dot. When 31 is asked for and the file's
  // dot is 31, the values match and eTypeDotNone comes back; when the file's dot is 32, 31 comes
  // back and replaces it. Without an engine the comparison is made against eTypeNone.
  COrvidaApp* app = ViewerCommandsApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  EType current = CRKCollectionManager::eTypeNone;
  if (engine) engine->CollectionManager().GetFileDot(file, current);
  return int(current) == dot ? int(CRKCollectionManager::eTypeDotNone) : dot;
}

}  // namespace

bool CRKViewerWnd::IsTaskCommand(UINT nID) {
  // The tests are ranges, so the answer depends on the numeric order of the command ids. Five ids
  // between the first and last collection command are taken out by hand; a new id placed inside
  // one of the ranges counts as a task command unless it is excluded here too.
  return (nID >= eCmdBookmarkToggle && nID <= eCmdPinNone && nID != 45619 && nID != 45620 && nID != 45621 &&
          nID != 45626 && nID != 45632) ||
         (nID >= eCmdRatingNone && nID <= eCmdRatingReject) || (nID >= eCmdLabelNone && nID <= eCmdLabelLast) ||
         (nID >= eCmdRotate90CW && nID <= eCmdToggleCrop);
}

// True when the chosen task reports that it did something, and only then are the gadgets and the
// status bar refreshed. Without a current file nothing runs. The lambdas hold the locals by
// reference, which works because each task has finished by the time its result is assigned to
// done.
bool CRKViewerWnd::RunTaskCommand(UINT nID) {
  const UINT file = GetCurrentFileId();
  if (!file) return false;
  const std::vector<UINT> one{file};
  using Col = CRKTaskCollection;
  using Rating = CRKTaskMetabaseRating;
  using Label = CRKTaskMetabaseLabel;
  using FileTask = CRKTaskFile;
  bool done = false;
  bool gadgets = true;
  switch (nID) {
    case eCmdBookmarkToggle: done = RKViewerRunTask<Col>([&](Col& t) { return t.ToggleCollection(one, 2); }); break;
    case eCmdFlagToggle: done = RKViewerRunTask<Col>([&](Col& t) { return t.NextFlag(one, file); }); break;
    case eCmdFlagOn:
    case eCmdFlagOff:
    case eCmdFlagNone: {
      // The three flag ids must be consecutive and in the same order as the collection numbers:
      // eCmdFlagOn gives 11, the id after it 12 and the next 13.
      const int flag = 11 + int(nID - eCmdFlagOn);
      done = RKViewerRunTask<Col>([&](Col& t) { return t.SetFlag(one, flag); });
      break;
    }
    case eCmdDotToggle: done = RKViewerRunTask<Col>([&](Col& t) { return t.NextDot(one, file); }); break;
    case eCmdDotRed:
    case eCmdDotGreen:
    case eCmdDotBlue: {
      // Colour ids map onto 31 and upwards in id order. The dot is settled before the task starts,
      // so SetDot receives either that colour or the value that clears it.
      const int dot = ViewerCommandsDotFor(file, 31 + int(nID - eCmdDotRed));
      done = RKViewerRunTask<Col>([&](Col& t) { return t.SetDot(one, dot); });
      break;
    }
    case eCmdDotNone: done = RKViewerRunTask<Col>([&](Col& t) { return t.SetDot(one, 34); }); break;
    case eCmdPinRed:
    case eCmdPinGreen:
    case eCmdPinBlue: {
      // Pins count from 51 by the same id arithmetic, but the toggling is left to the task, so
      // nothing is looked up first as it is for the dots.
      const int pin = 51 + int(nID - eCmdPinRed);
      done = RKViewerRunTask<Col>([&](Col& t) { return t.ToggleCollection(one, pin); });
      break;
    }
    case eCmdPinNone: done = RKViewerRunTask<Col>([&](Col& t) { return t.SetPin(one, 1, false); }); break;
    case eCmdRatingInc:
    case eCmdRatingDec:
      done = RKViewerRunTask<Rating>([&](Rating& t) { return t.AdjustRating(one, nID == eCmdRatingInc); });
      break;
    case eCmdLabelNone:
      done = RKViewerRunTask<Label>([&](Label& t) { return t.SetLabel(one, CString()); });
      // Clearing a label is the one command here that beeps when its task did nothing.
      if (!done) ::MessageBeep(MB_OK);
      break;
    case eCmdLabelNext:
    case eCmdLabelPrev:
      done = RKViewerRunTask<Label>([&](Label& t) { return t.AdjustLabel(one, nID == eCmdLabelNext); });
      break;
    case eCmdToggleCrop:
      gadgets = false;
      done = RKViewerRunTask<FileTask>([&](FileTask& t) { return t.TransformCropToggle(one); });
      break;
    default:
      if (nID == eCmdRatingNone || nID == eCmdRatingReject || (nID >= eCmdRating1 && nID <= eCmdRating5)) {
        // eCmdRatingNone becomes 0, eCmdRatingReject -1, and the numbered commands 1 to 5 by their
        // distance from eCmdRating1: two ids further on gives 2 + 1 = 3.
        const double rating = nID == eCmdRatingNone ? 0.0 : nID == eCmdRatingReject ? -1.0 : double(nID - eCmdRating1 + 1);
        done = RKViewerRunTask<Rating>([&](Rating& t) { return t.ToggleRating(one, rating); });
      } else if (nID >= eCmdLabel1 && nID <= eCmdLabelLast) {
        const UINT index = nID - eCmdLabel1;
        done = RKViewerRunTask<Label>([&](Label& t) { return t.ToggleLabel(one, index); });
      } else if (nID >= eCmdRotate90CW && nID <= eCmdResetRotate) {
        // Each row turns a command into the kind and the angle in degrees that TransformRotate
        // takes, clockwise being positive. The reset is a rotation with angle 0; mirror and flip
        // carry 0 as well and are told apart by their kind.
        static constexpr struct {
          UINT id;
          int kind;
          float angle;
        } kTurns[] = {{eCmdRotate90CW, FileTask::eTransformRotate, 90.0f},
                      {eCmdRotate90CCW, FileTask::eTransformRotate, -90.0f},
                      {eCmdRotate180, FileTask::eTransformRotate, 180.0f},
                      {eCmdMirror, FileTask::eTransformMirror, 0.0f},
                      {eCmdFlip, FileTask::eTransformFlip, 0.0f},
                      {eCmdResetRotate, FileTask::eTransformRotate, 0.0f}};
        const auto turn = std::find_if(std::begin(kTurns), std::end(kTurns), [&](const auto& t) { return t.id == nID; });
        gadgets = false;
        // An id inside the range but absent from the table runs no task and leaves done false.
        if (turn != std::end(kTurns))
          done = RKViewerRunTask<FileTask>([&](FileTask& t) { return t.TransformRotate(one, turn->kind, turn->angle); });
      }
      break;
  }
  // Transforms and the crop toggle cleared gadgets and skip this refresh; the status bar below is
  // updated for them too.
  if (done && gadgets) RefreshCurrentGadgets();
  if (done) UpdateStatusBar();
  return done;
}

void CRKViewerWnd::RefreshCurrentGadgets() {
  const size_t shown = FindImageWnd(GetCurrentFileId());
  // FindImageWnd answers with the number of windows when none shows the file, so the first test
  // covers both a current file outside the grid and a list without a current file.
  if (shown >= m_imageWnds.size() || !m_imageWnds[shown]->GetSafeHwnd()) return;
  m_imageWnds[shown]->UpdateGadgets();
  m_imageWnds[shown]->Invalidate(FALSE);
}

// The result says whether the command was taken. Ids not handled here, and notification codes
// other than update and command, give false. Once a command has been run the result is true, even
// if its task did nothing.
bool CRKViewerWnd::OnTaskCommand(UINT nID, int nCode, void* pExtra) {
  const bool task = IsTaskCommand(nID);
  if (!task && nID != eCmdFileOpen && nID != eCmdGotoFolder && nID != eCmdSlideShow) return false;
  if (nCode == CN_UPDATE_COMMAND_UI_CODE) {
    auto* cmdUI = static_cast<CCmdUI*>(pExtra);
    if (!cmdUI) return true;
    if (task) {
      // The main frame decides through its read-only check whether task commands are available;
      // when the main window is of another class they are simply enabled.
      if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        frame->OnUpdateNotReadOnly(cmdUI);
      else
        cmdUI->Enable(TRUE);
    } else if (nID == eCmdFileOpen) {
      COrvidaApp* app = ViewerCommandsApp();
      CRKEngine5* engine = app ? app->GetEngine() : nullptr;
      const UINT file = GetCurrentFileId();
      cmdUI->Enable(engine && file && engine->IsFileOnline(file));
    } else if (nID == eCmdGotoFolder) {
      cmdUI->Enable(GetCurrentFileId() != 0);
    } else {
      cmdUI->Enable(TRUE);
    }
    return true;
  }
  if (nCode != CN_COMMAND) return false;
  if (task)
    RunTaskCommand(nID);
  else if (nID == eCmdFileOpen)
    OpenCurrentFile();
  else if (nID == eCmdGotoFolder)
    GotoCurrentFolder();
  else
    RunSlideShow();
  return true;
}

// As the close command does: the file selected in the file window, the owner asked.
void CRKViewerWnd::CloseAsAsked() {
  // The owner is told last because both callers touch no member of the viewer once this method
  // returns. Keep it that way when adding steps.
  SelectCurrentInFileWnd();
  TellOwner(eMsgClosed);
}

bool CRKViewerWnd::OpenCurrentFile() {
  COrvidaApp* app = ViewerCommandsApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  const UINT file = GetCurrentFileId();
  CRKURI location;
  if (!engine || !file || engine->GetFileURI(file, location) != 10001u) return false;
  const std::u16string path = location.WindowsPath();
  bool opened = false;
  {
    // The inner block ends the wait cursor before the failure dialog can appear.
    CWaitCursor wait;
    // A program, a script or a desktop entry in the archive is never run:
    // opening would execute it rather than show it.
    if (!plat::FileMayRunCode(path.c_str()))
      for (const char16_t* verb : {u"open", u"edit", u"play"})
        if (reinterpret_cast<INT_PTR>(::ShellExecuteW(m_hWnd, verb, path.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32) {
          // ShellExecuteW reports success with a value above 32. The verbs are tried in the order
          // open, edit, play, and the first that works ends the loop, so the file is not opened
          // twice.
          opened = true;
          break;
        }
  }
  if (!opened) {
    // The viewer stays: closing it would leave the user with neither it nor the file.
    if (CRKResManager* resources = CRKResManager::Instance()) {
      CRKTaskDialogParams params;
      params.SetParam(u"{0}", ShownPath(path));
      resources->ShowTaskDialog(u"VXR_MSG_VIEWER_CANNOT_OPEN", this, CRKResManager::kButtonOK, &params);
    }
    return false;
  }
  if (ViewerCommandsSetting(CAppSettings::ePrefViewerOpenCloses, true)) CloseAsAsked();
  return true;
}

void CRKViewerWnd::GotoCurrentFolder() {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  CViewWndDatabase* view = frame ? frame->GetDatabaseView() : nullptr;
  CViewWndDatabaseClient* client = view ? view->GetDatabaseClient() : nullptr;
  COrvidaApp* app = ViewerCommandsApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  const UINT file = GetCurrentFileId();
  if (!client || !client->GetActiveClient() || !engine || !file) return;
  client->GotoFolder(engine->GetFileFolder(file), file);
  // A viewer in workspace mode always closes after the jump. In normal and full-screen mode it
  // closes if it stays on top and shares the main window's monitor, where it could cover the
  // folder just shown, or if Alt is held.
  bool close = m_nDisplayMode == eModeWorkspace;
  if (m_nDisplayMode == eModeNormal || m_nDisplayMode == eModeFullScreen) {
    // frame cannot be null here, since client was reached through it. A window that lies on no
    // monitor counts as being on the nearest one.
    const bool sameMonitor = frame->m_hWnd && ::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST) ==
                                                   ::MonitorFromWindow(frame->m_hWnd, MONITOR_DEFAULTTONEAREST);
    close = (m_properties.Bool(CProperties::eStayOnTop) && sameMonitor) || (::GetKeyState(VK_MENU) & 0x8000) != 0;
    if (!close) {
      frame->BringWindowToTop();
      if (auto* container = dynamic_cast<CWnd*>(frame->GetActiveFileWndContainer()))
        if (container->GetSafeHwnd()) container->SetFocus();
    }
  }
  // The file window was just sent to the file: closing need not send it again.
  if (close) TellOwner(eMsgClosed);
}

void CRKViewerWnd::RunSlideShow() {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  CViewWndDatabase* view = frame ? frame->GetDatabaseView() : nullptr;
  if (!view) return;
  // GetFiles gives the ids in the viewer's present order, so moves made by hand carry over to the
  // slide show.
  view->RunSlideShow(GetFiles(), GetCurrentFileId(), 0);
  if (ViewerCommandsSetting(CAppSettings::ePrefViewerSSClose, false)) CloseAsAsked();
}
