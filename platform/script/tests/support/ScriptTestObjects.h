#pragma once
// The scripting tests' own automation objects (ScriptTestLibrary.tld), where
// the program's objects do not exist yet: the two creatable collections
// under the ProgIDs "Orvida.RKCollection" and "Orvida.RKDictionary" (and
// their ".1" forms), a file and a file set, a database whose events travel
// through a connection point, a probe (properties, optional arguments, a
// default member, out arguments, error information) and an application
// class. ScriptTestClasses registers the library and the two classes in a
// registry file of the test's own and the process's class table for as long
// as it lives; a host records what the engine tells it.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "ScriptTestLibrary.h"
#include "com/ClassRegistry.h"
#include "com/Connect.h"
#include "com/DispatchImpl.h"
#include "com/ErrorInfo.h"
#include "script/ScriptEngine.h"
#include "testsupport/TestFolder.h"

namespace scripttest {

std::string Utf8(std::u16string_view text);

class CTestFile final : public plat::com::IDispatchImpl<IFile> {
 public:
  CTestFile(std::u16string name, LONG id) : m_name(std::move(name)), m_id(id) {}
  HRESULT get_Name(BSTR* pName) override;
  HRESULT get_Id(LONG* pId) override;

 private:
  std::u16string m_name;
  LONG m_id;
};

class CTestFiles final : public plat::com::IDispatchImpl<IFiles> {
 public:
  explicit CTestFiles(std::vector<std::u16string> names) : m_names(std::move(names)) {}
  HRESULT get_Item(LONG index, IFile** pItem) override;
  HRESULT get_Count(LONG* pCount) override;
  HRESULT get__NewEnum(IUnknown** ppEnum) override;

 private:
  std::vector<std::u16string> m_names;
};

class CTestCategory final : public plat::com::IDispatchImpl<ICategory> {
 public:
  explicit CTestCategory(std::u16string name) : m_name(std::move(name)) {}
  HRESULT get_Name(BSTR* pName) override;

 private:
  std::u16string m_name;
};

// An event source with its one connection point for the interface.
class TestEventSource : public IConnectionPointContainer {
 public:
  explicit TestEventSource(const IID& events);
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;
  // Fires the event to every sink with the arguments in their order.
  HRESULT Fire(DISPID id, std::vector<VARIANT> args);

 protected:
  ~TestEventSource() override;

 private:
  IID m_events;
  plat::com::ConnectionPoint* m_point;
};

// The database: a source of _IDatabaseEvents.
class CTestDatabase final : public plat::com::IDispatchImpl<IDatabase>, public TestEventSource {
 public:
  CTestDatabase() : TestEventSource(DIID__IDatabaseEvents) {}
  HRESULT get_Name(BSTR* pName) override;
};

// The probe: Value (default, Long), Text, Describe(optional, optional),
// Scale(value, factor = 10), Split(text, out head, out rest), Fail(number)
// that fails with the number in the control facility and a description as
// its error information, Child (another probe), Reject (always E_INVALIDARG
// without error information), Partner (an object set by reference), List
// (a copy of the value the test or a script put in list, such as a safe
// array), Inspect(value) (the value as text: "Empty", a safe array as
// "array <element kind> (<bounds>) {<kind>:<element> ...}" in the order
// its elements lie, an object as its Text), Change(how, value) (changes the
// array in the reference: see kChange...).
enum : LONG {
  kChangeNothing = 0,
  kChangeFirstElement = 1,  // the element at the lower bounds becomes "changed"
  kChangeToNewTexts = 2,    // a new string array (1 to 3) "x", "y", "z"
  kChangeToNumber = 3,      // 42
  kChangeToEmpty = 4,
  kChangeFirstToArray = 5,  // the element at the lower bounds becomes an array of the numbers 1, 2
};
class CTestProbe final : public plat::com::IDispatchImpl<IProbe>, public plat::com::ISupportErrorInfoImpl<IID_IProbe> {
 public:
  HRESULT get_Value(LONG* pValue) override;
  HRESULT put_Value(LONG value) override;
  HRESULT get_Text(BSTR* pText) override;
  HRESULT put_Text(BSTR text) override;
  HRESULT Describe(VARIANT first, VARIANT second, BSTR* pText) override;
  HRESULT Scale(LONG value, LONG factor, LONG* pResult) override;
  HRESULT Split(BSTR text, BSTR* head, LONG* rest) override;
  HRESULT Fail(LONG number, LONG* pResult) override;
  HRESULT get_Child(IProbe** pChild) override;
  HRESULT Reject(LONG anything) override;
  HRESULT get_Partner(IProbe** pPartner) override;
  HRESULT putref_Partner(IProbe* partner) override;
  HRESULT get_List(VARIANT* pList) override;
  HRESULT put_List(VARIANT list) override;
  HRESULT Inspect(VARIANT value, BSTR* pText) override;
  HRESULT Change(LONG how, VARIANT* value) override;
  // Counts the name lookups.
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    ++lookups;
    return plat::com::IDispatchImpl<IProbe>::GetIDsOfNames(riid, names, count, lcid, ids);
  }

