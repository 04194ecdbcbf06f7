// The disk full while the host program writes the error report: its --output folder on a tiny
// filesystem (a tmpfs mounted for the test, when the test may mount one) or the program's file
// size limit (RLIMIT_FSIZE) set low. The run itself goes through insignias-server, so that
// only the report's files meet the fault.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "fault_fixture.h"
#include "program_run.h"
#include "server_process.h"
#include "support/file_text.h"

namespace faults {
namespace {

namespace fs = std::filesystem;

fs::path MakeTempFolder(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

using test_support::ReadFile;

// A tmpfs of a few pages on a new temp folder, unmounted and removed at the end.
class TinyFilesystem {
 public:
  // Null when this process may not mount (not root, or no mount rights in its namespace).
  static std::unique_ptr<TinyFilesystem> Mount(const std::string& size) {
    const fs::path folder = MakeTempFolder("insignias-tiny-");
    const std::string options = "size=" + size + ",mode=0700";
    if (::mount("insignias-tiny", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                options.c_str()) != 0) {
      fs::remove(folder);
      return nullptr;
    }
    return std::unique_ptr<TinyFilesystem>(new TinyFilesystem(folder));
  }
  ~TinyFilesystem() {
    ::umount2(folder_.c_str(), MNT_DETACH);
    std::error_code ignored;
    fs::remove(folder_, ignored);
  }
  const fs::path& path() const { return folder_; }
  // Takes every free byte left.
  void Fill() const {
    std::FILE* filler = std::fopen((folder_ / "relleno").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }

 private:
  explicit TinyFilesystem(fs::path folder) : folder_(std::move(folder)) {}
  fs::path folder_;
};

// The file size limit of the programs this process starts while it lives; SIGXFSZ ignored, so
// that a write past the limit fails with EFBIG instead of killing the program.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    saved_signal_ = ::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, saved_signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t saved_signal_ = SIG_DFL;
};

enum class Limit { Tmpfs, FileSize };

struct DiskCase {
  const char* name;
  Limit limit;
  bool text_fits;  // the small text report still fits; the PDF (25 KB) never does
};

class ReportDiskFull : public ::testing::TestWithParam<DiskCase> {};

TEST_P(ReportDiskFull, TheRunEndsWithTheWriteErrorNoTruncatedReportIsLeftAndTheNextRunWritesBoth) {
  const DiskCase& c = GetParam();
  std::unique_ptr<TinyFilesystem> tiny;
  fs::path output;
  std::string reason;
  if (c.limit == Limit::Tmpfs) {
    tiny = TinyFilesystem::Mount("16k");
    if (!tiny) GTEST_SKIP() << "this process may not mount a tmpfs; the file size limit rows stand in";
    if (!c.text_fits) tiny->Fill();
    output = tiny->path();
    reason = "No space left on device";
  } else {
    output = MakeTempFolder("insignias-report-");
    reason = "File too large";
  }
  DemoStore store(Store::Sqlite, 12);  // its third and fourth employees fail: there is a report
  run_test::ServerProcess server(store.target());
  const std::vector<std::string> arguments{"run",    "--protocol", "DCOM",      "--server", server.address(),
                                           "--user", "demo",       "--company", "1"};
  const std::map<std::string, std::string> password{{"INSIGNIAS_PASSWORD", kPassword}};

  auto to = [&](const fs::path& folder) {
    auto with_output = arguments;
    with_output.insert(with_output.end(), {"--output", folder.string()});
    return with_output;
  };
  host_test::Finished full;
  {
    std::optional<FileSizeLimit> limit;
    // Above the text report and the program's own output (its files too are limited).
    if (c.limit == Limit::FileSize) limit.emplace(16 * 1024);
    full = host_test::RunToEnd(INSIGNIAS_PATH, to(output), password);
  }

  EXPECT_EQ(full.status, 2) << full.out << full.err;
  // The last failed write is the reason given: what to do, then the library's own words.
  EXPECT_EQ(full.err.rfind("insignias: no se pudo escribir un archivo: compruebe ", 0), 0u) << full.err;
  EXPECT_NE(full.err.find("(Cannot write to file \"" + (output / "errores-1-").string()), std::string::npos)
      << full.err;
  EXPECT_NE(full.err.find(reason), std::string::npos) << full.err;
  EXPECT_EQ(full.out.find("Informe de errores:"), std::string::npos) << full.out;
  // The liquidation itself was written before the report was.
  EXPECT_EQ(store.Count("SELECT COUNT(*) FROM BP_LIQIN"), 12 - 2);
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(output))
    if (entry.path().filename() != "relleno") left.push_back(entry.path());

  // The next run, into a folder with room, writes both.
  const fs::path roomy = MakeTempFolder("insignias-report-");
  const host_test::Finished next = host_test::RunToEnd(INSIGNIAS_PATH, to(roomy), password);
  EXPECT_EQ(next.status, 1) << next.out << next.err;
  std::vector<fs::path> reports;
  const std::regex line(R"(Informe de errores: (.+))");
  for (std::sregex_iterator it(next.out.begin(), next.out.end(), line), end; it != end; ++it)
    reports.emplace_back((*it)[1].str());
  ASSERT_EQ(reports.size(), 2u) << next.out << next.err;
  const std::string pdf = ReadFile(reports[0]);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_NE(pdf.find("%%EOF", pdf.size() - 16), std::string::npos) << "the PDF ends short";
  const std::string text = ReadFile(reports[1]);

  // What the full folder kept is a whole report or nothing: never a PDF, nor a part of one.
  for (const fs::path& file : left) {
    EXPECT_EQ(file.extension(), ".txt") << file;
    EXPECT_TRUE(c.text_fits) << file << " written where nothing fits";
    // The same report but for its date and time, which keep their width.
    EXPECT_EQ(fs::file_size(file), text.size()) << file;
  }
  std::error_code ignored;
  fs::remove_all(roomy, ignored);
  if (!tiny) fs::remove_all(output, ignored);
}

INSTANTIATE_TEST_SUITE_P(Limits, ReportDiskFull,
                         ::testing::Values(DiskCase{"TmpfsWithRoomForTheText", Limit::Tmpfs, true},
                                           DiskCase{"TmpfsFull", Limit::Tmpfs, false},
                                           DiskCase{"FileSizeLimit", Limit::FileSize, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace faults
