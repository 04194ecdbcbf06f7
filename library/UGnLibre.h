#pragma once
// TDtmGnLibre: the suite's general library, one data module per process module that every
// module of the suite shares: its direct connection and error log, calendar, time, number and
// text services (and, as the module grows, its sequences, query helpers and geographic lookups).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/SClientDataSet.h"
#include "framework/SDatabase.h"
#include "framework/SProvider.h"
#include "framework/SQuery.h"
#include "platform/data/client_data_set.h"
#include "platform/ole/variant.h"
#include "platform/report/report.h"
#include "platform/report/report_data_set.h"
#include "platform/rtl/text_file.h"
#include "platform/rtl/types.h"
#include "platform/vcl/data_module.h"
#include "platform/vcl/db_grid.h"

// Rounding direction of RedondearValor.
enum TTipoRedondeo : std::uint8_t { trNormal = 0, trPorArriba = 1, trPorAbajo = 2 };

// A numeric range: index 0 is the left end, index 1 the right end.
using TArrayVar = std::array<ole::Variant, 2>;

// The words of a sentence, in the order in which they stand.
using TArrayPalabras = std::vector<rtl::String>;

// Start instants of the stopwatches 1 to 5 (stopwatch n in element n - 1), one table for the
// whole module. A slot holds 0 until its stopwatch is first started and is never cleared.
extern std::array<rtl::TDateTime, 5> gDtCronometros;

// The general library data module. The process module creates one, owned by the application
// object; it holds its components (below, in their declared order) and the state of the current
// error log and flag file.
// Requires: used from one thread at a time (the UI thread in a process module).
class TDtmGnLibre : public vcl::TDataModule {
 public:
  // The components and fields start empty, false or zero; no connection is opened.
  explicit TDtmGnLibre(rtl::TComponent* AOwner = nullptr);
  ~TDtmGnLibre() override;
  const char* ClassName() const noexcept override { return "TDtmGnLibre"; }

  // ---- Components (data_module.cpp) -------------------------------------------------------
  // Owned by the module, which frees them with itself, and found by name (FindComponent).
  // Geographic lookups over GN_PAISE and GN_DIVIP.
  framework::SClientDataSet* const QryPais;
  framework::SClientDataSet* const QryDpto;
  framework::SClientDataSet* const QryMpio;
  framework::SClientDataSet* const QryLoca;
  // The client-side error list: one field TXT_ERRO, text of 1024 characters.
  data::TClientDataSet* const CdsRptErrores;
  // The error report over the report data sets below: "CdsRptErrores", "QryGnEmpre" (the
  // caller's company, bound by GenerarRptError) and "QryGnDloge". Its layout is read on first use.
  report::TReport* const RptErrores;
  report::TReportDataSet* const frxDtsErrorres;  // "CdsRptErrores", over CdsRptErrores
  // "QryGnEmpre": the company header (NOM_EMPR, NIT_EMPR, PAI_EMPR, BMP_REPO), over the
  // caller's company data set, bound by GenerarRptError.
  report::TReportDataSet* const frxDtsGnEmpre;
  // Staging of CopiarErrores: one memo field TEX_EROR.
  data::TClientDataSet* const CdsRptErrorAux;
  // Free for users of the module.
  framework::SQuery* const QryTemporal;
  // The GN_DLOGE rows of one company, log, user, program and thread.
  framework::SQuery* const QryInsGnDloge;
  // The library's own direct connection; its parameters come from the connection definitions
  // (ConectarDBGnLibre), its after-connect event is DBGnLibreAfterConnect.
  framework::SDatabase* const DBGnLibre;
  // Appends an entry to an existing log row; its text is built by InicLog.
  framework::SQuery* const QryUpdGnDloge;
  // The program code in the programs master GN_PROGR.
  framework::SQuery* const QryGnProgr;
  // The server-side log rows the error report prints (provider "DtsPGnDloge").
  framework::SClientDataSet* const QryGnDloge;
  report::TReportDataSet* const frxDtsGnDloge;  // "QryGnDloge", over QryGnDloge
  // The cached error log: appended rows are inserts into GN_DLOGE when the cache is applied.
  dac::TADQuery* const QryInsGnDlogeCache;
  // Counts the log rows of one identity (CONTEO).
  framework::SQuery* const QryGnDlogeCount;
  // Inserts a new log row; its text is built by InicLog.
  framework::SQuery* const QryGnDlogeIns;

