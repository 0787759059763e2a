#include "engine/core/RKStats.h"

#include "base/TZLLogfile.h"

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

void CRKStats::UpdateMax(const std::u16string& name, DWORD sample) {
  std::lock_guard<std::mutex> lock(m_mutex);
  SData& data = m_data[name];
  if (sample > data.Value1) data.Value1 = sample;
}

void CRKStats::UpdateMin(const std::u16string& name, DWORD sample) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A new counter's 0 would undercut every sample for ever.
  auto [counter, made] = m_data.try_emplace(name);
  if (made || sample < counter->second.Value1) counter->second.Value1 = sample;
}

void CRKStats::Add(const std::u16string& name, const SData* data) {
  std::lock_guard<std::mutex> lock(m_mutex);
  SData& counter = m_data[name];
  if (data) counter = *data;
}

void CRKStats::Remove(const std::u16string& name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_data.erase(name);
}

CRKStats::Map::iterator CRKStats::Get(const std::u16string& name, bool create) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto found = m_data.find(name);
  if (found == m_data.end() && create) found = m_data.emplace(name, SData()).first;
  return found;
}

void CRKStats::Dump(CTZLLogfile* log, LPCWSTR prefix) const {
  if (!log) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const auto& [name, data] : m_data) {
    CString line;
    line.Format(u"%s\"%s\"\t%lu\t%lu\t%0.2f\t\"%s\"", prefix ? prefix : u"", name.c_str(), data.Value1, data.Value2,
                data.Average, data.Unit.c_str());
    log->Add(line.GetString(), CTZLLogfile::Special, 0, 0, nullptr);
  }
}

void CRKStats::Dump(CTZLLogfile* log, const std::u16string& name, LPCWSTR prefix) const {
  if (!log) return;
  Map::const_iterator found;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    found = m_data.find(name);
    if (found == m_data.end()) return;
  }
  Dump(log, found, prefix);
}

void CRKStats::Dump(CTZLLogfile* log, Map::const_iterator counter, LPCWSTR prefix) const {
  if (!log || counter == m_data.end()) return;
  CString line;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    line.Format(u"%s\"%s\"\t\t\t%lu\t\t%lu\t\t%0.2f\t\t\"%s\"", prefix ? prefix : u"", counter->first.c_str(),
                counter->second.Value1, counter->second.Value2, counter->second.Average, counter->second.Unit.c_str());
  }
  log->Add(line.GetString(), CTZLLogfile::Special, 0, 0, nullptr);
}
