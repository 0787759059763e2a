// VXAnnoContainerWnd: the tool bar's commands with their enabling, the
// layer tasks, and the import and export of annotation layers (the rest of
// the panel is in VXAnnoContainerWnd.cpp).
//
// An export is made whole in memory and written aside in the target's
// folder, then moved over the target: a failed stream never costs the user
// the file they chose to replace. An import keeps a copy of the annotations
// in memory and loads it back whatever ended the import (a false answer or
// an exception), so a damaged file never leaves the image half loaded.
#include <algorithm>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgAnnoExport.h"
#include "src/app/dialogs/DlgRKTextinput.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/RKAnnoContainer.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksAnnotations.h"
#include "src/app/viewer/VXAnnoContainerLayerWnd.h"
#include "src/app/viewer/VXAnnoContainerWnd.h"
#include "ui/AfxDlgs.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "win32/FileApi.h"

namespace {

// Carries out the panel's layer commands on the container it shows, m_pContainer. A command
// handler settles any dialog first and then calls the matching work method, which takes the target
// from GetSelectedLayer, runs a CRKTaskAnnotations on it and leaves the outcome to FinishTask.
// Import and export work on the container's stream form instead and create no task. Layers are
// remembered by id across a change, since the id is what SetContainer takes to choose the layer
// shown afterwards. A change that succeeded ends in SetContainer and then RepaintImageWnd, in that
// order.
constexpr const char16_t* kAnnoLayersSource = u"VXAnnoContainerWnd";
// The size and growth step of the in-memory copies.
constexpr UINT kAnnoLayersMemStep = 4096;

// Null when there is no application object or it is of another class, so callers test the result
// before using it.
COrvidaApp* AnnoLayersApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// Call it from inside a catch block, because it records the exception being handled at that
// moment. Without a log it does nothing.
void AnnoLayersLogCurrent(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kAnnoLayersSource);
}

// Gives an empty text when there is no resource manager, so dialogs still open, though without
// their wording.
CString AnnoLayersText(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

CString AnnoLayersPresets() {
  COrvidaApp* app = AnnoLayersApp();
  return app ? app->GetPresetsFolder() : CString();
}

// The fallback serves twice: as the default handed to the store and as the answer when there is no
// store.
CString AnnoLayersGetPath(const char16_t* key, const CString& fallback) {
  VXSettingsStore* store = VXSettingsStore::Instance();
  return store ? store->GetStringUM(key, fallback.GetString()) : fallback;
}

// Keeps the folder part of the chosen file, which is what the file dialogs later take as their
// initial directory.
void AnnoLayersSetPath(const char16_t* key, const CString& file) {
  if (VXSettingsStore* store = VXSettingsStore::Instance())
    store->SetStringUM(key, VXFileSystem::GetPathFromFileName(file).GetString());
}

// The ids of the container's layers, in order.
std::vector<VXAnnoLayer*> AnnoLayersOf(const VXAnnoContainer& container) { return container.Layers(); }

}  // namespace

bool VXAnnoContainerWnd::IsDatabaseWritable() {
  COrvidaApp* app = AnnoLayersApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() && !engine->IsReadOnly();
}

// ---- enabling

void VXAnnoContainerWnd::OnUpdateEnable(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  // The button shows checked while annotations are off.
  pCmdUI->SetCheck(m_bEnabled ? 0 : 1);
}

void VXAnnoContainerWnd::OnUpdateWritable(CCmdUI* pCmdUI) { pCmdUI->Enable(IsDatabaseWritable() ? TRUE : FALSE); }

// Needs a writable database and at least two layers: with one layer the button is off, with two it
// is on. The && order keeps the container from being touched while it is null.
void VXAnnoContainerWnd::OnUpdateDeleteLayer(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsDatabaseWritable() && m_pContainer && m_pContainer->Layers().size() > 1 ? TRUE : FALSE);
}

