// The parser of modules, prototypes and debugger expressions (Language.md,
// "Statements" and "Expressions"); blocks are lowered to jumps here.
#include "parse/Parser.h"

#include <functional>

#include "builtins/Builtins.h"
#include "lex/Lexer.h"
#include "run/Values.h"

namespace plat::script {

// Builds the procedures, variables, expression trees and flat instruction lists of a Module from
// the lexer's tokens by recursive descent. The entry functions at the end lex their text, run a
// ModuleParser over it and turn its ParserFailure into a false return with the error. Statements
// emit instructions at once and fill in jump targets when the place is known; GoTo labels wait for
// the procedure's end. Names not yet known wait until the whole text is read, so a procedure may
// call one written below it. ParseScope supplies the type names and application members from
// outside the source.
bool ParseScope::HasType(const std::u16string& folded) const {
  if (!library) return false;
  // The names are gathered on the first question and kept, so later questions do not walk the
  // library again. A type that cannot be read is passed over and the rest still count.
  if (!types) {
    types = std::make_unique<std::unordered_set<std::u16string>>();
    const UINT count = library->GetTypeInfoCount();
    for (UINT i = 0; i < count; ++i) {
      TYPEKIND kind = TKIND_ENUM;
      // Enumerations are left out because a hit here makes AsType declare an object.
      if (FAILED(library->GetTypeInfoType(i, &kind)) || kind == TKIND_ENUM) continue;
      BSTR name = nullptr;
      if (SUCCEEDED(library->GetDocumentation(static_cast<INT>(i), &name, nullptr, nullptr, nullptr)) && name)
        types->insert(FoldName(std::u16string(name, SysStringLen(name))));
      // SysFreeString accepts null, so the failed case needs no branch of its own.
      SysFreeString(name);
    }
  }
  return types->count(folded) != 0;
}

bool ParseScope::HasApplicationMember(const std::u16string& name) const {
  if (!application) return false;
  // GetIDsOfNames takes pointers to writable strings, so the const name is copied first.
  std::u16string copy = name;
  LPOLESTR names[] = {copy.data()};
  DISPID id = DISPID_UNKNOWN;
  return SUCCEEDED(application->GetIDsOfNames(IID_NULL, names, 1, kScriptLocale, &id));
}

namespace {

// The one exception that leaves the parser, caught by the entry functions. RunError thrown by the
// value helpers is a different type and has to be turned into this one where those helpers are
// called.
struct ParserFailure {
  RunError error;
};

// A name that is a word of the language, not a variable's.
bool ParserIsKeyword(const std::u16string& w) { return IsKeyword(w); }

// A loop being parsed. The exits are indexes of jumps emitted for Exit statements; their targets
// are set when the loop's end is reached.
struct ParserLoop {
  bool isFor;  // For or For Each (Exit For), else Do (Exit Do)
  std::vector<int> exits;
};

// A name still to be resolved, with the procedure it was used in (null at module level). Moving
// the ExprPtr that owns the node leaves the node where it is, so its address can be kept here.
struct ParserPending {
  Expr* expr;
  Procedure* proc;
  bool callTarget;
};

// Parses one text and is then done. It keeps references to the tokens and the scope, so both must
// outlive it, and it writes results into the module as it goes.
class ModuleParser {
 public:
  ModuleParser(const std::vector<Token>& tokens, const ParseScope& scope, Module* module)
      : m_t(tokens), m_scope(scope), m_module(module) {}

  void ParseModule() {
    while (!AtKind(TokenKind::kEof)) {
      if (SkipEnds()) continue;
      ModuleStatement();
    }
    // Only now are all procedures and module variables known, so the waiting names can be settled.
    ResolvePending();
  }

  // Accepts a header alone, with nothing after it. No names are resolved afterwards: a default
  // value must already be constant when it is read, or the header fails.
  void ParsePrototypeOnly(Procedure* proto) {
    SkipEnds();
    bool isFunction = false;
    if (Word(u"sub"))
      isFunction = false;
    else if (Word(u"function"))
      isFunction = true;
    else
      Fail(kSyntaxExpected, u"Expected: Sub or Function");
    ProcedureHeader(proto, isFunction);
    SkipEnds();
    if (!AtKind(TokenKind::kEof)) Fail(kSyntaxExpected, u"Expected: end of statement");
  }

  ExprPtr ParseLoneExpression(Procedure* proc) {
    m_proc = proc;
    // Makes an unknown name an error. Without it, evaluating a mistyped name would add a new
    // variable to the procedure being looked at.
    m_evaluating = true;
    ExprPtr e = Expression();
    SkipEnds();
    if (!AtKind(TokenKind::kEof)) Fail(kSyntaxExpected, u"Expected: end of statement");
    ResolvePending();
    return e;
  }

 private:
  // ---- tokens
  const Token& Peek(size_t ahead = 0) const {
    // Looking past the end gives the last token, which is kEof, so callers can peek ahead freely.
    // The token list must not be empty; LexSource always ends it with kEof.
    const size_t i = std::min(m_i + ahead, m_t.size() - 1);
    return m_t[i];
  }
  bool AtKind(TokenKind k) const { return Peek().kind == k; }
  // Compares the folded form, so w has to be given in lower case.
  bool AtWord(const char16_t* w, size_t ahead = 0) const {
    return Peek(ahead).kind == TokenKind::kName && Peek(ahead).folded == w;
  }
  bool AtOp(const char16_t* op, size_t ahead = 0) const {
    return Peek(ahead).kind == TokenKind::kOperator && Peek(ahead).text == op;
  }
  // Steps past the word only when it matches and otherwise leaves the cursor alone. The chains of
  // alternatives depend on that; Opr works the same way for operators.
  bool Word(const char16_t* w) {
    if (!AtWord(w)) return false;
    ++m_i;
    return true;
  }
  bool Opr(const char16_t* op) {
    if (!AtOp(op)) return false;
    ++m_i;
    return true;
  }
  void ExpectWord(const char16_t* w, const char16_t* shown) {
    if (!Word(w)) Fail(kSyntaxExpected, std::u16string(u"Expected: ") + shown);
  }
  void ExpectOp(const char16_t* op) {
    if (!Opr(op)) Fail(kSyntaxExpected, std::u16string(u"Expected: ") + op);
  }
  // Inside a single-line If, Else ends the statement before it too.
  bool AtStatementEnd() const {
    return AtKind(TokenKind::kEnd) || AtKind(TokenKind::kEof) || (m_singleIf > 0 && AtWord(u"else"));
  }
  void EndStatement() {
    // The end of the text and the Else of a single-line If are left unread, because an outer level
    // still has to see them.
    if (AtKind(TokenKind::kEof) || (m_singleIf > 0 && AtWord(u"else"))) return;
    if (!AtKind(TokenKind::kEnd)) Fail(kSyntaxExpected, u"Expected: end of statement");
    ++m_i;
  }
  bool SkipEnds() {
    bool any = false;
    while (AtKind(TokenKind::kEnd)) {
      ++m_i;
      any = true;
    }
    return any;
  }
  // Keywords are name tokens too and are accepted here, which lets a member be called x.Select or
  // x.End. Callers that need a variable's name check for keywords themselves.
  Token Name(const char16_t* what = u"name") {
    if (!AtKind(TokenKind::kName)) Fail(kSyntaxExpected, std::u16string(u"Expected: ") + what);
    return m_t[m_i++];
  }
  // Reports the line of the next unread token. Where the culprit has already been consumed, FailAt
  // with its own line is the right one.
  [[noreturn]] void Fail(LONG number, std::u16string text) { FailAt(number, std::move(text), Peek().line); }
  [[noreturn]] void FailAt(LONG number, std::u16string text, LONG line) {
    throw ParserFailure{RunError{number, std::move(text), line}};
  }
  LONG Line() const { return Peek().line; }

  // ---- module level
  void ModuleStatement() {
    if (Word(u"option")) return OptionStatement();
    // After Private or Public a plain name declares a variable, so "Private x" needs no Dim. The
    // isPublic value is handed on to procedures only.
    bool isPublic = true, scoped = false;
    if (Word(u"private"))
      isPublic = false, scoped = true;
    else if (Word(u"public"))
      scoped = true;
    if (Word(u"sub")) return ProcedureDefinition(false, isPublic);
    if (Word(u"function")) return ProcedureDefinition(true, isPublic);
    if (Word(u"const")) return ConstStatement(nullptr);
    if (Word(u"dim") || scoped) return DeclareStatement(nullptr);
    Fail(kSyntaxUnknownStatement, u"Unknown statement: '" + Peek().text + u"'");
  }

  void OptionStatement() {
    if (Word(u"explicit"))
      m_module->optionExplicit = true;
    else if (Word(u"compare"))
      ExpectWord(u"binary", u"Binary");
    else if (Word(u"base")) {
      if (!(AtKind(TokenKind::kInteger) && Peek().real == 0)) Fail(kSyntaxInvalid, u"Only Option Base 0 is supported");
      ++m_i;
    } else
      Fail(kSyntaxExpected, u"Expected: Explicit");
    EndStatement();
  }

