// The resource manager's message lookups and message boxes; the table is
// VXRMMessageTable, the rest of the manager in VXResManager.cpp.
#include <algorithm>

#include "base/TZLLogfile.h"
#include "resources/VXResManager.h"
#include "ui/MessageBox.h"

namespace {
constexpr char16_t kResManagerMessagesLogSource[] = u"VXResManager";
// What a box answers when the message is unknown or the box failed: Cancel,
// so that no question is taken as agreed to.
constexpr int kResManagerMessagesNoAnswer = IDCANCEL;
}  // namespace

bool VXResManager::GetMessageW(const CString& strID, VXRMMessageTable::SMessage& message) const {
  const auto& map = m_messages.GetMessageMap();
  const auto found = map.find(strID);
  if (found == map.end()) return false;
  AddHist(SHistItem::eMessage, 0, strID.GetString());
  message = found->second;
  return true;
}

int VXResManager::MessageBoxW(const CString& strID, UINT nType) { return MessageBoxParams(strID, nType, {}); }

int VXResManager::MessageBoxParams(const CString& strID, UINT nType,
                                   const std::vector<std::pair<CString, CString>>& values) {
  CTZLogfileMethodTracker tracker(m_log, 50, u"VXResManager::MessageBoxW", __LINE__, kResManagerMessagesLogSource);
  AddHist(SHistItem::eMessage, 0, strID.GetString());
  int result = kResManagerMessagesNoAnswer;
  try {
    VXRMMessageTable::SMessage message;
    if (GetMessageW(strID, message)) {
      // One pass over the text: a value that holds a placeholder stays as it is.
      CString text;
      const CString& caption = message.Caption;
      for (int i = 0; i < caption.GetLength();) {
        const auto value = std::find_if(values.begin(), values.end(), [&](const auto& pair) {
          return !pair.first.IsEmpty() && caption.Mid(i, pair.first.GetLength()) == pair.first;
        });
        if (value == values.end()) {
          text += caption[i++];
          continue;
        }
        text += value->second;
        i += value->first.GetLength();
      }
      result = AfxMessageBox(text.GetString(), static_cast<UINT>(message.TypeID) | nType,
                             static_cast<UINT>(message.HelpID));
    }
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, kResManagerMessagesLogSource, u"...");
  }
  return result;
}
