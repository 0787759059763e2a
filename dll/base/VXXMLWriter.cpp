/*
 * Builds an XML document as encoded text in a memory file and writes it to disk in one go when it
 * is closed. CreateFileW finishes the previous document and resets the state, the node methods
 * append, and CloseFile closes what is still open and saves. Text goes through WriteString, which
 * picks the encoding and takes the tabs from the number of open elements. In pretty mode
 * m_lastAction decides the line breaks: after a start tag the output stands at the end of that
 * line, after an end tag at the start of a fresh one.
 */
#include "base/VXXMLWriter.h"

#include <cstring>
#include <string>
#include <utility>

#include "base/RKMemFile.h"
#include "base/TextUnits.h"
#include "base/VXCharConvert.h"
#include "base/VXLI.h"
#include "base/VXXML.h"
#include "win32/FileApi.h"
#include "win32/Gdi.h"
#include "win32/WinError.h"

namespace {

constexpr UINT kInitialSize = 8192;
constexpr UINT kGrowthStep = 4096;
constexpr DWORD kMaxDecimals = 20;

CString Text(LPCWSTR text) { return CString(text); }

// What XML 1.0 cannot hold at all (C0 controls other than tab, line feed and
// carriage return, lone surrogates, U+FFFE, U+FFFF) becomes U+FFFD, as the
// escaping does it, for the text that goes out unescaped in a CDATA section.
CString XmlCharactersOnly(const CString& text) {
  std::u16string out(text.str());
  for (size_t i = 0; i < out.size(); ++i) {
    const char16_t c = out[i];
    // A valid pair is kept and both halves are stepped over; otherwise the next turn would meet
    // the low half alone and replace it.
    if (rklib::detail::IsHighSurrogate(c) && i + 1 < out.size() && rklib::detail::IsLowSurrogate(out[i + 1])) {
      ++i;
      continue;
    }
    const bool allowed = c < 0x20
                             ? (c == 0x09 || c == 0x0A || c == 0x0D)
                             : !(rklib::detail::IsHighSurrogate(c) || rklib::detail::IsLowSurrogate(c) || c >= 0xFFFE);
    if (!allowed) out[i] = u'\uFFFD';
  }
  return CString(std::move(out));
}

}  // namespace

VXXMLWriter::VXXMLWriter() : m_document(std::make_unique<CRKMemFile>(false, kInitialSize, kGrowthStep)) {}

// Defined here, where CRKMemFile is complete: the header only declares that class, and unique_ptr
// needs the full type to delete it.
VXXMLWriter::~VXXMLWriter() = default;

// ---------------------------------------------------------------------------
// The text primitive

void VXXMLWriter::WriteString(const CString& text, bool indent) {
  // NodeOpen and NodeClose write while their element is on the stack, so it counts here: at depth
  // 3 the tag gets two tabs, at depth 1 none.
  const size_t depth = m_openElements.size();
  if (indent && depth >= 2) {
    for (size_t i = 1; i < depth; ++i) {
      if (m_utf8) {
        const char tab = '\t';
        m_document->Write(&tab, 1);
      } else {
        const char16_t tab = u'\t';
        m_document->Write(&tab, 2);
      }
    }
  }
  if (m_utf8) {
    const std::string bytes = VXCharConvert::ToUTF8(text);
    if (!bytes.empty()) m_document->Write(bytes.data(), static_cast<UINT>(bytes.size()));
  } else if (!text.IsEmpty()) {
    m_document->Write(text.GetString(), static_cast<UINT>(text.GetLength()) * 2);
  }
}

void VXXMLWriter::CRLF() { WriteString(CString(u"\r\n"), false); }

// ---------------------------------------------------------------------------
// Documents

