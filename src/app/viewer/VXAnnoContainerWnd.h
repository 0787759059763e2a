#pragma once
// VXAnnoContainerWnd: the viewer's annotation panel. From top to bottom it
// stacks its tool bar (menu 40165), the layer window (control id 101), the
// property window (102) and the gallery window (103); it is the hub between
// the annotation container of the image the viewer shows and those three
// windows, relaying every notice to them in that order. Its tool bar runs
// the layer commands as undoable annotation tasks handed to the task
// manager, switches annotations on and off, and imports and exports layers
// as annotation streams.
//
// VXAnnoContainerBaseWnd is the base of the three child windows: the owner
// panel, the 6-pixel splitter strip at the bottom edge of the layer and
// property windows (dragged with CTRAnno), and the slots the panel relays,
// all doing nothing in the base. The panel holds the layer window
// (VXAnnoContainerLayerWnd.h), the property window
// (VXAnnoContainerPropertyWnd.h) and the gallery window
// (VXAnnoContainerGalleryWnd.h); the layer
// list's selection is the container's active layer (the list makes the row
// it selects the active layer, so the two agree).
//
// Layout (RecalcLayout): the command bars first, then in what is left (R)
// the layer window at min(layer height, max(R.height - 200, 1)), the
// property window at its height (100 again when the gallery would come
// closer than 100 pixels to the bottom), the gallery below from
// min(top, R.bottom - 50) with at least 50 pixels.
//
// User-interface thread only. Error rule: every command that needs a
// container does nothing without one; a failed layer task changes nothing,
// is deleted, and delete, up and down beep; import and export answer false
// on failure, leave the annotations (import) and an existing file (export)
// as they were, and log exceptions under the source name VXAnnoContainerWnd.
#include <array>
#include <memory>
#include <vector>

#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "ui/AfxWin.h"
#include "ui/RectTracker.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"

struct SAppEvent;
class VXAnnoContainer;
class VXAnnoContainerWnd;
class VXAnnoLayer;
class VXAnnoObject;
class VXRMHotKeyManager;

// The splitter strip's tracker: up and down only, the bottom-middle handle alone.
class CTRAnno : public CRectTracker {
 public:
  static constexpr int kMinWidth = 100, kMinHeight = 50;
  CTRAnno(LPCRECT lpSrcRect, UINT nStyle);
  UINT GetHandleMask() const override;
  void AdjustRect(int nHandle, LPRECT lpRect) override;

 private:
  CRect m_rcStart;
};

class VXAnnoContainerBaseWnd : public CWnd {
 public:
  // "VXAnnoContainerBaseWndMsg": a child window's notice to the panel.
  enum ENotice : WPARAM { eNoticeSplitter = 0, eNoticeVisibility = 1, eNoticeActiveLayer = 2, eNoticeLayerList = 3 };
  // The record of the notice: the proposed window rectangle in the panel's
  // client coordinates for a splitter drag, all zero otherwise.
  struct SNotify {
    VXAnnoContainerBaseWnd* pSender;
    RECT rect;
  };
  static UINT NotifyMessage();
  static constexpr int kSplitterHeight = 6;

  VXAnnoContainerBaseWnd(VXAnnoContainerWnd* pOwner, bool bHasSplitter);
  ~VXAnnoContainerBaseWnd() override;

  // ---- the slots the panel relays (nothing here)
  virtual LRESULT OnContainerNotify(WPARAM wParam, LPARAM lParam);
  virtual void SaveSettings() {}
  virtual void ApplyColors() {}
  virtual void OnContainerChanged() {}
  virtual void OnActiveLayerChanged() {}
  virtual void OnObjectSelected(VXAnnoObject* pObject) { (void)pObject; }
  virtual void OnObjectFocused(VXAnnoObject* pObject) { (void)pObject; }
  virtual void OnObjectMoved(VXAnnoObject* pObject) { (void)pObject; }
  virtual void OnObjectResized(VXAnnoObject* pObject) { (void)pObject; }
  virtual void OnObjectRotated(VXAnnoObject* pObject) { (void)pObject; }
  virtual void OnObjectChanged(VXAnnoObject* pObject, DWORD dwFlags, void* pSender);
  virtual void OnAppEvent(const SAppEvent& event);
  // The property window's slot for the tag of an object.
  virtual void EditObjectTag(VXAnnoObject* pObject) { (void)pObject; }
  // The gallery window's reload of its user tab.
  virtual void ReloadUserGallery() {}

  VXAnnoContainerWnd* GetOwnerPanel() const { return m_pOwner; }
  bool HasSplitter() const { return m_bHasSplitter; }
  bool IsSplitterHot() const { return m_bSplitterHot; }
  // The strip in client coordinates (empty without one).
  CRect SplitterRect() const;

 protected:
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

  bool m_bHasSplitter;

 private:
  bool InSplitter(CPoint point) const;
  void SetHot(bool bHot);
  void DragSplitter(CPoint point);

  VXAnnoContainerWnd* m_pOwner;
  int m_nSplitterHeight = kSplitterHeight;
  bool m_bSplitterHot = false;
};