 private:
  bool gBoCacheLogErrores = false;  // the error log is in cached mode

 public:
  // ---- Fields: the state of the current error log and flag file ---------------------------
  rtl::SmallInt gSmCodigoEmpresa = 0;  // company of the current log and of the error report
  rtl::TextFile gTxArcErro;            // error text file written by GrabarTitulo; opened by its users
  rtl::TextFile gTxArcBand;            // flag file
  bool gBoBanderasAbierto = false;     // the flag file is open
  bool gBoIndErro = false;             // an error was recorded since the last InicLog
  bool gBoArchivoAbierto = false;      // kept for users of the module
  std::unique_ptr<framework::SQuery> gQrTemporalB;  // work query of the flag file
  framework::SProvider* gDtsProvider = nullptr;     // kept for users of the module
  rtl::String gStCodUsua;        // user of the current log; set once, by the first initialisation
  rtl::String gStCodProg;        // program of the current log, as the programs master spells it
  rtl::String gStRptDefinicion;  // second header line of the error report
  rtl::String gStTituloRpt;      // title of the error report
  rtl::TDateTime gDtFecProc = 0;
  rtl::Integer gInRmtLogP = 0;  // log number (RMT_LOGP): the session of the run
  rtl::Integer gInRmtThrd = 0;  // thread number (RMT_THRD) within the log
  ole::Variant gDataIB;         // work value of the flag file

  // ---- Connection and settings file (data_module.cpp, settings.cpp) -----------------------
  // After-connect event of DBGnLibre: on "MSSQL" (any letter case) "SET NOCOUNT OFF" then
  // "SET DATEFORMAT dmy"; on "ORA" the Oracle date format; nothing on other drivers. A failing
  // statement reaches whoever opened the connection.
  void DBGnLibreAfterConnect(dac::TADConnection* Sender);
  // DBGnLibre, connected. When it has no driver yet it first takes the definition of the
  // session's connection alias; raises EDatabaseError when there is none, or when connecting fails.
  framework::SDatabase& ConectarDBGnLibre();
  // pDTFecha in the date-time format the database server expects, read from the settings file
  // "C:\Tarvex\Version\Textos.ini". Raises "No se ha configurado un formato para fecha de
  // servidor" when the format is missing or empty (a missing file included).
  rtl::String FechaServidor(rtl::TDateTime pDTFecha) const;
  // The configured SQL Server version; 65 when the file, the entry or a 16-bit number is missing.
  // Never raises.
  rtl::SmallInt VersionMSSQL() const;

  // ---- Error log (error_log.cpp) -----------------------------------------------------------
  // One log is identified by company, log number, user, program and thread; user and program
  // compare without regard to letter case and trailing blanks. Directly, all entries of one
  // identity go to one GN_DLOGE row, one per line; the first entry of a row keeps at most 1024
  // characters, appended ones are whole. Every entry is cleaned of the drivers' tags first.

  // Starts a log: leaves cached mode, keeps the first user code ever given, empties the
  // client-side list, points every direct query at pDataBase and builds the append and insert
  // statements for its driver. The program code (the host executable's name without ".exe"
  // when empty) must be in the programs master, which gives its spelling; otherwise raises
  // "Error al iniciar Log de Errores: El código de programa no ha sido encontrado en el maestro
  // de programas.". Pending cached entries bound to another connection are written to it
  // first, so none is lost; when they cannot be written InicLog raises EDatabaseError before it
  // changes anything, the current log (mode, identity, list, connections) staying as it was.
  // pStSqlQbe is not used.
  void InicLog(const rtl::String& pStNomProg, rtl::SmallInt pSmCodigoEmpresa, rtl::Integer pInSessionID,
               framework::SDatabase* pDataBase, const rtl::String& pStCodUsua, rtl::TDateTime pDtFecProc,
               const rtl::String& pStSqlQbe, rtl::Integer pInThreadID);
  // Resets the client-side list (creating it when needed), the error flag and cached mode only.
  void InicLog();
  // "<b>code:</b>  message": a numeric code without decimals or separators (007 gives 7),
  // another as its text. Errors of the database reach the caller prefixed "Error GrabarLog: ".
  void GrabarLog(const ole::Variant& pVaCodigo, const rtl::String& pStMenErro);
  // The cleaned message alone, never shortened; errors as GrabarLog.
  void GrabarLogQ2(const rtl::String& pStMenErro);
  // One line to gTxArcErro: the message and a blank. Raises EInOutError when it is not open.
  void GrabarTitulo(const rtl::String& pStMenErro);
  // pDtHorFina = now; nothing is closed or written.
  void CerrarLog(rtl::TDateTime pDtHorInic, rtl::TDateTime& pDtHorFina) const;
  // Appends the TEX_EROR of each row of the XML data packet to the client-side list (cut to
  // 1024 characters). A malformed packet, or one without TEX_EROR, raises EDatabaseError before
  // any of its rows; rows copied by earlier calls stay.
  void CopiarErrores(const rtl::String& pStErrores);

