// The loader's message table: the element form, the side-file form, the
// choice between them in the master load, and the attribute readers the
// message and command tables share. The frame of the load is in
// VXRMLoader.cpp.
#include "base/TZLLogfile.h"
#include "base/VXXML.h"
#include "resources/VXRMLoader.h"

namespace {
// The first child element of that name; null without one.
IXMLDOMElementPtr LoaderMessagesChild(IXMLDOMElementPtr element, const char16_t* name) {
  return IXMLDOMElementPtr(element->selectSingleNode(_bstr_t(name)));
}
}  // namespace

// An integer attribute after expansion without escapes: 0 when it is
// absent or does not start with a number (no fault).
LONG VXRMLoader::ExpandedNumber(IXMLDOMElementPtr element, const char16_t* pszAttribute) const {
  CString text;
  int value = 0;
  if (VXXML::HasAttribute(element, pszAttribute, text)) VXXML::ParseInt(ExpandText(text, false), value);
  return value;
}

// A boolean attribute after expansion without escapes: false when absent or no boolean.
bool VXRMLoader::ExpandedBool(IXMLDOMElementPtr element, const char16_t* pszAttribute) const {
  CString text;
  bool value = false;
  if (VXXML::HasAttribute(element, pszAttribute, text)) VXXML::ParseBool(ExpandText(text, false), value);
  return value;
}

bool VXRMLoader::LoadMessages(IXMLDOMElementPtr root, VXRMMessageTable& messages) {
  return LoadSideFileOrSection(
      root, u"_msg", u"message_table", [&](const CString& file) { return LoadMessageTable(file, messages); },
      [&](IXMLDOMElementPtr section) { return LoadMessageTable(section, messages); });
}

bool VXRMLoader::LoadMessageTable(IXMLDOMElementPtr section, VXRMMessageTable& messages) {
  CTZLogfileMethodTracker tracker(m_log, 1, u"VXRMLoader::LoadMessageTable", __LINE__, kLogSource);
  messages.Clear();
  bool result = true;
  for (IXMLDOMElementPtr group : SelectElements(section, u"message_group"))
    for (IXMLDOMElementPtr element : SelectElements(group, u"msg"))
      if (!ReadMessage(element, result, messages)) break;
  return result;
}

bool VXRMLoader::LoadMessageTable(const CString& strFile, VXRMMessageTable& messages) {
  CTZLogfileMethodTracker tracker(m_log, 1, u"VXRMLoader::LoadMessageTable", __LINE__, kLogSource);
  LogSection(u"message_table");
  return LoadSideFileSection(strFile, u"ressource_file/message_table",
                             [&](IXMLDOMElementPtr section) { return LoadMessageTable(section, messages); });
}

// One msg; false when it ends its group. Once the table has failed, the
// later messages are still numbered in the help ids but not stored, so the
// help numbers do not depend on where a file went wrong.
bool VXRMLoader::ReadMessage(IXMLDOMElementPtr element, bool& result, VXRMMessageTable& messages) {
  VXRMMessageTable::SMessage message;
  if (!VXXML::HasAttribute(element, u"resid", message.ResID))
    return result = Fail(u"Missing resid attribute for message_table entry");
  CString help;
  if (VXXML::HasAttribute(element, u"helpid", help)) help = ExpandText(help, false);
  message.HelpID = m_helpIDs.AddID(help.IsEmpty() ? message.ResID : help, 0, false, nullptr);
  message.TypeID = ExpandedNumber(element, u"typeid");
  message.EnableMarkup = ExpandedBool(element, u"enablemarkup");
  IXMLDOMElementPtr language = FindLangElement(element, u"m");
  if (!language || !result) return true;
  if (!ReadMessageTexts(language, message) || !ReadMessageButtons(language, message)) return result = false;
  messages.Add(message);
  return true;
}

bool VXRMLoader::ReadMessageTexts(IXMLDOMElementPtr language, VXRMMessageTable::SMessage& message) {
  IXMLDOMElementPtr caption = LoaderMessagesChild(language, u"cap");
  if (!caption) return Fail(u"Missing <cap> node for message_table entry");
  message.Caption = ExpandText(VXXML::NodeTypedValue(caption), true);
  const struct {
    const char16_t* element;
    CString VXRMMessageTable::SMessage::*field;
  } texts[] = {{u"capalt", &VXRMMessageTable::SMessage::CaptionAlt},
               {u"cont", &VXRMMessageTable::SMessage::Content},
               {u"contalt", &VXRMMessageTable::SMessage::ContentAlt},
               {u"ftr", &VXRMMessageTable::SMessage::Footer},
               {u"inf", &VXRMMessageTable::SMessage::ExpandedInfo},
               {u"ver", &VXRMMessageTable::SMessage::Verification}};
  for (const auto& text : texts)
    if (IXMLDOMElementPtr child = LoaderMessagesChild(language, text.element))
      message.*text.field = ExpandText(VXXML::NodeTypedValue(child), true);
  if (IXMLDOMElementPtr footer = LoaderMessagesChild(language, u"ftr"))
    message.FooterTypeID = ExpandedNumber(footer, u"typeid");
  if (IXMLDOMElementPtr verification = LoaderMessagesChild(language, u"ver"))
    message.Checked = ExpandedBool(verification, u"checked");
  return true;
}

bool VXRMLoader::ReadMessageButtons(IXMLDOMElementPtr language, VXRMMessageTable::SMessage& message) {
  for (IXMLDOMElementPtr element : SelectElements(language, u"button")) {
    CString text;
    if (!VXXML::HasAttribute(element, u"btnid", text)) return Fail(u"Missing btnid attribute for message_table entry");
    VXRMMessageTable::SMessageButton button;
    int id = 0;
    if (!VXXML::ParseInt(ExpandText(text, false), id)) return Fail(u"Invalid btnid attribute for message_table entry");
    button.ID = id;
    button.Text = ExpandText(VXXML::NodeTypedValue(element), true);
    message.Buttons.push_back(button);
  }
  return true;
}
