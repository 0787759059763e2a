#pragma once
// A resource file with a command table and a menu table, for the tests of
// menus, accelerators, hot key managers and help texts: a main menu whose
// first child is the "&File" sub-menu, a menu of mnemonics and hot keys, a
// context menu with a sub-menu at position 2, and a string that refers to
// a menu's caption.
#include <string>
#include <utility>
#include <vector>

#include "dll/resources/tests/ResourceLoaderRun.h"

namespace resourcetest {

// A cmd with its caption in German and as the x-default text.
inline std::string MenuFileCommand(const std::string& id, const std::string& caption, const std::string& c = "") {
  return "<cmd resid=\"" + id + "\"><c xml:lang=\"de\"" + c + ">" + caption + " (de)</c><c xml:lang=\"x-default\"" +
         c + ">" + caption + "</c></cmd>";
}

inline std::string MenuFileMenu(const std::string& id, const std::string& name, const std::string& children,
                                const std::string& n = "") {
  return "<menu resid=\"" + id + "\"><name><n xml:lang=\"x-default\"" + n + ">" + name + "</n></name>" + children +
         "</menu>";
}

inline std::string MenuFileCommands() {
  return "<base_id>32000</base_id><command_group>" +
         MenuFileCommand("ID_OPEN", "&amp;Open", " hotkey=\"Ctrl+O\" helptext=\"Opens a file\"") +
         MenuFileCommand("ID_SAVE", "&amp;Save", " helptext=\"Saves the file\"") +
         MenuFileCommand("ID_EXIT", "E&amp;xit", " helptext=\"\"") + MenuFileCommand("ID_FILECMD", "&amp;File") +
         MenuFileCommand("ID_LOWER", "&amp;open") + MenuFileCommand("ID_AMP", "A&amp;&amp;B") +
         MenuFileCommand("ID_DIGIT", "&amp;1 One") + MenuFileCommand("ID_QUESTION", "&amp;? Help") +
         MenuFileCommand("ID_EURO", "&amp;\u20ac Euro") +
         MenuFileCommand("ID_HOT", "Hot", " hotkey=\"Ctrl+Shift+H\"") +
         MenuFileCommand("ID_FIND", "&amp;Find", " hotkey=\"Ctrl+K|Ctrl+F\"") +
         MenuFileCommand("ID_HELP_USING", "Help", " helptext=\"The own help of a standard id\"") +
         MenuFileCommand("ID_UNNAMED", "Unnamed") +
         // Numbered by the table, but without a caption in the languages loaded.
         "<cmd resid=\"ID_FRENCH\"><c xml:lang=\"fr\">fr</c></cmd></command_group>";
}

inline std::string MenuFileMenus() {
  const std::string file =
      MenuFileMenu("IDM_FILE", "&amp;File",
                   "<item>ID_OPEN</item><item skiptoolbar=\"1\">ID_SAVE</item><separator/>"
                   "<item canhide=\"yes\" skiptoolbar=\"no\">ID_EXIT</item>",
                   " hotkey=\"Alt+F\" helptext=\"File commands\" helpid=\"HID_FILE\"");
  const std::string edit = MenuFileMenu("IDM_EDIT", "&amp;Edit", "<item>ID_FIND</item>");
  return "<base_id>2000</base_id>" +
         MenuFileMenu("IDM_MAIN", "Main", file + "<item>ID_OPEN</item><separator/>" + edit + "<!-- note --><other/>") +
         MenuFileMenu("IDM_KEYS", "Keys",
                      "<item>ID_FILECMD</item><item>ID_LOWER</item><item>ID_AMP</item><item>ID_DIGIT</item>"
                      "<item>ID_QUESTION</item><item>ID_EURO</item><item>ID_HOT</item><item>ID_FIND</item>") +
         MenuFileMenu("IDM_CONTEXT", "Context",
                      "<item>ID_OPEN</item><separator/>" +
                          MenuFileMenu("IDM_MORE", "&amp;More", "<item>ID_SAVE</item><item>ID_EXIT</item>") +
                          "<item>ID_HOT</item>");
}

inline testsupport::ResourceFile MenuResourceFile() {
  return SmallResourceFile(
      {{"id_map", "<rid resid=\"ID_HELP_USING\">57668</rid>"},
       {"command_table", MenuFileCommands()},
       {"menu_table", MenuFileMenus()},
       {"string_table",
        "<string_group><str resid=\"VXR_SEE_FILE\"><s xml:lang=\"x-default\">See [[mIDM_FILE]]</s></str>"
        "<str resid=\"AFX_IDS_APP_TITLE\"><s xml:lang=\"x-default\">Orvida</s></str>"
        "<str resid=\"ID_INDICATOR_CAPS\"><s xml:lang=\"x-default\">CAP</s></str></string_group>"}});
}

// A manager loaded from the menu file.
inline bool LoadMenuManager(VXResManager& manager, const testsupport::TestFolder& folder, CString& error) {
  const std::u16string path = MenuResourceFile().WriteTo(folder, "res.xml");
  return manager.Load(path.c_str(), error, false);
}

}  // namespace resourcetest
