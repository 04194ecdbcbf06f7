#include "platform/data/filter_expression.h"

#include <cmath>
#include <optional>

#include "platform/rtl/datetime_parse.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"

namespace data {

using rtl::String;
using rtl::StringView;

namespace {

// Parentheses and NOTs nest at most this deep: enough for any hand-written filter, and the
// parser's recursion stays bounded whatever the text.
constexpr int kMaxDepth = 100;

// Being noreturn lets functions that return a value, such as ColumnOperand, end in a call to it.
[[noreturn]] void Fail(const String& message) { throw rtl::EDatabaseError(message); }

enum class Tok { End, Name, QuotedName, Number, Text, LParen, RParen, Eq, Ne, Lt, Gt, Le, Ge, Minus, Plus };

struct Token {
  Tok kind = Tok::End;
  // Text literals and quoted names are stored without their delimiters.
  String text;  // names, text literals and number spellings
  size_t pos = 0;
};

// Every UTF-16 unit from 0x80 up counts as a letter, so accented and non-Latin field names,
// including both halves of a surrogate pair, need no brackets.
bool IsNameStart(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c >= 0x80;
}

bool IsNameChar(char16_t c) { return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'$' || c == u'#'; }

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The list always ends with an End token, even for blank text; Peek and Take rely on it instead of
// checking bounds.
std::vector<Token> Tokenize(StringView s) {
  std::vector<Token> out;
  size_t i = 0;
  while (true) {
    while (i < s.size() && s[i] <= u' ') ++i;
    Token t;
    t.pos = i;
    if (i == s.size()) {
      out.push_back(t);
      return out;
    }
    const char16_t c = s[i];
    if (IsNameStart(c)) {
      const size_t start = i;
      while (i < s.size() && IsNameChar(s[i])) ++i;
      t.kind = Tok::Name;
      t.text = String(s.substr(start, i - start));
    } else if (IsDigit(c) || (c == u'.' && i + 1 < s.size() && IsDigit(s[i + 1]))) {
      const size_t start = i;
      while (i < s.size() && IsDigit(s[i])) ++i;
      if (i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i;
      }
      // The exponent is taken only when a digit follows it: 1.5e+3 is one token, while 2em gives
      // the number 2 and then the name em.
      if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) ++j;
        if (j < s.size() && IsDigit(s[j])) {
          i = j;
          while (i < s.size() && IsDigit(s[i])) ++i;
        }
      }
      t.kind = Tok::Number;
      t.text = String(s.substr(start, i - start));
    } else if (c == u'\'') {
      ++i;
      while (true) {
        if (i == s.size()) Fail(u"Unterminated string constant");
        if (s[i] == u'\'') {
          // A doubled quote stands for one quote inside the text, so 'O''Brien' yields O'Brien.
          if (i + 1 < s.size() && s[i + 1] == u'\'') {
            t.text += u'\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        t.text += s[i++];
      }
      t.kind = Tok::Text;
    } else if (c == u'[' || c == u'"') {
      // The name runs to the first closing mark, with no way to escape one. Its own token kind
      // keeps it from matching a keyword, so [Null] names a field.
      const char16_t close = c == u'[' ? u']' : u'"';
      const size_t end = s.find(close, i + 1);
      if (end == StringView::npos) Fail(u"Unterminated field name");
      t.kind = Tok::QuotedName;
      t.text = String(s.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      const char16_t next = i + 1 < s.size() ? s[i + 1] : u'\0';
      size_t len = 1;
      switch (c) {
        case u'(':
          t.kind = Tok::LParen;
          break;
        case u')':
          t.kind = Tok::RParen;
          break;
        case u'=':
          t.kind = Tok::Eq;
          break;
        case u'-':
          t.kind = Tok::Minus;
          break;
        case u'+':
          t.kind = Tok::Plus;
          break;
        case u'<':
          if (next == u'>')
            t.kind = Tok::Ne, len = 2;
          else if (next == u'=')
            t.kind = Tok::Le, len = 2;
          else
            t.kind = Tok::Lt;
          break;
        case u'>':
          if (next == u'=')
            t.kind = Tok::Ge, len = 2;
          else
            t.kind = Tok::Gt;
          break;
        case u'!':
          if (next == u'=') {
            t.kind = Tok::Ne, len = 2;
            break;
          }
          // A lone ! is no operator and is reported like any other unknown character.
          [[fallthrough]];
        default:
          Fail(u"Invalid filter expression character: '" + String(1, c) + u"'");
      }
      t.text = String(s.substr(i, len));
      i += len;
    }
    out.push_back(std::move(t));
  }
}

bool IsKeyword(const Token& t, StringView word) { return t.kind == Tok::Name && rtl::SameText(t.text, word); }

// What a comparison compares once both sides are known.
enum class Kind { Text, Number, Boolean };

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

// The source tells which of the other members count: column and type for Column, otherwise the
// member of the literal's kind. A default operand is the NULL literal.
struct Operand {
  enum class Source { Column, Number, Text, Boolean, Null } source = Source::Null;
  int column = -1;
  TFieldType type = ftUnknown;
  rtl::Extended number = 0;
  String text;
  bool boolean = false;
};

}  // namespace

// One condition of the tree. All, Any and Not use children; IsNull, IsNotNull and BooleanColumn
// use only left; Compare uses op, kind, both operands and prefix. The defaults make a fresh node a
// constant true, which Compile uses for blank text.
struct FilterExpression::Node {
  enum class Type {
    All,
    Any,
    Not,
    Compare,
    IsNull,
    IsNotNull,
    BooleanColumn,
    Constant
  } type = Type::Constant;
  std::vector<std::unique_ptr<Node>> children;
  Op op = Op::Eq;
  Kind kind = Kind::Text;
  Operand left, right;
  bool prefix = false;  // text compared with a literal ending in *
  bool constant = true;
};

namespace {

using Node = FilterExpression::Node;

class Parser {
 public:
  Parser(StringView text, const std::vector<FilterColumn>& columns, bool caseInsensitive, bool partialCompare)
      : tokens_(Tokenize(text)),
        columns_(columns),
        caseInsensitive_(caseInsensitive),
        partial_(partialCompare) {}

