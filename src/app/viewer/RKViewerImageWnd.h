#pragma once
// CRKViewerImageWnd: one image area of the viewer (RKViewerWnd.h), over the
// Direct2D image window (RKDXWnd.h) that loads, zooms, pans and draws the
// image. On each frame it draws with GDI over the image: the badge alone of
// a protected file while protected files are hidden, the error icon, the
// file's annotations, the mark of a file marked for deletion (the base dims
// the image), the alignment grid, the gadgets and a short message. It keeps
// the image windows of one viewer in step (zoom, fit and scroll, each
// change once: a change received is never sent on), hides the idle mouse
// pointer after a second, shows the tag and description of the annotation
// object under the pointer as a tip, reloads its file when the engine says
// the file was renamed, moved, turned or removed, and carries the context
// menu, hot keys and clipboard commands of the viewer's image.
//
// The viewer owns the window and fills its list of linked windows; a linked
// window is trusted only while it is in that list. The viewer's options are
// read from its property record (RKViewerWnd.h), the defaults without one.
// Gadgets come from CreateGadget (RKViewerImageWndGadgets.cpp); the
// annotations are loaded and edited by the annotation editing, which fills
// the container this window owns, stores and draws.
//
// GUI thread only. Error rule: as CRKDXWnd's; commands without their object
// do nothing (paste attributes without file ids on the clipboard beeps);
// what a command's task throws is logged under "RKViewerImageWnd". Nothing
// here throws.
#include <memory>
#include <vector>

#include "src/app/feedback/RKThumbTip.h"
#include "src/app/viewer/RKDXWnd.h"
#include "win32/WinString.h"

class CCmdUI;
class CMenu;
class CRKViewerAnnoContainer;
class CRKViewerGadget;
class CRKViewerTagEditor;
class CRKViewerWnd;
class CTZLLogfile;
class VXAnnoObject;
class VXEvent;
class VXRMHotKeyManager;
struct SAppEvent;
namespace plat::ui {
struct WindowMapPart;
}

class CRKViewerImageWnd : public CRKDXWnd {
 public:
  // wParam of "CRKDXWndMsg" between linked windows (lParam: the sender).
  enum ELinkCode : int { eLinkScroll = 16, eLinkZoom = 17, eLinkFit = 20, eLinkDragStart = 21, eLinkDragEnd = 22 };
  enum ETimer : UINT_PTR {
    eTimerGadgets = 4,
    eTimerMessage = 7,
    eTimerCollections = 8,
    eTimerEditTagInfo = 9,
    eTimerIdlePointer = 10,
    eTimerTagEditor = 11,
    // The gadgets' fade while the image is dragged: an id of its own, as
    // the base's zoom label (1) kills its timer on the first tick.
    eTimerFade = 12,
  };
  enum EGridMode : int { eGridNone = 0, eGridThirds = 1, eGridTenths = 2 };
  // The commands of the window.
  enum ECommand : UINT {
    eCmdAnnoFirst = 46047,  // the annotation commands, 46047-46060
    eCmdAnnoLast = 46060,
    eCmdCopy = 57634,
    eCmdPaste = 57637,
    eCmdCopyImage = 45326,
    eCmdPasteAttributes = 45502,
    eCmdLabelNone = 45549,
    eCmdOpen = 45516,
    eCmdOpenNamed = 45517,
  };
  static constexpr LONG kMenuAnnoObject = 40164;
  static constexpr LONG kMenuViewer = 40149;
  // The message box's time, the idle time after which the pointer goes,
  // and what the engine's events wait for the gadgets.
  static constexpr UINT kMessageMs = 2000;
  static constexpr ULONGLONG kIdlePointerMs = 1000;
  static constexpr UINT kGadgetDelayMs = 200;
  static constexpr UINT kFadeMs = 50;
  static constexpr BYTE kFadeStep = 32;
  // Application events of their own here.
  enum EAppEvent : int {
    eAppEventReload = 3,
    eAppEventInfoTips = 36,
    eAppEventTaskUndone = 43,
    eAppEventViewerCache = 45,
    eAppEventViewerCreated = 46,
  };

  CRKViewerImageWnd(CRKViewerWnd* viewer, CTZLLogfile* log);
  ~CRKViewerImageWnd() override;

  // Leaves the file shown (its changed annotations stored) for another.
  virtual void ShowFile(UINT fileId, bool marked);
  // The viewer's options read again; with reload the file is shown anew.
  void ApplySettings(bool reload);
  // Shown over the image for two seconds or to the next key press.
  void ShowMessage(const CString& text);
  void OnAppEvent(const SAppEvent& event);
  // To every linked window, while the viewer links its windows.
  void NotifyLinked(int code);

  void SetFit(bool fit) override;
  void SetZoom(float zoom, const CPoint* point) override;
  void OnDrawGdi(CDC* dc) override;
  void BeginDrag() override;
  void OnResize() override;
  void OnImageLoaded() override;

