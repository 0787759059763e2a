// VXPropertyXTPGridItem: a grid row's set-up by type, the parsing of edited
// text, the button actions and the row's own drawing (see
// VXPropertyXTPGridItem.h); the grid itself is in VXPropertyXTPGrid.cpp.
#include "src/app/preferences/VXPropertyXTPGridItem.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "base/VXFileSystem.h"
#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "base/VXPropertyContainer.h"
#include "base/VXPropertySchema.h"
#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/preferences/VXPropertyXTPGrid.h"
#include "src/app/preferences/VXPropertyXTPGridItemCheckListDlg.h"
#include "ui/AfxDlgs.h"
#include "ui/CommonCtrls.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPBrowseDialog.h"
#include "win32/MulDiv.h"
#include "win32/ScopeExit.h"

#ifndef DT_EDITCONTROL
// Stands in where the platform header lacks the flag; UpdateHeight passes it to DrawTextW so that
// a wrapped value is measured with the line breaks of a multi-line edit control.
#define DT_EDITCONTROL 0x00002000
#endif

namespace {

using GridItemSchema = VXPropertySchema;

// Added to the cell height of an image row: the default cell of 32 pixels gives a row of 34.
constexpr int kGridItemImageRowPadding = 2;
// Distance from a colour row's swatch to the rectangle GetValueRect reports.
constexpr int kGridItemSwatchGap = 6;
// Distance from the swatch to the drawn text, and the left inset of a link's text.
constexpr int kGridItemSwatchTextGap = 2;
constexpr LONG kGridItemSwatchShade = 32;
// Taken off every side of the value rectangle before measuring, so the text wraps at a width 4
// pixels smaller.
constexpr int kGridItemMeasureInset = 2;
// Gives back the 2 pixels above and the 2 below that the measuring inset took away.
constexpr int kGridItemHeightPadding = 4;
constexpr int kGridItemBarInset = 2;
constexpr int kGridItemBarShadeHeight = 4;
constexpr int kGridItemBarEdgeWidth = 2;
// Passed to the toolkit's colour dialog as it stands.
constexpr DWORD kGridItemColourDialogStyle = 0x100;

// The typed numbers are parsed, and the parts' numbers written, through this one formatter, so
// both follow the same locale settings.
const VXNLSLocale& GridItemLocale() { return VXNLS::Instance().Formatter(); }

// These types keep their parts in Value.Floats; the other part types keep them in Value.Ints.
// Reading the wrong member would show the raw bits of the other kind.
bool GridItemIsRealComponents(int type) {
  return type == GridItemSchema::TypePointReal || type == GridItemSchema::TypeRectReal ||
         type == GridItemSchema::TypeSizeReal;
}

// Which of the four numbers of element 0 a part row shows.
int GridItemComponentIndex(int kind) {
  // The tests rely on the kinds being numbered points first, then rectangle, then size, each run
  // without gaps: the kind two after eKindRectLeft gives index 2. Only part kinds may be passed;
  // another kind would give an index that means nothing.
  if (kind <= VXPropertyXTPGridItem::eKindPointY) return kind - VXPropertyXTPGridItem::eKindPointX;
  if (kind <= VXPropertyXTPGridItem::eKindRectBottom) return kind - VXPropertyXTPGridItem::eKindRectLeft;
  return kind - VXPropertyXTPGridItem::eKindSizeWidth;
}

// A number is kept within the schema's limits whenever it has a value: an
// optional schema only allows no value at all.
template <class T>
T GridItemClamp(T value, const GridItemSchema& schema, T minimum, T maximum) {
  // A limit counts only when the schema says it has one. With limits 0 and 100, 150 becomes 100
  // and -5 becomes 0. The minimum is applied last, so it wins if the two limits contradict each
  // other.
  if (schema.HasMaximum() && value > maximum) value = maximum;
  if (schema.HasMinimum() && value < minimum) value = minimum;
  return value;
}

// An integer, or a byte count with its unit for the byte-size rows.
std::optional<__int64> GridItemParseInteger(const CString& text, DWORD options) {
  // The result is judged by this code and not by the number, because 0 is a valid value too.
  LONG error = S_OK;
  if (options & (GridItemSchema::OptionFileSize | GridItemSchema::OptionFileSizeWhole)) {
    const ULONGLONG bytes = GridItemLocale().ParseFileSize(text, LOCALE_USER_DEFAULT, &error);
    if (FAILED(error)) return std::nullopt;
    // The byte count is unsigned: a count above LLONG_MAX would turn negative in the cast, so it
    // stops at LLONG_MAX.
    return static_cast<__int64>(std::min<ULONGLONG>(bytes, static_cast<ULONGLONG>(LLONG_MAX)));
  }
  const __int64 value = GridItemLocale().ParseInt64(text, LOCALE_USER_DEFAULT, &error);
  if (FAILED(error)) return std::nullopt;
  return value;
}

// Answers no value for text that is not a number, so that callers can tell it from a typed 0.
std::optional<double> GridItemParseReal(const CString& text) {
  LONG error = S_OK;
  const double value = GridItemLocale().ParseDouble(text, LOCALE_USER_DEFAULT, &error);
  if (FAILED(error)) return std::nullopt;
  return value;
}

// Changes one number of the first element and leaves its neighbours alone. The text is parsed
// before anything is written, so a refused text leaves a null property null.
bool GridItemParseComponent(VXProperty& property, const CString& text, int kind) {
  const GridItemSchema& schema = *property.Template();
  const GridItemSchema::SProperties& p = schema.Properties();
  const size_t index = static_cast<size_t>(GridItemComponentIndex(kind));
  if (GridItemIsRealComponents(p.Type)) {
    const std::optional<double> value = GridItemParseReal(text);
    if (!value) return false;
    if (property.IsNull()) property.SetNull(false);
    // Clamped as a double and narrowed to FLOAT afterwards, so the limits are compared at full
    // precision.
    property.Data().front().Value.Floats[index] = static_cast<FLOAT>(GridItemClamp(*value, schema, p.MinReal, p.MaxReal));
    return true;
  }
  const std::optional<__int64> value = GridItemParseInteger(text, 0);
  if (!value) return false;
  // Two limits in turn: the schema's, in 64 bits, then the range of INT, in which the part is
  // stored. Without a schema maximum, 3000000000 is stored as 2147483647 instead of wrapping to a
  // negative number.
  const __int64 clamped = std::clamp<__int64>(GridItemClamp(*value, schema, p.MinInt, p.MaxInt), INT_MIN, INT_MAX);
  if (property.IsNull()) property.SetNull(false);
  property.Data().front().Value.Ints[index] = static_cast<INT>(clamped);
  return true;
}

// A path typed in its POSIX form ("/...", "~/...") is taken in its Windows
// form; any other text is the property's own (a Windows path, a bare name).
bool GridItemParsePath(VXProperty& property, const CString& text) {
  // The trimmed copy serves the test for a POSIX path and its conversion; any other text goes on
  // to the property with its blanks as typed.
  CString trimmed(text);
  trimmed.Trim();
  if (!trimmed.IsEmpty() && (trimmed[0] == u'/' || trimmed[0] == u'~')) {
    const std::optional<CString> windows = TypedPath(trimmed);
    // A POSIX path without a Windows form is refused here, before the property is touched.
    if (!windows) return false;
    return property.ParseString(windows->GetString(), &property.Data().front(), 0);
  }
  return property.ParseString(text.GetString(), &property.Data().front(), 0);
}

// The entry of the row's drop-down whose text is the text.
const CXTPPropertyGridItemConstraint* GridItemEntryOf(CXTPPropertyGridItemConstraints* entries, const CString& text) {
  // Blanks around the text do not count. Without a list (array elements are parsed without one)
  // the answer is null, which callers take as no such entry.
  CString trimmed(text);
  trimmed.Trim();
  return entries ? entries->GetConstraintAt(entries->FindConstraint(trimmed)) : nullptr;
}

// A single string choice is found by its text among the template's choices
// (the text alone would not carry the choice's data value); free text
// takes the data of an entry of that text.
bool GridItemParseChoice(VXProperty& property, const CString& text, CXTPPropertyGridItemConstraints* entries) {
  const GridItemSchema& schema = *property.Template();
  // Several choices or free text are parsed by the property itself. A matching drop-down entry
  // adds its data value; without one the data is 0.
  if (schema.IsMultiSel() || schema.IsFreeChoice()) {
    const CXTPPropertyGridItemConstraint* entry = GridItemEntryOf(entries, text);
    return property.ParseString(text.GetString(), &property.Data().front(),
                                entry ? static_cast<DWORD>(entry->m_dwData) : 0);
  }
  CString trimmed(text);
  trimmed.Trim();
  // The comparison is case-sensitive and the first choice with the text wins: " Red " finds "Red",
  // "red" does not and is refused.
  for (const GridItemSchema::SStringChoiceItem& choice : schema.Properties().Choices) {
    if (choice.Text != trimmed) continue;
    property.SetStringChoice(choice);
    return true;
  }
  return false;
}

// Text into a property's own row; false refuses it and leaves what was there.
bool GridItemParseValue(VXProperty& property, const CString& text, CXTPPropertyGridItemConstraints* entries,
                        bool bEmptyIsNull) {
  // The parsers below are handed the address of the first element, so a property with an empty
  // value list gets one element first.
  if (property.Data().empty()) property.Data().resize(1);
  const GridItemSchema& schema = *property.Template();
  const GridItemSchema::SProperties& p = schema.Properties();
  // Only a text of no characters counts as empty; one of blanks goes on to the type's parser.
  // Without bEmptyIsNull an empty text goes there too, and the type decides whether it is a value.
  if (text.IsEmpty() && bEmptyIsNull) {
    property.SetNull(true);
    return true;
  }
  switch (p.Type) {
    case GridItemSchema::TypeInteger: {
      // The options tell the parser whether the text may be a byte count with a unit.
      const std::optional<__int64> value = GridItemParseInteger(text, p.Options);
      if (!value) return false;
      // A negative image choice is no image at all.
      const bool noImage = (p.Options & VXPropertyXTPGrid::kOptionThumbnail) && *value < 0;
      // A negative image number is stored unclamped: with a minimum of 0, a typed -1 would
      // otherwise become 0 and pick the first image.
      property.SetInt(noImage ? *value : GridItemClamp(*value, schema, p.MinInt, p.MaxInt));
      return true;
    }
    case GridItemSchema::TypeReal: {
      const std::optional<double> value = GridItemParseReal(text);
      if (!value) return false;
      property.SetReal(GridItemClamp(*value, schema, p.MinReal, p.MaxReal));
      return true;
    }
    case GridItemSchema::TypeBool:
      // The entries carry 1 and 0 as data (SetupBoolEntries), so the text shown in the drop-down
      // decides whatever words the schema uses. Text outside the list is left to the property's
      // own parser.
      if (const CXTPPropertyGridItemConstraint* entry = GridItemEntryOf(entries, text)) {
        property.SetBool(entry->m_dwData != 0);
        return true;
      }
      return property.ParseString(text.GetString(), &property.Data().front(), 0);
    case GridItemSchema::TypeFileName:
    case GridItemSchema::TypePath:
      return GridItemParsePath(property, text);
    case GridItemSchema::TypeStringChoice:
      return GridItemParseChoice(property, text, entries);
    default:
      return property.ParseString(text.GetString(), &property.Data().front(), 0);
  }
}

// The property parses into its first element only, and its setters rebuild
// the value list: an array element is parsed alone and put back.
bool GridItemParseElement(VXProperty& property, const CString& text, int nElement) {
  // A negative index becomes a huge unsigned number here and is refused by the size test, as is an
  // index past the end. Index 2 needs at least three elements.
  const size_t element = static_cast<size_t>(nElement);
  if (property.Data().size() <= element) return false;
  // Works on a copy cut down to the one element, so the other elements survive a setter that
  // rebuilds the list, and a failed parse leaves the property as it was.
  VXProperty alone(property);
  alone.Data().assign(1, property.Data()[element]);
  // An element cannot be null by itself, since null belongs to the whole property; a result
  // without a value is therefore refused.
  if (!GridItemParseValue(alone, text, nullptr, false) || alone.IsNull()) return false;
  property.Data()[element] = alone.Data().front();
  return true;
}

// Null when the running application is of another class; the caller has to test it.
COrvidaApp* GridItemApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CString GridItemEscapeMarkup(const CString& text) {
  CString escaped(text);
  // The ampersand goes first: replaced later, it would also hit the entities just written and turn
  // "&lt;" into "&amp;lt;".
  escaped.Replace(u"&", u"&amp;");
  escaped.Replace(u"<", u"&lt;");
  escaped.Replace(u">", u"&gt;");
  // The line breaks come after the angle brackets, or their own tags would be escaped. The pair
  // goes before the single characters, so that "\r\n" gives one break and not two.
  escaped.Replace(u"\r\n", u"<LineBreak/>");
  escaped.Replace(u"\r", u"<LineBreak/>");
  escaped.Replace(u"\n", u"<LineBreak/>");
  return escaped;
}

// The default captions of the parts, when the schema names none.
const char16_t* const kGridItemPointCaptions[] = {u"x", u"y"};
// Indexed by GridItemComponentIndex, so the order must stay that of the stored numbers: index 3 is
// captioned "height".
const char16_t* const kGridItemRectCaptions[] = {u"x", u"y", u"width", u"height"};
const char16_t* const kGridItemSizeCaptions[] = {u"width", u"height"};

// Draws the lines of a forward-diagonal hatch (top left to bottom right).
void GridItemHatch(CDC& dc, const CRect& rect, COLORREF line, COLORREF back) {
  constexpr int kSpacing = 6;
  // The ground is filled first and the line pixels set over it. A pixel belongs to a line when its
  // column less its row is a multiple of 6: row 0 marks columns 0, 6 and 12, row 1 marks 1, 7 and
  // 13, which makes the lines fall to the right.
  dc.FillSolidRect(&rect, back);
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x)
      if (((x - rect.left) - (y - rect.top) + kSpacing * 1000) % kSpacing == 0) dc.FillSolidRect(x, y, 1, 1, line);
}

}  // namespace

