#include "fido/fidoconfig_lines.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/dos_path.h"
#include "common/fatal_error.h"
#include "common/line_reader.h"
#include "common/text.h"
#include "fido/include_path.h"

namespace fido {

namespace {

// fidoconfig lines may be long: areafix writes every link of an area on
// its EchoArea line.
constexpr std::size_t kMaxFidoLine = 1 << 20;

// The characters that "commentChar" may choose.
constexpr std::string_view kCommentChars = "!#$%;";

bool IsLineBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Splits `line` into its first word and the rest, both without the blanks
// between them.
std::pair<std::string_view, std::string_view> SplitKeyword(std::string_view line) {
  std::size_t end = 0;
  while (end < line.size() && !IsLineBlank(line[end])) ++end;
  std::string_view rest = line.substr(end);
  while (!rest.empty() && IsLineBlank(rest.front())) rest.remove_prefix(1);
  return {line.substr(0, end), Trim(rest)};
}

// Matches `text` against `pattern` ("*" any run, "?" any one character)
// without regard to ASCII letter case.
bool MatchesPattern(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' || common::UpperAsciiChar(pattern[p]) == common::UpperAsciiChar(text[t]))) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// One level of if/ifdef/ifndef.
struct Condition {
  bool outer_active;  // the lines around the if are read
  bool state;         // the branch now being read is taken
  bool was_true;      // a branch of this if has been taken
  bool in_else;
};

class FidoLinesReader {
 public:
  FidoLinesReader(platform::Env& env, std::string_view os, const FidoLineSink& sink) : env_(env), sink_(sink) {
    SetVar("OS", std::string(os));
    SetVar("module", " ");
    for (const char* c : {"[", "`", "\"", "'", "#"}) SetVar(c, c);
  }

  void ReadTop(const std::string& path) {
    SetVar("configdir", std::string(common::DirOf(path)));
    std::string text;
    const platform::Status s = platform::ReadWholeFile(env_, path, &text);
    if (!s.ok()) common::FatalError("Error reading mailer CTL.", common::PathDetail(path, s.message));
    ReadText(path, text, 0);
  }

 private:
  void ReadText(const std::string& path, const std::string& text, int depth) {
    chain_.push_back(IncludeKey(path));
    common::LineReader lines(text, kMaxFidoLine);
    std::string physical;
    int number = 0;
    while (lines.Next(&physical)) {
      ++number;
      const int first = number;
      std::string line;
      // A line ending in " \" goes on in the next one, the backslash dropped.
      while (physical.size() >= 2 && physical.back() == '\\' && physical[physical.size() - 2] == ' ') {
        physical.pop_back();
        line += physical;
        if (!lines.Next(&physical)) break;
        ++number;
      }
      line += physical;
      ReadLine(line, path, first, depth);
    }
    chain_.pop_back();
  }

  void Include(std::string_view name, const std::string& from, int line, int depth) {
    if (name.empty()) FailFidoLine(from, line, "include needs a file name");
    const std::string path = IncludedPath(from, name);
    if (std::find(chain_.begin(), chain_.end(), IncludeKey(path)) != chain_.end()) {
      FailFidoLine(from, line, "include loop at " + path);
    }
    if (depth + 1 > kMaxFidoIncludeDepth) FailFidoLine(from, line, "includes nested too deep at " + path);
    std::string text;
    const platform::Status s = platform::ReadWholeFile(env_, path, &text);
    if (!s.ok()) FailFidoLine(from, line, "cannot read " + path, common::PathDetail(path, s.message));
    ReadText(path, text, depth + 1);
  }

  // Cuts a comment off: the comment character at the start, or standing
  // alone between blanks (or a blank and the end) further on.
  std::string_view StripComment(std::string_view s) const {
    if (!s.empty() && s[0] == comment_char_) return {};
    for (std::size_t i = 1; i < s.size(); ++i) {
      if (s[i] == comment_char_ && IsLineBlank(s[i - 1]) && (i + 1 == s.size() || IsSpace(s[i + 1]))) {
        s = s.substr(0, i - 1);
        break;
      }
    }
    return Trim(s);
  }

  bool Active() const { return conditions_.empty() || (conditions_.back().outer_active && conditions_.back().state); }

  void ReadLine(std::string_view raw, const std::string& file, int line, int depth) {
    const std::string_view text = StripComment(Trim(raw));
    if (text.empty()) return;
    const auto [word, rest] = SplitKeyword(text);
    const std::string keyword = common::UpperCopy(word);
    if (keyword == "IF" || keyword == "IFDEF" || keyword == "IFNDEF") {
      Condition c{Active(), false, false, false};
      if (c.outer_active) {
        const std::string expanded = Expand(rest, file, line);
        c.state = keyword == "IF" ? Evaluate(expanded, file, line) : IsDefined(expanded, keyword, file, line);
      }
      c.was_true = c.state;
      conditions_.push_back(c);
    } else if (keyword == "ELSEIF" || keyword == "ELIF") {
      if (conditions_.empty() || conditions_.back().in_else) FailFidoLine(file, line, "elseif without its if");
      Condition& c = conditions_.back();
      c.state = !c.was_true && c.outer_active && Evaluate(Expand(rest, file, line), file, line);
      c.was_true = c.was_true || c.state;
    } else if (keyword == "ELSE") {
      if (conditions_.empty() || conditions_.back().in_else) FailFidoLine(file, line, "else without its if");
      Condition& c = conditions_.back();
      c.in_else = true;
      c.state = !c.was_true;
    } else if (keyword == "ENDIF") {
      if (conditions_.empty()) FailFidoLine(file, line, "endif without its if");
      conditions_.pop_back();
    } else if (!Active()) {
      return;
    } else if (keyword == "SET") {
      Set(Expand(rest, file, line), file, line);
    } else if (keyword == "INCLUDE") {
      Include(Trim(Expand(rest, file, line)), file, line, depth);
    } else if (keyword == "COMMENTCHAR") {
      if (rest.empty() || kCommentChars.find(rest[0]) == std::string_view::npos) {
        FailFidoLine(file, line, "commentChar needs one of the characters " + std::string(kCommentChars));
      }
      SetVar(std::string(1, comment_char_), "");
      comment_char_ = rest[0];
      SetVar(std::string(1, comment_char_), std::string(1, comment_char_));
    } else {
      const std::string expanded = Expand(text, file, line);
      const auto [name, value] = SplitKeyword(expanded);
      sink_(name, value, file, line);
    }
  }

  // Puts in [var] references; a backtick command is an error, a lone
  // backtick stays as it is.
  std::string Expand(std::string_view text, const std::string& file, int line) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '`' && text.find('`', i + 1) != std::string_view::npos) {
        FailFidoLine(file, line, "a backtick command is never run");
      }
      const std::size_t close = text[i] == '[' ? text.find(']', i) : std::string_view::npos;
      if (close == std::string_view::npos) {
        out.push_back(text[i]);
        continue;
      }
      out += GetVar(text.substr(i + 1, close - i - 1));
      i = close;
    }
    return out;
  }

