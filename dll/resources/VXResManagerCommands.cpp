// The resource manager's command lookups and key names; the command record
// is VXRMCommand, the rest of the manager in VXResManager.cpp.
#include <algorithm>
#include <new>

#include "base/TZLLogfile.h"
#include "gui/VXGUIKeyboard.h"
#include "resources/VXResManager.h"

namespace {
// Looks up command records by number or string id and hands out their texts. Record lookups by
// number all go through FindCommand, which also notes the hit in the history; the string form
// first maps the id to a number. GetKeyName and GetCommandArray stand apart and read no record.
constexpr char16_t kResManagerCommandsLogSource[] = u"VXResManager";
}  // namespace

CString VXResManager::GetKeyName(UINT nVirtKey, bool bExtended) { return VXGUIKeyboard::GetKeyName(nVirtKey, bExtended); }

// The first command of the number wins, as lookups have always answered.
const VXRMCommand* VXResManager::FindCommand(LONG nID) const {
  const auto found = std::find(m_vecCommands.begin(), m_vecCommands.end(), nID);
  if (found == m_vecCommands.end()) return nullptr;
  // Reached on a hit alone, so a failed lookup leaves no history entry. The pointer returned aims
  // into m_vecCommands and is void once that vector reallocates.
  AddHist(SHistItem::eCommand, nID, nullptr);
  return &*found;
}

bool VXResManager::GetCommand(LONG nID, VXRMCommand& command) const {
  const VXRMCommand* found = FindCommand(nID);
  if (found) command = *found;
  return found != nullptr;
}

bool VXResManager::GetCommand(const CString& strID, VXRMCommand& command) const {
  const LONG number = m_commandIDs.MapStrID(strID, nullptr);
  // Number 0 counts as an unknown id, so a command numbered 0 cannot be fetched by its string.
  return number != 0 && GetCommand(number, command);
}

bool VXResManager::GetCommandDisplayText(LONG nID, CString& strText, bool bTab) const {
  strText.Empty();
  const VXRMCommand* found = FindCommand(nID);
  if (found) strText = found->DisplayText(bTab);
  return found != nullptr;
}

CString VXResManager::GetCommandName(LONG nID) const {
  const VXRMCommand* found = FindCommand(nID);
  return found ? found->Text() : CString();
}

CString VXResManager::GetCommandResID(LONG nID) const { return m_commandIDs.MapNumID(nID); }

bool VXResManager::GetCommandArray(const std::vector<LONG>& numbers, UINT*& pArray) const {
  pArray = nullptr;
  try {
    // The caller owns the array and frees it with delete[]; an empty list still yields a non-null
    // array to free.
    pArray = new UINT[numbers.size()];
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, kResManagerCommandsLogSource, u"...");
    delete[] pArray;
    pArray = nullptr;
    return false;
  }
  std::transform(numbers.begin(), numbers.end(), pArray, [](LONG n) { return static_cast<UINT>(n); });
  return true;
}
