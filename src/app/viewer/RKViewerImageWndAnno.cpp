// CRKViewerImageWnd: editing the annotations of the shown file. Loading the
// container when the image is ready, the annotation commands (each change
// one undo step through an annotations task) and the two private clipboard
// formats: 523 the selected objects, 524 the focused object's style. Both
// are read back from a desktop clipboard any program can write: the block
// is read whole before anything is pasted, every count is held to the bytes
// left, and a block that does not read back pastes nothing and beeps.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoRessourceManager.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/dialogs/DlgAnnoSaveToGallery.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/viewer/RKViewerAnnoContainer.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "src/app/viewer/RKViewerTagEditor.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "src/app/viewer/VXAnnoContainerWnd.h"
#include "ui/Clipboard.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "ui/WindowPartsTesting.h"
#include "win32/TextConv.h"

namespace {

constexpr const char16_t* kImageAnnoSource = u"RKViewerImageWnd";
// The clipboard streams grow in steps of this many bytes.
constexpr UINT kImageAnnoStreamStep = 4096;
// The least an object takes in a block: its class id and an empty type text.
constexpr UINT kImageAnnoLeastObjectBytes = 8;

COrvidaApp* ImageAnnoApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CRKEngine5* ImageAnnoEngine() {
  COrvidaApp* app = ImageAnnoApp();
  return app ? app->GetEngine() : nullptr;
}

VXClipboardManager* ImageAnnoClipboard() {
  COrvidaApp* app = ImageAnnoApp();
  return app ? app->GetClipboardManager() : nullptr;
}

void ImageAnnoLogException(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kImageAnnoSource);
}

// The kinds whose style can be copied and that the gallery keeps.
bool ImageAnnoHasStyle(VXAnnoObject::EClassID id) {
  return id == VXAnnoObject::classSticker || id == VXAnnoObject::classShape || id == VXAnnoObject::classCallout ||
         id == VXAnnoObject::classRegion;
}

// A block of 523 or 524 as read: the objects are made for the layer but not
// yet in it, and go with the block unless taken.
struct ImageAnnoBlock {
  CString layerId;
  UINT fileId = 0;
  std::vector<std::unique_ptr<VXAnnoObject>> objects;
};

// The whole block, or false with nothing made: a count beyond the bytes
// left, a text or record that ends early, a record its object refuses.
// An object of a class this program does not make ends the block there:
// its record cannot be stepped over.
bool ImageAnnoReadBlock(CRKFile& stream, VXAnnoLayer* layer, ImageAnnoBlock& block) {
  try {
    stream >> block.layerId >> block.fileId;
    const DWORD count = stream.ReadCount(kImageAnnoLeastObjectBytes);
    for (DWORD i = 0; i < count; ++i) {
      int classId = 0;
      CString classData;
      stream >> classId >> classData;
      std::unique_ptr<VXAnnoObject> object(
          VXAnnoContainer::CreateInstance(layer, VXAnnoObject::EClassID(classId), classData));
      if (!object) break;
      if (!object->Load(&stream)) {
        block.objects.clear();
        return false;
      }
      block.objects.push_back(std::move(object));
    }
    return true;
  } catch (...) {
    block.objects.clear();
    return false;
  }
}

// The paste's task begun over the container and the block of the format
// read whole for its active layer; false when there is nothing to paste
// (a damaged block beeps).
bool ImageAnnoBeginPaste(VXAnnoContainer& container, UINT format, int kind, AnnotationsTaskPtr& task,
                         ImageAnnoBlock& block) {
  VXClipboardManager* clipboard = ImageAnnoClipboard();
  if (!clipboard || !container.GetActiveLayer()) return false;
  task = MakeAnnotationsTask();
  if (!task->BeginUpdate(&container, kind)) return false;
  CRKMemFile stream(false, kImageAnnoStreamStep, kImageAnnoStreamStep);
  DWORD header = 0;
  if (!clipboard->GetClipboardData(format, stream, header)) return false;
  if (ImageAnnoReadBlock(stream, container.GetActiveLayer(), block)) return true;
  ::MessageBeep(MB_OK);
  return false;
}

}  // namespace

// ---- loading

