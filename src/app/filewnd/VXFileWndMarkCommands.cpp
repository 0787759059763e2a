// VXFileWndCommands: the marking commands (see VXFileWndCommands.h): the
// built-in collections, ratings, colour labels, the EXIF orientation and
// the read-only attribute of the selected files, each one task operation.
// The other handlers live in VXFileWndCommands.cpp and
// VXFileWndClipboardCommands.cpp.
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/VXFileGroupPaintManager.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/filewnd/VXFileWndCommands.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/VXFileWndTaskPattern.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTasksCollection.h"
#include "src/app/tasks/RKTasksFile.h"
#include "src/app/tasks/RKTasksMetabase.h"
#include "ui/MessageBox.h"

namespace {

constexpr const char16_t* kFileWndMarkSource = u"VXFileWndCommands";
constexpr const char16_t* kFileWndMarkProtectionRefused = u"VXR_MSG_FILEWND_PROTECTFILES_DISABLED";
using EMarkCollection = CRKCollectionManager::EType;

template <typename Task, typename Operation>
bool FileWndMarkRun(Task* task, Operation&& operation) {
  return FileWndRunTask(task, kFileWndMarkSource, std::forward<Operation>(operation));
}

std::vector<UINT> FileWndMarkSelection(const VXFileWnd& window) {
  std::vector<UINT> ids;
  window.GetSelectedFileIds(ids, false);
  return ids;
}

// The focused file, else the first selected one; 0 without either.
UINT FileWndMarkReference(const VXFileWnd& window, const std::vector<UINT>& selected) {
  const UINT focused = window.GetFocusedFileId();
  if (focused != 0) return focused;
  return selected.empty() ? 0 : selected.front();
}

// While protected files are hidden, nobody may take a file's protection
// away from here: the user has to unlock them first.
bool FileWndMarkProtectionHidden() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return !app || !app->AreProtectedFilesShown();
}

// A file of the list has no rating: it counts as 0.
double FileWndMarkRating(VXMetabase& store, UINT file) {
  double rating = 0.0;
  return store.GetRating(file, rating) ? rating : 0.0;
}

}  // namespace

// ---- collections

void VXFileWndCommands::CollectionToggle(VXFileWnd& window, UINT id) {
  int collection = CRKCollectionManager::eTypeBookmarks;
  if (id == fwcmd::ID_CMD_COLLECTION_PIN_RED) collection = CRKCollectionManager::eTypePinRed;
  if (id == fwcmd::ID_CMD_COLLECTION_PIN_GREEN) collection = CRKCollectionManager::eTypePinGreen;
  if (id == fwcmd::ID_CMD_COLLECTION_PIN_BLUE) collection = CRKCollectionManager::eTypePinBlue;
  const std::vector<UINT> ids = FileWndMarkSelection(window);
  FileWndMarkRun(new CRKTaskCollection(true),
                 [&](CRKTaskCollection& task) { return task.ToggleCollection(ids, collection); });
  window.RefreshItems(true);
}

// Pin flag 1 takes the files out of all three pins.
void VXFileWndCommands::PinNone(VXFileWnd& window, UINT) {
  const std::vector<UINT> ids = FileWndMarkSelection(window);
  if (ids.empty()) return;
  FileWndMarkRun(new CRKTaskCollection(true), [&](CRKTaskCollection& task) { return task.SetPin(ids, 1, false); });
  window.RefreshItems(true);
}

// Unprotected files can still be protected while protected ones are hidden;
// a selection holding a protected file is refused as a whole.
void VXFileWndCommands::Protection(VXFileWnd& window, UINT) {
  const std::vector<UINT> ids = FileWndMarkSelection(window);
  CRKEngine5* engine = Engine();
  if (engine && FileWndMarkProtectionHidden()) {
    CRKCollectionManager& collections = engine->CollectionManager();
    const bool anyProtected =
        std::any_of(ids.begin(), ids.end(), [&](UINT file) { return collections.GetFileProtection(file); });
    if (anyProtected) {
      ::MessageBeep(MB_OK);
      Ask(window, kFileWndMarkProtectionRefused, CRKResManager::kButtonOK);
      return;
    }
  }
  FileWndMarkRun(new CRKTaskCollection(true), [&](CRKTaskCollection& task) {
    return task.ToggleCollection(ids, CRKCollectionManager::eTypeProtected);
  });
  window.RefreshItems(true);
}

