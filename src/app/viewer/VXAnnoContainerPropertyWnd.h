#pragma once
// VXAnnoContainerPropertyWnd: the middle window of the annotation panel
// (VXAnnoContainerWnd.h). Its property grid (control id 100) shows the
// focused object of the active layer (or, with none focused, the active
// layer itself), and below, read-only, the persons marked on the image:
// the tags of its face regions, sorted. Every edit in the grid is one
// undoable annotations task handed to the task manager, and the panel's
// other windows hear of it through a posted WM_APP + 1 carrying the change
// flags. A face region's tag is chosen in the tag dialog; a committed tag
// can also become a keyword of the thesaurus under each persons base path
// (engine options 250 and 251), which is no undo step.
//
// Properties (CProps, object-property templates of the resource file):
// container 0 the layer (ids 0, 1), 1 every object (2 to 9), 2 a sticker
// (10 to 12), 3 a shape, callout or polygon (13 to 15), 4 their text
// block (16 to 24), 5 the persons (25). Colours: an ARGB of alpha 0 shows
// as no value and any other as its opaque colour; no value goes back as
// transparent black, any colour as opaque.
//
// What always holds:
// - The read-only states follow the database as it is at each fill; an
//   edit that reaches the window while the database is read-only changes
//   nothing, and the grid shows the stored values again.
// - An edit whose task cannot be ended leaves the object as the task found
//   it (the container is loaded back from the task's snapshot), with the
//   container's modified flag as it was; the failure is logged and no
//   undo step or change flag follows.
// - The grid is refilled only after the notification that caused it has
//   returned (posted), never under a row that is still at work.
//
// User-interface thread only. Error rule: without a container or active
// layer the grid is hidden and edits are ignored; nothing throws.
#include <memory>
#include <vector>

#include "base/VXPropertyHandler.h"
#include "src/app/preferences/VXPropertyXTPGrid.h"
#include "src/app/viewer/VXAnnoContainerWnd.h"

class CDlgAnnoTag;
class CRKTaskAnnotations;
class VXAnnoLayer;
class VXAnnoObject;
class VXAnnoContainerPropertyWnd;

// The grid's rule for the base and the persons containers: the persons
// list is never edited; a committed tag may go to the thesaurus.
class PGTPGridValidatorACP : public VXPropertyXTPGridValidator {
 public:
  PGTPGridValidatorACP(VXPropertyXTPGrid* pGrid, VXPropertyContainer* pContainer, VXAnnoContainerPropertyWnd* pWnd)
      : VXPropertyXTPGridValidator(pGrid, pContainer), m_pWnd(pWnd) {}
  bool CanEdit(VXPropertyXTPGridItem* pItem) override;
  // The persons row is drawn as read-only too.
  bool IsReadOnly(VXPropertyXTPGridItem* pItem) override;
  void OnValueChanged(VXPropertyXTPGridItem* pItem) override;

 private:
  VXAnnoContainerPropertyWnd* m_pWnd;  // not owned
};

class VXAnnoContainerPropertyWnd : public VXAnnoContainerBaseWnd {
 public:
  static constexpr UINT kGridId = 100;
  static constexpr UINT kEditedMessage = WM_APP + 1;
  // Posted to itself: the grid shows the object's stored values again.
  static constexpr UINT kRefillMessage = WM_APP + 2;
  static constexpr int kDefaultHelpHeight = 32;
  static constexpr const char16_t* kKeyHelpHeight = u"viewer.ac.layerprops.hh";
  static constexpr LONG kSettingsIndex = 1000;

  enum EProperty : int {
    ePropLayerName = 0,
    ePropLayerAlpha = 1,
    ePropLocX = 2,
    ePropLocY = 3,
    ePropScaleX = 4,
    ePropScaleY = 5,
    ePropAngle = 6,
    ePropAlpha = 7,
    ePropTag = 8,
    ePropDescription = 9,
    ePropStickerId = 10,
    ePropStickerName = 11,
    ePropStickerDesc = 12,
    ePropFrameColor = 13,
    ePropFillColor = 14,
    ePropFrameWidth = 15,
    ePropText = 16,
    ePropOutlineColor = 17,
    ePropTextColor = 18,
    ePropOutlineWidth = 19,
    ePropInnerMargin = 20,
    ePropFont = 21,
    ePropHAlign = 22,
    ePropVAlign = 23,
    ePropScaleWithText = 24,
    ePropPersons = 25,
  };
  enum EContainer : int {
    eContainerLayer = 0,
    eContainerBase = 1,
    eContainerSticker = 2,
    eContainerShape = 3,
    eContainerText = 4,
    eContainerPersons = 5,
  };
  // The change flags (WPARAM of kEditedMessage and of the panel's OnObjectChanged).
  enum EChange : DWORD {
    eChangeLocation = 1,
    eChangeScale = 2,
    eChangeAngle = 4,
    eChangeAlpha = 8,
    eChangeTag = 16,
    eChangeDescription = 32,
    eChangeFrameColor = 128,
    eChangeExpression = 128,  // the text block's expression shares the frame colour's flag
    eChangeFillColor = 256,
    eChangeFrameWidth = 512,
    eChangeTextStyle = 1024,
    eChangeLayerName = 2048,
    eChangeLayerAlpha = 4096,
  };
  // Engine event group and codes of the thesaurus that make the tag
  // dialog's suggestions stale.
  static constexpr UINT kThesaurusEventGroup = 5000;

