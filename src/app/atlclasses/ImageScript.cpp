// CImageScript (ImageScript.h): the members for loading, saving, size and
// geometry, copying, the clipboard and pixels.
#include "src/app/atlclasses/ImageScript.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPlugInManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/RKGuiThreadRoad.h"
#include "ui/OleCtl.h"

namespace {

// The engine's options of the load request's two preview-size fields.
constexpr UINT kImageScriptPreviewWidthOption = 800;
constexpr UINT kImageScriptPreviewHeightOption = 810;
// What a failed load tells when no plug-in takes the file.
constexpr const char16_t* kImageScriptUnsupported = u"Unsupported";
// JPEG saves at this quality or below subsample the chroma 4:2:0, above it not at all.
constexpr SHORT kImageScriptFullChromaAbove = 70;
constexpr SHORT kImageScriptLowestQuality = 10, kImageScriptHighestQuality = 100;

// The type library's resample methods as the image layer names them; false
// for a value of neither. Mitchell's filter is a cubic one: the layer's
// plain bicubic stands in for it.
bool ImageScriptResample(RKImageResampleMethod method, VXPIP::EResampleType& resample) {
  // The enum comes from a script and can hold any number. A value outside the five leaves resample
  // as it was, and ResizeTo turns the false into an invalid argument before it touches the
  // picture.
  switch (method) {
    case rkrmNearestNeighbor: resample = VXPIP::eResampleNearest; return true;
    case rkrmBilinear: resample = VXPIP::eResampleBilinear; return true;
    case rkrmCubic: resample = VXPIP::eResampleSmooth; return true;
    case rkrmMitchell: resample = VXPIP::eResampleBicubic; return true;
    case rkrmLanczos: resample = VXPIP::eResampleLanczos; return true;
  }
  return false;
}

// The text of a BSTR argument (null is empty).
CString ImageScriptText(BSTR text) { return CString(text ? text : u"", static_cast<int>(SysStringLen(text))); }

// The plug-in manager the engine loads files with; the process's one
// without an engine.
VXPlugInManager* ImageScriptPlugIns() {
  // The engine may be missing, or be there without a manager yet; both cases fall through to the
  // process-wide instance, so callers use the result without a null test.
  CRKEngine5* engine = RKGetEngine();
  if (engine != nullptr && engine->PlugInManager() != nullptr) return engine->PlugInManager();
  return VXPlugInManager::Instance();
}

// The fallback stands in for a missing engine or a missing property, not for a poor value: a
// stored 0 is returned as 0.
LONG ImageScriptEngineInt(UINT option, LONG fallback) {
  CRKEngine5* engine = RKGetEngine();
  const VXProperty* property = engine ? engine->VXPGetProperty(option) : nullptr;
  return property ? property->GetInt() : fallback;
}

// The largest size of the picture's aspect ratio (width x height) inside
// the box, rounded as MulDiv rounds (half away from zero), in 64 bits so
// that no box a script gives overflows.
void ImageScriptFitBox(ULONGLONG width, ULONGLONG height, ULONGLONG& boxWidth, ULONGLONG& boxHeight) {
  // Width and height must both be at least 1, as each is a divisor here. Adding half the divisor
  // does the rounding: a 4000 x 3000 picture in an 800 x 800 box gives (2400000 + 2000) / 4000 =
  // 600, below 800, so the box becomes 800 x 600. A very flat picture can round to 0: 10000 x 10
  // in 100 x 100 gives 6000 / 10000 = 0, so callers must be ready for a side of 0.
  const ULONGLONG h = (boxWidth * height + width / 2) / width;
  if (h < boxHeight) {
    boxHeight = h;
  } else {
    // Here the height sets the scale. A 3000 x 4000 picture in 800 x 800 would need a height of
    // 1067 at full width, so the width is worked out from the height instead: (2400000 + 2000) /
    // 4000 = 600.
    boxWidth = (boxHeight * width + height / 2) / height;
  }
}

// The sides the layer takes at all; beyond them the SDK refuses anyway, and
// the int the layer passes on must not wrap.
constexpr ULONGLONG kImageScriptLargestSide = std::numeric_limits<int>::max();

}  // namespace