// ---- the slider and the spin button

void VXPropertyXTPGridSlider::SetTickFrequency(int nFrequency) {
  // The number is kept because SetupEditors sets it before the slider has a window;
  // PreSubclassWindow then applies it. A negative number leaves the control's own ticks alone.
  m_nTickFrequency = nFrequency;
  if (m_hWnd && m_nTickFrequency >= 0) SetTicFreq(m_nTickFrequency);
}

// The first moment the control has a window handle, which setting the ticks needs.
void VXPropertyXTPGridSlider::PreSubclassWindow() {
  CXTPPropertyGridInplaceSlider::PreSubclassWindow();
  if (m_nTickFrequency >= 0) SetTicFreq(m_nTickFrequency);
}

void VXPropertyXTPGridSpinButton::PreSubclassWindow() {
  CXTPPropertyGridInplaceSpinButton::PreSubclassWindow();
  // The control takes its steps as UDACCEL entries in ascending order of seconds, so kAccelSteps
  // must hold at least four entries in that order. They can be set only once the window exists.
  UDACCEL steps[4];
  for (size_t i = 0; i < 4; ++i) steps[i] = UDACCEL{kAccelSteps[i].nSeconds, kAccelSteps[i].nIncrement};
  SetAccel(4, steps);
}

// ---- the row

