/*
 * Runs the call on a vector of copies and moves them back by position only after the server
 * returns, which is what keeps the caller's variables intact when an exception is raised.
 */
#include "platform/datasnap/late_bound_call.h"

#include <vector>

#include "platform/rtl/exceptions.h"

namespace datasnap {

ole::Variant Invoke(IAppServer& server, rtl::StringView method, std::initializer_list<ole::Variant*> args) {
  std::vector<ole::Variant> values;
  values.reserve(args.size());
  for (ole::Variant* arg : args) {
    if (arg == nullptr)
      throw rtl::EArgumentException(u"Argumento nulo en la llamada a " + rtl::String(method));
    values.push_back(*arg);
  }
  ole::Variant result = server.Invoke(rtl::String(method), values);
  std::size_t i = 0;
  for (ole::Variant* arg : args) *arg = std::move(values[i++]);
  return result;
}

}  // namespace datasnap
