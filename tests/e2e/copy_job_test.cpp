// End-to-end runs of copy job files ("/SYF "): which files open the window, how
// the keyword lines reach it, and the command started after the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/e2e/copy_e2e.h"

namespace {

using namespace copy_e2e;

class CopyJobRun : public CopyRun {
 protected:
  // Job lines joined by CR LF, with a CR LF after the last one.
  static std::string Job(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
  }
  // A host program with a Windows name, as a job's command names one: it makes the
  // files its arguments name, in its current folder.
  std::string MarkerProgram() const {
    fs::path program = data_ / "mark.exe";
    fs::copy_file("/usr/bin/touch", program, fs::copy_options::overwrite_existing);
    fs::permissions(program, fs::perms::owner_all);
    return Win("mark.exe");
  }
  // Lower case, as every value of a job reaches the window.
  static std::string Lower(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
  }
};

TEST_F(CopyJobRun, AJobCopiesShowsTheCountsAndEndsTheProgramTenSecondsLater) {
  for (int i = 0; i < 12; ++i) Make("src/f" + std::to_string(i) + ".jpg", "photo " + std::to_string(i));
  Make("src/skip.txt", "not a photo");
  RunJob(Job({"FolderCopy", "from:" + Win("src"), "to:" + Win("backup"), "pat:*.jpg;*.png"}),
         {"dump", "wait 9999", "dump", "wait 1", "dump"});
  EXPECT_EQ(Window(0)["caption"].text, Caption(12, 0));
  EXPECT_EQ(Control("cbOut", 0)["text"].text, Lower(Win("backup")));
  EXPECT_EQ(Control("cbMask", 0)["text"].text, "*.jpg;*.png");
  EXPECT_EQ(Names("backup").size(), 12u);
  EXPECT_FALSE(Exists("backup/skip.txt"));
  EXPECT_TRUE(Window(0)["topmost"].boolean);
  EXPECT_EQ(ScriptDumps().size(), 2u);
  EXPECT_EQ(EndCode(), 0);
}

TEST_F(CopyJobRun, AMaskOfTwoHundredThousandStarsCopiesEveryFile) {
  Make("src/a.txt", "a");
  Make("src/sub/b.dat", "b");
  RunJob(Job({"FolderCopy", "from:" + Win("src"), "to:" + Win("backup"), "pat:" + std::string(200000, '*')}), {"dump"});
  EXPECT_EQ(Window(0)["caption"].text, Caption(2, 0));
  EXPECT_EQ(Read("backup/a.txt"), "a");
  EXPECT_EQ(Read("backup/sub/b.dat"), "b");
  EXPECT_EQ(EndCode(), 0);
}

TEST_F(CopyJobRun, AJobWithoutASourceWalksItsOwnFileAndFindsNothing) {
  Make("dst/keep.txt", "k");
  RunJob(Job({"foldercopy", "to:" + Win("dst")}), {"dump"});
  EXPECT_EQ(Window(0)["caption"].text, Caption(0, 0));
  EXPECT_EQ(Names("dst"), std::vector<std::string>{"keep.txt"});
}

TEST_F(CopyJobRun, KeywordsAreMatchedOnTheLowerCasedLine) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    bool moves;
  };
  const Case cases[] = {
      {"FROM: and MOV", {"FROM:" + Win("SRC"), "MOV"}, true},
      {"from: and mov", {"from:" + Win("src"), "mov"}, true},
      {"a blank after mov, and move", {"from:" + Win("src"), "mov ", "move"}, false},
  };
  for (const Case& c : cases) {
    fs::remove_all(data_);
    Make("src/a.txt", "a");
    std::vector<std::string> lines = {"foldercopy", "to:" + Win("dst")};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    RunJob(Job(lines), {"dump"});
    EXPECT_EQ(Window(0)["caption"].text, Caption(1, 0)) << c.name;
    EXPECT_EQ(Read("dst/a.txt"), "a") << c.name;
    EXPECT_EQ(Exists("src/a.txt"), !c.moves) << c.name;
    EXPECT_EQ(Control("cxMoveFiles", 0)["value"].Int(), c.moves ? 1 : 0) << c.name;
  }
}

TEST_F(CopyJobRun, OptionLinesTickTheirBoxesAndALaterValueWins) {
  Make("src/new.txt", "new");
  Make("src/old.txt", "other content");
  Make("dst/old.txt", "old");
  RunJob(Job({"foldercopy", "from:" + Win("src"), "to:" + Win("nowhere"), "to:" + Win("dst"), "onlymiss",
              "ntf:" + Win("second"), "ignored line", "", "filelist:" + Win("none.zfl")}),
         {"dump"});
  EXPECT_EQ(Window(0)["caption"].text, Caption(1, 0));
  EXPECT_EQ(Read("dst/old.txt"), "old");
  EXPECT_EQ(Names("second"), std::vector<std::string>{"new.txt"});
  EXPECT_FALSE(Exists("nowhere"));
  EXPECT_EQ(Control("opNewFilesToNewFolder", 0)["value"].Int(), 1);
  EXPECT_TRUE(Control("cbOut2", 0)["enabled"].boolean);
  EXPECT_EQ(Control("cbFileList", 0)["text"].text, Lower(Win("none.zfl")));
  EXPECT_EQ(Control("cxReport", 0)["value"].Int(), 0);
  EXPECT_EQ(Control("cxBreakFolderTree", 0)["value"].Int(), 0);
}

