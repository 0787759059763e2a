/*
 * Supplies a scripted module for the manager to run and a hand-built form of its stored preset, so
 * a test can compare stored bytes with expected ones. A preset writes its base part first and its
 * own fields behind it, and Load reads them back in the same order. A run records its arguments
 * before it calls the test's hook, so a run that throws or starts another still leaves its entry.
 * Answers, hooks and the navigation handed back are public fields to set before the run.
 */
#pragma once
// A module of the tests' own, as a module writer derives one from
// CRKImportExport: its preset record appends a version word (1), a folder
// text and a width; its run notes what it was handed and does what the test
// asks of it (progress, a result, a navigation, an exception, a nested run).
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "src/app/importexport/RKImportExport.h"
#include "win32/TextConv.h"

namespace ietest {

using Bytes = std::vector<BYTE>;

inline constexpr const char16_t* kModuleId = u"7C1F3A52-9E0B-4D6C-8A21-5B7E9F40C3D8";
inline constexpr const char16_t* kOtherModuleId = u"0A6E1D39-42B7-4F85-9C3E-D18B2A7F6054";

struct Preset : public CRKImportExport::SPreset {
  static constexpr WORD kOwnVersion = 1;
  void Reset() override {
    folder = u"C:\\Export\\";
    width = 1200;
  }
  // Fills a bare new Preset through CopyFrom, without Reset, so folder and width come from the
  // source alone. The caller owns the result.
  SPreset* Clone() const override {
    auto* copy = new Preset;
    copy->CopyFrom(*this);
    return copy;
  }
  bool Store(CRKFile* file) const override {
    SPreset::Store(file);
    *file << kOwnVersion << folder << width;
    return true;
  }
  bool Load(CRKFile* file) override {
    SPreset::Load(file);
    // The word has to be taken off the stream before the folder behind it can be read.
    WORD version = 0;
    *file >> version >> folder >> width;
    return true;
  }
  void CopyFrom(const Preset& other) {
    if (&other == this) return;
    Assign(other);
    folder = other.folder;
    width = other.width;
  }
  CString folder;
  int width = 0;
};

inline Preset* NewPreset(const char16_t* module, const char16_t* name, int width = 1200) {
  auto* preset = new Preset;
  preset->Reset();
  preset->strModule = module;
  preset->strName = name;
  preset->width = width;
  return preset;
}

// What one run was handed.
struct Call {
  CString presetName;  // "(null)" for none
  bool hadPreset = false;
  CString presetOfRun;
  int width = 0;
  bool hadContext = false;
  SExecutionContext context;
  CWnd* parent = nullptr;
};

class Module : public CRKImportExport {
 public:
  explicit Module(const char16_t* id = kModuleId, const char16_t* name = u"Web folder", DWORD flags = 0x1E006,
                  DWORD kind = 0)
      : id_(id), name_(name), flags_(flags), kind_(kind) {}
  ~Module() override {
    if (onDestroy) onDestroy();
  }

  // Rebuilds m_info from the constructor's values on each call; with infoAnswer false it is filled
  // all the same.
  bool GetInfo() override {
    m_info = SInfo();
    m_info.id = id_;
    m_info.flags = flags_;
    m_info.kind = kind_;
    m_info.name = name_;
    return infoAnswer;
  }
  SPreset* CreatePreset() override {
    if (!withPresets) return nullptr;
    return NewPreset(id_, u"");
  }
  bool Run(CRKIEManager* manager, CWnd* parent, SNavigation* navigation, SPreset* preset,
           const SExecutionContext* context, LPCWSTR presetName) override {
    Call call;
    call.presetName = presetName ? CString(presetName) : CString(u"(null)");
    call.hadPreset = preset != nullptr;
    // A null preset, or one of another type, makes the cast give null; the entry then keeps an
    // empty name and width 0.
    if (const auto* own = dynamic_cast<Preset*>(preset)) {
      call.presetOfRun = own->strName;
      call.width = own->width;
    }
    call.hadContext = context != nullptr;
    if (context) call.context = *context;
    call.parent = parent;
    calls.push_back(call);
    // The entry is already in calls, so a nested run started here adds its own after it.
    if (during) during(manager);
    *navigation = navigationOut;
    if (throwInRun) throw CRKException(1234, 0, u"IETestModule", __LINE__, false);
    return runAnswer;
  }

  std::vector<Call> calls;
  bool infoAnswer = true;
  bool withPresets = true;
  bool runAnswer = true;
  bool throwInRun = false;
  SNavigation navigationOut;
  std::function<void(CRKIEManager*)> during;
  std::function<void()> onDestroy;

 private:
  CString id_, name_;
  DWORD flags_, kind_;
};

// Copies the whole length of the file; a file that is not a CRKMemFile ends in std::bad_cast.
inline Bytes StoredBytes(CRKFile& file) {
  auto& memory = dynamic_cast<CRKMemFile&>(file);
  const BYTE* data = memory.GetBuffer();
  return Bytes(data, data + memory.GetFileSize());
}

// The stream encoding of the pieces, appended.
struct Writer {
  Bytes bytes;
  Writer& Word(WORD v) { return Raw(&v, 2); }
  Writer& Dword(DWORD v) { return Raw(&v, 4); }
  // A dword of all ones, the count of UTF-16 units, then the units: "ab" takes 4 + 4 + 4 = 12
  // bytes, an empty text 8.
  Writer& Text(const std::u16string& text) {
    Dword(0xFFFFFFFF);
    Dword(static_cast<DWORD>(text.size()));
    return Raw(text.data(), text.size() * 2);
  }
  Writer& Raw(const void* data, size_t size) {
    const auto* p = static_cast<const BYTE*>(data);
    bytes.insert(bytes.end(), p, p + size);
    return *this;
  }
  // A record of the test's module as its Store writes it.
  Writer& Record(const std::u16string& module, const std::u16string& name, int width,
                 const std::u16string& folder = u"C:\\Export\\") {
    // The base part comes first; the line below it is what Preset::Store adds.
    Word(0x0501).Text(module).Text(name).Text(u"").Dword(0);
    return Word(1).Text(folder).Dword(static_cast<DWORD>(width));
  }
};

}  // namespace ietest
