// VXFileWndItem: the cell texts of the active layout, one by content code
// (see VXFileWndItem.h); the icon states and markup are in VXFileWndItem.cpp.
#include <optional>

#include "base/ShownNames.h"
#include "base/TZLLogfile.h"
#include "base/VXGUID.h"
#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "base/VXXML.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKFileHistory.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKVarParser.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndConfig.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/settings/RKVarContext.h"
#include "ui/AfxWin.h"
#include "win32/Nls.h"
#include "win32/Paths.h"

namespace {

constexpr UINT kItemTextsOk = 10001;
constexpr LCID kItemTextsLocale = 1024;
// The union bits that ask for the file's folder and for its metadata.
constexpr int kItemTextsFolderBit = 0x800, kItemTextsFolderAlso = 0x400, kItemTextsMetadataBits = 0x1800A;
constexpr int kItemTextsResolution = 4000, kItemTextsUseImageDpi = 4001;  // "app.ui.resolution", "app.ui.useimagedpi"
constexpr int kItemTextsFillSetting = 200, kItemTextsFillLabel = 4;        // "filewnd.panel.fill": label colour
constexpr int kItemTextsMarkupLogLevel = 9;
constexpr const char16_t* kItemTextsSource = u"VXFileWndItemTexts";

enum EItemTextsCode : int {
  eCodeNone = 0,
  eCodeScore = 40,
  eCodeNumber = 1033,
  eCodeName = 1034,
  eCodePath = 1035,
  eCodeBaseName = 1054,
  eCodeExtension = 1074,
  eCodeIdHex = 1114,
  eCodeId = 1134,
  eCodeGuid = 1144,
  eCodeSize = 1164,
  eCodeDimensions = 1184,
  eCodeInches = 1185,
  eCodeCentimetres = 1186,
  eCodeMegapixels = 1224,
  eCodeDateTime = 1244,
  eCodeDate = 1264,
  eCodeTime = 1284,
  eCodeModified = 1304,
  eCodeAdded = 1324,
  eCodeUpdated = 1344,
  eCodeRelDateTime = 1364,
  eCodeRelDate = 1384,
  eCodeFolderPath = 2058,
  eCodeFolderName = 2078,
  eCodeFolderFriendly = 2098,
  eCodeMedium = 2118,
  eCodeMediumSerial = 2138,
};

// The codes whose text holds a file's or a folder's names.
bool ItemTextsNamesCode(int code) {
  switch (code) {
    case eCodeName:
    case eCodePath:
    case eCodeBaseName:
    case eCodeExtension:
    case eCodeFolderPath:
    case eCodeFolderName:
    case eCodeFolderFriendly: return true;
    default: return false;
  }
}

CString ItemTextsResource(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString(id);
}

CString ItemTextsDate(const COleDateTime& when) { return VXNLSLocale::Date(when, DATE_SHORTDATE, nullptr, kItemTextsLocale); }
CString ItemTextsTime(const COleDateTime& when, DWORD flags = 0) {
  return VXNLSLocale::Time(when, flags, nullptr, kItemTextsLocale);
}
CString ItemTextsDateTime(const COleDateTime& when) { return ItemTextsDate(when) + u" " + ItemTextsTime(when); }

// Today and yesterday by name, any other day by its date (and time).
CString ItemTextsRelative(const COleDateTime& when, bool withTime) {
  const CString time = ItemTextsTime(when, TIME_NOSECONDS);
  CString text;
  switch (VXNLS::GetRelDate(when)) {
    case VXNLS::RelToday:
      text = ItemTextsResource(withTime ? u"VXR_DATETIME_NAME_TODAY_AT" : u"VXR_DATETIME_NAME_TODAY");
      break;
    case VXNLS::RelYesterday:
      text = ItemTextsResource(withTime ? u"VXR_DATETIME_NAME_YESTERDAY_AT" : u"VXR_DATETIME_NAME_YESTERDAY");
      break;
    default:
      return withTime ? ItemTextsDate(when) + u" " + time : ItemTextsDate(when);
  }
  if (withTime) text.Replace(u"{0}", time);
  return text;
}

const VXProperty* ItemTextsAppSetting(int id) {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app && app->GetAppSettings() ? app->GetAppSettings()->VXPGetProperty(id) : nullptr;
}

// A crop side: without decimals when both sides are whole.
CString ItemTextsCropNumber(const VXNLSLocale& locale, double value, bool whole) {
  return whole ? locale.Number(static_cast<int>(value), kItemTextsLocale) : locale.Number(value, kItemTextsLocale);
}

CString ItemTextsCrop(const VXMetabase::CTagValues& values) {
  VXMetabase::CTagValues::SCropData crop;
  if (!values.GetCropData(crop) || !crop.hasCrop) return CString();
  const VXNLSLocale& locale = VXNLS::Instance().Formatter();
  const bool whole = crop.width == static_cast<int>(crop.width) && crop.height == static_cast<int>(crop.height);
  const bool pixels = crop.unit == 0 || crop.unit == 3;
  const CString w = ItemTextsCropNumber(locale, crop.width, pixels || whole);
  const CString h = ItemTextsCropNumber(locale, crop.height, pixels || whole);
  static const char16_t* const units[] = {u"VXR_IDSCORE_UNITS_PIXEL", u"VXR_IDSCORE_UNITS_INCHES",
                                          u"VXR_IDSCORE_UNITS_CENTIMETER"};
  CString text;
  if (crop.unit >= 0 && crop.unit <= 2)
    text.Format(u"%s x %s %s", w.GetString(), h.GetString(), ItemTextsResource(units[crop.unit]).GetString());
  else if (crop.unit == 3)
    text.Format(u"%s x %s", w.GetString(), h.GetString());
  else
    text = ItemTextsResource(u"VXR_IDSCORE_BOOLYES");
  if (crop.angle != 0) text += CString(u", ") + locale.Number(crop.angle, kItemTextsLocale) + u"\u00B0";
  return text;
}

}  // namespace

