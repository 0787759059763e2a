#pragma once
// The variable parser and its engine context that one request expands a
// client's templates with, file by file. The context is registered with the
// parser when made and detached before both go. One thread uses an
// expander; the parser serialises its own expansions.
//
// A template that names a variable function reaching beyond the catalogued
// file (COrvidaWebServices::VariableTemplateAllowed) is a failed expansion.
#include <memory>

#include "engine/query/RKVarParser.h"
#include "engine/query/RKVarParserContextEngine.h"
#include "webservices/service/OrvidaWebServices.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;

class COrvidaWebServicesVariableExpander {
 public:
  explicit COrvidaWebServicesVariableExpander(CRKEngine5* engine)
      : m_parser(std::make_unique<CRKVarParser>(engine)),
        m_context(std::make_unique<CRKVarParserContextEngine>(m_parser.get())) {
    m_context->Create();
  }
  ~COrvidaWebServicesVariableExpander() { m_parser->RemoveContext(m_context.get()); }
  COrvidaWebServicesVariableExpander(const COrvidaWebServicesVariableExpander&) = delete;
  COrvidaWebServicesVariableExpander& operator=(const COrvidaWebServicesVariableExpander&) = delete;

  void SetFile(UINT file) { m_context->SetFile(file, false); }
  // The template expanded for the current file; false (out unchanged) when
  // it is refused or cannot be expanded.
  bool Expand(const CString& text, CString& out, bool xmlEscape) {
    return COrvidaWebServices::VariableTemplateAllowed(text) && m_parser->Parse(text, out, true, xmlEscape, false);
  }

 private:
  std::unique_ptr<CRKVarParser> m_parser;
  std::unique_ptr<CRKVarParserContextEngine> m_context;
};
