// Shell links: the ".lnk" format both ways (our own files and the layout
// Windows writes), the link object's interfaces, finding a moved target,
// damaged or hostile files that must fail without reading past their end,
// saves that fail part-way and reads that a signal interrupts.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/FileFaults.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/Module.h"
#include "win32/ShellLink.h"
#include "shell/ShellLinkFormat.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

// The inode whose next read is to be interrupted by a signal (0: none).
std::atomic<ino_t> g_interruptReadOf{0};

}  // namespace

// Every read of the process passes here: the kernel's answer for a read that
// a signal interrupts before any byte arrived is given once, for the file
// the test names, and everything else goes on to the C library.
extern "C" __attribute__((visibility("default"))) ssize_t read(int fd, void* buffer, size_t count) {
  using Read = ssize_t (*)(int, void*, size_t);
  // RTLD_NEXT finds the definition of read that comes after this one; calling read by name here
  // would come back to this function without end. The lookup runs once, and its result is kept for
  // later calls.
  static const Read next = reinterpret_cast<Read>(::dlsym(RTLD_NEXT, "read"));
  // Not const, because a failed compare-exchange below writes the value it found back into it.
  ino_t armed = g_interruptReadOf.load();
  struct stat st;
  // The file is recognised by its inode number, so it does not matter which descriptor or path the
  // reader uses. The exchange disarms the trap in the same step: if two threads read the file at
  // once, one of them gets the interruption and the other goes on to the real read.
  if (armed != 0 && ::fstat(fd, &st) == 0 && st.st_ino == armed &&
      g_interruptReadOf.compare_exchange_strong(armed, 0)) {
    errno = EINTR;
    return -1;
  }
  return next(fd, buffer, count);
}

using testsupport::TestFolder;

