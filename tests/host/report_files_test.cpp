// The report's folder and names: checked before a run, never an earlier report's name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/report_files.h"
#include "support/file_text.h"

namespace {

namespace fs = std::filesystem;

class ReportFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/insignias-report-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(ReportFiles, TwoReportsOfOneSecondGetTwoNamesAndTheCompanyIsTrimmed) {
  const auto first = host::ClaimReportFiles(folder_, " 1", {".pdf", ".txt"});
  std::ofstream(first[0]) << "el primero";
  const auto second = host::ClaimReportFiles(folder_, " 1", {".pdf", ".txt"});
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_NE(first[0], second[0]);
  EXPECT_EQ(first[0].stem(), first[1].stem());
  EXPECT_EQ(second[0].stem(), second[1].stem());
  EXPECT_EQ(first[0].filename().string().rfind("errores-1-", 0), 0u) << first[0];
  // Within one second the second name is the first one's with "-2".
  if (second[0].stem().string().size() > first[0].stem().string().size()) {
    EXPECT_EQ(second[0].stem().string(), first[0].stem().string() + "-2");
  }
  EXPECT_EQ(test_support::ReadFile(first[0]), "el primero");
  EXPECT_EQ(host::ClaimReportFiles(folder_, "1/../x", {".pdf"})[0].parent_path(), folder_);
}

TEST_F(ReportFiles, TheFolderIsMadeOrRefusedWithWhatToDo) {
  const fs::path nested = folder_ / "a" / "b";
  EXPECT_EQ(host::PrepareReportFolder(nested.string()), nested);
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_TRUE(fs::is_empty(nested)) << "the probe is removed";
  const fs::path file = folder_ / "archivo";
  std::ofstream(file) << "x";
  struct Case {
    fs::path output;
    std::string message;
  } cases[] = {
      {file, "la carpeta del informe de errores " + file.string() +
                 " no se puede usar: es un archivo, no una carpeta; indique otra con --output"},
      {file / "sub", "la carpeta del informe de errores " + (file / "sub").string() +
                         " no se puede usar: no se pudo crear ("},
      {"/proc/informes",
       "la carpeta del informe de errores /proc/informes no se puede usar: no se pudo crear ("},
  };
  for (const Case& c : cases) {
    try {
      host::PrepareReportFolder(c.output.string());
      ADD_FAILURE() << c.output << " was accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
    }
  }
}

}  // namespace