  // ---- gadgets (RKViewerImageWndGadgets.cpp): made, removed, sized and
  // placed after the viewer's options. A removal while one runs does
  // nothing (stopping a gadget may see this window's messages).
  void LayoutGadgets();
  CRKViewerGadget* FindGadget(int id) const;
  void RemoveGadget(int id);
  void UpdateGadgets();
  // A gadget's hover notice (wParam its id, lParam 1 entered, 0 left): the
  // gadget's enter or leave, here on the window's own thread.
  LRESULT OnGadgetHover(WPARAM wParam, LPARAM lParam);
  // Every gadget stopped and deleted (the window's end).
  void DestroyGadgets();
  // ---- annotations: the container's view follows the zoom and pan
  void SyncAnnotationView();
  // Ends tag editing without taking the text when cancel is set.
  void CloseTagEditor(bool cancel);
  // ---- annotation editing (RKViewerImageWndAnno.cpp)
  enum EAnnoCommand : UINT {
    eCmdAnnoDelete = 46047,
    eCmdAnnoDuplicate = 46048,
    eCmdAnnoReset = 46049,
    eCmdAnnoSelectAll = 46050,
    eCmdAnnoAddToGallery = 46051,
    eCmdAnnoCopyStyle = 46053,
    eCmdAnnoPasteStyle = 46054,
    eCmdAnnoZOrderUp = 46055,
    eCmdAnnoZOrderDown = 46056,
    eCmdAnnoZOrderTop = 46057,
    eCmdAnnoZOrderBottom = 46058,
    eCmdAnnoGotoKeyword = 46059,
    eCmdAnnoEditTag = 46060,
  };
  // How far pasted objects and duplicates move, relative to the image.
  static constexpr float kAnnoPasteShift = 0.05f;
  // The answer of the paste question that takes the objects' own layer.
  static constexpr int kPasteIntoSourceLayer = 1002;
  // The shown file's stored annotations into the container, when its image is ready.
  void LoadAnnotations();
  // The selected objects (523) or the focused object's style (524) on the
  // clipboard, opening it unless it is open already; false when nothing
  // was put there.
  bool CopyAnnotations(UINT format, bool openClipboard);
  void OnDeleteObjects();
  void OnDuplicateObject();
  void OnResetObject();
  void OnSelectAll();
  void ChangeZOrder(int position);
  void OnCopyStyle();
  void OnPaste();
  void OnPasteStyle();
  // The focused object into the gallery of user objects under the name the
  // user gives; a store that fails beeps.
  void OnAddToGallery();
  // A focused face region gets the tag editor, anything else a beep.
  void OnEditTag();
  // The database view goes to the category of the focused face region's
  // tag (its first part below the first person base path) with the shown
  // file, and the viewer closes; nothing without such a category.
  void OnGotoKeyword();
  // That category; 0 for an object that is no face region, an empty tag,
  // no base path or no category of the path.
  UINT KeywordCategory(const VXAnnoObject* object) const;
  // The tag editor under the object, at least 300 pixels wide and centred.
  void OpenTagEditor(VXAnnoObject* object);
  // Null before the first opening.
  CRKViewerTagEditor* TagEditor() const { return m_tagEditor.get(); }
  bool IsTagEditorActive() const { return m_tagEditorActive; }

 private:
  std::unique_ptr<CRKViewerTagEditor> m_tagEditor;

 public:

  BOOL PreTranslateMessage(MSG* pMsg) override;
  // The window's own commands, then the viewer's: its context menu holds
  // the viewer's steps, places and close.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;
  // The tip's markup for an object: its tag, and its description below.
  static CString ToolTipMarkup(const CString& tag, const CString& description);

  // ---- what the viewer sets and reads
  // The cell's state in the viewer's grid: 1 one of the set, 2 current.
  enum ECellState : int { eCellInSet = 1, eCellCurrent = 2 };
  void SetCellState(int state) { m_cellState = state; }
  int GetCellState() const { return m_cellState; }
  // The mark of the file shown, without showing it again.
  void SetMarked(bool marked);
  // The short message taken away (its timer with it).
  void ClearMessage();
  void SetLinkedWindows(const std::vector<CRKViewerImageWnd*>& windows) { m_linked = windows; }
  const std::vector<CRKViewerImageWnd*>& GetLinkedWindows() const { return m_linked; }
  void SetGadgetsShown(bool shown) { m_gadgetsShown = shown; }
  bool GetGadgetsShown() const { return m_gadgetsShown; }
  CRKViewerWnd* GetViewer() const { return m_viewer; }
  CRKViewerAnnoContainer& Annotations() { return *m_annotations; }
  // The window map of the whole-program tests: each annotation object of a
  // shown layer ("viewerannotation": its tag, its class id, "selected" and
  // "focused" as it is) where it lies in the client area.
  std::vector<plat::ui::WindowMapPart> MappedAnnotations() const;
  std::vector<plat::ui::WindowMapPart> MappedGadgets() const;
  const std::vector<std::unique_ptr<CRKViewerGadget>>& Gadgets() const { return m_gadgets; }
  const CString& GetMessage() const { return m_message; }
  BYTE GetGadgetOpacity() const { return m_gadgetOpacity; }
  bool IsFading() const { return m_fading; }
  bool IsMarked() const { return m_marked; }
  int GetScreenDpiX() const { return m_screenDpiX; }
  int GetScreenDpiY() const { return m_screenDpiY; }
  CRKThumbTip& ToolTip() { return m_toolTip; }
  VXRMHotKeyManager& HotKeys() { return *m_hotKeys; }
  ULONGLONG GetLastMouseMove() const { return m_lastMouseMove; }
  // The grid's cell labels as drawn: "a 1" to "j 10", row by row.
  static CString GridLabel(int column, int row);
  // The context menu without a focused annotation: menu 40149 with the
  // database's labels and the open command named after the file type's
  // application. False when the menu is missing.
  bool BuildViewerMenu(CMenu& menu);

