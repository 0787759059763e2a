#pragma once
// CFileWindow: one file window of the database view for scripts (coclass
// FileWindow, interface IFileWindow), handed out by the application object.
// It holds no window: it names the window by its kind and, for a Result
// tab, the tab's number, and finds it again at every call through the main
// frame and the database view, so it follows the focused area of a split
// view, the selected tab (rkfwtCurrent) and Result tabs that close.
//
// Finding a fixed tab that was never opened selects that tab once and
// activates its client, so that its file window holds files; a tab that was
// loaded before is used in the background without switching.
//
// Members run on the calling script's thread; their window work takes the
// road to the GUI thread (RKGuiThreadRoad.h). No locks.
//
// Error rule: the method pattern (RKScriptHelper.h). Every member but Type
// answers E_FAIL without error information when the window it names does
// not exist at the call (an object out value is set to Nothing first).
// A File (Files) argument that is not ours is E_POINTER without error
// information.
#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"
#include "win32/WinTypes.h"

class VXFileWndContainer;

class CFileWindow : public CRKComClass<CFileWindow, IFileWindow, CLSID_FileWindow> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/FileWindow";

  // A new object with no reference yet, or null: none for rkfwtUnknown and
  // for a Result tab whose number no Result tab of the shown database view
  // has (made all the same while no database view is shown); null too when
  // it cannot be made.
  static CFileWindow* Create(FileWindowType type, LONG instanceId);
  // The class object's (the coclass is not creatable).
  CFileWindow() = default;
  CFileWindow(FileWindowType type, LONG instanceId) : m_type(type), m_instanceId(instanceId) {}

  // The container of the window the object names now, or null (GUI thread).
  VXFileWndContainer* FindContainer() const;
  // The scripts' kind of a file window's content kind (VXFileWnd::EKind).
  static FileWindowType TypeOfKind(int kind);

  // IFileWindow
  HRESULT get_Type(FileWindowType* pVal) override;
  HRESULT get_InstanceID(LONG* pVal) override;
  HRESULT get_Title(BSTR* pVal) override;
  HRESULT get_FocusedFile(IFile** pVal) override;
  HRESULT get_SelectedFiles(IFiles** pVal) override;
  HRESULT get_Files(IFiles** pVal) override;
  HRESULT FocusFile(IFile* File, VARIANT_BOOL ResetSelection, VARIANT_BOOL EnsureVisible) override;
  HRESULT SelectFiles(IFiles* Files) override;
  HRESULT ResetSelection() override;
  HRESULT SetFocus() override;

 private:
  // The member's work on the container found on the GUI thread; E_FAIL
  // when there is none.
  template <typename Work>
  HRESULT WithContainer(int line, Work work) const;

  const FileWindowType m_type = rkfwtUnknown;
  const LONG m_instanceId = -1;
};
