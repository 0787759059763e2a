// CXMLWriter (XMLWriter.h): the checks of names and attributes, and the
// members over the base library's writer.
#include "src/app/atlclasses/XMLWriter.h"

#include <cstring>
#include <optional>
#include <set>
#include <string_view>

#include "base/RKMemFile.h"
#include "base/VXCharConvert.h"
#include "base/VXXMLWriter.h"
#include "ui/WinUser.h"
#include "win32/Paths.h"

namespace {

// Checks element names and attribute text against XML's grammar, then forwards script calls to the
// VXXMLWriter that the object owns, which holds all document state. Members that write a named
// element go through WriteNamed, so a refused argument leaves the document untouched. The others
// check their pointers and call the writer inside RKGuarded. Out values with a failure form are
// set to it before the guarded work starts, so they stay defined when that work fails.
constexpr const char16_t* kXMLWriterSource = u"atlclasses/XMLWriter";

// Takes a whole code point, so callers must join surrogate pairs first. The gaps between the
// ranges are deliberate exclusions in XML: 0xD7 (multiplication sign), 0xF7 (division sign) and
// 0x37E (Greek question mark) are no name characters.
bool XMLWriterNameStart(char32_t c) {
  return c == u':' || c == u'_' || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
         (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// Digits, "-", "." and combining marks are valid only after the first character: "a1" is a name,
// "1a" is not.
bool XMLWriterNameChar(char32_t c) {
  return XMLWriterNameStart(c) || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// An XML name (the Name production of XML 1.0): a start character, then
// name characters; a lone surrogate is none.
bool XMLWriterIsName(std::u16string_view text) {
  if (text.empty()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins the two halves into one code point: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) +
      // 0x200 = 0x1F600. The index then steps over the low half, which would otherwise be refused
      // as a lone surrogate.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return false;
    }
    // After a leading surrogate pair i is already 1, so the looser test runs. The answer is the
    // same, because the characters it adds all lie below 0x10000.
    if (!(i == 0 ? XMLWriterNameStart(c) : XMLWriterNameChar(c))) return false;
  }
  return true;
}

// Only these four count as blanks in XML. A no-break space (0xA0) does not, so it becomes part of
// an attribute name and gets the name refused.
bool XMLWriterSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// A value between its quotes: no "<", and each "&" the start of a reference
// ("&name;", "&#n;", "&#xh;").
bool XMLWriterIsValue(std::u16string_view value) {
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == u'<') return false;
    if (value[i] != u'&') continue;
    const size_t end = value.find(u';', i);
    if (end == std::u16string_view::npos) return false;
    const std::u16string_view ref = value.substr(i + 1, end - i - 1);
    // A bare "#x" is too short for hex and falls to the decimal branch, where "x" is no digit. A
    // bare "#" and an empty reference ("&;") reach the name check and fail there.
    const bool hex = ref.size() > 2 && ref.substr(0, 2) == u"#x";
    const bool number = !hex && ref.size() > 1 && ref[0] == u'#';
    if (hex || number) {
      for (char16_t d : ref.substr(hex ? 2 : 1))
        if (!((d >= u'0' && d <= u'9') || (hex && ((d >= u'a' && d <= u'f') || (d >= u'A' && d <= u'F')))))
          return false;
    } else if (!XMLWriterIsName(ref)) {
      return false;
    }
    // Continues after the semicolon, as the reference has been checked whole.
    i = end;
  }
  return true;
}

// Attributes as a start tag holds them: name="value" or name='value' pairs
// separated by blanks, each name once.
bool XMLWriterIsAttributeList(std::u16string_view text) {
  // The views point into text, so no copies are made and the set must not outlive it. Names
  // compare by exact case: "a" and "A" are two attributes.
  std::set<std::u16string_view> names;
  size_t i = 0;
  auto skipSpace = [&] {
    const size_t from = i;
    while (i < text.size() && XMLWriterSpace(text[i])) ++i;
    return i > from;
  };
  skipSpace();
  while (i < text.size()) {
    // The name runs up to a blank or "=". Text starting with "=" gives an empty name, which is
    // refused.
    const size_t nameStart = i;
    while (i < text.size() && !XMLWriterSpace(text[i]) && text[i] != u'=') ++i;
    const std::u16string_view name = text.substr(nameStart, i - nameStart);
    if (!XMLWriterIsName(name) || !names.insert(name).second) return false;
    skipSpace();
    if (i >= text.size() || text[i] != u'=') return false;
    ++i;
    skipSpace();
    if (i >= text.size() || (text[i] != u'"' && text[i] != u'\'')) return false;
    // Searches for the same quote that opened the value, so the other kind may stand inside it, as
    // in a='say "x"'.
    const size_t close = text.find(text[i], i + 1);
    if (close == std::u16string_view::npos || !XMLWriterIsValue(text.substr(i + 1, close - i - 1))) return false;
    i = close + 1;
    // A blank must separate two pairs, so a="1"b="2" is refused, while the end of the text needs
    // none.
    if (!skipSpace() && i < text.size()) return false;
  }
  return true;
}

