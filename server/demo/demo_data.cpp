#include "server/demo/demo_data.h"

#include <array>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "schema/schema_version.h"
#include "server/liquidation/batch_insert.h"
#include "server/password.h"

namespace server {
namespace {

using dac::DataType;
using dac::Value;
using liquidation::BatchColumn;
using liquidation::BatchInsert;
using liquidation::BatchShape;

constexpr int kRowsPerStatement = 100;

// Indexes of the faulty employees.
constexpr int kWithoutEvaluation = 1;
// These indexes count from 0, so 2 is the third employee, coded 1003.
constexpr int kInactive = 2;
constexpr int kOnlyUnvaluedInsignias = 3;

struct Insignia {
  int code;
  const char* name;
  int points;
};
// InsertEmployees computes award codes instead of looking them up. The insignias with points must
// therefore keep the unbroken codes 1 to kValuedInsignias, and the one worth 0 points must keep
// the code kUnvaluedInsignia.
constexpr std::array<Insignia, 6> kInsignias{{{1, "Excelencia en el servicio", 30},
                                              {2, "Trabajo en equipo", 20},
                                              {3, "Innovación", 25},
                                              {4, "Puntualidad", 10},
                                              {5, "Compromiso", 15},
                                              {6, "Reconocimiento verbal", 0}}};
constexpr int kValuedInsignias = 5;  // the first five
constexpr int kUnvaluedInsignia = 6;

constexpr std::array<const char*, 20> kNames{"Ana María", "Carlos",    "Luisa",  "Jorge",   "Camila",
                                             "Andrés",    "Valentina", "Felipe", "Daniela", "Santiago",
                                             "Paula",     "Mateo",     "Laura",  "Julián",  "Natalia",
                                             "Sebastián", "Mariana",   "Diego",  "Sofía",   "Alejandro"};
constexpr std::array<const char*, 20> kSurnames{"García",    "Rodríguez", "Martínez", "López",   "González",
                                                "Hernández", "Pérez",     "Sánchez",  "Ramírez", "Torres",
                                                "Flórez",    "Rivera",    "Gómez",    "Díaz",    "Moreno",
                                                "Muñoz",     "Rojas",     "Vargas",   "Castro",  "Ortiz"};

Value Text(const char* utf8) { return Value::text(utf8); }
Value Int(long long v) { return Value::integer(v); }

// Pairs binds and types by position: the first type belongs to the first bind, and so on. Nothing
// checks the lengths, so `types` needs at least as many entries as `binds`.
void Execute(dac::Connection& db, std::string_view sql,
             std::initializer_list<std::pair<const char*, Value>> binds,
             std::initializer_list<DataType> types) {
  const auto statement = db.prepare(sql);
  auto type = types.begin();
  for (const auto& [name, value] : binds) statement->bind(name, *type++, value);
  // Stepping is what runs the statement. An INSERT yields no rows, so the first step does the work
  // and ends the loop.
  while (statement->step() == dac::StepResult::Row) {
  }
}

void InsertMasters(dac::Connection& db, std::string_view password, rtl::TDateTime now) {
  Execute(db, "INSERT INTO GN_PROGR (COD_PROG, NOM_PROG) VALUES (:COD_PROG, :NOM_PROG)",
          {{"COD_PROG", Text("ZInsCalc")}, {"NOM_PROG", Text("Liquidación de Insignias")}},
          {DataType::FixedChar, DataType::String});

  // The three flagged columns are the same in every row and take "demo", `now` and "A" in that
  // order. Each row below therefore gives just the five other values.
  BatchInsert countries(db,
                        {"GN_PAISE",
                         {{"COD_PAIS", DataType::SmallInt},
                          {"NOM_PAIS", DataType::String},
                          {"ABR_PAIS", DataType::String},
                          {"IND_PAIS", DataType::Integer},
                          {"COD_MONE", DataType::SmallInt},
                          {"ACT_USUA", DataType::String, true},
                          {"ACT_HORA", DataType::DateTime, true},
                          {"ACT_ESTA", DataType::String, true}}},
                        {Text("demo"), Value::timestamp(now), Text("A")}, kRowsPerStatement);
  countries.Insert(std::vector<Value>{Int(57), Text("COLOMBIA"), Text("COL"), Int(57), Int(1),  //
                                      Int(58), Text("VENEZUELA"), Text("VEN"), Int(58), Int(2)});

  BatchInsert places(db,
                     {"GN_DIVIP",
                      {{"COD_PAIS", DataType::SmallInt},
                       {"COD_DPTO", DataType::SmallInt},
                       {"COD_MPIO", DataType::SmallInt},
                       {"COD_LOCA", DataType::SmallInt},
                       {"NOM_MPIO", DataType::String}}},
                     {}, kRowsPerStatement);
  // A code of 0 marks the levels below the one a row names: 57,5,0,0 is the department, 57,5,1,0 a
  // municipality in it and 57,5,1,1 a locality in that. RunDiviPol looks names up by this pattern.
  places.Insert(std::vector<Value>{
      Int(57), Int(5),  Int(0), Int(0), Text("ANTIOQUIA"),        //
      Int(57), Int(5),  Int(1), Int(0), Text("MEDELLÍN"),         //
      Int(57), Int(5),  Int(1), Int(1), Text("EL POBLADO"),       //
      Int(57), Int(11), Int(0), Int(0), Text("BOGOTÁ D.C."),      //
      Int(57), Int(11), Int(1), Int(0), Text("BOGOTÁ"),           //
      Int(57), Int(11), Int(1), Int(1), Text("USAQUÉN"),          //
      Int(57), Int(76), Int(0), Int(0), Text("VALLE DEL CAUCA"),  //
      Int(57), Int(76), Int(1), Int(0), Text("CALI"),             //
  });

  Execute(db,
          "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR, BMP_REPO) "
          "VALUES (:COD_EMPR, :NOM_EMPR, :NIT_EMPR, :PAI_EMPR, NULL)",
          {{"COD_EMPR", Int(kDemoCompany)},
           {"NOM_EMPR", Value::text(rtl::ToUtf8(kDemoCompanyName))},
           {"NIT_EMPR", Text("900.123.456-7")},
           {"PAI_EMPR", Int(57)}},
          {DataType::SmallInt, DataType::String, DataType::String, DataType::SmallInt});

  // Only the result of HashPassword is stored, never the password itself.
  Execute(db,
          "INSERT INTO GN_USUAR (COD_USUA, NOM_USUA, PAS_HASH, TIP_USUA, ACT_ESTA) "
          "VALUES (:COD_USUA, :NOM_USUA, :PAS_HASH, :TIP_USUA, 'A')",
          {{"COD_USUA", Value::text(rtl::ToUtf8(kDemoUser))},
           {"NOM_USUA", Text("Usuario de Demostración")},
           {"PAS_HASH", Value::text(HashPassword(password))},
           {"TIP_USUA", Text("ADM")}},
          {DataType::String, DataType::String, DataType::String, DataType::String});
  // Ties the user to the company, so both codes must match the two rows inserted above.
  Execute(db, "INSERT INTO GN_USEMP (COD_USUA, COD_EMPR) VALUES (:COD_USUA, :COD_EMPR)",
          {{"COD_USUA", Value::text(rtl::ToUtf8(kDemoUser))}, {"COD_EMPR", Int(kDemoCompany)}},
          {DataType::String, DataType::SmallInt});

  BatchInsert insignias(db,
                        {"BP_INSIG",
                         {{"COD_EMPR", DataType::SmallInt, true},
                          {"COD_INSI", DataType::Integer},
                          {"NOM_INSI", DataType::String},
                          {"PUN_INSI", DataType::Integer}}},
                        {Int(kDemoCompany)}, kRowsPerStatement);
  // Three values per insignia, in the order of the unflagged columns; COD_EMPR comes from the
  // constant list.
  std::vector<Value> rows;
  for (const auto& insignia : kInsignias) {
    rows.push_back(Int(insignia.code));
    rows.push_back(Text(insignia.name));
    rows.push_back(Int(insignia.points));
  }
  insignias.Insert(rows);
}

// Writes three linked rows: the objective, the goal for `year`, and the row joining them. The
// literals 'PLAN', 'OE01', 'RRHH' and 'OA01' and the goal's RMT_META of 1 are repeated across the
// statements and must change together.
void InsertObjectiveAndGoal(dac::Connection& db, rtl::Word year, rtl::TDateTime now) {
  Execute(
      db,
      "INSERT INTO BP_OBARI (ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT, ADJ_GUID, COD_EMPR, COD_PERS, COD_OBES, "
      "COD_AREA, COD_OBAR, NOM_OBAR) VALUES ('demo', :ACT_HORA, 'A', NULL, NULL, :COD_EMPR, 'PLAN', 'OE01', "
      "'RRHH', 'OA01', :NOM_OBAR)",
      {{"ACT_HORA", Value::timestamp(now)},
       {"COD_EMPR", Int(kDemoCompany)},
       {"NOM_OBAR", Text("Fortalecer el reconocimiento del talento humano")}},
      {DataType::DateTime, DataType::SmallInt, DataType::String});
  Execute(db,
          "INSERT INTO ED_FOMEI (COD_EMPR, RMT_OMET, RMT_META, ANO_META, NOM_META) "
          "VALUES (:COD_EMPR, :RMT_OMET, 1, :ANO_META, :NOM_META)",
          {{"COD_EMPR", Int(kDemoCompany)},
           {"RMT_OMET", Int(kDemoGoal)},
           {"ANO_META", Int(year)},
           {"NOM_META", Value::text("Meta de reconocimiento " + std::to_string(year))}},
          {DataType::SmallInt, DataType::Integer, DataType::Integer, DataType::String});
  Execute(db,
          "INSERT INTO ED_DFOME (COD_EMPR, RMT_META, COD_PERS, COD_OBES, COD_AREA, COD_OBAR) "
          "VALUES (:COD_EMPR, 1, 'PLAN', 'OE01', 'RRHH', 'OA01')",
          {{"COD_EMPR", Int(kDemoCompany)}}, {DataType::SmallInt});
}

void InsertEmployees(dac::Connection& db, int employees, rtl::TDateTime today) {
  rtl::Word year = 0, month = 0, day = 0;
  rtl::DecodeDate(today, year, month, day);

  BatchInsert people(db,
                     {"BI_EMPLE",
                      {{"COD_EMPR", DataType::SmallInt, true},
                       {"COD_EMPL", DataType::Float},
                       {"NOM_EMPL", DataType::String},
                       {"APE_EMPL", DataType::String},
                       {"ACT_ESTA", DataType::FixedChar}}},
                     {Int(kDemoCompany)}, kRowsPerStatement);
  BatchInsert awards(db,
                     {"BP_ASINS",
                      {{"COD_EMPR", DataType::SmallInt, true},
                       {"RMT_ASIG", DataType::Integer},
                       {"COD_EMPL", DataType::Float},
                       {"COD_INSI", DataType::Integer},
                       {"FEC_ASIG", DataType::Date}}},
                     {Int(kDemoCompany)}, kRowsPerStatement);
  // Year and goal number are constants here and equal those of the ED_FOMEI row, which ties each
  // score to that goal.
  BatchInsert scores(db,
                     {"ED_EVALU",
                      {{"COD_EMPR", DataType::SmallInt, true},
                       {"ANO_OMET", DataType::Integer, true},
                       {"RMT_OMET", DataType::Integer, true},
                       {"PER_IODO", DataType::Integer},
                       {"TRI_MEST", DataType::String},
                       {"COD_EMPL", DataType::Float},
                       {"PUN_EVAL", DataType::Bcd}}},
                     {Int(kDemoCompany), Int(year), Int(kDemoGoal)}, kRowsPerStatement);

  // Month starts of the current month and the two before it.
  std::array<rtl::TDateTime, 3> months{};
  // Counting back from day 1 avoids month lengths, since every month has a first day. For a
  // `today` of 15 January the entries are 1 January, 1 December and 1 November.
  for (int back = 0; back < 3; ++back) months[back] = rtl::IncMonth(rtl::EncodeDate(year, month, 1), -back);

  // Bounds the memory used: however many employees are asked for, the vectors hold at most 1000
  // people, 3000 awards and 2000 scores at a time.
  constexpr int kChunk = 1000;  // employees per round of inserts
  std::vector<Value> personRows, awardRows, scoreRows;
  // Runs on across the chunks so that numbers stay unique: employee i gets 3i+1 to 3i+3.
  int award_number = 0;
  for (int first = 0; first < employees; first += kChunk) {
    personRows.clear();
    awardRows.clear();
    scoreRows.clear();
    for (int i = first; i < std::min(employees, first + kChunk); ++i) {
      const double code = DemoEmployeeCode(i);
      personRows.push_back(Value::real(code));
      personRows.push_back(Text(kNames[i % kNames.size()]));
      // The given name changes with each employee and the first surname every 20. The second
      // surname depends on i % 20 alone, so full names repeat after 400 employees. Index 0 is "Ana
      // María" "García López"; index 20 is "Ana María" "Rodríguez López".
      personRows.push_back(Value::text(std::string(kSurnames[(i / kNames.size()) % kSurnames.size()]) + " " +
                                       kSurnames[(i * 7 + 3) % kSurnames.size()]));
      personRows.push_back(Text(i == kInactive ? "I" : "A"));

      for (int k = 0; k < 3; ++k) {
        // The steps 0, 2 and 4 differ modulo 5, so an employee's three awards are three different
        // insignias. Index 4 gets 5, 2 and 4. The exception gets the insignia worth 0 points all
        // three times.
        const int insignia =
            i == kOnlyUnvaluedInsignias ? kUnvaluedInsignia : 1 + (i + 2 * k) % kValuedInsignias;
        const int day_of_month = (i * 11 + k * 13) % 28;  // every month has 28 days; 11 spreads them
        awardRows.push_back(Int(++award_number));
        awardRows.push_back(Value::real(code));
        awardRows.push_back(Int(insignia));
        // A TDateTime counts days, so adding 0 to 27 to a month start gives day 1 to 28. For index
        // 4 and k = 1, (44 + 13) % 28 is 1, the 2nd of the previous month.
        awardRows.push_back(Value::date(months[k] + day_of_month));
      }

      if (i != kWithoutEvaluation) {
        for (int period = 1; period <= 2; ++period) {
          // The whole part runs from 60 to 99, and even indexes add a half. Index 4 scores 60 +
          // 159 % 40 + 0.5 = 99.5 in period 1 and 60 + 170 % 40 + 0.5 = 70.5 in period 2. Halves
          // are exact in a double, so the Bcd column gets the very value.
          const double score = 60 + (i * 37 + period * 11) % 40 + (i % 2 == 0 ? 0.5 : 0.0);
          scoreRows.push_back(Int(period));
          scoreRows.push_back(Text(period == 1 ? "I" : "II"));
          scoreRows.push_back(Value::real(code));
          scoreRows.push_back(Value::real(score));
        }
      }
    }
    // People go in before the awards and scores that carry their codes.
    people.Insert(personRows);
    awards.Insert(awardRows);
    scores.Insert(scoreRows);
  }
}

}  // namespace

// A double because COD_EMPL is bound as Float; whole numbers of this size are exact in it.
double DemoEmployeeCode(int index) { return 1001.0 + index; }

void CreateDemo(dac::Connection& db, int employees, std::string_view password, rtl::TDateTime today) {
  if (password.empty()) throw rtl::Exception(u"Falta la contraseña del usuario demo");
  if (employees < 0) throw rtl::Exception(u"El número de empleados de la demostración no puede ser negativo");
  rtl::Word year = 0, month = 0, day = 0;
  rtl::DecodeDate(today, year, month, day);
  const rtl::TDateTime now = rtl::Now();

  db.begin();
  try {
    schema::Initialise(db);
    InsertMasters(db, password, now);
    InsertObjectiveAndGoal(db, year, now);
    InsertEmployees(db, employees, today);
    db.commit();
  } catch (...) {
    db.rollback();
    throw;
  }
  // Statistics for the planner, which would otherwise take the freshly filled tables for empty.
  db.execute("ANALYZE");
}

}  // namespace server
