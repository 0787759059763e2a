#pragma once
// VXFileWndInfoTip: a set of info tip templates. A template serves the
// files of one file format (FormatId, 0 for none) with its lines, each a
// markup text with {variables} expanded for the file under the pointer;
// the set builds the tip's markup page in the info popup colours. Each
// owner (the file window's paint manager, the relations strip, the
// viewer's strip and overlay, the preference page, a new database's
// set-up) keeps a set of its own.
//
// The working copy lives in the settings blob "filewnd.config.tip"; the
// presets folder's "system.rkfwt" (or "system-high-res.rkfwt" on a large
// or dense screen) seeds it, else a built-in template does.
//
// The stream: a version word (written 1, read without comparing), a
// template count, then each template (version word, Reserved, FormatId,
// Width, line count) with its lines (version word, four reserved words,
// Markup as a CRKFile string). It has no magic number and no end marker,
// so no count is trusted beyond the bytes that are left.
//
// User-interface thread only. Error rule: nothing here throws; Load and
// Store answer false (logged) for a stream they could not read or write,
// and a Load that fails leaves the set empty.
#include <vector>

#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;
class CRKVarContext;

class VXFileWndInfoTip {
 public:
  struct SLine {
    DWORD Reserved1 = 0;
    DWORD Reserved2 = 0x00FFFFFF;
    int Reserved3 = 0;
    DWORD Reserved4 = 0;
    CString Markup;
  };
  struct STemplate {
    DWORD Reserved = 0;
    int FormatId = 0;
    int Width = 300;
    std::vector<SLine> Lines;
  };

  static constexpr const char16_t* kSettingsKey = u"filewnd.config.tip";
  static constexpr const char16_t* kSystemFile = u"system.rkfwt";
  static constexpr const char16_t* kSystemFileHighRes = u"system-high-res.rkfwt";
  static constexpr int kNewWidth = 300, kDefaultWidth = 400;

  VXFileWndInfoTip() = default;
  ~VXFileWndInfoTip() = default;
  VXFileWndInfoTip(const VXFileWndInfoTip&) = delete;
  VXFileWndInfoTip& operator=(const VXFileWndInfoTip&) = delete;

  // Replaces the templates by the stream's; false (empty set) when it ends
  // early or holds a count larger than its bytes allow.
  bool Load(CRKFile& stream);
  bool Store(CRKFile& stream) const;
  // The blob, else the system file (stored as the blob), else the built-in
  // template (stored); loaded afterwards even when every source failed.
  void LoadTemplates();
  // The templates into the blob; a failure empties the set (Reset).
  void SaveTemplates();
  // Empty and not loaded, so that the next use loads again.
  void Reset();
  // Empty; loaded stays as it is.
  void Clear() { m_templates.clear(); }
  // The template of the file's format, else the first; false when empty.
  bool SelectTemplate(UINT fileId, const STemplate*& out) const;
  // The page in the info popup colours of the application settings.
  int BuildTip(CString& out, UINT fileId, CRKVarContext* context, bool noBackground);
  // The tip page of the file into out and the chosen template's width (at
  // 96 DPI); 0 with out unchanged when the set has no template.
  int BuildTipMarkup(CString& out, UINT fileId, COLORREF background, COLORREF textColor, CRKVarContext* context,
                     bool noBackground);
  // A page of the one text (markup, taken as it is) in the info popup colours.
  CString BuildTextTip(const CString& text);
  // The Width of the first general template; 400 without one.
  int GetDefaultWidth();

  // The points of the font-size setting: 4 to 100.
  static int FontPoints(int setting);

  const std::vector<STemplate>& GetTemplates() const { return m_templates; }
  std::vector<STemplate>& Templates() { return m_templates; }
  bool IsLoaded() const { return m_bLoaded; }
  // The width of the last page built; 300 before any.
  int GetLastWidth() const { return m_nLastWidth; }

 private:
  bool LoadFromBlob();
  bool LoadFromSystemFile();
  void UseBuiltInTemplate();
  static CString SystemFilePath();
  static CString BuildLine(const CString& text, COLORREF background, COLORREF textColor, bool noBackground);
  static void ReplaceFontSize(CString& page);

  std::vector<STemplate> m_templates;
  bool m_bLoaded = false;
  int m_nLastWidth = kNewWidth;
};
