// The default image plug-in over the image layer.
#include "VXPIImgDef.h"

#include "imaging/VXPIP.h"
#include "win32/ScopeExit.h"

// The name under which this build of the plug-in is configured.
#ifndef VXPI_IMGDEF_SHORT_NAME
#error "VXPI_IMGDEF_SHORT_NAME names the plug-in"
#endif

namespace {

// The only error class of this plug-in: the image layer failed.
constexpr VXPlugInBase::EErrorClass kImgDefImageFailed = static_cast<VXPlugInBase::EErrorClass>(1);

}  // namespace

// Nothing is set up here: both members start from their initializers, and the image layer is
// touched only while a load runs.
VXPIImgDef::VXPIImgDef() = default;
VXPIImgDef::~VXPIImgDef() = default;

void VXPIImgDef::Terminate() { CloseFile(); }

SVXPIPlugInInfo* VXPIImgDef::GetPlugInInfo() {
  m_Info = SVXPIPlugInInfo();
  m_Info.Version = 0x0100;
  m_Info.Name = u"Image formats";
  m_Info.ShortName = VXPI_IMGDEF_SHORT_NAME;
  m_Info.Description = u"The image formats the image layer reads.";
  return &m_Info;
}

void VXPIImgDef::ReservedHook(DWORD) {}

bool VXPIImgDef::OpenFile(CString path) {
  m_strOpenFile = path;
  return true;
}

bool VXPIImgDef::ReservedQuery(DWORD) { return false; }

bool VXPIImgDef::CloseFile() {
  m_strOpenFile.Empty();
  return true;
}

// Static because the image takes a plain function pointer; user carries the plug-in back in.
// Answering false makes the running load fail. The abort flag is tested first, so after an abort
// the caller's callback isn't asked again.
bool VXPIImgDef::ProgressFromImage(ULONG_PTR user, int, int percent) {
  auto* self = reinterpret_cast<VXPIImgDef*>(user);
  if (self->m_bAbort.load()) return false;
  if (PCallBack callBack = self->GetCallBack()) {
    SCBIData data;
    data.UserData = self->GetCallBackUserData();
    data.Kind = CBKProgress;
    data.Value = percent;
    // The callback's false ends this load only; the abort flag stays as it is.
    if (!callBack(&data)) return false;
  }
  // An abort asked for while the callback ran counts at once.
  return !self->m_bAbort.load();
}

template <typename Load>
bool VXPIImgDef::RunLoad(VXPIP* image, Load&& load) {
  if (!image) {
    SetLastError(kImgDefImageFailed, u"no image to load into");
    return false;
  }
  // An abort counts only for the load that is running. A flag left over from an earlier load would
  // stop this one at its first report.
  m_bAbort.store(false);
  // The image is the caller's: its own callback comes back afterwards.
  VXPIP::PIPOpCallback previous = nullptr;
  ULONG_PTR previousUser = 0;
  image->GetOpCallback(previous, previousUser);
  image->SetOpCallback(&VXPIImgDef::ProgressFromImage, reinterpret_cast<ULONG_PTR>(this));
  // Runs on every way out, also when load throws. Without it the image would keep a pointer to
  // this plug-in after the call.
  const auto restore = plat::MakeScopeExit([&] { image->SetOpCallback(previous, previousUser); });
  if (load()) {
    SetLastError(ECNone, CString());
    return true;
  }
  SetLastError(kImgDefImageFailed, image->GetLastErrorMessage());
  return false;
}

bool VXPIImgDef::LoadFile(CString path, VXPIP* image, SLoadInfo* options, bool) {
  // Null options mean the defaults, which have no box and so give the whole page.
  const SLoadInfo info = options ? *options : SLoadInfo();
  return RunLoad(image, [&] {
    if (info.LowRes && (info.BoxWidth > 0 || info.BoxHeight > 0)) {
      // The sides are passed as short, hence the cap: 40000 would otherwise wrap to -25536.
      return image->LoadThumbnail(path, static_cast<short>(std::min<LONG>(info.BoxWidth, 32767)),
                                  static_cast<short>(std::min<LONG>(info.BoxHeight, 32767)), VXPIP::eResampleSmooth);
    }
    return image->Load(path, static_cast<short>(info.Page));
  });
}

bool VXPIImgDef::LoadData(const BYTE* data, UINT size, VXPIP* image, SLoadInfo* options) {
  const SLoadInfo info = options ? *options : SLoadInfo();
  // One positive side is enough for a box. Without a box both sides go down as 0 and the picture
  // comes in full.
  const bool box = info.LowRes && (info.BoxWidth > 0 || info.BoxHeight > 0);
  return RunLoad(image, [&] {
    return image->LoadData(data, size, static_cast<short>(info.Page),
                           box ? static_cast<short>(std::min<LONG>(info.BoxWidth, 32767)) : short(0),
                           box ? static_cast<short>(std::min<LONG>(info.BoxHeight, 32767)) : short(0),
                           VXPIP::eResampleSmooth, nullptr);
  });
}

// Returns at once; the load ends when ProgressFromImage next reads the flag.
void VXPIImgDef::AbortLoad() { m_bAbort.store(true); }

VXPIStageWindow* VXPIImgDef::GetStageWindow(const UINT&, DWORD, CWnd*, UINT) { return nullptr; }

VXPI_EXPORT VXPIFileFormat* VXPI_CreatePlugIn() { return new VXPIImgDef; }