void CRKViewerImageWnd::LoadAnnotations() {
  CRKViewerAnnoContainer& container = *m_annotations;
  const UINT file = GetCurrentId();
  if (CRKEngine5* engine = ImageAnnoEngine(); engine && file != 0) {
    try {
      engine->AnnoManager().GetContainer(file, container, 0);
    } catch (...) {
      ImageAnnoLogException(__LINE__);
    }
  }
  // The shown file's container also when it has none stored yet: what the
  // user adds is stored for it.
  container.FileOid() = file;
  container.ApplyEditGrid();
  SyncAnnotationView();
  Invalidate(FALSE);
}

// ---- the window map

std::vector<plat::ui::WindowMapPart> CRKViewerImageWnd::MappedAnnotations() const {
  std::vector<plat::ui::WindowMapPart> parts;
  if (!m_annotations->Visible()) return parts;
  const VXAnnoContainer::SProperties& view = m_annotations->Properties();
  const double z = view.Zoom;
  for (const VXAnnoLayer* layer : m_annotations->Layers()) {
    if (!layer->Visible()) continue;
    for (const VXAnnoObject* object : layer->Objects()) {
      const Gdiplus::RectF box = object->GetAbsoluteBoundingRect();
      const CRect rect(int((box.X - view.Origin.X) * z), int((box.Y - view.Origin.Y) * z),
                       int((box.X + box.Width - view.Origin.X) * z), int((box.Y + box.Height - view.Origin.Y) * z));
      std::string state = object->GetSelected() ? "selected" : "";
      if (object->GetFocused()) state += state.empty() ? "focused" : ",focused";
      parts.push_back({"viewerannotation", std::u16string(object->GetTag().view()),
                       plat::FromUtf8(std::to_string(int(object->ClassID()))), state, rect});
    }
  }
  return parts;
}

// ---- update handlers

void CRKViewerImageWnd::OnUpdateAnnoCommand(CCmdUI* pCmdUI) {
  VXAnnoLayer* layer = m_annotations->GetActiveLayer();
  VXAnnoObject* focused = layer ? layer->GetFocusedObject() : nullptr;
  const bool writable = IsWritable();
  const bool selection = layer && layer->HasSelection();
  bool enable = false;
  switch (pCmdUI->m_nID) {
    case eCmdAnnoDelete:
      enable = writable && selection;
      break;
    case eCmdAnnoDuplicate:
    case eCmdAnnoReset:
    case eCmdAnnoCopyStyle:
      enable = writable && focused;
      break;
    case eCmdAnnoSelectAll:
      enable = m_annotations->Visible() && layer && !layer->Objects().empty();
      break;
    case eCmdAnnoPasteStyle:
      enable = writable && selection && ::IsClipboardFormatAvailable(VXClipboardManager::eFormatAnnotationStyle);
      break;
    case eCmdAnnoZOrderUp:
    case eCmdAnnoZOrderDown:
    case eCmdAnnoZOrderTop:
    case eCmdAnnoZOrderBottom:
    case eCmdAnnoEditTag:
      enable = writable && selection;
      break;
    case eCmdAnnoGotoKeyword:
      enable = CRKViewerAnnoContainer::IsFaceRegion(focused);
      break;
    case eCmdAnnoAddToGallery:
      enable = writable && focused && ImageAnnoHasStyle(focused->ClassID());
      break;
    default:
      break;
  }
  pCmdUI->Enable(enable ? TRUE : FALSE);
}

void CRKViewerImageWnd::OnUpdateEditPaste(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsWritable() && m_annotations->GetActiveLayer() &&
                 ::IsClipboardFormatAvailable(VXClipboardManager::eFormatAnnotations));
}

void CRKViewerImageWnd::OnAnnoCommand(UINT nID) {
  switch (nID) {
    case eCmdAnnoDelete:
      OnDeleteObjects();
      break;
    case eCmdAnnoDuplicate:
      OnDuplicateObject();
      break;
    case eCmdAnnoReset:
      OnResetObject();
      break;
    case eCmdAnnoSelectAll:
      OnSelectAll();
      break;
    case eCmdAnnoCopyStyle:
      OnCopyStyle();
      break;
    case eCmdAnnoPasteStyle:
      OnPasteStyle();
      break;
    case eCmdAnnoZOrderTop:
      ChangeZOrder(CRKTaskAnnotations::eZOrderTop);
      break;
    case eCmdAnnoZOrderBottom:
      ChangeZOrder(CRKTaskAnnotations::eZOrderBottom);
      break;
    case eCmdAnnoZOrderUp:
      ChangeZOrder(CRKTaskAnnotations::eZOrderUp);
      break;
    case eCmdAnnoZOrderDown:
      ChangeZOrder(CRKTaskAnnotations::eZOrderDown);
      break;
    case eCmdAnnoEditTag:
      OnEditTag();
      break;
    case eCmdAnnoGotoKeyword:
      OnGotoKeyword();
      break;
    case eCmdAnnoAddToGallery:
      OnAddToGallery();
      break;
    default:
      break;
  }
}

