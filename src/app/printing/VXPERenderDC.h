#pragma once
// VXPERenderDC: the back-end that draws pages onto a device context: the
// screen (designer, preview, thumbnails), page image files and, through its
// subclass, printers. A page is drawn in two passes: everything but the
// texts no container covers goes into one page image, which is copied to
// the device once; those texts are then drawn straight on the device, at
// its own resolution.
//
// Page placement: the template page's pixels are mapped onto the DC at the
// base's viewport scale (the fit into the device page keeping its aspect,
// or the context's Scale) and origin. Pictures are made and cached in the
// page's pixels and shown at that scale, so that one cached picture serves
// every scale a page is drawn at; QR codes are made at their size on the DC.
//
// Colour management (the context's colour-managed flag): the device draws
// through the output profile (on the screen the soft-proof one), which is
// set again for every page; the page image is copied to it as drawn, and
// the visual aids keep their own colours. A profile that does not load is
// logged as a warning and the job goes on.
//
// Rules and errors as VXPERenderBase.h. A page that cannot be drawn answers
// false, and the engine's render answers false for it.
#include <memory>

#include "src/app/printing/VXPERenderBase.h"
#include "src/app/printing/VXPrintEngine.h"
#include "win32/Gdi.h"

class VXPrintTemplateContainerFile;
class VXPrintTemplateContainerGraphic;
class VXPrintTemplateContainerQR;
class VXPrintTemplateContainerText;
struct SPrintBorder;
struct SPrintFill;
struct SPrintOverlay;

class VXPERenderDC : public VXPERenderBase {
 public:
  explicit VXPERenderDC(VXPrintEngine* engine);
  ~VXPERenderDC() override;

  bool BeginRender(VXPERenderContext* context) override;
  bool RenderPage(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page) override;
  bool FinishRender(VXPERenderContext* context) override;
  // The guide colour from the page's background, and the page's scale and
  // origin on the DC: the render rectangle, else the fit (mode 0) or the
  // context's Scale (mode 1).
  void PrepareDC(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page) override;

  // Aids drawn into the page image before and after the containers.
  virtual void RenderVisualsPre(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page);
  virtual void RenderVisualsPost(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page);
  // Which file every container of the page shows, the page's cursor left
  // where it was.
  virtual void AssignFiles(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page);
  // The file (and name) the container shows; false when it is to be left
  // out (a distributed document with no file for it).
  virtual bool AssignFile(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page,
                          const std::shared_ptr<VXPrintTemplateContainer>& container, DWORD& fileId, CString& name);
  // False only when the context is aborted.
  virtual bool RenderContainer(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page,
                               const std::shared_ptr<VXPrintTemplateContainer>& container, bool contentPass);
  virtual void RenderFill(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page,
                          const std::shared_ptr<VXPrintTemplateContainer>& container);
  virtual void RenderBorder(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page, const CRect& rect,
                            const SPrintBorder& border);
  virtual void RenderText(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page,
                          const std::shared_ptr<VXPrintTemplateContainerText>& container, bool contentPass);
  // The markup of a text container for the device rectangle: a plain text
  // as one paragraph per line, a markup text as it stands, in a box of the
  // rectangle's size with the container's alignment and font.
  virtual void BuildTextMarkup(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page,
                               const std::shared_ptr<VXPrintTemplateContainerText>& container, const CRect& rect,
                               CString& markup, bool mask);

