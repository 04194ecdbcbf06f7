// The two readings of the suite's settings file: the server's date format and the SQL Server
// version.
#include <limits>

#include "library/UGnLibre.h"
#include "platform/rtl/datetime_format.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/numbers.h"

using rtl::String;

namespace {

constexpr rtl::SmallInt kVersionMSSQLPorDefecto = 65;

}  // namespace

String TDtmGnLibre::FechaServidor(rtl::TDateTime pDTFecha) const {
  const rtl::TIniFile settings(u"C:\\Tarvex\\Version\\Textos.ini");
  const String format = settings.ReadString(u"FormatoFechaServidor", u"Formato", u"");
  if (format.empty()) throw rtl::Exception(u"No se ha configurado un formato para fecha de servidor");
  return rtl::FormatDateTime(format, pDTFecha);
}

rtl::SmallInt TDtmGnLibre::VersionMSSQL() const {
  // Windows names the file in any letter case; the path mapping finds it the same way.
  const rtl::TIniFile settings(u"c:\\tarvex\\version\\textos.ini");
  const String text = settings.ReadString(u"VERSION", u"MSSQL", u"65");
  rtl::Integer version = 0;
  // A number that a 16-bit version cannot hold is as unusable as a text that is no number.
  if (!rtl::TryStrToInt(text, version) || version < std::numeric_limits<rtl::SmallInt>::min() ||
      version > std::numeric_limits<rtl::SmallInt>::max())
    return kVersionMSSQLPorDefecto;
  return static_cast<rtl::SmallInt>(version);
}