VXPropertyXTPGridItem::VXPropertyXTPGridItem(VXPropertyXTPGrid* pGrid, VXPropertyContainer* pContainer,
                                             VXProperty* pProperty, int nKind, int nElement)
    : CXTPPropertyGridItem(static_cast<UINT>(pProperty && pProperty->Template() ? pProperty->Template()->ID() : 0)),
      m_pOwnerGrid(pGrid),
      m_pContainer(pContainer),
      m_pProperty(pProperty),
      m_nKind(nKind),
      m_nElement(nElement) {}

// Answers -1 for a row without a property or template, so callers need no null test of their own
// before they compare types.
int VXPropertyXTPGridItem::TypeOf() const {
  return m_pProperty && m_pProperty->Template() ? static_cast<int>(m_pProperty->Template()->Properties().Type) : -1;
}

// Without a template no option is set, so every flag test on the result simply fails.
DWORD VXPropertyXTPGridItem::GetTemplateOptions() const {
  return m_pProperty && m_pProperty->Template() ? m_pProperty->Template()->Properties().Options : 0;
}

// Without a validator for the container the answer is no; an optional schema takes empty text
// regardless, as the callers ask for either.
bool VXPropertyXTPGridItem::TakesEmptyAsNoValue() {
  VXPropertyXTPGridValidator* validator = m_pOwnerGrid->GetValidator(m_pContainer);
  return validator && validator->TakesEmptyAsNoValue(this);
}

// The order matters. The old entries go before SetupByType adds new ones, so a second call does
// not double them; SetupTexts then looks for the current value among those entries; SetupEditors
// comes last. A group heading has no value to set up and is only made read-only.
void VXPropertyXTPGridItem::Setup() {
  if (m_nKind == eKindGroup) {
    SetReadOnly(TRUE);
    return;
  }
  if (!m_pProperty || !m_pProperty->Template()) return;
  SetDescription(GetDescriptionMarkup());
  GetConstraints()->RemoveAll();
  m_bWordsLoaded = false;
  const DWORD options = GetTemplateOptions();
  // Set before SetupByType, which adds the expand button to the flags it finds. The types with a
  // drop-down set the same two flags themselves.
  if (options & VXPropertyXTPGrid::kOptionComboButton) SetFlags(xtpGridItemHasEdit | xtpGridItemHasComboButton);
  SetupByType();
  // Added after SetupByType because some types there replace the flags outright, which would drop
  // the button. Parts and array elements do not get it.
  if (m_nKind == eKindProperty && (options & VXPropertyXTPGrid::kOptionButton))
    SetFlags(GetFlags() | xtpGridItemHasExpandButton);
  SetupTexts();
  SetupEditors();
}

void VXPropertyXTPGridItem::SetupByType() {
  const GridItemSchema& schema = *m_pProperty->Template();
  const DWORD options = GetTemplateOptions();
  const int type = TypeOf();
  // Built on the flags present on entry, so a combo button set by Setup stays beside the expand
  // button.
  const UINT expand = GetFlags() | xtpGridItemHasExpandButton;
  switch (type) {
    case GridItemSchema::TypeInteger:
      if (options & VXPropertyXTPGrid::kOptionThumbnail) {
        SetFlags(xtpGridItemHasEdit | xtpGridItemHasComboButton);
        // One cell of the image strip plus its padding; UpdateHeight sets the same height again
        // later.
        if (m_pOwnerGrid) SetHeight(m_pOwnerGrid->GetCellHeight() + kGridItemImageRowPadding);
      }
      break;
    case GridItemSchema::TypeBool:
      SetFlags(xtpGridItemHasEdit | xtpGridItemHasComboButton);
      SetupBoolEntries();
      break;
    // A link is a string with a button, so it goes on to the line count and word wrap of the plain
    // strings.
    case GridItemSchema::TypeStringB:
      SetFlags(expand);
      [[fallthrough]];
    case GridItemSchema::TypeString:
    case GridItemSchema::TypeStringC:
      if (options & VXPropertyXTPGrid::kOptionMultiline) SetMultiLinesCount(static_cast<int>(schema.Properties().Lines));
      EnableWordWrap();
      break;
    // Dates and times get the button but have no case in RunTypeAction: their press goes on to the
    // toolkit's own action. A colour's press opens ChooseColour.
    case GridItemSchema::TypeDate:
    case GridItemSchema::TypeTime:
    case GridItemSchema::TypeColor:
      SetFlags(expand);
      break;
    case GridItemSchema::TypePoint:
    case GridItemSchema::TypePointReal:
      SetupComponents(eKindPointX, 2);
      break;
    case GridItemSchema::TypeRect:
    case GridItemSchema::TypeRectReal:
      SetupComponents(eKindRectLeft, 4);
      break;
    case GridItemSchema::TypeSize:
    case GridItemSchema::TypeSizeReal:
      SetupComponents(eKindSizeWidth, 2);
      break;
    case GridItemSchema::TypeFileName:
    case GridItemSchema::TypePath:
    case GridItemSchema::TypeFont:
      // The dialogs behind this button store a single value, so a schema that takes several gets
      // no expand button here.
      if (!schema.IsMultiSel()) SetFlags(expand);
      EnableWordWrap();
      break;
    case GridItemSchema::TypeStringChoice:
      // Several choices are ticked in the check list behind the button.
      if (schema.IsMultiSel()) {
        SetFlags(expand);
      } else {
        SetFlags(xtpGridItemHasEdit | xtpGridItemHasComboButton);
        SetupChoiceEntries();
      }
      break;
    default:
      break;
  }
}

void VXPropertyXTPGridItem::SetupBoolEntries() {
  // The first option set decides: true/false, then yes/no, then on/off; with none of them the
  // entries are the locale's 0/1 texts. The data, 1 or 0, is what parsing reads back, so the words
  // can change freely.
  const VXNLSLocale& nls = GridItemLocale();
  const DWORD options = GetTemplateOptions();
  for (const bool value : {true, false}) {
    CString text = nls.Bool01(value);
    if (options & GridItemSchema::OptionBoolTrueFalse)
      text = nls.BoolTF(value, true);
    else if (options & GridItemSchema::OptionBoolYesNo)
      text = nls.BoolYN(value, true);
    else if (options & GridItemSchema::OptionBoolOnOff)
      text = nls.BoolOO(value, true);
    GetConstraints()->AddConstraint(text, value ? 1 : 0);
  }
}

// Each entry carries the choice's data beside its text: SetupTexts finds the selected entry by the
// data, parsing finds the choice by the text.
void VXPropertyXTPGridItem::SetupChoiceEntries() {
  for (const GridItemSchema::SStringChoiceItem& choice : m_pProperty->Template()->Properties().Choices)
    GetConstraints()->AddConstraint(choice.Text, choice.Data);
  SetDropDownItemCount(kChoiceDropDownCount);
}

