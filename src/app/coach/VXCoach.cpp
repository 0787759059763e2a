// VXCoach (VXCoach.h): reading the topics file and the page frame, moving
// between topics and resolving a link topic's address.
#include "src/app/coach/VXCoach.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXXML.h"
#include "sq/VXSettingsStore.h"
#include "ui/MessageBox.h"
#include "xml/XmlDom.h"

namespace {

// Whether the text holds the part, without regard to case.
bool CoachContainsNoCase(CString text, CString part) {
  return text.MakeLower().Find(part.MakeLower().GetString()) >= 0;
}

// Each element the path selects, in document order, until visit answers
// false; false then.
template <typename Visit>
bool CoachEachElement(IXMLDOMDocument* document, const char16_t* path, Visit visit) {
  IXMLDOMNodeListPtr nodes = document->selectNodes(_bstr_t(path));
  const LONG count = nodes ? nodes->Getlength() : 0;
  for (LONG i = 0; i < count; ++i)
    if (!visit(IXMLDOMElementPtr(nodes->Getitem(i)))) return false;
  return true;
}

}  // namespace

VXCoach::VXCoach(CTZLLogfile* log) : m_log(log) {}

// The application has stored the topic already when the settings store
// has closed before the coach goes.
VXCoach::~VXCoach() {
  if (VXSettingsStore::Instance()->IsOpen()) StoreLastTopic();
}

