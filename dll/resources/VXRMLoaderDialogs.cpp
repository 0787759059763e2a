// The loader's dialog table: the element form, the side-file form and the
// choice between them in the master load, with the style words of the
// controls. The frame of the load is in VXRMLoader.cpp.
#include <cwctype>
#include <string>

#include "base/TZLLogfile.h"
#include "base/VXXML.h"
#include "resources/VXRMLoader.h"
#include "win32/Gdi.h"

namespace {
typedef VXRMDialogData::SControlItem DialogControl;
typedef VXRMDialogData::SListDataItem DialogListItem;

// The hexadecimal number at the start of the text as the C library's "%lx"
// reads it: blanks, a sign and "0x" allowed, at least one digit.
bool LoaderDialogsHex(const CString& strText, unsigned long& value) {
  const std::u16string text = strText.str();
  size_t i = 0;
  while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  if (i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
      std::iswxdigit(static_cast<wint_t>(text[i + 2])))
    i += 2;
  unsigned long read = 0;
  size_t digits = 0;
  for (; i < text.size() && std::iswxdigit(static_cast<wint_t>(text[i])); ++i, ++digits) {
    const char16_t c = text[i];
    const unsigned long digit = c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10;
    read = read * 16 + digit;
  }
  if (digits == 0) return false;
  value = negative ? 0ul - read : read;
  return true;
}

// The words of a style, split at ";" and compared upper-cased without
// trimming: "BOLD", and "COLOR=#rrggbb" (the "#" after the first character,
// six characters after it).
void LoaderDialogsStyle(DialogControl& control) {
  CString style = control.strStyle;
  style.MakeUpper();
  const std::u16string text = style.str();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u';', start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string word = text.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    if (word == u"BOLD") {
      control.bBold = true;
      continue;
    }
    const size_t hash = word.find(u'#');
    if (word.find(u"COLOR=") == std::u16string::npos || hash == std::u16string::npos || hash == 0) continue;
    const std::u16string digits = word.substr(hash + 1);
    unsigned long value = 0;
    if (digits.size() != 6 || !LoaderDialogsHex(digits.c_str(), value)) continue;
    control.crText = RGB(BYTE((value >> 16) & 0xFF), BYTE((value >> 8) & 0xFF), BYTE(value & 0xFF));
    control.bColor = true;
  }
}
}  // namespace

bool VXRMLoader::LoadDialogs(IXMLDOMElementPtr root, VXResManager::DialogMap& dialogs) {
  return LoadSideFileOrSection(
      root, u"_dlg", u"dialog_table", [&](const CString& file) { return LoadDialogTable(file, dialogs); },
      [&](IXMLDOMElementPtr section) { return LoadDialogTable(section, dialogs); });
}

bool VXRMLoader::LoadDialogTable(const CString& strFile, VXResManager::DialogMap& dialogs) {
  CTZLogfileMethodTracker tracker(m_log, 1, u"VXRMLoader::LoadDialogTable", __LINE__, kLogSource);
  LogSection(u"dialog_table");
  return LoadSideFileSection(strFile, u"ressource_file/dialog_table",
                             [&](IXMLDOMElementPtr section) { return LoadDialogTable(section, dialogs); });
}

bool VXRMLoader::LoadDialogTable(IXMLDOMElementPtr section, VXResManager::DialogMap& dialogs) {
  CTZLogfileMethodTracker tracker(m_log, 1, u"VXRMLoader::LoadDialogTable", __LINE__, kLogSource);
  dialogs.clear();
  for (IXMLDOMElementPtr element : SelectElements(section, u"dialog")) {
    VXRMDialogData dialog;
    if (!VXXML::HasAttribute(element, u"resid", dialog.ResID())) return Fail(u"Missing name for <dialog> element");
    CString help;
    if (VXXML::HasAttribute(element, u"helpid", help)) help = ExpandText(help, false);
    dialog.HelpID() = m_helpIDs.AddID(help.IsEmpty() ? dialog.ResID() : help, 0, false, nullptr);
    if (IXMLDOMElementPtr caption = FindLangElement(element, u"caption"))
      dialog.Caption() = ExpandText(VXXML::NodeTypedValue(caption), true);
    if (!ReadDialogControls(element, dialog) || !ReadDialogLists(element, dialog) ||
        !ReadDialogTexts(element, u"ctrlhelp", u"text", u"c", u"Missing text for <ctrlhelp> item",
                         u"Missing c for <ctrlhelp> item", dialog.ControlHelpData()) ||
        !ReadDialogTexts(element, u"textdata/td", u"tid", u"t", u"Missing tid for <textdata/td> item",
                         u"Missing t for <textdata/td> item", dialog.TextData()))
      return false;
    // Complete: its copies share its controls. The first dialog of an id wins.
    dialog.ShareControls();
    dialogs.emplace(dialog.ResID(), dialog);
  }
  return true;
}