namespace {

namespace fs = std::filesystem;

// Low byte first, as the link format stores its numbers: 0x0641 becomes 41 06. Bits above the
// sixteenth are dropped.
void Put16(std::vector<BYTE>& b, unsigned v) {
  b.push_back(static_cast<BYTE>(v));
  b.push_back(static_cast<BYTE>(v >> 8));
}
// The low half goes first, so 0xCAFEF00D becomes 0D F0 FE CA.
void Put32(std::vector<BYTE>& b, unsigned v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// The terminating zero is part of what is written, so an empty text still takes one byte.
void PutText(std::vector<BYTE>& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}
// The count is in UTF-16 units, and no terminator follows: "%windir%" gives a count of 8 and 16
// bytes of text, 18 bytes together. A text of more than 65535 units would not fit its count.
void PutCounted(std::vector<BYTE>& b, const std::u16string& s) {
  Put16(b, static_cast<unsigned>(s.size()));
  for (char16_t c : s) Put16(b, c);
}

// A shortcut laid out as Windows writes one: an item id list, link
// information with ANSI texts only (header 0x1C, volume label offset 0x10),
// Unicode string data, an environment block and a tracker-like block.
std::vector<BYTE> WindowsStyleLink() {
  // The parts have to follow in this order: header, item ids, link information, strings, extra
  // blocks. The tests for cut and hostile files work out their offsets from it, so a part that is
  // added or resized here moves the places they damage.
  std::vector<BYTE> b;
  Put32(b, 0x4C);
  const BYTE clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  b.insert(b.end(), clsid, clsid + 16);
  // The item id list, the link information and the strings carry no tag of their own; a reader
  // knows from these bits which of them follow. A part added or left out below needs its bit
  // changed here too.
  Put32(b, 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x200);
  Put32(b, 0x20);  // archive
  for (int i = 0; i < 6; ++i) Put32(b, 0x01020304u + i);
  Put32(b, 12345);  // size
  Put32(b, 2);      // icon index
  Put32(b, 3);      // maximised
  Put16(b, 0x0641);  // Ctrl+A
  // These bytes bring the header to the size it states: 4 + 16 + 4 + 4 + 24 + 4 + 4 + 4 + 2 + 10 =
  // 76, which is 0x4C.
  b.resize(b.size() + 10, 0);
  // Item id list: one opaque item of 20 bytes, then the terminal.
  Put16(b, 20 + 2);
  // The item's size counts its own two bytes: 2 + 18 = 20. The list's size before it counts the
  // item and the terminal, 22, but not itself.
  Put16(b, 20);
  for (int i = 0; i < 18; ++i) b.push_back(static_cast<BYTE>(0x1F + i));
  Put16(b, 0);
  // Link information.
  std::vector<BYTE> info(0x1C, 0);
  // Offsets are filled in once the parts before them are in place. The address is taken anew on
  // each call, since appending to the vector may move its storage.
  auto set32 = [&](size_t at, unsigned v) { std::memcpy(info.data() + at, &v, 4); };
  set32(4, 0x1C);
  set32(8, 0x1);
  set32(12, 0x1C);
  std::vector<BYTE> volume;
  // Holds the place of the block's size, which is known only when the label has been added: 16 + 7
  // = 23 bytes, or 0x17.
  Put32(volume, 0);
  Put32(volume, 3);
  Put32(volume, 0xCAFEF00D);
  Put32(volume, 0x10);
  PutText(volume, "SYSTEM");
  const unsigned volumeSize = static_cast<unsigned>(volume.size());
  std::memcpy(volume.data(), &volumeSize, 4);
  info.insert(info.end(), volume.begin(), volume.end());
  // Each offset is the block's length just before its text is appended, so the order of these
  // lines matters. The base path starts at 28 + 23 = 51 and takes 23 bytes with its zero, which
  // puts the empty suffix at 74.
  set32(16, static_cast<unsigned>(info.size()));
  PutText(info, "C:\\Windows\\notepad.exe");
  set32(24, static_cast<unsigned>(info.size()));
  PutText(info, "");
  // Comes last because it covers the whole block, 74 + 1 = 75 bytes.
  set32(0, static_cast<unsigned>(info.size()));
  b.insert(b.end(), info.begin(), info.end());
  // The strings are told apart by their order alone: description, relative path, working
  // directory, arguments, icon location.
  PutCounted(b, u"Edit texts – quickly");
  PutCounted(b, u"..\\..\\Windows\\notepad.exe");
  PutCounted(b, u"%windir%");
  PutCounted(b, u"/p \"a b.txt\"");
  PutCounted(b, u"%windir%\\notepad.exe");
  // Environment block: 260 ANSI bytes, 520 Unicode bytes.
  std::vector<BYTE> env;
  // The size counts the whole block with its 8-byte head: 8 + 260 + 520 = 788, which is 0x314.
  Put32(env, 0x314);
  Put32(env, 0xA0000001);
  std::string ansi = "%windir%\\notepad.exe";
  ansi.resize(260, '\0');
  env.insert(env.end(), ansi.begin(), ansi.end());
  std::u16string wide = u"%windir%\\notepad.exe";
  // Both texts fill fields of fixed length, so the rest is padded with zeros.
  wide.resize(260, u'\0');
  for (char16_t c : wide) Put16(env, c);
  b.insert(b.end(), env.begin(), env.end());
  std::vector<BYTE> other;
  Put32(other, 0x10);
  Put32(other, 0xA0000003);
  Put32(other, 0x11111111);
  Put32(other, 0x22222222);
  b.insert(b.end(), other.begin(), other.end());
  // A size of zero ends the chain of extra blocks.
  Put32(b, 0);
  return b;
}

// A new link object seen through both interfaces: the tests set and read fields through one and
// load and save through the other. Each instance is an object of its own, so a second one sees
// nothing of the first but what went through a file.
struct Link {
  _com_ptr_t<IShellLinkW> link;
  _com_ptr_t<IPersistFile> file;
  Link() {
    IShellLinkW* p = nullptr;
    // An EXPECT, because an ASSERT returns from its function and cannot be used in a constructor.
    // Tests that depend on the object check the pointers themselves.
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               reinterpret_cast<LPVOID*>(&p)),
              S_OK);
    // Attach takes over the reference that the creation returned without adding another; the
    // assignment after it asks the same object for its second interface.
    link.Attach(p);
    file = link;
  }
  std::u16string Path(DWORD flags = 0) {
    char16_t buffer[MAX_PATH];
    link->GetPath(buffer, MAX_PATH, nullptr, flags);
    return buffer;
  }
};