// ---- object commands

void CRKViewerImageWnd::OnDeleteObjects() {
  VXAnnoLayer* layer = m_annotations->GetActiveLayer();
  if (!layer || !IsWritable()) return;
  std::vector<VXAnnoObject*> selection;
  layer->GetSelection(selection, false);
  AnnotationsTaskPtr task = MakeAnnotationsTask();
  if (task->DeleteObjects(selection)) HandAnnotationsTask(task);
  Invalidate(FALSE);
}

void CRKViewerImageWnd::OnDuplicateObject() {
  VXAnnoLayer* layer = m_annotations->GetActiveLayer();
  VXAnnoObject* focused = layer ? layer->GetFocusedObject() : nullptr;
  if (!focused || !IsWritable()) return;
  AnnotationsTaskPtr task = MakeAnnotationsTask();
  VXAnnoObject* copy = nullptr;
  if (!task->DuplicateObject(m_annotations->FileOid(), layer, focused, copy, kAnnoPasteShift * GetZoom())) return;
  HandAnnotationsTask(task);
  if (copy) layer->SelectObject(copy, true);
  Invalidate(FALSE);
}

void CRKViewerImageWnd::OnResetObject() {
  VXAnnoLayer* layer = m_annotations->GetActiveLayer();
  VXAnnoObject* focused = layer ? layer->GetFocusedObject() : nullptr;
  if (!focused || !IsWritable()) return;
  AnnotationsTaskPtr task = MakeAnnotationsTask();
  if (task->ResetObject(m_annotations->FileOid(), focused)) HandAnnotationsTask(task);
  Invalidate(FALSE);
}

void CRKViewerImageWnd::OnSelectAll() {
  if (VXAnnoLayer* layer = m_annotations->GetActiveLayer()) layer->SelectAll();
  Invalidate(FALSE);
}

// One undo step per object, in selection order.
void CRKViewerImageWnd::ChangeZOrder(int position) {
  VXAnnoLayer* layer = m_annotations->GetActiveLayer();
  if (!layer || !IsWritable()) return;
  std::vector<VXAnnoObject*> selection;
  layer->GetSelection(selection, false);
  for (VXAnnoObject* object : selection) {
    AnnotationsTaskPtr task = MakeAnnotationsTask();
    if (task->ChangeObjectZOrder(m_annotations->FileOid(), object, position)) HandAnnotationsTask(task);
  }
  Invalidate(FALSE);
}

// ---- the clipboard

bool CRKViewerImageWnd::CopyAnnotations(UINT format, bool openClipboard) {
  CWaitCursor wait;
  VXClipboardManager* clipboard = ImageAnnoClipboard();
  VXAnnoLayer* layer = m_annotations->GetActiveLayer();
  if (!clipboard || !layer) return false;
  try {
    CRKMemFile stream(false, kImageAnnoStreamStep, kImageAnnoStreamStep);
    stream << layer->ID() << UINT(m_annotations->FileOid());
    if (format == VXClipboardManager::eFormatAnnotationStyle) {
      VXAnnoObject* focused = layer->GetFocusedObject();
      if (!focused || !ImageAnnoHasStyle(focused->ClassID())) return false;
      stream << int(1) << int(focused->ClassID()) << focused->ClassData();
      if (!focused->Store(&stream)) return false;
    } else {
      std::vector<VXAnnoObject*> selection;
      layer->GetSelection(selection, false);
      stream << int(selection.size());
      for (const VXAnnoObject* object : selection) {
        stream << int(object->ClassID()) << object->ClassData();
        if (!object->Store(&stream)) return false;
      }
    }
    stream.Rewind();
    if (!openClipboard) return clipboard->SetClipboardData(format, stream, 0);
    if (!clipboard->Open(true)) return false;
    const bool placed = clipboard->SetClipboardData(format, stream, 0);
    clipboard->Close();
    return placed;
  } catch (...) {
    ImageAnnoLogException(__LINE__);
    clipboard->Clear(false);
    return false;
  }
}

void CRKViewerImageWnd::OnCopyStyle() { CopyAnnotations(VXClipboardManager::eFormatAnnotationStyle, true); }