// The layer object exists from construction on, and the members use m_image without a null test.
// Having no picture is a state of that object, asked for with HasImage, not a null pointer.
CImageScript::CImageScript() : m_image(std::make_unique<VXPIP>(COrvidaApp::CurrentLog(), false)) {}

// Defaulted here, where VXPIP is a complete type, which the unique pointer's delete needs.
CImageScript::~CImageScript() = default;

// The tracker is a local of this frame, so it spans the whole guarded run of the work and ends
// after it. Members pass their own __LINE__, since the macro used in here would give the same line
// for all of them.
template <typename Work>
HRESULT CImageScript::Tracked(const char16_t* member, int line, Work work) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 50, member, line, kSource);
  return RKGuarded(kSource, line, work);
}

// Call this directly after the failed layer call, as it reads the last message m_image holds. The
// caller's text is used when the layer left none.
HRESULT CImageScript::LayerFailed(const char16_t* doing) const {
  CString text = m_image->GetLastErrorMessage();
  if (text.IsEmpty()) text = doing;
  return ReportLayerError(text);
}

// ---- information

HRESULT CImageScript::get_Width(ULONG* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  // A negative side counts as 0; cast without the clamp, -1 would reach the script as 4294967295.
  return Tracked(u"CImageScript::get_Width", __LINE__, [&] {
    *pVal = static_cast<ULONG>(std::max(m_image->Width(), 0));
    return S_OK;
  });
}

HRESULT CImageScript::get_Height(ULONG* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  return Tracked(u"CImageScript::get_Height", __LINE__, [&] {
    *pVal = static_cast<ULONG>(std::max(m_image->Height(), 0));
    return S_OK;
  });
}

HRESULT CImageScript::get_BPP(SHORT* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  return Tracked(u"CImageScript::get_BPP", __LINE__, [&] {
    *pVal = static_cast<SHORT>(m_image->BPP());
    return S_OK;
  });
}

HRESULT CImageScript::get_OriginalWidth(ULONG* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  // This comes from the layer's image info, while get_Width asks the layer for the current
  // picture's width.
  return Tracked(u"CImageScript::get_OriginalWidth", __LINE__, [&] {
    *pVal = m_image->ImageInfo().m_nOriginalWidth;
    return S_OK;
  });
}

HRESULT CImageScript::get_OriginalHeight(ULONG* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  return Tracked(u"CImageScript::get_OriginalHeight", __LINE__, [&] {
    *pVal = m_image->ImageInfo().m_nOriginalHeight;
    return S_OK;
  });
}

HRESULT CImageScript::get_DPI(SHORT* DPIX, SHORT* DPIY) {
  const CRKModuleState moduleState;
  // Both pointers are tested before either is written, so one bad pointer leaves the other value
  // untouched.
  if (!RKIsWritableOut(DPIX) || !RKIsWritableOut(DPIY)) return ReportInvalidArgument();
  return Tracked(u"CImageScript::get_DPI", __LINE__, [&] {
    *DPIX = static_cast<SHORT>(m_image->ImageInfo().m_nXResolution);
    *DPIY = static_cast<SHORT>(m_image->ImageInfo().m_nYResolution);
    return S_OK;
  });
}

HRESULT CImageScript::get_FileName(BSTR* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return Tracked(u"CImageScript::get_FileName", __LINE__, [&] {
    // The reference points into the layer's own info, so the text is copied into a new BSTR, which
    // the caller owns and must free. The out value was nulled beforehand, so a failure on the way
    // hands back null instead of a stray pointer.
    const CString& name = m_image->ImageInfo().m_strFileName;
    *pVal = SysAllocStringLen(name.GetString(), static_cast<UINT>(name.GetLength()));
    return S_OK;
  });
}

HRESULT CImageScript::get_ColorProfileName(BSTR* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return Tracked(u"CImageScript::get_ColorProfileName", __LINE__, [&] {
    // With no profile name the script gets an allocated empty string, since SysAllocStringLen with
    // length 0 does not return null.
    const CString& name = m_image->ImageInfo().m_strICCProfileName;
    *pVal = SysAllocStringLen(name.GetString(), static_cast<UINT>(name.GetLength()));
    return S_OK;
  });
}

