#pragma once
// What the print template tests share: a byte builder that spells out a
// binary form field by field (little-endian, texts as the marker
// 0xFFFFFFFF, the UTF-16 length and the code units), small documents with
// one page, the bytes of a memory stream, and the program's own resource
// file loaded in a language.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/printing/VXPrintTemplateContainer.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "testsupport/OwnProgram.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace printtest {

struct Bytes {
  std::vector<BYTE> bytes;
  Bytes& Put(uint64_t v, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
    return *this;
  }
  Bytes& U8(uint8_t v) { return Put(v, 1); }
  Bytes& U16(uint16_t v) { return Put(v, 2); }
  Bytes& I16(int16_t v) { return Put(static_cast<uint16_t>(v), 2); }
  Bytes& U32(uint32_t v) { return Put(v, 4); }
  Bytes& I32(int32_t v) { return Put(static_cast<uint32_t>(v), 4); }
  Bytes& F32(float v) {
    uint32_t u = 0;
    std::memcpy(&u, &v, 4);
    return U32(u);
  }
  Bytes& F64(double v) {
    uint64_t u = 0;
    std::memcpy(&u, &v, 8);
    return Put(u, 8);
  }
  Bytes& Str(const std::u16string& text) {
    U32(0xFFFFFFFFu).U32(static_cast<uint32_t>(text.size()));
    for (char16_t c : text) Put(c, 2);
    return *this;
  }
  Bytes& Append(const Bytes& more) {
    bytes.insert(bytes.end(), more.bytes.begin(), more.bytes.end());
    return *this;
  }
};

inline std::vector<BYTE> StreamBytes(const CRKMemFile& stream) {
  const BYTE* data = stream.GetBuffer();
  return data ? std::vector<BYTE>(data, data + stream.GetFileSize()) : std::vector<BYTE>();
}

// The binary form an object writes, and the copied form of a container.
inline Bytes StoredBytes(const VXPrintTemplateBase& object) {
  CRKMemFile stream(false, 4096, 4096);
  Bytes b;
  if (object.Store(stream)) b.bytes = StreamBytes(stream);
  return b;
}
inline Bytes CopiedBytes(const VXPrintTemplateContainer& container) {
  CRKMemFile stream(false, 4096, 4096);
  Bytes b;
  if (container.StoreCopy(stream)) b.bytes = StreamBytes(stream);
  return b;
}

// A memory stream holding the bytes, positioned at the start.
inline void FillStream(CRKMemFile& stream, const std::vector<BYTE>& bytes) {
  stream.Create(u"", false, 4096, 4096);
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  stream.Rewind();
}

// A document of the database with one page in its pages section.
struct OnePage {
  explicit OnePage(const char16_t* databaseId = u"{db-one}", const char16_t* pageGuid = u"{page-one}")
      : document(std::make_shared<VXPrintTemplateDocument>()), page(std::make_shared<VXPrintTemplatePage>(document)) {
    document->Props.DatabaseId = databaseId;
    page->Data.Guid = pageGuid;
    document->Props.Sections[VXPrintTemplateDocument::eSectionPages].Pages.push_back(page);
  }
  // A new container of the class on top of the page.
  template <typename Container>
  std::shared_ptr<Container> Add(const char16_t* name = u"") {
    auto container = std::make_shared<Container>(page);
    container->Data.Name = name;
    page->Containers.push_back(container);
    return container;
  }

  std::shared_ptr<VXPrintTemplateDocument> document;
  std::shared_ptr<VXPrintTemplatePage> page;
};

inline std::string Utf8(const CString& text) { return plat::ToUtf8(text.GetString()); }

// The program's resource file, as installed beside the test, in the language.
inline bool LoadProgramResources(const char16_t* language = u"en") {
  const std::string resources = testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml";
  const auto path = plat::ToWindowsPath(resources);
  if (!path) return false;
  CString error;
  CRKResManager& manager = *CRKResManager::Instance();
  manager.SetLanguage(language);
  return manager.Load(path->c_str(), error, false);
}

}  // namespace printtest
