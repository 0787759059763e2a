// The document of a browser page and its script object, as the program
// calls the page (MSHTML's IHTMLDocument2, IPersistStreamInit and the
// script's IDispatch), and the page's calls of the program's external
// object. A call into the page runs the function in the page and waits for
// its answer in a loop of the thread's queue, at most the view's limit.
#include <stdio.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <string>
#include <vector>

#include "com/TypeInfo.h"
#include "webengine/WebViewSite.h"
#include "win32/Nls.h"

namespace plat::ui::web {
namespace {

// The page's global functions by name: ids are handed out as names are
// asked for, and a call runs the function by its name.
class PageScriptObject final : public IDispatch {
 public:
  explicit PageScriptObject(HWND hwnd) : m_hwnd(hwnd) {}

  HRESULT GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) override {
    if (!rgszNames || !rgDispId) return E_POINTER;
    for (UINT i = 0; i < cNames; ++i) {
      if (!rgszNames[i]) return E_POINTER;
      const QString name = QString::fromUtf16(rgszNames[i]);
      auto it = std::find(m_names.begin(), m_names.end(), name);
      if (it == m_names.end()) it = m_names.insert(m_names.end(), name);
      rgDispId[i] = static_cast<DISPID>(it - m_names.begin()) + 1;
    }
    return S_OK;
  }