// The parts are rows of their own under the property's row only.
void VXPropertyXTPGridItem::SetupComponents(int nFirstKind, int nCount) {
  // A part is set up through the same code with the same property type, so without the test of the
  // kind it would add parts to itself without end. The test for child rows keeps a second Setup
  // from adding the parts twice.
  if (m_nKind != eKindProperty || HasChilds()) return;
  for (int kind = nFirstKind; kind < nFirstKind + nCount; ++kind) {
    // All parts share the parent's property and differ only in kind: a rectangle gets four,
    // numbered on from eKindRectLeft. The toolkit's row tree takes the new part over, so nothing
    // here deletes it.
    auto* part = new VXPropertyXTPGridItem(m_pOwnerGrid, m_pContainer, m_pProperty, kind);
    AddChildItem(part);
    part->Setup();
  }
}

CString VXPropertyXTPGridItem::ComponentText() const {
  // A null property shows empty parts instead of zeros.
  if (!m_pProperty || m_pProperty->IsNull()) return CString();
  const GridItemSchema::SPropertyData::UValue& value = m_pProperty->Data().front().Value;
  const size_t index = static_cast<size_t>(GridItemComponentIndex(m_nKind));
  // In the locale's own number form: the formatter refuses format flags
  // beside a format of its own, and would show nothing.
  if (GridItemIsRealComponents(TypeOf())) return GridItemLocale().Number(static_cast<double>(value.Floats[index]));
  return GridItemLocale().Number(static_cast<int>(value.Ints[index]));
}

void VXPropertyXTPGridItem::SetupTexts() {
  const GridItemSchema::SProperties& schema = m_pProperty->Template()->Properties();
  CString value;
  if (m_nKind == eKindArrayElement) {
    CString caption;
    // Elements are counted from 0 inside and from 1 on screen: element 0 is "[1]".
    caption.Format(u"[%d]", m_nElement + 1);
    SetCaption(caption);
    value = VXPropertyXTPGrid::ValueText(*m_pProperty, m_nElement);
  } else if (IsComponent()) {
    const int index = GridItemComponentIndex(m_nKind);
    // The schema's own captions are used only when their count fits exactly, 4 for a rectangle and
    // 2 for a point or size. A rectangle with two names gets the default captions for all four
    // parts, so indexing the list stays within it.
    const size_t named = schema.ExtraList.size();
    const bool rect = m_nKind >= eKindRectLeft && m_nKind <= eKindRectBottom;
    const bool size = m_nKind >= eKindSizeWidth;
    if ((rect && named == 4) || (!rect && named == 2))
      SetCaption(schema.ExtraList[static_cast<size_t>(index)]);
    else
      SetCaption(rect ? kGridItemRectCaptions[index] : size ? kGridItemSizeCaptions[index] : kGridItemPointCaptions[index]);
    value = ComponentText();
  } else {
    SetCaption(schema.Name.GetString());
    value = VXPropertyXTPGrid::ValueText(*m_pProperty);
    // A single choice shows the text of the drop-down entry whose data equals the selected
    // choice's; of several with the same data, the first. When none matches, the property's own
    // text stays.
    GridItemSchema::SStringChoiceItem selected;
    if (schema.Type == GridItemSchema::TypeStringChoice && !m_pProperty->Template()->IsMultiSel() &&
        m_pProperty->GetSelectedStringChoice(selected))
      for (int i = 0; i < GetConstraints()->GetCount(); ++i)
        if (GetConstraints()->GetConstraintAt(i)->m_dwData == selected.Data) {
          value = GetConstraints()->GetAt(i);
          break;
        }
  }
  // Assigned directly: SetValue would also rewrite the texts of the part and element rows.
  m_strValue = value;
  // Marks the entry of the shown text as the drop-down's current one, which is why the entries
  // must be in place before the texts.
  GetConstraints()->SetCurrent(GetConstraints()->FindConstraint(value));
}

void VXPropertyXTPGridItem::SetupEditors() {
  const GridItemSchema& schema = *m_pProperty->Template();
  const GridItemSchema::SProperties& p = schema.Properties();
  const DWORD options = p.Options;
  // Copies the answer of the validator, or of the template, into the toolkit's own flag. Later
  // questions go through GetReadOnly, which asks again.
  SetReadOnly(GetReadOnly());
  // Stands before the test of the kind below, so that parts and array elements of a masked
  // property are masked as well.
  if (options & VXPropertyXTPGrid::kOptionPassword) SetPasswordMask(u'*');
  // A font is only chosen in its dialog. Booleans and fixed choices offer
  // their entries in the drop-down and take a typed entry's text too (the
  // owners' pages type them); any other text is refused.
  SetConstraintEdit(p.Type == GridItemSchema::TypeFont ? TRUE : FALSE);
  // A slider or spin button sets the property's one integer, so parts and elements get none.
  if (m_nKind != eKindProperty) return;
  // The schema's limits have 64 bits, the controls take an int: a maximum of 10000000000 becomes
  // 2147483647.
  const int minimum = static_cast<int>(std::clamp<__int64>(p.MinInt, INT_MIN, INT_MAX));
  const int maximum = static_cast<int>(std::clamp<__int64>(p.MaxInt, INT_MIN, INT_MAX));
  // With both options set the slider wins.
  if (options & VXPropertyXTPGrid::kOptionSlider) {
    auto* slider = new VXPropertyXTPGridSlider();
    slider->SetTickFrequency(VXPropertyXTPGridSlider::kRowTickFrequency);
    AddSliderControl(slider)->SetMin(minimum);
    slider->SetMax(maximum);
  } else if (options & VXPropertyXTPGrid::kOptionSpinButton) {
    auto* spin = new VXPropertyXTPGridSpinButton();
    AddSpinButton(spin)->SetMin(minimum);
    spin->SetMax(maximum);
  }
}

CString VXPropertyXTPGridItem::GetDescriptionMarkup() const {
  // The description is escaped before it is put between the tags, since a bare "<" or "&" in it
  // would make the page invalid markup. A row without a template gets an empty text block.
  const CString description =
      m_pProperty && m_pProperty->Template() ? m_pProperty->Template()->Properties().Description : CString();
  return u"<Page xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "
         u"xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml'>"
         u"<ScrollViewer Margin='0' VerticalScrollBarVisibility='Auto'>"
         u"<TextBlock TextWrapping='Wrap' Padding='2,2,2,2'>" +
         GridItemEscapeMarkup(description) + u"</TextBlock></ScrollViewer></Page>";
}

// The words come from the grid's virtual method, so a derived grid can supply its own without a
// new row class.
void VXPropertyXTPGridItem::GetAutoCompleteWords(std::vector<CString>& words) {
  if (m_pOwnerGrid) m_pOwnerGrid->GetAutoCompleteWords(this, words);
}

bool VXPropertyXTPGridItem::HasAutoCompleteWords() { return m_pOwnerGrid && m_pOwnerGrid->HasAutoCompleteWords(this); }

// Called for text, file, path and font rows, so the option has no effect on other types.
// GetEditStyle and UpdateHeight read the flag set here.
void VXPropertyXTPGridItem::EnableWordWrap() {
  if (GetTemplateOptions() & VXPropertyXTPGrid::kOptionWordWrap) m_bWordWrap = true;
}