  LONG value = 7;
  int lookups = 0;
  _com_ptr_t<IProbe> partner;
  std::u16string text = u"probe";
  VARIANT list;
  int reads = 0;
};

// The application class, a source of _IApplicationEvents: Version,
// Output(text) (kept in outputs), Database, Probe (one kept probe), Files
// ("a.jpg", "b.jpg"), MakeCategory(name).
class CTestApplication final : public plat::com::IDispatchImpl<IApplication>, public TestEventSource {
 public:
  CTestApplication();
  HRESULT get_Version(BSTR* pVersion) override;
  HRESULT Output(BSTR text) override;
  HRESULT get_Database(IDatabase** pDatabase) override;
  HRESULT get_Probe(IProbe** pProbe) override;
  HRESULT get_Files(IFiles** pFiles) override;
  HRESULT MakeCategory(BSTR name, ICategory** pCategory) override;

  std::vector<std::u16string> outputs;
  _com_ptr_t<CTestDatabase> database;
  _com_ptr_t<CTestProbe> probe;

 private:
  ~CTestApplication() override = default;
};

// The type library and the two creatable classes, registered for the test.
class ScriptTestClasses {
 public:
  ScriptTestClasses();
  ~ScriptTestClasses();
  ScriptTestClasses(const ScriptTestClasses&) = delete;
  ScriptTestClasses& operator=(const ScriptTestClasses&) = delete;
  ITypeLib* Library() const { return m_library; }

 private:
  testsupport::TestFolder m_folder;
  ITypeLib* m_library = nullptr;
  std::vector<DWORD> m_cookies;
};

// What the engine told its host, in order.
class RecordingHost : public plat::script::IScriptHost {
 public:
  void OnRunBegin() override { events.push_back("begin"); }
  void OnRunEnd() override { events.push_back("end"); }
  void OnStateChanged(plat::script::RunState s) override;
  void OnDebugText(const CString& text) override { output += text.str(); }
  void OnIdle() override {
    ++idles;
    if (whileIdle) whileIdle();
  }
  void OnError(const plat::script::ScriptErrorInfo& e) override { errors.push_back(e); }
  plat::script::ScriptDialogAnswer ShowDialog(const plat::script::ScriptDialog& dialog) override {
    dialogs.push_back(dialog);
    return plat::script::IScriptHost::ShowDialog(dialog);
  }

  std::vector<std::string> events;
  std::u16string output;
  std::atomic<int> idles{0};
  std::vector<plat::script::ScriptErrorInfo> errors;
  std::vector<plat::script::ScriptDialog> dialogs;
  std::function<void()> whileIdle;
  std::function<void()> whilePaused;
};

// The path of a real script the tests run (tests/data, copied beside the test program).
std::u16string ScriptDataFile(const std::string& name);

}  // namespace scripttest