void VXFileWndCommands::Flag(VXFileWnd& window, UINT id) {
  const std::vector<UINT> ids = FileWndMarkSelection(window);
  const UINT reference = FileWndMarkReference(window, ids);
  FileWndMarkRun(new CRKTaskCollection(true), [&](CRKTaskCollection& task) {
    if (id == fwcmd::ID_CMD_COLLECTION_FLAG_TOGGLE) return task.NextFlag(ids, reference);
    return task.SetFlag(ids,
                        CRKCollectionManager::eTypeFlagOn + static_cast<int>(id - fwcmd::ID_CMD_COLLECTION_FLAG_ON));
  });
  window.RefreshItems(true);
}

// A colour the focused file has already switches the dot off for all.
void VXFileWndCommands::Dot(VXFileWnd& window, UINT id) {
  const std::vector<UINT> ids = FileWndMarkSelection(window);
  if (ids.empty()) return;
  int dot = CRKCollectionManager::eTypeDotNone;
  if (id >= fwcmd::ID_CMD_COLLECTION_DOT_RED && id < fwcmd::ID_CMD_COLLECTION_DOT_NONE) {
    dot = CRKCollectionManager::eTypeDotRed + static_cast<int>(id - fwcmd::ID_CMD_COLLECTION_DOT_RED);
    EMarkCollection focusedDot = CRKCollectionManager::eTypeNone;
    const UINT focused = window.GetFocusedFileId();
    if (CRKEngine5* engine = Engine(); engine && focused != 0)
      engine->CollectionManager().GetFileDot(focused, focusedDot);
    if (focusedDot == dot) dot = CRKCollectionManager::eTypeDotNone;
  }
  FileWndMarkRun(new CRKTaskCollection(true), [&](CRKTaskCollection& task) {
    if (id == fwcmd::ID_CMD_COLLECTION_DOT_TOGGLE) return task.NextDot(ids, FileWndMarkReference(window, ids));
    return task.SetDot(ids, dot);
  });
  window.RefreshItems(true);
}

void VXFileWndCommands::CollectionRemove(VXFileWnd& window, UINT) {
  const std::vector<UINT> ids = FileWndMarkSelection(window);
  const int collection = static_cast<int>(window.GetRefId());
  const bool protection = collection == CRKCollectionManager::eTypeProtected;
  if (protection && FileWndMarkProtectionHidden()) {
    ::MessageBeep(MB_OK);
    Ask(window, kFileWndMarkProtectionRefused, CRKResManager::kButtonOK);
    return;
  }
  FileWndMarkRun(new CRKTaskCollection(true),
                 [&](CRKTaskCollection& task) { return task.RemoveFiles(collection, ids); });
  window.RefreshItems(true);
}

// ---- ratings and labels

// Ratings 1 to 5 and reject toggle: files that have the rating already get 0.
void VXFileWndCommands::Rating(VXFileWnd& window, UINT id) {
  const std::vector<UINT> ids = FileWndMarkSelection(window);
  if (ids.empty()) return;
  const double rating = id == fwcmd::ID_CMD_RATING_REJECT ? -1.0 : static_cast<double>(id - fwcmd::ID_CMD_RATING_NONE);
  window.ToggleShownSelectionRating(rating, [&] {
    return FileWndMarkRun(new CRKTaskMetabaseRating(true),
                          [&](CRKTaskMetabaseRating& task) { return task.ToggleRating(ids, rating); });
  });
}