// ---- loading

HRESULT CImageScript::LoadThroughPlugIn(const CString& path, SHORT page, ULONG boxWidth, ULONG boxHeight,
                                        bool lowRes, VARIANT* ErrorMessage, VARIANT_BOOL* Result) {
  // The old picture goes before anything can fail. Otherwise the HasImage tests below could take
  // it for the result of this load.
  m_image->Unload();
  VXPIFileFormat::SLoadInfo request;
  // A negative page is sign-extended and wraps: -1 arrives in the request as 4294967295.
  request.Page = static_cast<UINT>(static_cast<LONG>(page));
  // The request holds signed sides, so larger values are capped: 4294967295 becomes 2147483647
  // instead of -1. A full load passes 0 for both.
  request.BoxWidth = static_cast<LONG>(std::min<ULONG>(boxWidth, std::numeric_limits<LONG>::max()));
  request.BoxHeight = static_cast<LONG>(std::min<ULONG>(boxHeight, std::numeric_limits<LONG>::max()));
  request.LowRes = lowRes;
  // The preview hints go with full loads; a low-resolution load describes its size by the box and
  // sends 0 here. When the option cannot be read, the hint is 400.
  request.HintWidth = lowRes ? 0 : ImageScriptEngineInt(kImageScriptPreviewWidthOption, 400);
  request.HintHeight = lowRes ? 0 : ImageScriptEngineInt(kImageScriptPreviewHeightOption, 400);

  // The plug-in is picked by the file name's extension, not by the file's content, and may be
  // null.
  VXPIFileFormat* plugIn = ImageScriptPlugIns()->GetPlugInForExtension(VXFileSystem::GetExtFromFileName(path));
  // The order matters: the null test guards the call, and HasImage is asked after the load. A
  // plug-in that reports success but delivers no picture counts as a failure.
  if (plugIn != nullptr && plugIn->LoadFile(path, m_image.get(), &request, false) && m_image->HasImage()) {
    *Result = VARIANT_TRUE;
    return S_OK;
  }
  // A failed load leaves the blank picture every load starts from.
  if (!m_image->HasImage()) m_image->Create(1, 1, 24, RGB(0, 0, 0));
  // The message is optional. Automation passes an omitted optional argument as a VT_ERROR variant,
  // which is left alone just like a null pointer.
  if (ErrorMessage != nullptr && ErrorMessage->vt != VT_ERROR) {
    CString text = kImageScriptUnsupported;
    if (plugIn != nullptr) {
      LONG errorClass = 0;
      // The call needs the error class variable, but just the text goes on to the script.
      text = plugIn->LastErrorText(errorClass);
    }
    *ErrorMessage = VARIANT(text);
  }
  // A failed load is not a script error. The method itself succeeds, and Result keeps the False
  // that LoadFile and LoadLowRes set before calling.
  return S_OK;
}

HRESULT CImageScript::LoadFile(BSTR FileName, SHORT PageNo, VARIANT* ErrorMessage, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  // ErrorMessage may be null, but if given it must be writable. FileName and Result are required.
  if (FileName == nullptr || !RKIsWritableOut(Result) || (ErrorMessage != nullptr && !RKIsWritableOut(ErrorMessage)))
    return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return Tracked(u"CImageScript::LoadFile", __LINE__, [&] {
    return LoadThroughPlugIn(RKScriptFullPath(ImageScriptText(FileName)), PageNo, 0, 0, false, ErrorMessage, Result);
  });
}

