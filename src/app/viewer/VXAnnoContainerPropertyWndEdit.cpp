// VXAnnoContainerPropertyWnd: the edits of the grid as annotation tasks,
// the change notice to the panel, and the grid's validator (see
// VXAnnoContainerPropertyWnd.h).
#include <cmath>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoObject.h"
#include "annotations/VXAnnoRegion.h"
#include "annotations/VXAnnoShape.h"
#include "annotations/VXAnnoShapeBase.h"
#include "annotations/VXAnnoText.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXThesaurus.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/tasks/RKTasksAnnotations.h"
#include "src/app/tasks/RKTasksThesaurus.h"
#include "src/app/viewer/RKViewerAnnoContainer.h"
#include "src/app/viewer/VXAnnoContainerPropertyWnd.h"
#include "ui/WinUser.h"

namespace {

using EditWnd = VXAnnoContainerPropertyWnd;

// Handed to the log as the source name with each text that PropEditLog writes.
constexpr const char16_t* kPropEditSource = u"VXAnnoContainerPropertyWnd";

// The update hints of BeginUpdateObject by row.
int PropEditHint(int id) {
  // Rows edited as a pair share a hint, because ApplyChange writes location and scale as a whole:
  // ids 2 and 3 both give the move hint. The shape, text and font rows, 13 to 24, take the
  // default. Sticker rows do not get here, since EditObject returns first.
  switch (id) {
    case EditWnd::ePropLocX:
    case EditWnd::ePropLocY: return CRKTaskAnnotations::eKindObjectMove;
    case EditWnd::ePropScaleX:
    case EditWnd::ePropScaleY: return CRKTaskAnnotations::eKindObjectResize;
    case EditWnd::ePropAngle: return CRKTaskAnnotations::eKindObjectRotate;
    case EditWnd::ePropAlpha: return CRKTaskAnnotations::eKindObjectAlpha;
    case EditWnd::ePropTag: return CRKTaskAnnotations::eKindObjectTag;
    case EditWnd::ePropDescription: return CRKTaskAnnotations::eKindObjectDescription;
    default: return CRKTaskAnnotations::eKindObjectShape;
  }
}

// Without a current log the text is dropped, so callers need no test of their own.
void PropEditLog(const char16_t* text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text, line, kPropEditSource);
}

// A missing application, a missing engine and a closed one all come back as null, so the caller
// has one case to handle.
CRKEngine5* PropEditEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() ? engine : nullptr;
}

// Null for an object that is not built on VXAnnoShapeBase. ApplyChange tests the result once,
// before its text rows.
VXAnnoText* PropEditText(VXAnnoObject& object) {
  auto* base = dynamic_cast<VXAnnoShapeBase*>(&object);
  return base ? base->Text() : nullptr;
}

}  // namespace

// ---- the validator

bool PGTPGridValidatorACP::CanEdit(VXPropertyXTPGridItem* pItem) {
  // The answer is the opposite of IsReadOnly for a null row and the persons row too, so a row
  // drawn as read-only does not open for editing.
  if (!pItem || pItem->GetID() == UINT(VXAnnoContainerPropertyWnd::ePropPersons)) return false;
  return !IsReadOnly(pItem);
}

bool PGTPGridValidatorACP::IsReadOnly(VXPropertyXTPGridItem* pItem) {
  // The null test has to come before GetID. The persons row is read-only whatever its property
  // says; the other rows follow the base class.
  return !pItem || pItem->GetID() == UINT(VXAnnoContainerPropertyWnd::ePropPersons) ||
         VXPropertyXTPGridValidator::IsReadOnly(pItem);
}

void PGTPGridValidatorACP::OnValueChanged(VXPropertyXTPGridItem* pItem) {
  // Other rows of the same containers, such as the location, arrive here too and leave without
  // touching the thesaurus.
  if (!pItem || pItem->GetID() != UINT(VXAnnoContainerPropertyWnd::ePropTag) || !pItem->GetProperty() || !m_pWnd)
    return;
  m_pWnd->AddTagToThesaurus(pItem->GetProperty()->GetString());
}

void VXAnnoContainerPropertyWnd::AddTagToThesaurus(const CString& strTag) {
  CRKEngine5* engine = PropEditEngine();
  if (!engine || engine->IsReadOnly() || strTag.IsEmpty()) return;
  // An option that is missing, null or false means no keyword.
  const VXProperty* sync = engine->VXPGetProperty(CRKAnnoManager::eOptSyncKeywords);
  if (!sync || sync->IsNull() || !sync->GetBool()) return;
  if (engine->GetTextOption(CRKAnnoManager::eOptKeywordBasePaths).IsEmpty()) return;
  // The list goes in with the bare tag, and what AddBasePath leaves in it is what gets added; an
  // empty list ends the work.
  std::vector<CString> paths{strTag};
  engine->AnnoManager().AddBasePath(paths);
  if (paths.empty()) return;
  VXMetabase& metabase = engine->Metabase();
  // Language and separator are kept in locals so that the pointers from GetString stay valid
  // during AddElemFromPath.
  const CString language = metabase.LangID();
  const CString separator = metabase.PathSepChar();
  // Not handed to the task manager: the keyword is no undo step.
  CRKTaskThesaurus task;
  task.AddElemFromPath(CString(VXThesaurus::VIRTUAL_KEYWORDS), paths, separator.GetString(), language.GetString(), 0);
}

