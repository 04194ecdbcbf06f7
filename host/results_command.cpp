#include "host/results_command.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "host/command_failure.h"
#include "host/run_results.h"
#include "host/server_session.h"
#include "host/text_table.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// A refusal the user can mend: status 2 with its message.
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes beside the file and renames it at the end, so a failure never leaves half a file.
void WriteFile(const fs::path& file, const TextTable& table, char separator) {
  const fs::path partial = file.string() + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out)
      throw Refused("no se puede escribir " + file.string() + " (" + std::strerror(errno) +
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
    std::string refusal;
    const auto table = RunResults(server, options.run, options.decimal_comma, refusal);
    if (!table) throw Refused(refusal);
    const char separator = options.decimal_comma ? ';' : ',';
    if (options.output.empty()) {
      WriteCsv(*table, out, separator);
      out << std::flush;
    } else {
      WriteFile(options.output, *table, separator);
      out << "Resultados de la liquidación " << options.run << ": " << table->rows.size() << " empleados en "
          << fs::absolute(options.output).string() << '\n'
          << std::flush;
    }
    return kSuccess;
  });
}

}  // namespace host
