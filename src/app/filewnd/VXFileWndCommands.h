#pragma once
// The handlers of the file window's command table (VXFileWndCommands.cpp):
// each runs one command on the window's selection, mostly as one task in
// the task pattern (made interactive, one operation, handed to the
// application's task manager on success, else deleted). Only the table
// (VXFileWndCommandTable.cpp) calls them, and only while the command's
// rule holds. User-interface thread only; nothing leaves a handler.
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CCmdUI;
class CRKEngine5;
class VXFileWnd;

class VXFileWndCommands {
 public:
  typedef void (*Handler)(VXFileWnd& window, UINT id);
  // A check state: 0 or 1, -1 for a command without one.
  typedef int (*Check)(const VXFileWnd& window, UINT id);

  // ---- the find bar
  static void FileFind(VXFileWnd& window, UINT id);
  static void FindMode(VXFileWnd& window, UINT id);
  static int FindModeCheck(const VXFileWnd& window, UINT id);
  static void FindResetHistory(VXFileWnd& window, UINT id);
  static void FindClear(VXFileWnd& window, UINT id);
  // ---- sort, pause and groups
  static void SortOrder(VXFileWnd& window, UINT id);
  static int SortOrderCheck(const VXFileWnd& window, UINT id);
  static void Pause(VXFileWnd& window, UINT id);
  static int PauseCheck(const VXFileWnd& window, UINT id);
  static void PauseTime(VXFileWnd& window, UINT id);
  static int PauseTimeCheck(const VXFileWnd& window, UINT id);
  static void ShowGroups(VXFileWnd& window, UINT id);
  static int ShowGroupsCheck(const VXFileWnd& window, UINT id);
  static void GroupLevels(VXFileWnd& window, UINT id);
  static int GroupLevelsCheck(const VXFileWnd& window, UINT id);
  static void Refresh(VXFileWnd& window, UINT id);
  static void Nothing(VXFileWnd& window, UINT id);
  static void GotoSelected(VXFileWnd& window, UINT id);
  // ---- files
  static void Transform(VXFileWnd& window, UINT id);
  static void TransformCrop(VXFileWnd& window, UINT id);
  static void Delete(VXFileWnd& window, UINT id);
  // Rename and the viewer run the window's own operations (VXFileWndFileCommands.cpp).
  static void Rename(VXFileWnd& window, UINT id);
  static void ViewerSend(VXFileWnd& window, UINT id);
  static void DeleteRejects(VXFileWnd& window, UINT id);
  static void RemoveFromDB(VXFileWnd& window, UINT id);
  static void WriteBack(VXFileWnd& window, UINT id);
  // ---- the desktop, the slide show and the rescan (VXFileWndShellCommands.cpp)
  static void ShellOpen(VXFileWnd& window, UINT id);
  static void OpenFiles(VXFileWnd& window, UINT id);
  static void EditFile(VXFileWnd& window, UINT id);
  static void OpenWith(VXFileWnd& window, UINT id);
  static void ShellMenu(VXFileWnd& window, UINT id);
  static void SlideShow(VXFileWnd& window, UINT id);
  static void Rescan(VXFileWnd& window, UINT id);
  // ---- the tools' dialogs (VXFileWndToolCommands.cpp)
  static void LosslessRotate(VXFileWnd& window, UINT id);
  // The renamer dialog for the selected files (the renamer task's).
  static void Renamer(VXFileWnd& window, UINT id);
  static void FaceDetect(VXFileWnd& window, UINT id);
  // The face detection's flags (CRKTaskAnnotations::DetectFaces) from the
  // dialog's choices: removing the faces first leaves none to skip.
  static DWORD FaceDetectFlags(bool bIgnore, bool bRemove, const CString& strTag, bool bFromThumbnail);
  // ----
  static void FolderSetThumbnail(VXFileWnd& window, UINT id);
  static void ResetCustomSort(VXFileWnd& window, UINT id);
  // ---- marking: collections, ratings, labels, the EXIF orientation and
  // the read-only attribute (VXFileWndMarkCommands.cpp). The collection,
  // orientation and read-only commands refresh the selected items after
  // their task, whether it succeeded or not.
  static void CollectionToggle(VXFileWnd& window, UINT id);
  static void PinNone(VXFileWnd& window, UINT id);
  static void Protection(VXFileWnd& window, UINT id);
  static void Flag(VXFileWnd& window, UINT id);
  static void Dot(VXFileWnd& window, UINT id);
  static void CollectionRemove(VXFileWnd& window, UINT id);
  static void Rating(VXFileWnd& window, UINT id);
  // A mixed selection first takes the reference file's rating; a uniform
  // one moves one step within 0 to 5.
  static void RatingStep(VXFileWnd& window, UINT id);
  static void RejectGroup(VXFileWnd& window, UINT id);
  static void Label(VXFileWnd& window, UINT id);
  static void ExifOrientation(VXFileWnd& window, UINT id);
  // Every selected file takes the reference file's state, or, when they
  // all share it already, the opposite one.
  static void ReadOnlyToggle(VXFileWnd& window, UINT id);
  // ---- the clipboard (VXFileWndClipboardCommands.cpp)
  // Copy and cut put the selected files on the clipboard: the private file
  // list (513) with the database's unique id, their paths as text and a
  // file drop list. A cut needs the first selected file to be changeable.
  static void CopyFiles(VXFileWnd& window, UINT id);
  // Into what the window shows: a folder (copied or moved), a category
  // (copies assigned) or a collection that may be changed (added). A list
  // of another database, or one that cannot be read, is never used.
  static void Paste(VXFileWnd& window, UINT id);
  static void PasteAttributes(VXFileWnd& window, UINT id);
  static void CopyImage(VXFileWnd& window, UINT id);
  // ---- relations and stacks
  static void RelationPropagate(VXFileWnd& window, UINT id);
  static void RelationRun(VXFileWnd& window, UINT id);
  static void VersionStackToggle(VXFileWnd& window, UINT id);
  static void VersionUnlink(VXFileWnd& window, UINT id);
  static void VersionPropagate(VXFileWnd& window, UINT id);
  static void StackFiles(VXFileWnd& window, UINT id);
  static void Unstack(VXFileWnd& window, UINT id);
  static void StackSetTop(VXFileWnd& window, UINT id);
  static void StackDelete(VXFileWnd& window, UINT id);
  static void StackExpand(VXFileWnd& window, UINT id);
  // ---- the commands that choose among masters, sets and stacks first
  // (VXFileWndRelationCommands.cpp)
  static void VersionLink(VXFileWnd& window, UINT id);
  static void VersionFind(VXFileWnd& window, UINT id);
  static void GotoMaster(VXFileWnd& window, UINT id);
  static void OpenMaster(VXFileWnd& window, UINT id);
  static void VersionViewer(VXFileWnd& window, UINT id);
  static void VersionSelectAll(VXFileWnd& window, UINT id);
  static void StackSelect(VXFileWnd& window, UINT id);
  static void StackAutoStack(VXFileWnd& window, UINT id);
  static void StackColor(VXFileWnd& window, UINT id);
  static void StackFind(VXFileWnd& window, UINT id);
  static void StackViewer(VXFileWnd& window, UINT id);
  // ---- faces
  static void ImportRegions(VXFileWnd& window, UINT id);
  static void FaceDelete(VXFileWnd& window, UINT id);
  static void FacesXmp(VXFileWnd& window, UINT id);

 private:
  // What the handlers' files share (VXFileWndCommands.cpp).
  static CRKEngine5* Engine();
  // The resource message's answer (IDOK, IDYES ...); 0 without resources.
  static int Ask(VXFileWnd& window, LPCWSTR message, UINT buttons);
  // The info popup of the resource text, its key the same id, at the window's centre.
  static void InfoPopup(VXFileWnd& window, LPCWSTR id, bool once);
};
