#pragma once
// The one XML writer of the system. A document is built as text in a memory
// buffer, element by element, and at the end written to its file in one
// piece or handed to the caller as a string. The output is fixed to the
// character: line breaks and tab indentation when pretty printing is on, the
// escapes, the number and colour forms, and UTF-16LE or UTF-8 with an
// optional byte-order mark.
//
// Element names and attribute texts are not checked: the caller passes
// valid XML names and well-formed attribute text (name="value" pairs,
// separated by blanks), which is inserted verbatim.
#include <memory>
#include <vector>

#include "base/RKLibExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKMemFile;

class RKLIB_API VXXMLWriter {
 public:
  // UTF-16, pretty, no file name, an open and empty buffer.
  VXXMLWriter();
  // Frees the buffer without writing it: nothing reaches the file unless
  // CloseFile ran.
  ~VXXMLWriter();
  // The writer is the single owner of its buffer.
  VXXMLWriter(const VXXMLWriter&) = delete;
  VXXMLWriter& operator=(const VXXMLWriter&) = delete;

  // Finishes a pending document (CloseFile), then starts a new one: empties
  // the buffer, writes the byte-order mark when asked and the declaration
  // line. An empty or null path keeps the document in memory. False when
  // the start failed.
  bool CreateFileW(LPCWSTR path, bool utf8, bool writeBOM);
  // Closes every open element and writes the document to its file. The new
  // file is written aside in the same folder and only then takes the
  // target's place, so a write that fails leaves the previous file as it
  // was. The buffer keeps the document. True unless an error is recorded.
  bool CloseFile();
  // CloseFile, then deletes the target file.
  void DeleteFileW();

  // A start tag; attributes, when not null, follow the name after a blank.
  void NodeOpen(LPCWSTR name, LPCWSTR attributes = nullptr);
  // The end tag of the innermost open element; nothing when none is open.
  void NodeClose();
  // Escaped text as content of the open element.
  void NodeSet(LPCWSTR text);

  // Whole elements on a line of their own; attributes are added when not empty.
  void NodeWrite(LPCWSTR name, LPCWSTR text, LPCWSTR attributes = nullptr);
  void NodeWrite(LPCWSTR name, DWORD value, LPCWSTR attributes = nullptr);
  // "#rrggbb" in lower-case hexadecimal.
  void NodeWrite(LPCWSTR name, COLORREF color, LPCWSTR attributes = nullptr);
  // Fixed-point with at most `decimals` digits after the point (0: six, at
  // most 20), trailing zeros cut but one digit kept; never an exponent.
  void NodeWrite(LPCWSTR name, double value, LPCWSTR attributes = nullptr, DWORD decimals = 0);
  void NodeWrite(LPCWSTR name, __int64 value, LPCWSTR attributes = nullptr);
  // "true" or "false".
  void NodeWrite(LPCWSTR name, bool value, LPCWSTR attributes = nullptr);
  // "rgba(r,g,b,a)" with the alpha byte as a fraction with two decimals.
  void NodeWriteRGBA(LPCWSTR name, COLORREF color, BYTE alpha, LPCWSTR attributes = nullptr);
  // The text unescaped in a CDATA section, or plain when onlyWhenNeeded is
  // set and it holds none of "<", ">", "&". A text holding "]]>", which no
  // CDATA section can carry, is written escaped instead so that it reads
  // back whole; characters XML cannot hold become U+FFFD, as in escaping.
  void NodeWriteCDATA(LPCWSTR name, LPCWSTR text, LPCWSTR attributes = nullptr, bool onlyWhenNeeded = false);
  // The text on a line of its own, indented like a child of the open element.
  void NodeWriteLiteral(LPCWSTR text, bool escape);
  // The text with indentation, nothing else.
  void Write(LPCWSTR text, bool escape);
  // "\r\n".
  void CRLF();

  // The document's bytes as they are (byte-order mark included), for UTF-8
  // documents; false, with an empty string, when the document is empty.
  bool GetDocumentString(CStringA& document) const;
  // The document's bytes as UTF-16 code units (an odd last byte dropped),
  // for UTF-16 documents; false, with an empty string, when it is empty.
  bool GetDocumentString(CString& document) const;
  // The buffer, still owned by the writer.
  CRKMemFile* GetDocument() { return m_document.get(); }

  bool IsUTF8() const { return m_utf8; }
  bool IsPretty() const { return m_pretty; }
  bool HadError() const { return m_hadError; }
  void SetPretty(bool pretty) { m_pretty = pretty; }

 protected:
  // Depth minus 1 tabs first when indent is set and the depth is 2 or more,
  // then the text, in the document's encoding, without terminator.
  void WriteString(const CString& text, bool indent);

 private:
  // What was done last; it decides the line breaks.
  enum : LONG { eActionNone = 0, eActionOpened = 1, eActionText = 2, eActionClosed = 3 };

  // A whole element: a line break below a fresh start tag, one tab in front
  // when pretty (at depth 0 too when tabAtTop), indentation, and a line
  // break after a closed element.
  void WriteElement(const CString& element, bool tabAtTop);
  CString Attributes(LPCWSTR attributes) const;
  // Writes the buffer aside in the target's folder and moves it into place.
  bool WriteTargetFile();

  bool m_utf8 = false;
  bool m_pretty = true;
  bool m_hadError = false;
  CString m_fileName;
  std::vector<CString> m_openElements;
  std::unique_ptr<CRKMemFile> m_document;
  LONG m_lastAction = eActionNone;
};
