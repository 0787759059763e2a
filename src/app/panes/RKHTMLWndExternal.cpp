// CRKHTMLWnd::CHTMLWnd (RKHTMLWnd.h): the view's life and the page's
// external object, its seventeen methods fixed by dispatch id.
//
// Every method but ScriptAccessEnabled first asks "app.ui.sec.apppanel.
// allow_om": while it is off the call fails with the dispatch exception of
// code 1 and kExternalRefusedText, which the page sees thrown. A failure
// inside a method is logged and the page gets an empty result.
//
// Application gives the application's one object, whose members the page
// then reads and calls (external.Application.Version). The other automation
// objects that some methods hand out (files, images, sorters, queries,
// search engines, script settings) are not wired here yet: those methods log
// that the object is not available and answer nothing. Page values carry no
// objects either, so a resource file the page loads stays the view's (its
// loading and cache work; the page gets nothing to call). The database
// view's output pane that debugPrint and debugClear write to is not there
// yet either: while that view is active they log so and write nothing.
#include <cmath>
#include <string_view>

#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "engine/query/RKVarParser.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Application.h"
#include "src/app/atlclasses/ResourceFile.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/panes/RKHTMLWnd.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/settings/RKVarContext.h"

namespace {

constexpr const char16_t* kExternalSource = u"RKHTMLWnd";
constexpr const char16_t* kExternalRefusedText =
    u"The current security settings do not allow this method or property to execute.";
constexpr WORD kExternalRefusedCode = 1;

enum EExternalID : DISPID {
  eExtParseVariables = 1,
  eExtApplication = 2,
  eExtFocusedFile = 3,
  eExtSelectedFiles = 4,
  eExtFiles = 5,
  eExtLoadResourceFile = 6,
  eExtGetScriptSettings = 7,
  eExtReload = 8,
  eExtCreateRKImage = 9,
  eExtScriptAccessEnabled = 10,
  eExtCreateSorter = 11,
  eExtCreateRKQuery = 12,
  eExtDebugPrint = 13,
  eExtDebugClear = 14,
  eExtInstanceId = 15,
  eExtCreateSearchEngine = 16,
  eExtCreateFiles = 17,
};

struct ExternalMethod {
  const char16_t* name;
  DISPID id;
  UINT arguments;
  // The automation class a method hands out; null for the others.
  const char16_t* object;
};
constexpr ExternalMethod kExternalMethods[] = {
    {u"parseVariables", eExtParseVariables, 4, nullptr},
    {u"Application", eExtApplication, 0, u"Application"},
    {u"FocusedFile", eExtFocusedFile, 0, u"File"},
    {u"SelectedFiles", eExtSelectedFiles, 0, u"Files"},
    {u"Files", eExtFiles, 0, u"Files"},
    {u"loadResourceFile", eExtLoadResourceFile, 3, nullptr},
    {u"getScriptSettings", eExtGetScriptSettings, 0, u"ScriptSettings"},
    {u"reload", eExtReload, 0, nullptr},
    {u"createRKImage", eExtCreateRKImage, 0, u"Image"},
    {u"ScriptAccessEnabled", eExtScriptAccessEnabled, 0, nullptr},
    {u"createSorter", eExtCreateSorter, 0, u"Sorter"},
    {u"createRKQuery", eExtCreateRKQuery, 0, u"RKQuery"},
    {u"debugPrint", eExtDebugPrint, 1, nullptr},
    {u"debugClear", eExtDebugClear, 0, nullptr},
    {u"instanceId", eExtInstanceId, 0, nullptr},
    {u"createSearchEngine", eExtCreateSearchEngine, 0, u"RKSearchEngine"},
    {u"createFiles", eExtCreateFiles, 0, u"Files"},
};

const ExternalMethod* ExternalMethodOf(DISPID id) {
  for (const ExternalMethod& method : kExternalMethods)
    if (method.id == id) return &method;
  return nullptr;
}

void ExternalLogError(const CString& text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text.GetString(), line, kExternalSource);
}

// The application's one object; null while it has none (its creation failed).
CApplication* ExternalApplicationObject() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetApplicationObject() : nullptr;
}

// The preference's default (on) holds while the program has no settings.
bool ExternalObjectModelAllowed() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* allowed = settings ? settings->VXPGetProperty(CAppSettings::ePrefAllowObjectModel) : nullptr;
  return !allowed || allowed->GetBool();
}

// A file id as a page writes it: a whole number from 0 to 0xFFFFFFFF, or its
// decimal text.
bool ExternalFileID(const VARIANT& value, UINT& fileID) {
  double number = -1;
  if (value.vt == VT_I4) number = value.lVal;
  if (value.vt == VT_R8) number = value.dblVal;
  if (value.vt == VT_BSTR) {
    const CString text = value.ToString();
    if (text.IsEmpty() || text.GetLength() > 10) return false;
    number = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
      if (text[i] < u'0' || text[i] > u'9') return false;
      number = number * 10 + (text[i] - u'0');
    }
  }
  if (!(number >= 0 && number <= 4294967295.0) || std::trunc(number) != number) return false;
  fileID = static_cast<UINT>(number);
  return true;
}

bool ExternalBool(const VARIANT& value) {
  switch (value.vt) {
    case VT_BOOL: return value.boolVal != VARIANT_FALSE;
    case VT_I4: return value.lVal != 0;
    case VT_R8: return value.dblVal != 0;
    default: return false;
  }
}

}  // namespace

