#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestLibrary.h"
#include "com/Connect.h"

namespace {

// A sink of the widget events (or, with answers false, an object without
// them) that logs the events it hears and may act while it hears one.
class ConnectTestSink final : public IDispatch {
 public:
  ConnectTestSink(std::string name, std::vector<std::string>* log, bool answers)
      : m_name(std::move(name)), m_log(log), m_answers(answers) {}
  using IUnknown::QueryInterface;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv && m_answers && riid == DIID__IWidgetEvents) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return IDispatch::QueryInterface(riid, ppv);
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    m_log->push_back(m_name + ":" + std::to_string(id) + ":" + std::to_string(flags) + ":" +
                     std::to_string(params->cArgs ? params->rgvarg[0].lVal : -1));
    if (m_whileHeard) m_whileHeard();
    return m_result;
  }
  std::function<void()> m_whileHeard;
  HRESULT m_result = S_OK;

 private:
  std::string m_name;
  std::vector<std::string>* m_log;
  bool m_answers;
};

class ConnectTestContainer final : public IConnectionPointContainer {
 public:
  ConnectTestContainer() : m_point(new plat::com::ConnectionPoint(this, DIID__IWidgetEvents)) { m_point->AddRef(); }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override {
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    if (riid != DIID__IWidgetEvents) return CONNECT_E_NOCONNECTION;
    *ppCP = m_point;
    m_point->AddRef();
    return S_OK;
  }
  plat::com::ConnectionPoint* Point() { return m_point; }

 private:
  ~ConnectTestContainer() override {
    m_point->Detach();
    m_point->Release();
  }
  plat::com::ConnectionPoint* m_point;
};

