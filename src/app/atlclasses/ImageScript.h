#pragma once
// CImageScript: the image object of scripts (coclass RKImage, interface
// IRKImage). It owns one picture of the image layer (a VXPIP made with the
// application's log and the RAW defaults off) for its whole life; loading,
// creating, copying and pasting change the picture inside that VXPIP.
// Files load through the plug-in of their extension, as everywhere else in
// the program; saves go through the image layer, which writes beside the
// target and renames only a whole file over it (a page appended to a TIFF
// file too: the old file stays until the new one is whole).
//
// Used on the thread of the calling script; no locks. The clipboard
// members, and the markup drawing of RenderText and RenderMarkup, run on
// the GUI thread (RKGuiThreadRoad.h).
//
// Error rule: the method pattern (RKScriptHelper.h) under
// "atlclasses/ImageScript", each member tracked at level 50 as
// "CImageScript::<member>" but for Invert, StripMetadata and QRCode, which
// scripts call in their loops. Some results of the layer are no error
// (Invert, GaussianBlur, Fill, FillAlphaChannel, InvertAlphaChannel and the
// drawing steps). A failure of the image layer is E_FAIL with the
// layer's own text as the error information (RKReportLayerError). A load
// that fails is no error: Result False and ErrorMessage tell it. A size the
// layer cannot hold (sides and pixel count as the imaging SDK limits them),
// a zero side, an unknown resample method or a non-finite number is refused
// before anything changes. Another image object that is not ours (or
// Nothing) is E_POINTER without error information. A border that would
// take the picture beyond the layer's largest is refused and the picture
// stays; a markup rectangle is limited to the picture. A colour that cannot
// be translated is the translation's failure, without error information.
#include <memory>

#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"
#include "win32/Geometry.h"

class VXPIP;

