#include "bench/support/demo_company.h"

#include <unistd.h>

#include <fstream>
#include <map>
#include <stdexcept>

#include "platform/dac/open.h"
#include "platform/rtl/datetime.h"
#include "server/demo/demo_data.h"

namespace bench_support {
namespace {

constexpr char kPassword[] = "clave-bench";

// The demo's awards fall in the month of this day and the two before it.
rtl::TDateTime DemoToday() { return rtl::EncodeDate(2024, 3, 15); }

}  // namespace

rtl::TDateTime DemoCompany::ProcessDate() { return rtl::EncodeDate(2024, 3, 1); }
rtl::TDateTime DemoCompany::RangeEnd() { return rtl::EncodeDate(2024, 3, 31); }

DemoCompany::DemoCompany(Protocol protocol, int employees) : protocol_(protocol), employees_(employees) {
  char pattern[] = "/tmp/insignias-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  std::ofstream(folder_ / "password") << kPassword << '\n';
  std::filesystem::permissions(folder_ / "password", std::filesystem::perms::owner_read);
  if (protocol == Protocol::Dcom)
    pg_.emplace();
  else
    sqlite_.emplace();
  // The real password hash: the run's logins are part of what the user waits for.
  server::CreateDemo(*open(), employees, kPassword, DemoToday());
  if (protocol == Protocol::Dcom) server_.emplace(pg_->uri());
}

DemoCompany::~DemoCompany() {
  server_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

DemoCompany& DemoCompany::Of(Protocol protocol, int employees) {
  static std::map<std::pair<Protocol, int>, std::unique_ptr<DemoCompany>> made;
  auto& slot = made[{protocol, employees}];
  if (!slot) slot = std::make_unique<DemoCompany>(protocol, employees);
  return *slot;
}

std::unique_ptr<dac::Connection> DemoCompany::open() const { return pg_ ? pg_->open() : sqlite_->open(); }

ProgramEnd DemoCompany::Run() const {
  std::vector<std::string> args{"run",
                                "--user",
                                "demo",
                                "--company",
                                "1",
                                "--date",
                                "01/03/2024",
                                "--password-file",
                                (folder_ / "password").string(),
                                "--output",
                                (folder_ / "informes").string()};
  if (protocol_ == Protocol::Dcom) {
    args.insert(args.end(), {"--protocol", "DCOM", "--server", server_->address()});
  } else {
    args.insert(args.end(), {"--database", sqlite_->path().string()});
  }
  auto end = RunProgram(INSIGNIAS_PATH, args, folder_);
  if (end.status != 1)
    throw std::runtime_error("insignias run ended with status " + std::to_string(end.status) + ": " +
                             end.errors);
  return end;
}

}  // namespace bench_support
