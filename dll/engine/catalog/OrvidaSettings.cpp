/*
 * Sets up, copies and compares the settings of the similarity matching, all of them held in one
 * plain data struct.
 */
#include "engine/catalog/OrvidaSettings.h"

#include <algorithm>

// Filled in code because an initialiser list with a single 100 would set only the first weight and
// leave the others 0.
COrvidaSettings::SData::SData() { std::fill(std::begin(CellWeights), std::end(CellWeights), BYTE(100)); }

COrvidaSettings::COrvidaSettings(const COrvidaSettings& other) : CRKBase(other), m_data(other.m_data) {}

COrvidaSettings::COrvidaSettings(const SData& data) : m_data(data) {}

COrvidaSettings& COrvidaSettings::operator=(const COrvidaSettings& other) {
  if (this != &other) m_data = other.m_data;
  return *this;
}

COrvidaSettings::~COrvidaSettings() = default;

bool COrvidaSettings::operator==(const COrvidaSettings& other) const {
  const SData& a = m_data;
  const SData& b = other.m_data;
  if (a.MatchMode != b.MatchMode || a.Option2 != b.Option2 || !(a.MatchThreshold == b.MatchThreshold) ||
      a.Flag4 != b.Flag4 || !(a.Value5 == b.Value5) || a.Flag6 != b.Flag6 || a.Option7 != b.Option7 ||
      a.Name != b.Name || a.Flag9 != b.Flag9 || a.ColorTolerance != b.ColorTolerance ||
      a.UseCellWeights != b.UseCellWeights || a.Flag16 != b.Flag16) {
    return false;
  }
  // A differing cell weight makes the settings unequal even when UseCellWeights is off in both.
  for (int i = 0; i < kCells; ++i) {
    const SCell& p = a.Cells[i];
    const SCell& q = b.Cells[i];
    if (p.Value != q.Value || p.Value2 != q.Value2 || p.Flag != q.Flag || a.CellWeights[i] != b.CellWeights[i]) {
      return false;
    }
  }
  return true;
}