// ---- the grid's notification

LRESULT VXAnnoContainerPropertyWnd::OnGridNotify(WPARAM wParam, LPARAM lParam) {
  // The lParam is treated as a grid item below, which fits a value change, so other codes must
  // leave first.
  if (wParam != XTP_PGN_ITEMVALUE_CHANGED) return 0;
  // The cast goes to the library's item class first and from there by dynamic_cast, so a row of
  // another class gives null instead of a wrong pointer.
  auto* item = dynamic_cast<VXPropertyXTPGridItem*>(reinterpret_cast<CXTPPropertyGridItem*>(lParam));
  if (!item || item->IsCategory() || !item->GetProperty()) return 0;
  VXAnnoContainer* container = Container();
  VXAnnoLayer* layer = container ? container->GetActiveLayer() : nullptr;
  if (!layer) return 0;
  // A catalogue opened read-only after the fill: the grid may still offer
  // the row, but nothing is written.
  if (IsDatabaseReadOnly()) {
    RefillLater();
    return 0;
  }
  const int id = int(item->GetID());
  VXAnnoObject* focused = layer->GetFocusedObject();
  // With nothing focused the grid shows the layer, so just ids 0 and 1 count. With a focused
  // object those two ids reach EditObject, whose range test drops them.
  if (!focused) {
    if (id == ePropLayerName || id == ePropLayerAlpha) EditLayer(id, *item->GetProperty());
    return 0;
  }
  EditObject(id, *item->GetProperty(), *focused);
  return 0;
}

void VXAnnoContainerPropertyWnd::NotifyLayerList() {
  CWnd* parent = GetParent();
  if (!parent) return;
  // The record may live on the stack because SendMessage returns after the panel has handled it.
  // The rectangle stays zero, as the panel does not read it for this notice.
  SNotify record{this, {0, 0, 0, 0}};
  parent->SendMessage(NotifyMessage(), eNoticeLayerList, reinterpret_cast<LPARAM>(&record));
}

void VXAnnoContainerPropertyWnd::RefillLater() {
  // Several requests before the message is handled become one refill; OnRefill clears the flag.
  if (!m_hWnd || m_bRefillPosted) return;
  m_bRefillPosted = true;
  PostMessage(kRefillMessage, 0, 0);
}

LRESULT VXAnnoContainerPropertyWnd::OnRefill(WPARAM, LPARAM) {
  // Cleared before the fill, so that a request raised while filling posts a new message instead of
  // being lost.
  m_bRefillPosted = false;
  FillGrid();
  return 0;
}

// Container and active layer are used without a test: OnGridNotify has checked both, and another
// caller would have to do the same.
void VXAnnoContainerPropertyWnd::EditLayer(int nId, VXProperty& property) {
  VXAnnoContainer& container = *Container();
  VXAnnoLayer* layer = container.GetActiveLayer();
  AnnotationsTaskPtr task = MakeAnnotationsTask();
  bool done = false;
  DWORD flags = 0;
  if (nId == ePropLayerName) {
    CString name = property.GetString();
    // " Sky " is stored as "Sky". A name of blanks alone is refused, and the posted refill brings
    // the stored name back.
    name.Trim();
    if (name.IsEmpty()) {
      RefillLater();
      return;
    }
    done = task->RenameLayer(container.FileOid(), &container, layer, name);
    flags = eChangeLayerName;
  } else {
    // The row holds percent and the layer a fraction: 50 becomes 0.5.
    done = task->SetLayerAlpha(container.FileOid(), &container, layer, float(property.GetInt()) / 100.0f);
    flags = eChangeLayerAlpha;
  }
  // A task that failed is neither handed over nor announced.
  if (!done) return;
  HandAnnotationsTask(task);
  PostMessage(kEditedMessage, flags, 0);
  // OnObjectEdited passes flags on only when an object is focused, so the layer window learns of a
  // layer edit through this notice.
  NotifyLayerList();
}