// ---- values

BOOL VXPropertyXTPGridItem::GetReadOnly() const {
  // Headings and rows without a property use the toolkit's stored flag. For the others the
  // validator's answer replaces the template's, so a validator can open a row that the template
  // marks read-only.
  if (IsCategory() || m_nKind == eKindGroup || !m_pProperty) return CXTPPropertyGridItem::GetReadOnly();
  // The validator takes a row it may change, while this method is const; hence the cast.
  auto* self = const_cast<VXPropertyXTPGridItem*>(this);
  if (VXPropertyXTPGridValidator* validator = m_pOwnerGrid ? m_pOwnerGrid->GetValidator(m_pContainer) : nullptr)
    return validator->IsReadOnly(self) ? TRUE : FALSE;
  return (GetTemplateOptions() & VXPropertyXTPGrid::kOptionReadOnly) != 0 ? TRUE : FALSE;
}

// The parts of a point, rectangle or size, and an array's elements, follow
// their property's row.
void VXPropertyXTPGridItem::SetValue(CString strValue) {
  // The child rows read their texts from the property and not from strValue, so the property must
  // hold its new value before this is called.
  CXTPPropertyGridItem::SetValue(strValue);
  if (m_nKind != eKindProperty || !m_pProperty) return;
  for (int i = 0; i < GetChilds()->GetCount(); ++i) {
    auto* child = dynamic_cast<VXPropertyXTPGridItem*>(GetChilds()->GetAt(i));
    if (!child) continue;
    if (child->IsComponent())
      child->CXTPPropertyGridItem::SetValue(child->ComponentText());
    else if (child->GetKind() == eKindArrayElement)
      child->CXTPPropertyGridItem::SetValue(VXPropertyXTPGrid::ValueText(*m_pProperty, child->GetElement()));
  }
}

// Headings and rows with child rows are not typed into. An image choice
// takes its number typed until it has its picker.
BOOL VXPropertyXTPGridItem::OnRequestEdit() {
  // A row with child rows is edited through them: a point is typed as x and y, not as one text.
  if (!m_pProperty || m_nKind == eKindGroup || HasChilds()) return FALSE;
  // A validator decides alone; the toolkit's own rule is asked only when there is none.
  if (VXPropertyXTPGridValidator* validator = m_pOwnerGrid->GetValidator(m_pContainer))
    return validator->CanEdit(this) ? TRUE : FALSE;
  return (GetTemplateOptions() & VXPropertyXTPGrid::kOptionReadOnly) == 0 ? CXTPPropertyGridItem::OnRequestEdit()
                                                                           : FALSE;
}

// Only text that is a value of the property's kind is taken; the text the
// row then shows is the property's own.
BOOL VXPropertyXTPGridItem::OnAfterEdit(CString& strValue) {
  // The right to edit is asked again, as a value can also arrive from a drop-down or a dialog,
  // without an editor having been opened by this row.
  if (!m_pProperty || OnRequestEdit() == FALSE) {
    ::MessageBeep(MB_OK);
    return FALSE;
  }
  // The validator sees the text as typed, before parsing and clamping. It is asked for a dialog's
  // choice as well, and its refusal makes no sound here.
  if (VXPropertyXTPGridValidator* validator = m_pOwnerGrid->GetValidator(m_pContainer);
      validator && !validator->Validate(this, strValue))
    return FALSE;
  // A dialog's choice is in the property already: its text carries no
  // choice's data, so it is not parsed again.
  if (m_bPropertySet) return TRUE;
  // A trial run on a copy: the property itself stays unchanged until OnValueChanged parses the
  // returned text into it.
  VXProperty probe(*m_pProperty);
  const bool parsed = IsComponent()                     ? GridItemParseComponent(probe, strValue, m_nKind)
                      : m_nKind == eKindArrayElement    ? GridItemParseElement(probe, strValue, m_nElement)
                                                        : GridItemParseValue(probe, strValue, GetConstraints(),
                                                                             m_pProperty->Template()->IsOptional() ||
                                                                                 TakesEmptyAsNoValue());
  if (!parsed) {
    ::MessageBeep(MB_OK);
    return FALSE;
  }
  if (IsComponent()) {
    // A temporary row over the copy, so that ComponentText writes the number as it was clamped:
    // with a maximum of 100, a typed 250 comes back as "100".
    VXPropertyXTPGridItem shown(m_pOwnerGrid, m_pContainer, &probe, m_nKind);
    strValue = shown.ComponentText();
  } else if (TypeOf() == GridItemSchema::TypeStringChoice && m_nKind == eKindProperty &&
             GridItemEntryOf(GetConstraints(), strValue)) {
    // Shows the entry's own spelling, without blanks typed around it, and so the text that finds
    // the same entry again when OnValueChanged parses it.
    strValue = GridItemEntryOf(GetConstraints(), strValue)->m_strConstraint;
  } else {
    // Written back from the copy, so the row shows what will be stored: limits applied and numbers
    // in the property's own format.
    strValue = VXPropertyXTPGrid::ValueText(probe, m_nElement);
  }
  return TRUE;
}

// The property first, so that the owner hearing the change reads the new value.
void VXPropertyXTPGridItem::OnValueChanged(CString strValue) {
  // A dialog has stored the value already, so only the flag is left to set. Typed text was tried
  // on a copy in OnAfterEdit and is now parsed into the property itself.
  if (m_pProperty && m_bPropertySet) {
    m_pProperty->SetModified(true);
  } else if (m_pProperty && m_pProperty->Template()) {
    const bool parsed = IsComponent()                  ? GridItemParseComponent(*m_pProperty, strValue, m_nKind)
                        : m_nKind == eKindArrayElement ? GridItemParseElement(*m_pProperty, strValue, m_nElement)
                                                       : GridItemParseValue(*m_pProperty, strValue, GetConstraints(),
                                                                            m_pProperty->Template()->IsOptional() ||
                                                                                TakesEmptyAsNoValue());
    // A text that does not parse leaves the property unmodified.
    if (parsed) m_pProperty->SetModified(true);
  }
  CXTPPropertyGridItem::OnValueChanged(strValue);
  // A part or element passes the whole value up. The parent's SetValue then refreshes all its
  // child rows: a new x rewrites the point's text and both its parts.
  if (m_pProperty && m_nKind != eKindProperty)
    if (auto* parent = dynamic_cast<VXPropertyXTPGridItem*>(GetParentItem()))
      parent->SetValue(VXPropertyXTPGrid::ValueText(*m_pProperty));
  // Comes last, so that the validator finds the property, this row and its parent already at the
  // new value.
  if (VXPropertyXTPGridValidator* validator = m_pOwnerGrid->GetValidator(m_pContainer))
    validator->OnValueChanged(this);
}

// For values chosen in a dialog: the caller stores the value in the property first, then this runs
// the same two steps as a typed edit, with the property's text in place of the typed one.
void VXPropertyXTPGridItem::CommitProperty() {
  if (!m_pProperty) return;
  CString text = VXPropertyXTPGrid::ValueText(*m_pProperty);
  m_bPropertySet = true;
  // Cleared on every way out. Left set, it would let the next typed text through unparsed, and the
  // property would keep its old value under it.
  const auto parsedAgain = plat::MakeScopeExit([this] { m_bPropertySet = false; });
  if (OnAfterEdit(text)) OnValueChanged(text);
  if (m_pOwnerGrid && m_pOwnerGrid->m_hWnd) m_pOwnerGrid->Refresh();
}

