#include "src/app/atlclasses/RKScriptHelper.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/TZLLogfile.h"
#include "win32/Paths.h"
#include "com/ClassRegistry.h"
#include "com/ComPtr.h"
#include "com/Connect.h"
#include "com/ObjectCast.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"

// The live automation objects of the process: a hash table chained through
// the objects' own links, so that entering an object allocates nothing
// (scripts make one per value they read). Scripts on worker threads make and
// drop objects too, so the table has its own lock. Finding an address only
// compares it with the entered objects and follows their links: the object
// asked about is never read.
class CRKScriptHelper::CLiveTable {
 public:
  static CLiveTable& Instance() {
    static CLiveTable* table = new CLiveTable;  // outlives every object, also at exit
    return *table;
  }

  void Enter(CRKScriptHelper* object) noexcept {
    const std::lock_guard<CLock> hold(m_lock);
    if (m_count >= m_chains.size()) Grow();
    CRKScriptHelper*& chain = m_chains[Slot(object)];
    object->m_nextLive = chain;
    chain = object;
    ++m_count;
  }

  void Leave(const CRKScriptHelper* object) noexcept {
    const std::lock_guard<CLock> hold(m_lock);
    for (CRKScriptHelper** link = &m_chains[Slot(object)]; *link != nullptr; link = &(*link)->m_nextLive) {
      if (*link != object) continue;
      *link = object->m_nextLive;
      --m_count;
      return;
    }
  }

  bool Holds(const CRKScriptHelper* object) {
    const std::lock_guard<CLock> hold(m_lock);
    for (const CRKScriptHelper* entered = m_chains[Slot(object)]; entered != nullptr; entered = entered->m_nextLive)
      if (entered == object) return true;
    return false;
  }

 private:
  CLiveTable() : m_chains(size_t{1} << m_bits) {}