HRESULT CImageScript::LoadLowRes(BSTR FileName, ULONG BoxWidth, ULONG BoxHeight, VARIANT* ErrorMessage,
                                 VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (FileName == nullptr || !RKIsWritableOut(Result) || (ErrorMessage != nullptr && !RKIsWritableOut(ErrorMessage)))
    return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return Tracked(u"CImageScript::LoadLowRes", __LINE__, [&] {
    const HRESULT loaded = LoadThroughPlugIn(RKScriptFullPath(ImageScriptText(FileName)), 0, BoxWidth, BoxHeight,
                                             true, ErrorMessage, Result);
    // Leaving here on a failed load keeps the 1 x 1 blank picture out of the size steps below.
    if (FAILED(loaded) || *Result != VARIANT_TRUE) return loaded;
    // The plug-in may deliver more than the box asked for, so the picture is shrunk here: 1600 x
    // 1200 for a box of 800 x 800 ends as 800 x 600. One that already fits is not enlarged.
    const ULONGLONG width = static_cast<ULONGLONG>(m_image->Width()), height = static_cast<ULONGLONG>(m_image->Height());
    // A box without a side is no box: the delivered size stays.
    if (BoxWidth == 0 || BoxHeight == 0 || (width <= BoxWidth && height <= BoxHeight)) return S_OK;
    ULONGLONG fitWidth = BoxWidth, fitHeight = BoxHeight;
    ImageScriptFitBox(width, height, fitWidth, fitHeight);
    // The fit can round a side to 0, as with 10000 x 10 in a box of 100 x 100; the resize is then
    // skipped and the delivered size stays.
    if (fitWidth >= 1 && fitHeight >= 1 && (fitWidth != width || fitHeight != height))
      m_image->Resize(static_cast<int>(fitWidth), static_cast<int>(fitHeight), VXPIP::eResampleSmooth, true);
    return S_OK;
  });
}

// ---- saving and formats

HRESULT CImageScript::SaveFile(BSTR FileName, RKImageSaveFormat Format, SHORT Quality, VARIANT_BOOL Append) {
  const CRKModuleState moduleState;
  if (FileName == nullptr) return ReportInvalidArgument();
  return Tracked(u"CImageScript::SaveFile", __LINE__, [&] {
    const CString path = RKScriptFullPath(ImageScriptText(FileName));
    // Both branches set the subsampling, so that a setting from an earlier save on this object
    // does not carry over. Testing the raw quality is enough, because the clamp below cannot move
    // a value across 70.
    if (Quality <= kImageScriptFullChromaAbove)
      m_image->SetJPEGChromaSubsampling(2, 2, 1, 1, 1, 1);
    else
      m_image->SetJPEGChromaSubsampling(1, 1, 1, 1, 1, 1);
    // Out-of-range values are pulled in, not refused: -5 saves at 10 and 250 at 100.
    const int quality = std::clamp<int>(Quality, kImageScriptLowestQuality, kImageScriptHighestQuality);
    // The layer keeps its text of an unknown format to itself.
    CString extension;
    // This call serves as the check that the layer knows the format, before the script's number is
    // cast and used for writing. The extension is not used, so the file name stays as the script
    // gave it.
    if (!VXPIP::GetExtensionForFormat(static_cast<VXPIP::EFormat>(Format), extension))
      return ReportLayerError(u"unknown save format");
    // A page for a file that is not there yet is its first.
    if (Append != VARIANT_FALSE && VXFileSystem::FileExistsStatic(path)) {
      if (!m_image->AppendPage(path, static_cast<VXPIP::EFormat>(Format), quality, 0.1, true))
        return LayerFailed(u"the page could not be appended");
      return S_OK;
    }
    if (!m_image->Save(path, static_cast<VXPIP::EFormat>(Format), false, quality, 0.1, true))
      return LayerFailed(u"the image could not be saved");
    return S_OK;
  });
}

HRESULT CImageScript::GetExtensionForFormat(RKImageSaveFormat Format, BSTR* Extension) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Extension)) return ReportInvalidArgument();
  *Extension = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CString extension;
    // Unlike SaveFile, an unknown format is no error here: the script gets an empty string.
    // Emptying the text drops anything the layer may have put there.
    if (!VXPIP::GetExtensionForFormat(static_cast<VXPIP::EFormat>(Format), extension)) extension.Empty();
    *Extension = SysAllocStringLen(extension.GetString(), static_cast<UINT>(extension.GetLength()));
    return S_OK;
  });
}

HRESULT CImageScript::ExifSetDPI(USHORT DPIX, USHORT DPIY) {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::ExifSetDPI", __LINE__, [&] {
    if (!m_image->SetPhysicalPixelsPerInch(DPIX, DPIY)) return LayerFailed(u"the resolution could not be set");
    return S_OK;
  });
}

