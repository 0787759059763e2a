/*
 * Builds thesaurus models and the bytes they are expected to be stored as, so that tests can
 * compare the two. Elements are made without entry or parent ids; wrapping them in an entry fills
 * these in through the whole tree. Expected bytes are chained together by hand, apart from the
 * engine's own writer, and can be loaded into a memory file or compared with what a thesaurus
 * stores.
 */
#pragma once
// Thesaurus models built in a few lines, the stream's byte form written
// field by field (little-endian, strings as marker, length and UTF-16
// units), and a memory file holding given bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/RKMemFile.h"
#include "engine/metabase/VXThesaurus.h"
#include "win32/TextConv.h"

namespace thesaurustest {

using Thesaurus = VXThesaurus;
using SElement = VXThesaurus::SElement;
using STEntry = VXThesaurus::STEntry;

inline Thesaurus::SValue Name(const char16_t* lang, const char16_t* value, const char16_t* desc = u"") {
  Thesaurus::SValue name;
  name.LangID() = lang;
  name.Value() = value;
  name.Desc = desc;
  return name;
}

// An element named in English; children get their parent and entry ids.
inline SElement Elem(const char16_t* id, const char16_t* name, std::vector<SElement> children = {}, UINT flags = 0,
                     std::vector<VXLangString> synonyms = {}, const char16_t* key = u"") {
  SElement e;
  e.ID = id;
  e.Key = key;
  // A null name leaves Names empty, while an empty string still adds an English name with no text.
  if (name) e.Names = {Name(u"en", name)};
  e.Synonyms = std::move(synonyms);
  e.Flags = flags;
  e.Elements = std::move(children);
  return e;
}

// The entry id stays the same at all depths, while the parent id is that of the element directly
// above. With A holding B in entry T, B gets T and A; A itself gets T and an empty parent.
inline void ThesaurusTestLink(SElement& e, const CString& entryID, const CString& parentID) {
  e.EntryID = entryID;
  e.ParentID = parentID;
  for (SElement& child : e.Elements) ThesaurusTestLink(child, entryID, e.ID);
}

inline STEntry Entry(const char16_t* id, const char16_t* name, std::vector<SElement> elements,
                     std::vector<UINT> mdKeys = {}) {
  STEntry t;
  t.ID = id;
  t.MDKeys = std::move(mdKeys);
  if (name) t.Names = {VXLangString(u"en", name)};
  t.Elements = std::move(elements);
  // Linked only once the elements are in place, since the ids are written into the entry's own
  // elements.
  for (SElement& e : t.Elements) ThesaurusTestLink(e, t.ID, CString());
  return t;
}

// The stream's encoding, written out by hand.
struct Bytes {
  std::string data;
  Bytes& W16(unsigned v) {
    data.push_back(static_cast<char>(v & 0xFF));
    data.push_back(static_cast<char>((v >> 8) & 0xFF));
    return *this;
  }
  Bytes& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  // The length counts UTF-16 units, not bytes, and no terminator follows: "en" gives FF FF FF FF,
  // 02 00 00 00, 65 00 6E 00.
  Bytes& Str(const std::u16string& s) {
    U32(0xFFFFFFFFu).U32(static_cast<uint32_t>(s.size()));
    for (char16_t c : s) W16(c);
    return *this;
  }
  Bytes& Lang(const std::u16string& lang, const std::u16string& value) { return W16(1).Str(lang).Str(value); }
};

inline CRKMemFile MemFile(const std::string& bytes) {
  CRKMemFile file(false, 4096, 4096);
  if (!bytes.empty()) file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  // Writing leaves the position at the end, so without this a reader would find nothing.
  file.Seek(0, CRKFile::eSeekBegin);
  return file;
}

inline std::string ReadAll(CRKFile& file) {
  file.Seek(0, CRKFile::eSeekBegin);
  std::string bytes(static_cast<size_t>(file.GetFileSize()), '\0');
  if (!bytes.empty()) file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

// EXPECT rather than ASSERT, because ASSERT needs a function returning void.
inline std::string Stored(Thesaurus& thesaurus) {
  CRKMemFile file(false, 4096, 4096);
  EXPECT_TRUE(thesaurus.Store(file));
  return ReadAll(file);
}

inline std::string U8(const CString& text) { return plat::ToUtf8(std::u16string(text.GetString())); }

}  // namespace thesaurustest
