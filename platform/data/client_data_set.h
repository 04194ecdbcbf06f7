#pragma once
// The in-memory client data set: rows made here (CreateDataSet), loaded from an XML data
// packet (file, stream or text), or fetched from a provider by a subclass; its change log can
// be saved with it and applied through a provider.
#include <iosfwd>
#include <optional>
#include <string>

#include "platform/api.h"
#include "platform/data/data_set.h"
#include "platform/data/params.h"

namespace data {

class PLATFORM_API TClientDataSet : public TDataSet {
 public:
  explicit TClientDataSet(rtl::TComponent* AOwner = nullptr);
  const char* ClassName() const noexcept override { return "TClientDataSet"; }
  ~TClientDataSet() override;

  // Opens an empty data set with the structure of FieldDefs, or of the persistent fields when
  // there are no definitions. Raises EDatabaseError when both are empty, or when open.
  void CreateDataSet();
  // Removes every row and the change log; stays open with its structure. Requires: open.
  void EmptyDataSet();

  // Loading replaces structure and rows (with the packet's change log). A closed data set
  // opens; an open one keeps its state. A packet that is malformed, or that lacks a column a
  // persistent field needs, raises EDatabaseError and leaves the data set as it was.
  void LoadFromStream(std::istream& in);
  // A file that cannot be read raises EInOutError.
  void LoadFromFile(rtl::StringView fileName);
  // Writes the rows and the change log (a pending edit is posted first). Requires: open.
  void SaveToStream(std::ostream& out);
  void SaveToFile(rtl::StringView fileName);
  // The packet as text; empty when the data set is closed.
  rtl::String XMLData();
  void SetXMLData(rtl::StringView xml);

  // Sends the change log to the provider and returns the number of rows that failed (at
  // most maxErrors + 1; -1 means no limit). With no changes it returns 0 at once; with
  // changes and no provider it raises EDatabaseError "Missing data provider or data packet".
  int ApplyUpdates(int maxErrors);

  const rtl::String& ProviderName() const noexcept { return providerName_; }
  void SetProviderName(rtl::String name) { providerName_ = std::move(name); }
  const rtl::String& CommandText() const noexcept { return commandText_; }
  void SetCommandText(rtl::String text) { commandText_ = std::move(text); }
  // Parameters sent to the provider with the command text.
  TParams& Params() noexcept { return params_; }
  const TParams& Params() const noexcept { return params_; }

 protected:
  DataPacket InternalOpen() override;
  void InternalBeforePost(std::vector<ole::Variant>& values, bool inserting) override;
  // The provider's data for Open when nothing was loaded; a subclass with a provider
  // overrides it. The default raises "Missing data provider or data packet".
  virtual DataPacket FetchData();
  // Applies PendingChanges() through the provider and returns the error count; the default
  // raises "Missing data provider or data packet".
  virtual int DoApplyUpdates(int maxErrors);

 private:
  void Load(DataPacket packet);
  void ResetAutoInc(const DataPacket& packet);

  rtl::String providerName_;
  rtl::String commandText_;
  TParams params_;
  // Data handed to the next InternalOpen.
  std::optional<DataPacket> pending_;
  bool creating_ = false;
  // Last value given to each auto-increment column (by column; 0 for other columns).
  std::vector<rtl::Int64> autoIncLast_;
};

}  // namespace data
