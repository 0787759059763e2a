// VXAnnoContainerGalleryWnd: putting the chosen gallery item into the
// active layer as one annotations task, the face region with its persons
// layer and detection, and the sizing and styling of new objects (the tabs
// and their loading are in VXAnnoContainerGalleryWnd.cpp).
#include <algorithm>
#include <vector>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoPolygon.h"
#include "annotations/VXAnnoRegion.h"
#include "annotations/VXAnnoShape.h"
#include "annotations/VXAnnoText.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/RKAnnoManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/viewer/RKViewerAnnoContainer.h"
#include "src/app/viewer/VXAnnoContainerGalleryWnd.h"
#include "ui/Mouse.h"

namespace {

// The capabilities of a styled rectangle (moved, resized, rotated) and of a callout (moved, resized).
constexpr DWORD kGalleryStyledRectangleFeatures =
    VXAnnoObject::featureBasic | VXAnnoObject::featureResize | VXAnnoObject::featureRotate;
constexpr DWORD kGalleryCalloutFeatures = VXAnnoObject::featureBasic | VXAnnoObject::featureResize;
// What a style leaves unset.
constexpr Gdiplus::ARGB kGalleryNoFill = 0x00FFFFFF, kGalleryNoFrame = 0x00000000, kGalleryBlack = 0xFF000000;

// The cast gives null when the application object is of another class. FaceLayer and AddFaceRegion
// both test for that and then go on without the engine or the main frame.
COrvidaApp* GalleryInsertApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// AddFaceRegion asks this of the target layer before it offers detection: a layer that already
// holds a face gets one more region without the question. An empty layer answers false.
bool GalleryLayerHasFace(const VXAnnoLayer& layer) {
  return std::any_of(layer.Objects().begin(), layer.Objects().end(),
                     [](const VXAnnoObject* object) { return CRKViewerAnnoContainer::IsFaceRegion(object); });
}

// Without a resource manager no dialog appears and the answer is IDCANCEL. AskDetectFaces compares
// with IDYES, so that case counts as a no and detection does not start.
int GalleryAsk(const char16_t* id, CWnd* parent, UINT buttons, CRKTaskDialogParams* params = nullptr) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->ShowTaskDialog(id, parent, buttons, params) : IDCANCEL;
}

}  // namespace

// These checks are the precondition of InsertSystemItem and InsertUserItem, which dereference the
// owner panel, its container and the active layer without testing them again. A new caller of
// either has to make the same checks first.
bool VXAnnoContainerGalleryWnd::InsertGalleryItem() {
  VXAnnoContainer* container = GetOwnerPanel() ? GetOwnerPanel()->GetContainer() : nullptr;
  if (!container || !container->GetActiveLayer()) return false;
  CISW& selector = GetCurrentTab() == eTabUser ? *m_pUser : *m_pSystem;
  const VXImageSelectorWnd::SImage* item = selector.GetSelectedItem();
  if (!item) return false;
  return GetCurrentTab() == eTabUser ? InsertUserItem(*item) : InsertSystemItem(*item);
}

bool VXAnnoContainerGalleryWnd::InsertSystemItem(const VXImageSelectorWnd::SImage& item) {
  VXAnnoContainer& container = *GetOwnerPanel()->GetContainer();
  VXAnnoLayer& active = *container.GetActiveLayer();
  AnnotationsTaskPtr task = MakeAnnotationsTask();
  VXAnnoObject* focused = active.GetFocusedObject();
  // Starts null and is tested after the switch in place of the operations' return values, so an
  // unknown class id ends as a failure too. The early return then lets the smart pointer delete
  // the task.
  VXAnnoObject* made = nullptr;
  switch (item.m_nID) {
    case VXAnnoObject::classShape: made = AddShape(*task, active, item.m_strName, focused); break;
    case VXAnnoObject::classSticker:
      if (task->AddObject(container.FileOid(), &active, item.m_nID, item.m_strName, made, focused)) FitToImage(made);
      break;
    case VXAnnoObject::classCallout:
      made = AddStyledObject(*task, active, item.m_nID, item.m_strName, focused);
      break;
    case VXAnnoObject::classPolygon:
      if (task->AddObject(container.FileOid(), &active, item.m_nID, item.m_strName, made, focused))
        active.OnBeginEditPolygon(dynamic_cast<VXAnnoPolygon*>(made));
      break;
    case VXAnnoObject::classRegion:
      if (item.m_strName.CompareNoCase(CRKTaskAnnotations::kFaceShapeId) == 0)
        made = AddFaceRegion(*task, active, focused);
      else
        task->AddRegion(container.FileOid(), &active, item.m_strName, made, focused);
      break;
    default: break;
  }
  if (!made) return false;
  // The object's own layer is passed, not the active one, because a face region may have gone to
  // the persons layer and must be selected there. release() gives up ownership, which
  // FinishInsertion takes over at once.
  FinishInsertion(task.release(), *made->Layer(), made);
  return true;
}