TEST(ShellLink, LocalTargetRoundTripsWithEveryField) {
  TestFolder t;
  t.Write("target.txt", "twelve bytes");
  const std::u16string target = t.Win(u"target.txt");
  {
    Link l;
    ASSERT_TRUE(l.file);
    // The state is followed through its whole course: clean when new, changed after the setters,
    // clean again after a save that makes the file the object's own.
    EXPECT_EQ(l.file->IsDirty(), S_FALSE);
    ASSERT_EQ(l.link->SetPath(target.c_str()), S_OK);
    EXPECT_EQ(l.link->SetDescription(u"Größe & Weite"), S_OK);
    EXPECT_EQ(l.link->SetArguments(u"--open \"a b.txt\""), S_OK);
    EXPECT_EQ(l.link->SetWorkingDirectory(t.Win().c_str()), S_OK);
    EXPECT_EQ(l.link->SetIconLocation(u"C:\\icons\\app.ico", 4), S_OK);
    EXPECT_EQ(l.link->SetHotkey(0x0641), S_OK);
    EXPECT_EQ(l.link->SetShowCmd(SW_SHOWMINNOACTIVE), S_OK);
    EXPECT_EQ(l.file->IsDirty(), S_OK);
    ASSERT_EQ(l.file->Save(t.Win(u"a.lnk").c_str(), TRUE), S_OK);
    EXPECT_EQ(l.file->IsDirty(), S_FALSE);
  }
  const std::string bytes = t.Read("a.lnk");
  ASSERT_GE(bytes.size(), 0x4Cu);
  // The length is given because the text holds zero bytes, at which a plain literal would end. The
  // first 4 bytes are the header size, the other 16 the class id.
  EXPECT_EQ(bytes.substr(0, 20), std::string("\x4C\0\0\0\x01\x14\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46", 20));

  Link l;
  ASSERT_EQ(l.file->Load(t.Win(u"a.lnk").c_str(), STGM_READ), S_OK);
  char16_t buffer[MAX_PATH];
  WIN32_FIND_DATAW find;
  ASSERT_EQ(l.link->GetPath(buffer, MAX_PATH, &find, SLGP_UNCPRIORITY), S_OK);
  EXPECT_EQ(std::u16string(buffer), target);
  EXPECT_EQ(std::u16string(find.cFileName), u"target.txt");
  EXPECT_EQ(find.nFileSizeLow, 12u);
  l.link->GetDescription(buffer, MAX_PATH);
  EXPECT_EQ(std::u16string(buffer), u"Größe & Weite");
  l.link->GetArguments(buffer, MAX_PATH);
  EXPECT_EQ(std::u16string(buffer), u"--open \"a b.txt\"");
  l.link->GetWorkingDirectory(buffer, MAX_PATH);
  EXPECT_EQ(std::u16string(buffer), t.Win());
  int icon = 0;
  l.link->GetIconLocation(buffer, MAX_PATH, &icon);
  EXPECT_EQ(std::u16string(buffer), u"C:\\icons\\app.ico");
  EXPECT_EQ(icon, 4);
  WORD hotKey = 0;
  int show = 0;
  l.link->GetHotkey(&hotKey);
  l.link->GetShowCmd(&show);
  EXPECT_EQ(hotKey, 0x0641);
  EXPECT_EQ(show, SW_SHOWMINNOACTIVE);
  // Starts as a value that is not null, so that the check below proves the call cleared it. A link
  // set by path alone has no item ids, which is answered with S_FALSE rather than an error.
  PIDLIST_ABSOLUTE pidl = reinterpret_cast<PIDLIST_ABSOLUTE>(1);
  EXPECT_EQ(l.link->GetIDList(&pidl), S_FALSE);
  EXPECT_EQ(pidl, nullptr);
  // A short buffer gets the start of the text.
  l.link->GetDescription(buffer, 4);
  // The 4 units of the buffer include the terminator, which leaves three characters.
  EXPECT_EQ(std::u16string(buffer), u"Grö");

  // The parser shows what the interfaces do not: the path relative to the link's own folder,
  // stored beside the full one.
  plat::ShellLinkFile parsed;
  ASSERT_TRUE(plat::ParseShellLink(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), parsed));
  EXPECT_EQ(parsed.relativePath, u".\\target.txt");
  EXPECT_EQ(parsed.localBasePath, target);
  EXPECT_TRUE(parsed.flags & plat::kLinkIsUnicode);
}

