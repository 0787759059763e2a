/*
 * Keeps an ordered list of effects under a name and a GUID, runs the enabled ones over a picture,
 * and stores single queues or whole lists of them. The public Store and Load turn exceptions into
 * false around StoreRecord and LoadRecord, which do the work and must agree on the field order.
 * Loading reuses effects already in the queue by class id, so a queue filled by Init keeps the
 * table's order whatever order the file has. The loops use the effect pointers unchecked, so the
 * list must hold no nulls.
 */
#include "imaging/VXPIPEffectQueue.h"

#include <algorithm>

#include "base/RKFile.h"
#include "base/VXGUID.h"
#include "imaging/VXPIPEffect.h"
#include "win32/Sync.h"

namespace {

constexpr unsigned short kEffectQueueVersion = 1;
constexpr unsigned short kEffectQueueListVersion = 1;
constexpr unsigned short kEffectQueueMarker = 1;

}  // namespace

// Each new queue gets an identity of its own, so two freshly made queues compare unequal even with
// the same effects.
VXPIPEffectQueue::VXPIPEffectQueue() { VXGUID::GenerateGUID(m_strGUID, false, false); }

// Copies the pointers, so both queues refer to the same effect objects and a change through one
// shows in the other. Assignment, in contrast, makes separate effects.
VXPIPEffectQueue::VXPIPEffectQueue(const VXPIPEffectQueue& other)
    : m_strGUID(other.m_strGUID),
      m_strName(other.m_strName),
      m_effects(other.m_effects),
      m_nLastApplyDuration(other.m_nLastApplyDuration) {}

// The new effects are built in a local list before any member changes, so an exception while
// copying them leaves this queue as it was. The GUID is taken over, but the last apply duration is
// not.
VXPIPEffectQueue& VXPIPEffectQueue::operator=(const VXPIPEffectQueue& other) {
  if (this == &other) return *this;
  VXPIPEffectList copies;
  for (const VXPIPEffectPtr& effect : other.m_effects) {
    if (!effect) continue;
    VXPIPEffectPtr copy = VXPIPEffect::CreateInstance(effect->ID());
    if (!copy) continue;
    copy->Copy(effect.get());
    copies.push_back(copy);
  }
  m_strName = other.m_strName;
  m_strGUID = other.m_strGUID;
  m_effects.swap(copies);
  return *this;
}

VXPIPEffectQueue::~VXPIPEffectQueue() = default;

void VXPIPEffectQueue::Init() {
  m_effects.clear();
  size_t count = 0;
  const VXPIPEffect::SClassEntry* table = VXPIPEffect::ClassTable(count);
  for (size_t i = 0; i < count; ++i)
    if (VXPIPEffectPtr effect = VXPIPEffect::CreateInstance(table[i].id)) m_effects.push_back(effect);
}

void VXPIPEffectQueue::SetScale(double x, double y) {
  for (const VXPIPEffectPtr& effect : m_effects) effect->SetScale(x, y);
}

void VXPIPEffectQueue::ResetEffects(bool disable) {
  for (const VXPIPEffectPtr& effect : m_effects) {
    effect->ResetProperties();
    if (disable) effect->Enable(false);
  }
}

// Each effect works on the result of the one before it, so list order matters. The duration is in
// milliseconds, at the coarse step of the system tick; a short run may give 0.
void VXPIPEffectQueue::Apply(VXPIP* image) const {
  const ULONGLONG start = GetTickCount64();
  for (const VXPIPEffectPtr& effect : m_effects)
    if (effect->Enabled()) effect->Apply(image);
  m_nLastApplyDuration = GetTickCount64() - start;
}

// Identity counts as well as content: queues with equal effects but another GUID or name are
// unequal. The size check comes first so that the loop can index both lists.
bool VXPIPEffectQueue::operator==(const VXPIPEffectQueue& other) const {
  if (this == &other) return true;
  if (m_effects.size() != other.m_effects.size()) return false;
  if (m_strGUID != other.m_strGUID || m_strName != other.m_strName) return false;
  for (size_t i = 0; i < m_effects.size(); ++i)
    if (!(*m_effects[i] == *other.m_effects[i])) return false;
  return true;
}