bool VXRMLoader::ReadDialogControls(IXMLDOMElementPtr element, VXRMDialogData& dialog) {
  for (IXMLDOMElementPtr ctrl : SelectElements(element, u"ctrl")) {
    CString key;
    if (!VXXML::HasAttribute(ctrl, u"text", key)) return Fail(u"Missing text attribute for <ctrl> item");
    key = ExpandText(key, true);
    DialogControl control;
    if (VXXML::HasAttribute(ctrl, u"style", control.strStyle)) control.strStyle = ExpandText(control.strStyle, false);
    LoaderDialogsStyle(control);
    CString help;
    if (VXXML::HasAttribute(ctrl, u"helpid", help) && !(help = ExpandText(help, false)).IsEmpty())
      control.nHelpID = m_helpIDs.AddID(help, 0, false, nullptr);
    IXMLDOMElementPtr language = FindLangElement(ctrl, u"c");
    // A control without a text of the language keeps its placeholder.
    if (!language) continue;
    control.strText = ExpandText(VXXML::NodeTypedValue(language), true);
    if (VXXML::HasAttribute(language, u"helptext", control.strHelpText))
      control.strHelpText = ExpandText(control.strHelpText, true);
    dialog.ControlData().emplace(key, control);
  }
  return true;
}

// Every list of the dialog; a bad value fails the dialog, whose later items
// are skipped and whose later lists are not stored, and ends the reading
// after the lists. With several bad values the text names the last.
bool VXRMLoader::ReadDialogLists(IXMLDOMElementPtr element, VXRMDialogData& dialog) {
  bool failed = false;
  for (IXMLDOMElementPtr list : SelectElements(element, u"listdata")) {
    CString key;
    if (!VXXML::HasAttribute(list, u"text", key)) return Fail(u"Missing text for <listdata> item");
    key = ExpandText(key, true);
    std::vector<DialogListItem> items;
    for (IXMLDOMElementPtr entry : SelectElements(list, u"ld")) {
      if (failed) break;
      DialogListItem item;
      if (!ReadDialogListItem(entry, item)) {
        failed = true;
        break;
      }
      if (IXMLDOMElementPtr language = FindLangElement(entry, u"l")) {
        item.strText = ExpandText(VXXML::NodeTypedValue(language), true);
        items.push_back(item);
      }
    }
    if (failed) break;
    dialog.ListData().emplace(key, items);
  }
  return !failed;
}

bool VXRMLoader::ReadDialogListItem(IXMLDOMElementPtr entry, VXRMDialogData::SListDataItem& item) {
  VXXML::HasAttribute(entry, u"key", item.strKey);
  CString text;
  if (VXXML::HasAttribute(entry, u"listid", text)) {
    int number = 0;
    if (!VXXML::ParseInt(text, number)) return Fail(u"Invalid value for <ld> 'listid' attribute");
    item.nListID = number;
  }
  bool ok = true;
  if (VXXML::HasAttribute(entry, u"selected", text)) {
    bool selected = false;
    if (!VXXML::ParseBool(ExpandText(text, false), selected))
      ok = Fail(u"Invalid value for <ld> 'selected' attribute");
    else if (selected)
      item.dwFlags |= DialogListItem::kSelected;
  }
  const struct {
    const char16_t* attribute;
    COLORREF DialogListItem::*field;
    DWORD flag;
    const char16_t* error;
  } colours[] = {{u"textcolor", &DialogListItem::crText, DialogListItem::kTextColor,
                  u"Invalid value for <ld> 'textcolor' attribute"},
                 {u"backcolor", &DialogListItem::crBack, DialogListItem::kBackColor,
                  u"Invalid value for <ld> 'backcolor' attribute"}};
  for (const auto& colour : colours) {
    if (!VXXML::HasAttribute(entry, colour.attribute, text)) continue;
    if (!VXXML::ParseColor(text, item.*colour.field)) ok = Fail(colour.error);
    item.dwFlags |= colour.flag;
  }
  return ok;
}

// The ctrlhelp entries or the free texts: a key attribute and a text of the
// language each, both required; the first entry of a key wins.
bool VXRMLoader::ReadDialogTexts(IXMLDOMElementPtr element, const char16_t* pszPath, const char16_t* pszKey,
                                 const char16_t* pszText, const char16_t* pszMissingKey,
                                 const char16_t* pszMissingText, VXRMDialogData::TextMap& texts) {
  for (IXMLDOMElementPtr entry : SelectElements(element, pszPath)) {
    CString key;
    if (!VXXML::HasAttribute(entry, pszKey, key)) return Fail(pszMissingKey);
    IXMLDOMElementPtr language = FindLangElement(entry, pszText);
    if (!language) return Fail(pszMissingText);
    texts.emplace(ExpandText(key, true), ExpandText(VXXML::NodeTypedValue(language), true));
  }
  return true;
}
