#include "fido/binkd_config.h"

#include <algorithm>

#include "common/fatal_error.h"
#include "common/line_reader.h"
#include "common/number.h"
#include "common/text.h"
#include "fido/include_path.h"

namespace fido {

namespace {

// Lines of binkd's configuration may hold long host paths.
constexpr std::size_t kMaxLine = 4096;

// binkd's flavour letters.
constexpr std::string_view kFlavourLetters = "IiCcDdOoFfHh";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Takes the decimal digits at the start of `rest` as a number 0..65535;
// false when there are none or they do not fit.
bool TakeNumber(std::string_view& rest, std::uint16_t* value) {
  std::size_t n = 0;
  while (n < rest.size() && common::IsAsciiDigit(rest[n])) ++n;
  if (n == 0 || !common::ParseWord(rest.substr(0, n), value)) return false;
  rest.remove_prefix(n);
  return true;
}

class Reader {
 public:
  Reader(platform::Env& env, BinkdConfig& config) : env_(env), config_(config) {}

  void ReadTop(const std::string& path) {
    std::string text;
    const platform::Status s = platform::ReadWholeFile(env_, path, &text);
    if (!s.ok()) common::FatalError("Error reading mailer CTL.", common::PathDetail(path, s.message));
    ReadText(path, text, 0);
  }

 private:
  [[noreturn]] static void Fail(const std::string& file, int line, const std::string& what,
                                std::string_view detail = {}) {
    common::FatalError("Error in " + file + " line " + std::to_string(line) + ": " + what + ".", detail);
  }

  void ReadText(const std::string& path, const std::string& text, int depth) {
    chain_.push_back(IncludeKey(path));
    common::LineReader lines(text, kMaxLine);
    std::string line;
    int number = 0;
    while (lines.Next(&line)) ReadLine(SplitBinkdWords(line), path, ++number, depth);
    chain_.pop_back();
  }

  void Include(const std::string& name, const std::string& from, int line, int depth) {
    const std::string path = IncludedPath(from, name);
    if (std::find(chain_.begin(), chain_.end(), IncludeKey(path)) != chain_.end()) {
      Fail(from, line, "include loop at " + path);
    }
    if (depth + 1 > kMaxIncludeDepth) Fail(from, line, "includes nested too deep at " + path);
    std::string text;
    const platform::Status s = platform::ReadWholeFile(env_, path, &text);
    if (!s.ok()) Fail(from, line, "cannot read " + path, common::PathDetail(path, s.message));
    ReadText(path, text, depth + 1);
  }

  void ReadLine(const std::vector<std::string>& words, const std::string& file, int line, int depth) {
    if (words.empty()) return;
    const std::string keyword = common::UpperCopy(words[0]);
    if (keyword == "ASO") {
      config_.aso = true;
    } else if (words.size() < 2) {
      return;
    } else if (keyword == "DOMAIN") {
      ReadDomain(words, file, line);
    } else if (keyword == "FILEBOX" || keyword == "BRAKEBOX") {
      config_.box_dirs.push_back(ExpandBinkdVars(env_, words[1]));
      if (keyword == "FILEBOX") config_.short_box_dirs.push_back(config_.box_dirs.back());
    } else if (keyword == "INCLUDE") {
      Include(ExpandBinkdVars(env_, words[1]), file, line, depth);
    } else if (keyword == "ADDRESS") {
      FidoAddress address;
      if (!has_main_ && ParseBinkdAddress(words[1], nullptr, &address)) {
        main_ = address;
        has_main_ = true;
      }
    } else if (keyword == "NODE") {
      ReadNode(words, file, line);
    }
  }

  void ReadDomain(const std::vector<std::string>& words, const std::string& file, int line) {
    if (words.size() >= 3 && common::EqualsIgnoreCase(words[2], "alias-for")) return;
    BinkdDomain domain;
    domain.name = words[1];
    if (words.size() < 4) Fail(file, line, "domain " + domain.name + " needs a path and a zone");
    if (!common::ParseWord(words[3], &domain.default_zone) || domain.default_zone == 0) {
      Fail(file, line, "the zone " + words[3] + " of domain " + domain.name + " is not a number 1 to 65535");
    }
    domain.path = ExpandBinkdVars(env_, words[2]);
    config_.domains.push_back(std::move(domain));
  }

