/*
 * Guards a server object by checking the calling thread, and then the apartment, before a call is
 * passed on unchanged; the owner is fixed at construction.
 */
#include "platform/datasnap/thread_bound_server.h"

#include "platform/datasnap/apartment.h"
#include "platform/rtl/exceptions.h"

namespace datasnap {

ThreadBoundServer::ThreadBoundServer(std::unique_ptr<IAppServer> server)
    : server_(std::move(server)), owner_(std::this_thread::get_id()) {}

void ThreadBoundServer::CheckThread() const {
  if (std::this_thread::get_id() != owner_) throw rtl::EOleException(u"La conexión pertenece a otro hilo");
}

// The thread check goes first, so a call from another thread gets the ownership error whatever
// CheckCoInitialized would report.
void ThreadBoundServer::CheckUsable() const {
  CheckThread();
  CheckCoInitialized();
}

ole::Variant ThreadBoundServer::Invoke(const rtl::String& method, std::span<ole::Variant> args) {
  CheckUsable();
  return server_->Invoke(method, args);
}

data::DataPacket ThreadBoundServer::GetRecords(const rtl::String& provider, const rtl::String& commandText,
                                               const data::TParams& params) {
  CheckUsable();
  return server_->GetRecords(provider, commandText, params);
}

}  // namespace datasnap
