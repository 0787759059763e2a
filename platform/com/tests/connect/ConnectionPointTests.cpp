#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestLibrary.h"
#include "com/Connect.h"
#include "win32/TextConv.h"

namespace {

// A sink of the widget events (or, with answers false, an object without
// them) that logs the events it hears and may act while it hears one.
class ConnectTestSink final : public IDispatch {
 public:
  ConnectTestSink(std::string name, std::vector<std::string>* log, bool answers)
      : m_name(std::move(name)), m_log(log), m_answers(answers) {}
  using IUnknown::QueryInterface;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv && FAILED(m_askAnswer) && riid == DIID__IWidgetEvents) {
      *ppv = nullptr;
      return m_askAnswer;
    }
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
    if (m_withArgs) m_withArgs(params);
    if (m_whileHeard) m_whileHeard();
    return m_result;
  }
  std::function<void()> m_whileHeard;
  std::function<void(DISPPARAMS*)> m_withArgs;
  HRESULT m_askAnswer = S_OK;  // a failure: what its QueryInterface of the events answers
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

// Advise refuses a sink without the event interface as such, and passes any
// other failure of the sink's own on; the slots grow as needed (cookies 1 to
// 9 for nine sinks) and an emptied slot is taken again first.
TEST(ConnectionPoint, AdviseTellsTheSinksFailuresAndTheSlotsGrowAndAreTakenAgain) {
  std::vector<std::string> log;
  _com_ptr_t<ConnectTestContainer> container(new ConnectTestContainer);
  plat::com::ConnectionPoint* point = container->Point();
  DWORD cookie = 5;
  EXPECT_EQ(point->Advise(nullptr, &cookie), E_POINTER);
  EXPECT_EQ(cookie, 0u);
  EXPECT_EQ(point->Advise(nullptr, nullptr), E_POINTER);
  struct Case {
    const char* what;
    HRESULT asked;
    HRESULT advised;
  };
  const Case cases[] = {{"no interface", E_NOINTERFACE, CONNECT_E_CANNOTCONNECT},
                        {"out of memory", E_OUTOFMEMORY, E_OUTOFMEMORY},
                        {"a failure of its own", static_cast<HRESULT>(0x80040155), static_cast<HRESULT>(0x80040155)}};
  for (const Case& c : cases) {
    _com_ptr_t<ConnectTestSink> sink(new ConnectTestSink("s", &log, true));
    sink->m_askAnswer = c.asked;
    EXPECT_EQ(point->Advise(static_cast<IDispatch*>(sink), &cookie), c.advised) << c.what;
    EXPECT_EQ(cookie, 0u) << c.what;
  }
  std::vector<_com_ptr_t<ConnectTestSink>> sinks;
  for (int i = 0; i < 9; ++i) {
    sinks.emplace_back(new ConnectTestSink(std::to_string(i + 1), &log, true));
    ASSERT_EQ(point->Advise(static_cast<IDispatch*>(sinks.back()), &cookie), S_OK);
    EXPECT_EQ(cookie, DWORD(i + 1));
  }
  ASSERT_EQ(point->Unadvise(9), S_OK);
  ASSERT_EQ(point->Unadvise(4), S_OK);
  EXPECT_EQ(point->Unadvise(4), CONNECT_E_NOCONNECTION);
  // The last slot emptied stays a slot: past it there is none.
  EXPECT_EQ(point->Unadvise(17), CONNECT_E_NOCONNECTION);
  _com_ptr_t<ConnectTestSink> again(new ConnectTestSink("again", &log, true));
  ASSERT_EQ(point->Advise(static_cast<IDispatch*>(again), &cookie), S_OK);
  EXPECT_EQ(cookie, 4u);
  ASSERT_EQ(point->Advise(static_cast<IDispatch*>(again), &cookie), S_OK);
  EXPECT_EQ(cookie, 9u);
}

