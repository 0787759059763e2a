/*
 * Holds a list of turns, mirrors and flips and plays it on a picture from first to last. InsertOp
 * keeps the list short by cancelling or merging steps as they come in, while Load appends the
 * stored steps as they are, without those rules. The transparent-corners flag is shared by all
 * free-angle steps.
 */
#include "imaging/VXRPOpRotate.h"

#include "base/RKFile.h"
#include "imaging/VXPIP.h"

VXRPOpRotate::VXRPOpRotate() : m_bTransparentCorners(false) { m_nID = 900; }
VXRPOpRotate::~VXRPOpRotate() = default;

bool VXRPOpRotate::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  if (m_Ops.empty()) return true;
  if (!image) return false;
  // Indexed by type minus 1: type 5 reads entry 4, which is -180.
  static const int kQuarterTurns[] = {90, 180, 270, -90, -180, -270};
  for (const SOp& op : m_Ops) {
    // A type outside 1..9 matches no branch below and passes as done.
    bool done = true;
    if (op.m_nType >= 1 && op.m_nType <= 6)
      done = image->RotateFix(kQuarterTurns[op.m_nType - 1]);
    else if (op.m_nType == 7)
      done = image->Mirror();
    else if (op.m_nType == 8)
      done = image->Flip();
    else if (op.m_nType == 9)
      done = image->Rotate(op.m_dAngle, m_bTransparentCorners);
    if (!done) return false;
  }
  return true;
}

void VXRPOpRotate::InsertOp(const SOp& op) {
  // existing type, new type, the half turn that replaces both (0: none)
  static const int kRules[][3] = {{1, 4, 0}, {1, 1, 2}, {4, 1, 0}, {4, 4, 5}, {2, 5, 0},
                                  {5, 2, 0}, {3, 6, 0}, {6, 3, 0}, {7, 7, 0}, {8, 8, 0}};
  // Example: with {1} in the list, inserting 1 hits rule {1, 1, 2}, so the quarter turn goes and a
  // type 2 step is appended; inserting 5 then hits {2, 5, 0} and empties the list. Type 9 is in no
  // rule, so free angles are appended.
  for (auto it = m_Ops.begin(); it != m_Ops.end(); ++it) {
    for (const auto& rule : kRules) {
      if (it->m_nType != rule[0] || op.m_nType != rule[1]) continue;
      // The erase invalidates the iterator, so the loops must end with this match.
      m_Ops.erase(it);
      if (rule[2] != 0) m_Ops.push_back(SOp{rule[2], 0.0});
      return;
    }
  }
  m_Ops.push_back(op);
}

void VXRPOpRotate::Clear(bool freeAnglesOnly) {
  if (freeAnglesOnly) {
    std::erase_if(m_Ops, [](const SOp& op) { return op.m_nType == 9; });
    return;
  }
  m_Ops.clear();
  m_bTransparentCorners = false;
}

bool VXRPOpRotate::IsMirrored() const {
  return std::count_if(m_Ops.begin(), m_Ops.end(), [](const SOp& op) { return op.m_nType == 7; }) % 2 == 1;
}

bool VXRPOpRotate::Store(CRKFile* file) {
  return StoreWithBase(file, [&] {
    *file << WORD(1) << m_bTransparentCorners << static_cast<unsigned int>(m_Ops.size());
    for (const SOp& op : m_Ops) *file << op.m_nType << op.m_dAngle;
  });
}

bool VXRPOpRotate::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    CopyParameters(VXRPOpRotate());
    WORD version = 0;
    unsigned int count = 0;
    *file >> version >> m_bTransparentCorners >> count;
    // Grown one read step at a time: a damaged count ends at the stream's end.
    for (unsigned int i = 0; i < count; ++i) {
      SOp op;
      *file >> op.m_nType >> op.m_dAngle;
      m_Ops.push_back(op);
    }
  });
}

void VXRPOpRotate::CopyParameters(const VXRPOpRotate& other) {
  m_Ops = other.m_Ops;
  m_bTransparentCorners = other.m_bTransparentCorners;
}

VXRenderPipelineOperation* VXRPOpRotate::Clone() {
  auto* c = new VXRPOpRotate;
  c->CopyParameters(*this);
  return c;
}