// What the cells of one item read, loaded once for all its cells.
struct VXFileWndItem::STextSources {
  CRKEngine5* engine = nullptr;
  CRKCatFile5 record;
  CRKURI location;
  std::optional<CRKFolder5> folder;
  std::optional<VXMetabase::CTagValues> values;
  const VXNLSLocale& locale = VXNLS::Instance().Formatter();
  // The file's date, converted once for all its cells.
  std::optional<COleDateTime> date;
  const COleDateTime& Date() {
    if (!date) date = record.GetEffectiveDate();
    return *date;
  }
};

bool VXFileWndItem::LoadCellTexts() {
  m_cellTexts.clear();
  const VXFileWndLayout* layout = ActiveLayout();
  STextSources sources;
  sources.engine = Engine();
  if (!layout || !sources.engine) return false;
  CRKEngine5& engine = *sources.engine;
  int codes = 0;
  for (const VXFileWndCell& cell : layout->cells) codes |= cell.nContent;
  if (engine.GetFile(m_nFileID, &sources.record) != kItemTextsOk) return false;
  if (engine.GetFileURI(m_nFileID, sources.location) != kItemTextsOk) return false;
  m_bPendingMetadata = sources.record.GetPendingMetadata();
  m_bProtected = engine.CollectionManager().GetFileProtection(m_nFileID);
  if (codes & kItemTextsFolderBit) {
    CRKFolder5 folder;
    if (engine.GetFolder(sources.record.Properties().FolderId, &folder) != kItemTextsOk) return false;
    sources.folder = folder;
  }
  if (layout->bColorBar) engine.GetGroupColors(m_nFileID, m_colors, true, false);
  if (!LoadLabelAndRating(*layout, codes, sources)) return false;
  // The icon states are read again with the texts; the relation state only
  // when it went stale: the paint's page read has just given it.
  m_bStale = true;
  m_cellTexts.reserve(layout->cells.size());
  for (const VXFileWndCell& cell : layout->cells) m_cellTexts.push_back(CellText(cell, sources));
  return true;
}