// Enable switches the state first, so the repaints of the panel and of the image that follow
// already show the new one.
void VXAnnoContainerWnd::OnEnableCmd() {
  Enable(!m_bEnabled);
  Invalidate(FALSE);
  RepaintImageWnd();
}

// ---- the layer list's selection

VXAnnoLayer* VXAnnoContainerWnd::GetSelectedLayer(size_t* pIndex) const {
  // The selection is looked up as the container's active layer. A null or unlisted active layer
  // gives null, and pIndex is then left unwritten. A non-null result also proves that m_pContainer
  // is set, which the layer commands rely on when they use it without a test of their own.
  if (!m_pContainer) return nullptr;
  const std::vector<VXAnnoLayer*>& layers = m_pContainer->Layers();
  const auto at = std::find(layers.begin(), layers.end(), m_pContainer->GetActiveLayer());
  if (at == layers.end()) return nullptr;
  if (pIndex) *pIndex = size_t(at - layers.begin());
  return *at;
}

// Goes through the layer list when that window exists, and otherwise sets the active layer here
// and sends the same news itself. The early return keeps the two routes apart, so the change is
// not announced twice. An unknown id or a refused change ends the second route with nothing
// announced.
void VXAnnoContainerWnd::SelectLayer(const CString& strLayerId) {
  if (!m_pContainer) return;
  // The layer list selects it and tells this window (notice 2).
  if (auto* layers = dynamic_cast<VXAnnoContainerLayerWnd*>(m_children[eChildLayer]); layers && layers->m_hWnd) {
    layers->SelectLayer(strLayerId, true);
    return;
  }
  VXAnnoLayer* layer = m_pContainer->GetLayer(strLayerId);
  if (!layer || !m_pContainer->SetActiveLayer(layer)) return;
  // As the layer list tells a selection it made.
  OnActiveLayerChanged();
  RepaintImageWnd();
}

// ---- layer tasks

bool VXAnnoContainerWnd::FinishTask(CRKTaskAnnotations* pTask, bool bDone, const CString& strSelectId,
                                    bool bBeepOnFailure) {
  // Takes over pTask whatever the outcome: it is deleted here on failure and handed to the task
  // manager on success, so callers must not touch it afterwards. The container is set again,
  // although it is the same one, so that the panel and its windows pick up the changed layers with
  // strSelectId as the layer to show.
  COrvidaApp* app = AnnoLayersApp();
  CRKTaskManager* manager = app ? app->GetTaskManager() : nullptr;
  if (!bDone || !manager) {
    delete pTask;
    if (bBeepOnFailure) ::MessageBeep(MB_OK);
    return false;
  }
  manager->Add(pTask);
  SetContainer(m_pContainer, strSelectId);
  RepaintImageWnd();
  return true;
}

bool VXAnnoContainerWnd::LayerAdd() {
  if (!m_pContainer) return false;
  // A copy of the list taken before the task runs. The new layer is found below as the one whose
  // pointer is not in it; with layers A and B before and A, B and C after, id becomes that of C.
  // If nothing was added, id stays empty.
  const std::vector<VXAnnoLayer*> before = AnnoLayersOf(*m_pContainer);
  auto* task = new CRKTaskAnnotations();
  CString name;
  const bool done = task->AddLayer(m_pContainer->FileOid(), m_pContainer, name);
  CString id;
  for (VXAnnoLayer* layer : m_pContainer->Layers())
    if (std::find(before.begin(), before.end(), layer) == before.end()) id = layer->ID();
  return FinishTask(task, done, id, false);
}

bool VXAnnoContainerWnd::LayerRename(const CString& strName) {
  VXAnnoLayer* layer = GetSelectedLayer(nullptr);
  if (!layer) return false;
  // Copied before the task runs, so the selection afterwards does not depend on the layer pointer.
  const CString id = layer->ID();
  auto* task = new CRKTaskAnnotations();
  const bool done = task->RenameLayer(m_pContainer->FileOid(), m_pContainer, layer, strName);
  return FinishTask(task, done, id, false);
}