  // ---- Cached and client-side error log (log_cache.cpp, client_error_list.cpp) ------------
  // InicLog, then cached mode: each GrabarLog / GrabarLogQ2 entry becomes its own pending
  // GN_DLOGE row, written every 50 entries and by AplicarLogCache. On "ORA" the entry number is
  // written as 0; elsewhere the database numbers it.
  void InicLogCache(const rtl::String& pStNomProg, rtl::SmallInt pSmCodigoEmpresa, rtl::Integer pInSessionID,
                    framework::SDatabase* pDataBase, const rtl::String& pStCodUsua, rtl::TDateTime pDtFecProc,
                    const rtl::String& pStSqlQbe, rtl::Integer pInThreadID);
  // Writes the pending entries in one transaction: all of them, after which the cache is empty,
  // or, when any row fails, none, and they all stay pending for the next application. Nothing
  // to write needs no connection. Errors of the connection itself are raised, unprefixed.
  void AplicarLogCache();
  // Client-side list only: "<b>code:</b>  " and the cleaned message without surrounding blanks,
  // cut to 1024 characters. Raises the data layer's error when the list was never created.
  void GrabarLogCli(const ole::Variant& pVaCodigo, const rtl::String& pStMenErro);
  // The cleaned message without surrounding blanks, cut to 1024 characters.
  void GrabarLogQ2Cli(const rtl::String& pStMenErro);

 private:
  // ---- Error log internals (log_entry.cpp, error_log.cpp, log_cache.cpp, client_error_list.cpp)
  static constexpr std::size_t kLongitudPrimeraEntrada = 1024;

  // The message without the database drivers' tags ("[Microsoft]", "dbo." ...), compared
  // without regard to letter case; nothing else changes.
  rtl::String LimpiarMensaje(const rtl::String& pStMensaje) const;
  rtl::String CodigoComoTexto(const ole::Variant& pVaCodigo) const;
  static rtl::String EntradaConCodigo(const rtl::String& pStCodigo, const rtl::String& pStMensaje);
  static rtl::String PrimerosCaracteres(const rtl::String& pStTexto);
  void PrepararListaErrores();
  void AgregarALista(const rtl::String& pStEntrada);
  // Appends to the identity's row, or inserts one holding pStPrimeraEntrada.
  void GrabarEnTabla(const rtl::String& pStEntrada, const rtl::String& pStPrimeraEntrada);
  void AgregarACache(const rtl::String& pStEntrada);
  // Before the cache moves to pDataBase: writes its pending entries where they were collected;
  // raises EDatabaseError, the cache left as it was, when some cannot be written.
  void EscribirCacheAntesDeCambiar(framework::SDatabase* pDataBase);
  // The module's direct queries, in declared order.
  std::array<dac::TADQuery*, 7> ConsultasDirectas() const;
  // The running program's file name without any ".exe": the program code when none is given.
  static rtl::String ProgramaEjecutable();

 public:
  // ---- Calendar arithmetic (calendar.cpp) -------------------------------------------------
  // Two calendars: the actual one and the commercial one of twelve 30-day months. Dates are
  // split and built with the platform's Gregorian routines; the commercial rules and
  // EncodeDateC follow EsBisiesto. Conversion errors of the platform reach the caller.

