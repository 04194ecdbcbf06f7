#pragma once
// Activation of application-server objects by ProgID and class GUID, as COM activates them: on
// a named computer through the HTTP proxy, on this computer through an in-process server.
#include <functional>
#include <memory>
#include <string>

#include "platform/api.h"
#include "platform/datasnap/app_server.h"
#include "platform/rtl/types.h"

namespace datasnap {

using ServerFactory = std::function<std::unique_ptr<IAppServer>()>;

class PLATFORM_API ClassRegistry {
 public:
  // Serves the class in this process: later activations of progId/classId (compared without
  // regard to letter case) call the factory. Registering the pair again replaces its factory.
  // Thread-safe.
  static void Register(rtl::StringView progId, rtl::StringView classId, ServerFactory factory);
  // Returns false when the pair was not registered.
  static bool Unregister(rtl::StringView progId, rtl::StringView classId);

  // A new server object: with a computer name, an HttpAppServer on that computer; without
  // one, CreateInProcessObject.
  static std::unique_ptr<IAppServer> CreateObject(rtl::StringView computerName, rtl::StringView progId,
                                                  rtl::StringView classId);

  // A registered factory whose ProgID and class GUID match the ones given (an empty one is not
  // compared; at least one must be given); else the server library named after the ProgID's
  // first part, lib<first part>.so ("ZInsCalcBD.ZInsCalc" -> libZInsCalcBD.so), from
  // ServerLibraryFolder(), loaded once and asked through its ZCreateServerObject (see
  // app_server.h). A class nobody serves raises EOleException "Clase no registrada: <progid>"
  // (the GUID when no ProgID is given); a library that fails to load or to make the object
  // raises EOleException saying so.
  static std::unique_ptr<IAppServer> CreateInProcessObject(rtl::StringView progId, rtl::StringView classId);

  // The setting INSIGNIAS_SERVER_PATH, or else the folder of libplatform.so.
  static std::string ServerLibraryFolder();
};

}  // namespace datasnap
