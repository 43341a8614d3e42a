/*
 * Checks the formula parser from the bottom up: splitting text into tokens, turning infix into
 * postfix and back, evaluating, looking up variables and solving for one of them. A formula enters
 * as infix or postfix text; evaluation works on the postfix form, compiled into steps that are
 * kept between calls. Variables are found by their unwrapped names, in the stored list, through a
 * handler or through a reader passed to the call. Many tests reuse one parser across several
 * steps, so their statements depend on what earlier ones left behind. The last test runs the
 * compiled steps on a plain stack and compares the merged program with the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/core/SimpleFormulaParser.h"
#include "tests/client/core/CoreTestSupport.h"

namespace {

// Pairs of token text and kind. In the cases 1 is a number, 2 an operator, 3 a variable, 5 and 6
// the left and right parenthesis; 8, used further down, is an operator character added by the
// caller. An empty delimiter means that variables are bare names.
struct TTokenCase {
  const char* Text;
  const char* Delimiter;
  std::vector<std::pair<std::string, int>> Tokens;
};

class FormulaTokenizerTest : public ::testing::TestWithParam<TTokenCase> {};

TEST_P(FormulaTokenizerTest, SplitsIntoTokensOfTheirKind) {
  const TTokenCase& c = GetParam();
  TFormulaStringParser tokenizer;
  tokenizer.SetVariableDelimiter(c.Delimiter);
  tokenizer.SetText(c.Text);
  // The kind is widened to int so that a mismatch prints as a number and not as a control
  // character.
  std::vector<std::pair<std::string, int>> tokens;
  std::string token;
  uint8_t kind = 0;
  while (tokenizer.NextToken(token, kind)) tokens.emplace_back(token, kind);
  EXPECT_EQ(tokens, c.Tokens) << c.Text;
}

// The minus depends on its surroundings: "5 - 3" gives an operator, while in "5-3" it joins the
// digit and gives 5 and -3. An exponent takes a minus but not a plus, so "1E-5" is one token and
// "1E+5" is three. With the "%" delimiter a minus before a variable stays an operator.
INSTANTIATE_TEST_SUITE_P(
    Texts, FormulaTokenizerTest,
    ::testing::Values(
        TTokenCase{"5 - 3", "", {{"5", 1}, {"-", 2}, {"3", 1}}},
        TTokenCase{"5-3", "", {{"5", 1}, {"-3", 1}}},
        TTokenCase{"2 * -3", "", {{"2", 1}, {"*", 2}, {"-3", 1}}},
        TTokenCase{"-x+y1", "", {{"-x", 3}, {"+", 2}, {"y1", 3}}},
        TTokenCase{"1E-5*2e3", "", {{"1E-5", 1}, {"*", 2}, {"2e3", 1}}},
        TTokenCase{"1E+5", "", {{"1E", 1}, {"+", 2}, {"5", 1}}},
        TTokenCase{"(a)(\t\r\n", "", {{"(", 5}, {"a", 3}, {")", 6}, {"(", 5}}},
        TTokenCase{"- %x%", "%", {{"-", 2}, {"%x%", 3}}},
        TTokenCase{"-%x%", "%", {{"-", 2}, {"%x%", 3}}},
        TTokenCase{"%a1%*%b2c%", "%", {{"%a1%", 3}, {"*", 2}, {"%b2c%", 3}}},
        TTokenCase{"1.5/.5", "%", {{"1.5", 1}, {"/", 2}, {".5", 1}}},
        TTokenCase{"   ", "", {}},
        TTokenCase{"", "", {}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace

// Positions count from 1 and point at the start of the bad token, not at the place where reading
// gave up: in "2 * %ab" the unclosed variable is reported at 5. A character of several bytes is
// quoted whole.
TEST(FormulaTokenizer, InvalidCharactersAndBadVariablesNameTheirPosition) {
  struct TCase {
    const char* Text;
    const char* Delimiter;
    const char* Message;
  } cases[] = {
      {"%Bid Amount%", "", "Invalid term at position 1, beginning with \"%\""},
      {"%a% + b", "%", "Invalid term at position 7, beginning with \"b\""},
      {"1 $ 2", "", "Invalid term at position 3, beginning with \"$\""},
      {"1 + \xC3\xA9", "", "Invalid term at position 5, beginning with \"\xC3\xA9\""},
      {"%%", "%", "Invalid variable name at position 1: \"%%\""},
      {"1 + %%", "%", "Invalid variable name at position 5: \"%%\""},
      {"%ab c%", "%", "The variable at position 1 was not wrapped properly: \"%ab\""},
      {"2 * %ab", "%", "The variable at position 5 was not wrapped properly: \"%ab\""},
      {"-x", "%", "Invalid variable name at position 1: \"-x\""},
      {"1 | 2", "", "Invalid term at position 3, beginning with \"|\""},
  };
  for (const TCase& c : cases) {
    TFormulaStringParser tokenizer;
    tokenizer.SetVariableDelimiter(c.Delimiter);
    tokenizer.SetText(c.Text);
    std::string token;
    uint8_t kind = 0;
    // The loop has no body because the tokens before the bad one do not matter; it just drives the
    // tokenizer to the place where it raises.
    EXPECT_EQ(MessageOf([&] {
                while (tokenizer.NextToken(token, kind)) {
                }
              }),
              c.Message)
        << c.Text;
  }
}

TEST(FormulaTokenizer, ExtraOperatorCharactersAreSingleTokens) {
  TFormulaStringParser tokenizer;
  // Without this call "|" is an invalid term, as in the "1 | 2" case above. Once added, two in a
  // row stay two tokens and are not joined.
  tokenizer.AddOperatorChar('|');
  tokenizer.SetText("a||b");
  std::string token;
  uint8_t kind = 0;
  std::vector<std::pair<std::string, int>> tokens;
  while (tokenizer.NextToken(token, kind)) tokens.emplace_back(token, kind);
  EXPECT_EQ(tokens, (std::vector<std::pair<std::string, int>>{{"a", 3}, {"|", 8}, {"|", 8}, {"b", 3}}));
}

TEST(FormulaTokenizer, UnwrapsOnlyNamesWrappedInTheDelimiter) {
  TFormulaStringParser tokenizer;
  tokenizer.SetVariableDelimiter("%");
  // Both ends must carry the delimiter; a name with one at the end alone comes back as it was.
  // "%%" is wrapped around nothing and gives empty text.
  EXPECT_EQ(tokenizer.UnwrapVariable("%BidAmount%"), "BidAmount");
  EXPECT_EQ(tokenizer.UnwrapVariable("BidAmount%"), "BidAmount%");
  EXPECT_EQ(tokenizer.UnwrapVariable("%%"), "");
  EXPECT_EQ(tokenizer.UnwrapVariable(""), "");
  tokenizer.SetVariableDelimiter("");
  EXPECT_EQ(tokenizer.UnwrapVariable("%a%"), "%a%");
  // Only a one-character delimiter ever matches.
  tokenizer.SetVariableDelimiter("##");
  EXPECT_EQ(tokenizer.UnwrapVariable("##a##"), "##a##");
}

TEST(FormulaStacks, EmptyPopsRaiseForFloatsAndGiveEmptyTextForStrings) {
  TFloatStack floats;
  floats.Push(1.5L);
  EXPECT_EQ(floats.Pop(), 1.5L);
  // The one value is gone by now. Formulas with too few operands raise this same message when they
  // are evaluated.
  EXPECT_EQ(MessageOf([&] { floats.Pop(); }), "Float stack out of bounds");
  TStringStack strings;
  strings.Push("a");
  EXPECT_EQ(strings.Peek(), "a");
  EXPECT_EQ(strings.Pop(), "a");
  // The string stack gives empty text where the float stack raises; the conversion from postfix to
  // infix shows the same for a missing operand.
  EXPECT_EQ(strings.Pop(), "");
  EXPECT_EQ(strings.Peek(), "");
}

namespace {

// The postfix text is compared exactly, including the single spaces and the spelling of numbers,
// so "1.5E3" must come through as typed.
struct TEvaluateCase {
  const char* Formula;
  const char* Postfix;
  long double Value;
};

class FormulaEvaluateTest : public ::testing::TestWithParam<TEvaluateCase> {};

TEST_P(FormulaEvaluateTest, ConvertsToPostfixAndEvaluates) {
  const TEvaluateCase& c = GetParam();
  TSimpleFormulaParser parser;
  // The cases count on a = 3 and b = 4; "(1 + 2) * (a - b)" is then 3 * -1 = -3.
  parser.SetVariable("a", 3);
  parser.SetVariable("b", 4);
  parser.SetFormula(c.Formula);
  EXPECT_EQ(parser.GetPostfixFormula(), c.Postfix);
  EXPECT_NEAR(static_cast<double>(parser.Evaluate()), static_cast<double>(c.Value), 1e-12) << c.Formula;
}

// Equal operators group from the left: "1 - 2 - 3" is (1 - 2) - 3 = -4 and "8 / 4 / 2" is 1, while
// the parentheses in "8 / (4 / 2)" make it 4. The two 17-digit numbers lie above 2^53, where
// doubles are 2 apart, so a difference of 1 needs the wider type.
INSTANTIATE_TEST_SUITE_P(
    Formulas, FormulaEvaluateTest,
    ::testing::Values(TEvaluateCase{"5 - 3", "5 3 -", 2}, TEvaluateCase{"2 + 3 * 4", "2 3 4 * +", 14},
                      TEvaluateCase{"2 * 3 + 4", "2 3 * 4 +", 10},
                      TEvaluateCase{"1 - 2 - 3", "1 2 - 3 -", -4}, TEvaluateCase{"8 / 4 / 2", "8 4 / 2 /", 1},
                      TEvaluateCase{"8 / (4 / 2)", "8 4 2 / /", 4},
                      TEvaluateCase{"(1 + 2) * (a - b)", "1 2 + a b - *", -3},
                      TEvaluateCase{"((a))", "a", 3}, TEvaluateCase{"2 * -3", "2 -3 *", -6},
                      TEvaluateCase{"a*b - a/b", "a b * a b / -", 12 - 0.75},
                      TEvaluateCase{"1.5E3 + 2e-1", "1.5E3 2e-1 +", 1500.2},
                      TEvaluateCase{"12345678901234567 - 12345678901234566", "12345678901234567 12345678901234566 -",
                                    1},  // extended precision keeps the last digit
                      TEvaluateCase{".5 * 4", ".5 4 *", 2}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace

// With bare names a leading minus starts a variable of its own.
TEST(FormulaEvaluate, AMinusInFrontOfABareNameBelongsToTheName) {
  TSimpleFormulaParser parser;
  parser.SetFormula("-a * 2");
  EXPECT_EQ(MessageOf([&] { parser.Evaluate(); }), "The variable \"-a\" is not defined");
  // The stored value is used as it is and not negated: 5 * 2 = 10.
  parser.SetVariable("-a", 5);
  EXPECT_EQ(parser.Evaluate(), 10);
}

// The tokenizer's rule for the minus explains the first two cases: "5-3" arrives as 5 and -3, two
// operands side by side, so the second one is out of place. In ")(" the counts match, but a right
// parenthesis before its left one gets the same message.
TEST(FormulaEvaluate, SyntaxErrorsRaiseTheirMessages) {
  struct TCase {
    const char* Formula;
    const char* Message;
  } cases[] = {
      {"5-3", "Invalid formula: the token \"-3\" is not in a valid position."},
      {"a*b-a/b", "Invalid formula: the token \"-a\" is not in a valid position."},
      {"1 2", "Invalid formula: the token \"2\" is not in a valid position."},
      {"2 (3)", "Invalid formula: the token \"3\" is not in a valid position."},
      {"1 +", "Invalid formula: invalid number of operands and operators."},
      {"   ", "Invalid formula: invalid number of operands and operators."},
      {"()", "Invalid formula: invalid number of operands and operators."},
      {"+ 1", "Invalid formula: the token \"+\" is not in a valid position."},
      {"1 * * 2", "Invalid formula: the token \"*\" is not in a valid position."},
      {"(1 + 2", "Invalid formula: the number of left and right parentheses are not equal."},
      {"1 + 2)", "Invalid formula: the number of left and right parentheses are not equal."},
      {")(", "Invalid formula: the number of left and right parentheses are not equal."},
  };
  for (const TCase& c : cases) {
    // A new parser per case, so that no state of an earlier failure carries over.
    TSimpleFormulaParser parser;
    parser.SetFormula(c.Formula);
    EXPECT_EQ(MessageOf([&] { parser.GetPostfixFormula(); }), c.Message) << c.Formula;
    // Evaluate needs the postfix form and has to fail in the same way, also right after the
    // conversion has already failed once on this parser.
    EXPECT_EQ(MessageOf([&] { parser.Evaluate(); }), c.Message) << c.Formula;
  }
  TSimpleFormulaParser parser;
  // Empty text given to the conversion and a parser that never got a formula are separate failures
  // with separate messages.
  EXPECT_EQ(MessageOf([&] { parser.InfixToPostfix(""); }), "No formula is specified.");
  EXPECT_EQ(MessageOf([&] { parser.Evaluate(); }),
            "The result value could not be determined because the formula has not been initialized.");
}

TEST(FormulaEvaluate, AcceptsWhatTheConversionLetsThroughAndFailsLater) {
  TSimpleFormulaParser parser;
  // An operator inside parentheses without its right operand passes the conversion ...
  parser.SetFormula("(1 +) 2");
  // Read as postfix, "1 + 2" pushes 1 and then meets an operator that needs two operands.
  EXPECT_EQ(parser.GetPostfixFormula(), "1 + 2");
  // ... and the evaluation runs out of operands.
  EXPECT_EQ(MessageOf([&] { parser.Evaluate(); }), "Float stack out of bounds");
  parser.SetFormula("1E+5");
  // The conversion passes "1E" along as a number without reading its value, so the bad text comes
  // to light during evaluation, as a conversion error.
  EXPECT_EQ(parser.GetPostfixFormula(), "1E 5 +");
  EXPECT_EQ(MessageOf<EConvertError>([&] { parser.Evaluate(); }), "'1E' is not a valid floating point value");
}

TEST(FormulaEvaluate, DivisionByAlmostZeroRaisesTheDivisionError) {
  TSimpleFormulaParser parser;
  // Divisors smaller than 1e-9 in magnitude count as zero, so 1e-10 raises although the quotient
  // could be represented.
  parser.SetFormula("1 / 1e-10");
  EXPECT_EQ(MessageOf<EZeroDivide>([&] { parser.Evaluate(); }), "Division by zero");
  parser.SetFormula("1 / (a - a)");
  // Set after the formula: variables are looked up during evaluation, not when the text is given.
  parser.SetVariable("a", 7);
  EXPECT_EQ(MessageOf<EZeroDivide>([&] { parser.Evaluate(); }), "Division by zero");
  // The limit applies to the magnitude, so a tiny negative divisor raises too.
  parser.SetFormula("1 / -1e-10");
  EXPECT_THROW(parser.Evaluate(), EZeroDivide);
  // The limit itself is still a valid divisor, which fixes the comparison as strictly less than.
  parser.SetFormula("1 / 1e-9");
  EXPECT_NEAR(static_cast<double>(parser.Evaluate()), 1e9, 1e-3);
  parser.SetFormula("0 / 1e-9");
  EXPECT_EQ(parser.Evaluate(), 0);
}

TEST(FormulaEvaluate, PostfixSetDirectlyIsEvaluatedAsWritten) {
  TSimpleFormulaParser parser;
  // No syntax check runs on postfix text that is set directly: two numbers without an operator are
  // accepted.
  parser.SetPostfixFormula("1 2");
  EXPECT_EQ(parser.Evaluate(), 2);  // the top of the stack; the rest is ignored
  parser.SetPostfixFormula("1 +");
  EXPECT_EQ(MessageOf([&] { parser.Evaluate(); }), "Float stack out of bounds");
  // Parentheses in postfix text have no effect on the result: 1 + 2 = 3.
  parser.SetPostfixFormula("( 1 2 + )");
  EXPECT_EQ(parser.Evaluate(), 3);
}

TEST(FormulaEvaluate, PostfixToInfixParenthesisesEveryOperation) {
  TSimpleFormulaParser parser;
  parser.SetPostfixFormula("a b + 2 *");
  // An operation is wrapped as it is built: "a b +" gives "(a + b)", which then becomes the left
  // operand in "((a + b) * 2)". Precedence therefore never has to be worked out again.
  EXPECT_EQ(parser.GetFormula(), "((a + b) * 2)");
  parser.SetPostfixFormula("1 +");
  EXPECT_EQ(parser.GetFormula(), "( + 1)");  // a missing operand reads as empty text
  parser.SetVariableDelimiter("%");
  parser.SetPostfixFormula("%BidAmount% 1.05 * %Freight% +");
  EXPECT_EQ(parser.GetFormula(), "((%BidAmount% * 1.05) + %Freight%)");
  // The infix form converts back to the same postfix form.
  TSimpleFormulaParser back;
  back.SetVariableDelimiter("%");
  back.SetFormula(parser.GetFormula());
  EXPECT_EQ(back.GetPostfixFormula(), "%BidAmount% 1.05 * %Freight% +");
}

TEST(FormulaEvaluate, SettingOneFormClearsTheOtherAndVariablesStay) {
  TSimpleFormulaParser parser;
  parser.SetVariable("a", 2);
  parser.SetFormula("a * 3");
  EXPECT_EQ(parser.GetPostfixFormula(), "a 3 *");
  EXPECT_EQ(parser.GetFormula(), "a * 3");  // the source stays as typed
  parser.SetPostfixFormula("a 4 *");
  // The typed "a * 3" is gone; this text is rebuilt from the new postfix form, which is where the
  // parentheses come from.
  EXPECT_EQ(parser.GetFormula(), "(a * 4)");
  // a is still 2 after both changes of formula: 2 * 4 = 8, and 2 + 1 = 3 below.
  EXPECT_EQ(parser.Evaluate(), 8);
  parser.SetFormula("a + 1");
  EXPECT_EQ(parser.Evaluate(), 3);
  // Clears the variables but not the formula, so the next evaluation still reads "a + 1" and fails
  // on the name.
  parser.ClearVariables();
  EXPECT_EQ(MessageOf([&] { parser.Evaluate(); }), "The variable \"a\" is not defined");
}

TEST(FormulaVariables, NamesAreCaseSensitiveAndWrappedNamesAreUnwrappedForLookUp) {
  TSimpleFormulaParser parser;
  parser.SetVariableDelimiter("%");
  parser.SetVariable("Rate", 2);
  parser.SetVariable("Rate", 3);  // replaces
  // Setting Rate a second time changed the value in place; the name keeps index 0.
  EXPECT_EQ(parser.IndexOfVariable("Rate"), 0);
  EXPECT_EQ(parser.IndexOfVariable("%Rate%"), 0);
  EXPECT_EQ(parser.IndexOfVariable("rate"), -1);
  parser.SetFormula("%Rate% * 2");
  EXPECT_EQ(parser.Evaluate(), 6);
  parser.SetFormula("%rate% * 2");
  // The message quotes the variable as the formula writes it, with its delimiters, although the
  // look-up uses the bare name.
  EXPECT_EQ(MessageOf([&] { parser.Evaluate(); }), "The variable \"%rate%\" is not defined");
}

TEST(FormulaVariables, TheHandlerIsAskedForEveryReadAndItsValuesAreKept) {
  TSimpleFormulaParser parser;
  parser.SetVariableDelimiter("%");
  parser.SetVariable("Known", 10);
  std::vector<std::string> asked;
  parser.SetOnGetVariable([&](TSimpleFormulaParser& sender, const std::string& name, Extended& value, bool& found) {
    EXPECT_EQ(&sender, &parser);
    // On entry the flag says whether the name is already stored; "+" and "-" record that next to
    // the name.
    asked.push_back(name + (found ? "+" : "-"));
    if (name == "Supplied") {
      value = 5;
      found = true;
    }
  });
  parser.SetFormula("%Known% + %Supplied% * %Supplied%");
  // Multiplication first: 10 + 5 * 5 = 35. The reads still follow the text from left to right.
  EXPECT_EQ(parser.Evaluate(), 35);
  // Known was found and still reported; Supplied was stored after the first read.
  EXPECT_EQ(asked, (std::vector<std::string>{"Known+", "Supplied-", "Supplied+"}));
  // The supplied value was appended after Known, which holds index 0.
  EXPECT_EQ(parser.IndexOfVariable("Supplied"), 1);
  // The handler leaves its flag unset for this name, so the variable counts as undefined.
  parser.SetFormula("%Missing% + 1");
  EXPECT_EQ(MessageOf([&] { parser.Evaluate(); }), "The variable \"%Missing%\" is not defined");
  // A handler may override a stored value.
  parser.SetOnGetVariable([](TSimpleFormulaParser&, const std::string&, Extended& value, bool& found) {
    value = 1;
    found = true;
  });
  parser.SetFormula("%Known%");
  // 1 and not the stored 10: what the handler sets takes precedence for this read.
  EXPECT_EQ(parser.Evaluate(), 1);
}

// Reading by position: each read names the variable's slot (in the order of first appearance)
// and its unwrapped name; the stored variables and the handler are neither asked nor changed.
TEST(FormulaVariables, ReadingByPositionAsksTheReaderForEveryRead) {
  TSimpleFormulaParser parser;
  parser.SetVariableDelimiter("%");
  // A decoy: the reader answers 3 for the same name, so a result built on 100 would show that the
  // stored list was used.
  parser.SetVariable("a", 100);
  bool handlerAsked = false;
  parser.SetOnGetVariable([&](TSimpleFormulaParser&, const std::string&, Extended&, bool&) { handlerAsked = true; });
  parser.SetFormula("%b% * %a% + %b% - %c%");
  std::vector<std::string> reads;
  // Slots follow the first appearance: b is 0, a is 1, c is 2, and the second read of b names slot
  // 0 again. The values give 4 * 3 + 4 - 1 = 15.
  const Extended value = parser.EvaluateReading([&](size_t slot, const std::string& name) -> Extended {
    reads.push_back(std::to_string(slot) + name);
    return name == "a" ? 3 : name == "b" ? 4 : 1;
  });
  EXPECT_EQ(value, 15);
  EXPECT_EQ(reads, (std::vector<std::string>{"0b", "1a", "0b", "2c"}));
  EXPECT_FALSE(handlerAsked);
  // Values from the reader are not stored: b stays unknown and a keeps its 100.
  EXPECT_EQ(parser.IndexOfVariable("b"), -1);
  EXPECT_EQ(parser.GetVariableValue("%a%"), 100);
  parser.SetFormula("%b% / 0");
  // The divisor check applies here as in Evaluate; the 0 in the text is the divisor, whatever the
  // reader answers.
  EXPECT_EQ(MessageOf<EZeroDivide>([&] { parser.EvaluateReading([](size_t, const std::string&) { return 1.0L; }); }),
            "Division by zero");
}

// A handler that sets or clears variables while it answers: the answered value is stored once,
// under its own name, whatever the handler did to the list meanwhile.
TEST(FormulaVariables, AHandlerThatChangesTheVariablesKeepsEachValueOnce) {
  struct TCase {
    const char* What;
    std::function<void(TSimpleFormulaParser&, const std::string&)> Change;
    std::vector<std::string> Names;  // the stored names after one evaluation, in their order
  };
  // The names follow from the order of the reads a, b, a. With another name added, reading a
  // stores xa and then a, and reading b stores xb and then b; the second a finds its place taken
  // and replaces it. With clearing, the last read empties the list again and leaves a alone.
  const std::vector<TCase> cases = {
      {"adds the same name", [](TSimpleFormulaParser& p, const std::string& n) { p.SetVariable(n, 99); },
       {"a", "b"}},
      {"adds another name", [](TSimpleFormulaParser& p, const std::string& n) { p.SetVariable("x" + n, 1); },
       {"xa", "a", "xb", "b"}},
      {"clears the list", [](TSimpleFormulaParser& p, const std::string&) { p.ClearVariables(); }, {"a"}},
  };
  for (const TCase& c : cases) {
    TSimpleFormulaParser parser;
    parser.SetVariableDelimiter("%");
    parser.SetOnGetVariable([&](TSimpleFormulaParser& sender, const std::string& name, Extended& value, bool& found) {
      // The change comes before the answer, so any position the parser noted before calling the
      // handler may be out of date when the value is stored.
      c.Change(sender, name);
      value = name == "a" ? 3 : 4;
      found = true;
    });
    parser.SetFormula("%a% * %b% + %a%");
    // 3 * 4 + 3 = 15 in all three cases, whatever happens to the list.
    EXPECT_EQ(parser.Evaluate(), 15) << c.What;
    // A name stored twice would move the later names up.
    std::vector<std::string> names(4);
    for (const char* name : {"a", "b", "xa", "xb"}) {
      const int index = parser.IndexOfVariable(name);
      if (index >= 0 && index < 4) names[static_cast<size_t>(index)] = name;
    }
    std::vector<std::string> expected = c.Names;
    expected.resize(4);
    EXPECT_EQ(names, expected) << c.What;
    // Comes after the names are compared, because this read can itself bring in a value: in the
    // clearing case b is no longer stored and the 4 has to come from the handler.
    EXPECT_EQ(parser.GetVariableValue("%b%"), 4) << c.What;
  }
}

// The evaluation keeps a compiled form of the postfix text: every change that alters the result
// must reach it.
TEST(FormulaEvaluate, RepeatedEvaluationFollowsEveryChange) {
  TSimpleFormulaParser parser;
  parser.SetVariableDelimiter("%");
  parser.SetVariable("a", 2);
  // The first evaluation compiles this text; the changes that follow must not be answered from a
  // stale form.
  parser.SetPostfixFormula("%a% 3 *");
  EXPECT_EQ(parser.Evaluate(), 6);
  parser.SetVariable("a", 5);  // a new value of a known variable
  EXPECT_EQ(parser.Evaluate(), 15);
  parser.SetPostfixFormula("%a% %b% +");  // a new text
  EXPECT_EQ(MessageOf([&] { parser.Evaluate(); }), "The variable \"%b%\" is not defined");
  // A failed look-up must not be remembered: the same text now gives 5 + 1 = 6.
  parser.SetVariable("b", 1);  // defined after a failed look-up
  EXPECT_EQ(parser.Evaluate(), 6);
  parser.ClearVariables();
  // b takes index 0 and a index 1, the reverse of before, so an index kept from the earlier
  // evaluations would point at the other variable.
  parser.SetVariable("b", 4);  // another index than before
  parser.SetVariable("a", 10);
  EXPECT_EQ(parser.Evaluate(), 14);
  parser.SetFormula("%a% - %b%");  // an infix text
  EXPECT_EQ(parser.Evaluate(), 6);
  // No new text is set here. The delimiter alone changes how the text splits into tokens, so the
  // kept form has to be dropped.
  parser.SetVariableDelimiter("");  // the same text read without wrapped variables
  EXPECT_EQ(MessageOf([&] { parser.Evaluate(); }), "Invalid term at position 1, beginning with \"%\"");
  parser.SetPostfixFormula("a b /");
  EXPECT_EQ(parser.Evaluate(), 2.5L);
  {
    TFormatSettings comma;
    comma.DecimalSeparator = ',';
    // The comma is the decimal separator until the block ends, which makes "0,5" one number: 10 *
    // 0.5 = 5.
    TFormatSettingsScope scope(comma);
    parser.SetPostfixFormula("a 0,5 *");
    EXPECT_EQ(parser.Evaluate(), 5);
  }
  // The same text under "." no longer reads "," as a point.
  EXPECT_EQ(MessageOf([&] { parser.Evaluate(); }), "Invalid term at position 4, beginning with \",\"");
}

// What reading the text raises comes where the reading reaches it, after earlier failures.
TEST(FormulaEvaluate, FailuresComeInTheOrderOfTheText) {
  TSimpleFormulaParser parser;
  // "@" cannot be read at all, yet the undefined x comes first in the text and is what gets
  // reported. Compiling must therefore hold the failure back until the steps before it have run.
  parser.SetPostfixFormula("x 1 @");
  EXPECT_EQ(MessageOf([&] { parser.Evaluate(); }), "The variable \"x\" is not defined");
  parser.SetVariable("x", 1);
  EXPECT_EQ(MessageOf([&] { parser.Evaluate(); }), "Invalid term at position 5, beginning with \"@\"");
  // The division by zero stands before the unreadable "1E" and wins. With 2 as the divisor below,
  // the evaluation gets as far as "1E".
  parser.SetPostfixFormula("1 0 / 1E +");
  EXPECT_EQ(MessageOf<EZeroDivide>([&] { parser.Evaluate(); }), "Division by zero");
  parser.SetPostfixFormula("1 2 / 1E +");
  EXPECT_EQ(MessageOf<EConvertError>([&] { parser.Evaluate(); }), "'1E' is not a valid floating point value");
  // Repeated on purpose: the second call must raise the same error type and message as the first.
  EXPECT_EQ(MessageOf<EConvertError>([&] { parser.Evaluate(); }), "'1E' is not a valid floating point value");
}

// A handler may replace the formula while it is being evaluated; the running one finishes.
TEST(FormulaVariables, AHandlerThatSetsAnotherFormulaDoesNotDisturbTheRunningOne) {
  TSimpleFormulaParser parser;
  parser.SetOnGetVariable([](TSimpleFormulaParser& sender, const std::string& name, Extended& value, bool& found) {
    value = name == "a" ? 3 : 4;
    found = true;
    // Replaces the text at the first read, while b has still to be read. The running evaluation
    // must keep hold of its own steps: 3 * 4 + 1 = 13, and the next call gives 100.
    sender.SetPostfixFormula("100");
  });
  parser.SetPostfixFormula("a b * 1 +");
  EXPECT_EQ(parser.Evaluate(), 13);
  EXPECT_EQ(parser.Evaluate(), 100);
}

TEST(FormulaLocale, NumbersReadTheSameUnderAnyDecimalSeparator) {
  TFormatSettings comma;
  comma.DecimalSeparator = ',';
  // The point is the thousands separator here, and "0.25" must still read as a quarter.
  comma.ThousandSeparator = '.';
  std::string postfix;
  {
    TFormatSettingsScope scope(comma);
    TSimpleFormulaParser parser;
    parser.SetFormula("1,5 * 2 + 0.25");
    postfix = parser.GetPostfixFormula();
    // Writing numbers with a point makes the postfix text independent of the setting, so the
    // parser outside the block can evaluate it to the same 3.25.
    EXPECT_EQ(postfix, "1.5 2 * 0.25 +");  // stored with "."
    EXPECT_EQ(parser.Evaluate(), 3.25L);
    parser.SetPostfixFormula("1,5 2 *");  // the locale's own separator still reads
    EXPECT_EQ(parser.Evaluate(), 3);
  }
  TSimpleFormulaParser parser;
  parser.SetPostfixFormula(postfix);
  EXPECT_EQ(parser.Evaluate(), 3.25L);
  // Without the comma setting the number ends after "1", and the comma at position 2 is an invalid
  // term.
  parser.SetFormula("1,5 * 2");
  EXPECT_EQ(MessageOf([&] { parser.Evaluate(); }), "Invalid term at position 2, beginning with \",\"");
}

namespace {

// Inverse is the exact postfix text, including the space after the last token.
struct TSolveCase {
  const char* Formula;
  const char* Inverse;
};

class FormulaSolveTest : public ::testing::TestWithParam<TSolveCase> {};

// Each inverse must undo its formula: evaluating the formula at x and the inverse at the result
// gives x back.
TEST_P(FormulaSolveTest, BuildsTheInverseThatUndoesTheFormula) {
  const TSolveCase& c = GetParam();
  TSimpleFormulaParser parser;
  parser.SetVariableDelimiter("%");
  parser.SetFormula(c.Formula);
  // x is the variable to isolate and r the name under which the inverse reads the formula's
  // result.
  const std::string inverse = parser.SolveFor("x", "r");
  EXPECT_EQ(inverse, c.Inverse) << c.Formula;
  // A positive, a negative and a larger value, none of which makes a divisor zero. With b = -4, x
  // = 2 would not do: 2 * 2 - 4 = 0 in "%a% / (%x% * 2 + %b%)".
  for (long double x : {7.25L, -3.5L, 120.0L}) {
    // Set again on each pass, because the pass before left the inverse in the parser.
    parser.SetFormula(c.Formula);
    parser.SetVariable("a", 2.5L);
    parser.SetVariable("b", -4);
    parser.SetVariable("x", x);
    const Extended r = parser.Evaluate();
    parser.SetVariable("r", r);
    // An inverse that still used x would work with a million and miss the expected value by far.
    parser.SetVariable("x", 1e6L);  // the inverse must not read x
    parser.SetPostfixFormula(inverse);
    EXPECT_NEAR(static_cast<double>(parser.Evaluate()), static_cast<double>(x), 1e-9) << c.Formula;
  }
}

// The operations are undone from the outside in: for "(x + b) * 1.05 - a" add a, divide by 1.05,
// subtract b. When x is on the right of a minus, r - a is -x, hence the "-1 *"; on the right of a
// division the inverse is again a division, a / r. A nested part brings its own trailing space,
// which explains the double space in one case.
INSTANTIATE_TEST_SUITE_P(
    Formulas, FormulaSolveTest,
    ::testing::Values(TSolveCase{"%x% * %a%", "%r% %a% / "}, TSolveCase{"%a% * %x%", "%r% %a% / "},
                      TSolveCase{"%x% + %a%", "%r% %a% - "}, TSolveCase{"%a% + %x%", "%r% %a% - "},
                      TSolveCase{"%x% - %a%", "%r% %a% + "}, TSolveCase{"%a% - %x%", "%r% %a% - -1 * "},
                      TSolveCase{"%x% / %a%", "%r% %a% * "}, TSolveCase{"%a% / %x%", "%a% %r% / "},
                      TSolveCase{"(%x% + %b%) * 1.05 - %a%", "%r% %a% + 1.05 / %b% - "},
                      TSolveCase{"%a% / (%x% * 2 + %b%)", "%a% %r% / %b% - 2 / "},
                      TSolveCase{"%b% / (%a% / %x%)", "%a% %b% %r% /  / "},
                      TSolveCase{"(%a% - %x% / 4) / %b%", "%r% %b% * %a% - -1 * 4 * "},
                      TSolveCase{"%x%", "%r% "}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace

TEST(FormulaSolve, WorkedExamples) {
  TSimpleFormulaParser parser;
  parser.SetVariableDelimiter("%");
  parser.SetFormula("%BidAmount% * 1.05 + %Freight%");
  EXPECT_EQ(parser.GetPostfixFormula(), "%BidAmount% 1.05 * %Freight% +");
  // The result may carry the name of the variable being solved for: in the inverse %BidAmount%
  // stands for the formula's result.
  EXPECT_EQ(parser.SolveFor("BidAmount", "BidAmount"), "%BidAmount% %Freight% - 1.05 / ");
  parser.SetFormula("100 / %BidAmount%");
  EXPECT_EQ(parser.SolveFor("BidAmount", "BidAmount"), "100 %BidAmount% / ");
}

TEST(FormulaSolve, RejectsFormulasItCannotInvert) {
  TSimpleFormulaParser parser;
  parser.SetVariableDelimiter("%");
  // Counted by appearance: the product of x with itself is refused like the longer formula below.
  parser.SetFormula("%x% * %x%");
  EXPECT_EQ(MessageOf([&] { parser.SolveFor("x", "r"); }), "The variable \"%x%\" can only appear once in the formula.");
  parser.SetFormula("(%x% + 1) * (%x% + 2)");
  EXPECT_EQ(MessageOf([&] { parser.SolveFor("x", "r"); }), "The variable \"%x%\" can only appear once in the formula.");
  // r already stands for an input, so the inverse could not tell the two apart.
  parser.SetFormula("%x% * %r%");
  EXPECT_EQ(MessageOf([&] { parser.SolveFor("x", "r"); }),
            "The variable name \"%r%\" is already used in this formula.  The result variable specified must be "
            "unique to the formula.");
  // Postfix text set directly skips the syntax check, so the solver meets two operands without an
  // operator and has to reject them itself.
  parser.SetPostfixFormula("1 %x%");
  EXPECT_EQ(MessageOf([&] { parser.SolveFor("x", "r"); }), "Invalid token near \"%x%\"");
  // The "|" was not added as an operator here; the solver reports it in its own words, not as the
  // tokenizer's invalid term.
  parser.SetPostfixFormula("%x% 2 |");
  EXPECT_EQ(MessageOf([&] { parser.SolveFor("x", "r"); }), "Invalid token near \"|\"");
}

TEST(FormulaSolve, AFormulaWithoutTheVariableComesBackUnchanged) {
  TSimpleFormulaParser parser;
  parser.SetVariableDelimiter("%");
  parser.SetFormula("%a% * 2");
  // Nothing was rewritten, so the text has no trailing space, unlike the inverses.
  EXPECT_EQ(parser.SolveFor("x", "r"), "%a% 2 *");
  TSimpleFormulaParser empty;
  // Solving on a parser without a formula gives empty text, whereas Evaluate raises in that state.
  EXPECT_EQ(empty.SolveFor("x", "r"), "");
}

TEST(FormulaSolve, TheInverseKeepsNumbersWithAPoint) {
  TFormatSettings comma;
  comma.DecimalSeparator = ',';
  TFormatSettingsScope scope(comma);
  TSimpleFormulaParser parser;
  parser.SetVariableDelimiter("%");
  parser.SetPostfixFormula("%x% 1,5 *");
  // The operand is read with a comma and written with a point, so the inverse does not depend on
  // the setting under which it was built.
  EXPECT_EQ(parser.SolveFor("x", "r"), "%r% 1.5 / ");
}

TEST(FormulaEvaluate, NumbersReadExactlyAsTheGeneralConversionReadsThem) {
  // The list covers integers of 19 and 20 digits, fractions of many digits, exponents, leading
  // zeros, and a point with no digits on one side of it.
  for (const char* text : {"0.1", "1.05", "-2.675", "1234567890123456789", "12345678901234567890", "0.3333333333333333333",
                           "9.999999999999999999", "1e-9", "-1.5E3", "007.50", "1.", ".25", "-0"}) {
    TSimpleFormulaParser parser;
    parser.SetPostfixFormula(text);
    const Extended value = parser.Evaluate();
    EXPECT_EQ(value, StrToFloatDot(text)) << text;
    // Equality cannot tell -0 from 0; the sign has to be compared separately for the last text.
    EXPECT_EQ(std::signbit(value), std::signbit(StrToFloatDot(text))) << text;
  }
}

namespace {

// The steps run one by one on a plain value stack: the form the merged program must equal.
struct TStepByStep {
  std::vector<std::string> Reads;
  // The message of the first failure, or empty when the steps ran to the end or were stopped.
  std::string Error;
  // Set when the reader refuses a value. That is no error, so Error stays empty and the two
  // outcomes can be told apart.
  bool Stopped = false;
  Extended Value = 0;
};

// Takes one step at a time: numbers and variables are pushed, an operator replaces the top two
// values with its result. Exceptions end up as text in Error, so the caller can compare failures
// as well as values. The reader gets an index into the compiled variables, not a name.
template <class TRead>
TStepByStep RunPlainSteps(const TSimpleFormulaParser::TCompiledFormula& compiled, TRead read) {
  using TC = TSimpleFormulaParser::TCompiledFormula;
  TStepByStep run;
  std::vector<Extended> stack;
  try {
    for (const TC::TStep& step : compiled.Steps) {
      if (step.Op == TC::opNumber) {
        stack.push_back(step.Number);
      } else if (step.Op == TC::opVariable) {
        Extended value = 0;
        if (!read(step.Variable, value)) {
          run.Stopped = true;
          return run;
        }
        stack.push_back(value);
      } else if (step.Op == TC::opFail) {
        // Stands at the place where the text could not be read, so the steps before it run first
        // and may raise something else.
        throw std::runtime_error(compiled.FailMessage);
      } else {
        if (stack.size() < 2) throw std::runtime_error(SFormulaFloatStackBounds);
        const Extended right = stack.back();
        stack.pop_back();
        // A reference to the new top of the stack: the result overwrites the left operand in place
        // and nothing is pushed.
        Extended& left = stack.back();
        if (step.Op == TC::opAdd) left = left + right;
        if (step.Op == TC::opSubtract) left = left - right;
        if (step.Op == TC::opMultiply) left = left * right;
        if (step.Op == TC::opDivide) {
          // The limit is written in extended precision like the operands; a divisor of exactly
          // 1e-9L passes.
          if (std::fabs(right) < 1e-9L) throw std::runtime_error(SFormulaDivisionByZero);
          left = left / right;
        }
      }
    }
    if (stack.empty()) throw std::runtime_error(SFormulaFloatStackBounds);
    // Values below the top are ignored, so "1 2" gives 2 here as well.
    run.Value = stack.back();
  } catch (const std::exception& error) {
    run.Error = error.what();
  }
  return run;
}

// Stricter than ==: it tells -0 from 0 and accepts two NaNs with the same bits. The length of 10
// bytes fits the 80-bit extended format alone.
bool SameBits(Extended a, Extended b) {
  // The 64-bit significand and the sign and exponent: the padding bytes carry nothing.
  return std::memcmp(&a, &b, 10) == 0;
}

}  // namespace

// The merged program against the plain steps: the same bits, the same reads in the same order,
// the same first failure, and a reader that stops stops it at the same read.
TEST(FormulaEvaluate, MergedStepsGiveWhatThePlainStepsGive) {
  const char* formulas[] = {
      "%a% * 0.1 + %b% / 3",                       // variable-number pairs
      "0.1 * %a% - 7 / %b%",                       // number-variable pairs
      "%a% / %b% * (%c% - %a%)",                   // variable-variable pairs, a plain operator
      "(1 / 3 * %a% / 5) + (1 / 3 * %b% / 5) + (1 / 3 * %c% / 5) * 100",  // folded constants
      "((2 + 3) * 4 - 1 / 7) * %a%",              // folding over folding
      "%a% / (%b% - %b%)",                         // a divisor of zero from variables
      "%a% + 1 / 0",                               // two numbers dividing by zero: raised when run
      "%a% / 0 + %b%",                             // a variable divided by zero
      "7 - %a% - %b% - %c% - 0.3",
      "%a%",
      "(((%a% + 1) * 2) - 3) / 4 * %b%",          // a chain longer than a step holds
      "%a% * (%b% + %c% * 2)",                    // chains under a pending value
      "1 / 0 * %a%",                               // raised before the variable is read
      "%a% * 2 / (%b% - %b%) + %c%",
  };
  // Texts that the infix conversion would not produce: missing operands, leftover values,
  // unreadable tokens. They check that merging keeps the first failure in its place.
  const char* postfixes[] = {"+", "1 +", "%a% +", "1 2", "%a% %b% 1E +", "%z% 1 @", "1 %a% / +", ""};
  // Chosen by the last character of the name modulo 4: a (97) reads 1/3, b (98) and z (122) read
  // -2.5, and c (99) reads 0.
  const Extended values[] = {3.7L, 1.0L / 3, -2.5L, 0.0L};
  // -1 matches no read and lets the formulas run through; 0, 1 and 2 stop at the first, second and
  // third read.
  for (int stopAt = -1; stopAt < 3; ++stopAt) {
    std::vector<std::string> texts;
    // The prefix tells infix from postfix text below and also shows up in the failure messages.
    for (const char* formula : formulas) texts.push_back(std::string("i:") + formula);
    for (const char* postfix : postfixes) texts.push_back(std::string("p:") + postfix);
    for (const std::string& text : texts) {
      TSimpleFormulaParser parser;
      parser.SetVariableDelimiter("%");
      if (text[0] == 'i')
        parser.SetFormula(text.substr(2));
      else if (text.size() > 2)
        parser.SetPostfixFormula(text.substr(2));
      else
        continue;
      // Both runs work on this one compiled form, so a difference can only come from how the steps
      // are carried out.
      const auto compiled = parser.CompiledFormula();
      std::vector<std::string> reads;
      // Builds the same reader for both runs with a separate log for each, so that neither run
      // affects when the other one stops.
      const auto reader = [&](std::vector<std::string>& log) {
        return [&compiled, &log, &values, stopAt](uint32_t variable, Extended& value) {
          const std::string& name = compiled->Variables[variable].Name;
          // Logged before the stop is decided, so the refused read is in the log too and its place
          // can be compared.
          log.push_back(name);
          if (static_cast<int>(log.size()) - 1 == stopAt) return false;
          value = values[static_cast<unsigned char>(name.back()) % 4];
          return true;
        };
      };
      const TStepByStep plain = RunPlainSteps(*compiled, reader(reads));
      std::vector<std::string> mergedReads;
      Extended value = 0;
      // Stays false when RunSteps raises as well as when the reader stops it; the error text tells
      // the two apart.
      bool ran = false;
      std::string error;
      try {
        ran = TSimpleFormulaParser::RunSteps(*compiled, reader(mergedReads), value);
      } catch (const std::exception& e) {
        error = e.what();
      }
      const std::string where = text + " stopping at read " + std::to_string(stopAt);
      // Merging may combine steps but must not make the program longer than the plain steps.
      EXPECT_LE(compiled->Program.size(), compiled->Steps.size()) << where;
      EXPECT_EQ(mergedReads, reads) << where;
      EXPECT_EQ(error, plain.Error) << where;
      // No value and no error means stopped, the third outcome beside a value and a failure.
      EXPECT_EQ(!ran && error.empty(), plain.Stopped) << where;
      // Compared when there is a value, and bit by bit: folding constants or merging steps must
      // not change even the last digit of the rounding.
      if (ran) EXPECT_TRUE(SameBits(value, plain.Value)) << where << ": " << static_cast<double>(value) << " against "
                                                         << static_cast<double>(plain.Value);
    }
  }
}
