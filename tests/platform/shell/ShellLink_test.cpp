// Shortcut files: what is written reads back here and in lnkinfo, stored parts
// this side does not know survive a rewrite, and damaged files read as no target.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "platform/shell.h"
#include "tests/testing/RunProgram.h"
#include "tests/testing/TempPrefix.h"

using testing_support::TempPrefix;

namespace {

void AddU16(std::string& b, std::uint16_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>(v >> 8);
}
void AddU32(std::string& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint32_t U32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

std::string Header(std::uint32_t flags) {
  std::string h;
  AddU32(h, 0x4C);
  const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  h.append(reinterpret_cast<const char*>(clsid), 16);
  AddU32(h, flags);
  h.append(76 - h.size(), '\0');
  h[60] = 1;
  return h;
}

std::string Block(std::uint32_t signature, std::size_t size, char fill) {
  std::string b;
  AddU32(b, static_cast<std::uint32_t>(size));
  AddU32(b, signature);
  b.append(size - 8, fill);
  return b;
}

// An item list through My Computer, drive C: and two file-system items whose long
// names are in extension blocks of the given version.
std::string ItemList(std::uint16_t version) {
  std::string items;
  auto item = [&items](const std::string& data) {
    AddU16(items, static_cast<std::uint16_t>(data.size() + 2));
    items += data;
  };
  std::string root = "\x1F\x50";
  const unsigned char computer[16] = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                                      0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};
  root.append(reinterpret_cast<const char*>(computer), 16);
  item(root);
  std::string drive = "\x2F" "C:\\";
  drive.append(20, '\0');
  item(drive);
  auto entry = [&](char type, const std::string& shortName, const std::u16string& longName) {
    std::string d;
    d += type;
    d += '\0';
    AddU32(d, 0);  // size
    AddU32(d, 0);  // date and time
    AddU16(d, 0x10);
    d += shortName;
    d += '\0';
    if (d.size() % 2) d += '\0';
    std::string ext;
    std::size_t longAt = version >= 9 ? 0x2E : version >= 8 ? 0x2A : version >= 7 ? 0x26 : 0x14;
    ext.resize(longAt, '\0');
    ext[2] = static_cast<char>(version);
    ext[4] = 0x04;
    ext[5] = 0x00;
    ext[6] = static_cast<char>(0xEF);
    ext[7] = static_cast<char>(0xBE);
    for (char16_t c : longName) AddU16(ext, c);
    AddU16(ext, 0);
    AddU16(ext, 0x14);  // offset of the block in the item
    ext[0] = static_cast<char>(ext.size() & 0xFF);
    ext[1] = static_cast<char>(ext.size() >> 8);
    d += ext;
    item(d);
  };
  entry(0x31, "PROGRA~1", u"Program Files");
  entry(0x32, "MYTOOL~1.EXE", u"My Tool Программа.exe");
  AddU16(items, 0);
  std::string list;
  AddU16(list, static_cast<std::uint16_t>(items.size()));
  return list + items;
}

class ShellLinkTest : public ::testing::Test {
 protected:
  TempPrefix machine;
};

TEST_F(ShellLinkTest, WhatIsWrittenReadsBackHereAndInLnkinfo) {
  machine.MakeFile("prog/tool.exe", "x");
  Text target = machine.Path("prog/tool.exe");
  shell::ShellLink link;
  link.SetTargetPath(target);
  link.SetArguments(u" /EAS C:\\Program Files\\Прога\\x.exe");
  link.SetDescription(u"Описание");
  link.SetWorkingDirectory(machine.Path("prog") + u"\\");
  link.SetIconLocation(target + u",3");
  link.SetShowCommand(win::SW_SHOWMINNOACTIVE);
  ASSERT_TRUE(link.Save(machine.Path("Ярлык.lnk")));

  shell::ShellLink back;
  ASSERT_TRUE(back.Load(machine.Path("ярлык.LNK")));
  EXPECT_EQ(back.TargetPath(), target);
  EXPECT_EQ(back.Arguments(), u" /EAS C:\\Program Files\\Прога\\x.exe");
  EXPECT_EQ(back.Description(), u"Описание");
  EXPECT_EQ(back.WorkingDirectory(), machine.Path("prog") + u"\\");
  EXPECT_EQ(back.IconLocation(), target + u",3");
  EXPECT_EQ(back.ShowCommand(), win::SW_SHOWMINNOACTIVE);
  EXPECT_EQ(back.RelativePath(), Text());

  zemfo_test::RunOptions options;
  options.arguments = {machine.Host("Ярлык.lnk")};
  auto info = zemfo_test::RunProgram("/usr/bin/lnkinfo", options);
  ASSERT_EQ(info.exitCode, 0) << info.standardError;
  const std::string& out = info.standardOutput;
  EXPECT_NE(out.find("Local path\t\t\t: " + cp::ToUtf8(target) + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Command line arguments\t\t:  /EAS C:\\Program Files\\Прога\\x.exe\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Working directory\t\t: " + cp::ToUtf8(machine.Path("prog")) + "\\\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Icon location\t\t\t: " + cp::ToUtf8(target) + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Icon index\t\t\t: 3\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Description\t\t\t: Описание\n"), std::string::npos) << out;
  EXPECT_NE(out.find("File size\t\t\t: 1 bytes\n"), std::string::npos) << out;
}

TEST_F(ShellLinkTest, UnknownBlocksAndFlagsSurviveARewrite) {
  std::string file = Header(0x1 | 0x2 | 0x20 | 0x80 | 0x40000 /* no link tracking */) + ItemList(3);
  shell::ShellLink seed;
  seed.SetTargetPath(u"C:\\Program Files\\My Tool Программа.exe");
  std::string seeded = seed.Serialize();
  // The seed's link information, taken from after its header.
  std::size_t infoSize = U32(seeded, 76);
  file += seeded.substr(76, infoSize);
  AddU16(file, 3);
  AddU16(file, u'a');
  AddU16(file, u'r');
  AddU16(file, u'g');
  const std::string console = Block(0xA0000002, 0xCC, '\x11');
  const std::string store = Block(0xA0000009, 0x40, '\x22');
  const std::string tracker = Block(0xA0000003, 0x60, '\x33');
  file += console + store + tracker;
  AddU32(file, 0);

  shell::ShellLink link;
  ASSERT_TRUE(link.Parse(file));
  EXPECT_TRUE(link.HasItemList());
  EXPECT_EQ(link.Arguments(), u"arg");
  // Unchanged target, new description: every stored part written back.
  link.SetDescription(u"new");
  link.SetTargetPath(u"c:\\program files\\my tool программа.exe");
  std::string again = link.Serialize();
  EXPECT_NE(again.find(ItemList(3)), std::string::npos);
  EXPECT_NE(again.find(console), std::string::npos);
  EXPECT_NE(again.find(store), std::string::npos);
  EXPECT_NE(again.find(tracker), std::string::npos);
  EXPECT_EQ(U32(again, 20) & 0x40000u, 0x40000u);

  // A new target drops what described the old one and keeps the rest.
  link.SetTargetPath(u"D:\\elsewhere\\new.exe");
  std::string moved = link.Serialize();
  shell::ShellLink reread;
  ASSERT_TRUE(reread.Parse(moved));
  EXPECT_EQ(reread.TargetPath(), u"D:\\elsewhere\\new.exe");
  EXPECT_FALSE(reread.HasItemList());
  EXPECT_EQ(reread.Arguments(), u"arg");
  EXPECT_EQ(reread.Description(), u"new");
  EXPECT_NE(moved.find(console), std::string::npos);
  EXPECT_NE(moved.find(store), std::string::npos);
  EXPECT_EQ(moved.find(tracker), std::string::npos);
  EXPECT_EQ(reread.ExtraBlockCount(), 2u);
}

TEST_F(ShellLinkTest, TargetFromTheItemListAlone) {
  for (std::uint16_t version : {3, 7, 8, 9}) {
    std::string file = Header(0x1) + ItemList(version);
    AddU32(file, 0);
    shell::ShellLink link;
    ASSERT_TRUE(link.Parse(file)) << version;
    EXPECT_EQ(link.TargetPath(), u"C:\\Program Files\\My Tool Программа.exe") << version;
  }
}

TEST_F(ShellLinkTest, TargetFromTheEnvironmentBlockIsExpanded) {
  std::string block;
  AddU32(block, 0x314);
  AddU32(block, 0xA0000001);
  std::string ansi = "%windir%\\notepad.exe";
  ansi.resize(260, '\0');
  block += ansi;
  std::string wide;
  for (char16_t c : std::u16string(u"%SystemRoot%\\system32\\%NoSuchName%\\calc.exe")) AddU16(wide, c);
  wide.resize(520, '\0');
  block += wide;
  std::string file = Header(0x200) + block;
  AddU32(file, 0);
  shell::ShellLink link;
  ASSERT_TRUE(link.Parse(file));
  EXPECT_EQ(link.TargetPath(), u"C:\\WINDOWS\\system32\\%NoSuchName%\\calc.exe");
  file.replace(76 + 8 + 260, 520, std::string(520, '\0'));
  ASSERT_TRUE(link.Parse(file));
  EXPECT_EQ(link.TargetPath(), u"C:\\WINDOWS\\notepad.exe");
}

TEST_F(ShellLinkTest, AnsiStringsReadThroughTheWindowsPage) {
  std::string file = Header(0x4 | 0x10);
  AddU16(file, 5);
  file += "\xCF\xF0\xE8\xE2\xE5";  // "Привет" without its last letter, in Windows-1251
  AddU16(file, 3);
  file += "C:\\";
  AddU32(file, 0);
  shell::ShellLink link;
  ASSERT_TRUE(link.Parse(file));
  EXPECT_EQ(link.Description(), u"Приве");
  EXPECT_EQ(link.WorkingDirectory(), u"C:\\");
  EXPECT_EQ(link.TargetPath(), Text());
  // Saved again, they are Unicode.
  EXPECT_EQ(U32(link.Serialize(), 20) & 0x80u, 0x80u);
}

TEST_F(ShellLinkTest, DamagedOrTruncatedFilesReadAsNoTarget) {
  shell::ShellLink good;
  good.SetTargetPath(u"C:\\WINDOWS\\notepad.exe");
  good.SetArguments(u"args");
  good.SetIconLocation(u"C:\\icon.ico,1");
  std::string bytes = good.Serialize();
  bytes.insert(bytes.size() - 4, Block(0xA0000009, 0x20, 'p'));
  std::size_t stringsEnd = bytes.size() - 4 - 0x20;
  for (std::size_t n = 0; n < stringsEnd; ++n) {
    shell::ShellLink link;
    EXPECT_FALSE(link.Parse(bytes.substr(0, n))) << n;
    EXPECT_EQ(link.TargetPath(), Text()) << n;
  }
  // Cut inside the last block.
  shell::ShellLink cut;
  EXPECT_FALSE(cut.Parse(bytes.substr(0, bytes.size() - 10)));
  // Sizes pointing outside the file, a foreign header: no target, no crash.
  std::string huge = bytes;
  huge[76] = '\xFF';
  huge[77] = '\xFF';
  huge[78] = '\xFF';
  huge[79] = '\x7F';
  std::string foreign = bytes;
  foreign[5] = 0x15;
  // Link information whose network part lies past the end of everything.
  std::string network = Header(0x2);
  std::string info;
  AddU32(info, 0x1C);
  AddU32(info, 0x1C);
  AddU32(info, 2);
  AddU32(info, 0);
  AddU32(info, 0);
  AddU32(info, 0xFFFFFFF0u);
  AddU32(info, 0);
  network += info;
  AddU32(network, 0);
  shell::ShellLink networkLink;
  EXPECT_TRUE(networkLink.Parse(network));
  EXPECT_EQ(networkLink.TargetPath(), Text());
  for (const std::string& damaged : {huge, foreign, std::string("L\0\0\0", 4)}) {
    shell::ShellLink link;
    EXPECT_FALSE(link.Parse(damaged));
    EXPECT_EQ(link.TargetPath(), Text());
  }
  // Random damage anywhere never takes the reader outside the bytes.
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::string mangled = bytes;
    for (int k = 0; k < 4; ++k) mangled[random() % mangled.size()] = static_cast<char>(random());
    shell::ShellLink link;
    link.Parse(mangled);
    link.Serialize();
  }
}