bool VXAnnoContainerGalleryWnd::InsertUserItem(const VXImageSelectorWnd::SImage& item) {
  VXAnnoContainer& container = *GetOwnerPanel()->GetContainer();
  VXAnnoLayer& active = *container.GetActiveLayer();
  VXAnnoRessourceManager& catalogue = VXAnnoRessourceManager::Instance();
  VXAnnoRessourceManager::SUserObject record;
  VXAnnoObject* object = nullptr;
  // The id is looked up anew, so an object that has left the catalogue since the tab was filled
  // ends here, before anything is loaded or a task is made.
  if (!catalogue.GetUserObject(item.m_strText, record)) return false;
  if (!catalogue.LoadUserObject(record.FileName, &active, object)) {
    delete object;
    return false;
  }
  // Out of the list again: the task adds it after its snapshot, so undo takes it back.
  active.DetachObject(object);
  // A tag stored with the object wins; the record's name fills in just for an empty one.
  if (object->GetTag().IsEmpty()) object->SetTag(record.Name);
  AnnotationsTaskPtr task = MakeAnnotationsTask();
  // Until the task has accepted the object, this method owns it. On failure it is detached before
  // the delete, so that the layer cannot keep a pointer to a deleted object.
  if (!task->AddObject(container.FileOid(), object, active.GetFocusedObject())) {
    active.DetachObject(object);
    delete object;
    return false;
  }
  FinishInsertion(task.release(), active, object);
  return true;
}

VXAnnoObject* VXAnnoContainerGalleryWnd::AddShape(CRKTaskAnnotations& task, VXAnnoLayer& layer, const CString& name,
                                                  VXAnnoObject* pFocused) {
  VXAnnoObject* made = nullptr;
  if (!task.AddShape(layer.Container()->FileOid(), &layer, name, made, pFocused) || !made) return nullptr;
  VXAnnoRessourceManager::SShape style;
  if (name.CompareNoCase(kStyledRectangleId) == 0 && VXAnnoRessourceManager::Instance().GetShape(name, style)) {
    // The order matters: ApplyShapeStyle sets the scale outright and reduces the features to the
    // basic ones. The wider features therefore follow it, and FitToImage comes last to enlarge the
    // styled scale.
    ApplyShapeStyle(made, style);
    made->SetFeatures(kGalleryStyledRectangleFeatures);
  }
  FitToImage(made);
  return made;
}

VXAnnoObject* VXAnnoContainerGalleryWnd::AddStyledObject(CRKTaskAnnotations& task, VXAnnoLayer& layer, int nClass,
                                                         const CString& name, VXAnnoObject* pFocused) {
  VXAnnoObject* made = nullptr;
  if (!task.AddObject(layer.Container()->FileOid(), &layer, nClass, name, made, pFocused) || !made) return nullptr;
  VXAnnoRessourceManager::SShape style;
  // A callout without a catalogue entry is still returned as a success, with the size and features
  // the task gave it.
  if (VXAnnoRessourceManager::Instance().GetShape(name, style)) {
    ApplyShapeStyle(made, style);
    made->SetFeatures(kGalleryCalloutFeatures);
    FitToImage(made);
  }
  return made;
}