  // True exactly when Year is divisible by 4 (1900 and 2100 included).
  bool EsBisiesto(rtl::Word Year) const;
  // Commercial end day: the last day of February and any 31st become 30.
  void ValidarLimFecCalCom(rtl::Word& pWoYear, rtl::Word& pWoMonth, rtl::Word& pWoDay) const;
  // Commercial start day: any 31st becomes 30; February days never change.
  void ValidarLimFecCalComInic(rtl::Word& pWoYear, rtl::Word& pWoMonth, rtl::Word& pWoDay) const;
  // Date from components that may lie outside their ranges: months outside 1..12 move the
  // year, a day past the month's end is clamped to it. No time of day.
  rtl::TDateTime EncodeDateC(rtl::SmallInt pSmAno, rtl::SmallInt pSmMes, rtl::SmallInt pSmDia) const;
  // Adds years ("A"/"Y"), months ("M"), weeks ("S") or days ("D") to the date, plus one day
  // first when pBoAjusteUnDia. Years and months clamp to the month's end and drop the time of
  // day. Any other unit raises "Unidad de Tiempo inválida para la función SumaAFecha".
  rtl::TDateTime SumaAFecha(rtl::SmallInt pSmCantidad, rtl::Char pChUnidad, rtl::TDateTime pTDFecha,
                            bool pBoAjusteUnDia) const;
  // SumaAFecha, except that days in the commercial calendar (pChTipoCalen "C") skip the 31sts.
  rtl::TDateTime SumaAFechaComerc(rtl::SmallInt pSmCantidad, rtl::Char pChUnidad, rtl::TDateTime pTDFecha,
                                  bool pBoAjusteUnDia, rtl::Char pChTipoCalen) const;
  // Days of the period, both ends counted: "A" actual, "C" commercial (first character,
  // case-sensitive); any other selector gives 0.
  rtl::SmallInt DiasEntre(rtl::TDateTime pDTFechaIni, rtl::TDateTime pDTFechaFin,
                          const rtl::String& pStTipoDeCalentario) const;
  // As DiasEntre, with a signed actual count and commercial start days kept in February.
  rtl::SmallInt DiasEntreConsol(rtl::TDateTime pDTFechaIni, rtl::TDateTime pDTFechaFin,
                                const rtl::String& pStTipoDeCalentario) const;
  rtl::Word Year(rtl::TDateTime pTDFecha) const;
  rtl::Word Month(rtl::TDateTime pTDFecha) const;
  rtl::Word Day(rtl::TDateTime pTDFecha) const;
  // Month and year boundaries of the date's month or year, with no time of day.
  rtl::TDateTime EneroPrimero(rtl::TDateTime pDTFecha) const;
  rtl::TDateTime DiciembreUltimo(rtl::TDateTime pDTFecha) const;
  rtl::TDateTime PrimerDiaDelMes(rtl::TDateTime pDTFecha) const;
  rtl::TDateTime UltimoDiaDelMes(rtl::TDateTime pDTFecha) const;
  // True when the platform's variant conversion turns the value into a date-time; only the
  // variant conversion error means false, any other failure reaches the caller.
  bool EsFecha(const ole::Variant& pVrFecha) const;
  // The date in the platform's date-time pattern, the pattern taken in lower case.
  rtl::String FormatearFecha(rtl::TDateTime pTDFecha, const rtl::String& pStFormato) const;
  // Spanish month name in upper case: full for pChTipo "C", three letters otherwise; empty
  // for a month outside 1..12.
  rtl::String NombreMes(rtl::SmallInt pSmMes, rtl::Char pChTipo) const;

  // ---- Stopwatches and elapsed time (stopwatch.cpp) ---------------------------------------
  // Stopwatches 1 to 5 share the module-wide table gDtCronometros. Any other number raises an
  // error naming the valid range and touches no slot.

  // "I" starts the stopwatch and returns the start instant; "R" returns the time since its
  // last start (since 30/12/1899 when never started). Any other action raises
  // "Accion inválida para la función Cronometro" and changes no slot.
  rtl::TDateTime Cronometro(rtl::Byte pByCronometro, rtl::Char pChAccion);
  void IniciarCronometro(rtl::Byte pByCronometro);
  rtl::TDateTime GetTiempoCronometro(rtl::Byte pByCronometro);
  // Time of day of pTDTiempo (date dropped) plus the amount of hours ("H"), minutes ("M"),
  // seconds ("S") or milliseconds ("L"); any other unit adds nothing. A result outside the day
  // raises the platform's time-encoding error.
  rtl::TDateTime SumaATiempo(rtl::SmallInt pSmCantidad, rtl::Char pChUnidad, rtl::TDateTime pTDTiempo) const;
  // "<d>D:<h>H:<m>M:<s>S." for the span between the two instants: rounded to the nearest
  // millisecond, then each part truncated toward zero and negative when the end comes first.
  // Never fails.
  rtl::String TimeEllapsed(rtl::TDateTime pDtHorInic, rtl::TDateTime pDtHorFina) const;

