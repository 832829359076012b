// Shortcut files in the Shell Link binary format: the header, the item list and
// link information that name the target, the five strings, and the extra data
// blocks, which are kept as they were read.
#include <cstring>

#include "platform/shell.h"

namespace {

constexpr std::size_t kHeaderSize = 0x4C;
constexpr unsigned char kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr std::size_t kMaxFile = 16u << 20;

// Link flags.
constexpr std::uint32_t kHasItemList = 0x1;
constexpr std::uint32_t kHasLinkInfo = 0x2;
constexpr std::uint32_t kStringFlags[5] = {0x4, 0x8, 0x10, 0x20, 0x40};
constexpr std::uint32_t kIsUnicode = 0x80;
constexpr std::uint32_t kForceNoLinkInfo = 0x100;
constexpr std::uint32_t kHasExpString = 0x200;
constexpr std::uint32_t kHasDarwinId = 0x1000;

enum StringIndex { kName = 0, kRelativePath = 1, kWorkingDir = 2, kArguments = 3, kIconLocation = 4 };

// Extra blocks that describe the target and go when it changes.
bool DescribesTarget(std::uint32_t signature) {
  switch (signature) {
    case 0xA0000001:  // environment-variable form of the target
    case 0xA0000003:  // link tracking of the target
    case 0xA0000005:  // special folder (an offset into the item list)
    case 0xA0000006:  // installer-advertised target
    case 0xA000000B:  // known folder (an offset into the item list)
    case 0xA000000C:  // the item list of newer systems
      return true;
    default:
      return false;
  }
}

std::uint32_t U32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t U16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}
void PutU32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void AddU32(std::string& b, std::uint32_t v) {
  b.resize(b.size() + 4);
  PutU32(b, b.size() - 4, v);
}
void AddU16(std::string& b, std::uint16_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>(v >> 8);
}

// A NUL-terminated ANSI string inside [at, end); nullopt when it runs past.
std::optional<Text> AnsiAt(const std::string& b, std::size_t at, std::size_t end) {
  if (at >= end) return std::nullopt;
  std::size_t nul = b.find('\0', at);
  if (nul == std::string::npos || nul >= end) return std::nullopt;
  return cp::FromAnsi(std::string_view(b).substr(at, nul - at));
}
std::optional<Text> UnicodeAt(const std::string& b, std::size_t at, std::size_t end) {
  Text out;
  for (std::size_t i = at; i + 1 < end; i += 2) {
    char16_t c = U16(b, i);
    if (c == 0) return out;
    out += c;
  }
  return std::nullopt;
}

Text JoinPath(const Text& base, const Text& suffix) {
  if (suffix.empty()) return base;
  if (!base.empty() && base.back() == u'\\') return base + suffix;
  return base + u"\\" + suffix;
}

// The target named by link information; empty when it names none.
Text LinkInfoTarget(const std::string& info) {
  const std::size_t size = info.size();
  if (size < 0x1C) return Text();
  std::uint32_t headerSize = U32(info, 4), flags = U32(info, 8);
  std::uint32_t localOffset = U32(info, 16), networkOffset = U32(info, 20), suffixOffset = U32(info, 24);
  if (headerSize < 0x1C || headerSize > size) return Text();
  std::optional<Text> suffix;
  if (headerSize >= 0x24 && U32(info, 0x20) != 0) suffix = UnicodeAt(info, U32(info, 0x20), size);
  if (!suffix) suffix = AnsiAt(info, suffixOffset, size);
  if (flags & 1) {
    std::optional<Text> base;
    if (headerSize >= 0x24 && U32(info, 0x1C) != 0) base = UnicodeAt(info, U32(info, 0x1C), size);
    if (!base) base = AnsiAt(info, localOffset, size);
    if (base && !base->empty()) return JoinPath(*base, suffix.value_or(Text()));
  }
  if ((flags & 2) && static_cast<std::size_t>(networkOffset) + 0x14 <= size && networkOffset >= headerSize) {
    std::uint32_t netNameOffset = U32(info, networkOffset + 8);
    std::uint32_t linkSize = U32(info, networkOffset);
    std::size_t end = std::min<std::size_t>(size, static_cast<std::size_t>(networkOffset) + linkSize);
    std::optional<Text> net = AnsiAt(info, networkOffset + static_cast<std::size_t>(netNameOffset), end);
    if (net && !net->empty()) return JoinPath(*net, suffix.value_or(Text()));
  }
  return Text();
}

