#pragma once
// VXAnnoContainerGalleryWnd: the lowest window of the annotation panel
// (VXAnnoContainerWnd.h), where marks get onto the image. Its system tab
// lists the shapes and stickers of the annotation catalogue, its user tab
// the objects the user stored from the image window. Choosing an entry
// puts a new object of its kind into the active layer of the shown image
// as one undoable annotations task; a face region goes to the persons
// layer (made within the same task when missing, so one undo takes both
// back), and the user may let the program find the faces instead.
//
// Gallery items (VXImageSelectorWnd::SImage): m_nID is the class id,
// m_strName the shape, sticker or stored object's kind name, m_strText the
// user object's id (empty on the system tab), m_strToolTip its text.
//
// The user tab's context menu keeps the id of the object under the click:
// a reload in between (a new object stored from the image window) numbers
// the cells anew, and the remove command still deletes the object the
// user clicked, or beeps when it is gone.
//
// User-interface thread only. Error rule: catalogue entries whose picture
// does not load, shapes of no known kind and user objects that do not load
// are left out silently; a failed insertion leaves the image as it was and
// deletes its task; operations answer false when they changed nothing.
#include <memory>

#include "annotations/VXAnnoRessourceManager.h"
#include "src/app/panes/VXImageSelectorWnd.h"
#include "src/app/viewer/VXAnnoContainerWnd.h"
#include "ui/XTPTabControl.h"
#include "win32/OleDateTime.h"

class CRKTaskAnnotations;
class VXPIP;

class VXAnnoContainerGalleryWnd : public VXAnnoContainerBaseWnd {
 public:
  static constexpr UINT kTabId = 100, kSystemSelectorId = 101, kUserSelectorId = 102;
  enum ETab : int { eTabSystem = 0, eTabUser = 1 };
  static constexpr int kCellSize = 32;
  // The background of a thumbnail and of the window.
  static constexpr COLORREF kThumbBack = COLORREF(0x202020), kWindowBack = COLORREF(0x323232);
  static constexpr UINT kCmdRemoveFromGallery = 46052;  // ID_VIEWER_ANNO_OBJ_REMOVEFROMGALLERY
  static constexpr LONG kMenuGallery = 40166;           // ID_MENU_VIEWER_ANNOGALLERY
  // A new object is scaled up to a fifth of the image's smaller side.
  static constexpr double kFitShare = 5.0;
  // The styled rectangle of the catalogue (ApplyShapeStyle applies its entry).
  static constexpr const char16_t* kStyledRectangleId = u"0C71BA58-CDC9-41DE-9712-997491B26383";
  static constexpr const char16_t* kFaceInfoKey = u"viewer.anno.face.info";
  // The user tab's time before any load: every later time stamp is newer.
  static COleDateTime StaleTime();

  // Where a picture of w x h goes in its cell: its size, never larger than
  // the picture, and its offset, centred.
  struct SFit {
    int x, y, cx, cy;
  };
  static SFit FitThumbnail(int nWidth, int nHeight);

  // The selector of one tab, with the cell under its last context click.
  class CISW : public VXImageSelectorWnd {
   public:
    explicit CISW(VXAnnoContainerGalleryWnd* pGallery);
    int GetContextIndex() const { return m_nContextIndex; }
    const CString& GetContextKey() const { return m_strContextKey; }

   protected:
    // An item without picture gets a plain cell.
    void LoadImage(SImage* pItem) override;
    void OnContextMenu(CWnd* pWnd, CPoint point);
    DECLARE_MESSAGE_MAP()

   private:
    VXAnnoContainerGalleryWnd* m_pGallery;
    int m_nContextIndex = -1;
    CString m_strContextKey;
  };

  class CGalleryTab : public CXTPTabControl {
   public:
    explicit CGalleryTab(VXAnnoContainerGalleryWnd* pGallery) : m_pGallery(pGallery) {}

   protected:
    // Leaving the system tab loads a user tab that is older than the objects.
    void OnSelChanging(tagNMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

   private:
    VXAnnoContainerGalleryWnd* m_pGallery;
  };

  explicit VXAnnoContainerGalleryWnd(VXAnnoContainerWnd* pOwner);
  ~VXAnnoContainerGalleryWnd() override;

  void ApplyColors() override;
  void OnAppEvent(const SAppEvent& event) override;
  void ReloadUserGallery() override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  void LoadSystemGallery();
  void LoadUserGallery();
  // The chosen item of the current tab into the active layer; true when
  // an undo step was made.
  bool InsertGalleryItem();
  // The user object of the last context click deleted after the user said yes.
  void OnRemoveFromGallery();

  // A catalogue picture as a 32 x 32 cell; false when it does not load.
  static bool MakeThumbnail(const CString& strPath, VXPIP& thumbnail);
  // The object grown to a fifth of the image's smaller side; larger ones stay.
  static void FitToImage(VXAnnoObject* pObject);
  static void ApplyShapeStyle(VXAnnoObject* pObject, const VXAnnoRessourceManager::SShape& style);

  CISW& GetSystemSelector() { return *m_pSystem; }
  CISW& GetUserSelector() { return *m_pUser; }
  CGalleryTab& GetTab() { return m_tab; }
  int GetCurrentTab() const;
  const COleDateTime& GetUserGalleryTime() const { return m_userGalleryTime; }
  // The yes to face detection is kept for the rest of the run; a test starts afresh.
  static void ForgetDetectFacesAnswerForTesting() { DetectFacesAnswered() = false; }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  LRESULT OnSelectorNotify(WPARAM wParam, LPARAM lParam);
  void OnUpdateRemoveFromGallery(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  friend class CISW;
  bool CreateTabs();
  bool InsertSystemItem(const VXImageSelectorWnd::SImage& item);
  bool InsertUserItem(const VXImageSelectorWnd::SImage& item);
  // Each kind's task operation and what follows it; the new object, or null.
  VXAnnoObject* AddShape(CRKTaskAnnotations& task, VXAnnoLayer& layer, const CString& name, VXAnnoObject* pFocused);
  VXAnnoObject* AddStyledObject(CRKTaskAnnotations& task, VXAnnoLayer& layer, int nClass, const CString& name,
                                VXAnnoObject* pFocused);
  VXAnnoObject* AddFaceRegion(CRKTaskAnnotations& task, VXAnnoLayer& active, VXAnnoObject* pFocused);
  VXAnnoLayer* FaceLayer(CRKTaskAnnotations& task, VXAnnoLayer& active, VXAnnoLayer*& pMadeLayer);
  bool AskDetectFaces();
  static bool& DetectFacesAnswered();
  // The task to the task manager, the object selected and focused.
  void FinishInsertion(CRKTaskAnnotations* pTask, VXAnnoLayer& layer, VXAnnoObject* pObject);
  void AppendUserItem(VXAnnoLayer& layer, const VXAnnoRessourceManager::SUserObject& record);

  std::unique_ptr<CISW> m_pSystem;
  std::unique_ptr<CISW> m_pUser;
  CGalleryTab m_tab;
  COleDateTime m_userGalleryTime;
};