TEST_F(ShellLinkTest, SavingNeedsALnkNameAndLoadingAFile) {
  shell::ShellLink link;
  link.SetTargetPath(u"C:\\x.exe");
  EXPECT_FALSE(link.Save(machine.Path("shortcut.txt")));
  EXPECT_FALSE(machine.Exists("shortcut.txt"));
  machine.MakeFile("text.lnk", "just text");
  machine.MakeFolder("folder.lnk");
  for (const char* name : {"text.lnk", "folder.lnk", "missing.lnk"}) {
    shell::ShellLink loaded;
    EXPECT_FALSE(loaded.Load(machine.Path(name))) << name;
    EXPECT_EQ(loaded.TargetPath(), Text()) << name;
  }
}

TEST_F(ShellLinkTest, RelativePathOfANewTargetIsWrittenForTheLinksPlace) {
  shell::ShellLink link;
  link.SetRelativePath(u".\\old.exe");
  link.SetTargetPath(machine.Path("apps/new.exe"));
  ASSERT_TRUE(link.Save(machine.Path("a.lnk")));
  shell::ShellLink back;
  ASSERT_TRUE(back.Load(machine.Path("a.lnk")));
  EXPECT_EQ(back.RelativePath(), u".\\apps\\new.exe");
}

}  // namespace
