/*
 * Adds a user's search criteria to a SELECT statement as SQL text. The statement is scanned once
 * for its outer words and commas, and those positions locate the select list, the old WHERE and
 * the tail after it. Each criterion then passes three gates: its operator must be on a fixed list,
 * its field must be known to the data set and the select list, and its value is rewritten as a
 * literal of the field's type. Whatever fails a gate raises EDatabaseError, so no partly built
 * statement is returned.
 */
#include "framework/QbeCriteria.h"

#include <optional>

#include "platform/data/data_set.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/datetime_parse.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"

namespace framework {
namespace {

// Being noreturn, it lets functions that return a value end in a refusal without a return after
// it.
[[noreturn]] void Refuse(rtl::String message) { throw rtl::EDatabaseError(std::move(message)); }

[[noreturn]] void RefuseValue(rtl::StringView fieldName, rtl::StringView value) {
  Refuse(u"Valor no válido para el campo " + rtl::String(fieldName) + u": " + rtl::String(value));
}

bool IsDigit(rtl::Char c) { return c >= u'0' && c <= u'9'; }
bool IsIdentStart(rtl::Char c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
bool IsIdentChar(rtl::Char c) { return IsIdentStart(c) || IsDigit(c); }
bool IsBlank(rtl::Char c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Only ASCII letters, digits and underscores pass, with no digit in front. Quoted names and names
// with accents are turned down.
bool IsPlainIdentifier(rtl::StringView s) {
  if (s.empty() || !IsIdentStart(s[0])) return false;
  for (rtl::Char c : s)
    if (!IsIdentChar(c)) return false;
  return true;
}

// A plain or qualified column name: NAME or T.NAME (or S.T.NAME).
bool IsColumnReference(rtl::StringView s) {
  size_t start = 0;
  for (;;) {
    const size_t dot = s.find(u'.', start);
    // Each part between points must be a name of its own, so "A..B" and "T." fail on their empty
    // part.
    if (!IsPlainIdentifier(
            s.substr(start, dot == rtl::StringView::npos ? rtl::StringView::npos : dot - start)))
      return false;
    if (dot == rtl::StringView::npos) return true;
    start = dot + 1;
  }
}

// ---- literals ------------------------------------------------------------------------------

rtl::String IntegerLiteral(rtl::StringView text, rtl::StringView fieldName) {
  size_t i = 0;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ++i;
  if (i == text.size()) RefuseValue(fieldName, text);
  // The digits are checked before the conversion, so other notations a number parser may take,
  // such as hexadecimal, are refused. A number too large for 64 bits fails in the conversion
  // below. The result is printed from the number, so "007" gives 7.
  for (size_t j = i; j < text.size(); ++j)
    if (!IsDigit(text[j])) RefuseValue(fieldName, text);
  rtl::Int64 value = 0;
  if (!rtl::TryStrToInt64(text, value)) RefuseValue(fieldName, text);
  return rtl::IntToStr(value);
}

// Reprinted from its own digits, so nothing but a sign, digits and one point reaches the text
// and no precision is lost on the way.
rtl::String DecimalLiteral(rtl::StringView text, rtl::StringView fieldName) {
  // Both the point and the locale's own separator are read as the decimal mark, while the literal
  // is written with a point.
  const rtl::Char decimal = rtl::FormatSettings().DecimalSeparator;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  rtl::String whole, fraction;
  bool point = false;
  for (; i < text.size(); ++i) {
    const rtl::Char c = text[i];
    if (IsDigit(c)) {
      (point ? fraction : whole) += c;
    } else if ((c == u'.' || c == decimal) && !point) {
      // One mark is allowed. With a comma as the locale's separator, "1.234,50" is refused at the
      // comma, because the point has already been taken as the decimal mark.
      point = true;
    } else {
      RefuseValue(fieldName, text);
    }
  }
  // A lone sign or a lone mark has no digits and is refused, but ".5" passes and gets its zero
  // below, as 0.5.
  if (whole.empty() && fraction.empty()) RefuseValue(fieldName, text);
  const size_t firstNonZero = whole.find_first_not_of(u'0');
  // With a comma as separator, "-007,50" has the whole part "007" and the fraction "50". They
  // shrink to "7" and "5", and the literal is -7.5.
  whole = firstNonZero == rtl::String::npos ? rtl::String(u"0") : whole.substr(firstNonZero);
  const size_t lastNonZero = fraction.find_last_not_of(u'0');
  fraction = lastNonZero == rtl::String::npos ? rtl::String() : fraction.substr(0, lastNonZero + 1);
  // Zero drops its sign, so "-0.00" gives 0.
  const bool zero = whole == u"0" && fraction.empty();
  rtl::String literal = negative && !zero ? u"-" + whole : whole;
  if (!fraction.empty()) literal += u"." + fraction;
  return literal;
}

rtl::String TextLiteral(rtl::StringView text, rtl::StringView fieldName) {
  rtl::String literal = u"'";
  for (rtl::Char c : text) {
    // A NUL would end the text early in the database's C interface.
    if (c == u'\0') RefuseValue(fieldName, u"(carácter nulo)");
    literal += c;
    // A quote in the value is doubled so that it cannot close the literal: O'Hara becomes
    // 'O''Hara'. The characters % and _ pass unchanged and so act as wildcards under LIKE.
    if (c == u'\'') literal += c;
  }
  return literal + u"'";
}

// Reads exactly yyyy-mm-dd, whatever the locale. An empty result means "not in this form" or "no
// such day", and the caller then tries the locale's format.
std::optional<rtl::TDateTime> ParseIsoDate(rtl::StringView text) {
  if (text.size() != 10 || text[4] != u'-' || text[7] != u'-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!IsDigit(text[i])) return std::nullopt;
  auto number = [&](size_t from, size_t count) {
    rtl::Word value = 0;
    for (size_t i = from; i < from + count; ++i)
      value = static_cast<rtl::Word>(value * 10 + (text[i] - u'0'));
    return value;
  };
  rtl::TDateTime date = 0;
  // The calendar check is made here: 2024-02-30 has the right shape but gives no date.
  if (!rtl::TryEncodeDate(number(0, 4), number(5, 2), number(8, 2), date)) return std::nullopt;
  return date;
}

rtl::String TwoDigits(rtl::Word value) {
  rtl::String s = rtl::IntToStr(value);
  return s.size() < 2 ? u"0" + s : s;
}

// The ISO form is tried before the locale's, so its meaning does not depend on the user's
// settings. Only the day goes into the literal, for date-and-time fields too.
rtl::String DateLiteral(rtl::StringView text, rtl::StringView fieldName) {
  std::optional<rtl::TDateTime> date = ParseIsoDate(text);
  if (!date) {
    rtl::TDateTime parsed = 0;
    if (!rtl::TryStrToDate(text, parsed)) RefuseValue(fieldName, text);
    date = parsed;
  }
  rtl::Word year = 0, month = 0, day = 0;
  rtl::DecodeDate(*date, year, month, day);
  // The year is padded to four digits, because ISO dates compared as text sort correctly only at
  // equal width: year 987 is written 0987.
  rtl::String yearText = rtl::IntToStr(year);
  while (yearText.size() < 4) yearText.insert(0, u"0");
  // An ISO date text: both SQLite (dates kept as ISO text) and PostgreSQL (read as a date
  // against a date column) compare it as a date.
  return u"'" + yearText + u"-" + TwoDigits(month) + u"-" + TwoDigits(day) + u"'";
}

rtl::String BooleanLiteral(rtl::StringView text, rtl::StringView fieldName) {
  const rtl::String word = rtl::UpperCase(text);
  if (word == u"1" || word == u"TRUE" || word == u"S" || word == u"SI" || word == u"SÍ") return u"TRUE";
  if (word == u"0" || word == u"FALSE" || word == u"N" || word == u"NO") return u"FALSE";
  RefuseValue(fieldName, text);
}

// ---- the statement ---------------------------------------------------------------------------

// A word of the outer query (outside quotes and parentheses), upper-cased, with its place.
struct TopWord {
  rtl::String word;
  size_t begin;
  // One past the word's last character. Both places count from the start of the scanned text, so
  // they hold only while that text stays unchanged.
  size_t end;
};

// The outer query's words and commas; refuses a second statement, comments and unbalanced
// quotes or parentheses.
struct StatementShape {
  std::vector<TopWord> words;  // identifiers and keywords at depth 0
  std::vector<size_t> commas;  // commas at depth 0
};

[[noreturn]] void RefuseStatement(rtl::StringView why) {
  Refuse(u"Consulta no admitida para criterios: " + rtl::String(why));
}

// Walks the text once, keeping the depth of open parentheses. Quoted stretches are skipped whole,
// so a keyword, comma or semicolon inside them has no effect. Words and commas are recorded in
// text order, which the searches for the first match rely on.
StatementShape ScanStatement(rtl::StringView sql) {
  StatementShape shape;
  int depth = 0;
  size_t i = 0;
  while (i < sql.size()) {
    const rtl::Char c = sql[i];
    if (c == u'\'' || c == u'"') {
      size_t j = i + 1;
      for (;;) {
        if (j >= sql.size()) RefuseStatement(u"comilla sin cerrar");
        if (sql[j] == c) {
          // Two quotes in a row stand for one quote inside the text, so 'a''b' is skipped as a
          // single literal.
          if (j + 1 < sql.size() && sql[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      i = j + 1;
    } else if ((c == u'-' && i + 1 < sql.size() && sql[i + 1] == u'-') ||
               (c == u'/' && i + 1 < sql.size() && sql[i + 1] == u'*')) {
      // A line comment at the end of the statement would swallow the conditions added after it.
      RefuseStatement(u"comentario");
    } else if (c == u';') {
      RefuseStatement(u"más de una sentencia");
    } else if (c == u'(') {
      ++depth;
      ++i;
    } else if (c == u')') {
      // Tested at every closing parenthesis, since ")(" would come out even at the end of the
      // text.
      if (--depth < 0) RefuseStatement(u"paréntesis sin abrir");
      ++i;
    } else if (IsIdentStart(c)) {
      size_t j = i;
      while (j < sql.size() && IsIdentChar(sql[j])) ++j;
      // Words inside parentheses are stepped over but not recorded, so the FROM or WHERE of a
      // subquery is not taken for the outer one.
      if (depth == 0) shape.words.push_back({rtl::UpperCase(sql.substr(i, j - i)), i, j});
      i = j;
    } else {
      // The comma in COALESCE(A, B) is at depth 1 and does not split the select list.
      if (c == u',' && depth == 0) shape.commas.push_back(i);
      ++i;
    }
  }
  if (depth != 0) RefuseStatement(u"paréntesis sin cerrar");
  return shape;
}

// Gives the first match at or after `from`, or null. The pointer leads into shape.words and is
// valid only as long as that shape lives.
const TopWord* FindWord(const StatementShape& shape, rtl::StringView word, size_t from = 0) {
  for (const auto& w : shape.words)
    if (w.begin >= from && w.word == word) return &w;
  return nullptr;
}

// The select list's columns by output name: A.COD_EMPL gives COD_EMPL, "X AS Y" and "X Y"
// give Y. A star lets any field of the data set be named as it is.
struct SelectList {
  std::vector<std::pair<rtl::String, rtl::String>> columns;  // output name (upper) -> expression
  bool star = false;
};

// Splits the text between `from` and `to` at the outer commas and gives each item its output name.
// An item without a usable name is passed over, not refused; a criterion that asks for it fails
// later in ColumnOf.
SelectList ReadSelectList(rtl::StringView sql, const StatementShape& shape, size_t from, size_t to) {
  SelectList list;
  std::vector<size_t> cuts{from};
  for (size_t comma : shape.commas)
    if (comma > from && comma < to) cuts.push_back(comma + 1);
  // Each cut is the start of an item, and the next cut less one is its end, so the last cut is
  // `to` plus one. In "SELECT A, B FROM T" the cuts are 6, 9 and 13, giving the items " A" and " B
  // ".
  cuts.push_back(to + 1);
  for (size_t k = 0; k + 1 < cuts.size(); ++k) {
    const rtl::String item = rtl::Trim(sql.substr(cuts[k], cuts[k + 1] - 1 - cuts[k]));
    if (item.empty()) continue;
    if (item == u"*" || (item.size() > 2 && item.ends_with(u".*"))) {
      list.star = true;
      continue;
    }
    // The last word of the item, when it is a plain name.
    const size_t end = item.size();
    size_t begin = end;
    while (begin > 0 && IsIdentChar(item[begin - 1])) --begin;
    // An item such as COUNT(*) ends in no name and has no output name to search by.
    if (begin == end || !IsIdentStart(item[begin])) continue;
    const rtl::String name = rtl::UpperCase(item.substr(begin));
    rtl::String expression;
    if (IsColumnReference(item)) {
      expression = item;  // COD_EMPL, A.COD_EMPL
    } else {
      // An alias follows an expression's end (a name, a closing parenthesis or quote) after a
      // blank; after an operator the word is part of the expression, which has no usable name.
      size_t before = begin;
      while (before > 0 && IsBlank(item[before - 1])) --before;
      // No blank before the last word, as in "A+B", means that the word belongs to the expression
      // and is no alias.
      if (before == begin || before == 0) continue;
      const rtl::Char last = item[before - 1];
      if (!IsIdentChar(last) && last != u')' && last != u'\'' && last != u'"') continue;
      expression = rtl::TrimRight(item.substr(0, before));
      // "SUM(X) AS TOTAL" leaves "SUM(X) AS" here, and the AS is cut off. The character before it
      // is checked so that a column whose name merely ends in those letters, as in "BAS TOTAL",
      // stays whole.
      if (expression.size() >= 2 && rtl::UpperCase(expression.substr(expression.size() - 2)) == u"AS" &&
          (expression.size() == 2 || !IsIdentChar(expression[expression.size() - 3])))
        expression = rtl::TrimRight(expression.substr(0, expression.size() - 2));
      if (expression.empty()) continue;
      // Its own operators bind before the criterion's.
      if (!IsColumnReference(expression)) expression = u"(" + expression + u")";
    }
    list.columns.emplace_back(name, expression);
  }
  return list;
}

// The data set's field object is asked first and its field definitions after that. The type found
// decides how the value is written, so a field known to neither is refused.
data::TFieldType FieldTypeOf(const data::TDataSet& dataSet, rtl::StringView fieldName) {
  if (const data::TField* field = dataSet.FindField(fieldName)) return field->DataType();
  const int index = dataSet.FieldDefs().IndexOf(fieldName);
  if (index >= 0) return dataSet.FieldDefs()[index].DataType();
  Refuse(u"Campo desconocido en la consulta: " + rtl::String(fieldName));
}

rtl::String ColumnOf(const SelectList& list, rtl::StringView fieldName) {
  const rtl::String key = rtl::UpperCase(fieldName);
  // When two items share an output name, the first one in the list is used.
  for (const auto& [name, expression] : list.columns)
    if (name == key) return expression;
  // Under a star the field name itself goes into the SQL, so it must be a plain identifier.
  if (list.star && IsPlainIdentifier(fieldName)) return rtl::String(fieldName);
  Refuse(u"Campo desconocido en la consulta: " + rtl::String(fieldName));
}

}  // namespace

rtl::String QbeOperator(rtl::StringView op) {
  const rtl::String word = rtl::UpperCase(rtl::Trim(op));
  // The operator enters the SQL unquoted, so only these spellings are let through. Case and outer
  // blanks do not matter: " like " gives LIKE.
  for (const rtl::Char* allowed : {u"=", u"<>", u"<", u">", u"<=", u">=", u"LIKE"})
    if (word == allowed) return word;
  Refuse(u"Operador no permitido: " + rtl::String(op));
}

rtl::String QbeLiteral(data::TFieldType type, rtl::StringView valueText, rtl::StringView fieldName) {
  // Text keeps its outer blanks as part of the value; for the other types they are trimmed first.
  if (data::IsStringType(type)) return TextLiteral(valueText, fieldName);
  const rtl::String text = rtl::Trim(valueText);
  if (data::IsIntegerType(type)) return IntegerLiteral(text, fieldName);
  if (data::IsFloatType(type)) return DecimalLiteral(text, fieldName);
  if (type == data::ftDate || type == data::ftDateTime || type == data::ftTimeStamp)
    return DateLiteral(text, fieldName);
  if (type == data::ftBoolean) return BooleanLiteral(text, fieldName);
  Refuse(u"Tipo de campo no admitido en la consulta: " + rtl::String(fieldName));
}

rtl::String QbeStatement(rtl::StringView statement, const data::TDataSet& dataSet,
                         const std::vector<QbeCriterion>& criteria) {
  // Without criteria the statement goes back exactly as it came, with none of the checks below.
  if (criteria.empty()) return rtl::String(statement);
  // A final semicolon is no second statement.
  rtl::String sql = rtl::TrimRight(statement);
  if (!sql.empty() && sql.back() == u';')
    sql = rtl::TrimRight(rtl::StringView(sql).substr(0, sql.size() - 1));

  // From here on `sql` must not change, since every position in the shape points into it.
  const StatementShape shape = ScanStatement(sql);
  // The first outer word may have a parenthesis or a number before it, so the text in front of
  // SELECT must also be blank.
  const bool startsWithSelect = !shape.words.empty() && shape.words.front().word == u"SELECT" &&
                                rtl::Trim(rtl::StringView(sql).substr(0, shape.words.front().begin)).empty();
  if (!startsWithSelect) RefuseStatement(u"no es una selección");
  // After a UNION or its like, an added WHERE would filter one branch only. The search covers
  // outer words, so a UNION inside a subquery is accepted.
  for (const rtl::Char* word : {u"UNION", u"INTERSECT", u"EXCEPT", u"MINUS", u"WITH", u"INTO"})
    if (FindWord(shape, word)) RefuseStatement(word);
  // The FROM in EXTRACT(YEAR FROM D) stands in parentheses and is not mistaken for the query's
  // own.
  const TopWord* from = FindWord(shape, u"FROM");
  if (from == nullptr) RefuseStatement(u"sin FROM");

  size_t listBegin = shape.words.front().end;
  for (const auto& w : shape.words)
    if (w.begin >= listBegin && w.begin < from->begin && (w.word == u"DISTINCT" || w.word == u"ALL")) {
      // The list starts after DISTINCT or ALL. Otherwise "DISTINCT COD_EMPL" would be read as a
      // column DISTINCT with the alias COD_EMPL.
      listBegin = w.end;
      break;
    }
  const SelectList list = ReadSelectList(sql, shape, listBegin, from->begin);

  rtl::String conditions;
  for (const auto& criterion : criteria) {
    const rtl::String op = QbeOperator(criterion.Operator);
    const data::TFieldType type = FieldTypeOf(dataSet, criterion.FieldName);
    const rtl::String column = ColumnOf(list, criterion.FieldName);
    if (op == u"LIKE" && !data::IsStringType(type))
      Refuse(u"Operador no permitido para el campo " + criterion.FieldName + u": LIKE");
    if (!conditions.empty()) conditions += u" AND ";
    // The column comes from the select list and not from its alias, because standard SQL does not
    // let WHERE use output names.
    conditions += column + u" " + op + u" " + QbeLiteral(type, criterion.Value, criterion.FieldName);
  }

  // The criteria end where the outer query's grouping, ordering or row limit begins.
  size_t tail = sql.size();
  for (const auto& w : shape.words)
    if (w.begin > from->begin &&
        (w.word == u"GROUP" || w.word == u"HAVING" || w.word == u"ORDER" || w.word == u"LIMIT" ||
         w.word == u"OFFSET" || w.word == u"FETCH" || w.word == u"FOR" || w.word == u"WINDOW")) {
      // The words are in text order, so the first match is where the tail begins, whichever clause
      // it is.
      tail = w.begin;
      break;
    }
  const rtl::String rest = tail < sql.size() ? u" " + sql.substr(tail) : rtl::String();
  const TopWord* where = FindWord(shape, u"WHERE", from->end);
  if (where != nullptr && where->begin < tail) {
    // The old condition keeps its own meaning whatever ORs it has.
    const rtl::String old = rtl::Trim(rtl::StringView(sql).substr(where->end, tail - where->end));
    // For A = 5, "SELECT A FROM T WHERE X=1 OR Y=2 ORDER BY A" becomes "SELECT A FROM T WHERE (X=1
    // OR Y=2) AND A = 5 ORDER BY A".
    return sql.substr(0, where->end) + u" (" + old + u") AND " + conditions + rest;
  }
  // Without an old condition the new WHERE goes between the FROM clause and the tail: "SELECT A
  // FROM T ORDER BY A" becomes "SELECT A FROM T WHERE A = 5 ORDER BY A".
  return rtl::TrimRight(rtl::StringView(sql).substr(0, tail)) + u" WHERE " + conditions + rest;
}

}  // namespace framework
