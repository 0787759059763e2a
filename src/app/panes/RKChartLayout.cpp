// CRKChartWnd::CChartLayout: the chart layout's templates, defaults and the
// built-in layouts (see RKChartLayout.h).
#include "src/app/panes/RKChartLayout.h"

#include <algorithm>

#include "base/VXProperty.h"
#include "src/app/resmanager/RKResManager.h"

namespace {

// Describes a chart layout as a set of typed properties and builds the built-in layouts from
// tables. The constructor registers a template for each property and then sets the defaults; the
// getters read the values back with a fallback for what is missing or unset. CreateDefaultLayouts
// runs each table row through one scratch layout, copies the result into the list, resets the
// scratch and finally sorts by title. The tables and the code are tied together by the property
// ids, and a choice is selected by its data number, not by its text.
typedef CRKChartWnd::CChartLayout ChartLayout;
typedef VXPropertySchema ChartLayoutSchema;

// One row of the property table. The key goes to the resource manager along with the template, and
// stands in the placeholder text when there is no resource manager.
struct SChartLayoutTemplate {
  int id;
  const char16_t* key;
  ChartLayoutSchema::EType type;
  DWORD flags;
  DWORD options;
};

constexpr ChartLayoutSchema::EType kChartLayoutChoice = ChartLayoutSchema::TypeStringChoice;
constexpr ChartLayoutSchema::EType kChartLayoutString = ChartLayoutSchema::TypeString;
constexpr ChartLayoutSchema::EType kChartLayoutFont = ChartLayoutSchema::TypeFont;
constexpr ChartLayoutSchema::EType kChartLayoutInt = ChartLayoutSchema::TypeInteger;
// The property grid gives the tag a browse button.
constexpr DWORD kChartLayoutBrowse = 0x8000;

// In the order they are registered.
constexpr SChartLayoutTemplate kChartLayoutTemplates[] = {
    {ChartLayout::ePropDefaultCharts, u"charts.defaultcharts", kChartLayoutChoice, ChartLayoutSchema::FlagInternal, 0},
    {ChartLayout::ePropTitle, u"charts.title", kChartLayoutString, 0, 0},
    {ChartLayout::ePropDataSource, u"charts.datasource", kChartLayoutChoice, 0, 0},
    {ChartLayout::ePropTag, u"charts.tag", kChartLayoutString, 0, kChartLayoutBrowse},
    {ChartLayout::ePropSortMode, u"charts.sortmode", kChartLayoutChoice, 0, 0},
    {ChartLayout::ePropCutOff, u"charts.cutoff", kChartLayoutInt, 0, 0},
    {ChartLayout::ePropSubstring, u"charts.substr", kChartLayoutString, 0, 0},
    {ChartLayout::ePropNormalize, u"charts.norm", kChartLayoutChoice, 0, 0},
    {ChartLayout::ePropShowOther, u"charts.showother", ChartLayoutSchema::TypeBool, 0,
     ChartLayoutSchema::OptionBoolYesNo},
    {ChartLayout::ePropOtherName, u"charts.othername", kChartLayoutString, 0, 0},
    {ChartLayout::ePropNumberFormat, u"charts.numberformat", kChartLayoutChoice, 0, 0},
    {ChartLayout::ePropStyle, u"charts.style", kChartLayoutChoice, 0, 0},
    {ChartLayout::ePropColors, u"charts.colors", kChartLayoutChoice, 0, 0},
    {ChartLayout::ePropLegendPos, u"charts.legendpos", kChartLayoutChoice, 0, 0},
    {ChartLayout::ePropLegendStyle, u"charts.legend.style", kChartLayoutChoice, 0, 0},
    {ChartLayout::ePropLegendFont, u"charts.legend.font", kChartLayoutFont, 0, 0},
    {ChartLayout::ePropLegendColumns, u"charts.legend.columns", kChartLayoutInt, 0, 0},
    {ChartLayout::ePropLabelStyle, u"charts.label.style", kChartLayoutChoice, 0, 0},
    {ChartLayout::ePropLabelFont, u"charts.label.font", kChartLayoutFont, 0, 0},
    {ChartLayout::ePropHeadlineFont, u"charts.headline.font", kChartLayoutFont, 0, 0},
};

// The choice properties that SetDefaults puts on their default choice. ePropDefaultCharts is left
// out: in this code it serves as a list to look charts up in, not as a setting.
constexpr int kChartLayoutChoiceIds[] = {
    ChartLayout::ePropDataSource, ChartLayout::ePropSortMode,   ChartLayout::ePropNormalize,
    ChartLayout::ePropNumberFormat, ChartLayout::ePropStyle,    ChartLayout::ePropColors,
    ChartLayout::ePropLegendPos,  ChartLayout::ePropLegendStyle, ChartLayout::ePropLabelStyle,
};

// The font properties with their default point of difference, the size; the face is the same for
// all three and is set in SetDefaults.
constexpr struct {
  int id;
  LONG size;
} kChartLayoutFonts[] = {
    {ChartLayout::ePropLegendFont, 8}, {ChartLayout::ePropLabelFont, 8}, {ChartLayout::ePropHeadlineFont, 18}};

// One built-in chart: -1 keeps a property at its default.
struct SChartLayoutDefault {
  // The rows below fill these fields by position, so a field added or moved here shifts their
  // values. The row for chart 30 reads: data source kept, style 310, sort mode 50, cut-off 20,
  // label style 30, normalize 3, the next four kept, colors 100. The chart number is matched
  // against the choice data of ePropDefaultCharts.
  DWORD chart;
  int dataSource;
  int style;
  int sortMode;
  // From here on the fields have initializers, so a row may stop early: {20, -1, 210, -1} sets
  // nothing but the style.
  int cutOff = -1;
  int labelStyle = -1;
  int normalize = -1;
  int numberFormat = -1;
  int showOther = -1;
  int legendPos = -1;
  int legendStyle = -1;
  int colors = -1;
  bool emptyTag = false;
};

// The order here is not the order of the finished list, which SortLayouts arranges by title; it
// only decides between equal titles.
const SChartLayoutDefault kChartLayoutDefaults[] = {
    {10, -1, 110, 30},
    {20, -1, 210, -1},
    {30, -1, 310, 50, 20, 30, 3, -1, -1, -1, -1, 100},
    {100, -1, 110, 30},
    {300, -1, 210, -1},
    {400, -1, 210, -1},
    {500, -1, 210, 60},
    {600, -1, 210, 60},
    {700, -1, 210, 60},
    {1000, -1, 310, 50, 10, 30, 3, 30, 1},
    {1100, -1, 310, 50, 10, 10, 3, 30, 1, 20, 20, 210},
    {2010, ChartLayout::eSourceMonth, 210, 50, -1, -1, -1, -1, 1, -1, -1, -1, true},
    {2020, ChartLayout::eSourceYear, 210, 50, -1, -1, -1, -1, 1, -1, -1, -1, true},
    {3000, ChartLayout::eSourceFolders, 210, 50, -1, -1, -1, -1, -1, -1, -1, -1, true},
};

// The template's default choice, else its first; else nothing is selected.
void ChartLayoutSelectDefaultChoice(VXProperty& property) {
  const ChartLayoutSchema& schema = *property.Template();
  ChartLayoutSchema::SStringChoiceItem choice;
  if (schema.GetDefaultStringChoice(choice))
    property.SetStringChoice(choice);
  else if (!schema.Properties().Choices.empty())
    property.SetStringChoice(schema.Properties().Choices.front());
}

CString ChartLayoutResourceText(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

void ChartLayoutSetChoice(ChartLayout& layout, int id, int data) {
  // Tested before the cast, which would turn -1 into the valid-looking choice number 0xFFFFFFFF.
  if (data < 0) return;
  if (VXProperty* property = layout.VXPGetProperty(id)) property->SetStringChoiceFromData(static_cast<DWORD>(data));
}

void ChartLayoutSetInt(ChartLayout& layout, int id, int value) {
  if (value < 0) return;
  if (VXProperty* property = layout.VXPGetProperty(id)) {
    // The table keeps switches and numbers alike as int; the template's type decides. A showOther
    // of 1 becomes true, a cutOff of 20 stays the number 20.
    if (property->Template()->Properties().Type == ChartLayoutSchema::TypeBool)
      property->SetBool(value != 0);
    else
      property->SetInt(value);
  }
}

// A chart the list lacks leaves title and tag as they were.
void ChartLayoutApplyDefault(ChartLayout& layout, const SChartLayoutDefault& entry) {
  const VXProperty* list = layout.VXPGetProperty(ChartLayout::ePropDefaultCharts);
  ChartLayoutSchema::SStringChoiceItem chart;
  if (list && list->Template()->GetStringChoice(entry.chart, chart)) {
    layout.VXPGetProperty(ChartLayout::ePropTitle)->SetString(chart.Text);
    layout.VXPGetProperty(ChartLayout::ePropTag)->SetString(chart.ExtraText);
  }
  // Has to follow the block above, which would otherwise put the chart's own tag back.
  if (entry.emptyTag) layout.VXPGetProperty(ChartLayout::ePropTag)->SetString(CString());
  ChartLayoutSetChoice(layout, ChartLayout::ePropDataSource, entry.dataSource);
  ChartLayoutSetChoice(layout, ChartLayout::ePropStyle, entry.style);
  ChartLayoutSetChoice(layout, ChartLayout::ePropSortMode, entry.sortMode);
  ChartLayoutSetChoice(layout, ChartLayout::ePropLabelStyle, entry.labelStyle);
  ChartLayoutSetChoice(layout, ChartLayout::ePropNormalize, entry.normalize);
  ChartLayoutSetChoice(layout, ChartLayout::ePropNumberFormat, entry.numberFormat);
  ChartLayoutSetChoice(layout, ChartLayout::ePropLegendPos, entry.legendPos);
  ChartLayoutSetChoice(layout, ChartLayout::ePropLegendStyle, entry.legendStyle);
  ChartLayoutSetChoice(layout, ChartLayout::ePropColors, entry.colors);
  ChartLayoutSetInt(layout, ChartLayout::ePropCutOff, entry.cutOff);
  ChartLayoutSetInt(layout, ChartLayout::ePropShowOther, entry.showOther);
}

}  // namespace

// The templates come first: SetDefaults looks each property up by id and passes over those it does
// not find.
CRKChartWnd::CChartLayout::CChartLayout() {
  RegisterTemplates();
  SetDefaults();
}

void CRKChartWnd::CChartLayout::RegisterTemplates() {
  CRKResManager* resources = CRKResManager::Instance();
  for (const SChartLayoutTemplate& entry : kChartLayoutTemplates) {
    if (resources) {
      resources->AddObjectPropertiesTemplate(this, entry.type, entry.id, entry.key, entry.flags, entry.options, 0);
      continue;
    }
    // Without resources the properties still exist and can be used, with a visible placeholder as
    // their text, such as "#MISSING (charts.title)".
    CString missing;
    missing.Format(u"#MISSING (%s)", entry.key);
    AddTemplate(entry.type, entry.id, 0, missing, entry.flags, entry.options, missing, missing);
  }
}

void CRKChartWnd::CChartLayout::SetDefaults() {
  // The property grid offers "default" as the value set here.
  const auto set = [this](int id, auto&& apply) {
    // An id without a property is skipped, and its default with it.
    if (VXProperty* property = VXPGetProperty(id)) {
      apply(*property);
      // Taken after apply has run, so the template's default is the value just set, null included.
      property->Template()->SetDefault(property->Data());
    }
  };
  for (int id : kChartLayoutChoiceIds) set(id, ChartLayoutSelectDefaultChoice);
  set(ePropCutOff, [](VXProperty& p) { p.SetInt(kDefaultCutOff); });
  set(ePropSubstring, [](VXProperty& p) { p.SetNull(true); });
  set(ePropShowOther, [](VXProperty& p) { p.SetBool(false); });
  set(ePropOtherName, [](VXProperty& p) { p.SetString(ChartLayoutResourceText(kOtherNameID)); });
  set(ePropLegendColumns, [](VXProperty& p) {
    // Zero is both the lower limit and the default.
    p.Template()->SetMinMaxInt(0, kMaxLegendColumns);
    p.SetInt(0);
  });
  for (const auto& font : kChartLayoutFonts) {
    set(font.id, [&font](VXProperty& p) {
      ChartLayoutSchema::SFontDef definition;
      definition.FaceName = u"Tahoma";
      definition.Size = font.size;
      p.SetFont(definition);
    });
  }
}

// The fallback covers a missing property as well as one with no choice selected.
DWORD CRKChartWnd::CChartLayout::GetSelectedStringChoice(int id, DWORD fallback) const {
  const VXProperty* property = VXPGetProperty(id);
  ChartLayoutSchema::SStringChoiceItem choice;
  return property && property->GetSelectedStringChoice(choice) ? choice.Data : fallback;
}

// A null property reads as empty text, as ePropSubstring does after SetDefaults.
CString CRKChartWnd::CChartLayout::GetString(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  return property && !property->IsNull() ? property->GetString() : CString();
}

// Only a missing or null value gives the fallback; a stored 0 is returned as 0.
__int64 CRKChartWnd::CChartLayout::GetInt(int id, __int64 fallback) const {
  const VXProperty* property = VXPGetProperty(id);
  return property && !property->IsNull() ? property->GetInt() : fallback;
}

bool CRKChartWnd::CChartLayout::GetBool(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  return property && !property->IsNull() && property->GetBool();
}

// A name that was cleared falls back to the resource text, so the result is empty only when that
// text is empty too.
CString CRKChartWnd::CChartLayout::OtherName() const {
  const CString name = GetString(ePropOtherName);
  return name.IsEmpty() ? ChartLayoutResourceText(kOtherNameID) : name;
}

void CRKChartWnd::CreateDefaultLayouts(std::vector<CChartLayout>& layouts) {
  layouts.clear();
  CChartLayout scratch;
  for (const SChartLayoutDefault& entry : kChartLayoutDefaults) {
    ChartLayoutApplyDefault(scratch, entry);
    layouts.push_back(scratch);
    // Without this reset, values would leak into later rows: chart 30 sets cut-off 20 and colors
    // 100, and chart 100, which names neither, would inherit both.
    scratch.SetDefaults();
  }
  SortLayouts(layouts);
}

void CRKChartWnd::SortLayouts(std::vector<CChartLayout>& layouts) {
  // Stable, so layouts with equal titles keep their relative order. The comparison must stay a
  // strict "less than": with "<= 0" equal titles would each come before the other, which the sort
  // does not allow.
  std::stable_sort(layouts.begin(), layouts.end(), [](const CChartLayout& a, const CChartLayout& b) {
    return a.GetString(CChartLayout::ePropTitle).Collate(b.GetString(CChartLayout::ePropTitle).GetString()) < 0;
  });
}