  HRESULT Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                 EXCEPINFO* pExcepInfo, UINT*) override {
    if (dispIdMember < 1 || static_cast<size_t>(dispIdMember) > m_names.size()) return DISP_E_MEMBERNOTFOUND;
    if (!(wFlags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    WebViewSite* site = WebViewSite::Of(m_hwnd);
    if (!site) return E_FAIL;
    // A page still loading is not called: its functions may not be there yet.
    if (site->Busy()) return S_OK;
    const QString& name = m_names[static_cast<size_t>(dispIdMember) - 1];
    const DWORD limit = site->owner ? site->owner->m_dwScriptCallLimit : 10000;
    QVariant answer;
    const WebViewSite::ScriptWait wait = site->RunScript(CallText(name, pDispParams), limit, &answer);
    if (wait == WebViewSite::ScriptWait::Answered) return Answer(answer.toString().toUtf8(), pVarResult, pExcepInfo);
    const QByteArray function = name.toUtf8();
    if (wait == WebViewSite::ScriptWait::TimedOut)
      std::fprintf(stderr, "The page's function %s gave no answer within %u ms\n", function.constData(),
                   static_cast<unsigned>(limit));
    else
      std::fprintf(stderr, "The call of the page's function %s ended unanswered: %s\n", function.constData(),
                   wait == WebViewSite::ScriptWait::Quit ? "the thread's loop quits" : "the page is gone");
    return E_FAIL;
  }

 private:
  // The function called with the arguments (the last of the block first),
  // its result or exception as JSON text.
  static QString CallText(const QString& name, const DISPPARAMS* params) {
    std::string arguments;
    for (UINT i = params ? params->cArgs : 0; i > 0; --i) {
      if (!arguments.empty()) arguments += ',';
      arguments += ScriptJsonOf(params->rgvarg[i - 1]);
    }
    const QByteArray nameJson = QJsonDocument(QJsonObject{{QStringLiteral("n"), name}}).toJson(QJsonDocument::Compact);
    return QStringLiteral(
               "(function(){var r;try{var f=window[%1.n];if(typeof f!=='function')return '{\"m\":1}';"
               "r=f.apply(window,[%2]);}catch(e){return JSON.stringify({e:String(e&&e.message!==undefined?"
               "e.message:e)});}var t=JSON.stringify({v:r});return t===undefined?'{}':t;})()")
        .arg(QString::fromUtf8(nameJson), QString::fromStdString(arguments));
  }

  static HRESULT Answer(const QByteArray& json, VARIANT* result, EXCEPINFO* exception) {
    const QJsonObject answer = QJsonDocument::fromJson(json).object();
    if (answer.contains(u"m")) return DISP_E_UNKNOWNNAME;
    if (answer.contains(u"e")) {
      if (exception) {
        *exception = EXCEPINFO{};
        exception->bstrSource = CString(u"JavaScript");
        exception->bstrDescription = ScriptCString(answer.value(u"e").toString());
        exception->scode = DISP_E_EXCEPTION;
      }
      return DISP_E_EXCEPTION;
    }
    if (result) {
      const QJsonValue value = answer.value(u"v");
      *result = value.isUndefined() ? VARIANT() : ScriptVariantOf(value);
    }
    return S_OK;
  }

  HWND m_hwnd;
  std::vector<QString> m_names;
};

class HtmlDocumentObject final : public IHTMLDocument2, public IPersistStreamInit {
 public:
  explicit HtmlDocumentObject(HWND hwnd) : m_hwnd(hwnd) {}

  // The document's own members are not called by name here.
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

  HRESULT get_Script(IDispatch** p) override {
    if (!p) return E_POINTER;
    *p = WebViewSite::Of(m_hwnd) ? MakePageScript(m_hwnd) : nullptr;
    return *p ? S_OK : E_FAIL;
  }

  HRESULT put_charset(const CString& v) override { return v.CompareNoCase(u"utf-8") == 0 ? S_OK : E_INVALIDARG; }

  HRESULT InitNew() override { return WebViewSite::Of(m_hwnd) ? S_OK : E_FAIL; }

  HRESULT Load(LPSTREAM pStm) override {
    if (!pStm) return E_POINTER;
    WebViewSite* site = WebViewSite::Of(m_hwnd);
    if (!site) return E_FAIL;
    std::string text;
    char chunk[65536];
    for (ULONG got = 0;; text.append(chunk, got)) {
      if (FAILED(pStm->Read(chunk, sizeof chunk, &got))) return E_FAIL;
      if (got == 0) break;
    }
    // A text handed over with its terminating zero ends there.
    if (const size_t end = text.find('\0'); end != std::string::npos) text.resize(end);
    site->LoadText(std::move(text));
    return S_OK;
  }

 private:
  HWND m_hwnd;
};

}  // namespace

IDispatch* MakePageScript(HWND hwnd) {
  IDispatch* script = new PageScriptObject(hwnd);
  script->AddRef();
  return script;
}

IDispatch* MakeHtmlDocument(HWND hwnd) {
  IDispatch* document = new HtmlDocumentObject(hwnd);
  document->AddRef();
  return document;
}

namespace {

// A value of the page as the call's argument: an object it was handed goes
// back as that object; a number that names none is refused.
bool PageArgumentOf(const WebViewSite& site, const QJsonValue& value, VARIANT* argument) {
  static const QString kObjectKey = QString(QChar(1)) + u'o';
  const QJsonObject object = value.toObject();
  if (!value.isObject() || object.size() != 1 || !object.contains(kObjectKey)) {
    *argument = ScriptVariantOf(value);
    return true;
  }
  IDispatch* handed = site.PageObject(object.value(kObjectKey).toInt(0));
  if (!handed) return false;
  *argument = VARIANT(handed);
  return true;
}

// What the object's type tells of a member: a property, a method, or
// nothing (no type information, or the member is not in it).
enum class PageMemberKind { Unknown, Property, Method };

PageMemberKind PageMemberKindOf(IDispatch* object, DISPID id) {
  UINT count = 0;
  if (FAILED(object->GetTypeInfoCount(&count)) || count == 0) return PageMemberKind::Unknown;
  _com_ptr_t<ITypeInfo> info;
  if (FAILED(object->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) || !info) return PageMemberKind::Unknown;
  TYPEATTR* attributes = nullptr;
  if (FAILED(info->GetTypeAttr(&attributes)) || !attributes) return PageMemberKind::Unknown;
  const UINT functions = attributes->cFuncs;
  info->ReleaseTypeAttr(attributes);
  PageMemberKind kind = PageMemberKind::Unknown;
  for (UINT i = 0; i < functions; ++i) {
    FUNCDESC* member = nullptr;
    if (FAILED(info->GetFuncDesc(i, &member)) || !member) continue;
    if (member->memid == id) {
      if (member->invkind == INVOKE_PROPERTYGET) kind = PageMemberKind::Property;
      else if (kind == PageMemberKind::Unknown && member->invkind == INVOKE_FUNC) kind = PageMemberKind::Method;
    }
    info->ReleaseFuncDesc(member);
  }
  return kind;
}

}  // namespace

std::string CallExternal(WebViewSite& site, int handle, char kind, const QString& name,
                         const QByteArray& jsonArguments) {
  auto fail = [](const QString& text) {
    return QJsonDocument(QJsonObject{{QStringLiteral("e"), text}}).toJson(QJsonDocument::Compact).toStdString();
  };
  if (kind != 'c' && kind != 'g' && kind != 'v' && kind != 'p')
    return fail(QStringLiteral("The call is not one of the page's"));
  _com_ptr_t<IDispatch> target;
  if (handle == 0) {
    IDispatch* external = nullptr;
    if (!site.owner || site.owner->OnGetExternal(&external) != S_OK || !external)
      return fail(QStringLiteral("The page has no external object"));
    target.Attach(external);
  } else {
    target = site.PageObject(handle);
    if (!target) return fail(QStringLiteral("The page holds no such object"));
  }
  std::u16string wide = name.toStdU16String();
  LPOLESTR names[] = {wide.data()};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(target->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)))
    return fail((handle == 0 ? QStringLiteral("The external object has no method ")
                             : QStringLiteral("The object has no member ")) + name);
  if (kind == 'g') {
    const PageMemberKind member = PageMemberKindOf(target, id);
    if (member == PageMemberKind::Unknown) return "{\"m\":1}";
    if (member == PageMemberKind::Method) return "{\"f\":1}";
  }
  const QJsonArray given = QJsonDocument::fromJson(jsonArguments).array();
  if ((kind == 'g' || kind == 'v') && !given.isEmpty()) return fail(QStringLiteral("A read takes no arguments"));
  if (kind == 'p' && given.size() != 1) return fail(QStringLiteral("A write takes one value"));
  std::vector<VARIANT> arguments;
  // The dispatch convention: the first argument last.
  for (auto it = given.end(); it != given.begin();) {
    --it;
    VARIANT argument;
    if (!PageArgumentOf(site, *it, &argument)) return fail(QStringLiteral("The page holds no such object"));
    arguments.push_back(argument);
  }
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{arguments.data(), kind == 'p' ? &put : nullptr, static_cast<UINT>(arguments.size()),
                    kind == 'p' ? 1u : 0u};
  // The host's own object is called as it always was; the program's
  // objects as a script calls them, so that a property with arguments is
  // reached too.
  const WORD flags = kind == 'g' || kind == 'v' ? WORD(DISPATCH_PROPERTYGET)
                     : kind == 'p' ? WORD(DISPATCH_PROPERTYPUT)
                     : handle == 0 ? WORD(DISPATCH_METHOD)
                                   : WORD(DISPATCH_METHOD | DISPATCH_PROPERTYGET);
  VARIANT result;
  EXCEPINFO exception;
  const HRESULT hr = target->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &exception, nullptr);
  // A property that needs arguments gives the page something to call.
  if (kind == 'g' && (hr == DISP_E_MEMBERNOTFOUND || hr == DISP_E_BADPARAMCOUNT || hr == DISP_E_PARAMNOTOPTIONAL))
    return "{\"f\":1}";
  if (hr == DISP_E_EXCEPTION) return fail(ScriptString(exception.bstrDescription));
  if (FAILED(hr))
    return fail(
        QStringLiteral("The call of %1 failed with 0x%2").arg(name, QString::number(static_cast<uint>(hr), 16)));
  IDispatch* object = result.vt == VT_DISPATCH ? result.pdispVal : nullptr;
  _com_ptr_t<IDispatch> asked;
  if (result.vt == VT_UNKNOWN && result.punkVal &&
      SUCCEEDED(result.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&asked))))
    object = asked;
  if (object) {
    const int number = site.PageObjectHandle(object);
    if (number == 0) return fail(QStringLiteral("The page holds too many objects"));
    return "{\"o\":" + std::to_string(number) + "}";
  }
  if (result.vt == VT_EMPTY) return "{}";
  return "{\"v\":" + ScriptJsonOf(result) + "}";
}

}  // namespace plat::ui::web