  TypeSpec AsType() {
    TypeSpec t;
    // Without "As" the caller gets the default TypeSpec.
    if (!Word(u"as")) return t;
    Word(u"new");
    const Token n = Name(u"type name");
    t.name = n.text;
    // The language's own types are looked up first, so a library type of the same name cannot
    // replace them.
    static const std::pair<const char16_t*, VARTYPE> kTypes[] = {
        {u"integer", VT_I2}, {u"long", VT_I4},     {u"single", VT_R4},    {u"double", VT_R8}, {u"currency", VT_CY},
        {u"date", VT_DATE},  {u"string", VT_BSTR}, {u"boolean", VT_BOOL}, {u"byte", VT_UI1},  {u"variant", VT_VARIANT}};
    for (const auto& [name, vt] : kTypes) {
      if (n.folded == name) {
        t.vt = vt;
        return t;
      }
    }
    // Object types share VT_DISPATCH; the name written is kept beside it, and SameSignature needs
    // it to tell them apart.
    if (n.folded == u"object" || m_scope.HasType(n.folded)) {
      t.object = true;
      t.vt = VT_DISPATCH;
      return t;
    }
    FailAt(kSyntaxUnknownType, u"Unknown type: '" + n.text + u"'", n.line);
  }

  // ---- declarations
  std::vector<Variable>& Slots(Procedure* proc) { return proc ? proc->slots : m_module->vars; }
  // Returns the slot's index, or -1. Hidden slots are skipped, so loop temporaries and a
  // function's result cannot be reached by a name in the source.
  int FindSlot(Procedure* proc, const std::u16string& folded) const {
    const auto& slots = proc ? proc->slots : m_module->vars;
    for (size_t i = 0; i < slots.size(); ++i)
      if (!slots[i].hidden && slots[i].folded == folded) return static_cast<int>(i);
    return -1;
  }
  // Looks only at the level being declared in, so a local may have the name of a module variable
  // and then hides it.
  bool NameTaken(Procedure* proc, const std::u16string& folded) const {
    if (FindSlot(proc, folded) >= 0) return true;
    auto& consts = proc ? m_procConsts : m_moduleConsts;
    return consts.count(folded) != 0;
  }

  LONG ConstantBound() {
    ExprPtr e = Expression();
    VARIANT v;
    if (!ConstantValue(*e, &v)) FailAt(kSyntaxInvalid, u"Constant expression required", e->line);
    // ToLong reports trouble with a RunError, which the entry functions do not catch, so it is
    // turned into a syntax error at the bound's line.
    try {
      return ToLong(v);
    } catch (const RunError& r) {
      FailAt(kSyntaxInvalid, r.text, e->line);
    }
  }

  void DeclareStatement(Procedure* proc) {
    do {
      const Token n = Name(u"variable name");
      if (ParserIsKeyword(n.folded)) FailAt(kSyntaxExpected, u"Expected: variable name", n.line);
      // Inside a function its own name stands for the result, so a local may not take it.
      if (NameTaken(proc, n.folded) || (proc && proc->isFunction && proc->folded == n.folded))
        FailAt(kSyntaxDuplicate, u"Duplicate declaration: '" + n.text + u"'", n.line);
      Variable v;
      v.name = n.text;
      v.folded = n.folded;
      if (Opr(u"(")) {
        v.array = true;
        // Empty parentheses leave bounds empty, which marks an array that ReDim may size later.
        if (!Opr(u")")) {
          do {
            LONG lo = 0, hi = ConstantBound();
            // The first number is the upper bound until "To" shows it was the lower one: "a(5)"
            // gives 0 to 5, "a(2 To 5)" moves 2 into lo and reads 5 into hi.
            if (Word(u"to")) lo = hi, hi = ConstantBound();
            v.bounds.emplace_back(lo, hi);
          } while (Opr(u","));
          ExpectOp(u")");
        }
      }
      v.type = AsType();
      // A use further up that found no such name is waiting in m_pending and will find this slot
      // in ResolvePending.
      Slots(proc).push_back(std::move(v));
    } while (Opr(u","));
    EndStatement();
  }

  // Constants get no slot. The value is computed here, and later uses are replaced by a literal in
  // BindConstant.
  void ConstStatement(Procedure* proc) {
    do {
      const Token n = Name(u"constant name");
      if (NameTaken(proc, n.folded)) FailAt(kSyntaxDuplicate, u"Duplicate declaration: '" + n.text + u"'", n.line);
      const TypeSpec type = AsType();
      ExpectOp(u"=");
      ExprPtr e = Expression();
      VARIANT v;
      if (!ConstantValue(*e, &v)) FailAt(kSyntaxInvalid, u"Constant expression required", e->line);
      try {
        // The value is converted once, at the declaration, so uses see the declared type. A failed
        // conversion becomes a syntax error at the expression's line.
        if (!type.object) CoerceTo(v, type.vt);
      } catch (const RunError& r) {
        FailAt(kSyntaxInvalid, r.text, e->line);
      }
      (proc ? m_procConsts : m_moduleConsts)[n.folded] = v;
    } while (Opr(u","));
    EndStatement();
  }

  // The value of a constant expression (literals, constants, operators).
  bool ConstantValue(const Expr& e, VARIANT* out) {
    try {
      // Folds a tree bottom up: "2 * (3 + 4)" first yields 7, then 14. Named constants known by
      // now are already literals in the tree, so a constant has to be declared above its use. Any
      // other kind of node returns false and the caller words the error.
      switch (e.kind) {
        case ExprKind::kConst:
          *out = e.value;
          return true;
        case ExprKind::kUnary: {
          VARIANT a;
          if (!ConstantValue(*e.args[0], &a)) return false;
          UnaryOp(e.op, a, *out);
          return true;
        }
        case ExprKind::kBinary: {
          VARIANT a, b;
          if (!ConstantValue(*e.args[0], &a) || !ConstantValue(*e.args[1], &b)) return false;
          BinaryOp(e.op, a, b, *out);
          return true;
        }
        default:
          return false;
      }
    } catch (const RunError& r) {
      FailAt(kSyntaxInvalid, r.text, e.line);
    }
  }

  // ---- procedures
  void ProcedureHeader(Procedure* proc, bool isFunction) {
    // Shared by definitions and prototypes, so it fills only the Procedure given and leaves the
    // registration in the module to the caller.
    const Token n = Name(u"procedure name");
    proc->name = n.text;
    proc->folded = n.folded;
    proc->isFunction = isFunction;
    proc->line = n.line;
    if (Opr(u"(")) {
      if (!Opr(u")")) {
        do {
          Param p;
          if (Word(u"optional")) p.optional = true;
          if (Word(u"byval"))
            p.byRef = false;
          else
            Word(u"byref");
          // Optional may stand before or after the passing mode, so it is looked for again here
          // unless it was already seen.
          if (p.optional == false && Word(u"optional")) p.optional = true;
          const Token pn = Name(u"parameter name");
          p.name = pn.text;
          p.folded = pn.folded;
          for (const Param& q : proc->params)
            if (q.folded == p.folded) FailAt(kSyntaxDuplicate, u"Duplicate declaration: '" + pn.text + u"'", pn.line);
          if (Opr(u"(")) {
            ExpectOp(u")");
            p.array = true;
          }
          p.type = AsType();
          // COM's value for an omitted argument. It stays in place when the parameter has no
          // default of its own.
          p.defaultValue = VARIANT::Error(DISP_E_PARAMNOTFOUND);
          if (Opr(u"=")) {
            if (!p.optional) Fail(kSyntaxExpected, u"Expected: Optional before a default value");
            ExprPtr e = Expression();
            if (!ConstantValue(*e, &p.defaultValue)) FailAt(kSyntaxInvalid, u"Constant expression required", e->line);
          }
          // Arguments are matched by position, so after the first optional parameter the others
          // must be optional as well.
          if (!p.optional && !proc->params.empty() && proc->params.back().optional)
            FailAt(kSyntaxExpected, u"Expected: Optional", pn.line);
          proc->params.push_back(std::move(p));
        } while (Opr(u","));
        ExpectOp(u")");
      }
    }
    if (isFunction) proc->returnType = AsType();
    // Slots are laid out as the parameters in order, then a function's result, then whatever the
    // body adds. For Function F(a, b) that makes a slot 0, b slot 1 and the result slot 2. New
    // slots are only appended, so indexes already stored in expressions stay right.
    for (const Param& p : proc->params) {
      Variable v;
      v.name = p.name;
      v.folded = p.folded;
      v.type = p.type;
      v.array = p.array;
      proc->slots.push_back(std::move(v));
    }
    if (isFunction) {
      Variable r;
      r.name = proc->name;
      r.folded = u"";  // found by the function's name, not as a variable
      r.type = proc->returnType;
      r.hidden = true;
      proc->resultSlot = static_cast<int>(proc->slots.size());
      proc->slots.push_back(std::move(r));
    }
  }

  void ProcedureDefinition(bool isFunction, bool isPublic) {
    auto proc = std::make_unique<Procedure>();
    proc->isPublic = isPublic;
    proc->module = m_module;
    ProcedureHeader(proc.get(), isFunction);
    // Checked before the procedure is stored, so a second one of the same name cannot overwrite
    // the index entry of the first.
    if (m_module->procIndex.count(proc->folded))
      FailAt(kSyntaxDuplicate, u"Duplicate definition: '" + proc->name + u"'", proc->line);
    EndStatement();
    m_proc = proc.get();
    // Constants of the previous procedure must not be seen in this one.
    m_procConsts.clear();
    // The index holds a plain pointer. Moving the unique_ptr into procs on the next line does not
    // move the Procedure, so the pointer stays good.
    m_module->procIndex[proc->folded] = proc.get();
    m_module->procs.push_back(std::move(proc));
    Block(isFunction ? kEndFunction : kEndSub);
    // Emitted while the cursor is still on "End", so it carries that line. It also gives jumps to
    // the end of the body an instruction to land on.
    Emit(InstrKind::kReturn, Line());
    // The end line does not pass through Statement, which sets the mark for other lines, so it is
    // set by hand.
    m_proc->code.back().statement = true;
    m_i += 2;  // End Sub, End Function
    EndStatement();
    // Has to wait for the whole body, since a GoTo may name a label further down.
    ResolveLabels();
    m_proc = nullptr;
  }