TEST_F(CopyJobRun, FilesThatAreNoJobEndTheProgramWithTheirMessageOrSilently) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;  // empty: none
  };
  const Case cases[] = {
      {"LF line ends", "foldercopy\nto:" + Win("dst") + "\nmov\n", ""},
      {"a blank before the first line", " foldercopy\r\nto:x\r\n\r\n", ""},
      {"empty file", "", ""},
      {"one keyword line without CR LF", "foldercopy\r\nto:" + Win("dst"), "Wrong parameters"},
      {"first line only", "FOLDERCOPY\r\n", "Wrong parameters"},
  };
  for (const Case& c : cases) {
    Make("src/a.txt", "a");
    RunJob(c.bytes, {"dump"});
    auto boxes = Events("msgbox");
    if (c.message.empty()) {
      EXPECT_TRUE(boxes.empty()) << c.name;
    } else {
      ASSERT_EQ(boxes.size(), 1u) << c.name;
      EXPECT_EQ((*boxes[0])["text"].text, c.message) << c.name;
      EXPECT_EQ((*boxes[0])["title"].text, checksums_e2e::kAppTitle) << c.name;
      EXPECT_EQ((*boxes[0])["style"].Int(), 16) << c.name;
    }
    EXPECT_TRUE(Events("show").empty()) << c.name;
    EXPECT_FALSE(Exists("dst")) << c.name;
    EXPECT_EQ(EndCode(), 0) << c.name;
  }
}

TEST_F(CopyJobRun, OneKeywordLineEndingInCrLfIsAJob) {
  Make("dst/x.txt", "x");
  RunJob("foldercopy\r\nto:" + Win("dst") + "\r\n", {"dump"});
  EXPECT_EQ(Window(0)["caption"].text, Caption(0, 0));
}

TEST_F(CopyJobRun, AMissingOrQuotedJobPathIsFileNotFound) {
  Make("job.txt", "foldercopy\r\nto:x\r\n\r\n");
  for (const std::string& path : {Win("missing.txt"), "\"" + Win("job.txt") + "\""}) {
    RunCopy("/SYF " + path, {});
    auto boxes = Events("msgbox");
    ASSERT_EQ(boxes.size(), 1u) << path;
    EXPECT_EQ((*boxes[0])["text"].text, "File not found");
    EXPECT_EQ((*boxes[0])["title"].text, checksums_e2e::kAppTitle);
    EXPECT_EQ((*boxes[0])["style"].Int(), 16);
    EXPECT_TRUE(Events("show").empty());
  }
}

TEST_F(CopyJobRun, AJobWithoutADestinationWaitsAtTheMessageAndThenStartsItsCommand) {
  Make("src/a.txt", "a");
  std::string command = MarkerProgram() + " after-message";
  RunJob(Job({"foldercopy", "from:" + Win("src"), "shell:" + command}), {"dump"});
  auto boxes = Events("msgbox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ((*boxes[0])["text"].text, "Выберите папку, в которую будем копировать");
  EXPECT_TRUE(Control("btStart", 0)["enabled"].boolean);
  auto launches = Events("launch");
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ((*launches[0])["command"].text, Lower(command));
  // The message came first.
  std::size_t boxAt = 0, launchAt = 0;
  for (std::size_t i = 0; i < trace_.size(); ++i) {
    if (trace_[i]["event"].text == "msgbox") boxAt = i;
    if (trace_[i]["event"].text == "launch") launchAt = i;
  }
  EXPECT_LT(boxAt, launchAt);
}

TEST_F(CopyJobRun, TheCommandStartsAfterTheRunWithoutAShell) {
  Make("src/a.txt", "a");
  // A shell would run the part after ";" as a command of its own.
  std::string command = MarkerProgram() + " started;echo";
  RunJob(Job({"foldercopy", "from:" + Win("src"), "to:" + Win("dst"), "shell:" + command}), {"dump", "wait 10000"});
  auto launches = Events("launch");
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ((*launches[0])["command"].text, Lower(command));
  EXPECT_EQ(Window(0)["caption"].text, Caption(1, 0));
  // The program runs in the program's current folder (the test's root).
  for (int i = 0; i < 100 && !fs::exists(root_ / "started;echo"); ++i) usleep(20000);
  EXPECT_TRUE(fs::exists(root_ / "started;echo"));
  EXPECT_FALSE(fs::exists(root_ / "started"));
  EXPECT_EQ(EndCode(), 0);
}

}  // namespace