TEST(ShellLink, NetworkTargetKeepsShareAndSuffix) {
  TestFolder t;
  Link l;
  // The path is split after the share, so "\\nas\photos" and "2024\Übersicht.jpg" are stored apart
  // and joined again on reading.
  ASSERT_EQ(l.link->SetPath(u"\\\\nas\\photos\\2024\\Übersicht.jpg"), S_OK);
  ASSERT_EQ(l.file->Save(t.Win(u"n.lnk").c_str(), TRUE), S_OK);
  const std::string bytes = t.Read("n.lnk");
  plat::ShellLinkFile parsed;
  ASSERT_TRUE(plat::ParseShellLink(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), parsed));
  EXPECT_EQ(parsed.netName, u"\\\\nas\\photos");
  EXPECT_EQ(parsed.commonPathSuffix, u"2024\\Übersicht.jpg");
  EXPECT_EQ(parsed.localBasePath, u"");
  EXPECT_EQ(parsed.relativePath, u"");  // another share than the link's

  Link back;
  ASSERT_EQ(back.file->Load(t.Win(u"n.lnk").c_str(), STGM_READ), S_OK);
  EXPECT_EQ(back.Path(SLGP_UNCPRIORITY), u"\\\\nas\\photos\\2024\\Übersicht.jpg");
  EXPECT_EQ(back.Path(), u"\\\\nas\\photos\\2024\\Übersicht.jpg");
}

TEST(ShellLink, ResolveFindsATargetThatMovedWithItsLink) {
  TestFolder t;
  fs::create_directories(t.Posix("old/sub"));
  t.Write("old/sub/t.txt", "x");
  {
    Link l;
    ASSERT_EQ(l.link->SetPath(t.Win(u"old\\sub\\t.txt").c_str()), S_OK);
    ASSERT_EQ(l.file->Save(t.Win(u"old\\t.lnk").c_str(), TRUE), S_OK);
  }
  // Renaming the common parent moves link and target together: the stored full path now leads
  // nowhere, while the target is still in "sub" beside the link.
  fs::rename(t.Posix("old"), t.Posix("new"));
  const std::string before = t.Read("new/t.lnk");

  Link l;
  ASSERT_EQ(l.file->Load(t.Win(u"new\\t.lnk").c_str(), STGM_READ), S_OK);
  EXPECT_EQ(l.Path(), t.Win(u"old\\sub\\t.txt"));  // as stored
  ASSERT_EQ(l.link->Resolve(nullptr, SLR_NO_UI | SLR_ANY_MATCH | SLR_NOUPDATE), S_OK);
  EXPECT_EQ(l.Path(), t.Win(u"new\\sub\\t.txt"));
  EXPECT_EQ(t.Read("new/t.lnk"), before);  // not updated
  // Without SLR_NOUPDATE the file is written anew.
  Link again;
  ASSERT_EQ(again.file->Load(t.Win(u"new\\t.lnk").c_str(), STGM_READ), S_OK);
  ASSERT_EQ(again.link->Resolve(nullptr, SLR_NO_UI), S_OK);
  // A third object reads the file again, because the path held by the one that resolved would not
  // show whether the file was written.
  Link third;
  ASSERT_EQ(third.file->Load(t.Win(u"new\\t.lnk").c_str(), STGM_READ), S_OK);
  EXPECT_EQ(third.Path(), t.Win(u"new\\sub\\t.txt"));

  // With the target gone, neither the stored path nor the place beside the link leads to a file,
  // so resolving has to fail.
  fs::remove(t.Posix("new/sub/t.txt"));
  EXPECT_TRUE(FAILED(third.link->Resolve(nullptr, SLR_NO_UI)));
}

