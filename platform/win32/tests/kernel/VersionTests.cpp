// Version resources: found by the file of the module that registered them,
// read by VerQueryValueW within the block's own lengths.
#include "win32/Version.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/PathTestSupport.h"
#include "testsupport/VersionBlock.h"
#include "win32/FileApi.h"
#include "win32/WinError.h"

namespace {

using testsupport::VersionBlock;

// Builds the string from the returned length, which does not count the terminator.
std::u16string ProgramPath() {
  char16_t buf[1025];
  DWORD n = GetModuleFileNameW(nullptr, buf, 1025);
  return std::u16string(buf, n);
}

TEST(Version, TheProgramsRegisteredResourceIsItsFilesVersion) {
  std::vector<BYTE> block = VersionBlock(0x00050002, 0x00070003, 0x0409, 0x04B0,
                                         {{u"CompanyName", u"Quelltar"}, {u"FileDescription", u"Orvida"}});
  plat::RegisterResource(nullptr, VS_VERSION_INFO, RT_VERSION, block);
  std::u16string exe = ProgramPath();
  // Starts at a value other than 0, so the check below shows that the call itself cleared it.
  DWORD handle = 7;
  DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &handle);
  ASSERT_EQ(size, block.size());
  EXPECT_EQ(handle, 0u);
  std::vector<BYTE> data(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, data.data()));

  LPVOID value = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(data.data(), u"\\", &value, &len));
  ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed;
  // Copied out rather than read through a cast, so the check does not depend on how the value is
  // aligned inside the byte vector.
  std::memcpy(&fixed, value, sizeof fixed);
  EXPECT_EQ(fixed.dwSignature, VS_FFI_SIGNATURE);
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00050002u);
  EXPECT_EQ(fixed.dwFileVersionLS, 0x00070003u);

  ASSERT_TRUE(VerQueryValueW(data.data(), u"\\VarFileInfo\\Translation", &value, &len));
  ASSERT_EQ(len, 4u);
  // The translation is a pair of words, language first and then code page. Written as eight hex
  // digits they form the table name in the next query: 0x0409 and 0x04B0 give 040904B0.
  WORD tr[2];
  std::memcpy(tr, value, 4);
  EXPECT_EQ(tr[0], 0x0409);
  EXPECT_EQ(tr[1], 0x04B0);

  // The block holds the key as CompanyName; the lower-case query must find it all the same.
  ASSERT_TRUE(VerQueryValueW(data.data(), u"\\StringFileInfo\\040904B0\\companyname", &value, &len));
  EXPECT_EQ(len, 9u);  // characters with the terminator
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(value)), u"Quelltar");
  // This text was not put into the block, so the lookup fails although its table exists.
  EXPECT_FALSE(VerQueryValueW(data.data(), u"\\StringFileInfo\\040904b0\\ProductName", &value, &len));
}

// A block of the fixed part only, as programs register their own version:
// its words read back, and it holds no translation or texts.
TEST(Version, AFixedOnlyBlockReadsBackItsWords) {
  const std::vector<BYTE> block = plat::FixedVersionBlock(0x00050008, 0x00000003);
  EXPECT_EQ(block.size() % 4, 0u);
  LPVOID value = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &len));
  ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, value, sizeof fixed);
  EXPECT_EQ(fixed.dwSignature, VS_FFI_SIGNATURE);
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00050008u);
  EXPECT_EQ(fixed.dwFileVersionLS, 0x00000003u);
  EXPECT_EQ(fixed.dwProductVersionMS, 0x00050008u);
  EXPECT_EQ(fixed.dwProductVersionLS, 0x00000003u);
  // The translation is asked for after the fixed part has been read, so the failure means a
  // missing entry and not an unreadable block.
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &len));
}