  void ResolveLabels() {
    for (Instr& in : m_proc->code) {
      // Jumps made by the block statements have no label and already carry their target.
      if (in.label.empty()) continue;
      const auto it = m_proc->labels.find(in.label);
      if (it == m_proc->labels.end()) FailAt(kSyntaxExpected, u"Label not defined: '" + in.label + u"'", in.line);
      in.target = it->second;
    }
  }

  // ---- blocks
  enum Ender : unsigned {
    // Separate bits, so that Block can be given a set of endings, such as Else, ElseIf and End If
    // together.
    kEndSub = 1,
    kEndFunction = 2,
    kEndIf = 4,
    kElse = 8,
    kElseIf = 16,
    kLoop = 32,
    kNext = 64,
    kWend = 128,
    kCase = 256,
    kEndSelect = 512,
    kEndWith = 1024
  };
  // The ender the statement at hand starts with, or 0.
  unsigned AtEnder() const {
    if (AtWord(u"end")) {
      if (AtWord(u"sub", 1)) return kEndSub;
      if (AtWord(u"function", 1)) return kEndFunction;
      if (AtWord(u"if", 1)) return kEndIf;
      if (AtWord(u"select", 1)) return kEndSelect;
      if (AtWord(u"with", 1)) return kEndWith;
      // "End" followed by anything else is no block ending; it goes on to Statement as the End
      // statement.
      return 0;
    }
    if (AtWord(u"else")) return kElse;
    if (AtWord(u"elseif")) return kElseIf;
    if (AtWord(u"loop")) return kLoop;
    if (AtWord(u"next")) return kNext;
    if (AtWord(u"wend")) return kWend;
    if (AtWord(u"case")) return kCase;
    return 0;
  }
  // A set of endings is reported by the one that closes the block: Else, ElseIf and End If
  // together read as "End If", Case and End Select as "End Select".
  static const char16_t* EnderText(unsigned e) {
    if (e & kEndSub) return u"End Sub";
    if (e & kEndFunction) return u"End Function";
    if (e & kEndIf) return u"End If";
    if (e & kLoop) return u"Loop";
    if (e & kNext) return u"Next";
    if (e & kWend) return u"Wend";
    if (e & kEndSelect) return u"End Select";
    if (e & kEndWith) return u"End With";
    return u"end of block";
  }
  // Statements up to one of the enders (left as the next token).
  Ender Block(unsigned enders) {
    // Blocks recurse through Statement, so each one counts against the nesting limit.
    Nesting nest(*this);
    while (true) {
      SkipEnds();
      if (AtKind(TokenKind::kEof)) Fail(kSyntaxExpected, std::u16string(u"Expected: ") + EnderText(enders));
      const unsigned e = AtEnder();
      if (e) {
        // The ending is left unread. The caller takes its line first and then steps over it, one
        // token for Next or Loop, two for End If and its like.
        if (e & enders) return static_cast<Ender>(e);
        // An ending of another block shows that the inner one was not closed: Next inside an open
        // block If gives "Expected: End If".
        Fail(kSyntaxExpected, std::u16string(u"Expected: ") + EnderText(enders));
      }
      Statement();
    }
  }

  // Returns the index for later patching. Only the first instruction after m_nextIsStatement was
  // set gets the statement mark, so a statement that emits several is marked once.
  int Emit(InstrKind kind, LONG line) {
    Instr in;
    in.kind = kind;
    in.line = line;
    in.statement = m_nextIsStatement;
    m_nextIsStatement = false;
    m_proc->code.push_back(std::move(in));
    return static_cast<int>(m_proc->code.size()) - 1;
  }
  // The index of the next instruction to be emitted. Used as a target, it means "just after what
  // has been emitted so far".
  int Here() const { return static_cast<int>(m_proc->code.size()); }
  // Use this with an index instead of keeping a reference: the code vector may move its elements
  // on the next Emit.
  Instr& At(int i) { return m_proc->code[static_cast<size_t>(i)]; }
  // Each call adds a new nameless slot, so nested loops and With blocks do not disturb each other.
  int HiddenSlot() {
    Variable v;
    v.hidden = true;
    v.name = u"";
    m_proc->slots.push_back(std::move(v));
    return static_cast<int>(m_proc->slots.size()) - 1;
  }

  // ---- statements
  bool AtLineStart() const { return m_i == 0 || (m_t[m_i - 1].kind == TokenKind::kEnd && m_t[m_i - 1].real != 0); }

  void Statement() {
    m_nextIsStatement = true;
    const LONG line = Line();
    // "Retry:" at the start of a line is a label, even when a procedure has that name. After
    // another statement, as in "x = 1: Foo: y = 2", Foo is a call, since the end token before it
    // came from ":" alone.
    if (AtKind(TokenKind::kName) && AtLineStart() && Peek(1).kind == TokenKind::kEnd && Peek(1).text == u":" &&
        !ParserIsKeyword(Peek().folded)) {
      if (m_proc->labels.count(Peek().folded)) Fail(kSyntaxDuplicate, u"Duplicate label: '" + Peek().text + u"'");
      m_proc->labels[Peek().folded] = Here();
      ++m_i;
      return;
    }
    // The number is consumed and the rest of the line stays: for "10 x = 1" the block calls
    // Statement again, which then reads "x = 1". The key is the number as written, the same form
    // LabelName gives.
    if (AtKind(TokenKind::kInteger) && AtLineStart()) {  // a line number as label
      m_proc->labels[FoldName(Peek().text)] = Here();
      ++m_i;
      return;
    }
    if (!AtKind(TokenKind::kName) && !AtOp(u"."))
      Fail(kSyntaxUnknownStatement, u"Unknown statement: '" + Peek().text + u"'");
    const std::u16string w = Peek().folded;
    // The word is consumed before its handler runs, so a handler starts at what follows and gets
    // the statement's line as an argument.
    static const std::pair<const char16_t*, void (ModuleParser::*)(LONG)> kStatements[] = {
        {u"dim", &ModuleParser::DimStatement},
        {u"const", &ModuleParser::ConstInProcedure},
        {u"redim", &ModuleParser::ReDimStatement},
        {u"erase", &ModuleParser::EraseStatement},
        {u"if", &ModuleParser::IfStatement},
        {u"select", &ModuleParser::SelectStatement},
        {u"for", &ModuleParser::ForStatement},
        {u"do", &ModuleParser::DoStatement},
        {u"while", &ModuleParser::WhileStatement},
        {u"with", &ModuleParser::WithStatement},
        {u"exit", &ModuleParser::ExitStatement},
        {u"on", &ModuleParser::OnErrorStatement},
        {u"resume", &ModuleParser::ResumeStatement},
        {u"goto", &ModuleParser::GoToStatement},
        {u"set", &ModuleParser::SetStatement},
        {u"let", &ModuleParser::LetStatement},
        {u"call", &ModuleParser::CallStatement},
        {u"stop", &ModuleParser::StopStatement},
        {u"end", &ModuleParser::EndStatementWord},
        {u"randomize", &ModuleParser::RandomizeStatement},
        {u"option", &ModuleParser::MisplacedStatement},
        {u"sub", &ModuleParser::MisplacedStatement},
        {u"function", &ModuleParser::MisplacedStatement},
        {u"private", &ModuleParser::MisplacedStatement},
        {u"public", &ModuleParser::MisplacedStatement}};
    for (const auto& [word, member] : kStatements) {
      if (w == word) {
        ++m_i;
        (this->*member)(line);
        return;
      }
    }
    // Checked as three tokens, because "debug" is not a keyword and may otherwise begin an
    // ordinary assignment or call.
    if (w == u"debug" && AtOp(u".", 1) && AtWord(u"print", 2)) {
      m_i += 3;
      return PrintStatement(line);
    }
    // Keywords that cannot begin a statement, such as Then or Step, stop here before they could be
    // read as a variable's name.
    if (AtKind(TokenKind::kName) && ParserIsKeyword(w))
      Fail(kSyntaxUnknownStatement, u"Unknown statement: '" + Peek().text + u"'");
    AssignOrCall(line, false);
  }

  void MisplacedStatement(LONG line) {
    // The handler table has already stepped past the word, so it is the token before the cursor.
    FailAt(kSyntaxUnknownStatement, u"Unknown statement: '" + m_t[m_i - 1].text + u"' inside a procedure", line);
  }
  // Declared arrays with bounds are made when the procedure starts (Runtime::EnterFrame).
  void DimStatement(LONG) { DeclareStatement(m_proc); }
  void ConstInProcedure(LONG) { ConstStatement(m_proc); }
  void RandomizeStatement(LONG) {
    if (!AtStatementEnd()) Expression();
    EndStatement();
  }