bool VXAnnoContainerWnd::LayerDelete() {
  size_t index = 0;
  VXAnnoLayer* layer = GetSelectedLayer(&index);
  // The neighbour's id is read before the deletion, while index still fits the list. Deleting the
  // layer at index 2 selects the one that was at index 1; deleting the one at index 0 passes an
  // empty id.
  if (!layer) return false;
  // The layer in front of the deleted one; none for the first.
  const CString id = index > 0 ? m_pContainer->Layers()[index - 1]->ID() : CString();
  auto* task = new CRKTaskAnnotations();
  const bool done = task->DeleteLayer(m_pContainer->FileOid(), m_pContainer, layer);
  return FinishTask(task, done, id, true);
}

bool VXAnnoContainerWnd::LayerMove(bool bUp) {
  VXAnnoLayer* layer = GetSelectedLayer(nullptr);
  if (!layer) return false;
  // Moving changes the layer's place but the selection should follow the layer, so it is kept by
  // id and not by index.
  const CString id = layer->ID();
  auto* task = new CRKTaskAnnotations();
  const bool done = task->MoveLayer(m_pContainer->FileOid(), m_pContainer, layer, bUp);
  return FinishTask(task, done, id, true);
}

void VXAnnoContainerWnd::OnLayerRename() {
  VXAnnoLayer* layer = GetSelectedLayer(nullptr);
  if (!layer) return;
  // The window with the focus is noted before the dialog takes it, and gets it back whether the
  // dialog was confirmed or cancelled. IsWindow guards against a window destroyed while the dialog
  // ran its message loop.
  const HWND focus = ::GetFocus();
  CDlgRKTextinput dialog(AnnoLayersText(u"VXR_VIEWER_ANNO_LAYERNAME_DLG_CAPTION"),
                         AnnoLayersText(u"VXR_VIEWER_ANNO_LAYERNAME_DLG_PROMPT"), layer->Name(), 1, 0, this);
  const INT_PTR answer = dialog.DoModal();
  if (focus && ::IsWindow(focus)) ::SetFocus(focus);
  // LayerRename looks the selected layer up again, so the pointer fetched before the dialog is not
  // used after it.
  if (answer == IDOK) LayerRename(dialog.GetText());
}

// ---- import and export

bool VXAnnoContainerWnd::RestoreFrom(CRKMemFile& copy) {
  try {
    // The copy was just written, so its position stands at the end; without the rewind Load would
    // find nothing to read.
    copy.Rewind();
    return m_pContainer->Load(&copy);
  } catch (...) {
    AnnoLayersLogCurrent(__LINE__);
    return false;
  }
}

bool VXAnnoContainerWnd::ImportLayers(const CString& strPath) {
  if (!m_pContainer) return false;
  const VXAnnoLayer* selected = GetSelectedLayer(nullptr);
  // Kept as an id because Load replaces the layers, after which the old pointer can no longer be
  // relied on.
  const CString selectedId = selected ? selected->ID() : CString();
  CRKMemFile copy(false, kAnnoLayersMemStep, kAnnoLayersMemStep);
  bool loaded = false;
  try {
    copy.Create(u"", false, kAnnoLayersMemStep, kAnnoLayersMemStep);
    // The safety copy must be complete before the file is loaded. If Store answers false the
    // annotations are still untouched, so there is nothing to put back.
    if (!m_pContainer->Store(&copy, nullptr)) return false;
    CRKFile file;
    file.Open(std::u16string(strPath.GetString()), true, false, 0);
    loaded = m_pContainer->Load(&file);
    file.Close();
  } catch (...) {
    // Also covers a throw from Close after Load had already answered true: the import then counts
    // as failed and the copy is loaded back.
    loaded = false;
    AnnoLayersLogCurrent(__LINE__);
  }
  if (!loaded) {
    RestoreFrom(copy);
    return false;
  }
  SetContainer(m_pContainer, selectedId);
  RepaintImageWnd();
  return true;
}