// The path of an item list that runs through My Computer, a drive and file-system
// items; empty for anything else.
Text ItemListTarget(const std::string& list) {
  if (list.size() < 2) return Text();
  std::size_t end = list.size(), at = 2;
  Text path;
  int index = 0;
  while (at + 2 <= end) {
    std::uint16_t itemSize = U16(list, at);
    if (itemSize == 0) break;
    if (itemSize < 3 || at + itemSize > end) return Text();
    const std::size_t item = at + 2, itemEnd = at + itemSize;
    const unsigned char type = static_cast<unsigned char>(list[item]);
    if (index == 0) {
      if (type != 0x1F) return Text();  // a root folder item
    } else if ((type & 0x70) == 0x20) {
      // A volume: "C:\" in its data.
      std::optional<Text> drive = AnsiAt(list, item + 1, itemEnd);
      if (!drive || drive->size() < 2 || (*drive)[1] != u':') return Text();
      path = drive->substr(0, 2) + u"\\";
    } else if ((type & 0x70) == 0x30) {
      if (path.empty()) return Text();
      // A file or folder: the primary (short) name, and the long name of its
      // extension block where there is one.
      const bool unicode = (type & 0x04) != 0;
      std::size_t nameAt = item + 12;
      std::optional<Text> name = unicode ? UnicodeAt(list, nameAt, itemEnd) : AnsiAt(list, nameAt, itemEnd);
      if (!name) return Text();
      std::size_t after = nameAt + (unicode ? (name->size() + 1) * 2 : name->size() + 1);
      if (after % 2) ++after;
      if (after + 8 <= itemEnd && U32(list, after + 4) == 0xBEEF0004) {
        std::uint16_t extSize = U16(list, after), version = U16(list, after + 2);
        std::size_t longAt = version >= 9 ? 0x2E : version >= 8 ? 0x2A : version >= 7 ? 0x26 : 0x14;
        std::size_t extEnd = std::min<std::size_t>(itemEnd, after + extSize);
        if (version >= 3) {
          if (std::optional<Text> longName = UnicodeAt(list, after + longAt, extEnd); longName && !longName->empty())
            name = longName;
        }
      }
      if (!path.empty() && path.back() != u'\\') path += u'\\';
      path += *name;
    } else {
      return Text();
    }
    at += itemSize;
    ++index;
  }
  return path;
}

// %NAME% replaced by the environment's value, the name without regard to case;
// an unknown name stays as written.
Text Expand(const Text& text) {
  std::vector<Text> environment = win::GetEnvironmentStrings();
  Text out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t close = text[i] == u'%' ? text.find(u'%', i + 1) : Text::npos;
    if (close == Text::npos) {
      out += text[i++];
      continue;
    }
    Text name = text.substr(i + 1, close - i - 1);
    const Text* value = nullptr;
    for (const Text& entry : environment) {
      std::size_t eq = entry.find(u'=');
      if (eq != Text::npos && !name.empty() && vb::EqualsText(TextView(entry).substr(0, eq), name)) {
        value = &entry;
        break;
      }
    }
    if (value) {
      out += value->substr(value->find(u'=') + 1);
      i = close + 1;
    } else {
      out += text.substr(i, close - i);
      i = close;
    }
  }
  return out;
}

// The target of an environment-variable block: its Unicode form, else its ANSI one.
Text EnvironmentTarget(const std::string& block) {
  if (block.size() < 0x314) return Text();
  std::optional<Text> target = UnicodeAt(block, 8 + 260, 8 + 260 + 520);
  if (!target || target->empty()) target = AnsiAt(block, 8, 8 + 260);
  return target ? Expand(*target) : Text();
}

