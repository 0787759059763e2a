/*
 * Keeps named statistics that several threads may update; each object guards its map with its own
 * mutex, and readers get copies.
 */
#include "engine/RKStats.h"

CRKStats::CRKStats(const CRKStats& other) {
  std::lock_guard<std::mutex> lock(other.m_mutex);
  m_data = other.m_data;
}

CRKStats& CRKStats::operator=(const CRKStats& other) {
  if (this == &other) return *this;
  Map copy;
  {
    std::lock_guard<std::mutex> lock(other.m_mutex);
    copy = other.m_data;
  }
  // The two mutexes are held one after the other, not together, so a = b and b = a on two threads
  // cannot deadlock.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_data.swap(copy);
  return *this;
}

CRKStats::SData CRKStats::Snapshot(const std::u16string& name) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto found = m_data.find(name);
  return found == m_data.end() ? SData() : found->second;
}

void CRKStats::UpdateAvg(const std::u16string& name, DWORD sample) {
  std::lock_guard<std::mutex> lock(m_mutex);
  SData& data = m_data[name];
  data.Value1 += 1;
  data.Value2 += sample;
  const DWORD count = data.Value1 == 0 ? 1 : data.Value1;
  data.Average = static_cast<double>(data.Value2 / count);
}

// Value1 holds the maximum here but the sample count in UpdateAvg, so a name must be fed to one of
// the two, not both.
void CRKStats::UpdateMax(const std::u16string& name, DWORD sample) {
  std::lock_guard<std::mutex> lock(m_mutex);
  SData& data = m_data[name];
  if (sample > data.Value1) data.Value1 = sample;
}
