#pragma once
// CPPImpExpImageExportEffects: the effects page of the image export sheet.
// The preset's effects are edited as a copy (the edited queue) in the
// effect control window (VXPIPEffectControlWnd.h) and shown live on the
// first file of the export: that file loaded once through the batch
// processor with the unsaved settings of every page, scaled to the preview
// window (the source image), and the edited queue applied to a copy of it
// (the processed image), with the scale handed to the queue so that
// effects with pixel-sized parameters look as they will at full size.
//
// Edits arrive as a stream of change messages (one per slider step); the
// page renders only after a quiet interval of 200 ms since the last one,
// 1000 ms when applying the effects last took more than 500 ms, so a drag
// renders once at its end and the sheet never stalls at every step.
//
// "#l_original" shows the source at once and its unchecking the last
// processed image, without rendering anything again. An export without
// files leaves the preview dark grey.
//
// GUI thread only; the preview is computed in the timer handler under the
// wait cursor. Error rule: nothing throws; a file that does not load leaves
// the preview empty.
#include <memory>
#include <vector>

#include "imaging/VXPIP.h"
#include "imaging/VXPIPEffectQueue.h"
#include "src/app/importexport/PPImpExpImageExportBase.h"
#include "win32/Gdi.h"

class CVXPIPEffectControlWnd;

class CPPImpExpImageExportEffects : public CPPImpExpImageExportBase {
 public:
  enum : UINT {
    kTemplateID = 1328,
    kIDPreviewPlace = 1383,
    kIDPresets = 1385,
    kIDEffectsPlace = 1004,
    kIDReset = 1078,
    kIDOriginal = 1386,
    kPreviewWndID = 100,
    kEffectWndID = 200,
  };
  enum : UINT_PTR { kTimerRefresh = 1, kTimerQuiet = 2 };
  static constexpr UINT kTimerPeriod = 100;
  static constexpr ULONGLONG kQuietInterval = 200;
  static constexpr ULONGLONG kSlowQuietInterval = 1000;
  static constexpr ULONGLONG kSlowApply = 500;

  // The preview: a scaled and sharpened display copy of the source or the
  // processed image (the page's), drawn centred at its own size.
  class CPreviewWnd : public CWnd {
   public:
    static constexpr DWORD kBackground = 0x303030;

    CPreviewWnd();
    ~CPreviewWnd() override;
    void SetImages(VXPIP* pProcessed, VXPIP* pSource);
    void SetShowOriginal(bool bShow) { m_bShowOriginal = bShow; }
    bool IsShowingOriginal() const { return m_bShowOriginal; }
    // The display copy is made again at the next paint.
    void DiscardDisplay();
    const VXPIP& GetDisplayImage() const { return m_display; }

   protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

   private:
    void MakeDisplay(const CRect& client);

    bool m_bShowOriginal = false;
    VXPIP* m_pProcessed = nullptr;
    VXPIP* m_pSource = nullptr;
    VXPIP m_display;
  };

  explicit CPPImpExpImageExportEffects(CPPImpExpImageExportPSheet* pSheet);
  ~CPPImpExpImageExportEffects() override;

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void LoadFromPreset() override;
  bool SaveToPreset(SMyPreset* pPreset) override;

  // Loads the source when needed, applies the edited queue (unless the
  // original is shown) and repaints the preview.
  void RefreshPreview();

  const VXPIPEffectQueuePtr& GetEffectQueue() const { return m_pQueue; }
  CVXPIPEffectControlWnd* GetEffectWnd() const { return m_pEffectWnd.get(); }
  CPreviewWnd* GetPreviewWnd() const { return m_pPreviewWnd.get(); }
  const VXPIP& GetSourceImage() const { return m_source; }
  const VXPIP& GetProcessedImage() const { return m_processed; }
  double GetScaleX() const { return m_dScaleX; }
  double GetScaleY() const { return m_dScaleY; }
  // How often the preview was computed.
  int RenderCountForTesting() const { return m_nRenders; }

 protected:
  LRESULT OnEffectChanged(WPARAM wParam, LPARAM lParam);
  void OnTimer(UINT_PTR nIDEvent);
  void OnPresets();
  void OnReset();
  void OnOriginal();
  void OnSize(UINT nType, int cx, int cy);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void LoadSource();
  bool ResolveFiles();
  // The effect window's lower edge follows the page's bottom.
  void FollowPageHeight();
  ULONGLONG QuietInterval() const;

  VXPIPEffectQueuePtr m_pQueue;
  VXPIP m_source;
  VXPIP m_processed;
  double m_dScaleX = 1.0;
  double m_dScaleY = 1.0;
  std::vector<UINT> m_fileIds;
  std::unique_ptr<CPreviewWnd> m_pPreviewWnd;
  std::unique_ptr<CVXPIPEffectControlWnd> m_pEffectWnd;
  ULONGLONG m_nLastChange = 0;
  int m_nRenders = 0;
  int m_nEffectMargin = 0;
};
