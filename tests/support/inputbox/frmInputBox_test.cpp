// The program's own input box: caption and default, "Ok", and a close through the
// title bar returning the last answer.
#include "support/inputbox/frmInputBox.h"

#include "tests/testing/UiTesting.h"

using ui_testing::Harness;

TEST(AskInput, ShowsThePromptAndDefaultAndOkReturnsTheDefault) {
  Harness h({"dump", "click frmInputBox.btAnswer"});
  EXPECT_EQ(AskInput(u"Введите маску для выделения...", u"C:\\Фото\\a.jpg"), u"C:\\Фото\\a.jpg");
  auto dumps = h.Find({{"event", "dump"}});
  ASSERT_EQ(dumps.size(), 1u);
  for (const char* part : {"\"caption\":\"Введите маску для выделения...\"", "\"modal\":true",
                           "\"txAnswer\":{\"kind\":\"textbox\"", "\"text\":\"C:\\\\Фото\\\\a.jpg\",\"selStart\":0,\"selLength\":13",
                           "\"btAnswer\":{\"kind\":\"button\"", "\"text\":\"Ok\"", "\"focus\":\"txAnswer\""})
    EXPECT_NE(dumps[0].find(part), std::string::npos) << part << "\n" << dumps[0];
  EXPECT_EQ(InputPrompt, u"Введите маску для выделения...");
  EXPECT_EQ(InputDefault, u"C:\\Фото\\a.jpg");
}

TEST(AskInput, TitleBarCloseReturnsTheLastAnswerOfTheRun) {
  Harness h({"set frmInputBox.txAnswer *.tmp", "click frmInputBox.btAnswer", "set frmInputBox.txAnswer ignored",
             "close frmInputBox", "close frmInputBox", "set frmInputBox.txAnswer", "click frmInputBox.btAnswer"});
  EXPECT_EQ(AskInput(u"Первый", u"*"), u"*.tmp");
  EXPECT_EQ(AskInput(u"Второй", u"*"), u"*.tmp") << "closed without Ok";
  EXPECT_EQ(AskInput(u"Третий", u"default"), u"*.tmp") << "closed again";
  EXPECT_EQ(AskInput(u"Четвёртый", u"x"), u"") << "an empty answer is returned as it is";
  EXPECT_EQ(h.Find({{"event", "load"}, {"form", "frmInputBox"}}).size(), 4u) << "loaded anew for every question";
}

TEST(AskInput, UsedUpScriptClosesTheBoxAndTheCallerGoesOn) {
  Harness h(std::vector<std::string>{});
  InputAnswer = u"earlier";
  EXPECT_EQ(AskInput(u"?", u"d"), u"earlier");
}