TEST(ShellLink, ReadsTheLayoutWindowsWrites) {
  TestFolder t;
  const std::vector<BYTE> bytes = WindowsStyleLink();
  t.Write("w.lnk", std::string(bytes.begin(), bytes.end()));
  Link l;
  ASSERT_EQ(l.file->Load(t.Win(u"w.lnk").c_str(), STGM_READ), S_OK);
  EXPECT_EQ(l.Path(SLGP_UNCPRIORITY), u"C:\\Windows\\notepad.exe");
  char16_t buffer[MAX_PATH];
  l.link->GetArguments(buffer, MAX_PATH);
  EXPECT_EQ(std::u16string(buffer), u"/p \"a b.txt\"");
  l.link->GetDescription(buffer, MAX_PATH);
  EXPECT_EQ(std::u16string(buffer), u"Edit texts – quickly");
  int show = 0;
  l.link->GetShowCmd(&show);
  EXPECT_EQ(show, SW_SHOWMAXIMIZED);
  PIDLIST_ABSOLUTE pidl = nullptr;
  ASSERT_EQ(l.link->GetIDList(&pidl), S_OK);
  // The item of 20 bytes and the 2-byte terminal; the size word in front of the list in the file
  // is not part of it.
  EXPECT_EQ(ILGetSize(pidl), 22u);
  // The list handed out belongs to the caller.
  CoTaskMemFree(pidl);

  plat::ShellLinkFile parsed;
  ASSERT_TRUE(plat::ParseShellLink(bytes.data(), bytes.size(), parsed));
  EXPECT_EQ(parsed.volumeLabel, u"SYSTEM");
  EXPECT_EQ(parsed.driveSerial, 0xCAFEF00Du);
  EXPECT_EQ(parsed.environmentTarget, u"%windir%\\notepad.exe");
  EXPECT_EQ(parsed.relativePath, u"..\\..\\Windows\\notepad.exe");
  // Both extra blocks are kept whole, with their heads, but the closing zero size is not counted.
  EXPECT_EQ(parsed.extraData.size(), 0x314u + 0x10u);

  // Written back unchanged, it reads the same: the item ids and the extra
  // blocks are kept as they were.
  std::vector<BYTE> again;
  ASSERT_TRUE(plat::SerializeShellLink(parsed, again));
  plat::ShellLinkFile reread;
  ASSERT_TRUE(plat::ParseShellLink(again.data(), again.size(), reread));
  EXPECT_EQ(reread.idList, parsed.idList);
  EXPECT_EQ(reread.extraData, parsed.extraData);
  EXPECT_EQ(reread.localBasePath, u"C:\\Windows\\notepad.exe");
  EXPECT_EQ(reread.iconLocation, u"%windir%\\notepad.exe");
  EXPECT_EQ(reread.hotKey, 0x0641);
  // The mask covers exactly the bits the sample sets, 0xFF and 0x200; other bits may differ after
  // writing.
  EXPECT_EQ(reread.flags & 0x2FF, parsed.flags & 0x2FF);
}

