// VXDragDropData: the drag-and-drop payload's stream and its pairs.
#include "src/app/dataexchange/VXDragDropData.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "src/app/application/OrvidaApp.h"

namespace {

void DragDropDataWriteUInts(CRKFile& stream, const std::vector<UINT>& values) {
  stream << static_cast<unsigned int>(values.size());
  for (UINT value : values) stream << static_cast<unsigned int>(value);
}

void DragDropDataReadUInts(CRKFile& stream, std::vector<UINT>& values) {
  const DWORD count = stream.ReadCount(4);
  values.resize(count);
  for (UINT& value : values) stream >> value;
}

void DragDropDataWriteStrings(CRKFile& stream, const std::vector<CString>& values) {
  stream << static_cast<unsigned int>(values.size());
  for (const CString& value : values) stream << value;
}

// A string takes at least its marker and its length.
void DragDropDataReadStrings(CRKFile& stream, std::vector<CString>& values) {
  const DWORD count = stream.ReadCount(8);
  values.resize(count);
  for (CString& value : values) stream >> value;
}

void DragDropDataAddOnce(std::vector<UINT>& ids, UINT id) {
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

}  // namespace

VXDragDropData::VXDragDropData() = default;

VXDragDropData::~VXDragDropData() = default;

void VXDragDropData::Clear() {
  m_nVersion = 0;
  m_nSource = 0;
  m_nKind = eKindNone;
  m_guidDatabase = GUID{};
  m_arrIds.clear();
  m_arrPaths.clear();
  m_arrNames.clear();
  m_arrNumbers.clear();
  m_arrPairs.clear();
}

bool VXDragDropData::Store(CRKFile& stream) const {
  try {
    stream << m_nVersion << m_nSource << m_nKind;
    stream.Write(&m_guidDatabase, sizeof(m_guidDatabase));
    DragDropDataWriteUInts(stream, m_arrIds);
    DragDropDataWriteStrings(stream, m_arrPaths);
    DragDropDataWriteStrings(stream, m_arrNames);
    DragDropDataWriteUInts(stream, m_arrNumbers);
    stream << static_cast<unsigned int>(m_arrPairs.size());
    for (const auto& [parent, object] : m_arrPairs)
      stream << static_cast<unsigned int>(object) << static_cast<unsigned int>(parent);
    return true;
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool VXDragDropData::Load(CRKFile& stream) {
  Clear();
  try {
    stream >> m_nVersion >> m_nSource >> m_nKind;
    stream.ReadExact(&m_guidDatabase, sizeof(m_guidDatabase));
    LoadLists(stream);
    return true;
  } catch (...) {
    // A block of another program under our format name: nothing of it is
    // dropped.
    Clear();
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) {
      log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
      log->AddError(u"VXDragDropData: the dragged data does not hold what it announces; it is refused", __LINE__,
                    RK_SOURCE_FILE);
    }
    return false;
  }
}

void VXDragDropData::LoadLists(CRKFile& stream) {
  DragDropDataReadUInts(stream, m_arrIds);
  DragDropDataReadStrings(stream, m_arrPaths);
  DragDropDataReadStrings(stream, m_arrNames);
  DragDropDataReadUInts(stream, m_arrNumbers);
  const DWORD pairs = stream.ReadCount(8);
  m_arrPairs.resize(pairs);
  for (auto& [parent, object] : m_arrPairs) stream >> object >> parent;
}

void VXDragDropData::SetOids(const std::vector<UINT>& ids) {
  for (UINT id : ids) m_arrPairs.emplace_back(0u, id);
}

void VXDragDropData::GetOids(std::vector<UINT>& ids) const {
  ids.clear();
  for (const auto& pair : m_arrPairs) DragDropDataAddOnce(ids, pair.second);
}

void VXDragDropData::GetParentOids(std::vector<UINT>& ids) const {
  ids.clear();
  for (const auto& pair : m_arrPairs) DragDropDataAddOnce(ids, pair.first);
}

void VXDragDropData::GetOidsByParent(std::map<UINT, std::vector<UINT>>& byParent) const {
  byParent.clear();
  for (const auto& [parent, object] : m_arrPairs) byParent[parent].push_back(object);
}