DWORD VXPropertyXTPGridItem::GetEditStyle() const {
  DWORD style = CXTPPropertyGridItem::GetEditStyle();
  const DWORD options = GetTemplateOptions();
  if (options & VXPropertyXTPGrid::kOptionMultiline) {
    // Without horizontal scrolling a multi-line edit control wraps its text at the right edge.
    style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
    style |= ES_AUTOVSCROLL | ES_MULTILINE;
  }
  if (m_bWordWrap) style |= ES_MULTILINE | ES_AUTOVSCROLL;
  return style;
}

CXTPPropertyGridInplaceEdit& VXPropertyXTPGridItem::GetInplaceEdit() {
  // Either option asks for the word-completing editor; rows with neither, or a grid without a
  // window, use the toolkit's own.
  const DWORD words = VXPropertyXTPGrid::kOptionAutoComplete | VXPropertyXTPGrid::kOptionAutoCompleteWords;
  if (!m_pProperty || !m_pOwnerGrid || !m_pOwnerGrid->m_hWnd || !(GetTemplateOptions() & words))
    return CXTPPropertyGridItem::GetInplaceEdit();
  VXPropertyGridAutoCompleteEdit* edit = m_pOwnerGrid->GetAutoCompleteEdit();
  if (!edit) return CXTPPropertyGridItem::GetInplaceEdit();
  // The editor comes from the grid and not from the row, so this row's words have to replace those
  // of the row edited before.
  if (!m_bWordsLoaded) {
    std::vector<CString> collected;
    GetAutoCompleteWords(collected);
    edit->SetWords(collected);
  }
  return *edit;
}

void VXPropertyXTPGridItem::SetVisible(BOOL bVisible) {
  CXTPPropertyGridItem::SetVisible(bVisible);
  // Runs after the base class has made the row visible, as the height is worked out from the width
  // of its value rectangle.
  if (bVisible && !IsCategory() &&
      (GetTemplateOptions() & (VXPropertyXTPGrid::kOptionWordWrap | VXPropertyXTPGrid::kOptionThumbnail)))
    UpdateHeight();
}

void VXPropertyXTPGridItem::UpdateHeight() {
  if (!m_pOwnerGrid) return;
  // An image row's height depends on the cell size alone, not on its text or width.
  if (GetTemplateOptions() & VXPropertyXTPGrid::kOptionThumbnail) {
    SetHeight(m_pOwnerGrid->GetCellHeight() + kGridItemImageRowPadding);
    return;
  }
  CRect value = GetValueRect();
  // Height 0 means no height of its own. It is set back for an empty value, for a row whose line
  // count already rules its height, and when there is no rectangle or window to measure with.
  if (GetValue().IsEmpty() || GetMultiLinesCount() >= 2 || value.Height() <= 0 || !m_pOwnerGrid->m_hWnd) {
    if (GetHeight() != 0) SetHeight(0);
    return;
  }
  CClientDC dc(&m_pOwnerGrid->GetGridView());
  // Measured in the font the row is drawn with, since another would wrap at other places. The old
  // font has to go back before the device context is released.
  HGDIOBJ old = ::SelectObject(dc, m_pOwnerGrid->GetPaintManager()->GetItemFont(this, TRUE));
  value.DeflateRect(kGridItemMeasureInset, kGridItemMeasureInset);
  const UINT format = DT_NOPREFIX | (m_bWordWrap ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE);
  // DT_CALCRECT keeps the width for wrapped text and extends the bottom, so both rectangles start
  // with no height.
  CRect text(0, 0, value.Width(), 0), letter(0, 0, value.Width(), 0);
  const CString shown = GetViewValue();
  ::DrawTextW(dc, shown, shown.GetLength(), &text, format | DT_CALCRECT);
  ::DrawTextW(dc, u"\u00c4", 1, &letter, format | DT_CALCRECT);
  ::SelectObject(dc, old);
  // A tall accented capital sets the least height of a line. A text 39 pixels high beside a letter
  // of 13 gives a row of 43.
  const int height = std::max(text.Height(), letter.Height()) + kGridItemHeightPadding;
  // Setting only a changed height leaves the row alone when it is measured again at the same
  // width.
  if (height != GetHeight()) SetHeight(height);
}

// ---- buttons

CWnd* VXPropertyXTPGridItem::DialogParent() const {
  // Null as long as the grid has no window; the dialogs then open without a parent.
  return m_pOwnerGrid && m_pOwnerGrid->m_hWnd ? static_cast<CWnd*>(&m_pOwnerGrid->GetGridView()) : nullptr;
}

// The owner hears the press once; 1 takes it over.
bool VXPropertyXTPGridItem::AskOwner(CXTPPropertyGridInplaceButton* pButton, bool& bOwnerAsked) {
  // The flag belongs to one press and is shared by all who may ask during it. A second question
  // answers false, not taken over, because a first answer of 1 has already ended the press.
  if (bOwnerAsked) return false;
  bOwnerAsked = true;
  return m_pOwnerGrid->SendNotifyMessage(XTP_PGN_INPLACEBUTTONDOWN, reinterpret_cast<LPARAM>(pButton)) == 1;
}

// A press goes to the owner and the delegate first when the row's option hands this button to the
// delegate, then to the type's own action, then to the toolkit. The first to take it ends it.
void VXPropertyXTPGridItem::OnInplaceButtonDown(CXTPPropertyGridInplaceButton* pButton) {
  if (!m_pProperty || !m_pOwnerGrid || !GetGrid()) return;
  if (m_pOwnerGrid->m_hWnd) m_pOwnerGrid->GetGridView().SetFocus();
  // LoadContainers does nothing while the grid is busy. An owner that refilled the grid from
  // inside the notification would otherwise delete this row while its code still runs.
  m_pOwnerGrid->SetBusy(true);
  const auto idle = plat::MakeScopeExit([this] { m_pOwnerGrid->SetBusy(false); });
  bool ownerAsked = false;
  const DWORD options = GetTemplateOptions();
  // A press without a button gets id 0 and so skips the delegate.
  const UINT id = pButton ? pButton->GetID() : 0;
  const bool delegated =
      m_pOwnerGrid->GetDelegate() &&
      ((id == XTP_ID_PROPERTYGRID_EXPANDBUTTON && (options & VXPropertyXTPGrid::kOptionButton)) ||
       (id == XTP_ID_PROPERTYGRID_COMBOBUTTON && (options & VXPropertyXTPGrid::kOptionComboButton)));
  // The owner's answer 1 ends the press before the delegate is called.
  if (delegated && (AskOwner(pButton, ownerAsked) || m_pOwnerGrid->CallDelegate(this, pButton))) return;
  if (RunTypeAction(pButton, ownerAsked)) return;
  // The toolkit's own action asks the owner again: it has answered already.
  m_pOwnerGrid->m_bButtonOwnerAsked = ownerAsked;
  CXTPPropertyGridItem::OnInplaceButtonDown(pButton);
  // The mark holds for this one press; left set, it would outlast it and cover the next one.
  m_pOwnerGrid->m_bButtonOwnerAsked = false;
}

