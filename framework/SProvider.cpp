/*
 * Turns one data set into a data packet: the request is checked, the data set closed, SQL and
 * parameters applied, and the reopened data set copied, fields first and then rows. It is left
 * open on its first record. SQL and parameter values from one request stay on the query until a
 * later one replaces them.
 */
#include "framework/SProvider.h"

#include "platform/dac/ad_query.h"
#include "platform/data/field.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

namespace framework {

SProvider::SProvider() = default;
SProvider::~SProvider() = default;

void SProvider::Error(const rtl::String& message) const {
  throw rtl::EDatabaseError(name_.empty() ? message : name_ + u": " + message);
}

data::DataPacket SProvider::GetRecords(rtl::StringView commandText, const data::TParams& params) {
  if (!dataSet_) Error(u"Missing data provider or data packet");
  auto* query = dynamic_cast<dac::TADQuery*>(dataSet_);
  const bool hasCommandText = !rtl::Trim(commandText).empty();
  if (hasCommandText && !allowCommandText_) Error(u"The provider does not take command text");
  if (hasCommandText && !query) Error(u"The provider's data set does not take command text");
  if (params.Count() > 0 && !query) Error(u"The provider's data set takes no parameters");

  // The refusals above come first, so a refused request leaves the data set as it was.
  dataSet_->Close();
  if (query) {
    if (hasCommandText) query->SQL().SetText(commandText);
    for (int i = 0; i < params.Count(); ++i) {
      const data::TParam& given = params[i];
      data::TParam& target = query->ParamByName(given.Name());
      // An untyped parameter must not overwrite the type the query's own parameter already has.
      if (given.DataType() != data::ftUnknown) target.SetDataType(given.DataType());
      target.SetValue(given.Value());
    }
  }
  dataSet_->Open();

  data::DataPacket packet;
  for (const data::TField* field : dataSet_->Fields()) {
    data::TFieldDef& def =
        packet.fieldDefs.Add(field->FieldName(), field->DataType(), field->Size(), field->Required());
    def.SetReadOnly(field->ReadOnly());
  }
  // Keeps bound controls from following the cursor through the whole loop; the normal and the
  // throwing exit both enable them again.
  dataSet_->DisableControls();
  try {
    for (dataSet_->First(); !dataSet_->Eof(); dataSet_->Next()) {
      data::RecordBuffer row;
      // Values follow the order of the field definitions, so value i belongs to definition i.
      for (const data::TField* field : dataSet_->Fields()) row.values.push_back(field->Value());
      packet.rows.push_back(std::move(row));
    }
  } catch (...) {
    dataSet_->EnableControls();
    throw;
  }
  dataSet_->EnableControls();
  dataSet_->First();
  return packet;
}

}  // namespace framework
