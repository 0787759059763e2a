#pragma once
// CFPFVColor: the dominant colour filter form (template 237,
// "VXRMDLG_FILTERPANEL_COLOR") and CFCPColor, its panel (panel id 2000, key
// "COLOR"), bound to the colour filter (CRKQueryColor, filter id 1000) of
// the container's query: 22 colour swatches, one per colour bin of the
// engine's descriptors, "weigh evenly" for several colours, and a result
// limit on a six-step slider.
//
// User-interface thread only; nothing throws.
#include <array>

#include "src/app/controls/ColorCheckBox.h"
#include "src/app/filterpanel/FilterContainerFormPanel.h"
#include "src/app/filterpanel/FilterContainerFormView.h"
#include "ui/AfxCmn.h"
#include "ui/AfxWin.h"

class CFPFVColor : public CFilterContainerFormView {
 public:
  static constexpr UINT kTemplateId = 237;
  static constexpr int kColors = 22;
  enum EControl : int { eFirstColor = 1016, eWeight = 1054, eLimitText = 1304, eLimit = 1051 };
  // The result limit of each slider position; the last is no limit.
  static constexpr std::array<UINT, 6> kLimits = {100, 200, 300, 500, 1000, 0};
  static constexpr UINT_PTR kChangeTimer = 1;
  static constexpr UINT kClickDelayMs = 200, kSlideDelayMs = 1000;

  explicit CFPFVColor(CFilterContainerPanel* panel);
  ~CFPFVColor() override;

  void LoadFromQuery() override;
  void ApplyToQuery() override;
  void UpdateLimitText();

  CColorCheckBox& ColorBox(int bin) { return m_colors[bin]; }
  CSliderCtrl& LimitSlider() { return m_limit; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnBoxClicked();
  void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnTimer(UINT_PTR nIDEvent);
  void OnDestroy();
  void OnUpdateWeight(CCmdUI* pCmdUI);
  // A click on a swatch: the 22 ids are one range.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  int CheckedColors() const;

  std::array<CColorCheckBox, kColors> m_colors;
  CFCFVButton m_weight;
  CSliderCtrl m_limit;
};

class CFCPColor : public CFilterContainerFormPanel {
 public:
  static constexpr int kPanelId = 2000;
  static constexpr int kFilterId = 1000;

  explicit CFCPColor(CFilterContainerBase* container);

  CFPFVColor* GetColorForm() const;

 protected:
  CFilterContainerFormView* NewForm() override;
};