// A fire goes over the slots there were when it started: a sink that
// another unadvises in its handler is not called, one advised into a free
// slot among them is, one that needs a new slot waits for the next fire.
TEST(ConnectionPoint, AFireGoesOverTheSlotsItStartedWithAsTheyAreWhenReached) {
  std::vector<std::string> log;
  _com_ptr_t<ConnectTestContainer> container(new ConnectTestContainer);
  plat::com::ConnectionPoint* point = container->Point();
  _com_ptr_t<ConnectTestSink> a(new ConnectTestSink("a", &log, true)), b(new ConnectTestSink("b", &log, true)),
      c(new ConnectTestSink("c", &log, true)), d(new ConnectTestSink("d", &log, true)),
      e(new ConnectTestSink("e", &log, true)), f(new ConnectTestSink("f", &log, true));
  DWORD ca = 0, cb = 0, cc = 0, cd = 0, ce = 0, cf = 0;
  point->Advise(static_cast<IDispatch*>(a), &ca);
  point->Advise(static_cast<IDispatch*>(b), &cb);
  point->Advise(static_cast<IDispatch*>(c), &cc);
  // a empties b's slot, which d takes at once, and fills the fourth slot with e.
  bool firstFire = true;
  a->m_whileHeard = [&] {
    if (!firstFire) return;
    EXPECT_EQ(point->Unadvise(cb), S_OK);
    EXPECT_EQ(point->Advise(static_cast<IDispatch*>(d), &cd), S_OK);
    EXPECT_EQ(point->Advise(static_cast<IDispatch*>(e), &ce), S_OK);
  };
  // c's handler needs a fifth slot: beyond the fire's.
  c->m_whileHeard = [&] {
    if (!firstFire) return;
    EXPECT_EQ(point->Advise(static_cast<IDispatch*>(f), &cf), S_OK);
  };
  _variant_t what(LONG(1));
  DISPPARAMS params{&what, nullptr, 1, 0};
  point->Fire(7, &params);
  EXPECT_EQ(cd, 2u);
  EXPECT_EQ(ce, 4u);
  EXPECT_EQ(cf, 5u);
  EXPECT_EQ(log, (std::vector<std::string>{"a:7:1:1", "d:7:1:1", "c:7:1:1", "e:7:1:1"}));
  log.clear();
  firstFire = false;
  point->Fire(8, &params);
  EXPECT_EQ(log, (std::vector<std::string>{"a:8:1:1", "d:8:1:1", "c:8:1:1", "e:8:1:1", "f:8:1:1"}));
}

// Every sink gets copies of its own of the arguments (a text and an
// object): one that clears or changes them leaves the next the values as
// fired; one that throws is told and leaves the next called; the object's
// references for the sinks are all given back.
TEST(ConnectionPoint, EachSinkHasArgumentsOfItsOwnAndOneThatThrowsLeavesTheNext) {
  std::vector<std::string> log;
  _com_ptr_t<ConnectTestContainer> container(new ConnectTestContainer);
  plat::com::ConnectionPoint* point = container->Point();
  _com_ptr_t<ConnectTestSink> spoiler(new ConnectTestSink("spoiler", &log, true)),
      thrower(new ConnectTestSink("thrower", &log, true)), reader(new ConnectTestSink("reader", &log, true));
  DWORD cookie = 0;
  point->Advise(static_cast<IDispatch*>(spoiler), &cookie);
  point->Advise(static_cast<IDispatch*>(thrower), &cookie);
  point->Advise(static_cast<IDispatch*>(reader), &cookie);
  _com_ptr_t<ConnectTestSink> object(new ConnectTestSink("object", &log, false));
  // The fire's own arguments in reverse order: the object last declared, first.
  std::vector<VARIANT> args = {_variant_t(static_cast<IDispatch*>(object)), _variant_t(u"text")};
  const ULONG held = object->AddRef() - 1;
  object->Release();
  spoiler->m_withArgs = [](DISPPARAMS* p) {
    p->rgvarg[1].SetText(u"spoilt");
    p->rgvarg[0].Clear();
  };
  thrower->m_withArgs = [](DISPPARAMS*) { throw std::runtime_error("a sink's own fault"); };
  std::string seen;
  reader->m_withArgs = [&](DISPPARAMS* p) {
    seen = plat::ToUtf8(p->rgvarg[1].Text().view()) + "," +
           (p->rgvarg[0].vt == VT_DISPATCH && p->rgvarg[0].pdispVal == static_cast<IDispatch*>(object) ? "object" : "none");
  };
  reader->m_result = static_cast<HRESULT>(0x80040007);
  DISPPARAMS params{args.data(), nullptr, 2, 0};
  std::vector<plat::com::SinkFailure> failures;
  EXPECT_EQ(point->Fire(3, &params, &failures), static_cast<HRESULT>(0x80040007));
  EXPECT_EQ(seen, "text,object");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].cookie, 2u);
  EXPECT_EQ(failures[0].kind, plat::com::SinkFailure::Kind::kThrew);
  EXPECT_EQ(args[1].Text(), u"text");
  EXPECT_EQ(object->AddRef() - 1, held);
  object->Release();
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
