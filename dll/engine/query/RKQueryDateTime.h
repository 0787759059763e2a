#pragma once
// The filter on a file's date: relative to today, on listed dates, within a
// listed range, or on the day of an original.
#include <vector>

#include "engine/RKEngineExport.h"
#include "engine/query/RKQueryBase.h"
#include "win32/OleDateTime.h"
#include "win32/WinTypes.h"

class RKENGINE_API CRKQueryDateTime : public CRKQueryBase {
 public:
  enum EMode : int {
    eModeToday = 0,
    eModeDay = 100,
    eModeWeek = 200,
    eModeMonth = 300,
    eModeQuarter = 400,
    eModeYear = 500,
    eModeListed = 1000,
    eModeOriginals = 2000,
    eModeRange = 3000,
  };
  struct RKENGINE_API SParams {
    int Reserved = 0;  // kept and stored; the filter does not use it
    int Mode = eModeToday;
    bool Invert = false;  // not stored
    std::vector<COleDateTime> Dates;
    bool operator==(const SParams& other) const;
    bool operator!=(const SParams& other) const { return !(*this == other); }
  };

  explicit CRKQueryDateTime(CRKQuery* query);
  CRKQueryDateTime(CRKQuery* query, const SParams& params);
  CRKQueryDateTime(const CRKQueryDateTime& other);
  CRKQueryDateTime& operator=(const CRKQueryDateTime& other);
  ~CRKQueryDateTime() override;

  const SParams& Params() const { return m_params; }
  void SetParams(const SParams& params);

  bool RequiresOriginals() const override { return m_params.Mode == eModeOriginals; }
  // Needs both the originals and the scope: without them false, the output untouched.
  bool Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) override;
  CRKQueryBase* Clone() const override;
  // Keeps the listed dates.
  void Clear() override;
  void Store(CRKFile* file) override;
  // The invert flag is not stored: a loaded filter has it false.
  void Load(CRKFile* file) override;

  // The run takes this as today instead of the clock.
  void SetTodayForTesting(const COleDateTime& today) {
    m_todayForTesting = today;
    m_hasTodayForTesting = true;
  }

 protected:
  bool Compare(const COleDateTime& reference, const COleDateTime& date) const;

 private:
  SParams m_params;
  COleDateTime m_todayForTesting;
  bool m_hasTodayForTesting = false;
};
