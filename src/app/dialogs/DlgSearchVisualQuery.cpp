// CDlgSearchVisualQuery: the match parameters and their loading from the
// stored choices.
#include "src/app/dialogs/DlgSearchVisualQuery.h"

#include <algorithm>

#include "sq/VXSettingsStore.h"

namespace {

int DlgSearchVisualQueryStored(const char16_t* key, int fallback) {
  VXSettingsStore* store = VXSettingsStore::Instance();
  int value = fallback;
  store->Get(key, value, fallback, VXSettingsStore::GetMachineName(), store->GetUserName());
  return value;
}

// A position the slider cannot have counts as the default one.
template <typename T, size_t N>
T DlgSearchVisualQueryAt(const std::array<T, N>& table, int position, int fallback) {
  if (position < 0 || position >= static_cast<int>(N)) position = fallback;
  return table[static_cast<size_t>(position)];
}

}  // namespace

CDlgSearchVisualQuery::CDlgSearchVisualQuery(CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_SEARCH_VISUALQUERY", pParent) {
  m_params.Mode = 0;
  m_params.Flags = 0;
  m_params.MaxResults = 50;
  m_params.StructureWeight = 1.0f;
  m_params.Reserved = 0;
}

void CDlgSearchVisualQuery::LoadParams() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  bool orientation = false;
  store->Get(kKeyOrientation, orientation, false, VXSettingsStore::GetMachineName(), store->GetUserName());
  m_params.Flags = orientation ? UINT{CRKQueryMatch::eFlagOrientation} : 0u;
  m_params.MaxResults =
      DlgSearchVisualQueryAt(kResultCounts, DlgSearchVisualQueryStored(kKeyResults, kDefaultResults), kDefaultResults);
  m_params.StructureWeight =
      DlgSearchVisualQueryAt(kShapeWeights, DlgSearchVisualQueryStored(kKeyWeight, kDefaultWeight), kDefaultWeight);
  m_params.Mode = DlgSearchVisualQueryStored(kKeyMode, kDefaultMode) != 0 ? CRKQueryMatch::eModeSimilar
                                                                          : CRKQueryMatch::eModeDominantColor;
}
