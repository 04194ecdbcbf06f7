#pragma once
// Connection tokens: 256 random bits, given to the client once and kept in the database only
// as their hash, so a copy of the sessions table lets no one take over a connection.
#include <string>
#include <string_view>

namespace server {

// 64 hexadecimal digits from libsodium's randombytes.
std::string NewConnectionToken();

// The key a token is stored under (BLAKE2b-256 of it, 64 hexadecimal digits).
std::string TokenKey(std::string_view token);

// Makes sure libsodium is initialised; safe to call from any thread, any number of times.
void InitSodium();

}  // namespace server