// The actions of the row's own; false leaves the press to the toolkit (a
// drop-down list, say).
bool VXPropertyXTPGridItem::RunTypeAction(CXTPPropertyGridInplaceButton* pButton, bool& bOwnerAsked) {
  const GridItemSchema& schema = *m_pProperty->Template();
  // The cases only pick the action, so that the question to the owner stands in one place ahead of
  // all of them.
  void (VXPropertyXTPGridItem::*action)() = nullptr;
  switch (TypeOf()) {
    case GridItemSchema::TypeInteger:
      // The image choice's picker belongs to the grid's image pop-up; a
      // plain number has no action of its own.
      if (GetTemplateOptions() & VXPropertyXTPGrid::kOptionThumbnail) AskOwner(pButton, bOwnerAsked);
      return true;
    case GridItemSchema::TypeStringB:
      action = &VXPropertyXTPGridItem::OpenLink;
      break;
    case GridItemSchema::TypeColor:
      action = &VXPropertyXTPGridItem::ChooseColour;
      break;
    case GridItemSchema::TypeFileName:
      action = &VXPropertyXTPGridItem::ChooseFile;
      break;
    case GridItemSchema::TypePath:
      action = &VXPropertyXTPGridItem::ChooseFolder;
      break;
    case GridItemSchema::TypeFont:
      action = &VXPropertyXTPGridItem::ChooseFont;
      break;
    case GridItemSchema::TypeStringChoice:
      // A single choice opens the toolkit's drop-down. The owner has not been asked here, so the
      // toolkit's own action does it.
      if (!schema.IsMultiSel()) return false;
      action = &VXPropertyXTPGridItem::ChooseItems;
      break;
    default:
      return false;
  }
  // For a press already put to the owner this answers false without a second notification, and the
  // action runs.
  if (AskOwner(pButton, bOwnerAsked)) return true;
  (this->*action)();
  return true;
}

// Only web and mail addresses and documents open: a link's text is the
// user's or a file's, and must never start a program.
void VXPropertyXTPGridItem::OpenLink() {
  CWaitCursor wait;
  // Without the expected application object nothing opens.
  if (COrvidaApp* app = GridItemApp()) app->OpenURL(m_pProperty->GetString());
}

void VXPropertyXTPGridItem::ChooseColour() {
  const COLORREF current = static_cast<COLORREF>(m_pProperty->GetColor());
  CXTPColorDialog dialog(current, current, kGridItemColourDialogStyle, DialogParent());
  if (dialog.DoModal() == IDOK) {
    // The property must hold the colour before CommitProperty, which takes the text from it.
    m_pProperty->SetColor(static_cast<DWORD>(dialog.GetColor()));
    CommitProperty();
  } else {
    OnCancelEdit();
  }
  m_pOwnerGrid->Refresh();
}

void VXPropertyXTPGridItem::ChooseFile() {
  const CString current = m_pProperty->GetString();
  CString drive, folder;
  // Only the drive and folder are wanted, for the place where the dialog opens.
  VXFileSystem::FileSplit(current, &drive, &folder, nullptr, nullptr);
  // The schema's first extra text is the dialog's filter; an empty one is passed as null.
  const CString filter = m_pProperty->Template()->Properties().Extra1;
  CFileDialog dialog(TRUE, nullptr, current, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     filter.IsEmpty() ? nullptr : filter.GetString(), DialogParent());
  // A named variable, because the dialog structure keeps just the pointer: the text has to live
  // until DoModal returns.
  const CString initial = drive + folder;
  dialog.m_ofn.lpstrInitialDir = initial;
  if (dialog.DoModal() == IDOK) {
    m_pProperty->SetString(dialog.GetPathName());
    CommitProperty();
  } else {
    OnCancelEdit();
  }
  m_pOwnerGrid->Refresh();
}

void VXPropertyXTPGridItem::ChooseFolder() {
  CString chosen;
  CWnd* parent = DialogParent();
  if (VXFileSystem::ShowFolderBrowser(parent ? parent->m_hWnd : nullptr, m_pProperty->GetString(), CString(), chosen)) {
    m_pProperty->SetString(chosen);
    CommitProperty();
  } else {
    OnCancelEdit();
  }
  m_pOwnerGrid->Refresh();
}

void VXPropertyXTPGridItem::ChooseFont() {
  const GridItemSchema::SFontDef& current = m_pProperty->GetFont();
  LOGFONTW font{};
  // At most 31 characters are copied; the zeroed structure supplies the terminator after them.
  current.FaceName.Left(LF_FACESIZE - 1).view().copy(font.lfFaceName, LF_FACESIZE - 1);
  CWnd* parent = DialogParent();
  // Used when there is no window whose device context could tell the real resolution.
  int pixelsPerInch = 96;
  if (parent) {
    CClientDC dc(parent);
    pixelsPerInch = ::GetDeviceCaps(dc, LOGPIXELSY);
  }
  // Points to pixels; the minus sign asks for the height of the characters and not of the whole
  // line cell. A 12 point font at 96 pixels per inch gives -16.
  font.lfHeight = -MulDiv(static_cast<int>(current.Size), pixelsPerInch, 72);
  font.lfWeight = (current.Style & GridItemSchema::SFontDef::StyleBold) ? FW_BOLD : FW_NORMAL;
  font.lfItalic = (current.Style & GridItemSchema::SFontDef::StyleItalic) ? 1 : 0;
  font.lfUnderline = (current.Style & GridItemSchema::SFontDef::StyleUnderline) ? 1 : 0;
  font.lfStrikeOut = (current.Style & GridItemSchema::SFontDef::StyleStrikeOut) ? 1 : 0;
  // CF_EFFECTS shows the underline and strike-out boxes, whose state is read back below.
  CFontDialog dialog(&font, CF_SCREENFONTS | CF_EFFECTS, nullptr, parent);
  if (dialog.DoModal() != IDOK) {
    OnCancelEdit();
    m_pOwnerGrid->Refresh();
    return;
  }
  GridItemSchema::SFontDef chosen;
  chosen.FaceName = dialog.GetFaceName();
  // The dialog answers in tenths of a point: 120 gives 12, and 105 gives 10 since the division
  // drops the fraction.
  chosen.Size = dialog.GetSize() / 10;
  // The stored style has one bold bit, so a weight below FW_BOLD, such as semi-bold, is kept as
  // normal.
  if (dialog.GetWeight() >= FW_BOLD) chosen.Style |= GridItemSchema::SFontDef::StyleBold;
  if (dialog.IsItalic()) chosen.Style |= GridItemSchema::SFontDef::StyleItalic;
  if (dialog.IsStrikeOut()) chosen.Style |= GridItemSchema::SFontDef::StyleStrikeOut;
  if (dialog.IsUnderline()) chosen.Style |= GridItemSchema::SFontDef::StyleUnderline;
  m_pProperty->SetFont(chosen);
  CommitProperty();
  m_pOwnerGrid->Refresh();
}

void VXPropertyXTPGridItem::ChooseItems() {
  // The dialog works on the property itself, so after OK the value is taken from there by
  // CommitProperty.
  VXPropertyXTPGridItemCheckListDlg dialog(m_pProperty, DialogParent());
  if (dialog.DoModal() == IDOK)
    CommitProperty();
  else
    OnCancelEdit();
  m_pOwnerGrid->Refresh();
}

// ---- drawing

CRect VXPropertyXTPGridItem::GetValueRect() const {
  CRect rect = CXTPPropertyGridItem::GetValueRect();
  // Makes room for the swatch: a value 16 pixels high starts 24 + 6 = 30 pixels further right. An
  // empty rectangle stays empty, since UpdateHeight tests for that.
  if (TypeOf() == GridItemSchema::TypeColor && m_nKind == eKindProperty && !rect.IsRectEmpty())
    rect.left += rect.Height() * 3 / 2 + kGridItemSwatchGap;
  return rect;
}

