// The loader's object_properties_table: each property_group's properties
// with their localised name, description, group and choices. The first
// faulty property ends the step; what was read before it stays. The frame
// of the load is in VXRMLoader.cpp.
#include "base/TZLLogfile.h"
#include "base/VXXML.h"
#include "resources/VXRMLoader.h"

namespace {
typedef VXRMObjectPropertiesTable::SObjectPropertyChoice ObjPropsChoice;

// Only the first choice marked default keeps the mark.
void ObjPropsKeepFirstDefault(std::vector<ObjPropsChoice>& choices) {
  bool seen = false;
  for (ObjPropsChoice& choice : choices) {
    if (!(choice.Flags & ObjPropsChoice::FlagDefault)) continue;
    if (seen) choice.Flags &= ~static_cast<DWORD>(ObjPropsChoice::FlagDefault);
    seen = true;
  }
}
}  // namespace

bool VXRMLoader::LoadObjPropsTable(IXMLDOMElementPtr section, VXRMObjectPropertiesTable& table) {
  CTZLogfileMethodTracker tracker(m_log, 1, u"VXRMLoader::LoadObjPropsTable", __LINE__, kLogSource);
  table.Clear();
  for (IXMLDOMElementPtr group : SelectElements(section, u"property_group"))
    for (IXMLDOMElementPtr property : SelectElements(group, u"property"))
      if (!ReadObjectProperty(property, table)) return false;
  return true;
}

// One property, stored when it has a name also when a choice was faulty.
bool VXRMLoader::ReadObjectProperty(IXMLDOMElementPtr element, VXRMObjectPropertiesTable& table) {
  VXRMObjectPropertiesTable::SObjectProperty property;
  CString resid;
  if (!VXXML::HasAttribute(element, u"resid", resid)) return Fail(u"Missing resid for object property");
  property.ResID = ExpandText(resid, false);
  const LONG number = m_objPropIDs.MapStrID(property.ResID, nullptr);
  bool result = true;
  if (IXMLDOMElementPtr name = FindLangElement(element, u"name"))
    property.Name = ExpandText(VXXML::NodeTypedValue(name), false);
  CString message;
  if (property.Name.IsEmpty()) {
    message.Format(u"Missing name for object property %s", property.ResID.GetString());
    result = Fail(message);
  }
  if (IXMLDOMElementPtr desc = FindLangElement(element, u"desc"))
    property.Description = ExpandText(VXXML::NodeTypedValue(desc), true);
  if (IXMLDOMElementPtr group = FindLangElement(element, u"group"))
    property.Group = ExpandText(VXXML::NodeTypedValue(group), true);
  if (!ReadObjectPropertyChoices(element, property)) result = false;
  if (!property.Name.IsEmpty() && !table.Add(number, property)) {
    message.Format(u"Duplicate resid for object property %s", property.ResID.GetString());
    result = Fail(message);
  }
  return result;
}

bool VXRMLoader::ReadObjectPropertyChoices(IXMLDOMElementPtr element,
                                           VXRMObjectPropertiesTable::SObjectProperty& property) {
  bool result = true;
  for (IXMLDOMElementPtr choice : SelectElements(element, u"choices/choice"))
    if (!ReadObjectPropertyChoice(choice, property)) result = false;
  ObjPropsKeepFirstDefault(property.Choices);
  return result;
}

// One choice: one without its text is dropped; a faulty mark or colour
// leaves the choice without it. False after any of these faults.
bool VXRMLoader::ReadObjectPropertyChoice(IXMLDOMElementPtr element,
                                          VXRMObjectPropertiesTable::SObjectProperty& property) {
  ObjPropsChoice choice;
  if (VXXML::HasAttribute(element, u"data", choice.DataText) && !VXXML::ParseInt(choice.DataText, choice.Data))
    choice.Data = 0;
  IXMLDOMElementPtr text = FindLangElement(element, u"c");
  if (!text) return Fail(u"Missing c node object property choice");
  choice.Text = ExpandText(VXXML::NodeTypedValue(text), true);
  VXXML::HasAttribute(text, u"desc", choice.Description);
  bool result = true;
  CString value;
  bool isDefault = false;
  if (VXXML::HasAttribute(element, u"default", value)) {
    if (!VXXML::ParseBool(value, isDefault))
      result = Fail(u"Invalid default attribute in choice");
    else if (isDefault)
      choice.Flags |= ObjPropsChoice::FlagDefault;
  }
  const struct {
    const char16_t* attribute;
    COLORREF* color;
    DWORD flag;
    const char16_t* error;
  } colors[] = {
      {u"textcolor", &choice.TextColor, ObjPropsChoice::FlagTextColor, u"Invalid textcolor attribute in choice"},
      {u"backcolor", &choice.BackColor, ObjPropsChoice::FlagBackColor, u"Invalid backcolor attribute in choice"}};
  for (const auto& color : colors) {
    if (!VXXML::HasAttribute(element, color.attribute, value)) continue;
    if (VXXML::ParseColor(value, *color.color))
      choice.Flags |= color.flag;
    else
      result = Fail(color.error);
  }
  property.Choices.push_back(choice);
  return result;
}
