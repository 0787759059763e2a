#pragma once
// The message table of one loaded language: the user messages (errors,
// warnings, questions, progress texts) by message id, ordered and compared
// exactly by UTF-16 code units. The loader fills it during a load; between
// loads it only answers lookups, on the program's user-interface thread (no
// lock). Records are handed out as copies.
#include <map>
#include <vector>

#include "resources/VXResMgrExport.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXRESMGR_API VXRMMessageTable : public CObject {
 public:
  // One button of a task-dialog display: the value it answers and its label.
  struct SMessageButton {
    LONG ID = 0;
    CString Text;
  };
  // One message. TypeID carries message-box style bits for MessageBoxW and
  // the main icon for a task-dialog display (FooterTypeID its footer's).
  struct SMessage {
    bool EnableMarkup = false;
    CString ResID;
    LONG HelpID = 0;
    LONG TypeID = 0;
    CString Caption;
    CString CaptionAlt;
    CString Content;
    CString ContentAlt;
    CString Footer;
    LONG FooterTypeID = 0;
    CString ExpandedInfo;
    CString Verification;
    bool Checked = false;
    std::vector<SMessageButton> Buttons;
  };
  typedef std::map<CString, SMessage> MessageMap;

  VXRMMessageTable();
  ~VXRMMessageTable() override;

  // Stores the record under its ResID; a later record of an id replaces the earlier.
  void Add(const SMessage& message);
  void Clear();
  bool Exists(const CString& strID) const;
  // A copy of the record, or of an empty one for an unknown id.
  SMessage Get(const CString& strID) const;
  SMessage operator[](const CString& strID) const { return Get(strID); }
  const MessageMap& GetMessageMap() const { return m_messages; }
  CString& Name() { return m_name; }
  const CString& Name() const { return m_name; }

 private:
  CString m_name;
  MessageMap m_messages;
  SMessage m_empty;
};