std::string LinkInfoFor(const Text& target) {
  std::string info;
  const bool unc = target.size() > 2 && target[0] == u'\\' && target[1] == u'\\';
  const bool local = target.size() >= 2 && target[1] == u':';
  if (!unc && !local) return info;
  const bool ansi = cp::FitsAnsi(target);
  const std::uint32_t headerSize = ansi ? 0x1C : 0x24;
  std::string body;
  std::uint32_t flags = 0, volumeOffset = 0, localOffset = 0, networkOffset = 0, suffixOffset = 0;
  std::uint32_t localUnicode = 0, suffixUnicode = 0;
  if (local) {
    flags = 1;
    Text root = target.substr(0, 2) + u"\\";
    Text label;
    win::GetVolumeInformationA(root, &label);
    std::string volume;
    AddU32(volume, 0);
    AddU32(volume, win::GetDriveTypeA(root));
    AddU32(volume, 0);  // serial number: none known
    AddU32(volume, 0x10);
    volume += cp::ToAnsi(label);
    volume += '\0';
    PutU32(volume, 0, static_cast<std::uint32_t>(volume.size()));
    volumeOffset = headerSize;
    body += volume;
    localOffset = headerSize + static_cast<std::uint32_t>(body.size());
    body += cp::ToAnsi(target);
    body += '\0';
    suffixOffset = headerSize + static_cast<std::uint32_t>(body.size());
    body += '\0';
    if (!ansi) {
      localUnicode = headerSize + static_cast<std::uint32_t>(body.size());
      for (char16_t c : target) AddU16(body, c);
      AddU16(body, 0);
      suffixUnicode = headerSize + static_cast<std::uint32_t>(body.size());
      AddU16(body, 0);
    }
  } else {
    flags = 2;
    // \\server\share, then the rest as the common path suffix.
    std::size_t shareEnd = target.find(u'\\', 2);
    if (shareEnd != Text::npos) shareEnd = target.find(u'\\', shareEnd + 1);
    Text share = target.substr(0, shareEnd), rest = shareEnd == Text::npos ? Text() : target.substr(shareEnd + 1);
    std::string link;
    AddU32(link, 0);
    AddU32(link, 0);
    AddU32(link, 0x14);
    AddU32(link, 0);
    AddU32(link, 0);
    link += cp::ToAnsi(share);
    link += '\0';
    PutU32(link, 0, static_cast<std::uint32_t>(link.size()));
    networkOffset = headerSize;
    body += link;
    suffixOffset = headerSize + static_cast<std::uint32_t>(body.size());
    body += cp::ToAnsi(rest);
    body += '\0';
    if (!ansi) {
      suffixUnicode = headerSize + static_cast<std::uint32_t>(body.size());
      for (char16_t c : rest) AddU16(body, c);
      AddU16(body, 0);
    }
  }
  AddU32(info, headerSize + static_cast<std::uint32_t>(body.size()));
  AddU32(info, headerSize);
  AddU32(info, flags);
  AddU32(info, volumeOffset);
  AddU32(info, localOffset);
  AddU32(info, networkOffset);
  AddU32(info, suffixOffset);
  if (!ansi) {
    AddU32(info, localUnicode);
    AddU32(info, suffixUnicode);
  }
  return info + body;
}

std::string NewHeader() {
  std::string h(kHeaderSize, '\0');
  PutU32(h, 0, kHeaderSize);
  std::memcpy(h.data() + 4, kLinkClsid, 16);
  PutU32(h, 60, win::SW_SHOWNORMAL);
  return h;
}

bool EndsWithIgnoringCase(const Text& text, TextView tail) {
  return text.size() >= tail.size() && vb::EqualsText(TextView(text).substr(text.size() - tail.size()), tail);
}

// The relative path from the link's folder to the target, as the shell writes it
// (".\name", "..\dir\name"); empty on another drive.
Text RelativeFrom(const Text& linkPath, const Text& target) {
  auto parts = [](const Text& p) {
    std::vector<Text> out;
    std::size_t start = 0;
    while (start <= p.size()) {
      std::size_t end = p.find_first_of(u"\\/", start);
      if (end == Text::npos) end = p.size();
      if (end > start) out.push_back(p.substr(start, end - start));
      start = end + 1;
    }
    return out;
  };
  std::vector<Text> from = parts(linkPath), to = parts(target);
  if (from.empty() || to.empty() || !vb::EqualsText(from[0], to[0])) return Text();
  from.pop_back();  // the link's own name
  std::size_t common = 0;
  while (common < from.size() && common + 1 < to.size() && vb::EqualsText(from[common], to[common])) ++common;
  Text rel = common == from.size() ? Text(u".") : Text();
  for (std::size_t i = common; i < from.size(); ++i) rel += rel.empty() ? u".." : u"\\..";
  for (std::size_t i = common; i < to.size(); ++i) rel += u"\\" + to[i];
  return rel;
}

}  // namespace