void VXFileWndCommands::RatingStep(VXFileWnd& window, UINT id) {
  const std::vector<UINT> ids = FileWndMarkSelection(window);
  CRKEngine5* engine = Engine();
  if (ids.empty() || !engine) return;
  VXMetabase& store = engine->Metabase();
  const double pattern = FileWndMarkRating(store, ids.front());
  const bool uniform =
      std::all_of(ids.begin() + 1, ids.end(), [&](UINT file) { return FileWndMarkRating(store, file) == pattern; });
  if (uniform) {
    FileWndMarkRun(new CRKTaskMetabaseRating(true),
                   [&](CRKTaskMetabaseRating& task) { return task.AdjustRating(ids, id == fwcmd::ID_CMD_RATING_INC); });
    return;
  }
  double reference = 0.0;
  if (!store.GetRating(FileWndMarkReference(window, ids), reference)) return;
  FileWndMarkRun(new CRKTaskMetabaseRating(true),
                 [&](CRKTaskMetabaseRating& task) { return task.SetRating(ids, reference); });
}

// The file shown in the header bar of the group under the context menu
// (else of the focused item's group) is rejected, or no longer rejected.
void VXFileWndCommands::RejectGroup(VXFileWnd& window, UINT) {
  VXFileWndGroup* group = window.CommandTargetGroup();
  VXFileWndItem* header = group ? group->GetKeyItem() : nullptr;
  if (!header) return;
  const std::vector<UINT> ids{header->m_nFileID};
  if (!FileWndMarkRun(new CRKTaskMetabaseRating(true),
                      [&](CRKTaskMetabaseRating& task) { return task.ToggleRating(ids, -1.0); }))
    return;
  window.RefreshHeaderItems(header->m_nFileID);
  header->Layout(window.GetPaintManager(), true);
  if (window.m_hWnd) window.Invalidate(FALSE);
}

// Labels 1 to 30 toggle the label at their index in the engine's label list.
void VXFileWndCommands::Label(VXFileWnd& window, UINT id) {
  const std::vector<UINT> ids = FileWndMarkSelection(window);
  if (ids.empty()) return;
  const bool done = FileWndMarkRun(new CRKTaskMetabaseLabel(true), [&](CRKTaskMetabaseLabel& task) {
    if (id == fwcmd::ID_CMD_LABEL_NONE) return task.SetLabel(ids, CString());
    if (id == fwcmd::ID_CMD_LABEL_NEXT || id == fwcmd::ID_CMD_LABEL_PREV)
      return task.AdjustLabel(ids, id == fwcmd::ID_CMD_LABEL_NEXT);
    return task.ToggleLabel(ids, id - fwcmd::ID_CMD_LABEL_1);
  });
  if (!done)
    ::MessageBeep(MB_OK);
  else
    window.RereadSelectedItems();
}

// ---- the EXIF orientation and the read-only attribute

void VXFileWndCommands::ExifOrientation(VXFileWnd& window, UINT id) {
  const std::vector<UINT> ids = FileWndMarkSelection(window);
  if (ids.empty()) return;
  const auto orientation = static_cast<CRKTaskFile::ERotate>(id - fwcmd::ID_CMD_EXIFORIENTATION_1 + 1);
  FileWndMarkRun(new CRKTaskFile(true),
                 [&](CRKTaskFile& task) { return task.SetEXIFOrientation(ids, orientation, &window); });
  window.RefreshItems(true);
}

void VXFileWndCommands::ReadOnlyToggle(VXFileWnd& window, UINT) {
  const std::vector<UINT> ids = FileWndMarkSelection(window);
  const UINT reference = FileWndMarkReference(window, ids);
  CRKEngine5* engine = Engine();
  if (reference == 0 || !engine) return;
  const bool mutableReference = engine->IsFileMutable(reference);
  const bool same =
      std::all_of(ids.begin(), ids.end(), [&](UINT file) { return engine->IsFileMutable(file) == mutableReference; });
  // All alike: the state flips. Mixed: every file takes the reference file's.
  const bool readOnly = same ? mutableReference : !mutableReference;
  FileWndMarkRun(new CRKTaskFile(true), [&](CRKTaskFile& task) { return task.SetReadOnly(ids, readOnly); });
  window.RefreshItems(true);
}
