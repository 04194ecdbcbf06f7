#pragma once
// Inside the connection only: the server object as a connection hands it out, bound to the
// thread that opened the connection and to that thread's apartment.
#include <memory>
#include <thread>

#include "platform/datasnap/app_server.h"

namespace datasnap {

class ThreadBoundServer final : public IAppServer {
 public:
  // The calling thread becomes the owner.
  explicit ThreadBoundServer(std::unique_ptr<IAppServer> server);

  // Raise EOleException "La conexión pertenece a otro hilo" on any other thread, and
  // "CoInitialize has not been called" when the owner has uninitialised its apartment.
  ole::Variant Invoke(const rtl::String& method, std::span<ole::Variant> args) override;
  data::DataPacket GetRecords(const rtl::String& provider, const rtl::String& commandText,
                              const data::TParams& params) override;

  // The thread rule alone (other thread), for the connection's own operations.
  void CheckThread() const;
  // Both rules.
  void CheckUsable() const;

 private:
  std::unique_ptr<IAppServer> server_;
  std::thread::id owner_;
};

}  // namespace datasnap