  class CProps : public VXPropertyHandler {
   public:
    CProps();
  };

  explicit VXAnnoContainerPropertyWnd(VXAnnoContainerWnd* pOwner);
  ~VXAnnoContainerPropertyWnd() override;

  // ---- the panel's slots
  void SaveSettings() override;
  void ApplyColors() override;
  void OnContainerChanged() override { FillGrid(); }
  void OnActiveLayerChanged() override { FillGrid(); }
  void OnObjectFocused(VXAnnoObject*) override { FillGrid(); }
  void OnObjectMoved(VXAnnoObject*) override { FillGrid(); }
  void OnObjectResized(VXAnnoObject*) override { FillGrid(); }
  void OnObjectRotated(VXAnnoObject*) override { FillGrid(); }
  void OnObjectChanged(VXAnnoObject* pObject, DWORD dwFlags, void* pSender) override;
  void OnAppEvent(const SAppEvent& event) override;
  void EditObjectTag(VXAnnoObject* pObject) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  void FillGrid();
  // The tags of the face regions, sorted, joined by the metadata store's
  // separator and a blank; empty tags add nothing.
  CString GetPersonNames() const;
  static CString JoinPersonNames(std::vector<CString> tags, const CString& strSeparator);
  // The tag dialog for the tag row; true when the user chose a tag, which
  // the row then holds (not yet committed).
  bool EditTag();
  // The tag row holds the text; false without a tag row.
  bool SetTagItemText(const CString& strText);
  // The tag row's value committed as an edit of the user (the grid tells
  // this window, which sets the tag through a task).
  void CommitTagItem();
  // The delegate's callback for an in-place button (0: the tag's).
  bool OnGridButton(int nButton, VXPropertyXTPGridItem* pItem, VXPropertyGridButtonRecord* pRecord);
  // The committed tag under each persons base path of the thesaurus, when
  // engine option 250 asks for it; not an undo step.
  void AddTagToThesaurus(const CString& strTag);

  VXPropertyXTPGrid& GetGrid() { return *m_pGrid; }
  CProps& GetProps() { return m_props; }
  CDlgAnnoTag* GetTagDialog() const { return m_pTagDialog.get(); }
  // The focused object of the active layer, null for none.
  VXAnnoObject* GetFocusedObject() const;
  bool IsDatabaseReadOnly() const;

  // The colour rules between the library (ARGB) and a colour property.
  static void ColorToProperty(const Gdiplus::Color& color, VXProperty& property);
  static Gdiplus::Color ColorFromProperty(const VXProperty& property);
  // Font style bits of the text block and of the font property, both ways.
  static DWORD FontStyleToProperty(int nTextStyle);
  static int FontStyleFromProperty(DWORD dwPropertyStyle);

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  LRESULT OnGridNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnObjectEdited(WPARAM wParam, LPARAM lParam);
  LRESULT OnRefill(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  VXAnnoContainer* Container() const;
  void FillObject(VXAnnoObject& object, bool bReadOnlyDb);
  void FillLayer(VXAnnoLayer& layer);
  void ApplyReadOnly(bool bReadOnlyDb);
  void EditLayer(int nId, VXProperty& property);
  void EditObject(int nId, VXProperty& property, VXAnnoObject& object);
  // The change of the row applied to the object; the change flags, 0 when
  // nothing is to change (the task is dropped).
  DWORD ApplyChange(int nId, const VXProperty& property, VXAnnoObject& object);
  // The object back as the task found it, after a task that could not end.
  void RestoreFromTask(CRKTaskAnnotations& task, bool bWasModified);
  void NotifyLayerList();
  void RefillLater();

  std::unique_ptr<VXPropertyXTPGrid> m_pGrid;
  CProps m_props;
  std::unique_ptr<CDlgAnnoTag> m_pTagDialog;
  bool m_bRefillPosted = false;
};
