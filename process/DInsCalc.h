#pragma once
// TDtmInsCalc: the process data module. It holds the four queries the process form runs against
// the application server (employees to process, area objectives, goals, evaluation periods) and
// the export filters of the error report.
#include <memory>

#include "framework/SClientDataSet.h"
#include "platform/report/pdf_export.h"
#include "platform/report/simple_text_export.h"
#include "platform/vcl/data_module.h"

class TDtmInsCalc : public vcl::TDataModule {
 public:
  // The components with their statements, parameters and fields; nothing is opened. The
  // queries get their connection (the process form's DCOMCnction) when the form is created.
  explicit TDtmInsCalc(rtl::TComponent* AOwner);
  ~TDtmInsCalc() override;
  const char* ClassName() const noexcept override { return "TDtmInsCalc"; }

  // ---- Components, in declared order ------------------------------------------------------
  // The employees to process (provider "DtsPQbe"): P_COD_EMPR, P_FEC_INIC, P_FEC_FINA.
  const std::unique_ptr<framework::SClientDataSet> QryQbe;
  const std::unique_ptr<report::TPDFExport> frxPDFExport;
  const std::unique_ptr<report::TSimpleTextExport> frxSimpleTextExport;
  // The company's area objectives (provider "DtsPBpObari"): P_COD_EMPR.
  const std::unique_ptr<framework::SClientDataSet> QryBpObari;
  // The goal of an objective for a year (provider "DtsPEdDfome").
  const std::unique_ptr<framework::SClientDataSet> QryEdDfome;
  // The evaluation periods of a goal and year (provider "DtsPEdEvalu").
  const std::unique_ptr<framework::SClientDataSet> QryEdEvalu;

  // After-open handler of QryQbe: the process form's count label shows its number of records.
  void QryQbeAfterOpen(data::TDataSet* DataSet);
};

// The module's process data module, owned by the application; null outside a load.
extern TDtmInsCalc* DtmInsCalc;