  // The code of the QR container's expanded content, nothing for an empty
  // one (not even a border).
  virtual void RenderQR(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page,
                        const std::shared_ptr<VXPrintTemplateContainerQR>& container);
  // The graphic file: loaded at once for paper and files, in the background
  // on the screen (the engine redraws when it arrives).
  virtual void RenderGraphic(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page,
                             const std::shared_ptr<VXPrintTemplateContainerGraphic>& container);
  // The current file's picture; on the screen a grey cross stands in for it
  // while it loads in the background, unless memory is low.
  virtual void RenderFile(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page,
                          const std::shared_ptr<VXPrintTemplateContainerFile>& container);
  // An overlay picture in the box by its alignment (centre, tile, fit,
  // stretch), scale, turn and opacity, through the container's mask; a
  // ".emf" file goes to RenderMetafileOverlay. A name that expands to
  // nothing or to a folder draws nothing.
  virtual void RenderImageOverlay(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page,
                                  const CRect& box, const std::shared_ptr<VXPrintTemplateContainer>& container,
                                  const SPrintOverlay& overlay);
  // An enhanced metafile by the same alignments, drawn on a copy of the page
  // under the box (which clips it); a file that does not read draws nothing
  // and is not read again.
  virtual void RenderMetafileOverlay(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page,
                                     const CRect& box, const std::shared_ptr<VXPrintTemplateContainer>& container,
                                     const SPrintOverlay& overlay);

  DWORD GetCurrentFile() const { return m_currentFile; }
  COLORREF GetGuideColor() const { return m_guideColor; }

 protected:
  bool IsPrinter(const VXPERenderContext* context) const;
  // The profile the device draws through under colour management: the
  // output profile on paper and in files, the soft-proof one on the screen
  // (empty for none).
  CString DeviceProfile(const VXPERenderContext* context) const;
  // Sets it on the device; a failure is logged as a warning. With
  // logDefault, the device's own profile is logged the first time in the
  // process.
  void SetDeviceProfile(VXPERenderContext* context, bool logDefault);
  // The container's layout rectangle on the page, on the DC.
  CRect ContainerDeviceRect(const std::shared_ptr<VXPrintPage>& page, const VXPrintTemplateContainer& container,
                            bool inner) const;
  // The same in the page's own pixels, before its scale and origin.
  CRect ContainerPageRect(const std::shared_ptr<VXPrintPage>& page, const VXPrintTemplateContainer& container,
                          bool inner) const;
  // The size in the page's pixels of a box on the DC: the container's own
  // when the box is its rectangle.
  CSize PageBoxSize(const std::shared_ptr<VXPrintPage>& page, const VXPrintTemplateContainer& container,
                    const CRect& box) const;
  // The image under the area copied from the page image, the drawing done
  // into that copy, and the copy put on the DC: for translucent drawing on
  // devices that cannot blend.
  template <typename Draw>
  bool DrawOverPageCopy(CDC* dc, const CRect& area, Draw&& draw);
  void DrawGradient(CDC* dc, const CRect& rect, const SPrintColor& from, const SPrintColor& to, bool horizontal);
  void DrawCropMarks(VXPERenderContext* context, int pageWidth, int pageHeight, int scaledWidth, int scaledHeight);
  void DrawPrompt(VXPERenderContext* context, const CRect& rect, const char16_t* resourceId);
  void Hatch(CDC* dc, const CRect& rect, COLORREF colour);
  // The image of the key from the engine's cache, else loaded by the
  // request: at once (a failure cached as an empty entry), or queued for
  // the loaders with the page's number. Null when there is none now.
  std::shared_ptr<VXPIP> CachedOrLoaded(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page,
                                        VXPrintEngine::SImageRequest& request, bool now);
  // The request for a container's picture in its layout rectangle.
  void FillImageRequest(const VXPrintTemplateContainerImageBase& container, const SPrintRect& layout,
                        VXPrintEngine::SImageRequest& request) const;

  COLORREF m_pageColor = RGB(255, 255, 255);
  COLORREF m_areaFrameColor = RGB(200, 200, 255);
  COLORREF m_gridColor = RGB(200, 200, 255);
  COLORREF m_spacingColor = RGB(255, 180, 255);
  COLORREF m_outlineColor = RGB(255, 200, 200);
  COLORREF m_warningColor = RGB(255, 100, 100);
  COLORREF m_copyColor = RGB(200, 200, 200);
  COLORREF m_accentColor = RGB(200, 160, 100);
  COLORREF m_guideBaseColor = RGB(230, 230, 230);
  COLORREF m_secondGreyColor = RGB(230, 230, 230);
  COLORREF m_guideColor = RGB(230, 230, 230);
  DWORD m_currentFile = 0;
  CString m_currentFileName;
};
