// The window placement blob of the programs' main dialogs, and their icon while minimised.
#include "src/toolframe/WindowPlacement.h"

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "gdi/CommCtrl.h"
#include "sq/VXSettingsStore.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"

namespace {
// Written first in the blob, and read back as the same 16-bit type so that the fields after it
// line up.
constexpr WORD kPlacementBlobVersion = 1;
constexpr UINT kPlacementBlobStreamSize = 4096;
}  // namespace

namespace toolframe {

// Gives up without moving the window as soon as a check fails. A blob written for a 400 by 300
// template is dropped when the template now measures 500 by 375.
void RestoreWindowPlacement(CWnd& window, LPCWSTR key, SIZE templatePixels, CTZLLogfile* log) {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (store == nullptr || !store->IsOpen()) return;
  try {
    VXBlob blob;
    if (!store->Get(key, blob, store->GetMachineName(), store->GetUserName()) || blob.Size() == 0) return;
    CRKMemFile stream(false, kPlacementBlobStreamSize, kPlacementBlobStreamSize);
    stream.Attach(blob);
    WORD version = 0;
    int width = 0, height = 0, length = 0;
    stream >> version >> width >> height;
    if (width != templatePixels.cx || height != templatePixels.cy) return;
    stream >> length;
    WINDOWPLACEMENT placement{};
    // The raw bytes are copied straight over the structure, so the stored length has to equal its
    // size here first.
    if (length != static_cast<int>(sizeof(placement))) return;
    if (stream.Read(&placement, sizeof(placement)) != sizeof(placement)) return;
    SetWindowPlacement(window.GetSafeHwnd(), &placement);
  } catch (...) {
    if (log != nullptr) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}

void StoreWindowPlacement(CWnd& window, LPCWSTR key, SIZE templatePixels, CTZLLogfile* log) {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (store == nullptr || !store->IsOpen()) return;
  try {
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement expects the length to be filled in before the call.
    placement.length = sizeof(placement);
    if (!GetWindowPlacement(window.GetSafeHwnd(), &placement)) return;
    CRKMemFile stream(false, kPlacementBlobStreamSize, kPlacementBlobStreamSize);
    // The casts fix the width of what is written: RestoreWindowPlacement reads these fields into
    // int, in this same order, so a change here needs the same change there.
    stream << kPlacementBlobVersion << static_cast<int>(templatePixels.cx) << static_cast<int>(templatePixels.cy)
           << static_cast<int>(sizeof(placement));
    stream.Write(&placement, sizeof(placement));
    VXBlob blob;
    stream.Detach(blob);
    store->Set(key, blob, store->GetMachineName(), store->GetUserName());
  } catch (...) {
    if (log != nullptr) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}

}  // namespace toolframe