  size_t Slot(const CRKScriptHelper* object) const {
    // The address's cache line: every object is bigger than a line, so two
    // live objects share a slot only when the table has wrapped, and objects
    // made one after the other use neighbouring slots (a burst of them, as
    // an enumeration makes, stays in a few lines of the table).
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object));
    return static_cast<size_t>((address >> 6) & ((std::uint64_t{1} << m_bits) - 1));
  }

  // Twice the chains; without the memory for them the chains only grow longer.
  void Grow() noexcept {
    std::vector<CRKScriptHelper*> previous;
    try {
      previous.assign(size_t{1} << (m_bits + 1), nullptr);
    } catch (const std::bad_alloc&) {
      return;
    }
    previous.swap(m_chains);
    ++m_bits;
    for (CRKScriptHelper* chain : previous) {
      while (chain != nullptr) {
        CRKScriptHelper* next = chain->m_nextLive;
        CRKScriptHelper*& slot = m_chains[Slot(chain)];
        chain->m_nextLive = slot;
        slot = chain;
        chain = next;
      }
    }
  }

  // Held for a few steps along a chain: a waiter yields instead of sleeping
  // in the kernel, and taking and giving it back cost one exchange and one
  // store (every script object takes it twice).
  class CLock {
   public:
    void lock() noexcept {
      while (m_held.exchange(true, std::memory_order_acquire))
        while (m_held.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
    void unlock() noexcept { m_held.store(false, std::memory_order_release); }

   private:
    std::atomic<bool> m_held{false};
  };

  CLock m_lock;
  unsigned m_bits = 10;
  std::vector<CRKScriptHelper*> m_chains;
  size_t m_count = 0;
};

namespace {

constexpr DWORD kRKErrorHelpContext = 46000;
constexpr const char16_t* kRKErrorHelpFile = u"orvida.chm";

// The ProgID registered for the class, the errors' source; empty for the
// classes that have none.
std::u16string RKRegisteredProgID(REFCLSID clsid) {
  char16_t text[40] = {};
  if (StringFromGUID2(clsid, reinterpret_cast<LPWSTR>(text), 40) == 0) return {};
  plat::com::ClassRegistry registry;
  if (registry.Load() != plat::com::ClassRegistry::State::kRead) return {};
  std::u16string progID;
  if (!registry.GetValue(u"CLSID\\" + std::u16string(text) + u"\\ProgID", u"", &progID)) return {};
  return progID;
}

void RKSetErrorInfo(REFCLSID clsid, REFIID iid, const CString& description, bool withHelp) {
  ICreateErrorInfo* created = nullptr;
  if (FAILED(CreateErrorInfo(&created))) return;
  _com_ptr_t<ICreateErrorInfo> create;
  create.Attach(created);
  create->SetGUID(iid);
  std::u16string source = RKRegisteredProgID(clsid);
  if (!source.empty()) create->SetSource(source.data());
  CString text = description;
  create->SetDescription(const_cast<LPOLESTR>(text.GetString()));
  if (withHelp) {
    create->SetHelpFile(const_cast<LPOLESTR>(kRKErrorHelpFile));
    create->SetHelpContext(kRKErrorHelpContext);
  }
  IErrorInfo* info = nullptr;
  if (SUCCEEDED(create->QueryInterface(&info))) {
    SetErrorInfo(0, info);
    info->Release();
  }
}

}  // namespace

CRKScriptHelper::CRKScriptHelper(bool entered) : m_entered(entered) {
  if (m_entered) CLiveTable::Instance().Enter(this);
}

CRKScriptHelper::~CRKScriptHelper() {
  if (m_entered) CLiveTable::Instance().Leave(this);
}

bool CRKScriptHelper::IsLive(const CRKScriptHelper* object) { return CLiveTable::Instance().Holds(object); }

CRKEngine5* RKGetEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

bool RKIsDatabaseReadOnly() {
  const CRKEngine5* engine = RKGetEngine();
  return !(engine && engine->IsOpen() && !engine->IsReadOnly());
}

HRESULT RKOptionalBool(const VARIANT& argument, bool& value) {
  value = false;
  if (argument.vt == VT_ERROR) return S_OK;
  VARIANT copy;
  HRESULT hr = VariantCopyInd(&copy, &argument);
  if (SUCCEEDED(hr)) hr = VariantChangeType(&copy, &copy, 0, VT_BOOL);
  if (SUCCEEDED(hr)) value = copy.boolVal == VARIANT_TRUE;
  return hr;
}

HRESULT RKOptionalString(const VARIANT& argument, const CString& defaultText, CString& text) {
  text = defaultText;
  if (argument.vt == VT_ERROR) return S_OK;
  VARIANT copy;
  HRESULT hr = VariantCopyInd(&copy, &argument);
  if (SUCCEEDED(hr)) hr = VariantChangeType(&copy, &copy, 0, VT_BSTR);
  if (SUCCEEDED(hr)) text = copy.Text();
  return hr;
}

HRESULT RKOptionalLong(const VARIANT& argument, LONG defaultValue, LONG& value) {
  value = defaultValue;
  if (argument.vt == VT_ERROR) return S_OK;
  VARIANT copy;
  HRESULT hr = VariantCopyInd(&copy, &argument);
  if (SUCCEEDED(hr)) hr = VariantChangeType(&copy, &copy, 0, VT_I4);
  if (SUCCEEDED(hr)) value = copy.lVal;
  return hr;
}

bool RKArrayElements(const VARIANT& argument, std::vector<VARIANT>& elements) {
  elements.clear();
  const VARIANT* value = &argument;
  if (argument.vt == (VT_BYREF | VT_VARIANT) && argument.pvarVal) value = argument.pvarVal;
  SAFEARRAY* array = nullptr;
  if ((value->vt & VT_ARRAY) && !(value->vt & VT_BYREF)) array = value->parray;
  else if ((value->vt & VT_ARRAY) && (value->vt & VT_BYREF) && value->pparray) array = *value->pparray;
  if (array == nullptr) return false;
  LONG low = 0, high = -1;
  SafeArrayGetLBound(array, 1, &low);
  SafeArrayGetUBound(array, 1, &high);
  const VARTYPE kind = static_cast<VARTYPE>(value->vt & VT_TYPEMASK);
  for (LONG i = low; i <= high; ++i) {
    VARIANT element;
    switch (kind) {
      case VT_VARIANT:
        SafeArrayGetElement(array, &i, &element);
        break;
      case VT_BSTR: {
        BSTR text = nullptr;
        SafeArrayGetElement(array, &i, &text);
        element = VARIANT(CString(std::u16string_view(text ? text : u"", SysStringLen(text))));
        SysFreeString(text);
        break;
      }
      case VT_I4: {
        LONG number = 0;
        SafeArrayGetElement(array, &i, &number);
        element = VARIANT(number);
        break;
      }
      case VT_R8: {
        double number = 0;
        SafeArrayGetElement(array, &i, &number);
        element = VARIANT(number);
        break;
      }
      case VT_BOOL: {
        VARIANT_BOOL flag = VARIANT_FALSE;
        SafeArrayGetElement(array, &i, &flag);
        element = VARIANT(flag == VARIANT_TRUE);
        break;
      }
      default:
        break;
    }
    elements.push_back(element);
  }
  return true;
}

HRESULT RKReportInvalidArgument(REFCLSID clsid, REFIID iid) {
  // The program's string table has no text for a refused argument, so the
  // description is always the fallback.
  RKSetErrorInfo(clsid, iid, CString(u"Unknown Error"), false);
  return E_INVALIDARG;
}

HRESULT RKReportEngineError(REFCLSID clsid, REFIID iid, const CString& text) {
  RKSetErrorInfo(clsid, iid, text, true);
  return E_FAIL;
}

HRESULT RKReportLayerError(REFCLSID clsid, REFIID iid, const CString& text) {
  RKSetErrorInfo(clsid, iid, text, false);
  return E_FAIL;
}

CString RKEngineErrorText(DWORD code) {
  CString text;
  text.Format(u"[%lu] '%s'", code, CRKResManager::Instance()->GetErrorMessage(code).GetString());
  return text;
}

HRESULT RKReportReadOnly(REFCLSID clsid, REFIID iid) {
  // The number shown is 45010; its message is the resource manager's for 55010.
  CString text;
  text.Format(u"[%lu] '%s'", DWORD(45010), CRKResManager::Instance()->GetErrorMessage(55010).GetString());
  return RKReportEngineError(clsid, iid, text);
}

HRESULT RKReportRefusal(REFCLSID clsid, REFIID iid, DWORD code) {
  CString text;
  text.Format(u"[%lu] '%s'", code, CRKResManager::Instance()->GetErrorMessage(code + 10000).GetString());
  return RKReportEngineError(clsid, iid, text);
}

HRESULT RKReportNotImplemented(REFCLSID clsid, REFIID iid, const char16_t* member) {
  CString text;
  text.Format(u"'%s' is not available in this version", member);
  RKSetErrorInfo(clsid, iid, text, false);
  return E_NOTIMPL;
}

void RKLogMemberException(const CRKException& e, int line, const char16_t* source) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(&e, line, source);
}

