// CXTPStatusBarPaneProtectedFiles (XTPStatusBarPaneProtectedFiles.h).
#include "src/app/mainframe/XTPStatusBarPaneProtectedFiles.h"

#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"

// Takes the first picture of the strip once, at construction, and OnDraw blends it centred while
// protected files are hidden; without the strip m_pIcon stays empty and nothing is drawn.
CXTPStatusBarPaneProtectedFiles::CXTPStatusBarPaneProtectedFiles() : m_pIcon(std::make_unique<VXPIP>()) {
  VXPIP* strip = nullptr;
  CRKResManager* resources = CRKResManager::Instance();
  if (resources && resources->GetBitmap(CString(u"VXR_BM_PROTECTED_16x16"), strip) && strip)
    strip->GetSlice(0, strip->ItemWidth() > 0 ? strip->ItemWidth() : strip->Height(), *m_pIcon);
}

CXTPStatusBarPaneProtectedFiles::~CXTPStatusBarPaneProtectedFiles() = default;

void CXTPStatusBarPaneProtectedFiles::OnDraw(CDC* pDC, CRect rcItem) {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  // Without an application object the files count as hidden, so the picture is drawn.
  if ((app && app->AreProtectedFilesShown()) || !m_pIcon->HasImage()) return;
  // A 16-pixel picture in a 24-pixel pane starts 4 pixels in.
  const int x = rcItem.left + (rcItem.Width() - m_pIcon->Width()) / 2;
  const int y = rcItem.top + (rcItem.Height() - m_pIcon->Height()) / 2;
  m_pIcon->AlphaBlend(pDC, x, y, 255, true);
}
