// CDlgHistoryEdit: the table of the fourteen event kinds.
#include "src/app/dialogs/DlgHistoryEdit.h"

#include <iterator>

#include "src/app/resmanager/RKResManager.h"

namespace {

struct SDlgHistoryEditKind {
  int kind;
  const char16_t* nameID;
};

// In the order of the image strip: a kind's image is its row.
constexpr SDlgHistoryEditKind kDlgHistoryEditKinds[] = {
    {1, u"VXR_FILEHISTORY_EVENTNAME_ADDED"},
    {2, u"VXR_FILEHISTORY_EVENTNAME_UPDATED"},
    {20, u"VXR_FILEHISTORY_EVENTNAME_MOVED"},
    {21, u"VXR_FILEHISTORY_EVENTNAME_COPIED"},
    {22, u"VXR_FILEHISTORY_EVENTNAME_RENAMED"},
    {50, u"VXR_FILEHISTORY_EVENTNAME_CATEGORIES"},
    {60, u"VXR_FILEHISTORY_EVENTNAME_METADATA"},
    {70, u"VXR_FILEHISTORY_EVENTNAME_ANNOTATIONS"},
    {100, u"VXR_FILEHISTORY_EVENTNAME_VIEWED"},
    {101, u"VXR_FILEHISTORY_EVENTNAME_PRINTED"},
    {102, u"VXR_FILEHISTORY_EVENTNAME_EMAILED"},
    {103, u"VXR_FILEHISTORY_EVENTNAME_EDITED"},
    {1000, u"VXR_FILEHISTORY_EVENTNAME_USER"},
    {0, u"VXR_FILEHISTORY_EVENTNAME_UNKNOWN"},
};

}  // namespace

const char16_t* CDlgHistoryEdit::EventNameID(int nKind) {
  for (const SDlgHistoryEditKind& row : kDlgHistoryEditKinds)
    if (row.kind == nKind) return row.nameID;
  return nullptr;
}

bool CDlgHistoryEdit::GetEventName(int nKind, CString& strName, int& nImage) {
  for (size_t i = 0; i < std::size(kDlgHistoryEditKinds); ++i) {
    if (kDlgHistoryEditKinds[i].kind != nKind) continue;
    CRKResManager* resources = CRKResManager::Instance();
    strName = resources ? resources->GetString(kDlgHistoryEditKinds[i].nameID) : CString(kDlgHistoryEditKinds[i].nameID);
    nImage = static_cast<int>(i);
    return true;
  }
  return false;
}