BOOL VXPropertyXTPGridItem::OnDrawItemValue(CDC& dc, CRect rcValue) {
  // FALSE leaves the drawing to the toolkit, as for the parts and array elements even when their
  // property is of a type drawn here.
  if (!m_pProperty || !m_pProperty->Template() || m_nKind != eKindProperty) return FALSE;
  switch (TypeOf()) {
    case GridItemSchema::TypeStringB:
      DrawLink(dc, rcValue);
      return TRUE;
    case GridItemSchema::TypeColor:
      DrawColour(dc, rcValue);
      return TRUE;
    case GridItemSchema::TypeInteger:
      if (!(GetTemplateOptions() & VXPropertyXTPGrid::kOptionPercentBar)) return FALSE;
      DrawPercentage(dc, rcValue);
      return TRUE;
    default:
      return FALSE;
  }
}

// A link: underlined, in the desktop's colour of hot links. The drawing
// layer's fonts carry no underline of their own: the line is drawn under
// the text's baseline as wide as the text shown.
void VXPropertyXTPGridItem::DrawLink(CDC& dc, const CRect& rcValue) {
  CXTPPropertyGridPaintManager* paint = m_pOwnerGrid->GetPaintManager();
  HGDIOBJ old = ::SelectObject(dc, paint->GetItemFont(this, TRUE));
  ::SetBkMode(dc, TRANSPARENT);
  const COLORREF colour = ::GetSysColor(COLOR_HOTLIGHT);
  dc.SetTextColor(colour);
  CRect text = TextRect(rcValue);
  text.left += kGridItemSwatchTextGap;
  const CString shown = GetViewValue();
  ::DrawTextW(dc, shown, shown.GetLength(), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  TEXTMETRICW metrics{};
  SIZE extent{};
  if (!shown.IsEmpty() && ::GetTextMetricsW(dc, &metrics) &&
      ::GetTextExtentPoint32W(dc, shown, shown.GetLength(), &extent)) {
    // DrawTextW centred the text vertically, so its top is worked out the same way. In a rectangle
    // of height 20 from 0, a font 16 high with an ascent of 13 puts the line at 2 + 13 + 1 = 16.
    const int baseline = text.top + (text.Height() - static_cast<int>(metrics.tmHeight)) / 2 + metrics.tmAscent + 1;
    // A text cut short with an ellipsis is wider than its rectangle, so the line stops at the
    // right edge.
    const int right = std::min(text.right, text.left + static_cast<int>(extent.cx));
    if (baseline < text.bottom && right > text.left) dc.FillSolidRect(text.left, baseline, right - text.left, 1, colour);
  }
  ::SelectObject(dc, old);
}

// A colour: its swatch (a hatch without a colour), framed, then its text.
void VXPropertyXTPGridItem::DrawColour(CDC& dc, const CRect& rcValue) {
  // The same one and a half times the height as in GetValueRect; the two have to change together,
  // or the value rectangle no longer clears the swatch.
  const int swatchWidth = rcValue.Height() * 3 / 2;
  CRect swatch(rcValue.left, rcValue.top + 1, rcValue.left + swatchWidth, rcValue.bottom - 1);
  const COLORREF colour = static_cast<COLORREF>(m_pProperty->GetColor());
  if (m_pProperty->IsNull())
    GridItemHatch(dc, swatch, RGB(0, 0, 0), RGB(255, 255, 255));
  else
    dc.FillSolidRect(&swatch, colour);
  dc.Draw3dRect(&swatch, RGB(0, 0, 0), RGB(0, 0, 0));
  CRect inner = swatch;
  inner.DeflateRect(1, 1);
  // Darker at the top and left, lighter at the bottom and right, which makes the colour look
  // sunken. The hatch has no colour to shade and gets no inner frame.
  if (!m_pProperty->IsNull())
    dc.Draw3dRect(&inner, CRKPaintManager::DarkenColor(colour, kGridItemSwatchShade),
                  CRKPaintManager::LightenColor(colour, kGridItemSwatchShade));
  CXTPPropertyGridPaintManager* paint = m_pOwnerGrid->GetPaintManager();
  HGDIOBJ old = ::SelectObject(dc, paint->GetItemFont(this, TRUE));
  ::SetBkMode(dc, TRANSPARENT);
  dc.SetTextColor(paint->GetItemTextColor(this, TRUE));
  CRect text = TextRect(rcValue);
  // Replaces the left edge from TextRect, so the text starts 2 pixels after the swatch.
  text.left = rcValue.left + swatchWidth + kGridItemSwatchTextGap;
  const CString shown = GetViewValue();
  ::DrawTextW(dc, shown, shown.GetLength(), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  ::SelectObject(dc, old);
}

// A percentage: a bar as long as the value (0 to 100) over a shaded ground,
// with a shaded edge where it ends short of 100.
void VXPropertyXTPGridItem::DrawPercentage(CDC& dc, const CRect& rcValue) {
  CXTPPropertyGridPaintManager* paint = m_pOwnerGrid->GetPaintManager();
  CRKPaintManager& shades = CRKPaintManager::Instance();
  const COLORREF text = paint->GetItemTextColor(this, TRUE), back = paint->GetItemBackColor(this, TRUE);
  CRect ground = rcValue;
  // The ground is painted before the null test, so a property without a value shows an empty bar
  // area.
  shades.GradientFill(&dc, &ground, CRKPaintManager::DarkenColor(back, 32), CRKPaintManager::LightenColor(back, 16),
                      FALSE);
  if (m_pProperty->IsNull()) return;
  // Pixels per percent, at least 1, with two pixels of the width held back. A width of 202 gives
  // 2.0, and 45 percent a bar 90 pixels long.
  const double scale = std::max(1.0, (rcValue.Width() - 2) / 100.0);
  // A stored number outside the range is drawn as its nearest end: 130 as a full bar. The property
  // keeps its number.
  const __int64 percent = std::clamp<__int64>(m_pProperty->GetInt(), 0, 100);
  CRect bar(rcValue.left, rcValue.top + kGridItemBarInset,
            rcValue.left + static_cast<int>(std::lround(static_cast<double>(percent) * scale)),
            rcValue.bottom - kGridItemBarInset);
  // At 0 the ground alone is shown, without the shaded edge.
  if (bar.Width() <= 0) return;
  dc.FillSolidRect(&bar, text);
  // In a bar lower than the shade, the strip is cut to the bar's height; the strip at the bottom
  // is cut the same way.
  CRect top(bar.left, bar.top, bar.right, std::min(bar.bottom, bar.top + kGridItemBarShadeHeight));
  shades.GradientFill(&dc, &top, CRKPaintManager::LightenColor(text, 100), text, FALSE);
  CRect bottom(bar.left, std::max(bar.top, bar.bottom - kGridItemBarShadeHeight), bar.right, bar.bottom);
  shades.GradientFill(&dc, &bottom, text, CRKPaintManager::DarkenColor(text, 64), FALSE);
  // A full bar has no end to shade.
  if (percent >= 100) return;
  CRect edge(bar.right, bar.top, bar.right + kGridItemBarEdgeWidth, bar.bottom);
  shades.GradientFill(&dc, &edge, CRKPaintManager::DarkenColor(back, 64), back, FALSE);
}