void VXAnnoContainerPropertyWnd::EditObject(int nId, VXProperty& property, VXAnnoObject& object) {
  if (nId >= ePropStickerId && nId <= ePropStickerDesc) return;
  // Together with the line above this lets ids 2 to 9 and 13 to 24 through; the layer rows (0, 1)
  // and the persons (25) stop here.
  if (nId < ePropLocX || nId > ePropScaleWithText) return;
  VXAnnoContainer& container = *Container();
  AnnotationsTaskPtr task = MakeAnnotationsTask();
  // Must come before ApplyChange, since a failed edit is undone from the state the task holds. If
  // it fails, the object is still untouched and there is nothing to restore.
  if (!task->BeginUpdateObject(container.FileOid(), &object, PropEditHint(nId))) return;
  // Read before SetModified below overwrites it; RestoreFromTask needs the old value.
  const bool wasModified = container.Modified();
  const DWORD flags = ApplyChange(nId, property, object);
  // This way out drops the task without restoring, so ApplyChange may return 0 only while it has
  // not yet changed the object.
  if (flags == 0) {
    // Nothing to change (an alignment without a choice): no undo step.
    RefillLater();
    return;
  }
  container.SetModified(true);
  if (!task->EndUpdateObject(&container, false, this)) {
    PropEditLog(u"The annotation change could not be recorded; the object is as it was.", __LINE__);
    RestoreFromTask(*task, wasModified);
    return;
  }
  HandAnnotationsTask(task);
  // Posted, so OnObjectEdited, which may refill the grid, runs after this notification has
  // returned.
  PostMessage(kEditedMessage, flags, 0);
}

// Shape, region and text block are looked up once. A row the object's type does not carry returns
// 0 before any setter is called, which EditObject relies on.
DWORD VXAnnoContainerPropertyWnd::ApplyChange(int nId, const VXProperty& property, VXAnnoObject& object) {
  VXAnnoText* text = PropEditText(object);
  auto* shape = dynamic_cast<VXAnnoShape*>(&object);
  auto* region = dynamic_cast<VXAnnoRegion*>(&object);
  switch (nId) {
    case ePropLocX:
    case ePropLocY: {
      // Location is read, changed in one coordinate and written back whole: from (10, 20), a new X
      // of 15 gives (15, 20).
      Gdiplus::PointF location = object.GetLocation();
      (nId == ePropLocX ? location.X : location.Y) = float(property.GetReal());
      object.SetLocation(location);
      return eChangeLocation;
    }
    case ePropScaleX:
    case ePropScaleY: {
      Gdiplus::SizeF scale = object.GetScale();
      const float value = float(property.GetReal());
      // Such an object has one factor for both directions: at (1, 1), a new X of 2 gives (2, 2).
      // The other row is updated by hand, because a scale change does not refill this grid.
      if (object.GetFeatures() & VXAnnoObject::featureKeepAspect) {
        scale = Gdiplus::SizeF(value, value);
        const int other = nId == ePropScaleX ? ePropScaleY : ePropScaleX;
        if (VXProperty* shown = m_props.VXPGetProperty(other)) shown->SetReal(value);
        if (VXPropertyXTPGridItem* row = m_pGrid->FindItemByID(other)) m_pGrid->UpdateItemValue(row);
      } else {
        (nId == ePropScaleX ? scale.Width : scale.Height) = value;
      }
      object.SetScale(scale);
      return eChangeScale;
    }
    case ePropAngle:
      // The grid keeps the row read-only, but a row may come from elsewhere.
      if (!(object.GetFeatures() & VXAnnoObject::featureRotate)) return 0;
      object.SetAngle(float(property.GetReal()));
      return eChangeAngle;
    // Percent to fraction, as for the layer: 80 becomes 0.8.
    case ePropAlpha: object.SetAlpha(float(property.GetInt()) / 100.0f); return eChangeAlpha;
    case ePropTag: object.SetTag(property.GetString()); return eChangeTag;
    case ePropDescription: object.SetDescription(property.GetString()); return eChangeDescription;
    case ePropFrameColor:
      if (shape) shape->SetFrameColor(ColorFromProperty(property));
      else if (region) region->SetFrameColor(ColorFromProperty(property));
      else return 0;
      return eChangeFrameColor;
    case ePropFillColor:
      if (shape) shape->SetFillColor(ColorFromProperty(property));
      else if (region) region->SetFillColor(ColorFromProperty(property));
      else return 0;
      return eChangeFillColor;
    case ePropFrameWidth: {
      const float width = float(property.GetInt());
      if (shape) shape->SetFrameWidth(width);
      else if (region) region->SetFrameWidth(width);
      else return 0;
      return eChangeFrameWidth;
    }
    default: break;
  }
  // The rows from here on belong to the text block; an object without one changes nothing.
  if (!text) return 0;
  switch (nId) {
    // The text returns its own flag at once, while the rows below leave the switch and share
    // eChangeTextStyle.
    case ePropText: text->SetExpression(property.GetString()); return eChangeExpression;
    case ePropOutlineColor: text->SetOutlineColor(ColorFromProperty(property)); break;
    case ePropTextColor: text->SetFillColor(ColorFromProperty(property)); break;
    case ePropOutlineWidth: text->SetOutlineWidth(float(property.GetInt())); break;
    case ePropInnerMargin: {
      Gdiplus::RectF margin;
      property.GetRectF(margin);
      text->SetInnerMargin(margin);
      break;
    }
    case ePropFont: {
      // One row carries face, size and style, so all three are written even if the user changed
      // just one; the style bits are translated on the way.
      const VXPropertySchema::SFontDef& font = property.GetFont();
      text->SetFontFace(font.FaceName);
      text->SetFontSize(float(font.Size));
      text->SetFontStyle(FontStyleFromProperty(font.Style));
      break;
    }
    case ePropHAlign:
    case ePropVAlign: {
      VXPropertySchema::SStringChoiceItem choice;
      // Without a selected choice the text block is left as it is and the edit is dropped.
      if (!property.GetSelectedStringChoice(choice)) return 0;
      // The choice's data is the GDI+ alignment number itself, so 1 means centred.
      const auto alignment = static_cast<Gdiplus::StringAlignment>(choice.Data);
      if (nId == ePropHAlign)
        text->SetHorzAlignment(alignment);
      else
        text->SetVertAlignment(alignment);
      break;
    }
    case ePropScaleWithText:
      // This switch lies on the shape base, not on the text block. The cast succeeds here, because
      // the text block was reached through the same base.
      if (auto* base = dynamic_cast<VXAnnoShapeBase*>(&object)) base->SetScaleText(property.GetBool());
      break;
    default: return 0;
  }
  return eChangeTextStyle;
}