class CImageScript : public CRKComClass<CImageScript, IRKImage, CLSID_RKImage> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/ImageScript";

  CImageScript();
  ~CImageScript() override;

  // The object's picture, for the program's makers that fill it (the
  // database's thumbnail and cache images) and for the tests.
  VXPIP& Image() { return *m_image; }

  // IRKImage: loading, saving and formats
  HRESULT get_Width(ULONG* pVal) override;
  HRESULT get_Height(ULONG* pVal) override;
  HRESULT get_BPP(SHORT* pVal) override;
  HRESULT LoadFile(BSTR FileName, SHORT PageNo, VARIANT* ErrorMessage, VARIANT_BOOL* Result) override;
  HRESULT SaveFile(BSTR FileName, RKImageSaveFormat Format, SHORT Quality, VARIANT_BOOL Append) override;
  HRESULT LoadLowRes(BSTR FileName, ULONG BoxWidth, ULONG BoxHeight, VARIANT* ErrorMessage,
                     VARIANT_BOOL* Result) override;
  HRESULT get_OriginalWidth(ULONG* pVal) override;
  HRESULT get_OriginalHeight(ULONG* pVal) override;
  HRESULT get_DPI(SHORT* DPIX, SHORT* DPIY) override;
  HRESULT get_FileName(BSTR* pVal) override;
  HRESULT get_ColorProfileName(BSTR* pVal) override;
  HRESULT GetExtensionForFormat(RKImageSaveFormat Format, BSTR* Extension) override;
  HRESULT ExifSetDPI(USHORT DPIX, USHORT DPIY) override;
  HRESULT put_SaveICCProfile(VARIANT_BOOL newVal) override;

  // size and geometry
  HRESULT Create(ULONG Width, ULONG Height, ULONG FillColor) override;
  HRESULT Resize(ULONG NewWidth, ULONG NewHeight, RKImageResampleMethod ResampleMethod,
                 VARIANT_BOOL KeepAspect) override;
  HRESULT ResizePercent(DOUBLE Percentage, RKImageResampleMethod ResampleMethod) override;
  HRESULT Rotate(DOUBLE Degrees, VARIANT_BOOL AddAlphaChannel) override;
  HRESULT Mirror() override;
  HRESULT Flip() override;
  HRESULT CalculateSizeWithAspect(ULONG* Width, ULONG* Height) override;

  // copying, the clipboard and pixels
  HRESULT Copy(IRKImage* Source) override;
  HRESULT CopyRect(IRKImage* Source, ULONG Left, ULONG Top, ULONG Width, ULONG Height) override;
  HRESULT CopyToClipboard() override;
  HRESULT PasteFromClipboard(VARIANT_BOOL* Result) override;
  HRESULT GetPixel(ULONG X, ULONG Y, ULONG* Color) override;

  // colours and tone (ImageScriptProcess.cpp)
  HRESULT Grayscale() override;
  HRESULT Tint(ULONG TintColor, SHORT Saturation) override;
  HRESULT ConvertTo24BPP() override;
  HRESULT AdjustHSV(SHORT PercentHue, SHORT PercentSaturation, SHORT PercentValue) override;
  HRESULT AdjustRGB(SHORT PercentRed, SHORT PercentGreen, SHORT PercentBlue) override;
  HRESULT AdjustGamma(DOUBLE Factor) override;
  HRESULT AdjustContrast(SHORT Percent) override;
  HRESULT AutoContrast(DOUBLE DiscardFraction) override;
  HRESULT AdjustLevels(ULONG Shadow, LONG MidTone, ULONG Hilight) override;
  HRESULT AutoLevel(DOUBLE DiscardFraction) override;
  HRESULT AdjustBrightness(SHORT Percent) override;
  HRESULT UnsharpMask(DOUBLE Radius, BYTE Percentage, BYTE Threshold, VARIANT_BOOL UseLAB) override;
  HRESULT NoiseRemoval(SHORT Radius) override;
  HRESULT RemoveScratches(SHORT Radius) override;
  HRESULT Invert() override;
  HRESULT GaussianBlur(DOUBLE Radius) override;
  HRESULT Fill(ULONG FillColor) override;

  // colour profiles
  HRESULT ConvertTosRGB() override;
  HRESULT SetICCProfile(BSTR FileName) override;
  HRESULT ApplyICCProfile(BSTR FileName) override;

  // drawing: through a drawing context over the picture, written back
  // whole, so that only the alpha mask and the colour profile survive of
  // what the picture carried (its EXIF, IPTC and XMP are gone)
  HRESULT AddBorder(ULONG Left, ULONG Top, ULONG Right, ULONG Bottom, ULONG Color) override;
  HRESULT AddOverlay(IRKImage* Source, BYTE Alpha, ULONG X, ULONG Y, RKImageAlignmentFlag Alignment) override;
  HRESULT RenderMarkup(BSTR Str, ULONG Top, ULONG Left, ULONG Right, ULONG Bottom, VARIANT* MarkupResult,
                       VARIANT_BOOL* Result) override;
  HRESULT RenderText(BSTR Str, ULONG FontColor, BSTR FontFamily, LONG FontSize, RKAlignment HorizontalAlign,
                     RKAlignment VerticalAlign) override;
  HRESULT StripMetadata() override;
  HRESULT QRCode(BSTR Text, USHORT MaxSize, SHORT BlockSize, VARIANT_BOOL* Result) override;

  // the alpha channel and Base64 text
  HRESULT FillAlphaChannel(BYTE Color) override;
  HRESULT InvertAlphaChannel() override;
  HRESULT SetAlphaChannel(IRKImage* Image) override;
  HRESULT CopyAlphaChannel(IRKImage* Image) override;
  HRESULT SaveBase64(RKImageSaveFormat Format, SHORT Quality, BSTR* Result) override;

 private:
  // The frame of a member: tracked at level 50 under the name, the work guarded.
  template <typename Work>
  HRESULT Tracked(const char16_t* member, int line, Work work);
  // The layer's failure as the member's error: the layer's text, or what
  // the member was doing when the layer has none.
  HRESULT LayerFailed(const char16_t* doing) const;
  // The layer's answer as the member's: S_OK, or its failure (LayerFailed).
  HRESULT Reported(bool done, const char16_t* doing) const { return done ? S_OK : LayerFailed(doing); }
  // The markup drawn into the rectangle of the picture and written back;
  // whether it parsed, its parser's reason into error when asked.
  bool DrawMarkup(const CRect& rect, const CString& markup, CString* error);
  // The load both loading members share; ErrorMessage as the script passed it.
  HRESULT LoadThroughPlugIn(const CString& path, SHORT page, ULONG boxWidth, ULONG boxHeight, bool lowRes,
                            VARIANT* ErrorMessage, VARIANT_BOOL* Result);
  // The picture resized to width x height (both from 1, within the layer's
  // largest picture); the current size changes nothing.
  HRESULT ResizeTo(ULONGLONG width, ULONGLONG height, RKImageResampleMethod method);

  const std::unique_ptr<VXPIP> m_image;
};
