#pragma once
// The query-by-example criteria: a user's "field, operator, value" turned into a condition of a
// read-only select. Values never enter the statement as typed: each becomes a literal of the
// field's type (numbers reprinted from their digits, texts quoted with quotes doubled, dates as
// ISO date texts), fields must be the data set's own, operators come from a fixed set.
// Anything else raises EDatabaseError before any statement is built.
#include <vector>

#include "framework/api.h"
#include "platform/data/field_type.h"
#include "platform/rtl/types.h"

namespace data {
class TDataSet;
}

namespace framework {

// One criterion as the user gave it.
struct QbeCriterion {
  rtl::String FieldName;
  rtl::String Operator;  // "=", "<>", "<", ">", "<=", ">=" or "LIKE" (any letter case)
  rtl::String Value;     // as typed
};

// The operator in its SQL spelling; EDatabaseError "Operador no permitido: <op>" otherwise.
FRAMEWORK_API rtl::String QbeOperator(rtl::StringView op);

// The SQL literal of valueText for a field of that type: integers and decimals (either '.'
// or the session's decimal separator) reprinted from their digits, texts in single quotes with
// inner quotes doubled, dates (the short date format or YYYY-MM-DD) as 'YYYY-MM-DD', booleans
// as 1 or 0. EDatabaseError "Valor no válido para el campo <name>: <value>" when the text is no
// value of the type; "Tipo de campo no admitido en la consulta: <name>" for other types.
FRAMEWORK_API rtl::String QbeLiteral(data::TFieldType type, rtl::StringView valueText,
                                     rtl::StringView fieldName = {});

// The select statement with the criteria added to its WHERE clause (one is made when there is
// none) as "(<old condition>) AND <column> <op> <literal> AND ...", before any GROUP BY,
// HAVING, ORDER BY or LIMIT of the outer query. A criterion's field must be a field of dataSet
// (its type chooses the literal); the column is the select-list expression that gives the
// field (A.COD_EMPL for COD_EMPL) or the field's own name. Refused with EDatabaseError: an
// unknown field, a bad operator or value, a statement that is no single plain select (a
// UNION, a second statement, a comment, an unbalanced quote or parenthesis). No criteria:
// the statement unchanged.
FRAMEWORK_API rtl::String QbeStatement(rtl::StringView statement, const data::TDataSet& dataSet,
                                       const std::vector<QbeCriterion>& criteria);

}  // namespace framework
