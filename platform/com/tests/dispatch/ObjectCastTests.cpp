#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "com/ObjectCast.h"
#include "dispatch/TestWidget.h"

namespace {

// Widgets of many classes: the fields move the shared IUnknown part, so the
// widget interface lies at another distance from it in each class.
template <int N>
class ObjectCastWidget final : public CTestWidget {
 public:
  char m_pad[N * 8] = {};
};

// Objects of as many classes that answer IDispatch but are no widgets.
template <int N>
class ObjectCastStranger final : public IDispatch {
 public:
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  char m_pad[N * 8] = {};
};

template <int... N>
void ObjectCastMake(std::vector<_com_ptr_t<IUnknown>>& objects, std::integer_sequence<int, N...>) {
  (objects.emplace_back(static_cast<IDispatch*>(new ObjectCastWidget<N + 1>)), ...);
  (objects.emplace_back(static_cast<IDispatch*>(new ObjectCastStranger<N + 1>)), ...);
}

// Every object, each class more than once and more classes than a thread
// keeps, asked in turn as dynamic_cast answers it.
void ObjectCastCompare(const std::vector<_com_ptr_t<IUnknown>>& objects) {
  for (int round = 0; round < 3; ++round) {
    for (const _com_ptr_t<IUnknown>& object : objects) {
      IUnknown* unknown = object.GetInterfacePtr();
      EXPECT_EQ(plat::com::ObjectCast<IWidget>(unknown), dynamic_cast<IWidget*>(unknown)) << round;
      EXPECT_EQ(plat::com::ObjectCast<CTestWidget>(unknown), dynamic_cast<CTestWidget*>(unknown)) << round;
      IDispatch* dispatch = dynamic_cast<IDispatch*>(unknown);
      EXPECT_EQ(plat::com::ObjectCast<IWidget>(dispatch), dynamic_cast<IWidget*>(dispatch)) << round;
    }
  }
}

TEST(ObjectCast, AnswersAsDynamicCastForEveryClassOnEveryThread) {
  std::vector<_com_ptr_t<IUnknown>> objects;
  ObjectCastMake(objects, std::make_integer_sequence<int, 24>());
  // Two objects of one class answer alike, each at its own address.
  objects.emplace_back(static_cast<IDispatch*>(new ObjectCastWidget<3>));
  ObjectCastCompare(objects);
  std::thread other([&] { ObjectCastCompare(objects); });
  other.join();
  EXPECT_EQ(plat::com::ObjectCast<IWidget>(static_cast<IUnknown*>(nullptr)), nullptr);
}

}  // namespace