  void ReDimStatement(LONG line) {
    const bool preserve = Word(u"preserve");
    do {
      const Token n = Name(u"array name");
      int slot = FindSlot(m_proc, n.folded);
      bool moduleVar = false;
      // The procedure's own array wins over one of the module.
      if (slot < 0) {
        slot = FindSlot(nullptr, n.folded);
        moduleVar = slot >= 0;
      }
      if (slot < 0) {
        // Without Option Explicit, ReDim of an unknown name declares a new local array instead of
        // failing.
        if (m_module->optionExplicit) FailAt(kSyntaxUndeclared, u"Variable not defined: '" + n.text + u"'", n.line);
        Variable v;
        v.name = n.text;
        v.folded = n.folded;
        v.array = true;
        m_proc->slots.push_back(std::move(v));
        slot = static_cast<int>(m_proc->slots.size()) - 1;
      }
      const Variable& var =
          moduleVar ? m_module->vars[static_cast<size_t>(slot)] : m_proc->slots[static_cast<size_t>(slot)];
      // Bounds given in the declaration are final; only an array declared with empty parentheses
      // can be sized here.
      if (!var.bounds.empty()) FailAt(kSyntaxInvalid, u"Array already dimensioned: '" + n.text + u"'", n.line);
      const int at = Emit(InstrKind::kReDim, line);
      auto target = std::make_unique<Expr>();
      target->kind = moduleVar ? ExprKind::kModuleVar : ExprKind::kLocal;
      target->slot = slot;
      target->line = n.line;
      At(at).a = std::move(target);
      At(at).preserve = preserve;
      ExpectOp(u"(");
      do {
        ExprPtr lo = Expression();
        ExprPtr hi;
        if (Word(u"to"))
          hi = Expression();
        else {
          // A single number is the upper bound and the lower one becomes 0. The list holds pairs,
          // so "ReDim a(3, 1 To 4)" stores 0, 3, 1, 4.
          hi = std::move(lo);
          lo = Constant(VARIANT(LONG(0)), line);
        }
        At(at).list.push_back(std::move(lo));
        At(at).list.push_back(std::move(hi));
      } while (Opr(u","));
      ExpectOp(u")");
      // A type after the bounds must be a known one, but it does not change the variable's
      // declared type.
      if (AtWord(u"as")) AsType();
      m_nextIsStatement = false;
    } while (Opr(u","));
    EndStatement();
  }

  void EraseStatement(LONG line) {
    do {
      // Each name gets an instruction of its own. Whether it is an array is not tested here.
      const int at = Emit(InstrKind::kErase, line);
      At(at).a = Postfix();
    } while (Opr(u","));
    EndStatement();
  }

  void IfStatement(LONG line) {
    ExprPtr cond = Expression();
    ExpectWord(u"then", u"Then");
    // A line break right after Then makes the block form. A ":" there leaves real at 0 and stays
    // with the single-line form.
    if (AtKind(TokenKind::kEnd) && Peek().real != 0) return BlockIf(line, std::move(cond));
    // The single-line form runs to the line's end.
    const int test = Emit(InstrKind::kJumpFalse, line);
    At(test).a = std::move(cond);
    // While this is above zero, Else ends a statement. It is a count because single-line Ifs nest:
    // in "If a Then If b Then c Else d" the inner If takes the Else.
    ++m_singleIf;
    SingleLineStatements();
    if (Word(u"else")) {
      const int skip = Emit(InstrKind::kJump, line);
      At(test).target = Here();
      SingleLineStatements();
      At(skip).target = Here();
    } else {
      At(test).target = Here();
    }
    --m_singleIf;
    // The line's end is only checked and stays unread for the enclosing block. A second Else on
    // the line is refused here.
    if (!AtKind(TokenKind::kEof) && !(AtKind(TokenKind::kEnd) && Peek().real != 0))
      Fail(kSyntaxExpected, u"Expected: end of statement");
  }
  void SingleLineStatements() {
    while (true) {
      if (AtWord(u"else") || AtKind(TokenKind::kEof)) return;
      if (AtKind(TokenKind::kEnd)) {
        // ":" keeps the If going, so in "If a Then b: c" both depend on a. The end of the line
        // stops it and is not consumed.
        if (Peek().real != 0) return;
        ++m_i;
        continue;
      }
      SingleStatement();
    }
  }
  // One statement of a single-line If: it ends at ":", Else or the line's end.
  void SingleStatement() {
    const size_t before = m_i;
    Statement();
    // Statement() consumed its end; give a line end back to the If.
    if (m_i > before && m_t[m_i - 1].kind == TokenKind::kEnd && m_t[m_i - 1].real != 0) --m_i;
  }

  void BlockIf(LONG line, ExprPtr cond) {
    // With an ElseIf and an Else the layout is 0 test a, 1 body, 2 jump to 7, 3 test b, 4 body, 5
    // jump to 7, 6 the Else body. The tests at 0 and 3 go to 3 and 6 when false; the jumps
    // collected in ends are set at End If.
    std::vector<int> ends;
    int test = Emit(InstrKind::kJumpFalse, line);
    At(test).a = std::move(cond);
    while (true) {
      const Ender e = Block(kElse | kElseIf | kEndIf);
      if (e == kEndIf) {
        At(test).target = Here();
        m_i += 2;
        EndStatement();
        break;
      }
      ends.push_back(Emit(InstrKind::kJump, Line()));
      At(test).target = Here();
      const LONG at = Line();
      if (e == kElseIf) {
        ++m_i;
        // The condition of an ElseIf counts as a statement of its own, with its own line.
        m_nextIsStatement = true;
        ExprPtr c = Expression();
        ExpectWord(u"then", u"Then");
        EndStatement();
        test = Emit(InstrKind::kJumpFalse, at);
        At(test).a = std::move(c);
        continue;
      }
      ++m_i;  // Else
      EndStatement();
      // After Else only End If closes the block, so a further Else or ElseIf is an error.
      Block(kEndIf);
      m_i += 2;
      EndStatement();
      break;
    }
    for (int j : ends) At(j).target = Here();
  }

  void SelectStatement(LONG line) {
    ExpectWord(u"case", u"Case");
    // The value tested is computed once into a hidden slot, by the same instruction pair With
    // uses. The Case tests refer to that slot, so a call in the Select line is not repeated.
    const int slot = HiddenSlot();
    const int begin = Emit(InstrKind::kWithBegin, line);
    At(begin).a = Expression();
    At(begin).slot = slot;
    EndStatement();
    SkipEnds();
    std::vector<int> ends;
    int test = -1;
    bool sawElse = false;
    while (true) {
      SkipEnds();
      if (AtWord(u"end") && AtWord(u"select", 1)) break;
      // Nothing may stand between Select Case and the first Case, and no Case may follow Case
      // Else.
      if (!AtWord(u"case") || sawElse) Fail(kSyntaxExpected, u"Expected: Case or End Select");
      const LONG at = Line();
      ++m_i;
      if (test >= 0) {
        // Closes the branch before: it jumps to the end of the Select, and its failed test goes on
        // to this Case.
        ends.push_back(Emit(InstrKind::kJump, at));
        At(test).target = Here();
      }
      m_nextIsStatement = true;
      if (Word(u"else")) {
        sawElse = true;
        // Case Else has no test, so there is no jump left to patch for it.
        test = -1;
      } else {
        test = Emit(InstrKind::kCaseJump, at);
        At(test).slot = slot;
        do {
          CaseItem item;
          if (Word(u"is")) {
            item.op = ComparisonOp();
            // Read at a level below the comparisons, so the value ends before another comparison
            // operator.
            item.lo = Additive();
          } else {
            item.lo = Expression();
            if (Word(u"to")) {
              // A range is told from "Is <=" by hi being set: "1 To 5" has lo 1 and hi 5, "Is <=
              // 5" has lo 5 and no hi.
              item.op = Op::kLe;
              item.hi = Expression();
            }
          }
          At(test).cases.push_back(std::move(item));
        } while (Opr(u","));
      }
      EndStatement();
      Block(kCase | kEndSelect);
    }
    // Both a last Case that did not fit and the finished branches arrive at the kWithEnd emitted
    // next, not behind it.
    if (test >= 0) At(test).target = Here();
    for (int j : ends) At(j).target = Here();
    m_nextIsStatement = true;
    const int finish = Emit(InstrKind::kWithEnd, Line());
    At(finish).slot = slot;
    m_i += 2;
    EndStatement();
  }
  Op ComparisonOp() {
    static const std::pair<const char16_t*, Op> kOps[] = {{u"=", Op::kEq},  {u"<>", Op::kNe}, {u"<", Op::kLt},
                                                          {u"<=", Op::kLe}, {u">", Op::kGt},  {u">=", Op::kGe}};
    for (const auto& [text, op] : kOps)
      if (Opr(text)) return op == Op::kLe ? Op::kLe : op;
    Fail(kSyntaxExpected, u"Expected: comparison operator");
  }

  ExprPtr LoopVariable() {
    const Token n = Name(u"variable name");
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::kName;
    e->name = n.text;
    e->folded = n.folded;
    e->line = n.line;
    // An unknown name is queued and remains kName, which the test below lets through. A constant
    // or Err has changed its kind by then and is refused.
    ResolveNow(e.get(), false);
    if (e->kind != ExprKind::kLocal && e->kind != ExprKind::kModuleVar && e->kind != ExprKind::kName)
      FailAt(kSyntaxInvalid, u"Invalid For loop control variable", n.line);
    return e;
  }