  // "set NAME=VALUE"; a value in double quotes ends at the next one not
  // after a backslash. An empty value unsets the variable.
  void Set(std::string_view text, const std::string& file, int line) {
    const std::size_t eq = text.find('=');
    const std::string_view name = Trim(text.substr(0, eq == std::string_view::npos ? 0 : eq));
    if (eq == std::string_view::npos || name.empty()) FailFidoLine(file, line, "set needs NAME=VALUE");
    std::string_view value = Trim(text.substr(eq + 1));
    if (!value.empty() && value[0] == '"') {
      std::size_t end = 1;
      while (end < value.size() && (value[end] != '"' || value[end - 1] == '\\')) ++end;
      value = value.substr(1, end - 1);
    }
    SetVar(std::string(name), std::string(value));
  }

  // "[not] LEFT op RIGHT" with op one of == != (letter case ignored) and
  // =~ !~ (RIGHT a pattern of * and ?); quotes hide operators and stay
  // part of the text compared.
  bool Evaluate(std::string_view text, const std::string& file, int line) {
    std::string_view s = Trim(text);
    bool result = true;
    if (s.size() >= 4 && common::EqualsIgnoreCase(s.substr(0, 4), "not ")) {
      result = false;
      s = Trim(s.substr(4));
    }
    bool quoted = false;
    std::size_t op = 0;
    for (; op + 1 < s.size(); ++op) {
      if (s[op] == '\\' && (s[op + 1] == '\\' || s[op + 1] == '"')) {
        ++op;
      } else if (s[op] == '"') {
        quoted = !quoted;
      } else if (!quoted && (s[op] == '=' || s[op] == '!') && (s[op + 1] == '=' || s[op + 1] == '~')) {
        break;
      }
    }
    if (op + 1 >= s.size()) FailFidoLine(file, line, "if needs ==, !=, =~ or !~");
    const std::string_view left = Trim(s.substr(0, op));
    const std::string_view right = Trim(s.substr(op + 2));
    const bool match = s[op + 1] == '~' ? MatchesPattern(right, left) : common::EqualsIgnoreCase(left, right);
    return result == (match != (s[op] == '!'));
  }

  bool IsDefined(std::string_view text, const std::string& keyword, const std::string& file, int line) {
    const std::string_view name = Trim(text);
    if (name.empty()) FailFidoLine(file, line, keyword == "IFDEF" ? "ifdef needs a name" : "ifndef needs a name");
    return !GetVar(name).empty() != (keyword == "IFNDEF");
  }

  std::string GetVar(std::string_view name) {
    const std::string key = common::UpperCopy(name);
    for (const auto& [k, v] : vars_) {
      if (k == key) return v;
    }
    return env_.GetEnvVar(name);
  }

  void SetVar(const std::string& name, std::string value) {
    const std::string key = common::UpperCopy(name);
    std::erase_if(vars_, [&](const auto& var) { return var.first == key; });
    if (!value.empty()) vars_.emplace_back(key, std::move(value));
  }

  platform::Env& env_;
  const FidoLineSink& sink_;
  std::vector<std::pair<std::string, std::string>> vars_;  // upper-cased name, value never empty
  std::vector<Condition> conditions_;
  std::vector<std::string> chain_;  // keys of the files being read
  char comment_char_ = '#';
};

}  // namespace

void FailFidoLine(const std::string& file, int line, const std::string& what, std::string_view detail) {
  common::FatalError("Error in " + file + " line " + std::to_string(line) + ": " + what + ".", detail);
}

void ReadFidoLines(platform::Env& env, std::string_view path, std::string_view os, const FidoLineSink& sink) {
  FidoLinesReader(env, os, sink).ReadTop(std::string(path));
}

}  // namespace fido
