// The loader's command table: the commands in document order with their
// captions, help, hot keys and picture positions, the command bitmap map and
// the command reference map that later texts expand. The frame of the load
// is in VXRMLoader.cpp.
#include <algorithm>
#include <unordered_set>
#include <utility>

#include "base/TZLLogfile.h"
#include "base/VXXML.h"
#include "resources/VXRMLoader.h"

bool VXRMLoader::LoadCommandTable(IXMLDOMElementPtr section, std::vector<VXRMCommand>& commands) {
  CTZLogfileMethodTracker tracker(m_log, 2, u"VXRMLoader::LoadCommandTable", __LINE__, kLogSource);
  commands.clear();
  // Room for every numbered id at once: growing a large list step by step
  // costs more than the commands themselves.
  commands.reserve(m_commandIDs.Items().size());
  m_commandBitmaps.clear();
  m_commandNumbers.clear();
  bool result = true;
  for (IXMLDOMElementPtr group : SelectElements(section, u"command_group")) {
    CString groupBitmap;
    if (VXXML::HasAttribute(group, u"bmid", groupBitmap)) groupBitmap = ExpandText(groupBitmap, false);
    // Pictures without a written position take the group's next one.
    LONG runningIndex = 0;
    for (IXMLDOMElementPtr element : SelectElements(group, u"cmd"))
      if (!ReadCommand(element, groupBitmap, runningIndex, result, commands)) return false;
  }
  return result;
}

// One cmd; false when it ends the table at once. Once the table has failed,
// the later commands still number their help ids and record their pictures
// but are not added.
bool VXRMLoader::ReadCommand(IXMLDOMElementPtr element, const CString& strGroupBitmap, LONG& runningIndex,
                             bool& result, std::vector<VXRMCommand>& commands) {
  VXRMCommand command;
  CString resid;
  if (!VXXML::HasAttribute(element, u"resid", resid)) return Fail(u"Missing resid for command_table enty");
  CString id(resid);
  id.Trim();
  id = ExpandText(id, false);
  command.ID() = m_commandIDs.MapStrID(id, nullptr);
  if (m_commandNumbers.count(command.ID()) != 0) {
    m_strError.Format(u"Duplicate resid for command_table enty %s", ExpandText(resid, false).GetString());
    return false;
  }
  CString help;
  if (VXXML::HasAttribute(element, u"helpid", help) && !(help = ExpandText(help, false)).IsEmpty())
    command.HelpID() = m_helpIDs.AddID(help, 0, false, nullptr);
  ReadCommandBitmap(element, strGroupBitmap, command.ID());
  if (!ReadCommandBitmapIndex(element, runningIndex, command)) result = Fail(u"Invalid bitmap index for node");
  if (!result) return true;
  IXMLDOMElementPtr language = FindLangElement(element, u"c");
  if (!language) return true;
  if (!ReadCommandLanguage(language, resid, command)) {
    result = false;
    return true;
  }
  m_commandRefs.insert_or_assign(id, command.Text());
  m_commandNumbers.insert(command.ID());
  commands.push_back(std::move(command));
  return true;
}

// An empty bmid records nothing and keeps the group's strip away too.
void VXRMLoader::ReadCommandBitmap(IXMLDOMElementPtr element, const CString& strGroupBitmap, LONG nID) {
  CString bitmap;
  if (VXXML::HasAttribute(element, u"bmid", bitmap)) bitmap = ExpandText(bitmap, false);
  else bitmap = strGroupBitmap;
  if (!bitmap.IsEmpty()) m_commandBitmaps.insert_or_assign(nID, bitmap);
}

// A written position moves the running index past itself; a negative one
// (no picture) leaves it.
bool VXRMLoader::ReadCommandBitmapIndex(IXMLDOMElementPtr element, LONG& runningIndex, VXRMCommand& command) {
  CString text;
  if (!VXXML::HasAttribute(element, u"bmidx", text)) {
    command.BitmapIndex() = runningIndex++;
    return true;
  }
  int index = 0;
  if (!VXXML::ParseInt(ExpandText(text, false), index)) return false;
  command.BitmapIndex() = index;
  if (index >= 0) runningIndex = std::max(runningIndex, static_cast<LONG>(index + 1));
  return true;
}

bool VXRMLoader::ReadCommandLanguage(IXMLDOMElementPtr language, const CString& strResID, VXRMCommand& command) {
  CString text;
  if (VXXML::HasAttribute(language, u"hotkey", text) && !(text = ExpandText(text, false)).IsEmpty())
    command.SetHotkey(text, this);
  if (VXXML::HasAttribute(language, u"helptext", text)) {
    command.HelpText() = ExpandText(text, true);
    const CString key = command.GetHotKeyName();
    if (!command.HelpText().IsEmpty() && !key.IsEmpty())
      command.HelpText().Format(u"%s (%s)", CString(command.HelpText()).GetString(), key.GetString());
  }
  command.Text() = ExpandText(VXXML::NodeTypedValue(language), false);
  if (!command.Text().IsEmpty()) return true;
  m_strError.Format(u"Missing name for command %ld %s", command.ID(), ExpandText(strResID, false).GetString());
  return false;
}