TEST(Version, FilesWithoutAResourceAndMalformedBlocks) {
  testsupport::TestFolder folder;
  // The file exists but carries no version data, which gives a different error from the missing
  // file below.
  folder.Write("plain.dll", "MZ");
  DWORD handle = 0;
  EXPECT_EQ(GetFileVersionInfoSizeW(folder.Win(u"plain.dll").c_str(), &handle), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_EQ(GetFileVersionInfoSizeW(folder.Win(u"missing.dll").c_str(), &handle), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

  std::vector<BYTE> block = VersionBlock(1, 2, 0x0407, 0x04E4, {{u"ProductName", u"X"}});
  LPVOID value = nullptr;
  UINT len = 0;
  // Every cut of the block is refused or answered from within it.
  for (size_t cut = 0; cut < block.size(); cut += 2) {
    std::vector<BYTE> part(block.begin(), block.begin() + cut);
    // The block's first word is its own length. Setting it to the cut makes the block claim to end
    // there, so the parser has to stop by that length and not by the size of the vector.
    WORD length = static_cast<WORD>(cut);
    // A cut of 0 has no room for the word; the resize below then leaves a length of 0.
    if (cut >= 2) std::memcpy(part.data(), &length, 2);
    part.resize(cut + 8, 0);  // room the parser must not read into as data
    if (VerQueryValueW(part.data(), u"\\StringFileInfo\\040704e4\\ProductName", &value, &len)) {
      // The length counts characters of two bytes, hence the doubling. A value found in a
      // shortened block may end at the cut but not after it.
      EXPECT_LE(static_cast<const BYTE*>(value) + len * 2, part.data() + cut);
    }
  }
}


// A file of the test's own making, not loaded: an ELF header, the version
// record, the section names and the section table.
std::string VersionTestsElf(const std::function<void(Elf64_Ehdr&, Elf64_Shdr*, plat::VersionSectionRecord&)>& damage) {
  // The parts lie at fixed offsets: the header at 0, the record at 64, the names at 80 and the
  // table at 128. The record therefore has at most 16 bytes and the names at most 48 before the
  // next part would overwrite them.
  Elf64_Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = ELFCLASS64;
  header.e_ident[EI_DATA] = ELFDATA2LSB;
  header.e_shentsize = sizeof(Elf64_Shdr);
  header.e_shnum = 3;
  header.e_shstrndx = 2;
  header.e_shoff = 128;
  plat::VersionSectionRecord record{};
  std::memcpy(record.magic, plat::kVersionRecordMagic, sizeof record.magic);
  record.versionMS = (5u << 16) | 8u;
  record.versionLS = (1u << 16) | 3u;
  // The explicit length of 11 keeps the embedded null characters. The first name then starts at 1
  // and the version section's name at 11, the values that the section entries below use as
  // sh_name.
  const std::string names = std::string("\0.shstrtab\0", 11) + plat::kVersionSectionName + '\0';
  Elf64_Shdr sections[3]{};
  sections[1] = {11, SHT_PROGBITS, 0, 0, 64, sizeof record, 0, 0, 4, 0};
  sections[2] = {1, SHT_STRTAB, 0, 0, 80, names.size(), 0, 0, 1, 0};
  // Runs before the parts are copied, so its changes reach the file. The copies go to the fixed
  // offsets whatever it sets: a changed e_shoff misleads the reader but does not move the table.
  damage(header, sections, record);
  std::string file(128 + sizeof sections, '\0');
  std::memcpy(file.data(), &header, sizeof header);
  std::memcpy(file.data() + 64, &record, sizeof record);
  std::memcpy(file.data() + 80, names.data(), names.size());
  std::memcpy(file.data() + 128, sections, sizeof sections);
  return file;
}

TEST(Version, AFileThatIsNotLoadedAnswersItsSectionsRecordWithinItsBounds) {
  struct Case {
    const char* name;
    std::function<void(Elf64_Ehdr&, Elf64_Shdr*, plat::VersionSectionRecord&)> damage;
    bool found;
  };
  // Each row after the first breaks one field. The table offset of ~0 - 8 is chosen near the top
  // of the range: adding the table's size to it wraps round to a small number, so a bounds check
  // on the plain sum would accept it. The names index of 3 is the first one past a table of three
  // sections.
  const Case cases[] = {
      {"whole", [](Elf64_Ehdr&, Elf64_Shdr*, plat::VersionSectionRecord&) {}, true},
      {"another magic", [](Elf64_Ehdr&, Elf64_Shdr*, plat::VersionSectionRecord& r) { r.magic[0] = 'X'; }, false},
      {"the record beyond the file", [](Elf64_Ehdr&, Elf64_Shdr* s, plat::VersionSectionRecord&) { s[1].sh_offset = 1u << 30; }, false},
      {"the record cut short", [](Elf64_Ehdr&, Elf64_Shdr* s, plat::VersionSectionRecord&) { s[1].sh_size = 8; }, false},
      {"a name beyond the names", [](Elf64_Ehdr&, Elf64_Shdr* s, plat::VersionSectionRecord&) { s[1].sh_name = 4000; }, false},
      {"the table beyond the file", [](Elf64_Ehdr& h, Elf64_Shdr*, plat::VersionSectionRecord&) { h.e_shoff = ~0ull - 8; }, false},
      {"a names index past the table", [](Elf64_Ehdr& h, Elf64_Shdr*, plat::VersionSectionRecord&) { h.e_shstrndx = 3; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TestFolder folder;
    folder.Write("RKTool5", VersionTestsElf(c.damage));
    const std::u16string path = folder.Win(u"RKTool5");
    // Not 0 at the start, so the check shows that the handle is cleared for damaged files too.
    DWORD handle = 1;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    // A damaged file gives the same answer as one without a version: size 0 and the missing type
    // error.
    if (!c.found) {
      EXPECT_EQ(size, 0u);
      EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
      continue;
    }
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    // Will point into block, so it is valid only as long as that vector lives unchanged.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, (5u << 16) | 8u);
    EXPECT_EQ(fixed->dwFileVersionLS, (1u << 16) | 3u);
  }
}

}  // namespace
