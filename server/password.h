#pragma once
// User passwords as libsodium's argon2id hash strings (crypto_pwhash_str): the only form a
// password is ever stored in.
#include <string>
#include <string_view>

namespace server {

// A new argon2id hash string of `password` (UTF-8), with a random salt. Raises
// rtl::EOutOfResources when libsodium cannot hash (out of memory).
std::string HashPassword(std::string_view password);

// True when `password` matches `hash`; false for a wrong password and for a hash string that
// is not one libsodium reads. Takes about as long as hashing.
bool VerifyPassword(std::string_view password, std::string_view hash);

// At most `checks` (from 1) hashes or verifications run at once in the process; more wait their
// turn, without using the processor. Each takes 64 MiB while it runs. Four unless set.
void LimitConcurrentPasswordChecks(int checks);

// Spends the time of one verification, for a user that does not exist, so that the answer's
// delay does not tell which users do.
void VerifyAgainstNothing(std::string_view password);

}  // namespace server
