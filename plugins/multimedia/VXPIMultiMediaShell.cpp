// The pictures the image layer's codecs and the desktop make of a file.
#include <algorithm>

#include "VXPIMultiMedia.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXProcessRunner.h"
#include "gdi/ShellIcons.h"
#include "gdi/WinGdi.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPlugInManager.h"
#include "win32/ScopeExit.h"
#include "win32/ShellImage.h"
#include "win32/WinError.h"

namespace {

CTZLLogfile* ShellLog() { return VXPlugInManager::Instance()->LogFile(); }

// How long a desktop thumbnailer may run for one picture.
constexpr DWORD kShellThumbnailerTimeLimit = 10000;

// Runs a thumbnailer through the process layer; user is the plug-in.
plat::ThumbnailerRun ShellRunThumbnailer(const std::u16string& commandLine, DWORD timeLimit, DWORD_PTR user) {
  plat::ThumbnailerRun run;
  VXProcessRunner runner;
  // Nothing asks a run to end early: only the time limit does.
  const bool ended = runner.Run(CString(commandLine.c_str()), [](DWORD_PTR) { return true; }, user, timeLimit);
  if (ended) {
    run.end = plat::ThumbnailerEnd::Ended;
    run.exitCode = runner.GetExitCode();
  } else {
    run.end = runner.GetStartError() != 0 ? plat::ThumbnailerEnd::NotStarted : plat::ThumbnailerEnd::TimedOut;
  }
  return run;
}

// Loads the bitmap into the image and deletes it.
bool ShellLoadBitmap(HBITMAP bitmap, VXPIP* image) {
  if (!bitmap) return false;
  const bool loaded = image->Load(bitmap);
  DeleteObject(bitmap);
  return loaded;
}

// The system's text of a result code, without the line break it ends in.
CString ShellResultText(HRESULT hr) {
  char16_t text[1024] = {};
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      static_cast<DWORD>(hr), 0, text, 1024, nullptr);
  CString result(text, static_cast<int>(length));
  result.TrimRight();
  return result;
}

}  // namespace

bool VXPIMultiMedia::GetWICThumbnail(const CString& path, VXPIP* image, int wantedSize) {
  CTZLogfileMethodTracker tracker(ShellLog(), 10, u"VXPIMultiMedia::GetWICThumbnail", __LINE__, RK_SOURCE_FILE);
  try {
    const short side = static_cast<short>(std::min(wantedSize, 32767));
    bool loaded = image->LoadThumbnail(path, side, side, VXPIP::eResampleSmooth);
    if (!loaded) loaded = image->Load(path, 0);
    return loaded && image->Width() > 0 && image->Height() > 0;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIMultiMedia::LoadFromShell(const CString& path, VXPIP* image, int wantedSize) {
  plat::InstallShellImageBitmaps();
  // One scope for the whole load: a thumbnailer that ran into the time limit
  // is not run again for this file at the other sizes.
  plat::ShellThumbnailerScope scope(&ShellRunThumbnailer, reinterpret_cast<DWORD_PTR>(this),
                                    kShellThumbnailerTimeLimit);
  HRESULT hr = ShellExtractImage(path, wantedSize, image);
  if (hr != S_OK && wantedSize > 100) {
    for (int size = 1000; size >= 100 && hr != S_OK; size -= 100) hr = ShellExtractImage(path, size, image);
  }
  if (FAILED(hr)) SetLastError(ECShell, ShellResultText(hr));
  if (image->HasImage()) return true;
  if (!ShellExtractThumb(path, image, wantedSize, wantedSize)) return false;
  SetLastError(m_eErrorClass, CString());
  return true;
}

HRESULT VXPIMultiMedia::ShellExtractImage(const CString& path, int wantedSize, VXPIP* image) {
  CTZLogfileMethodTracker tracker(ShellLog(), 10, u"VXPIMultiMedia::ShellExtractImage", __LINE__, RK_SOURCE_FILE);
  try {
    IShellFolderPtr desktop;
    {
      IShellFolder* folder = nullptr;
      if (FAILED(SHGetDesktopFolder(&folder)) || !folder) return S_OK;
      desktop.Attach(folder);
    }
    PIDLIST_RELATIVE items = nullptr;
    HRESULT hr = desktop->ParseDisplayName(nullptr, nullptr, path, nullptr, &items, nullptr);
    if (FAILED(hr)) return hr;
    const auto freeItems = plat::MakeScopeExit([&] { ILFree(items); });
    IShellFolderPtr parent;
    PCUITEMID_CHILD child = nullptr;
    {
      IShellFolder* folder = nullptr;
      hr = SHBindToParent(items, &folder, &child);
      if (FAILED(hr)) return hr;
      parent.Attach(folder);
    }
    image->Unload();
    IExtractImagePtr extract;
    {
      IExtractImage* extractor = nullptr;
      hr = parent->GetUIObjectOf(nullptr, 1, &child, nullptr, &extractor);
      if (FAILED(hr) || !extractor) return hr;
      extract.Attach(extractor);
    }
    char16_t location[MAX_PATH] = {};
    DWORD priority = IEI_PRIORITY_MAX;
    const SIZE size{wantedSize, wantedSize};
    DWORD flags = IEIFLAG_SCREEN;
    hr = extract->GetLocation(location, MAX_PATH, &priority, &size, 8, &flags);
    if (hr == S_OK || hr == E_PENDING) {
      HBITMAP bitmap = nullptr;
      hr = extract->Extract(&bitmap);
      if (SUCCEEDED(hr) && bitmap) ShellLoadBitmap(bitmap, image);
    }
    return hr;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return E_FAIL;
}

bool VXPIMultiMedia::ShellExtractThumb(const CString& path, VXPIP* image, int width, int height) {
  CTZLogfileMethodTracker tracker(ShellLog(), 10, u"VXPIMultiMedia::ShellExtractThumb", __LINE__, RK_SOURCE_FILE);
  try {
    IShellItemImageFactoryPtr factory;
    {
      IShellItemImageFactory* item = nullptr;
      if (FAILED(SHCreateItemFromParsingName(path, nullptr, &item)) || !item) return false;
      factory.Attach(item);
    }
    HBITMAP bitmap = nullptr;
    if (FAILED(factory->GetImage(SIZE{width, height}, SIIGBF_RESIZETOFIT, &bitmap)) || !bitmap) return false;
    return ShellLoadBitmap(bitmap, image);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}