  // Whatever is left after a complete condition is an error: in "A = 1 B = 2" parsing stops at B.
  std::unique_ptr<Node> Parse() {
    auto root = ParseOr(0);
    if (Peek().kind != Tok::End) Fail(u"Filter expression incorrectly terminated");
    return root;
  }

 private:
  const Token& Peek() const { return tokens_[pos_]; }
  // Stays on the End token instead of moving past it. The returned reference remains valid because
  // the token list does not change after construction.
  const Token& Take() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }

  static String Describe(const Token& t) {
    return t.kind == Tok::End ? String(u"end of expression") : u"'" + t.text + u"'";
  }

  // OR binds loosest: "a or b and c" becomes Any(a, All(b, c)). A single operand is returned
  // without a wrapper node. Chains are read by a loop at the same depth, so a long list of
  // alternatives does not use up the nesting limit.
  std::unique_ptr<Node> ParseOr(int depth) {
    auto first = ParseAnd(depth);
    if (!IsKeyword(Peek(), u"or")) return first;
    auto node = std::make_unique<Node>();
    node->type = Node::Type::Any;
    node->children.push_back(std::move(first));
    while (IsKeyword(Peek(), u"or")) {
      Take();
      node->children.push_back(ParseAnd(depth));
    }
    return node;
  }

  std::unique_ptr<Node> ParseAnd(int depth) {
    auto first = ParseUnary(depth);
    if (!IsKeyword(Peek(), u"and")) return first;
    auto node = std::make_unique<Node>();
    node->type = Node::Type::All;
    node->children.push_back(std::move(first));
    while (IsKeyword(Peek(), u"and")) {
      Take();
      node->children.push_back(ParseUnary(depth));
    }
    return node;
  }

  // NOT covers a whole comparison but not a following AND: "not A = 1 and B = 2" becomes All(Not(A
  // = 1), B = 2). Each NOT or parenthesis adds one to the shared depth count.
  std::unique_ptr<Node> ParseUnary(int depth) {
    if (depth >= kMaxDepth) Fail(u"Filter expression too complex");
    if (IsKeyword(Peek(), u"not")) {
      Take();
      auto node = std::make_unique<Node>();
      node->type = Node::Type::Not;
      node->children.push_back(ParseUnary(depth + 1));
      return node;
    }
    // Parentheses enclose a condition, not a value, so "(A) = 1" does not parse.
    if (Peek().kind == Tok::LParen) {
      Take();
      auto inner = ParseOr(depth + 1);
      if (Peek().kind != Tok::RParen) Fail(u"')' expected but " + Describe(Peek()) + u" found");
      Take();
      return inner;
    }
    return ParseComparison();
  }