bool VXPIPEffectQueue::operator<(const VXPIPEffectQueue& other) const {
  return m_strName.Collate(other.m_strName) < 0;
}

bool VXPIPEffectQueue::operator<(const VXPIPEffectQueuePtr& other) const { return other && *this < *other; }

bool VXPIPEffectQueue::Store(CRKFile* file) const {
  try {
    return StoreRecord(file);
  } catch (...) {
    return false;
  }
}

bool VXPIPEffectQueue::StoreRecord(CRKFile* file) const {
  if (!file) return false;
  *file << kEffectQueueVersion << m_strGUID << m_strName << static_cast<unsigned int>(m_effects.size());
  for (const VXPIPEffectPtr& effect : m_effects) {
    *file << kEffectQueueMarker << static_cast<int>(effect->ID());
    if (!effect->Store(file)) return false;
  }
  return true;
}

bool VXPIPEffectQueue::Load(CRKFile* file, bool clear) {
  try {
    return LoadRecord(file, clear);
  } catch (...) {
    return false;
  }
}

// There is no rollback: on failure the GUID, the name and the effects read so far stay in the
// queue.
bool VXPIPEffectQueue::LoadRecord(CRKFile* file, bool clear) {
  if (!file) return false;
  if (clear) m_effects.clear();
  unsigned short version = 0;
  unsigned int count = 0;
  *file >> version >> m_strGUID >> m_strName >> count;
  for (unsigned int i = 0; i < count; ++i) {
    unsigned short marker = 0;
    int id = 0;
    *file >> marker >> id;
    // A held effect is loaded in place. After Init, a record with only ids 200 and 600 updates
    // those two, and the others keep their state. If an id occurs twice in the record, the later
    // one wins.
    auto held = std::find_if(m_effects.begin(), m_effects.end(),
                             [id](const VXPIPEffectPtr& effect) { return effect->ID() == id; });
    if (held != m_effects.end()) {
      if (!(*held)->Load(file)) return false;
      continue;
    }
    VXPIPEffectPtr created = VXPIPEffect::CreateInstance(VXPIPEffect::EClass(id));
    // An unknown id ends the load, since the length of its data is not known and the next record
    // cannot be found.
    if (!created || !created->Load(file)) return false;
    m_effects.push_back(created);
  }
  return true;
}

bool VXPIPEffectQueue::Store(CRKFile* file, const VXPIPEffectQueueList& queues) {
  try {
    if (!file) return false;
    *file << kEffectQueueListVersion << static_cast<unsigned int>(queues.size());
    for (const VXPIPEffectQueuePtr& queue : queues)
      if (!queue->Store(file)) return false;
    return true;
  } catch (...) {
    return false;
  }
}

bool VXPIPEffectQueue::Load(CRKFile* file, VXPIPEffectQueueList& queues) {
  try {
    queues.clear();
    if (!file) return false;
    unsigned short version = 0;
    unsigned int count = 0;
    *file >> version >> count;
    for (unsigned int i = 0; i < count; ++i) {
      auto queue = std::make_shared<VXPIPEffectQueue>();
      // Init first and no clearing, so each loaded queue offers the full set of effects even when
      // its record holds fewer. Queues completed before a failure remain in the list.
      queue->Init();
      if (!queue->Load(file, false)) return false;
      queues.push_back(queue);
    }
    return true;
  } catch (...) {
    return false;
  }
}

// Orders by collated name. Entries must not be null, and queues with equal names may end up in
// either order, as std::sort is not stable.
void VXPIPEffectQueue::Sort(VXPIPEffectQueueList& queues) {
  std::sort(queues.begin(), queues.end(),
            [](const VXPIPEffectQueuePtr& a, const VXPIPEffectQueuePtr& b) { return *a < b; });
}
