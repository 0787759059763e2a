#pragma once
// CXMLWriter: the XML writer of scripts (coclass XMLWriter), a thin object
// over the base library's VXXMLWriter: a document built in memory, pretty
// printed or not, and written to its file (UTF-8 or UTF-16, with or without
// a byte-order mark) when it is closed, or kept in memory and read back as
// a string or as bytes.
//
// Names and attributes are checked before anything is written: an element
// name that is no XML name, and attributes that are not name="value" pairs
// with XML names and quoted values, are refused with the argument error, so
// that a script cannot make a file that is no XML. Element content is
// escaped; NodeWriteLiteral and Write with EscapeString False write their
// text as it is, for comments and XML the script formed itself.
//
// Error rule: the method pattern (RKScriptHelper.h): a missing required
// text, a refused name or attribute text and a null out pointer are the
// argument error (E_INVALIDARG); a write that fails is the Result False of
// CreateFile and CloseFile (the previous file stays as it was); any
// exception is E_FAIL, logged under "atlclasses/XMLWriter".
#include <memory>

#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"

class VXXMLWriter;

class CXMLWriter : public CRKComClass<CXMLWriter, IXMLWriter, CLSID_XMLWriter> {
 public:
  CXMLWriter();
  ~CXMLWriter() override;

  HRESULT get_Pretty(VARIANT_BOOL* Enabled) override;
  HRESULT put_Pretty(VARIANT_BOOL newVal) override;
  // An empty name keeps the document in memory; a person's POSIX path is
  // taken as well as a Windows one.
  HRESULT CreateFile(BSTR FileName, VARIANT_BOOL UTF8, VARIANT_BOOL WriteBOM, VARIANT_BOOL* Result) override;
  HRESULT CloseFile(VARIANT_BOOL* Result) override;
  HRESULT DeleteFile() override;
  HRESULT GetDocumentString(BSTR* Document) override;
  // VT_ARRAY | VT_UI1, lower bound 0: the bytes a file would get.
  HRESULT GetDocumentData(VARIANT* Document) override;
  HRESULT NodeOpen(BSTR Name, VARIANT Attributes) override;
  HRESULT NodeSet(BSTR Value) override;
  HRESULT NodeClose() override;
  HRESULT NodeWrite(BSTR Name, BSTR Value, VARIANT Attributes) override;
  HRESULT NodeWriteLiteral(BSTR Text, VARIANT_BOOL EscapeString) override;
  HRESULT NodeWriteInteger(BSTR Name, LONGLONG Value, VARIANT Attributes) override;
  // "%f" with a point whatever the locale, trailing zeros cut to one digit.
  HRESULT NodeWriteDouble(BSTR Name, DOUBLE Value, VARIANT Attributes) override;
  HRESULT NodeWriteBoolean(BSTR Name, VARIANT_BOOL Value, VARIANT Attributes) override;
  // "#rrggbb" of the OLE colour (a system colour as it is now).
  HRESULT NodeWriteColor(BSTR Name, ULONG Value, VARIANT Attributes) override;
  HRESULT Write(BSTR Text, VARIANT_BOOL EscapeString) override;
  HRESULT CRLF() override;

 private:
  // Runs the writing of an element named Name with its attributes' text
  // once both are checked.
  template <typename Work>
  HRESULT WriteNamed(BSTR Name, const VARIANT& Attributes, int line, Work&& work);

  std::unique_ptr<VXXMLWriter> m_writer;
};
