#pragma once
// CAppSettings: the program's preferences, one property handler whose
// container 0 holds about ninety typed properties with fixed numeric ids.
// Code everywhere reads a preference by its id through the handler
// (VXPGetProperty) and the property's typed getter; the preference pages
// edit the same properties. Names, descriptions, groups and the items of
// choice preferences come from the resource file under each preference's
// dotted key.
//
// One object, made by the application object's start-up once the resource
// file is loaded and the settings database is open, and deleted at
// shutdown; its destruction stores the settings. Besides "app.settings" it
// writes the "pag." keys that the pack-and-go program reads to find the
// user's folders, at construction and at every save.
//
// The file-protection password (31000) holds the password's salted hash
// (RKFileProtection.h sets and checks it), never the password; it reaches
// the store only in the user's protected form (win32/DataProtection.h). A
// clear text stored by an earlier version is read as it is and protected at
// the next save; its first match replaces it by the hash.
//
// Everything here runs on the user-interface thread; the object has no lock.
//
// Error rule: nothing here fails towards its caller: a key the resource file
// lacks gets a "#MISSING (key)" template, values that cannot be read keep
// their defaults, and a save that cannot store is logged (the pack-and-go
// keys are written all the same). No call throws.
#include "base/VXPropertyHandler.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CXTPToolTipContext;

class CAppSettings : public VXPropertyHandler {
 public:
  // The preference ids: stored and asked for by number, never to change.
  enum EPreference : int {
    ePrefSettingsFileName = 1,
    ePrefSkin = 2,
    ePrefUserAlias = 3,
    ePrefVersion = 10,
    ePrefAppScript = 11,
    ePrefDatabaseScript = 12,
    ePrefCheckForUpdate = 15,
    ePrefShowPopups = 16,
    ePrefAutoLoadDB = 20,
    ePrefDiagnosisPrompt = 21,
    ePrefReadOnlyDB = 22,
    ePrefBackupPrompt = 25,
    ePrefUseRecycleBin = 30,
    ePrefUseLoaderOverlay = 40,
    ePrefETVerboseLogging = 50,
    ePrefPreventSleep = 60,
    ePrefHtmlPanelFolder = 80,
    ePrefPresetsFolder = 81,
    ePrefScriptsFolder = 82,
    ePrefMoveCopyStacks = 100,
    ePrefAutoStackCopies = 110,
    ePrefAutoVersionCopies = 120,
    ePrefPreviewShowAnno = 400,
    ePrefPreviewShowMCI = 410,
    ePrefPreviewShowMHTML = 411,
    ePrefUseGrayscaleIcons = 900,
    ePrefMenuSize = 920,
    ePrefToolBarSize = 930,
    ePrefTreeIconSize = 940,
    ePrefIconSize = 944,
    ePrefTabStyle = 950,
    ePrefAutoHideFast = 980,
    ePrefPanelBackgroundDark = 1000,
    ePrefPanelBackgroundDarkSelected = 1001,
    ePrefPanelTextDark = 1010,
    ePrefPanelHighlightDark = 1020,
    ePrefPanelTextDarkDimmed = 1030,
    ePrefPanelTextDarkReadOnly = 1040,
    ePrefPanelBackgroundLight = 1050,
    ePrefPanelTextLight = 1060,
    ePrefPanelHighlightLight = 1070,
    ePrefPanelTextLightDimmed = 1080,
    ePrefPanelTextLightReadOnly = 1090,
    ePrefToolTipBackground = 2000,
    ePrefToolTipText = 2100,
    ePrefToolTipMargins = 2200,
    ePrefInfoPopupBackground = 2300,
    ePrefInfoPopupText = 2310,
    ePrefThumbBackColor = 3000,
    ePrefThumbnailSharpen = 3001,
    ePrefThumbnailVibrance = 3002,
    ePrefThumbnailSettings = 3003,
    ePrefThumbnailApplyICC = 3004,
    ePrefAttrBackground = 3100,
    ePrefAttrBackgroundAlt = 3101,
    ePrefAttrBackgroundSel = 3102,
    ePrefAttrText = 3105,
    ePrefAttrTextAlt = 3106,
    ePrefAttrTextSel = 3107,
    ePrefAttrLink = 3108,
    ePrefAttrLinkSel = 3109,
    ePrefInfoPopupShowTime = 3320,
    ePrefInfoPopupFontSize = 3330,
    ePrefFavoritesCompact = 3500,
    ePrefResolution = 4000,
    ePrefUseImageDpi = 4001,
    ePrefThumbTips = 4050,
    ePrefThumbTipsSize = 4051,
    ePrefRejectsDim = 4100,
    ePrefRejectsUseDel = 4110,
    ePrefAllowObjectModel = 5000,
    ePrefViewerDelMoves = 10000,
    ePrefViewerSSClose = 10010,
    ePrefViewerFullLoad = 10020,
    ePrefViewerTipTransparency = 10030,
    ePrefViewerSingleSel = 10040,
    ePrefViewerSingleSelOpenStack = 10045,
    ePrefViewerOpenCloses = 10050,
    ePrefViewerSelOnClose = 10060,
    ePrefViewerSkipDeleted = 10070,
    ePrefViewerWrap = 10080,
    ePrefViewerSharpenLevel = 10090,
    ePrefViewerSharpenLevel100 = 10091,
    ePrefViewerColorManage = 10100,
    ePrefViewerPreloaderMax = 10111,
    ePrefViewerFaceFontSize = 10200,
    ePrefViewerFaceSource = 10210,
    ePrefCoreThreads = 20000,
    ePrefMetaReadThreads = 20001,
    ePrefSpellingDicFolder = 30000,
    ePrefSpellingUserDic = 30010,
    ePrefSpellingLanguage = 30020,
    ePrefSpellingAuto = 30030,
    ePrefProtectionPassword = 31000,
    ePrefProtectionStyle = 31010,
  };
  // The container that holds every preference.
  static constexpr int kContainer = 0;

