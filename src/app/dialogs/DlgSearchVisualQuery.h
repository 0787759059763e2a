#pragma once
// CDlgSearchVisualQuery: the dialog of the visual-similarity search. It
// holds the match parameters of the search (kind 0, flags 0, 50 results,
// weight 1.0 until something fills them) and reads the ones the user chose
// last from the settings (per user and machine): "dlg.search.vq.mode" (0
// colour only, else colour and shape), "dlg.search.vq.results" and
// "dlg.search.vq.sweight" (slider positions, turned into values through
// the tables below) and "dlg.search.vq.orientation". The run-again command
// uses that without showing the dialog.
//
// This is the dialog's first slice: its template, controls and the OK
// that writes the settings come with the dialog's own work.
//
// GUI thread only. Error rule: a missing or out-of-range setting gives its
// default; nothing here fails.
#include <array>

#include "engine/query/RKQueryVisual.h"
#include "src/app/controls/RKDialogBase.h"

class CDlgSearchVisualQuery : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 189;
  // Slider position -> value.
  static constexpr std::array<int, 10> kResultCounts{5, 10, 25, 50, 75, 100, 200, 300, 500, 1000};
  static constexpr std::array<float, 9> kShapeWeights{0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 2.0f, 4.0f, 6.0f, 8.0f};
  // ---- the stored choices and their defaults
  static constexpr const char16_t* kKeyMode = u"dlg.search.vq.mode";
  static constexpr const char16_t* kKeyResults = u"dlg.search.vq.results";
  static constexpr const char16_t* kKeyWeight = u"dlg.search.vq.sweight";
  static constexpr const char16_t* kKeyOrientation = u"dlg.search.vq.orientation";
  static constexpr int kDefaultMode = 1, kDefaultResults = 0, kDefaultWeight = 4;
  // ----

  explicit CDlgSearchVisualQuery(CWnd* pParent);

  // The parameters of the last search: orientation flag, result count and
  // weight from the stored positions, kind 10 (similar) unless the stored
  // mode is 0 (colour only: 40). The similar-dimensions option is not read.
  void LoadParams();
  const CRKQueryMatch::SParams& GetParams() const { return m_params; }

 private:
  CRKQueryMatch::SParams m_params;
};
