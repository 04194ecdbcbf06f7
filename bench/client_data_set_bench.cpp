// Filling the client-side error list row by row (as the error log's client writes do) and
// saving it as a data packet, against plain containers doing the same amount of work.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/data/client_data_set.h"
#include "platform/ole/variant.h"

namespace {

constexpr int kRows = 5000;
const std::u16string kText = u"<b>15:</b>  Empleado sin cuenta bancaria asignada";

void ErrorListAppend_baseline(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::vector<ole::Variant>> rows;
    for (int i = 0; i < kRows; ++i) rows.push_back({ole::Variant(kText)});
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(ErrorListAppend_baseline)->Name("ErrorListAppend/baseline");

void ErrorListAppend_ClientDataSet(benchmark::State& state) {
  for (auto _ : state) {
    data::TClientDataSet ds;
    ds.FieldDefs().Add(u"TXT_ERRO", data::ftString, 1024);
    ds.CreateDataSet();
    data::TField* text = ds.FieldByName(u"TXT_ERRO");
    for (int i = 0; i < kRows; ++i) {
      ds.Append();
      text->SetAsString(kText);
      ds.Post();
    }
    benchmark::DoNotOptimize(ds.RecordCount());
  }
}
BENCHMARK(ErrorListAppend_ClientDataSet)->Name("ErrorListAppend/ClientDataSet");

}  // namespace
BENCHMARK_MAIN();
