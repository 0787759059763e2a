#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "com/EnumOnDemand.h"
#include "dispatch/TestWidget.h"

namespace {

// Widgets that count themselves while they live.
class EnumOnDemandWidget final : public CTestWidget {
 public:
  explicit EnumOnDemandWidget(int* alive) : m_alive(alive) { ++*m_alive; }
  ~EnumOnDemandWidget() override { --*m_alive; }

 private:
  int* m_alive;
};

// The values 10, 20, 30 as numbers, each counted when it is made.
_com_ptr_t<IEnumVARIANT> EnumOnDemandNumbers(std::shared_ptr<int> made) {
  _com_ptr_t<IEnumVARIANT> e;
  IEnumVARIANT* raw = nullptr;
  EXPECT_EQ(plat::com::CreateEnumVARIANT(
                3,
                [made](size_t i, VARIANT* item) {
                  ++*made;
                  *item = _variant_t(LONG(10 * (i + 1)));
                },
                &raw),
            S_OK);
  e.Attach(raw);
  return e;
}

TEST(EnumOnDemand, MakesEachValueWhenNextComesToIt) {
  auto made = std::make_shared<int>(0);
  _com_ptr_t<IEnumVARIANT> e = EnumOnDemandNumbers(made);
  EXPECT_EQ(*made, 0);
  VARIANT got[2] = {_variant_t(u"old"), _variant_t(u"old")};
  ULONG fetched = 0;
  ASSERT_EQ(e->Next(2, got, &fetched), S_OK);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(got[0].vt, VT_I4);
  EXPECT_EQ(got[1].lVal, 20);
  EXPECT_EQ(*made, 2);
  // The clone goes on from where the enumerator stood, on its own.
  _com_ptr_t<IEnumVARIANT> clone;
  ASSERT_EQ(e->Clone(&clone), S_OK);
  EXPECT_EQ(e->Next(2, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(got[0].lVal, 30);
  ASSERT_EQ(clone->Next(1, got, nullptr), S_OK);
  EXPECT_EQ(got[0].lVal, 30);
  EXPECT_EQ(clone->Next(1, got, nullptr), S_FALSE);
  // Skipped values are not made; after a reset they are made again.
  ASSERT_EQ(e->Reset(), S_OK);
  const int before = *made;
  EXPECT_EQ(e->Skip(2), S_OK);
  EXPECT_EQ(*made, before);
  ASSERT_EQ(e->Next(1, got, nullptr), S_OK);
  EXPECT_EQ(got[0].lVal, 30);
  EXPECT_EQ(e->Skip(1), S_FALSE);
  EXPECT_EQ(e->Next(2, got, nullptr), E_POINTER);
  EXPECT_EQ(e->Next(1, nullptr, &fetched), E_POINTER);
  EXPECT_EQ(e->Clone(nullptr), E_POINTER);
}

// An object handed out has the caller's reference only: dropping it ends it,
// while the enumerator lives on.
TEST(EnumOnDemand, ObjectsLiveAsLongAsTheCallerHoldsThem) {
  int alive = 0;
  IEnumVARIANT* raw = nullptr;
  ASSERT_EQ(plat::com::CreateEnumVARIANT(
                4,
                [&alive](size_t, VARIANT* item) {
                  auto* widget = new EnumOnDemandWidget(&alive);
                  widget->AddRef();
                  item->AttachDispatch(widget);
                },
                &raw),
            S_OK);
  _com_ptr_t<IEnumVARIANT> e;
  e.Attach(raw);
  VARIANT item;
  int seen = 0;
  while (e->Next(1, &item, nullptr) == S_OK) {
    ++seen;
    EXPECT_EQ(alive, 1);
    EXPECT_NE(dynamic_cast<IWidget*>(item.pdispVal), nullptr);
  }
  EXPECT_EQ(seen, 4);
  EXPECT_EQ(item.vt, VT_DISPATCH);  // S_FALSE wrote nothing: the last one is still held
  item.Clear();
  EXPECT_EQ(alive, 0);
  void* asked = nullptr;
  ASSERT_EQ(static_cast<IUnknown*>(e.GetInterfacePtr())->QueryInterface(IID_IEnumVARIANT, &asked), S_OK);
  static_cast<IEnumVARIANT*>(asked)->Release();
  EXPECT_EQ(static_cast<IUnknown*>(e.GetInterfacePtr())->QueryInterface(IID_IDispatch, &asked), E_NOINTERFACE);
}

}  // namespace