TEST(ConnectionPoint, AdviseUnadviseAndTheCookies) {
  std::vector<std::string> log;
  _com_ptr_t<ConnectTestContainer> container(new ConnectTestContainer);
  _com_ptr_t<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(DIID__IWidgetEvents, &point), S_OK);
  _com_ptr_t<IConnectionPoint> other;
  EXPECT_EQ(container->FindConnectionPoint(IID_IWidget, &other), CONNECT_E_NOCONNECTION);
  IID iid{};
  ASSERT_EQ(point->GetConnectionInterface(&iid), S_OK);
  EXPECT_TRUE(iid == DIID__IWidgetEvents);

  _com_ptr_t<ConnectTestSink> stranger(new ConnectTestSink("stranger", &log, false));
  DWORD cookie = 77;
  EXPECT_EQ(point->Advise(static_cast<IDispatch*>(stranger), &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);

  _com_ptr_t<ConnectTestSink> a(new ConnectTestSink("a", &log, true)), b(new ConnectTestSink("b", &log, true)),
      c(new ConnectTestSink("c", &log, true));
  DWORD ca = 0, cb = 0, cc = 0;
  ASSERT_EQ(point->Advise(static_cast<IDispatch*>(a), &ca), S_OK);
  ASSERT_EQ(point->Advise(static_cast<IDispatch*>(b), &cb), S_OK);
  ASSERT_EQ(point->Advise(static_cast<IDispatch*>(c), &cc), S_OK);
  EXPECT_EQ(ca, 1u);  // slot index + 1
  EXPECT_EQ(cb, 2u);
  EXPECT_EQ(cc, 3u);
  EXPECT_EQ(point->Unadvise(0), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(point->Unadvise(9), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(point->Unadvise(cb), S_OK);
  EXPECT_EQ(point->Unadvise(cb), CONNECT_E_NOCONNECTION);  // stale
  // The enumeration lists the connections left, with their cookies.
  _com_ptr_t<IEnumConnections> connections;
  ASSERT_EQ(point->EnumConnections(&connections), S_OK);
  CONNECTDATA data[4];
  ULONG fetched = 0;
  EXPECT_EQ(connections->Next(4, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(data[0].dwCookie, 1u);
  EXPECT_EQ(data[1].dwCookie, 3u);
  for (ULONG i = 0; i < fetched; ++i) data[i].pUnk->Release();
  // A freed slot is taken again.
  DWORD again = 0;
  ASSERT_EQ(point->Advise(static_cast<IDispatch*>(b), &again), S_OK);
  EXPECT_EQ(again, 2u);
}

TEST(ConnectionPoint, ASinkThatUnadvisesItselfDuringAFireLeavesTheOthers) {
  std::vector<std::string> log;
  _com_ptr_t<ConnectTestContainer> container(new ConnectTestContainer);
  plat::com::ConnectionPoint* point = container->Point();
  EXPECT_EQ(point->Fire(1, nullptr), S_OK);  // no sink
  _com_ptr_t<ConnectTestSink> a(new ConnectTestSink("a", &log, true)), b(new ConnectTestSink("b", &log, true)),
      c(new ConnectTestSink("c", &log, true));
  DWORD ca = 0, cb = 0, cc = 0;
  point->Advise(static_cast<IDispatch*>(a), &ca);
  point->Advise(static_cast<IDispatch*>(b), &cb);
  point->Advise(static_cast<IDispatch*>(c), &cc);
  b->m_whileHeard = [&] { EXPECT_EQ(point->Unadvise(cb), S_OK); };
  c->m_result = static_cast<HRESULT>(0x80040001);
  _variant_t what(LONG(5));
  DISPPARAMS params{&what, nullptr, 1, 0};
  // The result of the last sink.
  EXPECT_EQ(point->Fire(1, &params), static_cast<HRESULT>(0x80040001));
  const std::vector<std::string> first = {"a:1:1:5", "b:1:1:5", "c:1:1:5"};
  EXPECT_EQ(log, first);
  log.clear();
  c->m_result = S_OK;
  EXPECT_EQ(point->Fire(2, &params), S_OK);
  const std::vector<std::string> second = {"a:2:1:5", "c:2:1:5"};
  EXPECT_EQ(log, second);
  // The container's end drops the sinks: the points held elsewhere answer no container.
  _com_ptr_t<IConnectionPoint> held;
  container->FindConnectionPoint(DIID__IWidgetEvents, &held);
  container = nullptr;
  _com_ptr_t<IConnectionPointContainer> gone;
  EXPECT_EQ(held->GetConnectionPointContainer(&gone), E_UNEXPECTED);
  log.clear();
  EXPECT_EQ(static_cast<plat::com::ConnectionPoint*>(held.GetInterfacePtr())->Fire(1, &params), S_OK);
  EXPECT_TRUE(log.empty());
}

TEST(EnumVariant, EnumeratesACopyOfTheList) {
  std::vector<VARIANT> items = {_variant_t(LONG(1)), _variant_t(u"two"), _variant_t(3.0)};
  _com_ptr_t<IEnumVARIANT> e;
  ASSERT_EQ(plat::com::CreateEnumVARIANT(items, &e), S_OK);
  items.clear();  // the enumerator kept its own copy
  VARIANT got[2];
  ULONG fetched = 0;
  ASSERT_EQ(e->Next(2, got, &fetched), S_OK);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(got[1].ToString(), u"two");
  _com_ptr_t<IEnumVARIANT> clone;
  ASSERT_EQ(e->Clone(&clone), S_OK);
  EXPECT_EQ(e->Next(2, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(got[0].ToString(), u"3");
  // The clone goes on from where the enumerator stood.
  ASSERT_EQ(clone->Next(1, got, nullptr), S_OK);
  EXPECT_EQ(got[0].ToString(), u"3");
  EXPECT_EQ(e->Skip(1), S_FALSE);
  ASSERT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(e->Skip(3), S_OK);
  EXPECT_EQ(e->Next(1, got, nullptr), S_FALSE);
  EXPECT_EQ(e->Next(2, got, nullptr), E_POINTER);
}

// A collection hands its enumerator out as IUnknown; the caller asks for
// the enumerator's interface by id, and for nothing else it does not have.
TEST(EnumVariant, AnEnumeratorHeldAsUnknownAnswersItsInterfaceById) {
  _com_ptr_t<IEnumVARIANT> e;
  ASSERT_EQ(plat::com::CreateEnumVARIANT({VARIANT(LONG(1))}, &e), S_OK);
  IUnknown* unknown = e.GetInterfacePtr();
  void* asked = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IEnumVARIANT, &asked), S_OK);
  _com_ptr_t<IEnumVARIANT> again;
  again.Attach(static_cast<IEnumVARIANT*>(asked));
  VARIANT got;
  ASSERT_EQ(again->Next(1, &got, nullptr), S_OK);
  EXPECT_EQ(got.lVal, 1);
  EXPECT_EQ(unknown->QueryInterface(IID_IEnumConnections, &asked), E_NOINTERFACE);
  EXPECT_EQ(unknown->QueryInterface(IID_IDispatch, &asked), E_NOINTERFACE);
}

}  // namespace
