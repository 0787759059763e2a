// The database's colour labels: the texts files carry in their label tag,
// each with a display colour, in the order the program offers them. Kept in
// the database's settings under "xmp.labeldefs".
#include <vector>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "win32/Afx.h"

namespace {

constexpr const char16_t* kLabelDefsKey = u"xmp.labeldefs";
constexpr WORD kLabelDefsVersion = 1;
constexpr UINT kLabelDefsFileSize = 4096;
constexpr DWORD kLabelDefsColorUsed = 1;

struct SLabelDefsDefault {
  const char16_t* name;
  uint32_t color;
};
const SLabelDefsDefault kLabelDefsDefaults[] = {
    {u"Red", 0x003232F7},       {u"Yellow", 0x0032F7F6},   {u"Green", 0x0063DF4B},
    {u"Blue", 0x00DACF50},      {u"Purple", 0x00F732B4},   {u"Select", 0x001E1EE6},
    {u"Second", 0x001EE6E6},    {u"Approved", 0x0050D237}, {u"Review", 0x00C86E3C},
    {u"To Do", 0x00E61EA5},     {u"Final", 0x00F0F000},    {u"Archived", 0x00646464},
    {u"To Delete", 0x004944D8}, {u"Color Correction Needed", 0x0028D6D3},
    {u"Good to Use", 0x0049B553}, {u"Retouching Needed", 0x00D87544},
    {u"To Print", 0x00DB4477},
};

// The settings of the open database; null while none is attached.
VXSettingsStore* LabelDefsSettings(VXSettingsStore* settings) {
  return settings && settings->IsOpen() ? settings : nullptr;
}

}  // namespace

void CRKEngine5::SetupDefaultLabelDefs() {
  m_labelDefs.clear();
  for (const SLabelDefsDefault& entry : kLabelDefsDefaults)
    m_labelDefs.push_back({CString(entry.name), static_cast<COLORREF>(entry.color), kLabelDefsColorUsed});
}

void CRKEngine5::LoadLabelDefs() {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::LoadLabelDefs", __LINE__, RK_SOURCE_FILE);
  m_labelDefs.clear();
  VXSettingsStore* settings = LabelDefsSettings(m_settings.get());
  CRKMemFile file(false, kLabelDefsFileSize, kLabelDefsFileSize);
  if (!settings || !settings->GetFile(kLabelDefsKey, &file)) {
    SetupDefaultLabelDefs();
    return;
  }
  try {
    file.Rewind();
    WORD version = 0;
    int count = 0;
    file >> version >> count;
    // Read aside: a value cut inside a record gives the defaults, not a part.
    std::vector<SLabelDef> labels;
    for (int i = 0; i < count; ++i) {
      SLabelDef label;
      UINT color = 0;
      file >> label.Name >> color >> label.Flags;
      label.Color = static_cast<COLORREF>(color);
      labels.push_back(std::move(label));
    }
    m_labelDefs = std::move(labels);
  } catch (const CRKException& e) {
    m_log.AddError(&e, __LINE__, RK_SOURCE_FILE);
    SetupDefaultLabelDefs();
  } catch (const CException& e) {
    m_log.AddError(&e, __LINE__, RK_SOURCE_FILE);
    SetupDefaultLabelDefs();
  } catch (...) {
    m_log.AddError(u"...", __LINE__, RK_SOURCE_FILE);
    SetupDefaultLabelDefs();
  }
}

void CRKEngine5::StoreLabelDefs() {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::StoreLabelDefs", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return;
  VXSettingsStore* settings = LabelDefsSettings(m_settings.get());
  if (!settings) return;
  try {
    CRKMemFile file(false, kLabelDefsFileSize, kLabelDefsFileSize);
    file << kLabelDefsVersion << static_cast<int>(m_labelDefs.size());
    for (const SLabelDef& label : m_labelDefs)
      file << label.Name << static_cast<UINT>(label.Color) << static_cast<UINT>(label.Flags);
    file.Rewind();
    settings->SetFile(kLabelDefsKey, &file);
  } catch (const CRKException& e) {
    m_log.AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (const CException& e) {
    m_log.AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (...) {
    m_log.AddError(u"...", __LINE__, RK_SOURCE_FILE);
  }
}

void CRKEngine5::XMPSetLabelDefs(const std::vector<SLabelDef>& labels) {
  m_labelDefs = labels;
  StoreLabelDefs();
  EQAdd(kEventGroup, kEventLabelDefs, 0, 0, nullptr, nullptr, 0);
}