void RKLogMemberException(const CException& e, int line, const char16_t* source) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(&e, line, source);
}

void RKLogMemberException(int line, const char16_t* source) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(u"...", line, source);
}

HRESULT RKFindScriptObject(IUnknown* pScriptObject, REFIID riid, CRKScriptHelper** ppObject) {
  if (ppObject == nullptr) return E_POINTER;
  *ppObject = nullptr;
  if (pScriptObject == nullptr) return E_POINTER;
  // The object's identity is a real object of this process, not a number it
  // reports; only an entry of the live table counts as ours.
  void* identity = nullptr;
  if (FAILED(pScriptObject->QueryInterface(IID_IUnknown, &identity)) || identity == nullptr) return E_POINTER;
  auto* unknown = static_cast<IUnknown*>(identity);
  auto* object = plat::com::ObjectCast<CRKScriptHelper>(unknown);
  if (object == nullptr || !CRKScriptHelper::IsLive(object)) {
    unknown->Release();
    return E_POINTER;
  }
  // Ours: it must still be of the kind the member expects.
  void* asked = nullptr;
  const bool answers = SUCCEEDED(unknown->QueryInterface(riid, &asked)) && asked != nullptr;
  if (answers) unknown->Release();  // one count per object, whichever interface took it
  unknown->Release();
  if (!answers) return E_POINTER;
  *ppObject = object;
  return S_OK;
}

// The enumerator's one reference goes to the out pointer, as its IUnknown.
HRESULT RKMakeEnumerator(std::vector<VARIANT> items, IUnknown** ppEnum) {
  IEnumVARIANT* enumerator = nullptr;
  const HRESULT made = plat::com::CreateEnumVARIANT(std::move(items), &enumerator);
  if (FAILED(made)) return made;
  *ppEnum = enumerator;
  return S_OK;
}

CString RKScriptFullPath(const CString& text) {
  const std::u16string_view typed = text.view();
  if (!(typed.starts_with(u"/") || typed.starts_with(u"~/"))) return text;
  const std::optional<std::u16string> windows = plat::PathFromUser(typed);
  return windows ? CString(windows->c_str()) : text;
}

HRESULT RKTextArray(const std::vector<CString>& texts, VARIANT* out) {
  *out = VARIANT();
  if (texts.empty()) {
    out->vt = VT_ARRAY | VT_BSTR;
    out->parray = nullptr;
    return S_OK;
  }
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
  if (array == nullptr) return E_OUTOFMEMORY;
  for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
    const CString& text = texts[static_cast<size_t>(i)];
    BSTR copy = SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
    const HRESULT hr = SafeArrayPutElement(array, &i, copy);
    SysFreeString(copy);
    if (FAILED(hr)) {
      SafeArrayDestroy(array);
      return hr;
    }
  }
  out->AttachArray(array);
  return S_OK;
}

VARIANT RKStoredValue(const VARIANT& given) {
  VARIANT stored;
  const HRESULT hr = VariantCopyInd(&stored, &given);
  if (FAILED(hr)) _com_issue_error(hr);
  return stored;
}

bool RKValueText(const VARIANT& value, CString& text) {
  if (value.vt == VT_BSTR) {
    text = value.Text();
    return true;
  }
  VARIANT converted;
  if (FAILED(VariantChangeType(&converted, &value, 0, VT_BSTR))) return false;
  text = converted.Text();
  return true;
}

HRESULT RKReadItemIndex(const VARIANT& index, size_t count, bool keys, SRKItemIndex& item) {
  VARIANT copy;
  if (FAILED(VariantCopyInd(&copy, &index))) return E_INVALIDARG;
  if (keys && copy.vt == VT_BSTR) {
    item.byKey = true;
    item.key = copy.Text();
    item.key.Trim();
    return item.key.IsEmpty() ? E_INVALIDARG : S_OK;
  }
  if (FAILED(VariantChangeType(&copy, &copy, 0, VT_I4))) return E_INVALIDARG;
  if (copy.lVal < 1 || static_cast<size_t>(copy.lVal) > count) return E_INVALIDARG;
  item.position = static_cast<size_t>(copy.lVal) - 1;
  return S_OK;
}