// The metadata only when a code asks for it; else rating and label alone,
// as the rating bar and the label fill need them.
bool VXFileWndItem::LoadLabelAndRating(const VXFileWndLayout& layout, int codes, STextSources& sources) {
  m_nStateFlags &= ~eFlagLabelFillsRating;
  m_strLabel.Empty();
  m_dRating = 0.0;
  VXMetabase& store = sources.engine->Metabase();
  if (codes & kItemTextsFolderBit) codes |= kItemTextsFolderAlso;
  if (codes & kItemTextsMetadataBits) {
    sources.values.emplace(&store);
    if (!store.GetFileValues(m_nFileID, *sources.values, store.LangID(), nullptr, false)) return false;
    sources.values->GetRating(m_dRating);
    sources.values->GetLabel(m_strLabel);
  } else if (layout.nRatingDisplay != VXFileWndLayout::eRatingNone) {
    store.GetRating(m_nFileID, m_dRating);
    store.GetLabel(m_nFileID, m_strLabel);
  } else if (layout.nStyle == kItemTextsFillLabel ||
             (m_pWnd && m_pWnd->GetSettings().GetInt(kItemTextsFillSetting, 0) == kItemTextsFillLabel)) {
    store.GetLabel(m_nFileID, m_strLabel);
  }
  if (m_strLabel.IsEmpty()) return true;
  for (const CRKEngine5::SLabelDef& label : sources.engine->XMPGetLabelDefs())
    if (label.Name == m_strLabel) {
      m_clrLabel = label.Color;
      if (label.Flags & 0x1) m_nStateFlags |= eFlagLabelFillsRating;
      break;
    }
  return true;
}

// A name or path cell shows its names' real characters; what the item
// keeps and compares stays in the catalogue's form.
CString VXFileWndItem::CellText(const VXFileWndCell& cell, STextSources& sources) {
  if (cell.nContent == eCodeNone) return CString();
  if (cell.nContent == VXFileWndCell::kContentMarkup) return MarkupCellText(cell);
  CString text = PlainCellText(cell, sources);
  if (ItemTextsNamesCode(cell.nContent) && plat::HasNameEscapes(text.view()))
    text = CString(rklib::ShownNames(text.view()));
  return VXXML::EscapeString(text);
}

// The layout's markup stays markup; the values of its variables are
// escaped by the parser as they go in.
CString VXFileWndItem::MarkupCellText(const VXFileWndCell& cell) {
  CRKVarContext* context = m_pWnd ? m_pWnd->GetVarContext() : nullptr;
  CString out;
  if (context && context->m_parser) {
    if (context->GetCurrentFile() != m_nFileID) context->SetFile(m_nFileID, true);
    if (context->m_parser->Parse(cell.strExtra3, out, true, true, false)) return out;
  }
  CTZLLogfile* log = COrvidaApp::CurrentLog();
  if (log && log->GetLogLevel() > kItemTextsMarkupLogLevel) {
    CString text;
    text.Format(u"Invalid markup in cell %d '%s' '%s'.", cell.nSlot, cell.strText.GetString(),
                cell.strCaption.GetString());
    log->AddWarning(text.GetString(), kItemTextsMarkupLogLevel, __LINE__, kItemTextsSource);
  }
  return CString();
}

CString VXFileWndItem::PlainCellText(const VXFileWndCell& cell, STextSources& sources) {
  const CRKCatFile5::SData& p = sources.record.Properties();
  const VXNLSLocale& locale = sources.locale;
  CString text;
  switch (cell.nContent) {
    case eCodeScore:
      text.Format(u"%s %%", locale.Number(m_dScore, kItemTextsLocale).GetString());
      return text;
    case eCodeNumber: return locale.Number(m_nItemId, kItemTextsLocale);
    case eCodeName: return p.Name;
    case eCodePath: return ShownPath(sources.location.WindowsPath());
    case eCodeBaseName: return CString(sources.location.NamePart().c_str());
    case eCodeExtension: {
      CString extension(sources.location.ExtPart().c_str());
      extension.MakeUpper();
      return extension;
    }
    case eCodeIdHex: text.Format(u"%X", m_nFileID); return text;
    case eCodeId: text.Format(u"%u", m_nFileID); return text;
    case eCodeGuid: return VXGUID::GUIDToString(p.Ltid, false, false);
    case eCodeSize: return locale.FileSize(static_cast<__int64>(p.Size));
    case eCodeDimensions:
      text.Format(u"%s x %s", locale.Number(p.Width, kItemTextsLocale).GetString(),
                  locale.Number(p.Height, kItemTextsLocale).GetString());
      return text;
    case eCodeInches:
    case eCodeCentimetres: return PrintSizeText(cell.nContent == eCodeCentimetres, sources);
    case eCodeMegapixels:
      text.Format(u"%s MP", locale.Number(static_cast<unsigned __int64>(p.Width) * p.Height / 1000000,
                                          kItemTextsLocale).GetString());
      return text;
    default: return DateOrPlaceText(cell, sources);
  }
}

