/*
 * Gives the interface's virtual destructor its one out-of-line definition.
 */
#include "platform/datasnap/app_server.h"

namespace datasnap {

IAppServer::~IAppServer() = default;

}  // namespace datasnap