// An OLE colour as RGB: a system colour (high byte 0x80) as it is now, any
// other by its low three bytes.
COLORREF XMLWriterRGB(ULONG oleColor) {
  // The low byte is the system colour's index: 0x80000005 asks for GetSysColor(5). Otherwise
  // 0x02FF8040 becomes 0x00FF8040.
  if ((oleColor & 0xFF000000u) == 0x80000000u) return GetSysColor(int(oleColor & 0xFF));
  return static_cast<COLORREF>(oleColor & 0x00FFFFFFu);
}

}  // namespace

CXMLWriter::CXMLWriter() : m_writer(std::make_unique<VXXMLWriter>()) {}

// Defined here because the header only forward-declares VXXMLWriter, and unique_ptr needs the
// complete type to delete it.
CXMLWriter::~CXMLWriter() = default;

// The line comes from the calling member, so RKGuarded receives that member's position instead of
// this helper's.
template <typename Work>
HRESULT CXMLWriter::WriteNamed(BSTR Name, const VARIANT& Attributes, int line, Work&& work) {
  // The null test must come first, since a string view cannot be built from a null pointer.
  if (Name == nullptr || !XMLWriterIsName(Name)) return ReportInvalidArgument();
  CString attributes;
  if (FAILED(RKOptionalString(Attributes, CString(), attributes)) || !XMLWriterIsAttributeList(attributes.view()))
    return ReportInvalidArgument();
  return RKGuarded(kXMLWriterSource, line, [&] {
    // Empty attribute text is passed as null. Otherwise the pointer refers to the local string, so
    // work must not keep it.
    work(attributes.IsEmpty() ? nullptr : attributes.GetString());
    return S_OK;
  });
}