CString VXFileWndItem::PrintSizeText(bool centimetres, STextSources& sources) {
  const CRKCatFile5::SData& p = sources.record.Properties();
  const VXProperty* resolution = ItemTextsAppSetting(kItemTextsResolution);
  const VXProperty* useImage = ItemTextsAppSetting(kItemTextsUseImageDpi);
  double dpiX = resolution ? static_cast<double>(resolution->GetInt()) : 240.0, dpiY = dpiX;
  double fileX = 0, fileY = 0;
  if (useImage && useImage->GetBool() && sources.values && sources.values->GetResolution(fileX, fileY) && fileX > 0 &&
      fileY > 0)
    dpiX = fileX, dpiY = fileY;
  if (dpiX <= 0 || dpiY <= 0) return CString();
  const double factor = centimetres ? 2.54 : 1.0;
  const CString w = sources.locale.Number(p.Width * factor / dpiX, kItemTextsLocale);
  const CString h = sources.locale.Number(p.Height * factor / dpiY, kItemTextsLocale);
  CString text;
  text.Format(centimetres ? u"%s cm x %s cm" : u"%s\" x %s\"", w.GetString(), h.GetString());
  return text;
}

CString VXFileWndItem::DateOrPlaceText(const VXFileWndCell& cell, STextSources& sources) {
  const CRKCatFile5& record = sources.record;
  const bool dated = cell.nContent >= eCodeDateTime && cell.nContent <= eCodeRelDate;
  const COleDateTime date = dated ? sources.Date() : COleDateTime();
  COleDateTime local;
  switch (cell.nContent) {
    case eCodeDateTime: return ItemTextsDateTime(date);
    case eCodeDate: return ItemTextsDate(date);
    case eCodeTime: return ItemTextsTime(date);
    case eCodeModified: return record.GetLocalFileTime(local) ? ItemTextsDateTime(local) : CString();
    case eCodeAdded:
    case eCodeUpdated: {
      CRKFileHistory* history = sources.engine->FileHistory();
      const bool known = history && (cell.nContent == eCodeAdded ? history->GetFileAdded(m_nFileID, local)
                                                                 : history->GetFileUpdated(m_nFileID, local));
      return known ? ItemTextsDateTime(local) : CString(u"?");
    }
    case eCodeRelDateTime: return ItemTextsRelative(date, true);
    case eCodeRelDate: return ItemTextsRelative(date, false);
    case eCodeFolderPath: return sources.folder ? ShownPath(sources.folder->URI().WindowsPath()) : CString();
    case eCodeFolderName: return sources.folder ? CString(sources.folder->URI().LastName().c_str()) : CString();
    case eCodeFolderFriendly: return sources.folder ? ShownName(sources.folder->FriendlyName()) : CString();
    case eCodeMedium: return sources.folder ? sources.folder->MediaID() : CString();
    case eCodeMediumSerial: return sources.folder ? sources.folder->MediaSerialWindows() : CString();
    case kContentCrop: return sources.values ? ItemTextsCrop(*sources.values) : CString();
    default: return cell.nContent >= kContentTagsFirst ? TagText(cell, sources) : CString();
  }
}

// The tag's values joined by the store's separator and a space.
CString VXFileWndItem::TagText(const VXFileWndCell& cell, STextSources& sources) {
  if (!cell.nTagId || !sources.values) return CString();
  std::vector<VXMetabase::STagValue> values;
  if (!sources.values->GetValue(cell.nTagId, values)) return CString();
  const CString separator = sources.engine->Metabase().SepChar() + u" ";
  CString text;
  for (const VXMetabase::STagValue& value : values) {
    if (!text.IsEmpty()) text += separator;
    text += value.value.Value();
  }
  return text;
}
