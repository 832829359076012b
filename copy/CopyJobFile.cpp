// The copy job file format: its lines and keywords.
#include "copy/CopyJobFile.h"

namespace {

// The value after prefix when line starts with it.
std::optional<Text> ValueAfter(const Text& line, TextView prefix) {
  if (line.size() < prefix.size() || TextView(line).substr(0, prefix.size()) != prefix) return std::nullopt;
  return line.substr(prefix.size());
}

}  // namespace

std::vector<Text> SplitJobLines(TextView text) {
  std::vector<Text> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(u"\r\n", start);
    if (end == TextView::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 2;
  }
}

bool IsCopyJob(const std::vector<Text>& lines) { return !lines.empty() && vb::LCase(lines[0]) == u"foldercopy"; }

CopyJob ParseCopyJob(const std::vector<Text>& lines) {
  CopyJob job;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    Text line = vb::LCase(lines[i]);
    if (auto value = ValueAfter(line, u"from:")) job.from = *value;
    else if (auto to = ValueAfter(line, u"to:")) job.to = *to;
    else if (auto masks = ValueAfter(line, u"pat:")) job.masks = *masks;
    else if (auto command = ValueAfter(line, u"shell:")) job.command = *command;
    else if (auto dest2 = ValueAfter(line, u"ntf:")) job.dest2 = *dest2;
    else if (line == u"mov") job.move = true;
    else if (line == u"torecycle") job.toRecycleBin = true;
    else if (line == u"onlymiss") job.onlyMissing = true;
    else if (auto fileList = ValueAfter(line, u"filelist:")) job.fileList = *fileList;
  }
  return job;
}