// Only True itself switches embedding on: a script's 1 is no True.
HRESULT CImageScript::put_SaveICCProfile(VARIANT_BOOL newVal) {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::put_SaveICCProfile", __LINE__, [&] {
    // VARIANT_TRUE is -1, hence the exact comparison. Append, KeepAspect and AddAlphaChannel, by
    // contrast, take any nonzero value as True.
    m_image->EnableICCProfileSave(newVal == VARIANT_TRUE);
    return S_OK;
  });
}

// ---- size and geometry

HRESULT CImageScript::Create(ULONG Width, ULONG Height, ULONG FillColor) {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::Create", __LINE__, [&] {
    COLORREF color = COLORREF(0);
    // This turns a system colour index into a real RGB value and fails for an invalid colour. It
    // runs first, so a bad colour leaves the old picture in place.
    const HRESULT translated = OleTranslateColor(FillColor, nullptr, &color);
    if (FAILED(translated)) return translated;
    if (Width == 0 || Height == 0) return ReportLayerError(u"the new size is below 1");
    // The sides arrive unsigned and are cast to int below; without this test 4294967295 would
    // become -1.
    if (Width > kImageScriptLargestSide || Height > kImageScriptLargestSide)
      return ReportLayerError(u"the picture is too large");
    // The SDK refuses a picture beyond its largest before it allocates,
    // and the old picture stays.
    if (!m_image->Create(static_cast<int>(Width), static_cast<int>(Height), 24, color))
      return LayerFailed(u"the picture could not be made");
    // The layer gives a new picture an opaque mask, which saves would write
    // as a fourth channel: a 24-bit format's file would hold 32 bits.
    m_image->MergeTransparency();
    return S_OK;
  });
}

// The shared last step of Resize and ResizePercent. It does no tracking or guarding itself, so it
// has to be called from inside a Tracked work, as both do.
HRESULT CImageScript::ResizeTo(ULONGLONG width, ULONGLONG height, RKImageResampleMethod method) {
  VXPIP::EResampleType resample = VXPIP::eResampleNearest;
  if (!ImageScriptResample(method, resample)) return ReportInvalidArgument();
  if (!m_image->HasImage()) return ReportLayerError(u"the image holds no picture");
  if (width == 0 || height == 0) return ReportLayerError(u"the new size is below 1");
  if (width > kImageScriptLargestSide || height > kImageScriptLargestSide)
    return ReportLayerError(u"the new size is out of range");
  // Resampling to the same size would gain nothing. Resize gets here after fitting too: 4000 x
  // 3000 in a box of 4000 x 5000 stays 4000 x 3000.
  if (width == static_cast<ULONGLONG>(m_image->Width()) && height == static_cast<ULONGLONG>(m_image->Height()))
    return S_OK;
  if (!m_image->Resize(static_cast<int>(width), static_cast<int>(height), resample, true))
    return LayerFailed(u"the image could not be resized");
  return S_OK;
}

HRESULT CImageScript::Resize(ULONG NewWidth, ULONG NewHeight, RKImageResampleMethod ResampleMethod,
                             VARIANT_BOOL KeepAspect) {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::Resize", __LINE__, [&] {
    ULONGLONG width = NewWidth, height = NewHeight;
    // An unchanged size succeeds before the resample method is looked at, so an unknown method
    // goes unreported in this case.
    if (width == static_cast<ULONGLONG>(m_image->Width()) && height == static_cast<ULONGLONG>(m_image->Height()))
      return S_OK;
    // The fit divides by the picture's sides, so they must be above 0. A requested side of 0 skips
    // the fit and is reported by ResizeTo. The fit also enlarges: 400 x 300 in 800 x 800 becomes
    // 800 x 600.
    if (KeepAspect != VARIANT_FALSE && width != 0 && height != 0 && m_image->Width() > 0 && m_image->Height() > 0)
      ImageScriptFitBox(static_cast<ULONGLONG>(m_image->Width()), static_cast<ULONGLONG>(m_image->Height()), width,
                        height);
    return ResizeTo(width, height, ResampleMethod);
  });
}