 protected:
  // A new gadget of the id (null for an unknown id).
  virtual CRKViewerGadget* CreateGadget(int id);

  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnKillFocus(CWnd* pNewWnd);
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  // Ctrl alone zooms here; any other wheel goes to the viewer, whose rule
  // steps or pages (a notice of its own as well would step twice).
  BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  void OnTimer(UINT_PTR nIDEvent);
  LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  LRESULT OnDXWndMessage(WPARAM wParam, LPARAM lParam);
  // ---- commands (RKViewerImageWndCommands.cpp)
  void OnEditCopy();
  void OnEditCopyImage();
  void OnPasteAttributes();
  void OnUpdateAnnoCommand(CCmdUI* pCmdUI);
  void OnAnnoCommand(UINT nID);
  void OnUpdateEditCopy(CCmdUI* pCmdUI);
  void OnUpdateEditPaste(CCmdUI* pCmdUI);
  void OnUpdateEditCopyImage(CCmdUI* pCmdUI);
  void OnUpdatePasteAttributes(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  // ---- viewer options (the defaults without a viewer)
  bool ViewerBool(int id, bool fallback) const;
  __int64 ViewerInt(int id, __int64 fallback) const;
  COLORREF ViewerColor(int id, COLORREF fallback) const;
  bool IsLinking() const;
  // ---- leaving a file
  void StoreAnnotations();
  void ClearAnnotationUndo(UINT fileId);
  void ReloadAnnotationsFromTask(const SAppEvent& event);
  // An engine event (application event 15) while a file is shown.
  void OnEngineEvent(const VXEvent& event);
  bool IsLinkedWindow(LPARAM sender) const;
  // ---- gadget layout
  void SizeGadget(CRKViewerGadget& gadget, const CRect& client);
  static void PlaceGadget(CRKViewerGadget& gadget, __int64 flags, const CRect& client);
  // ---- overlay drawing (RKViewerImageWndDraw.cpp)
  void DrawCentred(CDC* dc, LONG bitmap, int slice, BYTE alpha);
  void DrawAnnotations(CDC* dc);
  void DrawGrid(CDC* dc);
  void DrawGridLabels(CDC* dc, const CRect& image, CSize cell, CPoint pan, COLORREF color);
  void DrawGadgets(CDC* dc);
  void DrawMessage(CDC* dc);
  // ---- input (RKViewerImageWndInput.cpp)
  bool IsTrackingAnnotation();
  bool IsPointerOverWindow() const;
  void HideIdlePointer();
  VXAnnoObject* FocusedAnnotation() const;
  void ShowViewerMenu(CPoint screen);
  // The text's popup under the key, at a point of the client area.
  void ShowInfoPopup(LPCWSTR textId, LPCWSTR key, CPoint client);
  // ---- commands
  bool IsWritable() const;

  CTZLLogfile* m_log;  // not owned
  std::unique_ptr<VXRMHotKeyManager> m_hotKeys;
  CRKViewerWnd* m_viewer;  // not owned
  std::vector<std::unique_ptr<CRKViewerGadget>> m_gadgets;
  bool m_gadgetsShown = true;
  BYTE m_gadgetOpacity = 255;
  bool m_fading = false;
  std::vector<CRKViewerImageWnd*> m_linked;  // not owned
  std::unique_ptr<CRKViewerAnnoContainer> m_annotations;
  CString m_message;
  CRKThumbTip m_toolTip;
  ULONGLONG m_lastMouseMove = 0;
  int m_screenDpiX = 96, m_screenDpiY = 96;
  VXAnnoObject* m_editedObject = nullptr;  // not owned
  bool m_tagEditorActive = false;
  bool m_marked = false;
  int m_cellState = 0;
  // The visual-proxy option this window applied last (-1: none yet).
  int m_appliedVisualProxy = -1;
};