bool VXXMLWriter::CreateFileW(LPCWSTR path, bool utf8, bool writeBOM) {
  // Must come first: it completes the pending document with that document's own encoding, file
  // name, open elements and error flag, all of which are overwritten below.
  CloseFile();
  try {
    m_hadError = false;
    m_lastAction = eActionNone;
    m_utf8 = utf8;
    m_fileName = Text(path);
    // A document whose end could not be written must not leave its elements
    // open in the next one.
    m_openElements.clear();
    // Cutting the file at position 0 drops the old text, which would otherwise remain behind a
    // shorter new document.
    m_document->Rewind();
    m_document->SetEndOfFile();
    if (writeBOM) {
      static const BYTE kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
      static const BYTE kUtf16Mark[] = {0xFF, 0xFE};
      if (utf8)
        m_document->Write(kUtf8Mark, sizeof kUtf8Mark);
      else
        m_document->Write(kUtf16Mark, sizeof kUtf16Mark);
    }
    WriteString(CString(utf8 ? u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n"
                             : u"<?xml version=\"1.0\" encoding=\"utf-16\" ?>\r\n"),
                true);
  } catch (...) {
    m_hadError = true;
  }
  return !m_hadError;
}

bool VXXMLWriter::CloseFile() {
  try {
    if (m_document->IsOpen()) {
      while (!m_openElements.empty()) NodeClose();
      // A document that could not be started, or whose file already failed,
      // is not written: the previous file stays as it is.
      if (!m_hadError && !m_fileName.IsEmpty() && m_document->GetFileSize() > 0 && !WriteTargetFile())
        m_hadError = true;
    }
  } catch (...) {
    m_hadError = true;
  }
  return !m_hadError;
}

bool VXXMLWriter::WriteTargetFile() {
  const BYTE* bytes = m_document->GetBuffer();
  const DWORD size = static_cast<DWORD>(m_document->GetFileSize());
  // A short write counts as a failure too, so a truncated file does not take the target's place.
  return plat::WriteFileAside(m_fileName.str(), [bytes, size](HANDLE file) {
           DWORD written = 0;
           return ::WriteFile(file, bytes, size, &written, nullptr) && written == size;
         }) == ERROR_SUCCESS;
}

void VXXMLWriter::DeleteFileW() {
  CloseFile();
  try {
    // The leading :: is needed: inside the class the bare name finds this method, which takes no
    // argument.
    if (!m_fileName.IsEmpty()) ::DeleteFileW(m_fileName.GetString());
  } catch (...) {
  }
}

// ---------------------------------------------------------------------------
// Elements

void VXXMLWriter::NodeOpen(LPCWSTR name, LPCWSTR attributes) {
  const CString element = Text(name);
  // Pushed before the tag is written so that WriteString counts it: below one parent the depth is
  // 2, which gives one tab.
  m_openElements.push_back(element);
  if (m_pretty && m_lastAction == eActionOpened) CRLF();
  CString tag;
  if (attributes == nullptr)
    tag.Format(u"<%s>", element.GetString());
  else
    tag.Format(u"<%s %s>", element.GetString(), attributes);
  WriteString(tag, m_pretty);
  m_lastAction = eActionOpened;
}

void VXXMLWriter::NodeClose() {
  if (m_openElements.empty()) return;
  // A bare start tag ends its line; after text the end tag follows directly.
  if (m_pretty && m_lastAction != eActionText && m_lastAction != eActionClosed) CRLF();
  CString tag;
  tag.Format(u"</%s>", m_openElements.back().GetString());
  // After text, tabs would become part of the element's content, so the end tag is written without
  // them.
  WriteString(tag, m_pretty && m_lastAction != eActionText);
  if (m_pretty) CRLF();
  // Popped after the end tag is written, which gives that tag the same tabs as its start tag.
  m_openElements.pop_back();
  m_lastAction = eActionClosed;
}

void VXXMLWriter::NodeSet(LPCWSTR text) {
  WriteString(VXXML::EscapeString(Text(text)), false);
  m_lastAction = eActionText;
}