HRESULT CImageScript::ResizePercent(DOUBLE Percentage, RKImageResampleMethod ResampleMethod) {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::ResizePercent", __LINE__, [&] {
    // NaN and infinity are refused first, as neither gives a size that could be converted to an
    // integer.
    if (!std::isfinite(Percentage)) return ReportInvalidArgument();
    // As the layer scales: each side times the percentage, truncated.
    const double width = std::trunc(m_image->Width() * Percentage / 100.0);
    // Truncation, not rounding: 1001 x 667 at 50 percent gives 500 x 333.
    const double height = std::trunc(m_image->Height() * Percentage / 100.0);
    // Zero and negative percentages end here as well. A missing picture has sides that fail the
    // same test, so it is told apart inside to give the fitting message.
    if (!(width >= 1.0 && height >= 1.0)) {
      if (!m_image->HasImage()) return ReportLayerError(u"the image holds no picture");
      return ReportLayerError(u"the new size is below 1");
    }
    const double largest = static_cast<double>(kImageScriptLargestSide);
    // A huge percentage can give a side that no 64-bit integer holds, and casting that is
    // undefined. Capping at one above the largest side keeps the cast valid while ResizeTo still
    // sees the size as out of range.
    return ResizeTo(static_cast<ULONGLONG>(std::min(width, largest + 1.0)),
                    static_cast<ULONGLONG>(std::min(height, largest + 1.0)), ResampleMethod);
  });
}

HRESULT CImageScript::Rotate(DOUBLE Degrees, VARIANT_BOOL AddAlphaChannel) {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::Rotate", __LINE__, [&] {
    // An angle that is not a finite number is refused before it reaches the layer.
    if (!std::isfinite(Degrees)) return ReportInvalidArgument();
    if (!m_image->Rotate(Degrees, AddAlphaChannel != VARIANT_FALSE)) return LayerFailed(u"the image could not be rotated");
    return S_OK;
  });
}

HRESULT CImageScript::Mirror() {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::Mirror", __LINE__, [&] {
    // There is no picture test here, in Flip or in Rotate; a refusal by the layer comes back
    // through LayerFailed.
    if (!m_image->Mirror()) return LayerFailed(u"the image could not be mirrored");
    return S_OK;
  });
}

HRESULT CImageScript::Flip() {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::Flip", __LINE__, [&] {
    if (!m_image->Flip()) return LayerFailed(u"the image could not be flipped");
    return S_OK;
  });
}

// An image without a size has no aspect ratio: the box stays as it is.
HRESULT CImageScript::CalculateSizeWithAspect(ULONG* Width, ULONG* Height) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Width) || !RKIsWritableOut(Height)) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    // This also protects the fit from dividing by 0.
    if (m_image->Width() <= 0 || m_image->Height() <= 0) return S_OK;
    // Both parameters go in as the box and come out as the fitted size. For a 6000 x 4000 picture,
    // 1000 x 1000 becomes 1000 x 667. A box with a side of 0 comes back as 0 x 0.
    ULONGLONG width = *Width, height = *Height;
    ImageScriptFitBox(static_cast<ULONGLONG>(m_image->Width()), static_cast<ULONGLONG>(m_image->Height()), width,
                      height);
    *Width = static_cast<ULONG>(width);
    *Height = static_cast<ULONG>(height);
    return S_OK;
  });
}

// ---- copying

HRESULT CImageScript::Copy(IRKImage* Source) {
  const CRKModuleState moduleState;
  if (Source == nullptr) return E_POINTER;
  return Tracked(u"CImageScript::Copy", __LINE__, [&] {
    CImageScript* source = nullptr;
    // The interface pointer has to lead to the implementing object, since the copy reads its
    // m_image directly. If that fails, the code is handed on unchanged.
    const HRESULT found = RKGetScriptObject(Source, IID_IRKImage, &source);
    if (FAILED(found)) return found;
    // A copy of itself is itself (the layer would drop the picture it reads).
    if (source == this) return S_OK;
    if (!m_image->Copy(*source->m_image)) return LayerFailed(u"the source image holds no picture");
    return S_OK;
  });
}