  // ---- Numeric rounding and formatting (numbers.cpp) --------------------------------------
  // Widths are part of the results: powers of ten are single precision, some quotients are
  // narrowed to double. Floating-point errors (a zero unit, a power out of single range)
  // reach the caller as the platform's math errors.

  // Multiple of 10^pSmPotenciaDiez, halves up; negative numbers are cut toward zero.
  rtl::Extended RedondearFloat(rtl::Extended pExNumero, rtl::SmallInt pSmPotenciaDiez) const;
  // Multiple of the unit in the given direction; an exact multiple or a negative quotient with
  // a fraction returns unrounded.
  rtl::Extended RedondearValor(rtl::Extended pNumeroARedondear, rtl::Integer pNumeroDeRedondeo,
                               TTipoRedondeo pTipoRedondeo) const;
  // Two decimals, the third decimal rounded first (1.2349 gives 1.24).
  rtl::Extended RedondearVenez(rtl::Extended pExNumero) const;
  // The number rounded to what the pattern shows; raises the platform's conversion error when
  // the formatted text does not read back as a number.
  rtl::Extended FormatearFloat(const rtl::String& pStFormato, rtl::Extended pExNumero) const;
  // Value formatted with the pattern when it is a number, otherwise Default. Never raises for
  // the value.
  rtl::String FormatFloatDef(const rtl::String& Format, const ole::Variant& Value,
                             rtl::Extended Default) const;
  // Shortest text of the number with a point as decimal separator, whatever the locale.
  rtl::String FStFormatearFlotante(rtl::Extended PExValFlot) const;
  // Integral digits, the separator and exactly pSmDecimales fraction digits (a zero fraction is
  // the single digit "0"); a fraction that rounds to a whole unit carries into the integral
  // digits, and a negative number has one leading minus sign.
  rtl::String FormatearNumero(rtl::Extended pExNumero, const rtl::String& pStSeparador,
                              rtl::SmallInt pSmDecimales) const;
  // True when the value converts to a 64-bit float; never raises.
  bool EsNumero(const ole::Variant& pVrNumero) const;
  // The intersection of two ranges, compared as variants; (Null, Null) when they do not meet.
  TArrayVar IntersecRangNum(const ole::Variant& pVrRango1Izq, const ole::Variant& pVrRango1Der,
                            const ole::Variant& pVrRango2Izq, const ole::Variant& pVrRango2Der) const;

  // ---- Text utilities (text.cpp) ----------------------------------------------------------
  // Lengths count UTF-16 code units, with no limit on the text's length.

  // The text brought to pSmLongitud characters: too long, cut keeping the first ("D") or the
  // last ("I") characters; too short, filled with pChRelleno before ("D") or after ("I") it.
  // A side letter other than "D" or "I" where it is needed gives the empty string, and so
  // does a negative length.
  rtl::String CorregirLongitud(rtl::SmallInt pSmLongitud, const rtl::String& pStCadena,
                               rtl::Char pChTruncamiento, rtl::Char pChRelleno,
                               rtl::Char pChJustificacion) const;
  // The pieces between spaces that hold something besides blanks and control characters,
  // each kept untrimmed.
  TArrayPalabras SepararPalabras(const rtl::String& pStFrase) const;

  // ---- Output file names (flags.cpp) ------------------------------------------------------
  // Names go through the platform's path mapping, so the suite's Windows names work.

  // The first free "<folder><name>_<nnn><ext>" for the counter 1, 2, ... (at least three
  // digits): free means missing, or with pBoUseExist also existing but not in use. The bare
  // name is never returned. Raises an error naming the file when 1 to 32767 are all taken.
  rtl::String GenerarSecuenciaArchivo(const rtl::String& pStFileName, bool pBoUseExist) const;
  // pStArchivoError = pStFileName, a random number 0..99 written "00#", ".", pStFileExt: a
  // missing file, or an existing one nobody holds. Raises an error naming the prefix after
  // 1000 draws without such a name.
  void GenerarSecuenciaArchivo(const rtl::String& pStFileName, const rtl::String& pStFileExt,
                               rtl::String& pStArchivoError) const;
  // True when the file exists and cannot be opened for reading and writing exclusively (held
  // open elsewhere, read-only, not writable for this user); false for a missing file.
  bool ArchivoenUso(const rtl::String& pStFileName) const;

