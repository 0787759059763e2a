// CDBConverter::LoadPersDataV4: the bookmarks of the old settings (DBConverter.h).
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "src/dbconverter/DBConverter.h"
#include "src/dbconverter/Orvida4Tables.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"

// Loads the bookmarked files of the old settings into m_bookmarks. The set is emptied first, so a
// failed load leaves no bookmarks, sets m_failed and still logs the duration. The file numbers are
// kept as read; none is translated to a new id here.
void CDBConverter::LoadPersDataV4() {
  CTZLogfileMethodTracker track(m_log, 5, u"CDBConverter::LoadPersDataV4", __LINE__, RK_SOURCE_FILE);
  WriteLine(u"-- Loading Settings");
  const COleDateTime start = COleDateTime::GetCurrentTime();
  m_bookmarks = CBitVector();
  SOrvida4Bookmarks bookmarks;
  if (!LoadOrvida4Bookmarks(*m_source, bookmarks, *this)) {
    WriteLine(u"Error: Cannot load settings.");
    m_failed = true;
  } else {
    m_bookmarks = bookmarks.files;
    CString loaded;
    loaded.Format(u"%lu bookmarks loaded.", static_cast<UINT>(m_bookmarks.Count()));
    WriteLine(loaded);
  }
  WriteStepDuration(start);
}