bool VXAnnoContainerWnd::ExportLayers(const CString& strPath, const std::vector<CString>* pLayerIds) {
  if (!m_pContainer) return false;
  try {
    CRKMemFile stream(false, kAnnoLayersMemStep, kAnnoLayersMemStep);
    stream.Create(u"", false, kAnnoLayersMemStep, kAnnoLayersMemStep);
    // Nothing has been written to disk yet, so a false answer here leaves the target file alone.
    if (!m_pContainer->Store(&stream, pLayerIds)) return false;
    VXBlob bytes;
    // Hands the finished stream over to the blob, whose buffer and size are then written in one
    // call.
    stream.Detach(bytes);
    return plat::WriteFileAside(std::u16string_view(strPath.GetString()), bytes.Buffer(), bytes.Size()) ==
           ERROR_SUCCESS;
  } catch (...) {
    AnnoLayersLogCurrent(__LINE__);
    return false;
  }
}

void VXAnnoContainerWnd::OnLayerLoad() {
  if (!m_pContainer) return;
  CFileDialog dialog(TRUE, AnnoLayersText(u"VXR_VIEWER_ANNO_IMPORTEXPORT_DEFEXT").GetString(), nullptr,
                     OFN_OVERWRITEPROMPT, AnnoLayersText(u"VXR_VIEWER_ANNO_IMPORTEXPORT_FILEMASK").GetString(), this);
  // The title and folder strings are named locals because m_ofn stores bare pointers into them,
  // which must stay valid until DoModal returns.
  const CString title = AnnoLayersText(u"VXR_VIEWER_ANNO_IMPORT_CAPTION");
  dialog.m_ofn.lpstrTitle = title.GetString();
  // The starting folder is the last import folder, else the presets folder, else the last export
  // folder. If all are empty the dialog picks its own.
  CString folder = AnnoLayersGetPath(kKeyImportPath, AnnoLayersPresets());
  if (folder.IsEmpty()) folder = AnnoLayersGetPath(kKeyExportPath, CString());
  if (!folder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder.GetString();
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  // Remembered before the import runs, so the folder is kept even when the file turns out to be
  // unreadable.
  AnnoLayersSetPath(kKeyImportPath, path);
  ImportLayers(path);
}

void VXAnnoContainerWnd::OnLayerSave() {
  CTZLogfileMethodTracker track(COrvidaApp::CurrentLog(), 10, u"VXAnnoContainerWnd::OnLayerSave", __LINE__,
                                kAnnoLayersSource);
  if (!m_pContainer) return;
  // Two dialogs in a row: first which layers, then which file. Cancelling either one ends the
  // command before anything is stored or written. The first dialog object stays alive to the end
  // because its m_layerIDs is passed on to ExportLayers.
  CDlgAnnoExport choose(dynamic_cast<CRKAnnoContainer*>(m_pContainer), this);
  if (choose.DoModal() != IDOK) return;
  const CString name = AnnoLayersText(u"VXR_VIEWER_ANNO_IMPORTEXPORT_DEFNAME");
  CFileDialog dialog(FALSE, AnnoLayersText(u"VXR_VIEWER_ANNO_IMPORTEXPORT_DEFEXT").GetString(), name.GetString(),
                     OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                     AnnoLayersText(u"VXR_VIEWER_ANNO_IMPORTEXPORT_FILEMASK").GetString(), this);
  const CString title = AnnoLayersText(u"VXR_VIEWER_ANNO_EXPORT_CAPTION");
  dialog.m_ofn.lpstrTitle = title.GetString();
  const CString folder = AnnoLayersGetPath(kKeyExportPath, AnnoLayersPresets());
  if (!folder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder.GetString();
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  AnnoLayersSetPath(kKeyExportPath, path);
  ExportLayers(path, &choose.m_layerIDs);
}
