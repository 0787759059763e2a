#pragma once
// The parser: a source's tokens become a Module (parse/Program.h), every name
// resolved, or a syntax error with its number, text and line (Language.md,
// "Syntax errors"); nothing of a source that fails is kept.
#include <memory>
#include <string>
#include <unordered_set>

#include "com/Dispatch.h"
#include "com/TypeInfo.h"
#include "parse/Program.h"
#include "run/Errors.h"

namespace plat::script {

// What names a source may use beyond its own: the type library's classes and
// interfaces (for As) and the application class's members (global names).
struct ParseScope {
  ITypeLib* library = nullptr;
  IDispatch* application = nullptr;
  bool HasType(const std::u16string& folded) const;
  bool HasApplicationMember(const std::u16string& name) const;
  // The type library's names, folded, read on first use.
  mutable std::unique_ptr<std::unordered_set<std::u16string>> types;
};

// False with the syntax error (its line set) when the source does not read.
bool ParseModuleSource(const std::u16string& source, const ParseScope& scope, Module* module, RunError* error);
// A procedure's first line alone ("Sub Name(A As T, ByRef B As String)").
bool ParsePrototype(const std::u16string& text, const ParseScope& scope, Procedure* prototype, RunError* error);
// An expression in the scope of a procedure of the module (the debugger's
// evaluation); names the procedure lacks are found as the module's.
bool ParseExpressionIn(const std::u16string& text, const ParseScope& scope, Module* module, Procedure* procedure,
                       ExprPtr* expr, RunError* error);

// Whether the procedure has the prototype's kind, parameters and types.
bool SameSignature(const Procedure& procedure, const Procedure& prototype);

}  // namespace plat::script