// ---- the face region

// The layer of the engine's face-layer name, made within the task when the
// container has none; the active layer when the name is empty.
VXAnnoLayer* VXAnnoContainerGalleryWnd::FaceLayer(CRKTaskAnnotations& task, VXAnnoLayer& active,
                                                  VXAnnoLayer*& pMadeLayer) {
  // The out parameter tells the caller whether the layer is new. It stays null for a layer found
  // by name and for the active layer, so AddFaceRegion cannot remove a layer that was there
  // before.
  pMadeLayer = nullptr;
  COrvidaApp* app = GalleryInsertApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  const CString name = engine ? engine->GetTextOption(CRKAnnoManager::eOptRegionLayer) : CString();
  VXAnnoContainer& container = *active.Container();
  if (name.IsEmpty()) return &active;
  if (VXAnnoLayer* persons = container.GetLayerByName(name)) return persons;
  if (task.AddNamedLayer(container.FileOid(), &container, name, &active, pMadeLayer) && pMadeLayer) return pMadeLayer;
  return &active;
}

bool VXAnnoContainerGalleryWnd::AskDetectFaces() {
  if (DetectFacesAnswered()) return true;
  // A no is asked again next time; a yes holds for the rest of the run.
  DetectFacesAnswered() = GalleryAsk(u"VXR_MSG_VIEWER_ANNO_DETECTFACES", this,
                                     CRKResManager::kButtonYes | CRKResManager::kButtonNo) == IDYES;
  return DetectFacesAnswered();
}

// Picks the layer first, then shows the hint, then tries detection, and falls back to a plain face
// region. The layer comes first because the question about detection depends on the faces it
// already holds.
VXAnnoObject* VXAnnoContainerGalleryWnd::AddFaceRegion(CRKTaskAnnotations& task, VXAnnoLayer& active,
                                                       VXAnnoObject* pFocused) {
  VXAnnoContainer& container = *active.Container();
  VXAnnoLayer* made = nullptr;
  VXAnnoLayer* target = FaceLayer(task, active, made);
  COrvidaApp* app = GalleryInsertApp();
  if (CMainFrame* frame = app ? app->GetMainFrame() : nullptr; frame && frame->IsInfoPopupEnabled(kFaceInfoKey)) {
    CRKTaskDialogParams params;
    params.m_dwFlags = CRKTaskDialogParams::kVerification;
    GalleryAsk(u"VXR_MSG_VIEWER_ANNO_ADDSIMPLEFACE", this, CRKResManager::kButtonOK, &params);
    if (params.m_nVerificationState == 1) frame->DisableInfoPopup(kFaceInfoKey);
  }
  VXAnnoObject* face = nullptr;
  if (!GalleryLayerHasFace(*target) && AskDetectFaces()) {
    std::vector<VXAnnoRegion*> found;
    bool detected = false;
    {
      // The inner block ends the wait cursor before the message about a missing result can open.
      CWaitCursor wait;
      // Both tests are needed: the call can succeed with an empty list, and front() on an empty
      // vector is undefined. With several faces found, the first is returned and so becomes the
      // selected one.
      detected = task.AddRegionDetectFaces(container.FileOid(), target, &found) && !found.empty();
    }
    if (detected)
      face = found.front();
    else
      GalleryAsk(u"VXR_MSG_VIEWER_ANNO_DETECTFACES_NORESULT", this, CRKResManager::kButtonOK);
  }
  // Reached without a face when the layer already had one, when the user declined, or when
  // detection gave nothing. In each case the user still gets one region to place by hand.
  if (!face) task.AddRegion(container.FileOid(), target, CRKTaskAnnotations::kFaceShapeId, face, pFocused);
  // A failed insertion leaves no layer behind either.
  if (!face && made) container.RemoveLayer(made);
  // The panel hears of the new layer only once a face is in it; after a failure the layer is
  // already gone and no notice is sent.
  if (face && made) {
    VXAnnoContainerBaseWnd::SNotify record{this, {0, 0, 0, 0}};
    if (CWnd* parent = GetParent()) parent->SendMessage(NotifyMessage(), eNoticeLayerList, reinterpret_cast<LPARAM>(&record));
  }
  return face;
}