  // Reads one operand and then decides by the next token: IS starts a null test, an operator
  // starts a comparison, and anything else leaves the operand to stand as a condition by itself.
  std::unique_ptr<Node> ParseComparison() {
    Operand left = ParseOperand();
    auto node = std::make_unique<Node>();
    if (IsKeyword(Peek(), u"is")) {
      Take();
      bool negated = false;
      if (IsKeyword(Peek(), u"not")) {
        Take();
        negated = true;
      }
      if (!IsKeyword(Peek(), u"null")) Fail(u"NULL expected but " + Describe(Peek()) + u" found");
      Take();
      return NullTest(std::move(left), negated);
    }
    std::optional<Op> op;
    switch (Peek().kind) {
      case Tok::Eq:
        op = Op::Eq;
        break;
      case Tok::Ne:
        op = Op::Ne;
        break;
      case Tok::Lt:
        op = Op::Lt;
        break;
      case Tok::Gt:
        op = Op::Gt;
        break;
      case Tok::Le:
        op = Op::Le;
        break;
      case Tok::Ge:
        op = Op::Ge;
        break;
      default:
        break;
    }
    if (!op) {
      // A Boolean field or literal on its own is a condition.
      if (left.source == Operand::Source::Column && left.type == ftBoolean) {
        node->type = Node::Type::BooleanColumn;
        node->left = std::move(left);
        return node;
      }
      if (left.source == Operand::Source::Boolean) {
        node->type = Node::Type::Constant;
        node->constant = left.boolean;
        return node;
      }
      Fail(u"Type mismatch in expression");
    }
    Take();
    Operand right = ParseOperand();
    const bool leftNull = left.source == Operand::Source::Null;
    const bool rightNull = right.source == Operand::Source::Null;
    // Comparing with NULL becomes a null test here, because Evaluate fails every comparison that
    // meets a missing value. So "A = NULL" means the same as "A IS NULL", and "NULL = NULL" is
    // constantly true.
    if (leftNull || rightNull) {
      if (*op != Op::Eq && *op != Op::Ne) Fail(u"NULL only allowed with '=' and '<>'");
      if (leftNull && rightNull) {
        node->type = Node::Type::Constant;
        node->constant = *op == Op::Eq;
        return node;
      }
      return NullTest(leftNull ? std::move(right) : std::move(left), *op == Op::Ne);
    }
    node->type = Node::Type::Compare;
    node->op = *op;
    Bind(*node, std::move(left), std::move(right));
    return node;
  }

  // A literal's answer is known at once: "5 is null" gives false != false, which is false, and "5
  // is not null" gives false != true, which is true.
  static std::unique_ptr<Node> NullTest(Operand operand, bool negated) {
    auto node = std::make_unique<Node>();
    if (operand.source == Operand::Source::Column) {
      node->type = negated ? Node::Type::IsNotNull : Node::Type::IsNull;
      node->left = std::move(operand);
    } else {
      node->type = Node::Type::Constant;
      node->constant = (operand.source == Operand::Source::Null) != negated;
    }
    return node;
  }

  Operand ParseOperand() {
    const Token& t = Take();
    Operand o;
    switch (t.kind) {
      case Tok::Name:
        if (rtl::SameText(t.text, u"null")) return o;
        if (rtl::SameText(t.text, u"true") || rtl::SameText(t.text, u"false")) {
          o.source = Operand::Source::Boolean;
          o.boolean = rtl::SameText(t.text, u"true");
          return o;
        }
        // These words cannot be operands unquoted; a field with such a name has to be written in
        // brackets or double quotes.
        if (IsKeyword(t, u"and") || IsKeyword(t, u"or") || IsKeyword(t, u"not") || IsKeyword(t, u"is"))
          Fail(u"Expression expected but " + Describe(t) + u" found");
        return ColumnOperand(t.text);
      case Tok::QuotedName:
        return ColumnOperand(t.text);
      case Tok::Text:
        o.source = Operand::Source::Text;
        o.text = t.text;
        return o;
      case Tok::Minus:
      case Tok::Plus: {
        const Token& n = Take();
        // A sign belongs to a number literal only, so -5 is accepted but -Price and --5 are not.
        if (n.kind != Tok::Number) Fail(u"Expression expected but " + Describe(n) + u" found");
        o = NumberOperand(n.text);
        if (t.kind == Tok::Minus) o.number = -o.number;
        return o;
      }
      case Tok::Number:
        return NumberOperand(t.text);
      default:
        Fail(u"Expression expected but " + Describe(t) + u" found");
    }
  }

  static Operand NumberOperand(const String& spelling) {
    Operand o;
    o.source = Operand::Source::Number;
    // The invariant format matches the tokenizer, which knows only the point as decimal mark, so
    // the result does not depend on the user's locale. Infinite results are refused as well.
    if (!rtl::TryStrToFloat(spelling, o.number, rtl::TFormatSettings::Invariant()) ||
        !std::isfinite(o.number))
      Fail(u"Invalid number " + spelling + u" in filter expression");
    return o;
  }

