#pragma once
// A transaction the schema code begins only when the caller has none, and rolls back unless it
// was committed; inside the caller's transaction it does nothing, and the caller decides.
#include "platform/dac/connection.h"

namespace schema {

class OwnTransaction {
 public:
  explicit OwnTransaction(dac::Connection& connection) : connection_(connection) {
    if (!connection_.in_transaction()) {
      connection_.begin();
      owned_ = true;
    }
  }
  ~OwnTransaction() {
    if (owned_) connection_.rollback();
  }
  OwnTransaction(const OwnTransaction&) = delete;
  OwnTransaction& operator=(const OwnTransaction&) = delete;

  void Commit() {
    if (!owned_) return;
    owned_ = false;
    connection_.commit();
  }

 private:
  dac::Connection& connection_;
  bool owned_ = false;
};

}  // namespace schema
