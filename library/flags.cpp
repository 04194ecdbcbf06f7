// Flag log and output file names of TDtmGnLibre.
#include <chrono>
#include <limits>
#include <random>

#include "library/UGnLibre.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_names.h"
#include "platform/rtl/file_system.h"
#include "platform/rtl/format.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/numbers.h"

using rtl::String;

namespace {

// Draws of the random name before giving up: with 100 names, only a prefix whose every name
// is held by someone else gets this far.
constexpr int kRandomNameDraws = 1000;

String NumberedName(const String& folder, const String& base, const String& extension, int counter) {
  const String number = rtl::Format(u"%.3d", {counter});
  return rtl::Format(u"%s%s_%s%s", {folder, base, number, extension});
}

}  // namespace

String TDtmGnLibre::GenerarSecuenciaArchivo(const String& pStFileName, bool pBoUseExist) const {
  const String folder = rtl::ExtractFilePath(pStFileName);
  const String fileName = rtl::ExtractFileName(pStFileName);
  const String extension = rtl::ExtractFileExt(fileName);
  const String base = fileName.substr(0, fileName.size() - extension.size());
  for (int counter = 1; counter <= std::numeric_limits<rtl::SmallInt>::max(); ++counter) {
    String candidate = NumberedName(folder, base, extension, counter);
    const bool free = pBoUseExist ? !ArchivoenUso(candidate) : !rtl::FileExists(candidate);
    if (free) return candidate;
  }
  throw rtl::Exception(u"No hay un número libre para el archivo " + pStFileName + u": los números 1 a " +
                       rtl::IntToStr(std::numeric_limits<rtl::SmallInt>::max()) + u" están ocupados");
}

void TDtmGnLibre::GenerarSecuenciaArchivo(const String& pStFileName, const String& pStFileExt,
                                          String& pStArchivoError) const {
  std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(
      std::chrono::system_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<int> draw(0, 99);
  for (int attempt = 0; attempt < kRandomNameDraws; ++attempt) {
    String candidate = pStFileName + rtl::FormatFloat(u"00#", draw(generator)) + u"." + pStFileExt;
    // A missing file is free; an existing one that could be opened for writing is reused.
    if (!rtl::FileInUse(candidate)) {
      pStArchivoError = std::move(candidate);
      return;
    }
  }
  throw rtl::Exception(u"No se encontró un nombre de archivo libre con el prefijo " + pStFileName +
                       u" después de " + rtl::IntToStr(kRandomNameDraws) + u" intentos");
}

bool TDtmGnLibre::ArchivoenUso(const String& pStFileName) const { return rtl::FileInUse(pStFileName); }
