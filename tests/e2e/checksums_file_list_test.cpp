// "/CRL ": the file-list writer asks for a name and writes every file below the
// start path with its fast checksum, CR LF after every line.
#include <gtest/gtest.h>

#include "tests/e2e/checksums_e2e.h"

namespace {

using checksums_e2e::AsciiBytes;
using checksums_e2e::AsciiFastCrc;
using checksums_e2e::ContentWithSign;
using checksums_e2e::Json;
using checksums_e2e::ReadBytes;
using checksums_e2e::WinPath;
using checksums_e2e::WriteBytes;

class FileListWriter : public checksums_e2e::ChecksumRun {
 protected:
  const Json& Control(const char* name) const {
    const Json* form = DumpedForm("frmCreateFileList", -1);
    static const Json none;
    return form ? (*form)["controls"][name] : none;
  }
};

TEST_F(FileListWriter, WritesOneLinePerFileInWalkOrder) {
  std::string negative = ContentWithSign(true, "neg");
  std::string big = AsciiBytes(5000, 9);
  WriteBytes(data_ / "b.txt", negative);
  WriteBytes(data_ / "a.bin", big);
  WriteBytes(data_ / "Sub" / "c.txt", "");
  std::filesystem::path list = root_ / "out.zfl";
  for (const std::string& start : {WinPath(data_), WinPath(data_) + "\\"}) {
    auto result = Run("/CRL " + start, {"answer save " + WinPath(list), "dump"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(EndCode(), 0);
    std::string root = WinPath(data_) + "\\";
    std::string expected = root + "a.bin;" + std::to_string(AsciiFastCrc(big)) + "\r\n" + root + "b.txt;" +
                           std::to_string(AsciiFastCrc(negative)) + "\r\n" + root + "Sub\\c.txt;0\r\n";
    EXPECT_EQ(ReadBytes(list), expected) << start;
    EXPECT_NE(expected.find("b.txt;-"), std::string::npos);
    EXPECT_EQ(Control("frMain")["text"].text, "Завершено.");
    EXPECT_EQ(Control("pbMain")["max"].Int(), 2);
    EXPECT_EQ(Control("pbMain")["value"].Int(), 2);
    const Json* form = DumpedForm("frmCreateFileList", -1);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ((*form)["caption"].text, "Создание файл-листа");
  }
  auto dialogs = Events("dialog");
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ((*dialogs[0])["kind"].text, "save");
  EXPECT_EQ((*dialogs[0])["filter"].text, "Zemfo FileList *.zfl|*.zfl");
  // The window is on the screen before the save dialog asks for the name.
  std::vector<std::string> order;
  for (const Json& record : trace_)
    if (record["event"].text == "dialog" || record["event"].text == "show") order.push_back(record["event"].text);
  EXPECT_EQ(order, (std::vector<std::string>{"show", "dialog"}));
}

TEST_F(FileListWriter, NamesAreWrittenInTheWindowsCodePageAndSemicolonsUnchanged) {
  WriteBytes(data_ / "Файл;1.txt", "abc");
  std::filesystem::path list = root_ / "out.zfl";
  auto result = Run("/CRL " + WinPath(data_), {"answer save " + WinPath(list)});
  EXPECT_EQ(result.exitCode, 0);
  // "Файл" in Windows-1251 is D4 E0 E9 EB.
  EXPECT_EQ(ReadBytes(list), WinPath(data_) + "\\\xD4\xE0\xE9\xEB;1.txt;" + std::to_string(AsciiFastCrc("abc")) + "\r\n");
}

TEST_F(FileListWriter, EmptyFolderGivesAZeroByteList) {
  std::filesystem::path list = root_ / "empty";  // no extension is added
  WriteBytes(list, "old content");               // replaced without a question
  auto result = Run("/CRL " + WinPath(data_), {"answer save " + WinPath(list), "dump"});
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_TRUE(std::filesystem::exists(list));
  EXPECT_EQ(std::filesystem::file_size(list), 0u);
  EXPECT_TRUE(Events("msgbox").empty());
  EXPECT_EQ(Control("pbMain")["value"].Int(), 0);
  EXPECT_EQ(Control("pbMain")["max"].Int(), 100);
}

TEST_F(FileListWriter, MissingStartFolderGivesAZeroByteList) {
  std::filesystem::path list = root_ / "gone.zfl";
  auto result = Run("/CRL " + WinPath(data_ / "gone"), {"answer save " + WinPath(list), "dump"});
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_TRUE(std::filesystem::exists(list));
  EXPECT_EQ(std::filesystem::file_size(list), 0u);
  EXPECT_EQ(Control("frMain")["text"].text, "Завершено.");
  EXPECT_TRUE(Events("msgbox").empty());
}

TEST_F(FileListWriter, CancelledSaveDialogWritesNothing) {
  WriteBytes(data_ / "a.txt", "a");
  auto result = Run("/CRL " + WinPath(data_), {"answer cancel", "dump"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(Control("frMain")["text"].text, "Ожидание ...");
  EXPECT_EQ(Control("pbMain")["value"].Int(), 0);
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root_)) entries += entry.path().extension() == ".zfl";
  EXPECT_EQ(entries, 0u);
}

TEST_F(FileListWriter, ListSavedInsideTheFolderShowsItsOldContent) {
  WriteBytes(data_ / "a.txt", "a");
  WriteBytes(data_ / "list.zfl", "old");
  auto result = Run("/CRL " + WinPath(data_), {"answer save " + WinPath(data_ / "list.zfl")});
  EXPECT_EQ(result.exitCode, 0);
  std::string root = WinPath(data_) + "\\";
  EXPECT_EQ(ReadBytes(data_ / "list.zfl"), root + "a.txt;" + std::to_string(AsciiFastCrc("a")) + "\r\n" + root +
                                                "list.zfl;" + std::to_string(AsciiFastCrc("old")) + "\r\n");
}

}  // namespace
