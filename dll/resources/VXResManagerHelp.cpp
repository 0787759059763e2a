// The resource manager's status-bar help texts beyond the commands' own:
// the menu items' texts and the framework's standard ids. The map is
// filled by Load (VXResManager.cpp) and read by GetMenuHelp.
#include "resources/VXRMMenu.h"
#include "resources/VXResManager.h"
#include "ui/AfxRes.h"

namespace {
// Adds help texts to m_mapHelpTexts, keyed by number, from two sources: the menu tree and a fixed
// table of framework ids. ParseCommandHelp walks one menu node and all below it, while AddMFCHelp
// goes through the table. Both use emplace, so whatever reached a number first stays, and the
// order of the calls decides which text wins.
struct ResManagerHelpStandard {
  const char16_t* id;
  LONG number;
};

// The framework's ids in the order their texts go in.
constexpr ResManagerHelpStandard kResManagerHelpStandard[] = {
    {u"AFX_IDS_IDLEMESSAGE", AFX_IDS_IDLEMESSAGE},   {u"AFX_IDS_HELPMODEMESSAGE", AFX_IDS_HELPMODEMESSAGE},
    {u"AFX_IDS_APP_TITLE", AFX_IDS_APP_TITLE},       {u"ID_HELP_USING", ID_HELP_USING},
    {u"ID_FILE_MRU_FILE1", ID_FILE_MRU_FILE1},       {u"ID_FILE_MRU_FILE2", ID_FILE_MRU_FILE1 + 1},
    {u"ID_FILE_MRU_FILE3", ID_FILE_MRU_FILE1 + 2},   {u"ID_FILE_MRU_FILE4", ID_FILE_MRU_FILE1 + 3},
    {u"ID_FILE_MRU_FILE5", ID_FILE_MRU_FILE1 + 4},   {u"ID_FILE_MRU_FILE6", ID_FILE_MRU_FILE1 + 5},
    {u"ID_FILE_MRU_FILE7", ID_FILE_MRU_FILE1 + 6},   {u"ID_FILE_MRU_FILE8", ID_FILE_MRU_FILE1 + 7},
    {u"ID_FILE_MRU_FILE9", ID_FILE_MRU_FILE1 + 8},   {u"ID_FILE_MRU_FILE10", ID_FILE_MRU_FILE1 + 9},
    {u"ID_FILE_MRU_FILE11", ID_FILE_MRU_FILE1 + 10}, {u"ID_FILE_MRU_FILE12", ID_FILE_MRU_FILE1 + 11},
    {u"ID_FILE_MRU_FILE13", ID_FILE_MRU_FILE1 + 12}, {u"ID_FILE_MRU_FILE14", ID_FILE_MRU_FILE1 + 13},
    {u"ID_FILE_MRU_FILE15", ID_FILE_MRU_FILE1 + 14}, {u"ID_FILE_MRU_FILE16", ID_FILE_MRU_FILE16},
    {u"ID_INDICATOR_EXT", ID_INDICATOR_EXT},         {u"ID_INDICATOR_CAPS", ID_INDICATOR_CAPS},
    {u"ID_INDICATOR_NUM", ID_INDICATOR_NUM},         {u"ID_INDICATOR_SCRL", ID_INDICATOR_SCRL},
    {u"ID_INDICATOR_OVR", ID_INDICATOR_OVR},         {u"ID_INDICATOR_REC", ID_INDICATOR_REC},
};
}  // namespace

void VXResManager::ParseCommandHelp(std::vector<VXRMMenuItemBase*>::const_iterator node) {
  const VXRMMenuItemBase* base = *node;
  // Separators and other node types have no help text, and the cast below holds for these two
  // types alone.
  if (base->Type() != VXRMMenuItemBase::eItem && base->Type() != VXRMMenuItemBase::eMenu) return;
  // A number already present keeps its text, so walking the same menus again adds nothing.
  m_mapHelpTexts.emplace(base->ID(), static_cast<const VXRMMenuItem*>(base)->HelpText());
  if (base->Type() != VXRMMenuItemBase::eMenu) return;
  const auto& items = static_cast<const VXRMMenu*>(base)->Items();
  // Submenus are followed to any depth; a menu's own text goes in before those of its items.
  for (auto child = items.begin(); child != items.end(); ++child) ParseCommandHelp(child);
}

void VXResManager::AddMFCHelp() {
  // The text is fetched by name but stored by number: ID_FILE_MRU_FILE3 goes in under
  // ID_FILE_MRU_FILE1 + 2.
  for (const ResManagerHelpStandard& standard : kResManagerHelpStandard)
    m_mapHelpTexts.emplace(standard.number, GetString(standard.id));
}