// ---- after the task

void VXAnnoContainerGalleryWnd::FinishInsertion(CRKTaskAnnotations* pTask, VXAnnoLayer& layer, VXAnnoObject* pObject) {
  // Takes the raw pointer back into a smart pointer before anything else runs, so the task has an
  // owner throughout. It is handed on before the object is selected and the image window gets the
  // focus.
  AnnotationsTaskPtr task(pTask);
  HandAnnotationsTask(task);
  layer.SelectObject(pObject, true);
  layer.FocusObject(pObject);
  VXAnnoContainer* container = layer.Container();
  if (CWnd* image = container ? container->Wnd() : nullptr; image && image->GetSafeHwnd()) image->SetFocus();
}

// Example: for an image of 4000 x 3000 the target is 3000 / 5 = 600. An object of 200 x 100 has
// the longer side 200, so its scale is multiplied by 3 in both directions and its proportions
// stay. One of 800 x 100 is left alone.
void VXAnnoContainerGalleryWnd::FitToImage(VXAnnoObject* pObject) {
  VXAnnoContainer* container = pObject && pObject->Layer() ? pObject->Layer()->Container() : nullptr;
  if (!container) return;
  const Gdiplus::SizeF image = container->Properties().ImageSize;
  const double target = std::min(image.Width, image.Height) / std::max(kFitShare, 0.0001);
  const Gdiplus::RectF bounds = pObject->GetBoundingRect();
  // The lower bound of 1 keeps the division below from meeting a zero for an object without
  // extent.
  const double side = std::max(1.0, double(std::max(bounds.Width, bounds.Height)));
  if (target <= side) return;
  const Gdiplus::SizeF scale = pObject->GetScale();
  const double factor = target / side;
  pObject->SetScale(Gdiplus::SizeF(float(scale.Width * factor), float(scale.Height * factor)));
}

void VXAnnoContainerGalleryWnd::ApplyShapeStyle(VXAnnoObject* pObject, const VXAnnoRessourceManager::SShape& style) {
  using Flags = VXAnnoRessourceManager;
  // A style value counts when its flag bit is set; otherwise the default applies. A missing fill
  // colour, for instance, becomes a colour with alpha 0, which is transparent, while missing text
  // colours become opaque black.
  const auto given = [&style](DWORD bit) { return (style.StyleFlags & bit) != 0; };
  pObject->SetScale(Gdiplus::SizeF(style.BaseScale.X, style.BaseScale.Y));
  if (auto* shape = dynamic_cast<VXAnnoShape*>(pObject)) {
    shape->SetFillColor(Gdiplus::Color(given(Flags::styleFillColor) ? style.FillColor : kGalleryNoFill));
    shape->SetFrameColor(Gdiplus::Color(given(Flags::styleFrameColor) ? style.FrameColor : kGalleryNoFrame));
    shape->SetFrameWidth(given(Flags::styleFrameWidth) ? style.FrameWidth : 1.0f);
  }
  // Callers that want resizing or rotation must set their features after this call, as AddShape
  // and AddStyledObject do.
  pObject->SetFeatures(VXAnnoObject::featureBasic);
  auto* base = dynamic_cast<VXAnnoShapeBase*>(pObject);
  VXAnnoText* text = base ? base->Text() : nullptr;
  if (!text) return;
  text->SetFillColor(Gdiplus::Color(given(Flags::styleTextFillColor) ? style.TextFillColor : kGalleryBlack));
  text->SetOutlineColor(Gdiplus::Color(given(Flags::styleTextOutlineColor) ? style.TextOutlineColor : kGalleryBlack));
  text->SetOutlineWidth(given(Flags::styleTextOutlineWidth) ? style.TextOutlineWidth : 1.0f);
  // Size, face and initial text have no flag test here: they are taken from the style as they
  // stand.
  text->SetFontSize(float(style.FontSize));
  text->SetFontFace(style.FontFace);
  text->SetExpression(style.InitText);
}
