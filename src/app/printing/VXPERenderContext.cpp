// VXPERenderContext: defaults, the printer DC, the output profile and the
// binary form (see VXPERenderContext.h).
#include "src/app/printing/VXPERenderContext.h"

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "gdi/AfxGdi.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/VXPrintQueue.h"
#include "src/app/printing/VXPrinter.h"
#include "win32/WinError.h"

namespace {

// Fills, stores and loads the settings of a render and manages the device context that goes with
// them. The constructor and the destructor both run Clear, which drops the DC first and then sets
// the defaults. CreatePrinterDC builds a printer's DC from the device blocks the print queue holds
// for PrinterName, so the name has to be set before the call. Store and Load mirror each other
// field by field; a change to one needs the same change in the other.
constexpr WORD kRenderContextVersion = 1;
constexpr WORD kRenderContextNumberVersion = 1;

void RenderContextStoreNumber(CRKFile& file, const VXNumber& number) {
  file << kRenderContextNumberVersion << number.Unit << number.Value;
}

void RenderContextLoadNumber(CRKFile& file, VXNumber& number) {
  WORD version = 0;
  file >> version >> number.Unit >> number.Value;
}

}  // namespace

VXPERenderContext::VXPERenderContext(CTZLLogfile* log) : m_log(log) { Clear(); }

VXPERenderContext::~VXPERenderContext() { Clear(); }

// PrinterName, the units of the two offsets and the testing switch are left as they are, so a
// caller can clear the context and create the DC of the same printer again.
void VXPERenderContext::Clear() {
  ReleasePrinterDC();
  Aborted = false;
  PagesRendered = 0;
  Target = eTargetScreen;
  FitMode = eFitPage;
  Scale = 1.0;
  Position = ePositionCentre;
  OffsetLeft.Value = 0.0;
  OffsetTop.Value = 0.0;
  Flags = 0;
  OutputFormat = 10;
  RenderRect.SetRectEmpty();
  ColorProfile = eProfileProgramRGB;
  RenderIntent = 0;
  CustomProfile.Empty();
  ProofProfile.Empty();
  OutputPath.Empty();
  DocumentName.Empty();
  PageFrom = 0;
  PageTo = 0;
  OutputFolder.Empty();
  EmptyOutputFolder = false;
  FileName.Empty();
  Quality = 85;
  Sharpen = 10;
  Brightness = 0;
  Contrast = 0;
  Saturation = 0;
}

bool VXPERenderContext::CreatePrinterDC() {
  // Dropping the old DC first means that every failure below leaves DC null and the resolution at
  // 72 x 72, not a DC of another printer.
  ReleasePrinterDC();
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  VXPrintQueue* queue = app ? app->GetPrintQueue() : nullptr;
  SPrinterDevice* device = queue ? queue->GetPrinterDevice(PrinterName) : nullptr;
  if (!device) return false;
  VXPrinterBlockLock names(device->DevNames);
  VXPrinterBlockLock mode(device->DevMode);
  const WCHAR* driver = names.DevNamesText(&DEVNAMES::wDriverOffset);
  const WCHAR* printer = names.DevNamesText(&DEVNAMES::wDeviceOffset);
  const WCHAR* port = names.DevNamesText(&DEVNAMES::wOutputOffset);
  const DEVMODEW* settings = mode.DevMode();
  if (!driver || !printer || !port || !settings) {
    // A block the designer edited or the settings store gave back may be short.
    if (m_log)
      m_log->AddError((u"Printing: The device settings of the printer are damaged: " + PrinterName).GetString(),
                      __LINE__, RK_SOURCE_FILE);
    return false;
  }
  HDC hdc = CreateDCW(driver, printer, port, settings);
  if (!hdc) {
    // The error code is taken before anything else runs, because a later system call could
    // overwrite it.
    const DWORD error = GetLastError();
    CString text;
    text.Format(u"Printing: Failed to create printer device context: %lu %x", error, error);
    if (m_log) m_log->AddError(text.GetString(), __LINE__, RK_SOURCE_FILE);
    return false;
  }
  DC = new CDC;
  DC->Attach(hdc);
  // Dots per inch of the device: a 600 dpi printer gives 600 x 600 in place of the 72 x 72 set by
  // the release.
  Resolution = CSize(DC->GetDeviceCaps(LOGPIXELSX), DC->GetDeviceCaps(LOGPIXELSY));
  return true;
}

void VXPERenderContext::ReleasePrinterDC() {
  if (DC) {
    // Two separate try blocks: when DeleteDC throws, the object is still deleted.
    try {
      DC->DeleteDC();
    } catch (...) {
      if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    }
    try {
      delete DC;
    } catch (...) {
      if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    }
  }
  DC = nullptr;
  Resolution = CSize(72, 72);
}

CString VXPERenderContext::GetOutputProfilePath() const {
  if (ColorProfile == eProfileCustom) return CustomProfile;
  if (ColorProfile == eProfileNone) return CString();
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  // Without the application object the path starts empty, and the result is relative to the
  // current folder.
  CString path = app ? app->GetProgramFolder() : CString();
  path += u"color\\";
  switch (ColorProfile) {
    case eProfileProgramRGB: return path + u"orvida_rgb.icm";
    case eProfileProPhotoRGB: return path + u"ProPhotoRGB.icm";
    case eProfileAdobeRGB: return path + u"AdobeRGB1998.icc";
    default: return path;
  }
}

bool VXPERenderContext::CanAlphaBlend() const {
  if (!DC || m_cannotBlendForTesting) return false;
  // A display is accepted before its capability bits are asked for; other devices must report
  // constant alpha.
  if (DC->GetDeviceCaps(TECHNOLOGY) == DT_RASDISPLAY) return true;
  return (DC->GetDeviceCaps(SHADEBLENDCAPS) & SB_CONST_ALPHA) != 0;
}

bool VXPERenderContext::Store(CRKFile& file) const {
  file << kRenderContextVersion << Target << FitMode << Scale << Position;
  RenderContextStoreNumber(file, OffsetLeft);
  RenderContextStoreNumber(file, OffsetTop);
  file << static_cast<UINT>(Flags) << OutputFormat << RenderRect << PrinterName << ColorProfile << RenderIntent
       << CustomProfile << ProofProfile << OutputPath << DocumentName << Resolution << PageFrom << PageTo
       << OutputFolder << EmptyOutputFolder << FileName << Quality << Sharpen << Brightness << Contrast << Saturation;
  return true;
}

bool VXPERenderContext::Load(CRKFile& file) {
  WORD version = 0;
  UINT flags = 0;
  file >> version >> Target >> FitMode >> Scale >> Position;
  RenderContextLoadNumber(file, OffsetLeft);
  RenderContextLoadNumber(file, OffsetTop);
  file >> flags >> OutputFormat >> RenderRect >> PrinterName >> ColorProfile >> RenderIntent >> CustomProfile >>
      ProofProfile >> OutputPath >> DocumentName >> Resolution >> PageFrom >> PageTo >> OutputFolder >>
      EmptyOutputFolder >> FileName >> Quality >> Sharpen >> Brightness >> Contrast >> Saturation;
  // Flags is assigned only after the whole record was read, so a stream exception leaves its old
  // value, while fields read before the exception keep the new ones.
  Flags = flags;
  return true;
}
