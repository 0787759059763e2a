// CRKAnnoContainer: variables in annotation texts (see RKAnnoContainer.h).
#include "src/app/settings/RKAnnoContainer.h"

#include "base/VXXML.h"
#include "engine/query/RKVarParser.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/settings/RKVarContext.h"

CRKAnnoContainer::CRKAnnoContainer(CWnd* wnd) : VXAnnoContainer(wnd) {}

// The bundle goes before the library's container.
CRKAnnoContainer::~CRKAnnoContainer() { m_varContext.reset(); }

void CRKAnnoContainer::ParseText(const CString& text, CString& out, bool flag, bool escape) {
  if (text.Find(CRKVarParser::GetVarPrefix()) < 0) {
    out = escape ? VXXML::EscapeString(text) : text;
    return;
  }
  if (!m_varContext) {
    auto* app = static_cast<COrvidaApp*>(AfxGetApp());
    m_varContext = std::make_unique<CRKVarContext>(app ? app->GetEngine() : nullptr,
                                                   CRKVarContext::eContextEngine | CRKVarContext::eContextApp);
    // An annotation is read on the picture: its paths and names as a person reads them.
    m_varContext->m_parser->SetShownPaths(true);
  }
  m_varContext->SetFile(FileOid(), true);
  m_varContext->m_parser->Parse(text, out, flag, escape, false);
}