CString VXXMLWriter::Attributes(LPCWSTR attributes) const {
  if (attributes == nullptr || *attributes == 0) return CString();
  return CString(u" ") + attributes;
}

// The element belongs one level below the open ones but is not on the stack, so WriteString's
// count is one tab short and the literal tab makes up for it. With two elements open the line gets
// this tab plus one from WriteString. m_lastAction stays unchanged.
void VXXMLWriter::WriteElement(const CString& element, bool tabAtTop) {
  if (m_pretty && m_lastAction == eActionOpened) CRLF();
  if (m_pretty && (tabAtTop || !m_openElements.empty()))
    Write((CString(u"\t") + element).GetString(), false);
  else
    Write(element.GetString(), false);
  // After a start tag the break went in front, and the next element or NodeClose adds the
  // following one. After an end tag the output already stood on a fresh line, so the break goes
  // behind the element.
  if (m_pretty && m_lastAction == eActionClosed) CRLF();
}

void VXXMLWriter::NodeWrite(LPCWSTR name, LPCWSTR text, LPCWSTR attributes) {
  const CString element = Text(name);
  CString out;
  out.Format(u"<%s%s>%s</%s>", element.GetString(), Attributes(attributes).GetString(),
             VXXML::EscapeString(Text(text)).GetString(), element.GetString());
  WriteElement(out, false);
}

void VXXMLWriter::NodeWrite(LPCWSTR name, DWORD value, LPCWSTR attributes) {
  // The cast picks the __int64 overload, and widening without a sign keeps large values positive:
  // 4294967295 is written in full, not as -1.
  NodeWrite(name, static_cast<__int64>(static_cast<unsigned __int64>(value)), attributes);
}

void VXXMLWriter::NodeWrite(LPCWSTR name, __int64 value, LPCWSTR attributes) {
  const CString element = Text(name);
  CString out;
  out.Format(u"<%s%s>%I64d</%s>", element.GetString(), Attributes(attributes).GetString(), value,
             element.GetString());
  WriteElement(out, true);
}

void VXXMLWriter::NodeWrite(LPCWSTR name, COLORREF color, LPCWSTR attributes) {
  const CString element = Text(name);
  // COLORREF keeps red in its lowest byte, so 0x000080FF comes out as #ff8000.
  const CString value = VXLI::Format(u"#%02x%02x%02x", static_cast<int>(GetRValue(color)),
                                     static_cast<int>(GetGValue(color)), static_cast<int>(GetBValue(color)));
  CString out;
  out.Format(u"<%s%s>%s</%s>", element.GetString(), Attributes(attributes).GetString(), value.GetString(),
             element.GetString());
  WriteElement(out, true);
}

void VXXMLWriter::NodeWrite(LPCWSTR name, double value, LPCWSTR attributes, DWORD decimals) {
  CString number;
  if (decimals == 0) {
    number = VXLI::Format(u"%f", value);
  } else {
    if (decimals > kMaxDecimals) decimals = kMaxDecimals;
    // The doubled percent sign leaves one behind: 3 decimals give the format %0.3f, which then
    // formats the value.
    const CString format = VXLI::Format(u"%%0.%luf", decimals);
    number = VXLI::Format(format.GetString(), value);
  }
  // Trailing zeros go, but one digit stays after the point.
  const int point = number.Find(u'.');
  // In 2.500 the point is at 1, so the length goes from 5 down to 3 and leaves 2.5; 3.000000 stops
  // at 3.0. A text without a point is left alone, as its zeros would count.
  if (point >= 0) {
    int length = number.GetLength();
    while (length > point + 2 && number[length - 1] == u'0') --length;
    number = number.Left(length);
  }
  const CString element = Text(name);
  CString out;
  out.Format(u"<%s%s>%s</%s>", element.GetString(), Attributes(attributes).GetString(), number.GetString(),
             element.GetString());
  WriteElement(out, true);
}

