#include "tests/support/prometheus_parser.h"

#include <cctype>
#include <set>
#include <stdexcept>

namespace testing_support {

namespace {

bool NameStart(char c, bool colon) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || (colon && c == ':'); }
bool NameChar(char c, bool colon) { return NameStart(c, colon) || std::isdigit(static_cast<unsigned char>(c)); }

class Line {
 public:
  explicit Line(std::string_view text) : text_(text) {}
  [[noreturn]] static void Fail(const std::string& what) { throw std::runtime_error(what); }
  bool AtEnd() const { return at_ == text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[at_]; }
  void Expect(char c) {
    if (Peek() != c) Fail(std::string("expected '") + c + "' at column " + std::to_string(at_ + 1));
    ++at_;
  }
  std::string Name(bool colon) {
    const std::size_t from = at_;
    if (!NameStart(Peek(), colon)) Fail("bad name at column " + std::to_string(at_ + 1));
    while (!AtEnd() && NameChar(Peek(), colon)) ++at_;
    return std::string(text_.substr(from, at_ - from));
  }
  // Up to the next blank or the end.
  std::string Word() {
    const std::size_t from = at_;
    while (!AtEnd() && Peek() != ' ') ++at_;
    if (from == at_) Fail("missing value at column " + std::to_string(at_ + 1));
    return std::string(text_.substr(from, at_ - from));
  }
  std::string Rest() {
    std::string out(text_.substr(at_));
    at_ = text_.size();
    return out;
  }
  std::string LabelValue() {
    Expect('"');
    std::string out;
    for (;;) {
      if (AtEnd()) Fail("unterminated label value");
      const char c = text_[at_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      const char e = Peek();
      ++at_;
      if (e == '\\' || e == '"') {
        out += e;
      } else if (e == 'n') {
        out += '\n';
      } else {
        Fail("bad escape in label value");
      }
    }
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

void CheckValue(const std::string& v) {
  if (v == "+Inf" || v == "-Inf" || v == "NaN") return;
  std::size_t i = 0;
  if (v[i] == '+' || v[i] == '-') ++i;
  bool digits = false;
  while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) ++i, digits = true;
  if (i < v.size() && v[i] == '.') {
    ++i;
    while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) ++i, digits = true;
  }
  if (digits && i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
    ++i;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
    bool exp = false;
    while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) ++i, exp = true;
    if (!exp) digits = false;
  }
  if (!digits || i != v.size()) Line::Fail("bad value '" + v + "'");
}

std::string UnescapeHelp(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) Line::Fail("bad escape in HELP");
    if (text[i] == '\\') {
      out += '\\';
    } else if (text[i] == 'n') {
      out += '\n';
    } else {
      Line::Fail("bad escape in HELP");
    }
  }
  return out;
}

}  // namespace

bool ParsePrometheusText(std::string_view text, std::vector<PromFamily>* families, std::string* error) {
  families->clear();
  std::set<std::string> closed;  // families whose samples have ended
  std::set<std::string> seen_samples;
  int number = 0;
  try {
    if (text.empty() || text.back() != '\n') Line::Fail("the text does not end with a line feed");
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find('\n', at);
      const std::string_view raw = text.substr(at, end - at);
      at = end + 1;
      ++number;
      if (raw.empty()) Line::Fail("empty line");
      Line line(raw);
      const auto family = [&](const std::string& name) -> PromFamily& {
        if (families->empty() || families->back().name != name) {
          if (!families->empty()) closed.insert(families->back().name);
          if (closed.count(name) != 0) Line::Fail("family " + name + " appears twice");
          families->push_back({name, "", "", {}});
        }
        return families->back();
      };
      if (raw[0] == '#') {
        line.Expect('#');
        line.Expect(' ');
        const std::string keyword = line.Word();
        if (keyword != "HELP" && keyword != "TYPE") Line::Fail("a comment other than HELP or TYPE");
        line.Expect(' ');
        PromFamily& f = family(line.Name(true));
        if (!f.samples.empty()) Line::Fail(keyword + " after the samples of " + f.name);
        line.Expect(' ');
        if (keyword == "HELP") {
          if (!f.help.empty()) Line::Fail("second HELP for " + f.name);
          f.help = UnescapeHelp(line.Rest());
          if (f.help.empty()) Line::Fail("empty HELP for " + f.name);
        } else {
          if (!f.type.empty()) Line::Fail("second TYPE for " + f.name);
          f.type = line.Word();
          static const std::set<std::string> kTypes = {"counter", "gauge", "histogram", "summary", "untyped"};
          if (kTypes.count(f.type) == 0) Line::Fail("unknown type " + f.type);
          if (!line.AtEnd()) Line::Fail("text after the type");
        }
        continue;
      }
      PromSample s;
      s.name = line.Name(true);
      std::string key = s.name + "{";
      if (line.Peek() == '{') {
        line.Expect('{');
        while (line.Peek() != '}') {
          const std::string label = line.Name(false);
          line.Expect('=');
          const std::string value = line.LabelValue();
          if (!s.labels.emplace(label, value).second) Line::Fail("label " + label + " twice");
          if (line.Peek() != '}') line.Expect(',');
        }
        line.Expect('}');
      }
      for (const auto& [k, v] : s.labels) key += k + "=" + v + ",";
      line.Expect(' ');
      s.value = line.Word();
      CheckValue(s.value);
      if (!line.AtEnd()) {
        line.Expect(' ');
        const std::string stamp = line.Word();
        for (const char c : stamp) {
          if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-') Line::Fail("bad time stamp");
        }
        s.timestamp = true;
        if (!line.AtEnd()) Line::Fail("text after the time stamp");
      }
      if (!seen_samples.insert(key).second) Line::Fail("sample " + key + "} twice");
      family(s.name).samples.push_back(std::move(s));
    }
  } catch (const std::runtime_error& e) {
    *error = "line " + std::to_string(number) + ": " + e.what();
    return false;
  }
  return true;
}

const PromSample* FindSample(const std::vector<PromFamily>& families, std::string_view family,
                             const std::map<std::string, std::string>& labels) {
  for (const PromFamily& f : families) {
    if (f.name != family) continue;
    for (const PromSample& s : f.samples) {
      if (s.labels == labels) return &s;
    }
  }
  return nullptr;
}

}  // namespace testing_support