  // node ADDR [options] [hosts [password [flavour [obox [ibox]]]]]: the
  // options start with "-" ("-bw" and "-pipe" take the next word); a "-"
  // alone holds a place without a value.
  void ReadNode(const std::vector<std::string>& words, const std::string& file, int line) {
    std::vector<std::string_view> fields;
    for (std::size_t i = 1; i < words.size(); ++i) {
      const std::string& w = words[i];
      if (w.size() > 1 && w[0] == '-') {
        if (common::EqualsIgnoreCase(w, "-bw") || common::EqualsIgnoreCase(w, "-pipe")) ++i;
      } else {
        fields.push_back(w == "-" ? std::string_view() : std::string_view(w));
      }
    }
    if (fields.empty()) return;
    const bool has_box = fields.size() >= 5 && !fields[4].empty();
    const bool has_flavour = fields.size() >= 4 && !fields[3].empty() && fields[3].size() == 1 &&
                             kFlavourLetters.find(fields[3][0]) != std::string_view::npos;
    BinkdNodeBox box;
    const bool parsed = ParseBinkdAddress(fields[0], has_main_ ? &main_ : nullptr, &box.address);
    const auto same = std::find_if(config_.node_boxes.begin(), config_.node_boxes.end(),
                                   [&](const BinkdNodeBox& b) { return parsed && b.address == box.address; });
    if (!has_box) {
      // A line without an outbox matters only for the flavour of an
      // outbox given before; anything else on it is binkd's business.
      if (same != config_.node_boxes.end() && has_flavour) same->flavour = fields[3][0];
      return;
    }
    if (!parsed) {
      Fail(file, line,
           "node " + std::string(fields[0]) +
               (has_main_ ? " is not an address" : " is not a full address, and no address line stands before it"));
    }
    if (fields[3].size() > 0 && !has_flavour) {
      Fail(file, line,
           "node " + std::string(fields[0]) + ": the flavour " + std::string(fields[3]) +
               " is none of i, c, d, o, f, h");
    }
    // Fields given again replace those of an earlier line for the node.
    if (same != config_.node_boxes.end()) {
      same->obox = ExpandBinkdVars(env_, fields[4]);
      if (has_flavour) same->flavour = fields[3][0];
      return;
    }
    if (has_flavour) box.flavour = fields[3][0];
    box.obox = ExpandBinkdVars(env_, fields[4]);
    config_.node_boxes.push_back(std::move(box));
  }

  platform::Env& env_;
  BinkdConfig& config_;
  std::vector<std::string> chain_;  // keys of the files being read
  FidoAddress main_;                // the first address of the first address line
  bool has_main_ = false;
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

std::string ExpandBinkdVars(platform::Env& env, std::string_view word) {
  std::string out;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '%' || i + 1 >= word.size() || IsBlank(word[i + 1])) {
      out.push_back(word[i]);
      continue;
    }
    if (word[i + 1] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < word.size() && word[end] != '%' && !IsBlank(word[end])) ++end;
    out += env.GetEnvVar(common::UpperCopy(word.substr(i + 1, end - i - 1)));
    i = end < word.size() && word[end] == '%' ? end : end - 1;
  }
  return out;
}

bool ParseBinkdAddress(std::string_view text, const FidoAddress* main, FidoAddress* address) {
  const std::size_t at = text.find('@');
  if (at != std::string_view::npos && at + 1 == text.size()) return false;
  std::string_view rest = text.substr(0, at);
  std::uint16_t first = 0;
  bool has_zone = false, has_net = false, has_node = false;
  FidoAddress a = main ? *main : FidoAddress();
  a.Point = 0;
  if (TakeNumber(rest, &first)) {
    if (!rest.empty() && rest[0] == ':') {
      a.Zone = first;
      has_zone = true;
      rest.remove_prefix(1);
      if (!TakeNumber(rest, &first)) return false;
    }
    if (!rest.empty() && rest[0] == '/') {
      a.Net = first;
      has_net = true;
      rest.remove_prefix(1);
      if (!TakeNumber(rest, &a.Node)) return false;
    } else {
      if (has_zone) return false;
      a.Node = first;
    }
    has_node = true;
  }
  if (!rest.empty() && rest[0] == '.') {
    rest.remove_prefix(1);
    if (!TakeNumber(rest, &a.Point)) return false;
  } else if (!has_node) {
    return false;
  }
  if (!rest.empty()) return false;
  // A domain needs the zone written; the parts left out come from `main`.
  if (at != std::string_view::npos && !has_zone) return false;
  if (!main && !(has_zone && has_net && has_node)) return false;
  *address = a;
  return true;
}

BinkdConfig ReadBinkdConfig(platform::Env& env, std::string_view path) {
  BinkdConfig config;
  Reader(env, config).ReadTop(std::string(path));
  return config;
}

}  // namespace fido
