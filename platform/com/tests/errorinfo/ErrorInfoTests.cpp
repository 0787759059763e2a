/*
 * Fills error-information objects through ICreateErrorInfo, reads them back through IErrorInfo,
 * and passes them through the per-thread slot that SetErrorInfo fills and GetErrorInfo empties.
 * MakeErrorInfoForTest builds the objects for the slot tests and ErrorInfoTestText reads one text
 * out of them. The last test stands apart and asks an ISupportErrorInfo object which interface it
 * answers for.
 */
#include <gtest/gtest.h>

#include <thread>

#include "com/ErrorInfo.h"

namespace {

// The getter comes as a member pointer, so one helper serves description, help file and source. A
// null BSTR turns into "(null)", which keeps it distinct from an empty text, and the copy is made
// before the BSTR is freed.
CString ErrorInfoTestText(HRESULT (IErrorInfo::*get)(BSTR*), IErrorInfo* info) {
  BSTR text = nullptr;
  EXPECT_EQ((info->*get)(&text), S_OK);
  CString copy(text ? text : u"(null)");
  SysFreeString(text);
  return copy;
}

// The creating pointer lets go on return, so the result holds the object's only reference; the
// count of 0 checked after GetErrorInfo depends on that.
_com_ptr_t<IErrorInfo> MakeErrorInfoForTest(const char16_t* description) {
  _com_ptr_t<ICreateErrorInfo> create;
  EXPECT_EQ(CreateErrorInfo(&create), S_OK);
  create->SetDescription(const_cast<LPOLESTR>(description));
  _com_ptr_t<IErrorInfo> info;
  EXPECT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
  return info;
}

TEST(ErrorInfo, CarriesWhatWasSetAndNullForWhatWasNot) {
  _com_ptr_t<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(&create), S_OK);
  const GUID iid = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
  create->SetGUID(iid);
  create->SetDescription(const_cast<LPOLESTR>(u"Unknown Error"));
  create->SetHelpFile(const_cast<LPOLESTR>(u"orvida.chm"));
  create->SetHelpContext(46000);
  _com_ptr_t<IErrorInfo> info;
  ASSERT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
  GUID got{};
  EXPECT_EQ(info->GetGUID(&got), S_OK);
  EXPECT_TRUE(got == iid);
  EXPECT_EQ(ErrorInfoTestText(&IErrorInfo::GetDescription, info), u"Unknown Error");
  EXPECT_EQ(ErrorInfoTestText(&IErrorInfo::GetHelpFile, info), u"orvida.chm");
  // A source nobody set comes back null, not as an empty text.
  EXPECT_EQ(ErrorInfoTestText(&IErrorInfo::GetSource, info), u"(null)");
  DWORD context = 0;
  EXPECT_EQ(info->GetHelpContext(&context), S_OK);
  EXPECT_EQ(context, 46000u);
  // Starts out non-null, so the null check below proves that the failed query wrote to it.
  void* none = &context;
  EXPECT_EQ(info->QueryInterface(IID_IDispatch, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
}

TEST(ErrorInfo, GetTakesTheThreadsObjectAndLeavesNone) {
  SetErrorInfo(0, MakeErrorInfoForTest(u"first"));
  SetErrorInfo(0, MakeErrorInfoForTest(u"second"));  // replaces the first
  IErrorInfo* got = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &got), S_OK);
  EXPECT_EQ(ErrorInfoTestText(&IErrorInfo::GetDescription, got), u"second");
  EXPECT_EQ(got->Release(), 0u);  // the caller held the last reference
  // The pointer still holds the released object's address here; the empty slot has to overwrite it
  // with null.
  EXPECT_EQ(GetErrorInfo(0, &got), S_FALSE);
  EXPECT_EQ(got, nullptr);
  SetErrorInfo(0, MakeErrorInfoForTest(u"cleared"));
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(GetErrorInfo(0, &got), S_FALSE);
}

TEST(ErrorInfoThreads, EachThreadHasItsOwn) {
  SetErrorInfo(0, MakeErrorInfoForTest(u"main"));
  CString seenByOther;
  HRESULT otherBefore = E_FAIL;
  // The lambda writes its results by reference, and they are read only after join. An ASSERT
  // inside it leaves just the lambda, not the test.
  std::thread other([&] {
    IErrorInfo* got = nullptr;
    otherBefore = GetErrorInfo(0, &got);  // nothing set on this thread yet
    SetErrorInfo(0, MakeErrorInfoForTest(u"other"));
    ASSERT_EQ(GetErrorInfo(0, &got), S_OK);
    seenByOther = ErrorInfoTestText(&IErrorInfo::GetDescription, got);
    got->Release();
    // Still in the slot when the thread ends; the main thread must go on to find its own "main".
    SetErrorInfo(0, MakeErrorInfoForTest(u"left at the thread's end"));
  });
  other.join();
  EXPECT_EQ(otherBefore, S_FALSE);
  EXPECT_EQ(seenByOther, u"other");
  _com_ptr_t<IErrorInfo> mine;
  ASSERT_EQ(GetErrorInfo(0, &mine), S_OK);
  EXPECT_EQ(ErrorInfoTestText(&IErrorInfo::GetDescription, mine), u"main");
}

TEST(ErrorInfo, AClassSupportsErrorInformationForItsOwnInterfaceOnly) {
  struct Supporting final : plat::com::ISupportErrorInfoImpl<IID_ICreateErrorInfo> {};
  _com_ptr_t<ISupportErrorInfo> object(new Supporting);
  EXPECT_EQ(object->InterfaceSupportsErrorInfo(IID_ICreateErrorInfo), S_OK);
  EXPECT_EQ(object->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  EXPECT_EQ(object->InterfaceSupportsErrorInfo(IID_IUnknown), S_FALSE);
}

}  // namespace