  Operand ColumnOperand(const String& name) const {
    for (const FilterColumn& c : columns_) {
      if (!rtl::AnsiSameText(c.name, name)) continue;
      if (c.type == ftBlob || c.type == ftUnknown)
        Fail(u"Field '" + c.name + u"' cannot be used in a filter expression");
      Operand o;
      o.source = Operand::Source::Column;
      o.column = c.column;
      o.type = c.type;
      return o;
    }
    Fail(u"Field '" + name + u"' not found");
  }

  // The kind a column's values compare as.
  static Kind KindOf(TFieldType t) {
    if (IsStringType(t)) return Kind::Text;
    if (t == ftBoolean) return Kind::Boolean;
    return Kind::Number;  // integers, reals and dates (as day serials)
  }

  // Turns a literal into the kind the other side needs, or fails with a type mismatch.
  static void Convert(Operand& literal, Kind kind, TFieldType columnType) {
    using S = Operand::Source;
    // Numbers are not turned into text: Name = 5 fails, while Name = '5' is accepted.
    if (kind == Kind::Text) {
      if (literal.source != S::Text) Fail(u"Type mismatch in expression");
      return;
    }
    if (kind == Kind::Boolean) {
      // The quoted words 'true' and 'false' are accepted in any case; a number such as 1 is not.
      if (literal.source == S::Text &&
          (rtl::SameText(literal.text, u"true") || rtl::SameText(literal.text, u"false"))) {
        literal.boolean = rtl::SameText(literal.text, u"true");
        literal.source = S::Boolean;
      }
      if (literal.source != S::Boolean) Fail(u"Type mismatch in expression");
      return;
    }
    // A plain number passes for a date column too and is then compared as a day serial.
    if (literal.source == S::Number) return;
    if (literal.source != S::Text) Fail(u"Type mismatch in expression");
    // Dates are written as the user types them; numbers with a point or the locale's separator.
    rtl::Extended value = 0;
    rtl::TDateTime date = 0;
    bool ok = false;
    if (IsDateTimeType(columnType)) {
      ok = rtl::TryStrToDateTime(literal.text, date);
      value = date;
    } else {
      // The point spelling is tried first, so '1.5' reads the same in every locale; only text that
      // fails there is tried with the locale's format.
      ok = rtl::TryStrToFloat(literal.text, value, rtl::TFormatSettings::Invariant()) ||
           rtl::TryStrToFloat(literal.text, value);
    }
    if (!ok || !std::isfinite(value)) Fail(u"Type mismatch in expression");
    literal.source = S::Number;
    literal.number = value;
  }

  void Bind(Node& node, Operand left, Operand right) const {
    using S = Operand::Source;
    const bool leftColumn = left.source == S::Column;
    const bool rightColumn = right.source == S::Column;
    if (leftColumn && rightColumn) {
      node.kind = KindOf(left.type);
      if (KindOf(right.type) != node.kind) Fail(u"Type mismatch in expression");
    } else if (leftColumn || rightColumn) {
      const Operand& column = leftColumn ? left : right;
      node.kind = KindOf(column.type);
      Convert(leftColumn ? right : left, node.kind, column.type);
    } else {
      // Two literals: text meeting a number is read as a number.
      if (left.source == S::Boolean || right.source == S::Boolean)
        node.kind = Kind::Boolean;
      else if (left.source == S::Number || right.source == S::Number)
        node.kind = Kind::Number;
      else
        node.kind = Kind::Text;
      Convert(left, node.kind, ftUnknown);
      Convert(right, node.kind, ftUnknown);
    }
    if (node.kind == Kind::Text) {
      Operand& literal = rightColumn ? left : right;
      if (partial_ && literal.source == S::Text && (node.op == Op::Eq || node.op == Op::Ne) &&
          !literal.text.empty() && literal.text.back() == u'*') {
        literal.text.pop_back();
        node.prefix = true;
        if (&literal == &left) std::swap(left, right);  // the prefix sits on the right
      }
      if (caseInsensitive_) {
        if (left.source == S::Text) left.text = rtl::AnsiUpperCase(left.text);
        if (right.source == S::Text) right.text = rtl::AnsiUpperCase(right.text);
      }
    }
    node.left = std::move(left);
    node.right = std::move(right);
  }