// All as one undo step. Into the file they came from (or their own layer)
// the objects land beside their originals; into another image each asks,
// while the active layer is named otherwise and a layer of its own name is
// here, which of the two it goes to.
void CRKViewerImageWnd::OnPaste() {
  CWaitCursor wait;
  CRKViewerAnnoContainer& container = *m_annotations;
  if (!IsWritable()) return;
  AnnotationsTaskPtr task;
  ImageAnnoBlock block;
  if (!ImageAnnoBeginPaste(container, VXClipboardManager::eFormatAnnotations, CRKTaskAnnotations::eKindObjectPaste,
                           task, block))
    return;
  if (block.objects.empty()) return;
  const bool sameLayer = block.layerId == container.GetActiveLayer()->ID();
  const bool sameFile = block.fileId == container.FileOid();
  VXAnnoObject* last = nullptr;
  for (auto& object : block.objects) {
    if (sameLayer || sameFile) {
      Gdiplus::PointF at = object->GetLocation();
      at.X = at.X + kAnnoPasteShift > 1.0f ? at.X - kAnnoPasteShift : at.X + kAnnoPasteShift;
      object->SetLocation(at);
    }
    VXAnnoLayer* target = container.GetActiveLayer();
    if (!sameFile) {
      const CString& source = object->LoadLayerName();
      VXAnnoLayer* named = container.GetLayerByName(source);
      CRKResManager* resources = CRKResManager::Instance();
      if (named && target->Name() != source && resources) {
        CRKResManager::SMsgArgs args;
        args.SetParam(u"{0}", target->Name());
        args.SetParam(u"{1}", source);
        if (resources->ShowTaskDialog(u"VXR_MSG_VIEWER_PASTE_LAYER", this, CRKResManager::kButtonCancel, &args) ==
            kPasteIntoSourceLayer) {
          container.SetActiveLayer(named);
          target = named;
        }
      }
    }
    object->Layer() = target;
    last = object.get();
    target->AddObject(object.release(), nullptr, true);
  }
  if (last) {
    last->Layer()->SelectObject(last, true);
    last->Layer()->FocusObject(last);
  }
  if (task->EndUpdateObject(&container, false, this)) HandAnnotationsTask(task);
  Invalidate(FALSE);
}

// The copied style onto every selected object; the template object itself
// goes nowhere.
void CRKViewerImageWnd::OnPasteStyle() {
  CWaitCursor wait;
  CRKViewerAnnoContainer& container = *m_annotations;
  if (!IsWritable()) return;
  AnnotationsTaskPtr task;
  ImageAnnoBlock block;
  if (!ImageAnnoBeginPaste(container, VXClipboardManager::eFormatAnnotationStyle,
                           CRKTaskAnnotations::eKindObjectPasteStyle, task, block))
    return;
  if (block.objects.size() != 1) return;
  std::vector<VXAnnoObject*> selection;
  container.GetSelection(selection, true, true);
  for (VXAnnoObject* object : selection) object->CopyStyle(block.objects.front().get(), 0);
  if (task->EndUpdateObject(&container, false, this)) HandAnnotationsTask(task);
  Invalidate(FALSE);
}

// ---- the tag editor

void CRKViewerImageWnd::OnEditTag() {
  VXAnnoObject* focused = FocusedAnnotation();
  if (!CRKViewerAnnoContainer::IsFaceRegion(focused)) {
    ::MessageBeep(MB_OK);
    return;
  }
  OpenTagEditor(focused);
}

