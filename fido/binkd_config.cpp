#include "fido/binkd_config.h"

#include <algorithm>

#include "common/fatal_error.h"
#include "common/line_reader.h"
#include "common/number.h"
#include "common/text.h"

namespace fido {

namespace {

// Lines of binkd's configuration may hold long host paths.
constexpr std::size_t kMaxLine = 4096;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsAbsolute(std::string_view path) {
  return (!path.empty() && (path[0] == '/' || path[0] == '\\')) || (path.size() >= 2 && path[1] == ':');
}

// The directory part of `path` with its separator; empty for a bare name.
std::string DirOf(std::string_view path) {
  const std::size_t sep = path.find_last_of("\\/:");
  return std::string(sep == std::string_view::npos ? std::string_view() : path.substr(0, sep + 1));
}

// How a file is known on the include chain: letter case and separators
// do not tell files apart.
std::string FileKey(std::string_view path) {
  std::string key = common::UpperCopy(path);
  std::replace(key.begin(), key.end(), '/', '\\');
  return key;
}

class Reader {
 public:
  Reader(platform::Env& env, BinkdConfig& config) : env_(env), config_(config) {}

  void ReadFile(const std::string& path, int depth) {
    if (depth > kMaxIncludeDepth) common::FatalError("Includes nested too deep at " + path + ".");
    const std::string key = FileKey(path);
    if (std::find(chain_.begin(), chain_.end(), key) != chain_.end()) {
      common::FatalError("Include loop at " + path + ".");
    }
    std::string text;
    if (!platform::ReadWholeFile(env_, path, &text).ok()) {
      common::FatalError(depth == 0 ? "Error reading mailer CTL." : "Error reading " + path + ".");
    }
    chain_.push_back(key);
    common::LineReader lines(text, kMaxLine);
    std::string line;
    while (lines.Next(&line)) ReadLine(SplitBinkdWords(line), path, depth);
    chain_.pop_back();
  }

 private:
  void ReadLine(const std::vector<std::string>& words, const std::string& path, int depth) {
    if (words.size() < 2) return;
    const std::string keyword = common::UpperCopy(words[0]);
    if (keyword == "DOMAIN") {
      ReadDomain(words);
    } else if (keyword == "FILEBOX" || keyword == "BRAKEBOX") {
      config_.box_dirs.push_back(words[1]);
    } else if (keyword == "INCLUDE") {
      ReadFile(IsAbsolute(words[1]) ? words[1] : DirOf(path) + words[1], depth + 1);
    }
  }

  void ReadDomain(const std::vector<std::string>& words) {
    if (words.size() >= 3 && common::EqualsIgnoreCase(words[2], "alias-for")) return;
    BinkdDomain domain;
    domain.name = words[1];
    if (words.size() < 4 || !common::ParseWord(words[3], &domain.default_zone) || domain.default_zone == 0) {
      common::FatalError("Error in domain " + domain.name + ".");
    }
    domain.path = words[2];
    config_.domains.push_back(std::move(domain));
  }

  platform::Env& env_;
  BinkdConfig& config_;
  std::vector<std::string> chain_;  // keys of the files being read
};

}  // namespace

std::vector<std::string> SplitBinkdWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size() || line[i] == '#') break;
    std::size_t end;
    if (line[i] == '"') {
      end = std::min(line.find('"', i + 1), line.size());
      words.emplace_back(line.substr(i + 1, end - i - 1));
      ++end;
    } else {
      end = i;
      while (end < line.size() && !IsBlank(line[end])) ++end;
      words.emplace_back(line.substr(i, end - i));
    }
    i = end;
  }
  return words;
}

BinkdConfig ReadBinkdConfig(platform::Env& env, std::string_view path) {
  BinkdConfig config;
  Reader(env, config).ReadFile(std::string(path), 0);
  return config;
}

}  // namespace fido
