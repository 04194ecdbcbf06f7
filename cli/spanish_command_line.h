#pragma once
// CLI11 in Spanish for the programs' command lines: the help's headings and labels, the help
// and version options, validators whose messages name the option and its valid values, and the
// message and exit status of a command line that was refused (always 2).
#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// Spanish help for `app` and the subcommands made after this call (they inherit it): headings,
// labels, -h/--help and, when `version` is not empty, --version printing "<program> <version>".
void MakeSpanish(CLI::App& app, const std::string& version);
// Puts a subcommand's help option under the Spanish heading (CLI11 makes it before the heading
// it inherits applies).
void MakeSpanishSubcommand(CLI::App& command);

// A whole number from `min` to `max`: "--period espera un número entero desde 1, no '0'".
CLI::Validator WholeNumber(const std::string& option, std::int64_t min, std::int64_t max = INT32_MAX);
// One of `values`, exactly: "--protocol espera LOCAL o DCOM, no 'XYZ'".
CLI::Validator OneOf(const std::string& option, const std::vector<std::string>& values);
// An existing file: "--tls-cert: no existe el archivo x".
CLI::Validator ExistingFile(const std::string& option);
// A fixed refusal, for an option that must never be given.
CLI::Validator Refused(const std::string& message);

struct Outcome {
  int status = 2;    // 0 for --help and --version
  std::string text;  // what to print (help or version on stdout, a refusal on stderr)
};

// What the program says about `error`, thrown while `app` parsed: the help or the version, or a
// Spanish sentence saying what was wrong, with where to see the options. `arguments_reversed`:
// the arguments were handed to CLI11 last to first (as its vector form takes them).
Outcome Explain(const CLI::App& app, const CLI::ParseError& error, const std::string& program,
                bool arguments_reversed = false);

}  // namespace cli
