// The suite's settings file: the server's date format and the SQL Server version.
#include <gtest/gtest.h>

#include "library/UGnLibre.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "rtl/temp_drive.h"

namespace {

// The fixture gives each test a fresh temporary drive and a fresh library object. drive_ is
// declared before lib_, so it is constructed first and destroyed last.
class SettingsFile : public ::testing::Test {
 protected:
  void Write(const std::string& content) { drive_.Put("Tarvex/Version/Textos.ini", content); }

  rtl::testing::TempDrive drive_;
  TDtmGnLibre lib_;
};

TEST_F(SettingsFile, FechaServidorUsesTheConfiguredFormat) {
  Write("[FormatoFechaServidor]\nFormato=yyyy-mm-dd\n");
  EXPECT_EQ(lib_.FechaServidor(rtl::EncodeDate(2013, 3, 5)), u"2013-03-05");
}

TEST_F(SettingsFile, FechaServidorWithoutFormatFails) {
  // The three contents stand for an empty file, a section without the key and a key with an empty
  // value. They must all end in the same message.
  for (const std::string content :
       {"", "[FormatoFechaServidor]\nOtra=1\n", "[FormatoFechaServidor]\nFormato=\n"}) {
    Write(content);
    try {
      lib_.FechaServidor(rtl::EncodeDate(2013, 3, 5));
      // ADD_FAILURE records the problem without leaving the test, so the remaining contents are
      // still tried.
      ADD_FAILURE() << "no error for: " << content;
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(), u"No se ha configurado un formato para fecha de servidor");
    }
  }
}

TEST_F(SettingsFile, FechaServidorWithoutFileFails) {
  EXPECT_THROW(lib_.FechaServidor(rtl::EncodeDate(2013, 3, 5)), rtl::Exception);
}

TEST_F(SettingsFile, VersionMSSQLReadsTheNumberOr65) {
  struct Case {
    const char* content;
    rtl::SmallInt expected;
  };
  for (const Case& c : {Case{"[VERSION]\nMSSQL=90\n", 90}, Case{"[version]\nmssql=110\n", 110},
                        Case{"[VERSION]\nMSSQL=abc\n", 65}, Case{"[VERSION]\nMSSQL=\n", 65},
                        Case{"[VERSION]\nMSSQL=70000\n", 65}, Case{"[OTRA]\nMSSQL=90\n", 65},
                        // Hexadecimal reads as the platform's StrToInt reads it.
                        Case{"[VERSION]\nMSSQL=$5A\n", 90}, Case{"[VERSION]\nMSSQL=0x6E\n", 110}}) {
    Write(c.content);
    EXPECT_EQ(lib_.VersionMSSQL(), c.expected) << c.content;
  }
}

TEST_F(SettingsFile, VersionMSSQLWithoutFileIs65) { EXPECT_EQ(lib_.VersionMSSQL(), 65); }

TEST_F(SettingsFile, FileIsFoundWhateverTheLetterCaseOnDisk) {
  // The path differs in letter case from the one Write uses, yet both settings must be read from
  // it.
  drive_.Put("TARVEX/version/TEXTOS.INI",
             "[VERSION]\nMSSQL=80\n[FormatoFechaServidor]\nFormato=dd.mm.yyyy\n");
  EXPECT_EQ(lib_.VersionMSSQL(), 80);
  EXPECT_EQ(lib_.FechaServidor(rtl::EncodeDate(2013, 3, 5)), u"05.03.2013");
}

}  // namespace
