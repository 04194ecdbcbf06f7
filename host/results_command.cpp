#include "host/results_command.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "host/command_failure.h"
#include "host/run_history_rows.h"
#include "host/server_session.h"
#include "host/text_table.h"
#include "platform/rtl/datetime_format.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr char16_t kProvider[] = u"DtsPBpLiqin";
constexpr char16_t kResults[] =
    u"SELECT L.COD_EMPL, E.NOM_EMPL, E.APE_EMPL, L.FEC_INIC, L.FEC_FINA, L.NUM_INSI, L.PUN_TOTA, L.PUN_EVAL, "
    u"L.PUN_LIQU FROM BP_LIQIN L, BI_EMPLE E WHERE L.COD_EMPR = E.COD_EMPR AND L.COD_EMPL = E.COD_EMPL AND "
    u"L.COD_EMPR = :P_COD_EMPR AND L.RMT_EJEC = :P_RMT_EJEC ORDER BY L.COD_EMPL";

// A refusal the user can mend: status 2 with its message.
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Day(rtl::TDateTime value) { return rtl::ToUtf8(rtl::FormatDateTime(u"yyyy-mm-dd", value)); }

TextTable ResultsOf(const data::DataPacket& packet, bool comma) {
  TextTable table;
  table.columns = {"codigo", "nombre", "periodo_inicio", "periodo_fin", "insignias", "puntos", "evaluacion",
                   "puntos_liquidados"};
  const auto& f = packet.fieldDefs;
  const int code = f.IndexOf(u"COD_EMPL"), names = f.IndexOf(u"NOM_EMPL"), surnames = f.IndexOf(u"APE_EMPL"),
            start = f.IndexOf(u"FEC_INIC"), end = f.IndexOf(u"FEC_FINA"), awards = f.IndexOf(u"NUM_INSI"),
            points = f.IndexOf(u"PUN_TOTA"), score = f.IndexOf(u"PUN_EVAL"), liquidated = f.IndexOf(u"PUN_LIQU");
  for (const auto& buffer : packet.rows) {
    const auto& v = buffer.values;
    std::string name = rtl::ToUtf8(rtl::Trim(v[names].AsString()));
    if (!v[surnames].IsNull()) {
      const auto more = rtl::ToUtf8(rtl::Trim(v[surnames].AsString()));
      if (!more.empty()) name += " " + more;
    }
    table.rows.push_back({{Decimal(v[code].AsDouble(), 0, comma), true},
                          {name},
                          {Day(v[start].AsDateTime())},
                          {Day(v[end].AsDateTime())},
                          {std::to_string(v[awards].AsInteger()), true},
                          {std::to_string(v[points].AsInteger()), true},
                          v[score].IsNull() ? Cell{"", false, true} : Cell{Decimal(v[score].AsDouble(), 2, comma), true},
                          {Decimal(v[liquidated].AsDouble(), 2, comma), true}});
  }
  return table;
}

// Writes beside the file and renames it at the end, so a failure never leaves half a file.
void WriteFile(const fs::path& file, const TextTable& table, char separator) {
  const fs::path partial = file.string() + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) throw Refused("no se puede escribir " + file.string() + " (" + std::strerror(errno) +
                            "): elija con --output un archivo en una carpeta con permiso de escritura");
    WriteCsv(table, out, separator);
    out.flush();
    if (!out) {
      std::error_code ignored;
      fs::remove(partial, ignored);
      throw Refused("no se pudo terminar de escribir " + file.string() + " (disco lleno o sin permiso)");
    }
  }
  std::error_code error;
  fs::rename(partial, file, error);
  if (error) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    throw Refused("no se puede escribir " + file.string() + " (" + error.message() + ")");
  }
}

}  // namespace

ExitStatus WriteResults(const Settings& settings, const ResultsOptions& options, const std::string& password,
                        std::ostream& out, std::ostream& err) {
  return EndingOnFailure(out, err, [&] {
    if (!options.output.empty() && fs::is_directory(options.output))
      throw Refused(options.output + " es una carpeta: --output espera el nombre del archivo CSV");
    ServerSession session(settings, password);
    ServerReader& server = session.reader();
    const auto run = RunNumber(server, options.run);
    if (!run)
      throw Refused("no existe la liquidación " + std::to_string(options.run) + " en las empresas del usuario " +
                    server.user() + "; vea los números con insignias runs");
    if (!rtl::SameText(rtl::FromUtf8(run->user), rtl::FromUtf8(server.user())))
      throw Refused("la liquidación " + std::to_string(options.run) + " es del usuario " + run->user +
                    "; solo ese usuario puede tomar sus resultados");
    data::TParams params;
    params.CreateParam(data::ftSmallint, u"P_COD_EMPR", data::ptInput)
        .SetAsSmallInt(static_cast<rtl::SmallInt>(run->company));
    params.CreateParam(data::ftInteger, u"P_RMT_EJEC", data::ptInput).SetAsInteger(run->id);
    const TextTable table = ResultsOf(server.Read(kProvider, kResults, params), options.decimal_comma);
    const char separator = options.decimal_comma ? ';' : ',';
    if (options.output.empty()) {
      WriteCsv(table, out, separator);
      out << std::flush;
    } else {
      WriteFile(options.output, table, separator);
      out << "Resultados de la liquidación " << run->id << ": " << table.rows.size() << " empleados en "
          << fs::absolute(options.output).string() << '\n'
          << std::flush;
    }
    return kSuccess;
  });
}

}  // namespace host
