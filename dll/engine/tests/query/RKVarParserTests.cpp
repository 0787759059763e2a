// The parser's context list and the life of a context with its parser.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/query/RKVarParser.h"

namespace {

class VarParserPlainContext : public CRKVarParserContext {
 public:
  VarParserPlainContext(CRKVarParser* parser, int id) : CRKVarParserContext(parser, id) {}
  CRKVarParserContext* Clone() const override { return new VarParserPlainContext(*this); }
  void Create() override {}
};

using VarParserList = std::vector<CRKVarParserContext*>;

TEST(RKVarParser, ContextsRegisterOnceAndLeaveWhenRemovedOrDestroyed) {
  CRKVarParser parser(nullptr);
  EXPECT_TRUE(parser.GetLiveMode());
  VarParserPlainContext engine(&parser, 0);
  auto app = std::make_unique<VarParserPlainContext>(&parser, 10000);
  parser.AddContext(&engine);
  EXPECT_EQ(parser.Contexts(), (VarParserList{&engine, app.get()}));
  EXPECT_EQ(parser.GetContext(10000), app.get());
  EXPECT_EQ(parser.GetContext(5), nullptr);
  // The base makes no variables on demand.
  EXPECT_EQ(engine.CreateProperty(u"File.Name"), nullptr);

  // A copy keeps parser and id but is not registered; removing it changes nothing.
  VarParserPlainContext copy(engine);
  EXPECT_EQ(copy.Parser(), &parser);
  EXPECT_EQ(copy.ID(), 0);
  parser.RemoveContext(&copy);
  EXPECT_EQ(copy.Parser(), &parser);
  EXPECT_EQ(parser.Contexts().size(), 2u);

  parser.RemoveContext(&engine);
  EXPECT_EQ(engine.Parser(), nullptr);
  EXPECT_EQ(parser.Contexts(), VarParserList{app.get()});
  app.reset();
  EXPECT_TRUE(parser.Contexts().empty());

  // Attach binds and registers.
  engine.Attach(&parser);
  EXPECT_EQ(engine.Parser(), &parser);
  EXPECT_EQ(parser.Contexts(), VarParserList{&engine});
  // Clearing forgets the list without detaching.
  parser.ClearContexts();
  EXPECT_TRUE(parser.Contexts().empty());
  EXPECT_EQ(engine.Parser(), &parser);
  copy.Detach();
}

TEST(RKVarParser, AParserEndingFirstDetachesItsContexts) {
  auto parser = std::make_unique<CRKVarParser>(nullptr);
  VarParserPlainContext context(parser.get(), 10000);
  EXPECT_TRUE(parser->HasVars(u"a{File.Name}", false));
  EXPECT_FALSE(parser->HasVars(u"plain}", false));
  parser.reset();
  // Its own end must not reach the parser that is gone.
  EXPECT_EQ(context.Parser(), nullptr);
}

}  // namespace