  void ForStatement(LONG line) {
    if (Word(u"each")) return ForEachStatement(line);
    ExprPtr var = LoopVariable();
    // Kept for the check at Next, where the variable may still be waiting for its final form.
    const std::u16string name = var->folded;
    ExpectOp(u"=");
    const int init = Emit(InstrKind::kForInit, line);
    At(init).b = Expression();
    ExpectWord(u"to", u"To");
    At(init).c = Expression();
    if (Word(u"step")) At(init).d = Expression();
    EndStatement();
    // These two slots tie the start of the loop to its Next: the same numbers are stored in both
    // instructions.
    At(init).slot = HiddenSlot();
    At(init).slot2 = HiddenSlot();
    m_loops.push_back({true, {}});
    // Next jumps here and not to the kForInit, so the start, limit and step are not computed again
    // on each round.
    const int body = Here();
    Block(kNext);
    const LONG nextLine = Line();
    ++m_i;
    // The name after Next is optional, but when given it has to be this loop's variable.
    if (AtKind(TokenKind::kName) && Peek().folded != name)
      Fail(kSyntaxInvalid, u"Invalid Next control variable reference");
    if (AtKind(TokenKind::kName)) ++m_i;
    m_nextIsStatement = true;
    const int next = Emit(InstrKind::kForNext, nextLine);
    // Each instruction owns its expression, so the Next gets a copy and the original moves into
    // the kForInit.
    At(next).a = CopyVariable(*var);
    At(init).a = std::move(var);
    At(next).slot = At(init).slot;
    At(next).slot2 = At(init).slot2;
    At(next).target = body;
    // Where the start goes when the body is not to run at all. "For i = 1 To 3" with one body
    // instruction gives 0 start with target 3, 1 body, 2 Next with target 1.
    At(init).target = Here();
    for (int j : m_loops.back().exits) At(j).target = Here();
    m_loops.pop_back();
    EndStatement();
  }
  ExprPtr CopyVariable(const Expr& v) {
    auto e = std::make_unique<Expr>();
    e->kind = v.kind;
    e->slot = v.slot;
    e->name = v.name;
    e->folded = v.folded;
    e->line = v.line;
    // A copy of an unresolved name has to be queued too. The first of the two to be settled may
    // create the variable, and the other then finds the same slot.
    if (e->kind == ExprKind::kName) m_pending.push_back({e.get(), m_proc, false});
    return e;
  }

  void ForEachStatement(LONG line) {
    ExprPtr var = LoopVariable();
    const std::u16string name = var->folded;
    ExpectWord(u"in", u"In");
    const int init = Emit(InstrKind::kForEachInit, line);
    At(init).b = Expression();
    EndStatement();
    // One hidden slot is enough here; kForEachInit and kForEachNext share it.
    At(init).slot = HiddenSlot();
    // Marked as a For loop, so Exit For leaves this form as well.
    m_loops.push_back({true, {}});
    const int body = Here();
    Block(kNext);
    const LONG nextLine = Line();
    ++m_i;
    if (AtKind(TokenKind::kName) && Peek().folded != name)
      Fail(kSyntaxInvalid, u"Invalid Next control variable reference");
    if (AtKind(TokenKind::kName)) ++m_i;
    m_nextIsStatement = true;
    const int next = Emit(InstrKind::kForEachNext, nextLine);
    At(next).a = CopyVariable(*var);
    At(init).a = std::move(var);
    At(next).slot = At(init).slot;
    At(next).target = body;
    At(init).target = Here();
    for (int j : m_loops.back().exits) At(j).target = Here();
    m_loops.pop_back();
    EndStatement();
  }

  void DoStatement(LONG line) {
    // The address of the test itself when there is one at the top, so the jump back at Loop runs
    // the condition again.
    const int top = Here();
    int test = -1;
    if (AtWord(u"while") || AtWord(u"until")) {
      const bool until = Word(u"until");
      if (!until) ++m_i;
      test = Emit(InstrKind::kJumpFalse, line);
      At(test).a = Expression();
      // Mode 1 turns the jump round, so it is taken when the condition is true: Do Until leaves
      // then, Do While leaves when it is false.
      At(test).mode = until ? 1 : 0;
    }
    EndStatement();
    m_loops.push_back({false, {}});
    Block(kLoop);
    const LONG loopLine = Line();
    ++m_i;
    m_nextIsStatement = true;
    if (AtWord(u"while") || AtWord(u"until")) {
      if (test >= 0) Fail(kSyntaxInvalid, u"Loop with a condition at both ends");
      const bool until = Word(u"until");
      if (!until) ++m_i;
      // Jumps back while the condition holds (Until: while it does not).
      const int back = Emit(InstrKind::kJumpFalse, loopLine);
      At(back).a = Expression();
      // The modes are the opposite of those at the top, because this jump repeats the loop instead
      // of leaving it.
      At(back).mode = until ? 0 : 1;
      At(back).target = top;
    } else {
      const int back = Emit(InstrKind::kJump, loopLine);
      At(back).target = top;
    }
    // The exit of a test at the top lies behind the jump back, so it can be set only now.
    if (test >= 0) At(test).target = Here();
    for (int j : m_loops.back().exits) At(j).target = Here();
    m_loops.pop_back();
    EndStatement();
  }

  void WhileStatement(LONG line) {
    const int top = Here();
    const int test = Emit(InstrKind::kJumpFalse, line);
    At(test).a = Expression();
    EndStatement();
    // Entered as a Do loop, so Exit Do leaves a While...Wend.
    m_loops.push_back({false, {}});
    Block(kWend);
    const LONG wendLine = Line();
    ++m_i;
    m_nextIsStatement = true;
    const int back = Emit(InstrKind::kJump, wendLine);
    At(back).target = top;
    At(test).target = Here();
    for (int j : m_loops.back().exits) At(j).target = Here();
    m_loops.pop_back();
    EndStatement();
  }

  void WithStatement(LONG line) {
    const int slot = HiddenSlot();
    const int begin = Emit(InstrKind::kWithBegin, line);
    At(begin).a = Expression();
    At(begin).slot = slot;
    EndStatement();
    // Pushed after the object's expression was read, so in a nested "With .Child" the dot still
    // means the outer object. Inside the block, Primary binds a leading dot to the top of this
    // stack.
    m_withs.push_back(slot);
    Block(kEndWith);
    m_withs.pop_back();
    m_nextIsStatement = true;
    const int end = Emit(InstrKind::kWithEnd, Line());
    At(end).slot = slot;
    m_i += 2;
    EndStatement();
  }

  void ExitStatement(LONG line) {
    if (Word(u"sub")) {
      if (m_proc->isFunction) Fail(kSyntaxInvalid, u"Exit Sub not allowed in Function");
      Emit(InstrKind::kReturn, line);
    } else if (Word(u"function")) {
      if (!m_proc->isFunction) Fail(kSyntaxInvalid, u"Exit Function not allowed in Sub");
      Emit(InstrKind::kReturn, line);
    } else if (AtWord(u"for") || AtWord(u"do")) {
      const bool isFor = Word(u"for");
      if (!isFor) ++m_i;
      // Searches from the innermost loop outwards for the kind named: Exit For inside a Do inside
      // a For skips the Do and leaves the For. The jump is given its target when that loop closes.
      for (auto it = m_loops.rbegin(); it != m_loops.rend(); ++it) {
        if (it->isFor == isFor) {
          it->exits.push_back(Emit(InstrKind::kJump, line));
          EndStatement();
          return;
        }
      }
      FailAt(kSyntaxInvalid, isFor ? u"Exit For not within For...Next" : u"Exit Do not within Do...Loop", line);
    } else {
      Fail(kSyntaxExpected, u"Expected: Sub, Function, For or Do");
    }
    EndStatement();
  }

  void OnErrorStatement(LONG line) {
    ExpectWord(u"error", u"Error");
    const int at = Emit(InstrKind::kOnError, line);
    if (Word(u"resume")) {
      ExpectWord(u"next", u"Next");
      // The modes are 1 for Resume Next, 0 for GoTo 0 and 2 for a label, whose target
      // ResolveLabels fills in.
      At(at).mode = 1;
    } else {
      ExpectWord(u"goto", u"GoTo");
      // Zero is taken as the form without a handler here, so it cannot name a line in On Error
      // GoTo.
      if (AtKind(TokenKind::kInteger) && Peek().real == 0) {
        ++m_i;
        At(at).mode = 0;
      } else {
        At(at).mode = 2;
        At(at).label = LabelName();
      }
    }
    EndStatement();
  }
  std::u16string LabelName() {
    if (AtKind(TokenKind::kInteger)) return FoldName(m_t[m_i++].text);
    return Name(u"label").folded;
  }
  void ResumeStatement(LONG line) {
    const int at = Emit(InstrKind::kResume, line);
    if (Word(u"next"))
      At(at).mode = 1;
    else if (!AtStatementEnd() && !(AtKind(TokenKind::kInteger) && Peek().real == 0)) {
      At(at).mode = 2;
      At(at).label = LabelName();
    } else if (!AtStatementEnd()) {
      ++m_i;
    }
    EndStatement();
  }
  void GoToStatement(LONG line) {
    // The target stays open; ResolveLabels sets it from the label when the procedure is complete.
    const int at = Emit(InstrKind::kJump, line);
    At(at).label = LabelName();
    EndStatement();
  }
  void StopStatement(LONG line) {
    Emit(InstrKind::kStop, line);
    EndStatement();
  }
  void EndStatementWord(LONG line) {
    // "End" alone; the block ends were taken by the blocks.
    if (AtKind(TokenKind::kName) && !AtStatementEnd())
      Fail(kSyntaxExpected, std::u16string(u"Expected: ") + u"end of statement");
    Emit(InstrKind::kEnd, line);
    EndStatement();
  }

