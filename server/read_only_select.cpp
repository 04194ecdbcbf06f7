#include "server/read_only_select.h"

#include <algorithm>

#include "server/sql_lexer.h"
#include "server/statement_refusal.h"

namespace server {
namespace {

using Kind = SqlToken::Kind;

// Reserved for the company filter the server adds.
constexpr std::string_view kCompanyParamPrefix = "SRV_EMPR_";

// Words that change data, sessions or files, or that this check does not follow (WITH, TABLE,
// ONLY, FOR ...): refused wherever they appear.
constexpr std::string_view kRefusedWords[] = {
    "INSERT",     "UPDATE",  "DELETE",    "INTO",     "CREATE",  "DROP",    "ALTER",  "ATTACH",   "DETACH",
    "PRAGMA",     "VACUUM",  "GRANT",     "REVOKE",   "COPY",    "EXECUTE", "EXEC",   "CALL",     "DO",
    "LOCK",       "WITH",    "RETURNING", "TABLE",    "ONLY",    "BEGIN",   "COMMIT", "ROLLBACK", "SAVEPOINT",
    "RELEASE",    "ANALYZE", "REINDEX",   "TRUNCATE", "NOTIFY",  "LISTEN",  "LOAD",   "EXPLAIN",  "PREPARE",
    "DEALLOCATE", "DECLARE", "FETCH",     "FOR",      "INDEXED", "MERGE"};

// What the session is and what the catalogue holds: the current user, role and schema, and the
// reg* types that turn a name into a catalogue entry (CAST('gn_usuar' AS regclass)).
constexpr std::string_view kCatalogueWords[] = {
    "USER",           "CURRENT_USER",    "SESSION_USER", "CURRENT_ROLE", "SYSTEM_USER",
    "CURRENT_SCHEMA", "CURRENT_CATALOG", "REGCLASS",     "REGPROC",      "REGPROCEDURE",
    "REGOPER",        "REGOPERATOR",     "REGTYPE",      "REGROLE",      "REGNAMESPACE",
    "REGCONFIG",      "REGDICTIONARY",   "REGCOLLATION", "OID"};

// Ordinary functions without side effects that reach no other data.
constexpr std::string_view kAllowedFunctions[] = {
    "UPPER",      "LOWER",    "TRIM",        "LTRIM",   "RTRIM",        "SUBSTR",     "SUBSTRING",  "LENGTH",
    "COALESCE",   "NULLIF",   "IFNULL",      "ABS",     "ROUND",        "FLOOR",      "CEIL",       "CEILING",
    "COUNT",      "SUM",      "MIN",         "MAX",     "AVG",          "CAST",       "CHR",        "REPLACE",
    "CONCAT",     "INSTR",    "POSITION",    "EXTRACT", "DATE",         "TO_CHAR",    "TO_DATE",    "LPAD",
    "RPAD",       "SIGN",     "MOD",         "TRUNC",   "GREATEST",     "LEAST",      "ROW_NUMBER", "RANK",
    "DENSE_RANK", "STRFTIME", "CHAR_LENGTH", "TOTAL",   "GROUP_CONCAT", "STRING_AGG", "LEFT"};

// Words that may stand before "(" without being a function.
constexpr std::string_view kWordsBeforeParenthesis[] = {
    "IN",    "EXISTS",    "VALUES",    "AND",     "OR",     "NOT",    "ON",     "USING",
    "AS",    "SELECT",    "WHERE",     "BETWEEN", "THEN",   "ELSE",   "WHEN",   "CASE",
    "LIKE",  "IS",        "DISTINCT",  "ALL",     "ANY",    "SOME",   "BY",     "HAVING",
    "UNION", "INTERSECT", "EXCEPT",    "LIMIT",   "OFFSET", "ESCAPE", "FILTER", "OVER",
    "END",   "ILIKE",     "PARTITION", "GLOB",    "FROM",   "JOIN",   "LATERAL"};

// Words after a table name that are not its alias.
constexpr std::string_view kWordsAfterTable[] = {
    "WHERE",   "JOIN",  "INNER",     "LEFT",   "RIGHT",  "FULL",   "CROSS",
    "NATURAL", "ON",    "USING",     "GROUP",  "ORDER",  "HAVING", "LIMIT",
    "OFFSET",  "UNION", "INTERSECT", "EXCEPT", "WINDOW", "OUTER",  "NOT"};

// Words that end a FROM list at their level.
constexpr std::string_view kClausesAfterFrom[] = {"WHERE",  "GROUP", "HAVING",    "ORDER",  "LIMIT",
                                                  "OFFSET", "UNION", "INTERSECT", "EXCEPT", "WINDOW"};

bool Contains(std::span<const std::string_view> words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// The bottom level is the text outside parentheses; each "(" adds one with its own state, and its
// ")" brings back the outer one.
struct Level {
  bool has_select = false;  // a SELECT of this level was seen: FROM starts a table list
  bool from_list = false;   // inside a FROM list: "," and JOIN come before a table
};

// A table named twice has two uses, since each place in the text is rewritten separately.
struct TableUse {
  std::size_t token;  // index of the table's name
  bool scoped;
  bool has_alias;
};

}  // namespace

VettedSelect VetSelect(std::string_view sql, std::span<const ReadableTable> tables,
                       std::span<const rtl::SmallInt> companies) {
  const auto tokens = TokenizeSql(sql);
  if (tokens.empty() || !tokens.front().Is("SELECT")) RefuseStatement("solo se admite una sentencia SELECT");
  for (std::size_t k = 0; k < tokens.size(); ++k)
    if (tokens[k].IsSymbol(";") && k + 1 != tokens.size()) RefuseStatement("solo se admite una sentencia");

  VettedSelect out;
  std::vector<TableUse> uses;
  std::vector<Level> levels(1);
  bool expect_table = false;

  auto next = [&](std::size_t k) -> const SqlToken* {
    return k + 1 < tokens.size() ? &tokens[k + 1] : nullptr;
  };

  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const SqlToken& t = tokens[k];
    Level& level = levels.back();
    const SqlToken* after = next(k);

    if (t.kind == Kind::Word && Contains(kRefusedWords, t.text))
      RefuseStatement("la palabra " + t.text + " no está permitida");
    if (t.kind == Kind::Word && Contains(kCatalogueWords, t.text))
      RefuseStatement("la palabra " + t.text + " consulta el catálogo de la base de datos");
    if (t.kind == Kind::Parameter) {
      if (t.text.starts_with(kCompanyParamPrefix))
        RefuseStatement("el parámetro :" + t.text + " está reservado");
      if (std::find(out.params.begin(), out.params.end(), t.text) == out.params.end())
        out.params.push_back(t.text);
    }

    if (expect_table) {
      expect_table = false;
      if (t.IsSymbol("(")) {
        // A sub-select or a parenthesised join: its first item is read as a table too.
        levels.push_back(Level{false, true});
        expect_table = true;
        continue;
      }
      if (t.Is("SELECT")) {
        level.has_select = true;
        level.from_list = false;
        continue;
      }
      if (t.Is("LATERAL")) {
        expect_table = true;
        continue;
      }
      if (t.kind != Kind::Word) RefuseStatement("se esperaba el nombre de una tabla");
      if (after && (after->IsSymbol(".") || after->IsSymbol("(")))
        RefuseStatement("solo se admiten tablas por su nombre (" + t.text + ")");
      const auto found = std::find_if(tables.begin(), tables.end(),
                                      [&](const ReadableTable& r) { return r.name == t.text; });
      if (found == tables.end()) RefuseStatement("la tabla " + t.text + " no está permitida");
      const bool has_alias = after && after->kind == Kind::Word && !Contains(kWordsAfterTable, after->text);
      uses.push_back({k, found->company_scoped, has_alias});
      if (std::find(out.tables.begin(), out.tables.end(), t.text) == out.tables.end())
        out.tables.push_back(t.text);
      continue;
    }

    if (t.kind == Kind::Word) {
      if (t.text == "SELECT") {
        level.has_select = true;
        level.from_list = false;
      } else if (t.text == "FROM") {
        // "IS [NOT] DISTINCT FROM" compares; EXTRACT(.. FROM ..) and the like sit at a level
        // without a SELECT of its own.
        const bool distinct_from = k > 0 && tokens[k - 1].Is("DISTINCT");
        if (level.has_select && !distinct_from) {
          level.from_list = true;
          expect_table = true;
        }
      } else if (t.text == "JOIN") {
        level.from_list = true;
        expect_table = true;
      } else if (Contains(kClausesAfterFrom, t.text)) {
        level.from_list = false;
        if (t.text == "UNION" || t.text == "INTERSECT" || t.text == "EXCEPT") level.has_select = false;
      }
      if (after && after->IsSymbol("(") && !Contains(kWordsBeforeParenthesis, t.text) &&
          !Contains(kAllowedFunctions, t.text))
        RefuseStatement("la función " + t.text + " no está permitida");
      continue;
    }

    if (t.IsSymbol("(")) {
      levels.push_back(Level{});
    } else if (t.IsSymbol(")")) {
      if (levels.size() == 1) RefuseStatement("paréntesis sin abrir");
      levels.pop_back();
    } else if (t.IsSymbol(",")) {
      if (level.from_list) expect_table = true;
    }
  }
  if (expect_table) RefuseStatement("se esperaba el nombre de una tabla");
  if (levels.size() != 1) RefuseStatement("paréntesis sin cerrar");

  const bool reads_company_table =
      std::any_of(uses.begin(), uses.end(), [](const TableUse& u) { return u.scoped; });
  if (reads_company_table) {
    if (companies.empty()) RefuseStatement("el usuario no tiene empresas");
    for (std::size_t c = 0; c < companies.size(); ++c)
      out.company_params.push_back(std::string(kCompanyParamPrefix) + std::to_string(c + 1));
  }
  std::string filter;
  for (std::size_t c = 0; c < out.company_params.size(); ++c)
    filter += (c ? ", :" : ":") + out.company_params[c];

  // Rebuild the text with each company table replaced by its filtered rows, under the same name.
  std::size_t copied = 0;
  for (const auto& use : uses) {
    if (!use.scoped) continue;
    const SqlToken& t = tokens[use.token];
    const std::string name(sql.substr(t.begin, t.end - t.begin));
    out.sql.append(sql.substr(copied, t.begin - copied));
    out.sql += "(SELECT * FROM " + name + " WHERE COD_EMPR IN (" + filter + "))";
    if (!use.has_alias) out.sql += " " + name;
    copied = t.end;
  }
  out.sql.append(sql.substr(copied));
  return out;
}

}  // namespace server