  std::vector<Token> tokens_;
  size_t pos_ = 0;
  // Only referenced, so the caller's column list must outlive the parser.
  const std::vector<FilterColumn>& columns_;
  bool caseInsensitive_;
  bool partial_;
};

// Gives nullptr for Null, Unassigned and a column outside the row, so callers need one test for a
// missing value. The pointer refers into the row and lives no longer than it.
const ole::Variant* ValueOf(const Operand& o, const std::vector<ole::Variant>& row) {
  if (o.column < 0 || static_cast<size_t>(o.column) >= row.size()) return nullptr;
  const ole::Variant& v = row[static_cast<size_t>(o.column)];
  return (v.IsNull() || v.IsEmpty()) ? nullptr : &v;
}

template <typename T>
bool Compare(Op op, const T& a, const T& b) {
  switch (op) {
    case Op::Eq:
      return a == b;
    case Op::Ne:
      return a != b;
    case Op::Lt:
      return a < b;
    case Op::Gt:
      return a > b;
    case Op::Le:
      return a <= b;
    case Op::Ge:
      return a >= b;
  }
  return false;
}

}  // namespace

// The flag must be the one the parser was given, since the literals in the tree are already folded
// accordingly.
FilterExpression::FilterExpression(std::unique_ptr<Node> root, bool caseInsensitive)
    : root_(std::move(root)), caseInsensitive_(caseInsensitive) {}

// Defined here because destroying root_ needs the complete Node type, which the header only
// declares.
FilterExpression::~FilterExpression() = default;

std::unique_ptr<FilterExpression> FilterExpression::Compile(StringView text,
                                                            const std::vector<FilterColumn>& columns,
                                                            bool caseInsensitive, bool partialCompare) {
  // Blank text is handled before parsing, since the parser would fail for want of an operand.
  if (rtl::Trim(text).empty()) {
    auto all = std::make_unique<Node>();  // a Constant true
    return std::unique_ptr<FilterExpression>(new FilterExpression(std::move(all), caseInsensitive));
  }
  Parser parser(text, columns, caseInsensitive, partialCompare);
  return std::unique_ptr<FilterExpression>(new FilterExpression(parser.Parse(), caseInsensitive));
}

namespace {

bool Evaluate(const Node& n, const std::vector<ole::Variant>& row, bool caseInsensitive) {
  switch (n.type) {
    case Node::Type::All:
      for (const auto& c : n.children)
        if (!Evaluate(*c, row, caseInsensitive)) return false;
      return true;
    case Node::Type::Any:
      for (const auto& c : n.children)
        if (Evaluate(*c, row, caseInsensitive)) return true;
      return false;
    case Node::Type::Not:
      return !Evaluate(*n.children.front(), row, caseInsensitive);
    case Node::Type::IsNull:
      return ValueOf(n.left, row) == nullptr;
    case Node::Type::IsNotNull:
      return ValueOf(n.left, row) != nullptr;
    case Node::Type::Constant:
      return n.constant;
    case Node::Type::BooleanColumn: {
      const ole::Variant* v = ValueOf(n.left, row);
      return v && v->AsBoolean();
    }
    case Node::Type::Compare:
      break;
  }
  using S = Operand::Source;
  const ole::Variant* lv = nullptr;
  const ole::Variant* rv = nullptr;
  if (n.left.source == S::Column && !(lv = ValueOf(n.left, row))) return false;
  if (n.right.source == S::Column && !(rv = ValueOf(n.right, row))) return false;
  switch (n.kind) {
    case Kind::Number: {
      const rtl::Extended a = lv ? lv->AsExtended() : n.left.number;
      const rtl::Extended b = rv ? rv->AsExtended() : n.right.number;
      return Compare(n.op, a, b);
    }
    case Kind::Boolean: {
      const bool a = lv ? lv->AsBoolean() : n.left.boolean;
      const bool b = rv ? rv->AsBoolean() : n.right.boolean;
      return Compare(n.op, a, b);
    }
    case Kind::Text:
      break;
  }
  String a = lv ? lv->AsString() : n.left.text;
  String b = rv ? rv->AsString() : n.right.text;
  if (caseInsensitive) {
    if (lv) a = rtl::AnsiUpperCase(a);
    if (rv) b = rtl::AnsiUpperCase(b);
  }
  if (n.prefix) {
    const bool starts = a.size() >= b.size() && a.compare(0, b.size(), b) == 0;
    return n.op == Op::Eq ? starts : !starts;
  }
  return Compare(n.op, a, b);
}

}  // namespace

bool FilterExpression::Matches(const std::vector<ole::Variant>& row) const {
  return Evaluate(*root_, row, caseInsensitive_);
}

}  // namespace data
