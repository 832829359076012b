// "/FCR ": the single-file checksum window shows full checksum, fast checksum and
// length; a click copies a value to the clipboard, Esc ends the program.
#include <gtest/gtest.h>

#include "tests/e2e/checksums_e2e.h"

namespace {

using checksums_e2e::AsciiBytes;
using checksums_e2e::AsciiFastCrc;
using checksums_e2e::AsciiTextCrc;
using checksums_e2e::ContentWithSign;
using checksums_e2e::Json;
using checksums_e2e::kAppTitle;
using checksums_e2e::WinPath;
using checksums_e2e::WriteBytes;

class FileChecksum : public checksums_e2e::ChecksumRun {
 protected:
  std::string Label(const char* name) const {
    const Json* form = DumpedForm("frmFileCRC", 0);
    return form ? (*form)["controls"][name]["text"].text : std::string("<no dump>");
  }
};

TEST_F(FileChecksum, ShowsBothChecksumsAndTheLength) {
  std::string content = AsciiBytes(2000, 5);
  WriteBytes(data_ / "big.bin", content);
  auto result = Run("/FCR " + WinPath(data_ / "big.bin"), {"dump", "close frmFileCRC"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(EndCode(), 0);
  const Json* form = DumpedForm("frmFileCRC", 0);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ((*form)["caption"].text, kAppTitle + " - CRC файла");
  EXPECT_EQ(Label("frFile"), "Z:\\...\\big.bin");
  EXPECT_EQ(Label("frCRC(0)"), "x" + std::to_string(AsciiTextCrc(content)));
  EXPECT_EQ(Label("frCRC(1)"), "x" + std::to_string(AsciiFastCrc(content)));
  EXPECT_NE(Label("frCRC(0)"), Label("frCRC(1)"));
  EXPECT_EQ(Label("frCRC(2)"), "2000 Байт");
  EXPECT_EQ(Label("fr01"), "Full CRC");
  EXPECT_EQ(Label("Метка1"), "Размер файла");
}

TEST_F(FileChecksum, SmallFileHasEqualChecksumsWithTheSignAfterTheX) {
  std::string content = ContentWithSign(true, "small");
  WriteBytes(data_ / "s.txt", content);
  auto result = Run("/FCR " + WinPath(data_ / "s.txt"), {"dump", "close frmFileCRC"});
  EXPECT_EQ(result.exitCode, 0);
  std::string expected = "x" + std::to_string(AsciiTextCrc(content));
  EXPECT_EQ(expected.substr(0, 2), "x-");
  EXPECT_EQ(Label("frCRC(0)"), expected);
  EXPECT_EQ(Label("frCRC(1)"), expected);
  EXPECT_EQ(Label("frCRC(2)"), std::to_string(content.size()) + " Байт");
}

TEST_F(FileChecksum, MissingAndEmptyFiles) {
  struct Case {
    const char* name;
    bool create;
    const char* size;
  };
  const Case cases[] = {{"missing.bin", false, "accounting ..."}, {"empty.bin", true, "0 Байт"}};
  for (const Case& c : cases) {
    if (c.create) WriteBytes(data_ / c.name, "");
    auto result = Run("/FCR " + WinPath(data_ / c.name), {"dump", "close frmFileCRC"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(Label("frCRC(0)"), "x0") << c.name;
    EXPECT_EQ(Label("frCRC(1)"), "x0") << c.name;
    EXPECT_EQ(Label("frCRC(2)"), c.size) << c.name;
  }
}

TEST_F(FileChecksum, ClickCopiesTheLabelTextToTheClipboard) {
  WriteBytes(data_ / "f.txt", "hello");
  auto result = Run("/FCR " + WinPath(data_ / "f.txt"),
                    {"click frmFileCRC.frCRC(2)", "click frmFileCRC.frCRC(1)", "click frmFileCRC.frCRC(0)",
                     "click frmFileCRC.fr01", "close frmFileCRC"});
  EXPECT_EQ(result.exitCode, 0);
  auto clips = Events("clipboard");
  ASSERT_EQ(clips.size(), 3u);  // a caption label copies nothing
  EXPECT_EQ((*clips[0])["text"].text, "5 Байт");
  EXPECT_EQ((*clips[1])["text"].text, "x" + std::to_string(AsciiTextCrc("hello")));
  EXPECT_EQ((*clips[2])["text"].text, "x" + std::to_string(AsciiTextCrc("hello")));
}

TEST_F(FileChecksum, EscEndsTheProgramAndOtherKeysDoNothing) {
  WriteBytes(data_ / "f.txt", "hello");
  auto result = Run("/FCR " + WinPath(data_ / "f.txt"),
                    {"key frmFileCRC press 65", "dump", "key frmFileCRC press 27", "dump"});
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(EndCode(), 0);
  EXPECT_EQ(ScriptDumps().size(), 1u);
}

}  // namespace
