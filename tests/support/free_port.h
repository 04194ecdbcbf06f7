#pragma once
// A loopback TCP port that nothing listened on when asked, for servers a test starts or for a
// connection that must be refused.
namespace test_support {

// Raises std::runtime_error when the system gives none.
int FreeLoopbackPort();

}  // namespace test_support
