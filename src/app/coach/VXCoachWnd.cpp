// VXCoachWnd (VXCoachWnd.h): the coach window, its browser view and the
// page's external object.
#include "src/app/coach/VXCoachWnd.h"

#include <cstring>

#include "base/TZLLogfile.h"
#include "com/Stream.h"
#include "resources/VXRMCommand.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/resmanager/RKResManager.h"
#include "win32/GlobalMemory.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"

namespace {

// The page's external object's methods, by their dispatch ids.
struct CoachWndMethod {
  const char16_t* name;
  DISPID id;
  WPARAM kind;
};
constexpr CoachWndMethod kCoachWndMethods[] = {
    {u"runCommand", 1, VXCoachWnd::kCoachRunCommand},
    {u"openHelpTopic", 2, VXCoachWnd::kCoachOpenHelpTopic},
    {u"activatePanel", 3, VXCoachWnd::kCoachActivatePanel},
};

}  // namespace

// window.external of the coach's pages: three methods of one string each,
// giving nothing.
class VXCoachWnd::CHTMLWnd::CExternal final : public IDispatch {
 public:
  explicit CExternal(CHTMLWnd* view) : m_view(view) {}
  void Forget() { m_view = nullptr; }

  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    HRESULT result = S_OK;
    for (UINT i = 0; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      for (const CoachWndMethod& method : kCoachWndMethods)
        if (std::u16string_view(names[i]) == method.name) ids[i] = method.id;
      if (ids[i] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
    }
    return result;
  }

  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (result) *result = VARIANT();
    const CoachWndMethod* method = nullptr;
    for (const CoachWndMethod& m : kCoachWndMethods)
      if (m.id == id) method = &m;
    if (!method) return DISP_E_MEMBERNOTFOUND;
    if (!params || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
    try {
      if (m_view) m_view->PageRequest(method->kind, params->rgvarg[0].ToString());
    } catch (...) {
      if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, u"VXCoachWnd");
    }
    return S_OK;
  }

 private:
  CHTMLWnd* m_view;
};

// ---- the view

VXCoachWnd::CHTMLWnd::CHTMLWnd(VXCoachWnd* pOwner) : m_pOwner(pOwner), m_external(new CExternal(this)) {
  m_external->AddRef();
}

VXCoachWnd::CHTMLWnd::~CHTMLWnd() {
  m_external->Forget();
  m_external->Release();
}

HRESULT VXCoachWnd::CHTMLWnd::OnGetExternal(LPDISPATCH* lppDispatch) {
  if (!lppDispatch) return E_POINTER;
  m_external->AddRef();
  *lppDispatch = m_external;
  return S_OK;
}

// Copying from an edit or a selection is all the page's menu is for.
HRESULT VXCoachWnd::CHTMLWnd::OnShowContextMenu(DWORD dwID, LPPOINT, LPUNKNOWN, LPDISPATCH) {
  return dwID == CONTEXT_MENU_CONTROL || dwID == CONTEXT_MENU_TEXTSELECT ? S_FALSE : S_OK;
}

void VXCoachWnd::CHTMLWnd::PageRequest(WPARAM nKind, const CString& strID) {
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || !m_pOwner || !m_pOwner->m_hWnd) return;
  LPARAM value = 0;
  if (nKind == kCoachRunCommand) {
    VXRMCommand command;
    if (!resources->GetCommand(strID, command)) return;
    value = command.ID();
  } else {
    value = resources->GetContextID(strID);
    if (value == 0) return;
  }
  CWnd* target = m_pOwner->GetOwner();
  if (!target || !target->m_hWnd) return;
  ::SendMessageW(target->m_hWnd, OrvidaRegisteredMessage(EOrvidaMessage::eVXCoachWnd), nKind, value);
}

// ---- the window

BEGIN_MESSAGE_MAP(VXCoachWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
ON_WM_DESTROY()
END_MESSAGE_MAP()

VXCoachWnd::VXCoachWnd(VXCoach* pCoach) : m_pCoach(pCoach) {}

// The window goes while this object is whole, so that its destruction
// takes the view with it (WM_DESTROY).
VXCoachWnd::~VXCoachWnd() {
  if (m_hWnd) DestroyWindow();
}

int VXCoachWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  m_view = std::make_unique<CHTMLWnd>(this);
  if (!m_view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kViewID)) {
    m_view.reset();
    return 0;
  }
  m_view->PutProperty(u"WebBrowserShortcutsEnabled", VARIANT(false));
  // An empty document that later pages are written into.
  Clear();
  return 0;
}

void VXCoachWnd::Clear() {
  if (m_view) m_view->Navigate(u"about:blank");
}

void VXCoachWnd::ShowTopic(const VXCoach::STopic& topic) {
  if (!m_view || !m_pCoach) return;
  try {
    if (!topic.Href.IsEmpty()) {
      CString address;
      if (m_pCoach->GetTopicURL(topic.ID, address)) m_view->Navigate(address.GetString());
      return;
    }
    CString page = m_pCoach->PageFrame();
    page.Replace(u"{topic.text}", topic.Text.GetString());
    page.Replace(u"{base}", m_pCoach->Folder().GetString());
    LoadPageText(page);
  } catch (...) {
    // The view keeps what it showed.
  }
}

bool VXCoachWnd::LoadPageText(const CString& strText) {
  _com_ptr_t<IDispatch> document;
  document.Attach(m_view->GetHtmlDocument());
  _com_ptr_t<IPersistStreamInit> persist = document;
  _com_ptr_t<IHTMLDocument2> html = document;
  if (!persist || !html || FAILED(persist->InitNew())) return false;
  html->put_charset(u"utf-8");
  const std::string utf8 = plat::ToUtf8(std::u16string_view(strText.GetString(), strText.GetLength()));
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, utf8.size() + 1);
  if (!block) return false;
  // The stream frees the block once it was made; until then it is ours.
  auto freeBlock = plat::MakeScopeExit([&] {
    if (block) ::GlobalFree(block);
  });
  std::memcpy(::GlobalLock(block), utf8.c_str(), utf8.size() + 1);
  ::GlobalUnlock(block);
  IStream* stream = nullptr;
  if (FAILED(::CreateStreamOnHGlobal(block, TRUE, &stream)) || !stream) return false;
  block = nullptr;
  _com_ptr_t<IStream> held;
  held.Attach(stream);
  return SUCCEEDED(persist->Load(stream));
}

void VXCoachWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (!m_view || !m_view->m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  m_view->MoveWindow(&client, TRUE);
  m_view->Invalidate();
  m_view->UpdateWindow();
}

void VXCoachWnd::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  if (m_view && m_view->m_hWnd) m_view->SetFocus();
}

// The view covers the whole window.
BOOL VXCoachWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void VXCoachWnd::OnDestroy() {
  if (m_view) {
    if (m_view->m_hWnd) m_view->DestroyWindow();
    m_view.reset();
  }
  CWnd::OnDestroy();
}