HRESULT CXMLWriter::get_Pretty(VARIANT_BOOL* Enabled) {
  // Declared first in each member, so it is destroyed last and stays in place for everything the
  // member does.
  const CRKModuleState moduleState;
  if (Enabled == nullptr) return ReportInvalidArgument();
  *Enabled = m_writer->IsPretty() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CXMLWriter::put_Pretty(VARIANT_BOOL newVal) {
  const CRKModuleState moduleState;
  // Only VARIANT_TRUE (-1) switches it on; any other number, 1 included, switches it off.
  m_writer->SetPretty(newVal == VARIANT_TRUE);
  return S_OK;
}

HRESULT CXMLWriter::CreateFile(BSTR FileName, VARIANT_BOOL UTF8, VARIANT_BOOL WriteBOM, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (FileName == nullptr || Result == nullptr) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return RKGuarded(kXMLWriterSource, __LINE__, [&] {
    CString path;
    if (*FileName != 0) {
      // A path that cannot be converted returns S_OK with Result still false, before the writer is
      // called, so its current document is not affected.
      const std::optional<std::u16string> windowsPath = plat::PathFromUser(FileName);
      // A name no drive covers makes no document.
      if (!windowsPath) return S_OK;
      path = CString(windowsPath->c_str());
    }
    const bool created = m_writer->CreateFileW(path, UTF8 == VARIANT_TRUE, WriteBOM == VARIANT_TRUE);
    *Result = created ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CXMLWriter::CloseFile(VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (Result == nullptr) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return RKGuarded(kXMLWriterSource, __LINE__, [&] {
    *Result = m_writer->CloseFile() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CXMLWriter::DeleteFile() {
  const CRKModuleState moduleState;
  // The guard's answer is dropped, so the script gets S_OK even when the deletion throws.
  RKGuarded(kXMLWriterSource, __LINE__, [&] {
    m_writer->DeleteFileW();
    return S_OK;
  });
  return S_OK;
}

HRESULT CXMLWriter::GetDocumentString(BSTR* Document) {
  const CRKModuleState moduleState;
  if (Document == nullptr) return ReportInvalidArgument();
  *Document = nullptr;
  return RKGuarded(kXMLWriterSource, __LINE__, [&] {
    CString text;
    // The argument's type selects the overload: bytes for a UTF-8 document, which are then
    // decoded, or UTF-16 text directly.
    if (m_writer->IsUTF8()) {
      CStringA bytes;
      m_writer->GetDocumentString(bytes);
      // The length is passed explicitly, so a zero byte inside the document does not cut the text
      // short.
      VXCharConvert::UTF8ToUnicode(std::string(bytes.GetString(), size_t(bytes.GetLength())), text);
    } else {
      m_writer->GetDocumentString(text);
    }
    *Document = _bstr_t(text).copy();
    return S_OK;
  });
}

HRESULT CXMLWriter::GetDocumentData(VARIANT* Document) {
  const CRKModuleState moduleState;
  if (Document == nullptr) return ReportInvalidArgument();
  Document->Clear();
  return RKGuarded(kXMLWriterSource, __LINE__, [&] {
    CRKMemFile* memory = m_writer->GetDocument();
    // With no open document the size is 0 and the script gets an empty array, not an error. A size
    // above 0 also proves memory is not null for the copy below.
    const ULONG size = memory && memory->IsOpen() ? ULONG(memory->GetFileSize()) : 0;
    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, size);
    if (bytes == nullptr) return E_OUTOFMEMORY;
    if (size > 0) std::memcpy(bytes->pvData, memory->GetBuffer(), size);
    // The array is not destroyed here; from this point the variant holds it.
    Document->AttachArray(bytes);
    return S_OK;
  });
}

HRESULT CXMLWriter::NodeOpen(BSTR Name, VARIANT Attributes) {
  const CRKModuleState moduleState;
  return WriteNamed(Name, Attributes, __LINE__, [&](LPCWSTR attributes) { m_writer->NodeOpen(Name, attributes); });
}

HRESULT CXMLWriter::NodeSet(BSTR Value) {
  const CRKModuleState moduleState;
  if (Value == nullptr) return ReportInvalidArgument();
  return RKGuarded(kXMLWriterSource, __LINE__, [&] {
    m_writer->NodeSet(Value);
    return S_OK;
  });
}

// No count of open elements is kept in this class, so pairing with NodeOpen is up to the caller
// and the writer.
HRESULT CXMLWriter::NodeClose() {
  const CRKModuleState moduleState;
  return RKGuarded(kXMLWriterSource, __LINE__, [&] {
    m_writer->NodeClose();
    return S_OK;
  });
}

HRESULT CXMLWriter::NodeWrite(BSTR Name, BSTR Value, VARIANT Attributes) {
  const CRKModuleState moduleState;
  // WriteNamed checks only the name and attributes, so the value needs its own test. An empty
  // string passes.
  if (Value == nullptr) return ReportInvalidArgument();
  return WriteNamed(Name, Attributes, __LINE__,
                    [&](LPCWSTR attributes) { m_writer->NodeWrite(Name, LPCWSTR(Value), attributes); });
}

HRESULT CXMLWriter::NodeWriteLiteral(BSTR Text, VARIANT_BOOL EscapeString) {
  const CRKModuleState moduleState;
  if (Text == nullptr) return ReportInvalidArgument();
  return RKGuarded(kXMLWriterSource, __LINE__, [&] {
    m_writer->NodeWriteLiteral(Text, EscapeString == VARIANT_TRUE);
    return S_OK;
  });
}

// NodeWrite is overloaded by value type, and the cast states which form is meant.
HRESULT CXMLWriter::NodeWriteInteger(BSTR Name, LONGLONG Value, VARIANT Attributes) {
  const CRKModuleState moduleState;
  return WriteNamed(Name, Attributes, __LINE__,
                    [&](LPCWSTR attributes) { m_writer->NodeWrite(Name, static_cast<__int64>(Value), attributes); });
}

HRESULT CXMLWriter::NodeWriteDouble(BSTR Name, DOUBLE Value, VARIANT Attributes) {
  const CRKModuleState moduleState;
  return WriteNamed(Name, Attributes, __LINE__,
                    [&](LPCWSTR attributes) { m_writer->NodeWrite(Name, double(Value), attributes); });
}

// The comparison yields a real bool. Passing the VARIANT_BOOL itself would offer NodeWrite a short
// integer.
HRESULT CXMLWriter::NodeWriteBoolean(BSTR Name, VARIANT_BOOL Value, VARIANT Attributes) {
  const CRKModuleState moduleState;
  return WriteNamed(Name, Attributes, __LINE__,
                    [&](LPCWSTR attributes) { m_writer->NodeWrite(Name, Value == VARIANT_TRUE, attributes); });
}

// The colour is resolved at the time of the call, so a later change of the system colours does not
// alter what was written.
HRESULT CXMLWriter::NodeWriteColor(BSTR Name, ULONG Value, VARIANT Attributes) {
  const CRKModuleState moduleState;
  return WriteNamed(Name, Attributes, __LINE__,
                    [&](LPCWSTR attributes) { m_writer->NodeWrite(Name, XMLWriterRGB(Value), attributes); });
}

// The text does not pass through the name or attribute checks; EscapeString alone decides its
// treatment.
HRESULT CXMLWriter::Write(BSTR Text, VARIANT_BOOL EscapeString) {
  const CRKModuleState moduleState;
  if (Text == nullptr) return ReportInvalidArgument();
  return RKGuarded(kXMLWriterSource, __LINE__, [&] {
    m_writer->Write(Text, EscapeString == VARIANT_TRUE);
    return S_OK;
  });
}

HRESULT CXMLWriter::CRLF() {
  const CRKModuleState moduleState;
  return RKGuarded(kXMLWriterSource, __LINE__, [&] {
    m_writer->CRLF();
    return S_OK;
  });
}
