#pragma once
// The settings of one liquidation run, from the settings file and the command line.
#include <optional>
#include <string>
#include <vector>

namespace host {

struct Settings {
  std::string protocol = "LOCAL";  // "DCOM" reaches insignias-server at `server`
  std::string server;              // HOST:PORT of insignias-server (DCOM)
  std::string database;            // the database file (LOCAL)
  std::string alias = "INSIGNIAS";
  std::string user;
  std::string company;
  std::string date;                   // DD/MM/YYYY; empty: the form's own date
  std::optional<int> period;          // 1-based evaluation period; none: option off
  std::vector<std::string> criteria;  // FIELD=VALUE
  std::string output;                 // folder of the error report; empty: the current folder
  std::string password_file;
  std::string module;  // libCInsCalc.so; empty: the one shipped with the program
};

}  // namespace host
