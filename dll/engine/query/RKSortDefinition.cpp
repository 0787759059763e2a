#include "engine/query/RKSortDefinition.h"

#include <algorithm>
#include <utility>

#include "base/RKFile.h"

namespace {

constexpr WORD kSortDefinitionVersion = 1;
constexpr WORD kSortDefinitionKeyVersion = 2;
constexpr int kSortDefinitionKeyScore = 1;

}  // namespace

CRKSortDefinition::CRKSortDefinition() = default;

CRKSortDefinition::~CRKSortDefinition() = default;

void CRKSortDefinition::CreateDefault(CRKSortDefinition& definition, const CString& name, const CString& description,
                                      bool isDefault) {
  SData& data = definition.Data();
  data = SData();
  data.name = name;
  data.description = description;
  if (isDefault) data.flags |= eFlagDefault;
  SSortKey score;
  score.Key = kSortDefinitionKeyScore;
  score.Order = eDescending;
  data.keys.push_back(score);
  SSortKey logicalName;
  logicalName.Key = eKeyFileNameLogical;
  data.keys.push_back(logicalName);
}

void CRKSortDefinition::FreeTVRKPSortDefinition(std::vector<CRKSortDefinition*>& list) {
  for (CRKSortDefinition* definition : list) delete definition;
  list.clear();
}

void CRKSortDefinition::CopyTVRKPSortDefinition(const std::vector<CRKSortDefinition*>& source,
                                                std::vector<CRKSortDefinition*>& target) {
  if (&source == &target) return;
  FreeTVRKPSortDefinition(target);
  target.reserve(source.size());
  for (const CRKSortDefinition* definition : source) target.push_back(new CRKSortDefinition(*definition));
}

void CRKSortDefinition::SortTVRKPSortDefinition(std::vector<CRKSortDefinition*>& list, bool byName) {
  if (byName) {
    std::stable_sort(list.begin(), list.end(), [](const CRKSortDefinition* a, const CRKSortDefinition* b) {
      return a->Data().name.Collate(b->Data().name.GetString()) < 0;
    });
    return;
  }
  std::stable_sort(list.begin(), list.end(), [](const CRKSortDefinition* a, const CRKSortDefinition* b) {
    const std::vector<SSortKey>& x = a->Data().keys;
    const std::vector<SSortKey>& y = b->Data().keys;
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                        [](const SSortKey& l, const SSortKey& r) { return l.Key < r.Key; });
  });
}

CRKFile& operator<<(CRKFile& file, const CRKSortDefinition& definition) {
  const CRKSortDefinition::SData& data = definition.Data();
  file << kSortDefinitionVersion << data.name << data.description << static_cast<unsigned int>(data.flags)
       << static_cast<unsigned int>(data.keys.size());
  for (const CRKSortDefinition::SSortKey& key : data.keys) {
    file << kSortDefinitionKeyVersion << key.Key << static_cast<int>(key.Order)
         << static_cast<unsigned long long>(key.Id) << key.ValueKind;
  }
  return file;
}

CRKFile& operator>>(CRKFile& file, CRKSortDefinition& definition) {
  CRKSortDefinition::SData& data = definition.Data();
  data.keys.clear();
  WORD version = 0;
  unsigned int flags = 0;
  unsigned int count = 0;
  file >> version >> data.name >> data.description >> flags >> count;
  data.flags = flags;
  for (unsigned int i = 0; i < count; ++i) {
    WORD keyVersion = 0;
    int order = 0;
    unsigned long long id = 0;
    CRKSortDefinition::SSortKey key;
    file >> keyVersion >> key.Key >> order >> id;
    key.Order = static_cast<CRKSortDefinition::EOrder>(order);
    key.Id = static_cast<UINT>(id & 0xFFFFFFFFu);
    if (keyVersion >= 2) file >> key.ValueKind;
    data.keys.push_back(key);
  }
  return file;
}
