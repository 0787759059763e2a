// CScriptSettings (ScriptSettings.h): the store "scripts" and its members.
#include "src/app/atlclasses/ScriptSettings.h"

#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXTextCoder.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"

namespace {

// Backs a script object that keeps named texts in a settings store. Both constructors make the
// store object and open it through OpenStore. Each method then turns the script's BSTR name into a
// CString, calls the store inside RKGuarded, and turns the answer into an automation type. Out
// values are checked and reset before the guarded part, so a failure there leaves a defined
// result.
constexpr const char16_t* kScriptSettingsSource = u"atlclasses/ScriptSettings";

// A null BSTR counts as empty text: SysStringLen gives 0 for it. The length comes from the BSTR
// itself, not from a search for a terminator.
CString ScriptSettingsText(BSTR text) { return CString(text ? text : u"", static_cast<int>(SysStringLen(text))); }

BSTR ScriptSettingsBstr(const CString& text) {
  return SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
}

}  // namespace

CScriptSettings::CScriptSettings() : m_store(std::make_unique<VXSettingsStore>()) {
  // AfxGetApp may give null or another application class; the cast is null in both cases and the
  // file name stays empty.
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  OpenStore(app ? app->GetSettingsFileName() : CString());
}

CScriptSettings::CScriptSettings(const CString& strSettingsFile) : m_store(std::make_unique<VXSettingsStore>()) {
  OpenStore(strSettingsFile);
}

CScriptSettings::~CScriptSettings() { m_store->Close(); }

void CScriptSettings::OpenStore(const CString& strSettingsFile) {
  // As the program opens its own store, under the scripts' name.
  try {
    // Called from the constructors, so an exception leaving here would end the making of the
    // object; both handlers log and return instead.
    m_store->Open(strSettingsFile.GetString(), true, u"scripts", true);
  } catch (const CRKException& e) {
    RKLogMemberException(e, __LINE__, kScriptSettingsSource);
  } catch (...) {
    RKLogMemberException(__LINE__, kScriptSettingsSource);
  }
}

HRESULT CScriptSettings::Get(BSTR Name, VARIANT Default, VARIANT_BOOL Decrypt, BSTR* pVal) {
  const CRKModuleState moduleState;
  if (pVal == nullptr) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kScriptSettingsSource, __LINE__, [&] {
    CString defaultText;
    // Automation passes an omitted optional argument as VT_ERROR; the default is then the empty
    // text.
    if (Default.vt != VT_ERROR) {
      VARIANT text;
      // Converted before the store is asked: a default of 5 becomes "5", and one that has no text
      // form fails the call even when the name has a value.
      const HRESULT hr = VariantChangeType(&text, &Default, 0, VT_BSTR);
      if (FAILED(hr)) throw CRKException(hr, 0, u"ScriptSettings.cpp", __LINE__, true);
      defaultText = text.Text();
    }
    const CString name = ScriptSettingsText(Name);
    CString value;
    // Exactly VARIANT_TRUE (-1) selects deciphering, as in Set; a 1 would read the value as plain
    // text.
    if (Decrypt == VARIANT_TRUE) {
      VXBlob blob;
      // The default is plain text, so it is returned as it is and never goes through the decoder.
      value = m_store->Get(name.GetString(), blob) ? VXTextCoder::DecodeString(&blob) : defaultText;
    } else {
      m_store->Get(name.GetString(), value, defaultText.GetString());
    }
    *pVal = ScriptSettingsBstr(value);
    return S_OK;
  });
}

HRESULT CScriptSettings::Set(BSTR Name, BSTR Value, VARIANT_BOOL Encrypt) {
  const CRKModuleState moduleState;
  return RKGuarded(kScriptSettingsSource, __LINE__, [&] {
    const CString name = ScriptSettingsText(Name);
    if (Encrypt == VARIANT_TRUE) {
      VXBlob blob;
      VXTextCoder::CodeString(ScriptSettingsText(Value), &blob);
      m_store->Set(name.GetString(), blob);
    } else {
      m_store->Set(name.GetString(), ScriptSettingsText(Value));
    }
    return S_OK;
  });
}

HRESULT CScriptSettings::Delete(BSTR Name) {
  const CRKModuleState moduleState;
  return RKGuarded(kScriptSettingsSource, __LINE__, [&] {
    m_store->Delete(ScriptSettingsText(Name).GetString());
    return S_OK;
  });
}

HRESULT CScriptSettings::Exists(BSTR Name, VARIANT_BOOL* pVal) {
  const CRKModuleState moduleState;
  if (pVal == nullptr) return ReportInvalidArgument();
  *pVal = VARIANT_FALSE;
  return RKGuarded(kScriptSettingsSource, __LINE__, [&] {
    if (m_store->Has(ScriptSettingsText(Name).GetString())) *pVal = VARIANT_TRUE;
    return S_OK;
  });
}

HRESULT CScriptSettings::Names(VARIANT* pVal) {
  const CRKModuleState moduleState;
  if (pVal == nullptr) return ReportInvalidArgument();
  *pVal = VARIANT();
  return RKGuarded(kScriptSettingsSource, __LINE__, [&] {
    std::vector<CString> keys;
    m_store->GetKeys(keys);
    // The lower bound is 0: three keys give the indexes 0 to 2.
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(keys.size()));
    if (array == nullptr) {
      RKLogMemberException(__LINE__, kScriptSettingsSource);
      return E_FAIL;
    }
    for (LONG i = 0; i < static_cast<LONG>(keys.size()); ++i) {
      VARIANT name(keys[static_cast<size_t>(i)]);
      // SafeArrayPutElement stores a copy of the variant, so the local one may end with each pass.
      const HRESULT hr = SafeArrayPutElement(array, &i, &name);
      if (FAILED(hr)) {
        // Until it is attached to pVal the array belongs to this function, which must free it on
        // an early return.
        SafeArrayDestroy(array);
        RKLogMemberException(__LINE__, kScriptSettingsSource);
        return E_FAIL;
      }
    }
    // Attached only when full, so the caller never gets a partly filled list.
    pVal->AttachArray(array);
    return S_OK;
  });
}