// The container comes back from the snapshot the task took before the
// change, with its active layer and focus; the grid follows once the
// notification has returned.
void VXAnnoContainerPropertyWnd::RestoreFromTask(CRKTaskAnnotations& task, bool bWasModified) {
  VXAnnoContainer* container = Container();
  if (!container) return;
  VXAnnoLayer* active = container->GetActiveLayer();
  // Loading may replace layers and objects, so the identifiers are noted now and the old pointers
  // are not used after it. With no focus the id is -1.
  const CString activeId = active ? active->ID() : CString();
  VXAnnoObject* focused = active ? active->GetFocusedObject() : nullptr;
  const int focusedId = focused ? focused->ID() : -1;
  // A viewer container loads itself from the task; another container reads the snapshot, which
  // must exist and not be empty.
  if (auto* viewer = dynamic_cast<CRKViewerAnnoContainer*>(container)) {
    viewer->LoadFromTask(task);
  } else if (CRKMemFile* snapshot = task.GetSnapshot(); snapshot && snapshot->GetFileSize() > 0) {
    // Load reads from the current position, so the snapshot is set back to its start first.
    snapshot->Rewind();
    container->Load(snapshot);
  }
  // Set after loading, so that the earlier value stands whatever the load did to the flag.
  container->SetModified(bWasModified);
  // The layer is looked up by its identifier and made active before its object gets the focus. If
  // it is not found, neither is set.
  if (VXAnnoLayer* layer = container->GetLayer(activeId)) {
    container->SetActiveLayer(layer);
    for (VXAnnoObject* object : layer->Objects())
      if (object->ID() == focusedId) layer->FocusObject(object);
  }
  if (CWnd* image = container->Wnd(); image && image->GetSafeHwnd()) image->Invalidate(FALSE);
  RefillLater();
}

// ---- the notice to the panel

LRESULT VXAnnoContainerPropertyWnd::OnObjectEdited(WPARAM wParam, LPARAM) {
  // The message was posted, so container, layer and focus are fetched anew; without a layer the
  // notice is dropped.
  VXAnnoContainer* container = Container();
  VXAnnoLayer* layer = container ? container->GetActiveLayer() : nullptr;
  if (!layer) return 0;
  // After a layer edit nothing is focused, so this relay is skipped, but the repaints below still
  // happen.
  if (VXAnnoObject* focused = layer->GetFocusedObject(); focused && GetOwnerPanel())
    GetOwnerPanel()->OnObjectChanged(focused, DWORD(wParam), this);
  // The window hears nothing of its own change, but a new tag changes the persons row.
  if (wParam & eChangeTag) FillGrid();
  if (GetOwnerPanel() && GetOwnerPanel()->m_hWnd) GetOwnerPanel()->Invalidate(FALSE);
  if (CWnd* image = container->Wnd(); image && image->GetSafeHwnd()) image->Invalidate(FALSE);
  return 0;
}
