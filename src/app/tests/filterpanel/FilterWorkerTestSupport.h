#pragma once
// The filter worker's end messages as a test's host window receives them,
// and the ids a result matched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/BitVector.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryBase.h"
#include "engine/query/RKQueryFile.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/filterpanel/FilterContainerWndDelegate.h"
#include "ui/WinUser.h"

namespace filterworkertest {

struct End {
  ULONG run;
  bool success;
};

// In the order the window received them; the test clears them.
inline std::vector<End>& Ends() {
  static std::vector<End> ends;
  return ends;
}

inline LRESULT CALLBACK EndsProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == OrvidaRegisteredMessage(EOrvidaMessage::eCFilterContainerWndDelegateMsg)) {
    EXPECT_GE(lParam, 0);
    Ends().push_back(
        {CFilterContainerWndDelegate::RunOfEndWParam(wParam), CFilterContainerWndDelegate::SuccessOfEndWParam(wParam)});
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

inline std::vector<unsigned int> Ids(const CRKQueryBase::CResultSet& result) {
  CBitVector matches;
  result.GetMatches(matches);
  std::vector<unsigned int> ids;
  matches.Convert(ids);
  return ids;
}

// The ids from first to last that pass the test, counted here by hand.
template <typename Keep>
std::vector<unsigned int> Expected(UINT first, UINT last, Keep keep) {
  std::vector<unsigned int> ids;
  for (UINT id = first; id <= last; ++id)
    if (keep(id)) ids.push_back(id);
  return ids;
}

inline std::vector<unsigned int> Expected(UINT first, UINT last) {
  return Expected(first, last, [](UINT) { return true; });
}

// The set's size filter, enabled: sizes from minSize to maxSize (0: no bound).
inline void SetSizes(CRKQuery& query, ULONGLONG minSize, ULONGLONG maxSize) {
  auto* size = static_cast<CRKQueryFileSize*>(query.GetQuery(CRKQueryBase::eQueryFileSize));
  CRKQueryFileSize::SParams params;
  params.MinSize = minSize;
  params.MaxSize = maxSize;
  size->SetParams(params);
  query.EnableQuery(CRKQueryBase::eQueryFileSize, true);
}

// The set's name filter, enabled.
inline void SetNames(CRKQuery& query, const char16_t* pattern) {
  auto* name = static_cast<CRKQueryFileName*>(query.GetQuery(CRKQueryBase::eQueryFileName));
  CRKQueryFileName::SParams params;
  params.Pattern = pattern;
  name->SetParams(params);
  query.EnableQuery(CRKQueryBase::eQueryFileName, true);
}

inline bool HasSeven(UINT id) { return std::to_string(id).find('7') != std::string::npos; }

}  // namespace filterworkertest