TEST(ShellLink, TruncatedFilesFailWithoutReadingPastTheEnd) {
  const std::vector<BYTE> whole = WindowsStyleLink();
  // Every cut before the string data ends must fail; later cuts lose only
  // extra data. Each copy is exactly as long as the cut, so a read past it
  // is caught by the address sanitizer.
  const size_t extraStart = whole.size() - 4 - 0x10 - 0x314;
  // Starts at zero, where the vector is empty and its data pointer may be null. With this sample
  // the strings end at byte 355 of 1163.
  for (size_t n = 0; n < whole.size(); ++n) {
    std::vector<BYTE> cut(whole.begin(), whole.begin() + n);
    plat::ShellLinkFile parsed;
    const bool ok = plat::ParseShellLink(cut.data(), cut.size(), parsed);
    // From here on either answer is accepted; those cuts are still parsed so that a read past the
    // end would show.
    if (n < extraStart) {
      EXPECT_FALSE(ok) << n;
    }
  }
  TestFolder t;
  // The first 100 bytes are exactly the header (76) and the item id list with its size word (24),
  // so the link information that the flags promise is missing altogether.
  t.Write("cut.lnk", std::string(whole.begin(), whole.begin() + 100));
  t.Write("text.lnk", "[InternetShortcut]\r\nURL=http://localhost/\r\n");
  Link l;
  EXPECT_EQ(l.file->Load(t.Win(u"cut.lnk").c_str(), STGM_READ), E_FAIL);
  EXPECT_EQ(l.file->Load(t.Win(u"text.lnk").c_str(), STGM_READ), E_FAIL);
  EXPECT_EQ(l.file->Load(t.Win(u"missing.lnk").c_str(), STGM_READ), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST(ShellLink, AFailedSaveLeavesThePreviousFileAsItWas) {
  TestFolder t;
  {
    Link l;
    ASSERT_EQ(l.link->SetPath(u"C:\\Windows\\notepad.exe"), S_OK);
    ASSERT_EQ(l.file->Save(t.Win(u"a.lnk").c_str(), TRUE), S_OK);
  }
  const std::string before = t.Read("a.lnk");
  Link l;
  ASSERT_EQ(l.file->Load(t.Win(u"a.lnk").c_str(), STGM_READ), S_OK);
  // 4000 characters take 8000 bytes in the file, well over the limit of 1024 set below.
  ASSERT_EQ(l.link->SetDescription(std::u16string(4000, u'd').c_str()), S_OK);
  {
    // The new link is larger than the limit: its write stops part-way.
    testsupport::ScopedFileSizeLimit limit(1024);
    ASSERT_TRUE(limit.ok());
    // A null name saves to the file the object was loaded from.
    EXPECT_TRUE(FAILED(l.file->Save(nullptr, TRUE)));
  }
  EXPECT_EQ(t.Read("a.lnk"), before);
  // The folder holds nothing else, so the failed save left no partial file behind.
  EXPECT_EQ(t.Entries(), (std::vector<std::string>{"a.lnk"}));
  // The change is still unsaved, and a caller can tell and try again.
  EXPECT_EQ(l.file->IsDirty(), S_OK);
  // Without the limit the same save goes through.
  ASSERT_EQ(l.file->Save(nullptr, TRUE), S_OK);
  Link back;
  ASSERT_EQ(back.file->Load(t.Win(u"a.lnk").c_str(), STGM_READ), S_OK);
  char16_t buffer[MAX_PATH];
  back.link->GetDescription(buffer, MAX_PATH);
  // The description is longer than the buffer, so what comes back is cut to MAX_PATH - 1
  // characters and the terminator.
  EXPECT_EQ(std::u16string(buffer), std::u16string(MAX_PATH - 1, u'd'));
}

TEST(ShellLink, AReadInterruptedByASignalIsTakenUpAgain) {
  TestFolder t;
  const std::vector<BYTE> bytes = WindowsStyleLink();
  t.Write("w.lnk", std::string(bytes.begin(), bytes.end()));
  struct stat st;
  ASSERT_EQ(::stat(t.Posix("w.lnk").c_str(), &st), 0);
  // Armed only after the file has been written and looked up, just before the load.
  g_interruptReadOf = st.st_ino;
  Link l;
  const HRESULT hr = l.file->Load(t.Win(u"w.lnk").c_str(), STGM_READ);
  // The exchange disarms the trap whatever happened and tells whether it was used: the value is
  // already 0 if a read met it. Without this check a load that never came through read would pass
  // without having been interrupted.
  const bool interrupted = g_interruptReadOf.exchange(0) == 0;
  ASSERT_TRUE(interrupted) << "the load never read the file";
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(l.Path(SLGP_UNCPRIORITY), u"C:\\Windows\\notepad.exe");
}

TEST(ShellLink, HostileLengthsAndCountsFail) {
  const std::vector<BYTE> good = WindowsStyleLink();
  // With this sample the list is at 76, its first item at 78 and the link information at 100.
  const size_t idList = 0x4C;          // the list's size word
  const size_t item = idList + 2;      // the first item's size word
  const size_t info = idList + 2 + 22;  // the link information
  // Each helper changes one number in a fresh copy of the good link, so that a refusal can come
  // from that number alone.
  auto with16 = [&](size_t at, unsigned v) {
    std::vector<BYTE> b = good;
    b[at] = static_cast<BYTE>(v);
    b[at + 1] = static_cast<BYTE>(v >> 8);
    return b;
  };
  auto with32 = [&](size_t at, unsigned v) {
    std::vector<BYTE> b = good;
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  unsigned infoSize;
  std::memcpy(&infoSize, good.data() + info, 4);
  // The first string's count follows the link information directly: 100 + 75 = 175.
  const size_t strings = info + infoSize;
  // Some values sit right at a bound: a base path offset equal to the block's size points at the
  // first byte outside it, an item of 1 byte cannot hold its own size word, and an extra block of
  // 6 bytes is shorter than its 8-byte head.
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"header size", with32(0, 0x4D)},
      {"class id", with16(4, 0x1402)},
      {"id list past the end", with16(idList, 0xFFFF)},
      {"item past its list", with16(item, 0x40)},
      {"item of one byte", with16(item, 1)},
      {"link info past the end", with32(info, 0x7FFFFFFF)},
      {"link info header past its block", with32(info + 4, 0x400)},
      {"volume offset past the block", with32(info + 12, 0x10000)},
      {"base path offset past the block", with32(info + 16, infoSize)},
      {"volume size past the block", with32(info + 0x1C, 0x1000)},
      {"label offset past the volume", with32(info + 0x1C + 12, 0x200)},
      {"string count past the end", with16(strings, 0xFFFF)},
      {"extra block past the end", with32(good.size() - 4 - 0x10, 0x7FFFFFF0)},
      {"extra block shorter than its header", with32(good.size() - 4 - 0x10, 6)},
  };
  for (const auto& c : cases) {
    plat::ShellLinkFile parsed;
    EXPECT_FALSE(plat::ParseShellLink(c.bytes.data(), c.bytes.size(), parsed)) << c.what;
  }
  // A base path without its terminator inside the block.
  std::vector<BYTE> open = good;
  // Starts at the base path, 28 + 23 = 51 bytes into the block, and overwrites its terminator and
  // that of the empty suffix. Zeros still follow after the block, so a search that ran past the
  // block's end would find one and wrongly succeed.
  for (size_t i = info + 0x1C + 0x17; i < info + infoSize; ++i)
    if (open[i] == 0) open[i] = 'x';
  plat::ShellLinkFile parsed;
  EXPECT_FALSE(plat::ParseShellLink(open.data(), open.size(), parsed));
}

TEST(ShellLink, TheObjectAndItsInterfaces) {
  // Not null at first, so that the failed creation is seen to clear it.
  LPVOID p = reinterpret_cast<LPVOID>(1);
  // An interface id in the place of the class id names no class that can be created.
  EXPECT_EQ(CoCreateInstance(IID_IPersistFile, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, &p),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, nullptr), E_POINTER);
  const IID other = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, other, &p), E_NOINTERFACE);

  IPersistFile* file = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistFile,
                             reinterpret_cast<LPVOID*>(&file)),
            S_OK);
  _com_ptr_t<IPersistFile> persist;
  persist.Attach(file);
  _com_ptr_t<IShellLinkW> link = persist;  // the same object
  ASSERT_TRUE(link);
  // Set through one interface and seen through the other: the unsaved state belongs to the object,
  // not to the pointer.
  link->SetDescription(u"shared");
  EXPECT_EQ(persist->IsDirty(), S_OK);
  CLSID clsid;
  EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_TRUE(clsid == CLSID_ShellLink);
  EXPECT_EQ(persist->Save(nullptr, TRUE), E_INVALIDARG);  // no file yet

  // An item id list set on the link names its path.
  TestFolder t;
  // Nothing is written at this path, so the ids are made from the text and the file need not
  // exist.
  LPITEMIDLIST pidl = plat::ItemIdListFromPath(t.Win(u"x.jpg"));
  ASSERT_EQ(link->SetIDList(pidl), S_OK);
  char16_t buffer[MAX_PATH];
  link->GetPath(buffer, MAX_PATH, nullptr, 0);
  EXPECT_EQ(std::u16string(buffer), t.Win(u"x.jpg"));
  // The clone is an allocation of its own with the same bytes, which is why both lists are freed.
  PIDLIST_ABSOLUTE copy = ILClone(pidl);
  EXPECT_EQ(ILGetSize(copy), ILGetSize(pidl));
  EXPECT_EQ(std::memcmp(copy, pidl, ILGetSize(pidl)), 0);
  CoTaskMemFree(copy);
  CoTaskMemFree(pidl);
}

TEST(ShellLink, NoRedirectionToSwitchOff) {
  HMODULE kernel = GetModuleHandleW(u"KERNEL32.DLL");
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(GetModuleHandleW(u"user99.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // Looked up by name, the way a program does that cannot count on the function being there.
  auto disable = reinterpret_cast<BOOL (*)(LPVOID*)>(GetProcAddress(kernel, "Wow64DisableWow64FsRedirection"));
  ASSERT_NE(disable, nullptr);
  EXPECT_EQ(GetProcAddress(kernel, "NoSuchFunction"), nullptr);
  // A recognisable value, to show that the failing call leaves the caller's variable as it was.
  LPVOID old = reinterpret_cast<LPVOID>(7);
  EXPECT_FALSE(disable(&old));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  EXPECT_EQ(old, reinterpret_cast<LPVOID>(7));
  EXPECT_FALSE(Wow64RevertWow64FsRedirection(old));
}

}  // namespace
