#pragma once
// A liquidation's totals computed in one statement over the whole company, the yardstick of the
// run's results (tests) and of its speed (bench/liquidation_bench.cpp): per active employee with
// a valued award in :FEC_INIC..:FEC_FINA of :COD_EMPR, the awards, their points and the points
// liquidated, with the score of :ANO_OMET, :RMT_OMET, :PER_IODO when `with_evaluation`.
#include <string>

namespace liquidation_test {

// Columns COD_EMPL, NUM_INSI, PUN_TOTA, PUN_EVAL, PUN_LIQU.
inline std::string SetBasedTotals(bool with_evaluation) {
  const std::string points = "SUM(COALESCE(I.PUN_INSI, 0))";
  std::string sql = "SELECT A.COD_EMPL, COUNT(*) AS NUM_INSI, " + points + " AS PUN_TOTA, ";
  sql += with_evaluation ? "E.PUN_EVAL, ROUND(" + points + " * E.PUN_EVAL) / 100.0 AS PUN_LIQU"
                         : "CAST(NULL AS NUMERIC(5, 2)) AS PUN_EVAL, " + points + " AS PUN_LIQU";
  sql +=
      " FROM BP_ASINS A"
      " JOIN BI_EMPLE B ON B.COD_EMPR = A.COD_EMPR AND B.COD_EMPL = A.COD_EMPL"
      " LEFT JOIN BP_INSIG I ON I.COD_EMPR = A.COD_EMPR AND I.COD_INSI = A.COD_INSI";
  if (with_evaluation)
    sql +=
        " JOIN ED_EVALU E ON E.COD_EMPR = A.COD_EMPR AND E.COD_EMPL = A.COD_EMPL AND E.ANO_OMET = :ANO_OMET"
        " AND E.RMT_OMET = :RMT_OMET AND E.PER_IODO = :PER_IODO";
  sql += " WHERE A.COD_EMPR = :COD_EMPR AND A.FEC_ASIG BETWEEN :FEC_INIC AND :FEC_FINA AND B.ACT_ESTA = 'A'";
  sql += with_evaluation ? " GROUP BY A.COD_EMPL, E.PUN_EVAL" : " GROUP BY A.COD_EMPL";
  sql += " HAVING SUM(CASE WHEN I.PUN_INSI > 0 THEN 1 ELSE 0 END) > 0";
  return sql;
}

// The same totals written to BP_LIQIN as a run writes them, replacing earlier rows of the
// range; also binds :FEC_LIQU, :RMT_IPRO and :COD_USUA, and :RMT_EJEC when `names_its_run` (a
// run's rows name it, which also moves them in BP_LIQIN's index of runs).
inline std::string SetBasedLiquidation(bool with_evaluation, bool names_its_run = false) {
  const std::string run_column = names_its_run ? ", RMT_EJEC" : "";
  const std::string run_value = names_its_run ? ", :RMT_EJEC" : "";
  const std::string run_update = names_its_run ? ", RMT_EJEC = excluded.RMT_EJEC" : "";
  return "INSERT INTO BP_LIQIN (COD_EMPL, NUM_INSI, PUN_TOTA, PUN_EVAL, PUN_LIQU, COD_EMPR, FEC_INIC, "
         "FEC_FINA, FEC_LIQU, RMT_IPRO, COD_USUA" +
         run_column + ") SELECT T.*, :COD_EMPR, :FEC_INIC, :FEC_FINA, :FEC_LIQU, :RMT_IPRO, :COD_USUA" +
         run_value + " FROM (" + SetBasedTotals(with_evaluation) +
         ") T WHERE 1 = 1 ON CONFLICT (COD_EMPR, COD_EMPL, FEC_INIC, FEC_FINA) DO UPDATE SET "
         "NUM_INSI = excluded.NUM_INSI, PUN_TOTA = excluded.PUN_TOTA, PUN_EVAL = excluded.PUN_EVAL, "
         "PUN_LIQU = excluded.PUN_LIQU, FEC_LIQU = excluded.FEC_LIQU, RMT_IPRO = excluded.RMT_IPRO, "
         "COD_USUA = excluded.COD_USUA" +
         run_update;
}

}  // namespace liquidation_test