  // Registers the templates in their fixed order, sets the defaults, loads
  // the stored values and writes the pack-and-go keys. Needs the
  // application object, its resource manager loaded and the settings
  // store open.
  CAppSettings();
  // Stores the settings (Save) a last time.
  ~CAppSettings() override;
  CAppSettings(const CAppSettings&) = delete;
  CAppSettings& operator=(const CAppSettings&) = delete;

  // Stores the container under "app.settings" (per user and machine) in one
  // transaction, then writes the pack-and-go keys again, also when the
  // transaction could not begin. Not the handler's stream Save.
  void Save();
  // The larger sizes for high-resolution screens, each then the
  // preference's default too; the caller stores them with Save.
  void SetHighResolutionDefaults();
  // A tool-tip context as the preferences say: balloon tips as markup
  // tips without margins, the others in the plain style with the margins
  // of 2200; the delays, width and colours of 2000 and 2100.
  void InitToolTipContext(CXTPToolTipContext* pContext, bool bBalloon);
  // A tool-tip context that looks like an info popup (2300 and 2310).
  void InitInfoPopupToolTip(CXTPToolTipContext* pContext);

  // The numeric value of the selected item; 0 when none is selected.
  int GetSkin() const;
  // The tab appearance of "app.ui.tabstyle": item 1 gives 4, item 2 gives 1, else 0.
  int GetTabAppearance() const;
  CSize GetToolBarIconSize() const;
  CSize GetMenuIconSize() const;
  int GetTreeIconSize() const;
  int GetIconSize() const;

  // The key of the stored container.
  static constexpr const char16_t* kStoreKey = u"app.settings";

  // The running program's colour preference of that id; the fallback while
  // there is no program, no settings or no value.
  static COLORREF ColorOf(int nPreference, COLORREF crFallback);

 private:
  void RegisterTemplates();
  void SetDefaults();
  void Load();
  // The file-protection password between its clear text in memory and the
  // user's protected form in the store.
  void RevealPassword();
  bool ProtectPassword(VXPropertyContainer& container) const;
  void WritePackAndGoKeys();
  // Stores the container inside an open transaction; false when the
  // transaction could not begin or a write failed (logged).
  bool StoreContainers();
  int SelectedData(int id) const;
  // The delays and width every tip shares, and its two colour preferences.
  void SetTipLook(CXTPToolTipContext& context, int backId, int textId) const;
  // The property's value now becomes its template's default.
  void KeepAsDefault(int id);
};