  void PrintStatement(LONG line) {
    const int at = Emit(InstrKind::kDebugPrint, line);
    // Records the order of the items, with "e" for each expression: "Debug.Print a; b," gives
    // "e;e," and two expressions in the list. A trailing separator is thus kept.
    std::u16string separators;
    while (!AtStatementEnd()) {
      if (Opr(u";")) {
        separators += u';';
        continue;
      }
      if (Opr(u",")) {
        separators += u',';
        continue;
      }
      At(at).list.push_back(Expression());
      separators += u'e';
    }
    At(at).name = separators;
    EndStatement();
  }

  void SetStatement(LONG line) { AssignOrCall(line, true); }
  void LetStatement(LONG line) { AssignOrCall(line, false); }
  void CallStatement(LONG line) {
    ExprPtr target = Postfix();
    if (target->kind != ExprKind::kName && target->kind != ExprKind::kMember && target->kind != ExprKind::kWithMember &&
        target->kind != ExprKind::kIndex)
      FailAt(kSyntaxExpected, u"Expected: procedure name", line);
    // If the name stays unknown to the end, this makes the error speak of a missing procedure and
    // keeps the name from becoming a new variable.
    MarkCallTarget(target.get());
    const int at = Emit(InstrKind::kEval, line);
    At(at).a = std::move(target);
    EndStatement();
  }

  void MarkCallTarget(Expr* e) {
    // Only a name still waiting is in the list; for a target that is already bound this does
    // nothing.
    for (ParserPending& p : m_pending)
      if (p.expr == e) p.callTarget = true;
  }

  void AssignOrCall(LONG line, bool isSet) {
    // Whether this is an assignment or a call shows only in what follows the target. Postfix stops
    // before any operator, so the "=" is still there to be seen.
    ExprPtr target = Postfix();
    if (Opr(u"=")) {
      if (target->kind == ExprKind::kConst || target->kind == ExprKind::kCall || target->kind == ExprKind::kBuiltin)
        FailAt(kSyntaxInvalid, u"Invalid assignment target", line);
      const int at = Emit(InstrKind::kAssign, line);
      At(at).isSet = isSet;
      At(at).b = Expression();
      At(at).a = std::move(target);
      EndStatement();
      return;
    }
    if (isSet) Fail(kSyntaxExpected, u"Expected: =");
    // A call statement: the arguments follow without parentheses.
    if (!AtStatementEnd()) {
      // Postfix has already taken "(a)" as the whole argument list. The comma shows that it was
      // only the first argument, so the others are appended to the same list further down.
      if (target->hasArgs && target->args.size() == 1 && AtOp(u",")) {
        // "Foo (a), b": the parenthesised first argument stays one.
        target->args[0]->parens = true;
      } else if (target->hasArgs) {
        Fail(kSyntaxExpected, u"Expected: end of statement");
      } else if (target->kind != ExprKind::kName && target->kind != ExprKind::kMember &&
                 target->kind != ExprKind::kWithMember && target->kind != ExprKind::kAppMember) {
        Fail(kSyntaxExpected, u"Expected: end of statement");
      }
      if (!target->hasArgs) {
        target->hasArgs = true;
        Arguments(&target->args, false);
      } else {
        ExpectOp(u",");
        Arguments(&target->args, false);
      }
    } else if (target->kind != ExprKind::kName && target->kind != ExprKind::kMember &&
               target->kind != ExprKind::kWithMember && target->kind != ExprKind::kIndex &&
               target->kind != ExprKind::kAppMember) {
      FailAt(kSyntaxUnknownStatement, u"Unknown statement", line);
    }
    // A single argument in parentheses is passed by value.
    if (target->hasArgs && target->args.size() == 1 && target->kind == ExprKind::kName && !m_argsWereBare)
      target->args[0]->parens = true;
    // Comes last, when it is certain that the statement is a call and not an assignment.
    MarkCallTarget(target.get());
    const int at = Emit(InstrKind::kEval, line);
    At(at).a = std::move(target);
    EndStatement();
  }

  // ---- expressions
  ExprPtr Constant(VARIANT v, LONG line) {
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::kConst;
    e->value = std::move(v);
    e->line = line;
    return e;
  }
  ExprPtr MakeBinary(Op op, ExprPtr a, ExprPtr b, LONG line) {
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::kBinary;
    e->op = op;
    e->line = line;
    e->args.push_back(std::move(a));
    e->args.push_back(std::move(b));
    // Trees are passed through Grown as they are built, so their height is known and checked at
    // each step.
    return Grown(std::move(e));
  }
  ExprPtr MakeUnary(Op op, ExprPtr a, LONG line) {
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::kUnary;
    e->op = op;
    e->line = line;
    e->args.push_back(std::move(a));
    return Grown(std::move(e));
  }
  // The runner walks an expression by recursion: a tree may be only so high,
  // so that no source can exhaust the stack of the thread that runs it.
  ExprPtr Grown(ExprPtr e) {
    // One more than the tallest child. Long chains need this check, as they are parsed by a loop
    // that Nesting does not count: 501 names joined by "+" reach height 501 and are refused.
    unsigned height = 0;
    for (const ExprPtr& a : e->args) height = std::max<unsigned>(height, a->height);
    if (e->object) height = std::max<unsigned>(height, e->object->height);
    if (height + 1 > kParserMostHeight) FailAt(kSyntaxInvalid, u"Expression too complex", e->line);
    e->height = static_cast<unsigned short>(height + 1);
    return e;
  }
  // Blocks and parenthesised expressions are parsed by recursion too.
  class Nesting {
   public:
    explicit Nesting(ModuleParser& p) : m_p(p) {
      // Counts on entry and gives back when the scope is left, so it measures depth and not the
      // total. A throw here skips the destructor, which does not matter, as the failure ends the
      // parse.
      if (++m_p.m_nesting > kParserMostNesting) m_p.Fail(kSyntaxInvalid, u"Expression too complex");
    }
    ~Nesting() { --m_p.m_nesting; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    ModuleParser& m_p;
  };
  static constexpr unsigned kParserMostHeight = 500;
  // Each parenthesis holds three: the expression, its Not and its sign.
  static constexpr unsigned kParserMostNesting = 768;

