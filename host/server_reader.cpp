#include "host/server_reader.h"

#include "framework/SessionConnection.h"
#include "framework/Ugnproce.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/utf.h"

namespace host {

ServerReader::ServerReader() : connection_(rtl::CreateUnowned<framework::SDCOMConnection>()) {
  framework::PrepareSessionConnection(*connection_);
  connection_->Open();
  framework::LogInSession(*connection_, framework::SessionLoginRecord());
}

ServerReader::~ServerReader() {
  try {
    connection_->Close();
  } catch (...) {
    // The server ends a connection left open on its own.
  }
}

data::DataPacket ServerReader::Read(rtl::StringView provider, rtl::StringView statement,
                                    const data::TParams& params) {
  return connection_->AppServer().GetRecords(rtl::String(provider), rtl::String(statement), params);
}

rtl::TDateTime ServerReader::ServerTime() { return connection_->Invoke(u"BuscarFechaServidor").AsDateTime(); }

ole::Variant ServerReader::Call(rtl::StringView method, std::initializer_list<ole::Variant*> args) {
  return connection_->Invoke(method, args);
}

std::string ServerReader::user() const { return rtl::ToUtf8(framework::gStCodiUsua); }

int ServerReader::company() const { return rtl::StrToInt(framework::gStCodiEmpr); }

}  // namespace host
