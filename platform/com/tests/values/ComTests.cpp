/*
 * Exercises the counting pointer, the error class, the variant and string wrappers and the memory
 * stream through their public calls. The pointer tests use small IUnknown classes whose
 * construction and destruction move g_alive, so the counter shows the moment an object is deleted;
 * each test that reads it sets it to zero first. Raw interface calls report failure as an HRESULT,
 * while the wrappers throw _com_error.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "com/ComError.h"
#include "com/ComPtr.h"
#include "com/Stream.h"
#include "com/Variant.h"

namespace {

// Counts the objects alive, so that a test sees when the last reference goes.
int g_alive = 0;

// A new object holds no references: a pointer built from it adds the first, and the last Release
// deletes it. The protected destructor keeps tests from deleting an IThing directly or placing one
// on the stack.
class IThing : public IUnknown {
 public:
  IThing() { ++g_alive; }
  virtual int Kind() const { return 1; }

 protected:
  ~IThing() override { --g_alive; }
};
// Unrelated to IThing and never created here; it is the interface a query must fail to find.
class IOther : public IUnknown {
 protected:
  ~IOther() override = default;
};
class ISpecial : public IThing {
 public:
  int Kind() const override { return 2; }
};
typedef _com_ptr_t<IThing> IThingPtr;
typedef _com_ptr_t<ISpecial> ISpecialPtr;
typedef _com_ptr_t<IOther> IOtherPtr;

TEST(ComPtr, CountsReferencesAndDeletesWithTheLast) {
  g_alive = 0;
  {
    IThingPtr a(new IThing);
    EXPECT_EQ(g_alive, 1);
    IThingPtr b = a;
    a = nullptr;
    EXPECT_FALSE(a);
    EXPECT_EQ(g_alive, 1);
    // The move hands over b's reference, which leaves b empty.
    IThingPtr c(std::move(b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(c);
    EXPECT_EQ(c->Kind(), 1);
  }
  EXPECT_EQ(g_alive, 0);
}

TEST(ComPtr, OutParametersReleaseWhatThePointerHeld) {
  g_alive = 0;
  IThingPtr p(new IThing);
  // A store through this address overwrites the pointer without releasing anything, so taking the
  // address has to empty it first.
  IThing** out = &p;  // releases the first object
  EXPECT_EQ(g_alive, 0);
  *out = new IThing;
  (*out)->AddRef();  // what a call hands out carries a reference
  EXPECT_EQ(g_alive, 1);
  p = nullptr;
  EXPECT_EQ(g_alive, 0);
  IThing* raw = new IThing;
  raw->AddRef();
  // AddRef brought the count from 0 to 1 and Attach takes that reference over; Detach gives it
  // back unreleased, so the Release below reaches 0. Had Attach added its own, it would return 1.
  p.Attach(raw);  // no second reference
  IThing* detached = p.Detach();
  EXPECT_FALSE(p);
  EXPECT_EQ(detached->Release(), 0u);
  EXPECT_EQ(g_alive, 0);
}

TEST(ComPtr, AskingForAnotherInterface) {
  g_alive = 0;
  {
    IThingPtr special(new ISpecial);
    // Converting between pointer types queries the object. Its real class decides, not the
    // declared pointer type, and a refusal leaves a null pointer instead of throwing.
    ISpecialPtr asSpecial = special;
    ASSERT_TRUE(asSpecial);
    EXPECT_EQ(asSpecial->Kind(), 2);
    IOtherPtr other = special;
    EXPECT_FALSE(other);
    IOther* raw = nullptr;
    EXPECT_EQ(special->QueryInterface(&raw), E_NOINTERFACE);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(special->QueryInterface(static_cast<IOther**>(nullptr)), E_POINTER);
    IThingPtr plain(new IThing);
    EXPECT_FALSE(ISpecialPtr(plain));
  }
  EXPECT_EQ(g_alive, 0);
}

TEST(ComPtr, CallsThroughANullPointerRaiseEPointer) {
  IThingPtr none;
  try {
    // The arrow operator throws before Kind is entered.
    none->Kind();
    FAIL() << "no exception";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_POINTER);
    EXPECT_EQ(e.ErrorMessage(), u"Invalid pointer");
  }
}

TEST(ComError, MessageIsTheDescriptionOrTheTextOfTheCode) {
  // A given description wins over the code's text; a code with no known text is shown in
  // hexadecimal.
  EXPECT_EQ(_com_error(E_FAIL, u"XPath: bad").ErrorMessage(), u"XPath: bad");
  EXPECT_EQ(_com_error(E_FAIL).ErrorMessage(), u"Unspecified error");
  EXPECT_EQ(_com_error(static_cast<HRESULT>(0x80040200)).ErrorMessage(), u"Unknown error 0x80040200");
  try {
    _com_issue_error(E_NOINTERFACE);
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_NOINTERFACE);
  }
}

TEST(Variant, ConvertsToTextAsAVariantConversionDoes) {
  EXPECT_EQ(_variant_t().vt, VT_EMPTY);
  EXPECT_EQ(_variant_t().ToString(), u"");
  EXPECT_EQ(_variant_t(u"abc").vt, VT_BSTR);
  EXPECT_EQ(CString(_variant_t(u"abc")), u"abc");
  EXPECT_EQ(_variant_t(LONG(-42)).ToString(), u"-42");
  // A variant's true has all bits set, which reads as -1 when signed.
  EXPECT_EQ(_variant_t(true).ToString(), u"-1");
  EXPECT_EQ(_variant_t(false).ToString(), u"0");
  // A double in its shortest form that reads back the same.
  for (const auto& [value, text] : {std::pair{2.5, u"2.5"}, std::pair{0.1, u"0.1"}, std::pair{-1e21, u"-1e+21"},
                                    std::pair{3.0, u"3"}}) {
    EXPECT_EQ(_variant_t(value).vt, VT_R8);
    EXPECT_EQ(_variant_t(value).ToString(), text) << value;
  }
  const _variant_t null = _variant_t::Null();
  EXPECT_EQ(null.vt, VT_NULL);
  try {
    // Null is not empty: VT_EMPTY converts to an empty text above, VT_NULL refuses.
    null.ToString();
    FAIL() << "no exception";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), DISP_E_TYPEMISMATCH);
  }
  _variant_t v(u"x");
  v.Clear();
  EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST(Stream, AGlobalBlockIsReadFromItsStartAndFreedWithTheStreamWhenAsked) {
  for (const BOOL freeWithStream : {TRUE, FALSE}) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 10);
    std::memcpy(GlobalLock(block), "0123456789", 10);
    GlobalUnlock(block);
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(block, freeWithStream, &stream), S_OK);
    char read[8] = {};
    ULONG got = 0;
    EXPECT_EQ(stream->Read(read, 8, &got), S_OK);
    // The buffer has no terminator and keeps old bytes, so only the count tells what is valid:
    // after the second read it holds "89234567" with a count of 2.
    EXPECT_EQ(std::string(read, got), "01234567");
    EXPECT_EQ(stream->Read(read, 8, &got), S_OK);
    EXPECT_EQ(std::string(read, got), "89");
    // At the end of the data the read still succeeds; a count of 0 is the only sign.
    EXPECT_EQ(stream->Read(read, 8, &got), S_OK);
    EXPECT_EQ(got, 0u);
    // This is the last reference, so the block is freed here if the stream was given it.
    stream->Release();
    // A freed block is no handle any more; a kept one is the caller's.
    EXPECT_EQ(GlobalSize(block) == 10, !freeWithStream);
    if (!freeWithStream) GlobalFree(block);
  }
  IStream* none = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &none), E_INVALIDARG);
  EXPECT_EQ(none, nullptr);
}

TEST(Variant, BstrIsACStringAndAPointer) {
  const _bstr_t b(u"text");
  const CString copy(b);
  EXPECT_EQ(copy, u"text");
  const char16_t* p = b;
  EXPECT_EQ(std::u16string(p), u"text");
  EXPECT_EQ(b.length(), 4u);
  EXPECT_TRUE(b == u"text");
  EXPECT_EQ(_variant_t(b).ToString(), u"text");
}

}  // namespace