  // ---- Flag log (flags.cpp) ---------------------------------------------------------------
  // Order: InicLog, InicBanderas, GenerarBandera any number of times, CerrarBanderas. Each flag
  // is one line of the flag file and one GN_DLOGF row written through DBGnLibre.

  // Creates the file's folder, points every SQuery of the module at pDataBase, makes the flag
  // query on DBGnLibre, takes the program (the executable's name without ".exe") and the user
  // only where none is set yet, the process date always, and the numbering request gDataIB for
  // the current company. Then opens the flag file for appending (UTF-8, created when missing)
  // and sets gBoBanderasAbierto; a file that cannot be opened raises EInOutError.
  void InicBanderas(const rtl::String& pStArchivoBanderas, framework::SDatabase* pDataBase,
                    const rtl::String& pStCodUsua, rtl::TDateTime pDtFecProc);
  // Writes the message as one line (EInOutError, and no row, when the file is not open or the
  // write fails), then inserts its GN_DLOGF row numbered by GenerarRMT. Database errors reach
  // the caller; a number already taken then stays unused.
  void GenerarBandera(const rtl::String& pStMenBand);
  // Closes the flag file when open (EInOutError when that fails, before anything is reset),
  // then clears gBoBanderasAbierto and releases the flag query. The times are not used.
  void CerrarBanderas(rtl::TDateTime pDtHorInic, rtl::TDateTime pDtHorFina);

  // ---- Record-number sequence (sequence.cpp) ----------------------------------------------
  // The next number of the column pDataIn[2] of the table pDataIn[1] for the company pDataIn[0]:
  // one more than the larger of the GN_CORMT counter and the column's maximum for the company,
  // stored in GN_CORMT before it returns. One atomic step on DBGnLibre, so concurrent callers
  // never get the same number. Table and column must be plain identifiers (letters, digits,
  // "_"): otherwise an error before any SQL runs, as is the variant error of a short or
  // unconvertible request. A failing call leaves GN_CORMT unchanged.
  rtl::Integer GenerarRMT(const ole::Variant& pDataIn);

  // ---- Query helpers (query_helpers.cpp) --------------------------------------------------
  // ReConsultar runs the data set again when forced, when it is closed, or unless the values
  // match (some values, each neither Empty nor Null and equal to the parameter at its place).
  // Values are assigned by position by the parameter's declared type (Empty and Null skipped);
  // an input parameter still null then raises "No se ha asignado el parámetro %d de la
  // consulta %s" (position from 1, the data set's name). Every failure leaves the data set
  // closed. An open data set with records ends on its first record.
  void ReConsultar(framework::SClientDataSet& pDataSet, const std::vector<ole::Variant>& pVrValores);
  void ReConsultar(framework::SQuery& pDataSet, const std::vector<ole::Variant>& pVrValores);
  void ReConsultar(framework::SClientDataSet& pDataSet, const std::vector<ole::Variant>& pVrValores,
                   bool pBoForzar);
  void ReConsultar(framework::SQuery& pDataSet, const std::vector<ole::Variant>& pVrValores, bool pBoForzar);
  // The command text from its first "WHERE" (any case) to its end, or to just before the blank
  // ahead of the first "GROUP BY" or "ORDER BY"; empty without "WHERE". Plain text search.
  rtl::String SentenciaWhere(const framework::SClientDataSet& pQry) const;
  // Closes the query, cuts its text before the first "ORDER BY" (into one line), adds the line
  // " ORDER BY <pStFiltro>" unless pStFiltro is blank, and opens it again.
  void VerOrden(framework::SQuery& pQuery, const rtl::String& pStFiltro);
  // Position from 0 of the first column showing NomCampo (same letter case); past the last
  // column the column list's index error.
  rtl::Integer NumeroColumna(const vcl::TDBGrid& Grilla, const rtl::String& NomCampo) const;
  // When the name of pDataset's owner holds "_": the component of pDataset's name inside the
  // application's component of that owner's name (nullptr when it has none; EInvalidCast when it
  // is no data set; an error naming the owner when the application has no such component).
  // Otherwise, and for a data set without owner, pDataset itself.
  data::TDataSet* BuscarDataset(data::TDataSet* pDataset) const;