// window.external of the panel's pages.
class CRKHTMLWnd::CHTMLWnd::CExternal final : public IDispatch {
 public:
  explicit CExternal(CHTMLWnd* view) : m_view(view) {}
  void Forget() { m_view = nullptr; }

  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids) return E_POINTER;
    HRESULT result = S_OK;
    for (UINT i = 0; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      for (const ExternalMethod& method : kExternalMethods)
        if (names[i] && std::u16string_view(names[i]) == method.name) ids[i] = method.id;
      if (ids[i] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
    }
    return result;
  }

  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                 UINT*) override {
    VARIANT ignored;
    VARIANT& answer = result ? *result : ignored;
    answer.Clear();
    const ExternalMethod* method = ExternalMethodOf(id);
    if (!method) return DISP_E_MEMBERNOTFOUND;
    if (id != eExtScriptAccessEnabled && !ExternalObjectModelAllowed()) {
      if (exception) {
        *exception = EXCEPINFO{};
        exception->wCode = kExternalRefusedCode;
        exception->bstrDescription = kExternalRefusedText;
        exception->scode = DISP_E_EXCEPTION;
      }
      return DISP_E_EXCEPTION;
    }
    if ((params ? params->cArgs : 0) != method->arguments) return DISP_E_BADPARAMCOUNT;
    if (!m_view) return E_FAIL;
    try {
      Call(*method, params, answer);
    } catch (...) {
      if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, kExternalSource);
      answer.Clear();
    }
    return S_OK;
  }

 private:
  // The argument of the call by its place in the page's call.
  static const VARIANT& Argument(const DISPPARAMS* params, UINT index) {
    return params->rgvarg[params->cArgs - 1 - index];
  }

  void Call(const ExternalMethod& method, const DISPPARAMS* params, VARIANT& answer) {
    CRKHTMLWnd* owner = m_view->GetOwnerWnd();
    switch (method.id) {
      case eExtParseVariables: return ParseVariables(params, answer);
      case eExtLoadResourceFile: return LoadResourceFile(params);
      case eExtReload:
        if (owner) owner->Reload();
        return;
      case eExtScriptAccessEnabled: answer = VARIANT(ExternalObjectModelAllowed()); return;
      case eExtDebugPrint:
      case eExtDebugClear: return WriteOutput(method);
      case eExtInstanceId: answer = VARIANT(static_cast<LONG>(owner ? owner->m_nInstanceID : 0)); return;
      case eExtApplication:
        if (CApplication* application = ExternalApplicationObject()) {
          answer = VARIANT(static_cast<IDispatch*>(static_cast<IApplication*>(application)));
          return;
        }
        break;
      // Nothing to hand out: no file, no file window.
      case eExtFocusedFile:
        if (!owner || owner->GetFileID() == 0) return;
        break;
      case eExtSelectedFiles:
      case eExtFiles:
        if (!owner || !owner->m_pContainer) return;
        break;
      default: break;
    }
    CString text;
    text.Format(u"The page asked for %s: the automation object %s is not available", method.name, method.object);
    ExternalLogError(text, __LINE__);
  }

  void ParseVariables(const DISPPARAMS* params, VARIANT& answer) {
    answer = VARIANT::Null();
    CRKHTMLWnd* owner = m_view->GetOwnerWnd();
    UINT fileID = 0;
    if (!owner || !ExternalFileID(Argument(params, 0), fileID)) {
      ExternalLogError(u"parseVariables: the file id is not a file id", __LINE__);
      return;
    }
    CRKVarContext& context = owner->VarContext();
    context.SetFile(fileID, true);
    CString expanded;
    if (!context.m_parser ||
        !context.m_parser->Parse(Argument(params, 1).ToString(), expanded, ExternalBool(Argument(params, 2)),
                                 ExternalBool(Argument(params, 3)), false)) {
      ExternalLogError(u"parseVariables: the template does not expand", __LINE__);
      return;
    }
    answer = VARIANT(expanded);
  }

  void LoadResourceFile(const DISPPARAMS* params) {
    if (!m_view->LoadResourceFile(Argument(params, 0).ToString(), Argument(params, 1).ToString(),
                                  Argument(params, 2).ToString()))
      return;
    ExternalLogError(u"loadResourceFile: page values carry no objects; the page gets none", __LINE__);
  }

  // Only while the database view is the active view.
  void WriteOutput(const ExternalMethod& method) {
    auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
    CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
    CViewWndDatabase* view = frame ? frame->GetDatabaseView() : nullptr;
    if (!view || frame->GetActiveView() != view) return;
    CString text;
    text.Format(u"The page's %s has no output pane to write to", method.name);
    ExternalLogError(text, __LINE__);
  }

  CHTMLWnd* m_view;
};

// ---- the view's life

CRKHTMLWnd::CHTMLWnd::CHTMLWnd(CRKHTMLWnd* pOwner) : m_pOwner(pOwner), m_external(new CExternal(this)) {
  m_external->AddRef();
}

CRKHTMLWnd::CHTMLWnd::~CHTMLWnd() {
  m_external->Forget();
  m_external->Release();
  if (m_pResourceFile) m_pResourceFile->Release();
}

HRESULT CRKHTMLWnd::CHTMLWnd::OnGetExternal(LPDISPATCH* lppDispatch) {
  if (!lppDispatch) return E_POINTER;
  IDispatch* external = m_pOwner && m_pOwner->m_pExternal ? m_pOwner->m_pExternal : m_external;
  external->AddRef();
  *lppDispatch = external;
  return S_OK;
}
