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
// members run on the GUI thread (RKGuiThreadRoad.h).
//
// Error rule: the method pattern (RKScriptHelper.h) under
// "atlclasses/ImageScript", each member tracked at level 50 as
// "CImageScript::<member>". A failure of the image layer is E_FAIL with the
// layer's own text as the error information (RKReportLayerError). A load
// that fails is no error: Result False and ErrorMessage tell it. A size the
// layer cannot hold (sides and pixel count as the imaging SDK limits them),
// a zero side, an unknown resample method or a non-finite number is refused
// before anything changes. Another image object that is not ours (or
// Nothing) is E_POINTER without error information. The processing and
// drawing members answer E_NOTIMPL until the colour, drawing and alpha work
// of the image object lands.
#include <memory>

#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"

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

  // Colour operations, profiles, drawing, the alpha channel and Base64 text
  // wait for the image object's processing and drawing work.
  HRESULT Grayscale() override { return E_NOTIMPL; }
  HRESULT Tint(ULONG, SHORT) override { return E_NOTIMPL; }
  HRESULT ConvertTo24BPP() override { return E_NOTIMPL; }
  HRESULT AdjustHSV(SHORT, SHORT, SHORT) override { return E_NOTIMPL; }
  HRESULT AdjustRGB(SHORT, SHORT, SHORT) override { return E_NOTIMPL; }
  HRESULT AdjustGamma(DOUBLE) override { return E_NOTIMPL; }
  HRESULT AdjustContrast(SHORT) override { return E_NOTIMPL; }
  HRESULT AutoContrast(DOUBLE) override { return E_NOTIMPL; }
  HRESULT AdjustLevels(ULONG, LONG, ULONG) override { return E_NOTIMPL; }
  HRESULT AutoLevel(DOUBLE) override { return E_NOTIMPL; }
  HRESULT AdjustBrightness(SHORT) override { return E_NOTIMPL; }
  HRESULT UnsharpMask(DOUBLE, BYTE, BYTE, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT NoiseRemoval(SHORT) override { return E_NOTIMPL; }
  HRESULT RemoveScratches(SHORT) override { return E_NOTIMPL; }
  HRESULT ConvertTosRGB() override { return E_NOTIMPL; }
  HRESULT SetICCProfile(BSTR) override { return E_NOTIMPL; }
  HRESULT ApplyICCProfile(BSTR) override { return E_NOTIMPL; }
  HRESULT AddBorder(ULONG, ULONG, ULONG, ULONG, ULONG) override { return E_NOTIMPL; }
  HRESULT AddOverlay(IRKImage*, BYTE, ULONG, ULONG, RKImageAlignmentFlag) override { return E_NOTIMPL; }
  HRESULT RenderMarkup(BSTR, ULONG, ULONG, ULONG, ULONG, VARIANT*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT RenderText(BSTR, ULONG, BSTR, LONG, RKAlignment, RKAlignment) override { return E_NOTIMPL; }
  HRESULT StripMetadata() override { return E_NOTIMPL; }
  HRESULT QRCode(BSTR, USHORT, SHORT, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Invert() override { return E_NOTIMPL; }
  HRESULT Fill(ULONG) override { return E_NOTIMPL; }
  HRESULT GaussianBlur(DOUBLE) override { return E_NOTIMPL; }
  HRESULT FillAlphaChannel(BYTE) override { return E_NOTIMPL; }
  HRESULT InvertAlphaChannel() override { return E_NOTIMPL; }
  HRESULT SetAlphaChannel(IRKImage*) override { return E_NOTIMPL; }
  HRESULT CopyAlphaChannel(IRKImage*) override { return E_NOTIMPL; }
  HRESULT SaveBase64(RKImageSaveFormat, SHORT, BSTR*) override { return E_NOTIMPL; }

 private:
  // The frame of a member: tracked at level 50 under the name, the work guarded.
  template <typename Work>
  HRESULT Tracked(const char16_t* member, int line, Work work);
  // The layer's failure as the member's error: the layer's text, or what
  // the member was doing when the layer has none.
  HRESULT LayerFailed(const char16_t* doing) const;
  // The load both loading members share; ErrorMessage as the script passed it.
  HRESULT LoadThroughPlugIn(const CString& path, SHORT page, ULONG boxWidth, ULONG boxHeight, bool lowRes,
                            VARIANT* ErrorMessage, VARIANT_BOOL* Result);
  // The picture resized to width x height (both from 1, within the layer's
  // largest picture); the current size changes nothing.
  HRESULT ResizeTo(ULONGLONG width, ULONGLONG height, RKImageResampleMethod method);

  const std::unique_ptr<VXPIP> m_image;
};