  // Starts a chain of methods from the loosest operator to the tightest, each asking the next for
  // its operands: in "1 + 2 * 3" Additive gets 1, then 2 * 3 as one operand. The loops in them
  // group from the left, so "a - b - c" is (a - b) - c.
  ExprPtr Expression() {
    Nesting nest(*this);
    return Imp();
  }
  ExprPtr Imp() {
    ExprPtr e = Eqv();
    while (AtWord(u"imp")) {
      // The line is taken before stepping on, so an error in the operation is reported where the
      // operator stands.
      const LONG l = Line();
      ++m_i;
      e = MakeBinary(Op::kImp, std::move(e), Eqv(), l);
    }
    return e;
  }
  ExprPtr Eqv() {
    ExprPtr e = Xor();
    while (AtWord(u"eqv")) {
      const LONG l = Line();
      ++m_i;
      e = MakeBinary(Op::kEqv, std::move(e), Xor(), l);
    }
    return e;
  }
  ExprPtr Xor() {
    ExprPtr e = Or();
    while (AtWord(u"xor")) {
      const LONG l = Line();
      ++m_i;
      e = MakeBinary(Op::kXor, std::move(e), Or(), l);
    }
    return e;
  }
  ExprPtr Or() {
    ExprPtr e = And();
    while (AtWord(u"or")) {
      const LONG l = Line();
      ++m_i;
      e = MakeBinary(Op::kOr, std::move(e), And(), l);
    }
    return e;
  }
  ExprPtr And() {
    ExprPtr e = Not();
    while (AtWord(u"and")) {
      const LONG l = Line();
      ++m_i;
      e = MakeBinary(Op::kAnd, std::move(e), Not(), l);
    }
    return e;
  }
  ExprPtr Not() {
    Nesting nest(*this);
    // Binds looser than a comparison: "Not a = b" is Not (a = b). The call to itself allows "Not
    // Not a".
    if (AtWord(u"not")) {
      const LONG l = Line();
      ++m_i;
      return MakeUnary(Op::kNot, Not(), l);
    }
    return Comparison();
  }
  ExprPtr Comparison() {
    ExprPtr e = Concat();
    while (true) {
      // All comparisons, Is and Like share one level and group from the left: "a = b = c" compares
      // the result of a = b with c.
      const LONG l = Line();
      Op op;
      if (AtOp(u"="))
        op = Op::kEq;
      else if (AtOp(u"<>"))
        op = Op::kNe;
      else if (AtOp(u"<"))
        op = Op::kLt;
      else if (AtOp(u"<="))
        op = Op::kLe;
      else if (AtOp(u">"))
        op = Op::kGt;
      else if (AtOp(u">="))
        op = Op::kGe;
      else if (AtWord(u"is"))
        op = Op::kIs;
      else if (AtWord(u"like"))
        op = Op::kLike;
      else
        return e;
      ++m_i;
      e = MakeBinary(op, std::move(e), Concat(), l);
    }
  }
  ExprPtr Concat() {
    // Joins looser than "+", so in "n" & 1 + 2 the sum is made first.
    ExprPtr e = Additive();
    while (AtOp(u"&")) {
      const LONG l = Line();
      ++m_i;
      e = MakeBinary(Op::kConcat, std::move(e), Additive(), l);
    }
    return e;
  }
  ExprPtr Additive() {
    ExprPtr e = Modulo();
    while (AtOp(u"+") || AtOp(u"-")) {
      const LONG l = Line();
      const Op op = AtOp(u"+") ? Op::kAdd : Op::kSub;
      ++m_i;
      e = MakeBinary(op, std::move(e), Modulo(), l);
    }
    return e;
  }
  ExprPtr Modulo() {
    ExprPtr e = IntDivide();
    while (AtWord(u"mod")) {
      const LONG l = Line();
      ++m_i;
      e = MakeBinary(Op::kMod, std::move(e), IntDivide(), l);
    }
    return e;
  }
  ExprPtr IntDivide() {
    ExprPtr e = Multiplicative();
    while (AtOp(u"\\")) {
      const LONG l = Line();
      ++m_i;
      e = MakeBinary(Op::kIntDiv, std::move(e), Multiplicative(), l);
    }
    return e;
  }
  ExprPtr Multiplicative() {
    ExprPtr e = Negation();
    while (AtOp(u"*") || AtOp(u"/")) {
      const LONG l = Line();
      const Op op = AtOp(u"*") ? Op::kMul : Op::kDiv;
      ++m_i;
      e = MakeBinary(op, std::move(e), Negation(), l);
    }
    return e;
  }
  ExprPtr Negation() {
    Nesting nest(*this);
    if (AtOp(u"-") || AtOp(u"+")) {
      const LONG l = Line();
      const bool minus = AtOp(u"-");
      ++m_i;
      ExprPtr operand = Negation();
      // A plus sign leaves nothing in the tree.
      if (!minus) return operand;
      // A negated literal becomes a literal itself. The smallest Long is left out because its
      // positive counterpart does not fit a Long; it goes on to the unary operator.
      if (operand->kind == ExprKind::kConst && operand->value.vt == VT_I4 && operand->value.lVal != LONG(0x80000000)) {
        operand->value.lVal = -operand->value.lVal;
        return operand;
      }
      // The lexer reads 2147483648 as a real because it is too large for a Long. With the minus it
      // fits again, so "-2147483648" is made a Long here.
      if (operand->kind == ExprKind::kConst && operand->value.vt == VT_R8 && operand->value.dblVal == 2147483648.0) {
        operand->value = VARIANT(LONG(0x80000000));
        return operand;
      }
      return MakeUnary(Op::kNeg, std::move(operand), l);
    }
    // The sign is applied to the finished power, so "-2 ^ 2" is -4.
    return Power();
  }
  ExprPtr Power() {
    ExprPtr e = Postfix();
    while (AtOp(u"^")) {
      const LONG l = Line();
      ++m_i;
      ExprPtr right;
      // Postfix knows no sign, so the minus in "2 ^ -1" is taken here. The loop groups from the
      // left: "2 ^ 3 ^ 2" is 8 ^ 2, so 64.
      if (AtOp(u"-")) {
        ++m_i;
        right = MakeUnary(Op::kNeg, Postfix(), l);
      } else {
        right = Postfix();
      }
      e = MakeBinary(Op::kPow, std::move(e), std::move(right), l);
    }
    return e;
  }

  bool m_argsWereBare = false;
  // Arguments up to ")" (inParens) or the statement's end; an empty one is omitted.
  void Arguments(std::vector<ExprPtr>* args, bool inParens) {
    m_argsWereBare = !inParens;
    if (inParens && Opr(u")")) return;
    while (true) {
      // An omitted argument gets a node of its own, so the others keep their positions: "Foo a, ,
      // c" has three arguments, and a trailing comma adds a missing one at the end.
      if (AtOp(u",") || (inParens && AtOp(u")")) || (!inParens && AtStatementEnd())) {
        auto missing = std::make_unique<Expr>();
        missing->kind = ExprKind::kMissing;
        missing->line = Line();
        args->push_back(std::move(missing));
      } else {
        // Looked for before the expression is read, so the message names the real cause instead of
        // a stray operator.
        if (Peek(1).kind == TokenKind::kOperator && Peek(1).text == u":=")
          Fail(kSyntaxInvalid, u"Named arguments are not supported");
        args->push_back(Expression());
      }
      if (Opr(u",")) continue;
      break;
    }
    if (inParens) ExpectOp(u")");
  }

  ExprPtr Postfix() {
    ExprPtr e = Primary();
    while (true) {
      // A blank before the dot starts a new operand: inside a With block, "Foo .Bar" calls Foo
      // with the With object's Bar, while "Foo.Bar" is a member of Foo.
      if (AtOp(u".") && !Peek().spaceBefore) {
        const LONG l = Line();
        ++m_i;
        const Token n = Name(u"member name");
        auto m = std::make_unique<Expr>();
        m->kind = ExprKind::kMember;
        m->name = n.text;
        m->folded = n.folded;
        m->line = l;
        // What was read so far becomes the child, so "a.b.c" ends as c on top of b on top of a.
        m->object = std::move(e);
        if (AtOp(u"(")) {
          ++m_i;
          m->hasArgs = true;
          Arguments(&m->args, true);
          m_argsWereBare = false;
        }
        e = Grown(std::move(m));
        continue;
      }
      // The first pair of parentheses was already taken with the name or member, so only a further
      // pair arrives here.
      if (AtOp(u"(") && (e->kind == ExprKind::kMember || e->kind == ExprKind::kIndex ||
                         e->kind == ExprKind::kWithMember || (e->kind == ExprKind::kName && e->hasArgs))) {
        // a(1)(2): the default member of what came back.
        const LONG l = Line();
        ++m_i;
        auto ix = std::make_unique<Expr>();
        ix->kind = ExprKind::kIndex;
        ix->line = l;
        ix->hasArgs = true;
        ix->object = std::move(e);
        Arguments(&ix->args, true);
        m_argsWereBare = false;
        e = Grown(std::move(ix));
        continue;
      }
      return e;
    }
  }

  ExprPtr Primary() {
    const Token& t = Peek();
    const LONG line = t.line;
    switch (t.kind) {
      case TokenKind::kInteger:
        ++m_i;
        // The cast loses nothing, as the lexer gives kInteger only to values within a Long.
        return Constant(VARIANT(static_cast<LONG>(t.real)), line);
      case TokenKind::kReal:
        ++m_i;
        return Constant(VARIANT(t.real), line);
      case TokenKind::kText:
        ++m_i;
        return Constant(VARIANT(CString(t.text)), line);
      case TokenKind::kDate: {
        ++m_i;
        VARIANT v(t.real);
        // The value starts out as a double and is then relabelled, so that it counts as a date and
        // not as a number.
        v.vt = VT_DATE;
        v.date = t.real;
        return Constant(v, line);
      }
      case TokenKind::kOperator:
        if (t.text == u"(") {
          ++m_i;
          ExprPtr e = Expression();
          ExpectOp(u")");
          // The parentheses are remembered on the node, since the tree's shape alone no longer
          // shows them.
          e->parens = true;
          return e;
        }
        if (t.text == u".") {
          if (m_withs.empty()) Fail(kSyntaxInvalid, u"Invalid or unqualified reference");
          ++m_i;
          const Token n = Name(u"member name");
          auto m = std::make_unique<Expr>();
          m->kind = ExprKind::kWithMember;
          // The slot is fixed at parse time to the innermost With around this place.
          m->slot = m_withs.back();
          m->name = n.text;
          m->folded = n.folded;
          m->line = line;
          if (AtOp(u"(")) {
            ++m_i;
            m->hasArgs = true;
            Arguments(&m->args, true);
            m_argsWereBare = false;
          }
          return Grown(std::move(m));
        }
        Fail(kSyntaxExpected, u"Expected: expression");
      case TokenKind::kName:
        return NamePrimary();
      default:
        Fail(kSyntaxExpected, u"Expected: expression");
    }
  }

  ExprPtr NamePrimary() {
    const Token t = m_t[m_i++];
    const LONG line = t.line;
    const std::u16string& w = t.folded;
    if (w == u"true") return Constant(VARIANT(true), line);
    if (w == u"false") return Constant(VARIANT(false), line);
    // Nothing is an object value with a null pointer, distinct from Empty and Null below.
    if (w == u"nothing") return Constant(VARIANT(static_cast<IDispatch*>(nullptr)), line);
    if (w == u"empty") return Constant(VARIANT(), line);
    if (w == u"null") return Constant(VARIANT::Null(), line);
    if (w == u"new") Fail(kSyntaxInvalid, u"New is not supported; use CreateObject");
    // Keeps other keywords from turning into variables: "x = Then" is an error here.
    if (ParserIsKeyword(w)) FailAt(kSyntaxExpected, u"Expected: expression", line);
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::kName;
    e->name = t.text;
    e->folded = w;
    e->line = line;
    if (AtOp(u"(")) {
      ++m_i;
      e->hasArgs = true;
      Arguments(&e->args, true);
      m_argsWereBare = false;
    }
    // Comes before Grown, because binding may put the variable below this node as its object and
    // the height has to count it.
    ResolveNow(e.get(), false);
    return Grown(std::move(e));
  }

