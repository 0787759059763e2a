#pragma once
// VXCoach: the program's series of tips ("topics") and their page frame.
// Open reads the topics and the text placeholders from the coach's XML file
// (root vxcoach_resources; a topic's text is the typed value of its t
// element, HTML written as CDATA or escaped), in the language asked for
// with fallbacks, and
// the page frame "base.html" of the coach folder; GetTopicURL resolves a
// link topic to the address the coach window shows. The application owns
// the one coach from start-up to shutdown; the coach dialog and its window
// read it. Main thread only.
//
// Folders: the coach folder always ends with one backslash; a topic's file
// lies in the subfolder named by the language code ("de-DE"), else by the
// code's part before "-" ("de"), else in "en".
//
// Error rule: Open logs each failure, keeps it as the last error and
// answers false; what could be read before it stays usable. GetTopicURL
// answers false for an unknown topic or a file that exists nowhere. No
// member throws.
#include <map>
#include <vector>

#include "win32/WinString.h"

class CTZLLogfile;
class IXMLDOMElement;

class VXCoach {
 public:
  struct STopic {
    CString ID;
    // Empty for a text topic; a web address or a file of the coach folder.
    CString Href;
    // The topic's markup in the language chosen; empty for a link topic.
    CString Text;
    int ContextID = 0;
  };
  // The user setting that keeps the topic shown last.
  static constexpr const char16_t* kLastTopicSetting = u"dlg.coach.lastopic";
  // How Navigate moves.
  enum ENavigate { eNavFirst = 0, eNavLast = 1, eNavNext = 2, eNavPrevious = 3, eNavID = 4 };

  explicit VXCoach(CTZLLogfile* log);
  // Stores the current topic while the settings store is open.
  virtual ~VXCoach();
  VXCoach(const VXCoach&) = delete;
  VXCoach& operator=(const VXCoach&) = delete;

  bool Open(const CString& strXMLPath, const CString& strFolder, const CString& strLanguage);
  // The first topic of that id (exact compare), or the end.
  std::vector<STopic>::const_iterator FindTopic(const CString& strID) const;
  // Fewer than two topics: nothing changes. An id that names no topic
  // counts as the first topic.
  void Navigate(int nMode, const CString& strID = CString());
  // A web address with "{langid}" replaced by the language code, or the
  // path of the topic's file in the coach folder (see the folders above).
  bool GetTopicURL(const CString& strID, CString& strURL) const;
  // Writes the current topic's id to the user's settings; nothing when no
  // topics were read.
  void StoreLastTopic();

  // ---- read access for the coach dialog and window
  const std::vector<STopic>& Topics() const { return m_topics; }
  // The dialog sets it directly while the user pages.
  CString& CurrentTopic() { return m_strCurrentTopic; }
  // The text of base.html with its placeholders replaced; it holds
  // "{topic.text}" and "{base}" for the coach window.
  const CString& PageFrame() const { return m_strPageFrame; }
  const CString& Folder() const { return m_strFolder; }
  const CString& XMLPath() const { return m_strXMLPath; }
  const CString& Language() const { return m_strLanguage; }
  const CString& LastError() const { return m_strLastError; }

 private:
  bool ReadTopicsFile();
  // False when the topic stops the reading.
  bool ReadTopic(IXMLDOMElement* element);
  void ReadPlaceholder(IXMLDOMElement* element);
  void ChooseCurrentTopic();
  bool ReadPageFrame();
  bool Fail(const CString& strError);
  CString TopicFile(const CString& strHref) const;

  CTZLLogfile* m_log;
  CString m_strXMLPath;
  CString m_strLanguage;
  CString m_strFolder;
  std::vector<STopic> m_topics;
  CString m_strCurrentTopic;
  CString m_strPageFrame;
  // Ascending token order; a token read twice keeps its first text, also
  // across a second Open.
  std::map<CString, CString> m_placeholders;
  CString m_strLastError;
};