bool VXCoach::Open(const CString& strXMLPath, const CString& strFolder, const CString& strLanguage) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"VXCoach::Open", __LINE__, RK_SOURCE_FILE);
  m_strXMLPath = strXMLPath;
  m_strFolder = strFolder;
  if (m_strFolder.IsEmpty() || m_strFolder.Right(1) != u"\\") m_strFolder += u"\\";
  m_strLanguage = strLanguage;
  m_strLastError.Empty();
  m_topics.clear();
  m_strCurrentTopic.Empty();
  try {
    bool result = ReadTopicsFile();
    ChooseCurrentTopic();
    // The frame is read even when the topics were not: a text topic read
    // before an error still shows.
    if (!ReadPageFrame()) result = false;
    return result;
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool VXCoach::Fail(const CString& strError) {
  m_strLastError = strError;
  if (m_log) m_log->AddError(strError.GetString(), __LINE__, RK_SOURCE_FILE);
  return false;
}

bool VXCoach::ReadTopicsFile() {
  IXMLDOMDocument2Ptr document;
  CString error;
  if (!VXXML::LoadDocument(m_strXMLPath, document, error)) return Fail(error);
  const bool topics = CoachEachElement(document, u"vxcoach_resources/topic",
                                       [this](IXMLDOMElementPtr element) { return ReadTopic(element); });
  // The placeholders are read after a topic error too.
  CoachEachElement(document, u"vxcoach_resources/placeholders/p", [this](IXMLDOMElementPtr element) {
    ReadPlaceholder(element);
    return true;
  });
  return topics;
}

bool VXCoach::ReadTopic(IXMLDOMElement* element) {
  STopic topic;
  CString value;
  if (VXXML::HasAttribute(element, u"contextid", value)) VXXML::ParseInt(value, topic.ContextID);
  if (!VXXML::HasAttribute(element, u"id", topic.ID)) return Fail(u"Missing id for topic.");
  topic.ID.Trim();
  if (VXXML::HasAttribute(element, u"href", topic.Href)) {
    topic.Href.Trim();
    m_topics.push_back(topic);
    return true;
  }
  IXMLDOMElementPtr text = VXXML::FindLangNode(element, u"t", m_strLanguage.GetString(), u"en", true);
  CString error;
  if (!text) {
    error.Format(u"Missing text for current language for topic %s", topic.ID.GetString());
    return Fail(error);
  }
  topic.Text = VXXML::NodeTypedValue(text);
  if (FindTopic(topic.ID) != m_topics.end()) {
    error.Format(u"Duplicate id for topic %s", topic.ID.GetString());
    ::MessageBoxW(nullptr, error.GetString(), u"Orvida", MB_OK | MB_ICONWARNING);
    return Fail(error);
  }
  m_topics.push_back(topic);
  return true;
}

void VXCoach::ReadPlaceholder(IXMLDOMElement* element) {
  CString token;
  if (!VXXML::HasAttribute(element, u"token", token) || token.IsEmpty()) return;
  IXMLDOMElementPtr text = VXXML::FindLangNode(element, u"l", m_strLanguage.GetString(), u"en", true);
  if (text) m_placeholders.emplace(token, VXXML::NodeTypedValue(text));
}

void VXCoach::ChooseCurrentTopic() {
  if (m_topics.empty()) return;
  m_strCurrentTopic = VXSettingsStore::Instance()->GetStringU(kLastTopicSetting, u"");
  // Every start shows the tip after the one shown last.
  if (m_strCurrentTopic.IsEmpty())
    m_strCurrentTopic = m_topics.front().ID;
  else
    Navigate(eNavNext);
}

bool VXCoach::ReadPageFrame() {
  CString text;
  if (!CRKFile::ReadTextFile((m_strFolder + u"base.html").GetString(), text, 0, true))
    return Fail(u"base.html not found.");
  for (const auto& [token, replacement] : m_placeholders) text.Replace(token.GetString(), replacement.GetString());
  m_strPageFrame = text;
  return true;
}

std::vector<VXCoach::STopic>::const_iterator VXCoach::FindTopic(const CString& strID) const {
  return std::find_if(m_topics.begin(), m_topics.end(), [&](const STopic& topic) { return topic.ID == strID; });
}

void VXCoach::Navigate(int nMode, const CString& strID) {
  const size_t count = m_topics.size();
  if (count < 2) return;
  const auto found = FindTopic(m_strCurrentTopic);
  const size_t now = found == m_topics.end() ? 0 : static_cast<size_t>(found - m_topics.begin());
  switch (nMode) {
    case eNavFirst:
      m_strCurrentTopic = m_topics.front().ID;
      break;
    case eNavLast:
      m_strCurrentTopic = m_topics.back().ID;
      break;
    case eNavNext:
      m_strCurrentTopic = m_topics[(now + 1) % count].ID;
      break;
    case eNavPrevious:
      m_strCurrentTopic = m_topics[(now + count - 1) % count].ID;
      break;
    case eNavID: {
      const auto wanted = FindTopic(strID);
      m_strCurrentTopic = wanted == m_topics.end() ? CString() : wanted->ID;
      break;
    }
    default:
      break;
  }
}

bool VXCoach::GetTopicURL(const CString& strID, CString& strURL) const {
  strURL.Empty();
  const auto topic = FindTopic(strID);
  if (topic == m_topics.end()) return false;
  if (CoachContainsNoCase(topic->Href, u"://") && !CoachContainsNoCase(topic->Href, u"file://")) {
    strURL = topic->Href;
    strURL.Replace(u"{langid}", m_strLanguage.GetString());
    return true;
  }
  strURL = TopicFile(topic->Href);
  return !strURL.IsEmpty();
}

// The first of the language's, its base part's and English subfolders that
// holds the file; empty when none does.
CString VXCoach::TopicFile(const CString& strHref) const {
  CString file = strHref;
  const int scheme = CString(strHref).MakeLower().Find(u"file://");
  if (scheme >= 0) file.Delete(scheme, 7);
  file.Replace(u'/', u'\\');
  file.TrimLeft(u'\\');
  std::vector<CString> languages{m_strLanguage};
  if (const int dash = m_strLanguage.Find(u'-'); dash > 0) languages.push_back(m_strLanguage.Left(dash));
  languages.push_back(u"en");
  for (const CString& language : languages) {
    const CString path = m_strFolder + language + u"\\" + file;
    if (!language.IsEmpty() && VXFileSystem::FileExistsStatic(path)) return path;
  }
  return CString();
}

// A coach that read no topics has nothing to remember, and would wipe the
// topic a working topics file left.
void VXCoach::StoreLastTopic() {
  if (m_topics.empty()) return;
  try {
    VXSettingsStore::Instance()->SetStringU(kLastTopicSetting, m_strCurrentTopic.GetString());
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}