  // ---- Log clean-up and error report (log_cleanup.cpp, error_report.cpp) ------------------
  // The clean-up deletes through the application server's EjecutarSQL; a result of 1 fails
  // with the operation's prefix and the server's error text, any other result is success. A
  // failure of the call itself reaches the caller unchanged.

  // Deletes the error log of the company, session, user and program: first the detail rows
  // (GN_DLOGE), then the header rows (GN_LOGPR); user and program go trimmed and in upper case.
  // A failing detail stops before the header.
  void LimpiarLogErrores(datasnap::TDCOMConnection* pDcomCnction, rtl::SmallInt pSmCodEmpr,
                         rtl::Integer pInSessionID, const rtl::String& pStCodUsua,
                         const rtl::String& pStCodProg);
  // Deletes the process registry rows (GN_RGPRO) of the same identity; user and program go as
  // given, the statement compares them in upper case.
  void LimpiarRegistroProc(datasnap::TDCOMConnection* pDcomCnction, rtl::SmallInt pSmCodEmpr,
                           rtl::Integer pInSessionID, const rtl::String& pStCodUsua,
                           const rtl::String& pStCodProg);
  // Prints the client-side list, then the log rows of gSmCodigoEmpresa and the session read
  // through pQryGnEmpre's connection, under the company header of pQryGnEmpre's current row,
  // and shows the report in the preview. The client-side list is printed as it is, neither
  // filled nor emptied. Errors of the data layer and of the report reach the caller, and no
  // preview is shown. pBoCliente changes nothing: both lists always print.
  void GenerarRptError(rtl::Integer pInSessionID, framework::SClientDataSet* pQryGnEmpre, bool pBoCliente);
  // Value event of RptErrores: gStCodUsua, gStNomProg (the log's program), gStTituloReporte
  // ("Reporte Errores" when no title is set) and gStRptDefinicion; other names keep Value.
  void RptErroresGetValue(const rtl::String& VarName, ole::Variant& Value);

  // ---- Geographic lookups (geography.cpp) -------------------------------------------------
  // The name that stands for a code no row has.
  static constexpr const rtl::Char* kNoExiste = u"NO EXISTE";

  // The names of a place from the rows of QryPais, QryDpto, QryMpio and QryLoca, which the first
  // call loads through DComConnection's provider "DtsPTemporal" and later calls reuse, whatever
  // their connection. Each name is "NO EXISTE" when no row has the codes; NomLoca is empty for a
  // Null or 0 locality. An error opening a lookup reaches the caller; those opened stay open.
  void LocalQuerys(datasnap::TDCOMConnection* DComConnection, const ole::Variant& Pais,
                   const ole::Variant& Dpto, const ole::Variant& Mpio, const ole::Variant& Loca,
                   rtl::String& NomPais, rtl::String& NomDpto, rtl::String& NomMpio, rtl::String& NomLoca);
  // Asks the server's DiviPol for the names of the codes (a Null code sent as 0) and writes
  // element i of the answer, as text, into DataSet's field Campos[i]. A result other than 0
  // raises the server's error text and writes nothing; a missing field or a short answer raises
  // the platform's error, the fields written before it keeping their values. Requires: DataSet
  // accepts field writes (editing or inserting).
  void DiviPol(datasnap::TDCOMConnection* DComConnection, data::TDataSet& DataSet,
               const std::vector<ole::Variant>& Codigos, const std::vector<rtl::String>& Campos);

 private:
  // Made with the module, after the components above: the report's data sets and value event,
  // and the parameters and fields of QryGnDloge (error_report.cpp).
  void PrepararRptErrores();
  // The lookups' statements, filters and fields, made with the module (geography.cpp).
  bool PrepararConsultasGeograficas();
  const bool FBoConsultasGeograficas = PrepararConsultasGeograficas();
  // One EjecutarSQL; a result of 1 raises pStPrefijo and the server's error text.
  static void EjecutarBorrado(datasnap::TDCOMConnection* pDcomCnction, const rtl::String& pStSentencia,
                              rtl::SmallInt pSmCodEmpr, rtl::Integer pInNumero, const rtl::String& pStCodUsua,
                              const rtl::String& pStCodProg, const rtl::String& pStPrefijo);
};