HRESULT CImageScript::CopyRect(IRKImage* Source, ULONG Left, ULONG Top, ULONG Width, ULONG Height) {
  const CRKModuleState moduleState;
  if (Source == nullptr) return E_POINTER;
  return Tracked(u"CImageScript::CopyRect", __LINE__, [&] {
    CImageScript* source = nullptr;
    const HRESULT found = RKGetScriptObject(Source, IID_IRKImage, &source);
    if (FAILED(found)) return found;
    // The rectangle limited to the source in 64 bits, so that no sum wraps;
    // a side of 0 counts as 1.
    const VXPIP& from = *source->m_image;
    // Negative sides count as 0, so a source without a size yields an empty rectangle, not a huge
    // one.
    const ULONGLONG sourceWidth = static_cast<ULONGLONG>(std::max(from.Width(), 0));
    const ULONGLONG sourceHeight = static_cast<ULONGLONG>(std::max(from.Height(), 0));
    const ULONGLONG left = std::min<ULONGLONG>(Left, sourceWidth), top = std::min<ULONGLONG>(Top, sourceHeight);
    // In 32 bits, a Left of 4294967295 plus a Width of 10 would wrap to 9. For a 100 x 80 source,
    // Left 90, Top 70, Width 50 and Height 0 give the columns 90 to 100 and the rows 70 to 71, a
    // 10 x 1 picture. A Left of 200 limits both edges to 100, which leaves the rectangle empty.
    const ULONGLONG right = std::min<ULONGLONG>(ULONGLONG(Left) + std::max<ULONG>(Width, 1), sourceWidth);
    const ULONGLONG bottom = std::min<ULONGLONG>(ULONGLONG(Top) + std::max<ULONG>(Height, 1), sourceHeight);
    const CRect rect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom));
    // From itself through a copy: the layer must not read what it writes.
    std::optional<VXPIP> own;
    // The full copy is made just for this case. The optional lives outside the if, so the copy is
    // still there while the layer reads from it.
    if (source == this) own.emplace(from);
    if (!m_image->Copy(own ? *own : from, rect)) return LayerFailed(u"the rectangle lies outside the source");
    return S_OK;
  });
}

// ---- the clipboard and pixels

HRESULT CImageScript::CopyToClipboard() {
  const CRKModuleState moduleState;
  return Tracked(u"CImageScript::CopyToClipboard", __LINE__, [&] {
    if (!m_image->HasImage()) return ReportLayerError(u"the image holds no picture");
    // The lambda uses this object's picture by reference, and its bool comes back as the result of
    // RKOnGuiThread, so success or failure is known here.
    if (!RKOnGuiThread([&] { return m_image->CopyToClipboard(true); }))
      return LayerFailed(u"the image could not be put on the clipboard");
    return S_OK;
  });
}

// No image on the clipboard is no error: False, and the picture stays.
HRESULT CImageScript::PasteFromClipboard(VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return Tracked(u"CImageScript::PasteFromClipboard", __LINE__, [&] {
    // Result was set to False beforehand and changes when the layer reports a pasted picture.
    if (RKOnGuiThread([&] { return m_image->PasteFromClipboard(true, false); })) *Result = VARIANT_TRUE;
    return S_OK;
  });
}

HRESULT CImageScript::GetPixel(ULONG X, ULONG Y, ULONG* Color) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Color)) return ReportInvalidArgument();
  *Color = 0;
  return Tracked(u"CImageScript::GetPixel", __LINE__, [&] {
    // Outside the picture the answer is success with 0, which a script cannot tell from a black
    // pixel. Without the clamp, a negative side would turn into a huge limit and let such
    // coordinates through.
    if (X >= static_cast<ULONG>(std::max(m_image->Width(), 0)) || Y >= static_cast<ULONG>(std::max(m_image->Height(), 0)))
      return S_OK;
    COLORREF color = COLORREF(0);
    // A COLORREF keeps red in its lowest byte: pure red reads as 255 and pure blue as 16711680. If
    // the layer cannot read the pixel, the 0 set above stays.
    if (m_image->GetPixelColor(CPoint(static_cast<int>(X), static_cast<int>(Y)), color)) *Color = static_cast<ULONG>(color);
    return S_OK;
  });
}