class VXAnnoContainerWnd : public CRKCommandBarsSiteBase {
 public:
  enum ECommand : UINT {
    eCmdEnable = 46039,       // ID_VIEWER_ANNO_ENABLE
    eCmdAddLayer = 46040,     // ID_VIEWER_ANNO_ADDLAYER
    eCmdRenameLayer = 46041,  // ID_VIEWER_ANNO_RENAMELAYER
    eCmdDeleteLayer = 46042,  // ID_VIEWER_ANNO_DELETELAYER
    eCmdUpLayer = 46043,      // ID_VIEWER_ANNO_UPLAYER
    eCmdDownLayer = 46044,    // ID_VIEWER_ANNO_DOWNLAYER
    eCmdLoad = 46045,         // ID_VIEWER_ANNO_LOAD
    eCmdSave = 46046,         // ID_VIEWER_ANNO_SAVE
  };
  enum EChild : int { eChildLayer = 0, eChildProperty = 1, eChildGallery = 2 };
  static constexpr UINT kLayerWndId = 101, kPropertyWndId = 102, kGalleryWndId = 103;
  static constexpr UINT kToolBarId = 100;
  // The panel's own control id inside the viewer's panel container.
  static constexpr UINT kPanelWndId = 101;
  static constexpr LONG kToolBarMenu = 40165;  // ID_MENU_VIEWER_ANNOTOOLBAR
  static constexpr int kDefaultLayerHeight = 80, kDefaultPropertyHeight = 100;
  static constexpr const char16_t* kKeyLayerHeight = u"viewer.ac.layer.height";
  static constexpr const char16_t* kKeyPropertyHeight = u"viewer.ac.props.height";
  static constexpr const char16_t* kKeyImportPath = u"dlg.prefs.annotemplate.lastimportpath";
  static constexpr const char16_t* kKeyExportPath = u"dlg.prefs.annotemplate.lastexportpath";

  using Children = std::array<std::unique_ptr<VXAnnoContainerBaseWnd>, 3>;

  // The layer, property and gallery windows in their slots.
  VXAnnoContainerWnd();
  // The given windows in the slots layer, property, gallery (not yet created).
  explicit VXAnnoContainerWnd(Children children);
  ~VXAnnoContainerWnd() override;

  // "CRKViewerWndContainerMsg": handed to every child, then 0.
  static UINT ContainerMessage();

  // ---- what the viewer and its annotation container call
  virtual void SetContainer(VXAnnoContainer* pContainer, const CString& strActiveLayerId);
  virtual void OnActiveLayerChanged();
  virtual void OnObjectSelected(VXAnnoObject* pObject);
  virtual void OnObjectFocused(VXAnnoObject* pObject);
  virtual void OnObjectMoved(VXAnnoObject* pObject);
  virtual void OnObjectResized(VXAnnoObject* pObject);
  virtual void OnObjectRotated(VXAnnoObject* pObject);
  virtual void OnObjectChanged(VXAnnoObject* pObject, DWORD dwFlags, void* pSender);
  virtual void OnUserObjectAdded();
  virtual void OnUserObjectRemoved();
  virtual void EditObjectTag(VXAnnoObject* pObject);
  virtual void ApplyColors();
  virtual void Enable(bool bEnabled);
  virtual void OnAppEvent(const SAppEvent& event);
  virtual void SaveSettings();

  void RecalcLayout();
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // A command goes first to each child holding the focus, then here.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  // ---- the work behind the commands, each without its dialog
  bool LayerAdd();
  bool LayerRename(const CString& strName);
  bool LayerDelete();
  bool LayerMove(bool bUp);
  // The file's annotation stream replaces the container's annotations;
  // whatever goes wrong, they are as before. Not recorded for undo.
  bool ImportLayers(const CString& strPath);
  // The chosen layers (every layer for null) written aside and moved over
  // the file only when the whole stream was made.
  bool ExportLayers(const CString& strPath, const std::vector<CString>* pLayerIds);

  VXAnnoContainer* GetContainer() const { return m_pContainer; }
  bool IsAnnoEnabled() const { return m_bEnabled; }
  int GetLayerHeight() const { return m_nLayerHeight; }
  int GetPropertyHeight() const { return m_nPropertyHeight; }
  VXAnnoContainerBaseWnd* GetChild(int nIndex) const { return m_children[size_t(nIndex)]; }
  const VXRMHotKeyManager* GetHotKeys() const { return m_pHotKeys.get(); }
  // The database may be changed (an open engine that is not read-only).
  static bool IsDatabaseWritable();

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  void OnPaint();
  LRESULT OnChildNotice(WPARAM wParam, LPARAM lParam);
  LRESULT OnViewerContainerMessage(WPARAM wParam, LPARAM lParam);
  void OnEnableCmd();
  void OnUpdateEnable(CCmdUI* pCmdUI);
  void OnLayerAdd() { LayerAdd(); }
  void OnLayerRename();
  void OnLayerDelete() { LayerDelete(); }
  void OnLayerUp() { LayerMove(true); }
  void OnLayerDown() { LayerMove(false); }
  void OnLayerLoad();
  void OnLayerSave();
  void OnUpdateWritable(CCmdUI* pCmdUI);
  void OnUpdateDeleteLayer(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  // The rectangle the command bars leave.
  CRect RemainingRect();
  void CreateToolBar();
  void CreateChildren();
  // The layer the list has selected with its place; null without one.
  VXAnnoLayer* GetSelectedLayer(size_t* pIndex) const;
  // The container's layer of the id becomes the selected one.
  void SelectLayer(const CString& strLayerId);
  // The task's result: into the task manager and the layer shown, or deleted.
  bool FinishTask(class CRKTaskAnnotations* pTask, bool bDone, const CString& strSelectId, bool bBeepOnFailure);
  void RepaintImageWnd();
  void OnSplitterNotice(const VXAnnoContainerBaseWnd::SNotify& notice);
  bool RestoreFrom(class CRKMemFile& copy);

  VXAnnoContainer* m_pContainer = nullptr;
  bool m_bEnabled = true;
  Children m_owned;
  int m_nLayerHeight = kDefaultLayerHeight;
  int m_nPropertyHeight = kDefaultPropertyHeight;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  // The same windows in relay order: layer, property, gallery.
  std::array<VXAnnoContainerBaseWnd*, 3> m_children{};
};
