#pragma once
// CFilterContainerFormPanel: the common wrapper of the filter panel kinds
// that host one form (every kind but the filter manager and the rating
// and label panel). A kind gives its form by
// NewForm; the wrapper creates it below the caption, sizes the panel by the
// form's template, hands the query's values to and from the form and
// switches the form's filter in the container's query.
//
// User-interface thread only. The form deletes itself with its window.
#include "src/app/filterpanel/FilterContainerPanel.h"

class CFilterContainerFormView;

class CFilterContainerFormPanel : public CFilterContainerPanel {
 public:
  using CFilterContainerPanel::CFilterContainerPanel;
  ~CFilterContainerFormPanel() override;

  void RecalcLayout() override;
  CSize GetSize() override;
  void LoadFromQuery() override;
  void ApplyToQuery() override;
  void SetEnabled(bool enabled) override;
  // Handed to the form, once it has its window.
  void OnAppEvent(const SAppEvent& event) override;
  bool IsFilterUsable() override;

  CFilterContainerFormView* GetForm() const { return m_form; }

 protected:
  // The kind's form, constructed with this panel as its hosting panel.
  virtual CFilterContainerFormView* NewForm() = 0;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  DECLARE_MESSAGE_MAP()

 private:
  bool HasFormWindow() const;

  CFilterContainerFormView* m_form = nullptr;
};