namespace shell {

ShellLink::ShellLink() : header_(NewHeader()) {}

bool ShellLink::Parse(const std::string& b) {
  *this = ShellLink();
  const std::size_t size = b.size();
  if (size < kHeaderSize || U32(b, 0) != kHeaderSize || std::memcmp(b.data() + 4, kLinkClsid, 16) != 0) return false;
  ShellLink link;
  link.header_ = b.substr(0, kHeaderSize);
  const std::uint32_t flags = U32(b, 20);
  std::size_t at = kHeaderSize;
  if (flags & kHasItemList) {
    if (at + 2 > size) return false;
    std::size_t listSize = U16(b, at);
    if (at + 2 + listSize > size) return false;
    link.itemList_ = b.substr(at, 2 + listSize);
    at += 2 + listSize;
  }
  if (flags & kHasLinkInfo) {
    if (at + 4 > size) return false;
    std::size_t infoSize = U32(b, at);
    if (infoSize < 4 || infoSize > size - at) return false;
    link.linkInfo_ = b.substr(at, infoSize);
    at += infoSize;
  }
  const bool unicode = (flags & kIsUnicode) != 0;
  for (int i = 0; i < 5; ++i) {
    if (!(flags & kStringFlags[i])) continue;
    if (at + 2 > size) return false;
    std::size_t count = U16(b, at);
    at += 2;
    std::size_t bytes = unicode ? count * 2 : count;
    if (bytes > size - at) return false;
    Text s;
    if (unicode) {
      for (std::size_t k = 0; k < count; ++k) s += static_cast<char16_t>(U16(b, at + 2 * k));
    } else {
      s = cp::FromAnsi(std::string_view(b).substr(at, count));
    }
    link.strings_[i] = s;
    at += bytes;
  }
  while (at + 4 <= size) {
    std::uint32_t blockSize = U32(b, at);
    if (blockSize < 4) break;  // the terminal block
    if (blockSize < 8 || blockSize > size - at) return false;
    link.extraBlocks_.push_back(b.substr(at, blockSize));
    at += blockSize;
  }
  link.target_ = LinkInfoTarget(link.linkInfo_);
  if (link.target_.empty()) link.target_ = ItemListTarget(link.itemList_);
  for (const std::string& block : link.extraBlocks_)
    if (link.target_.empty() && U32(block, 4) == 0xA0000001) link.target_ = EnvironmentTarget(block);
  *this = std::move(link);
  return true;
}

std::string ShellLink::Serialize() const {
  std::string out = header_;
  std::uint32_t flags = U32(out, 20) & ~(kHasItemList | kHasLinkInfo | 0x7Cu);
  if (!linkInfo_.empty()) flags &= ~kForceNoLinkInfo;
  flags |= kIsUnicode;
  if (!itemList_.empty()) flags |= kHasItemList;
  if (!linkInfo_.empty()) flags |= kHasLinkInfo;
  for (int i = 0; i < 5; ++i)
    if (strings_[i]) flags |= kStringFlags[i];
  bool expString = false, darwin = false;
  for (const std::string& block : extraBlocks_) {
    expString = expString || U32(block, 4) == 0xA0000001;
    darwin = darwin || U32(block, 4) == 0xA0000006;
  }
  if (!expString) flags &= ~kHasExpString;
  if (!darwin) flags &= ~kHasDarwinId;
  PutU32(out, 20, flags);
  out += itemList_;
  out += linkInfo_;
  for (const std::optional<Text>& s : strings_) {
    if (!s) continue;
    std::size_t count = std::min<std::size_t>(s->size(), 0xFFFF);
    AddU16(out, static_cast<std::uint16_t>(count));
    for (std::size_t k = 0; k < count; ++k) AddU16(out, (*s)[k]);
  }
  for (const std::string& block : extraBlocks_) out += block;
  AddU32(out, 0);
  return out;
}

bool ShellLink::Load(const Text& linkPath) {
  *this = ShellLink();
  win::HANDLE h = win::CreateFileA(linkPath, win::GENERIC_READ,
                                   win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE,
                                   win::OPEN_EXISTING);
  if (h == win::INVALID_HANDLE_VALUE) return false;
  std::string bytes;
  char buf[65536];
  win::DWORD got = 0;
  bool ok = true;
  while (ok && win::ReadFile(h, buf, sizeof buf, &got) && got > 0) {
    bytes.append(buf, got);
    if (bytes.size() > kMaxFile) ok = false;
  }
  win::CloseHandle(h);
  return ok && Parse(bytes);
}

bool ShellLink::Save(const Text& linkPath) const {
  if (!EndsWithIgnoringCase(linkPath, u".lnk")) {
    win::SetLastError(win::ERROR_INVALID_NAME);
    return false;
  }
  ShellLink copy = *this;
  if (copy.relativeStale_) {
    // A relative path left stale by a new target is written anew for this place.
    Text rel = RelativeFrom(linkPath, copy.target_);
    if (rel.empty()) copy.strings_[kRelativePath].reset();
    else copy.strings_[kRelativePath] = rel;
  }
  std::string bytes = copy.Serialize();
  // Written beside the link and renamed over it, so a failed write leaves the old one.
  Text temporary = linkPath + u".zemfo-new";
  win::HANDLE h = win::CreateFileA(temporary, win::GENERIC_WRITE, 0, win::CREATE_ALWAYS);
  if (h == win::INVALID_HANDLE_VALUE) return false;
  win::DWORD written = 0;
  bool ok = win::WriteFile(h, bytes.data(), static_cast<win::DWORD>(bytes.size()), &written) &&
            written == bytes.size();
  ok = win::CloseHandle(h) && ok;
  if (ok) ok = win::MoveFileExA(temporary, linkPath, win::MOVEFILE_REPLACE_EXISTING);
  if (!ok) {
    win::DWORD error = win::GetLastError();
    win::DeleteFileA(temporary);
    win::SetLastError(error);
  }
  return ok;
}

Text ShellLink::TargetPath() const { return target_; }

void ShellLink::SetTargetPath(const Text& path) {
  if (!target_.empty() && vb::EqualsText(path, target_)) return;
  target_ = path;
  itemList_.clear();
  linkInfo_ = LinkInfoFor(path);
  std::vector<std::string> kept;
  for (std::string& block : extraBlocks_)
    if (!DescribesTarget(U32(block, 4))) kept.push_back(std::move(block));
  extraBlocks_ = std::move(kept);
  relativeStale_ = strings_[kRelativePath].has_value();  // written anew on saving
  // The header's copy of the target's attributes, times and size.
  win::WIN32_FIND_DATA data;
  win::HANDLE find = path.empty() ? win::INVALID_HANDLE_VALUE : win::FindFirstFileA(path, data);
  if (find != win::INVALID_HANDLE_VALUE) {
    win::FindClose(find);
  } else {
    data = win::WIN32_FIND_DATA();
  }
  PutU32(header_, 24, data.dwFileAttributes);
  auto putTime = [this](std::size_t at, const win::FILETIME& t) {
    PutU32(header_, at, t.dwLowDateTime);
    PutU32(header_, at + 4, t.dwHighDateTime);
  };
  putTime(28, data.ftCreationTime);
  putTime(36, data.ftLastAccessTime);
  putTime(44, data.ftLastWriteTime);
  PutU32(header_, 52, data.nFileSizeLow);
}

Text ShellLink::Arguments() const { return strings_[kArguments].value_or(Text()); }
Text ShellLink::Description() const { return strings_[kName].value_or(Text()); }
Text ShellLink::WorkingDirectory() const { return strings_[kWorkingDir].value_or(Text()); }
Text ShellLink::RelativePath() const { return strings_[kRelativePath].value_or(Text()); }

namespace {
void SetString(std::optional<Text>& slot, const Text& text) {
  if (text.empty()) slot.reset();
  else slot = text;
}
}  // namespace

void ShellLink::SetArguments(const Text& text) { SetString(strings_[kArguments], text); }
void ShellLink::SetDescription(const Text& text) { SetString(strings_[kName], text); }
void ShellLink::SetWorkingDirectory(const Text& text) { SetString(strings_[kWorkingDir], text); }
void ShellLink::SetRelativePath(const Text& text) { SetString(strings_[kRelativePath], text); }

Text ShellLink::IconLocation() const {
  std::int32_t index = static_cast<std::int32_t>(U32(header_, 56));
  return strings_[kIconLocation].value_or(Text()) + u"," + cp::Ascii(std::to_string(index));
}

void ShellLink::SetIconLocation(const Text& text) {
  Text path = text;
  std::int32_t index = 0;
  std::size_t comma = text.find_last_of(u',');
  if (comma != Text::npos) {
    Text number = text.substr(comma + 1);
    std::size_t digits = !number.empty() && number[0] == u'-' ? 1 : 0;
    bool numeric = number.size() > digits && number.size() - digits <= 9;
    for (std::size_t i = digits; i < number.size() && numeric; ++i) numeric = number[i] >= u'0' && number[i] <= u'9';
    if (numeric) {
      path = text.substr(0, comma);
      index = static_cast<std::int32_t>(std::stol(cp::ToUtf8(number)));
    }
  }
  SetString(strings_[kIconLocation], path);
  PutU32(header_, 56, static_cast<std::uint32_t>(index));
}

std::uint32_t ShellLink::ShowCommand() const {
  std::uint32_t show = U32(header_, 60);
  return show == win::SW_SHOWMAXIMIZED || show == win::SW_SHOWMINNOACTIVE ? show : win::SW_SHOWNORMAL;
}

void ShellLink::SetShowCommand(std::uint32_t command) {
  // Any other value reads as a normal window; it is stored so.
  if (command != win::SW_SHOWMAXIMIZED && command != win::SW_SHOWMINNOACTIVE) command = win::SW_SHOWNORMAL;
  PutU32(header_, 60, command);
}

}  // namespace shell