void CRKViewerImageWnd::OpenTagEditor(VXAnnoObject* object) {
  if (!object || !m_hWnd) return;
  m_editedObject = object;
  if (!m_tagEditor) m_tagEditor = std::make_unique<CRKViewerTagEditor>(this);
  CRKViewerTagEditor& editor = *m_tagEditor;
  editor.Text() = object->GetTag();
  editor.SetCancelled(false);
  if (!editor.GetSafeHwnd() && !editor.Create(nullptr, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 10, 10),
                                              this, CRKViewerTagEditor::kWindowId)) {
    m_editedObject = nullptr;
    return;
  }
  if (editor.Edit().GetSafeHwnd())
    ::SetTimer(editor.GetSafeHwnd(), CRKViewerTagEditor::kTimerShowText, CRKViewerTagEditor::kShowTextMs, nullptr);
  // Just below the object, centred under it, in client pixels.
  const Gdiplus::RectF box = object->GetAbsoluteBoundingRect();
  const VXAnnoContainer::SProperties& view = m_annotations->Properties();
  const double z = view.Zoom;
  const int top = int((box.Y + box.Height - view.Origin.Y) * z);
  const int w = int(box.Width * z);
  const int width = std::max(w, int(CRKViewerTagEditor::kMinWidth));
  const int left = (w - width) / 2 + int((box.X - view.Origin.X) * z);
  const auto height = [&] {
    const int recent = editor.GetRecentHeight();
    editor.SetRecentHeight(recent);
    return 2 * CRKViewerTagEditor::kMargin + editor.EditRect().Height() +
           std::max(int(CRKViewerTagEditor::kDropHeight), recent + CRKViewerTagEditor::kMargin);
  };
  editor.ShowWindow(SW_HIDE);
  editor.MoveWindow(left, top, width, height(), FALSE);
  // The move laid the editor out anew: its edit has its height now.
  editor.MoveWindow(left, top, width, height(), FALSE);
  editor.ShowWindow(SW_SHOW);
  editor.SetFocus();
  m_tagEditorActive = true;
}

// The tag is no undo step: it is stored with the container when the window
// leaves the file.
void CRKViewerImageWnd::CloseTagEditor(bool cancel) {
  const bool open = m_tagEditor && m_tagEditor->GetSafeHwnd();
  if (open) {
    m_tagEditor->DestroyWindow();
    if (!cancel && m_editedObject) {
      if (m_tagEditor->Text() != m_editedObject->GetTag()) m_annotations->SetModified(true);
      m_editedObject->SetTag(m_tagEditor->Text());
      Invalidate(FALSE);
    }
    if (m_hWnd) SetFocus();
  }
  m_editedObject = nullptr;
  m_tagEditorActive = false;
}

// ---- go to keyword

UINT CRKViewerImageWnd::KeywordCategory(const VXAnnoObject* object) const {
  CRKEngine5* engine = ImageAnnoEngine();
  if (!engine || !CRKViewerAnnoContainer::IsFaceRegion(object)) return 0;
  std::vector<CString> bases, parts;
  VXStringHelper::Tokenize(engine->GetTextOption(CRKAnnoManager::eOptKeywordBasePaths), bases, u';', u'"', false,
                           false);
  VXStringHelper::Tokenize(object->GetTag(), parts, u';', u'"', false, false);
  if (bases.empty() || parts.empty()) return 0;
  const CString path = bases.front() + engine->Metabase().PathSepChar() + parts.front();
  UINT category = 0;
  std::vector<UINT> keywordCategories;
  if (engine->GetKeywordGroups(path, keywordCategories) == CRKResManager::kErrorSuccess && !keywordCategories.empty())
    category = keywordCategories.front();
  // The category of that name wins over the keyword's: it is the one shown last.
  if (const UINT named = engine->GetGroup(path); named != 0) category = named;
  return category;
}

void CRKViewerImageWnd::OnGotoKeyword() {
  const UINT category = KeywordCategory(FocusedAnnotation());
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  CViewWndDatabase* view = frame ? frame->GetDatabaseView() : nullptr;
  CViewWndDatabaseClient* client = view ? view->GetDatabaseClient() : nullptr;
  if (category == 0 || !client) return;
  client->GotoCategory(category, GetCurrentId());
  if (m_viewer && m_viewer->GetSafeHwnd())
    ::PostMessageW(m_viewer->GetSafeHwnd(), WM_COMMAND, CRKViewerWnd::eCmdModeClose, 0);
}

// ---- the gallery

void CRKViewerImageWnd::OnAddToGallery() {
  VXAnnoObject* focused = FocusedAnnotation();
  if (!focused || !IsWritable()) return;
  CDlgAnnoSaveToGallery dialog(this);
  CRKResManager* resources = CRKResManager::Instance();
  const bool wasModal = resources && resources->IsModal();
  if (resources) resources->SetModal(true);
  const INT_PTR answer = dialog.DoModal();
  if (resources) resources->SetModal(wasModal);
  if (answer != IDOK) return;
  VXAnnoRessourceManager::SUserObject record;
  record.Name = dialog.m_strName;
  if (!VXAnnoRessourceManager::Instance().StoreUserObject(record, focused)) {
    ::MessageBeep(MB_OK);
    return;
  }
  // The gallery's user tab shows the new object.
  if (VXAnnoContainerWnd* panel = m_viewer ? m_viewer->GetAnnoWnd() : nullptr) panel->OnUserObjectAdded();
}