  // Names known so far: the procedure's, the module's variables and
  // constants, the language's constants; the others wait for the module's end.
  void ResolveNow(Expr* e, bool late) {
    const std::u16string& w = e->folded;
    if (m_proc) {
      // In a function F, "F" alone is its result, while "F(n - 1)" is a call: in "F = n * F(n -
      // 1)" the left side binds here and the right side waits for the procedure index.
      if (m_proc->isFunction && w == m_proc->folded && !e->hasArgs) {
        e->kind = ExprKind::kLocal;
        e->slot = m_proc->resultSlot;
        return;
      }
      // The first match wins, so locals hide module names, and these hide the language's
      // constants.
      const int s = FindSlot(m_proc, w);
      if (s >= 0) return BindVariable(e, ExprKind::kLocal, s);
      const auto c = m_procConsts.find(w);
      if (c != m_procConsts.end() && !e->hasArgs) return BindConstant(e, c->second);
    }
    const int s = FindSlot(nullptr, w);
    if (s >= 0) return BindVariable(e, ExprKind::kModuleVar, s);
    const auto c = m_moduleConsts.find(w);
    if (c != m_moduleConsts.end() && !e->hasArgs) return BindConstant(e, c->second);
    VARIANT k;
    if (!e->hasArgs && FindBuiltinConstant(w, &k)) return BindConstant(e, k);
    if (w == u"err") {
      // With arguments, Err becomes the object of an index node, in the same shape BindVariable
      // gives a variable.
      e->kind = e->hasArgs ? ExprKind::kIndex : ExprKind::kErr;
      if (e->hasArgs) {
        auto inner = std::make_unique<Expr>();
        inner->kind = ExprKind::kErr;
        inner->line = e->line;
        e->object = std::move(inner);
      }
      return;
    }
    // On the late pass an unknown name is left as kName for ResolveLate. It must not be queued
    // again, as ResolvePending is walking that list.
    if (!late) m_pending.push_back({e, m_proc, false});
  }
  void BindConstant(Expr* e, const VARIANT& v) {
    e->kind = ExprKind::kConst;
    e->value = v;
  }
  // A variable with arguments is an element of its array or its object's default member.
  void BindVariable(Expr* e, ExprKind kind, int slot) {
    if (!e->hasArgs) {
      e->kind = kind;
      e->slot = slot;
      return;
    }
    // For "a(3)" the node turns into the index and keeps its arguments, while a new child stands
    // for the variable a.
    auto v = std::make_unique<Expr>();
    v->kind = kind;
    v->slot = slot;
    v->line = e->line;
    v->name = e->name;
    e->kind = ExprKind::kIndex;
    e->object = std::move(v);
  }

  void ResolvePending() {
    for (const ParserPending& p : m_pending) {
      Expr* e = p.expr;
      // Skips a name that has already taken its final form.
      if (e->kind != ExprKind::kName) continue;
      m_proc = p.proc;
      // At this point the map still holds the constants of the procedure parsed last, which must
      // not leak into names of the others.
      m_procConsts.clear();
      // A second try finds module variables declared below the use, and variables that an earlier
      // name in this list has just created.
      ResolveNow(e, true);
      if (e->kind != ExprKind::kName) continue;
      ResolveLate(e, p.callTarget);
    }
    m_pending.clear();
  }
  void ResolveLate(Expr* e, bool callTarget) {
    const std::u16string& w = e->folded;
    // The module's own procedures come before the built-in functions and the application's
    // members, so a script can replace either by defining the name.
    if (const auto it = m_module->procIndex.find(w); it != m_module->procIndex.end()) {
      e->kind = ExprKind::kCall;
      e->proc = it->second;
      // Only too many arguments are refused here; too few pass, as parameters may be optional.
      if (e->args.size() > it->second->params.size())
        FailAt(kSyntaxInvalid, u"Wrong number of arguments: '" + e->name + u"'", e->line);
      return;
    }
    if (const Builtin* b = FindBuiltin(w)) {
      const auto n = static_cast<short>(e->args.size());
      // A negative maxArgs means there is no upper limit.
      if (n < b->minArgs || (b->maxArgs >= 0 && n > b->maxArgs))
        FailAt(kSyntaxInvalid, u"Wrong number of arguments: '" + e->name + u"'", e->line);
      e->kind = ExprKind::kBuiltin;
      e->builtin = b;
      return;
    }
    if (w == u"application" && m_scope.application && !e->hasArgs) {
      e->kind = ExprKind::kApplication;
      return;
    }
    if (m_scope.HasApplicationMember(e->name)) {
      e->kind = ExprKind::kAppMember;
      return;
    }
    if (callTarget) FailAt(kSyntaxUnknownProcedure, u"Sub or Function not defined: '" + e->name + u"'", e->line);
    // A new variable needs a procedure to live in and is unwanted while evaluating, so both cases
    // fail as Option Explicit does.
    if (m_module->optionExplicit || m_evaluating || !m_proc)
      FailAt(kSyntaxUndeclared, u"Variable not defined: '" + e->name + u"'", e->line);
    // Without Option Explicit a new name is a Variant of its procedure.
    Variable v;
    v.name = e->name;
    v.folded = w;
    // Appended behind the slots already given out. Later uses of the same name in this procedure
    // find it and share it.
    m_proc->slots.push_back(std::move(v));
    BindVariable(e, ExprKind::kLocal, static_cast<int>(m_proc->slots.size()) - 1);
  }

  const std::vector<Token>& m_t;
  const ParseScope& m_scope;
  Module* m_module;
  size_t m_i = 0;
  Procedure* m_proc = nullptr;
  // Set where a statement begins and cleared by the next Emit.
  bool m_nextIsStatement = false;
  bool m_evaluating = false;
  int m_singleIf = 0;
  unsigned m_nesting = 0;
  // Values by folded name. These last for the whole parse, while the map below is emptied for each
  // procedure.
  std::unordered_map<std::u16string, VARIANT> m_moduleConsts;
  std::unordered_map<std::u16string, VARIANT> m_procConsts;
  std::vector<ParserLoop> m_loops;
  std::vector<int> m_withs;
  std::vector<ParserPending> m_pending;
};

bool ParserLex(const std::u16string& text, std::vector<Token>* tokens, RunError* error) {
  LexError lex;
  if (LexSource(text, tokens, &lex)) return true;
  // The kind of error is told by the lexer's message, so this text and the one in Lexer.cpp have
  // to change together.
  const LONG number = lex.text == u"Invalid character" ? kSyntaxInvalidCharacter : kSyntaxExpected;
  *error = RunError{number, lex.text, lex.line};
  return false;
}

}  // namespace

// Nothing is rolled back on failure: the module then still holds the declarations and procedures
// read before the error.
bool ParseModuleSource(const std::u16string& source, const ParseScope& scope, Module* module, RunError* error) {
  std::vector<Token> tokens;
  if (!ParserLex(source, &tokens, error)) return false;
  try {
    ModuleParser parser(tokens, scope, module);
    parser.ParseModule();
    return true;
  } catch (const ParserFailure& f) {
    *error = f.error;
    return false;
  }
}

bool ParsePrototype(const std::u16string& text, const ParseScope& scope, Procedure* prototype, RunError* error) {
  std::vector<Token> tokens;
  if (!ParserLex(text, &tokens, error)) return false;
  // The parser needs a module to work on. The header stores no pointer to it, so it may go when
  // this function returns.
  Module scratch;
  try {
    ModuleParser parser(tokens, scope, &scratch);
    parser.ParsePrototypeOnly(prototype);
    return true;
  } catch (const ParserFailure& f) {
    *error = f.error;
    return false;
  }
}

// The module and procedure must be parsed already. The tree refers to variables by slot index and
// to procedures by pointer, so it is good only while they live. The result is set only on success;
// without a procedure only names outside one are found.
bool ParseExpressionIn(const std::u16string& text, const ParseScope& scope, Module* module, Procedure* procedure,
                       ExprPtr* expr, RunError* error) {
  std::vector<Token> tokens;
  if (!ParserLex(text, &tokens, error)) return false;
  try {
    ModuleParser parser(tokens, scope, module);
    *expr = parser.ParseLoneExpression(procedure);
    return true;
  } catch (const ParserFailure& f) {
    *error = f.error;
    return false;
  }
}

// Compares the kind, the number of parameters, and how each is passed and typed. The names of the
// procedure and its parameters play no part, nor do default values.
bool SameSignature(const Procedure& procedure, const Procedure& prototype) {
  if (procedure.isFunction != prototype.isFunction || procedure.params.size() != prototype.params.size()) return false;
  if (procedure.isFunction && !(procedure.returnType == prototype.returnType)) return false;
  for (size_t i = 0; i < procedure.params.size(); ++i) {
    const Param& a = procedure.params[i];
    const Param& b = prototype.params[i];
    if (a.byRef != b.byRef || !(a.type == b.type) || a.array != b.array) return false;
    // Object types have the same VARTYPE, so their names must agree as well, whatever their case.
    if (a.type.object && FoldName(a.type.name) != FoldName(b.type.name)) return false;
  }
  return true;
}

}  // namespace plat::script