void VXXMLWriter::NodeWrite(LPCWSTR name, bool value, LPCWSTR attributes) {
  const CString element = Text(name);
  CString out;
  out.Format(u"<%s%s>%s</%s>", element.GetString(), Attributes(attributes).GetString(), value ? u"true" : u"false",
             element.GetString());
  WriteElement(out, true);
}

void VXXMLWriter::NodeWriteRGBA(LPCWSTR name, COLORREF color, BYTE alpha, LPCWSTR attributes) {
  const CString element = Text(name);
  // Dividing by 255.0 maps alpha 255 to 1.00 and 128 to 0.50; an integer division would lose the
  // fraction.
  const CString value =
      VXLI::Format(u"rgba(%d,%d,%d,%0.2f)", static_cast<int>(GetRValue(color)), static_cast<int>(GetGValue(color)),
                   static_cast<int>(GetBValue(color)), static_cast<double>(alpha) / 255.0);
  CString out;
  out.Format(u"<%s%s>%s</%s>", element.GetString(), Attributes(attributes).GetString(), value.GetString(),
             element.GetString());
  WriteElement(out, true);
}

void VXXMLWriter::NodeWriteCDATA(LPCWSTR name, LPCWSTR text, LPCWSTR attributes, bool onlyWhenNeeded) {
  const CString element = Text(name);
  const CString value = Text(text);
  CString out;
  if (value.Find(u"]]>") >= 0) {
    // No CDATA section can hold "]]>", and splitting it over two sections
    // would give readers that take an element's first child only the part
    // before the split. Escaped text reads back whole.
    out.Format(u"<%s%s>%s</%s>", element.GetString(), Attributes(attributes).GetString(),
               VXXML::EscapeString(value).GetString(), element.GetString());
  } else if (!onlyWhenNeeded || value.FindOneOf(u"<>&") >= 0) {
    out.Format(u"<%s%s><![CDATA[%s]]></%s>", element.GetString(), Attributes(attributes).GetString(),
               XmlCharactersOnly(value).GetString(), element.GetString());
  } else {
    // With none of the three markup characters the text can stand unescaped, but characters XML
    // cannot hold still have to be replaced.
    out.Format(u"<%s%s>%s</%s>", element.GetString(), Attributes(attributes).GetString(),
               XmlCharactersOnly(value).GetString(), element.GetString());
  }
  WriteElement(out, false);
}

void VXXMLWriter::NodeWriteLiteral(LPCWSTR text, bool escape) {
  if (m_pretty && m_lastAction == eActionOpened) CRLF();
  CString line = Text(text);
  if (m_pretty && !m_openElements.empty()) line = CString(u"\t") + line;
  Write(line.GetString(), escape);
  if (m_pretty && m_lastAction == eActionClosed) CRLF();
}

void VXXMLWriter::Write(LPCWSTR text, bool escape) {
  WriteString(escape ? VXXML::EscapeString(Text(text)) : Text(text), m_pretty);
}

// ---------------------------------------------------------------------------
// Reading the document back

bool VXXMLWriter::GetDocumentString(CStringA& document) const {
  document.Empty();
  const LONGLONG size = m_document->IsOpen() ? m_document->GetFileSize() : 0;
  if (size <= 0) return false;
  // The length is passed because WriteString stores no terminator. Elements still open are not
  // closed here, so their end tags are absent until NodeClose or CloseFile has run.
  document = CStringA(reinterpret_cast<const char*>(m_document->GetBuffer()), static_cast<int>(size));
  return true;
}

bool VXXMLWriter::GetDocumentString(CString& document) const {
  document.Empty();
  const LONGLONG size = m_document->IsOpen() ? m_document->GetFileSize() : 0;
  if (size <= 0) return false;
  std::u16string units(static_cast<size_t>(size / 2), u'\0');
  if (!units.empty()) std::memcpy(units.data(), m_document->GetBuffer(), units.size() * 2);
  document = CString(std::move(units));
  return true;
}
