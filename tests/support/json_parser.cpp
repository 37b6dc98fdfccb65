#include "tests/support/json_parser.h"

#include <charconv>
#include <stdexcept>

namespace testing_support {

namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Json Document() {
    Json value = Value();
    SkipSpace();
    if (at_ != text_.size()) Fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + " at offset " + std::to_string(at_));
  }
  void SkipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  char Peek() {
    if (at_ >= text_.size()) Fail("unexpected end");
    return text_[at_];
  }
  void Expect(char c) {
    if (Peek() != c) Fail(std::string("expected '") + c + "'");
    ++at_;
  }
  void Literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) Fail("bad literal");
    at_ += word.size();
  }

  Json Value() {
    if (++depth_ > 100) Fail("nested too deep");
    SkipSpace();
    Json v;
    switch (Peek()) {
      case '{':
        v.type = Json::Type::kObject;
        ++at_;
        SkipSpace();
        if (Peek() == '}') {
          ++at_;
          break;
        }
        for (;;) {
          SkipSpace();
          std::string name = String();
          SkipSpace();
          Expect(':');
          v.members.emplace_back(std::move(name), Value());
          SkipSpace();
          if (Peek() == ',') {
            ++at_;
            continue;
          }
          Expect('}');
          break;
        }
        break;
      case '[':
        v.type = Json::Type::kArray;
        ++at_;
        SkipSpace();
        if (Peek() == ']') {
          ++at_;
          break;
        }
        for (;;) {
          v.items.push_back(Value());
          SkipSpace();
          if (Peek() == ',') {
            ++at_;
            continue;
          }
          Expect(']');
          break;
        }
        break;
      case '"':
        v.type = Json::Type::kString;
        v.text = String();
        break;
      case 't':
        Literal("true");
        v.type = Json::Type::kBool;
        v.boolean = true;
        break;
      case 'f':
        Literal("false");
        v.type = Json::Type::kBool;
        break;
      case 'n':
        Literal("null");
        break;
      default:
        v.type = Json::Type::kNumber;
        v.text = Number();
    }
    --depth_;
    return v;
  }

  bool Digit() { return at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; }

  std::string Number() {
    const std::size_t start = at_;
    if (Peek() == '-') ++at_;
    if (!Digit()) Fail("bad number");
    if (text_[at_] == '0') {
      ++at_;
    } else {
      while (Digit()) ++at_;
    }
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (!Digit()) Fail("bad fraction");
      while (Digit()) ++at_;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (!Digit()) Fail("bad exponent");
      while (Digit()) ++at_;
    }
    return std::string(text_.substr(start, at_ - start));
  }

  unsigned Hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = Peek();
      ++at_;
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= c - '0';
      } else if (c >= 'a' && c <= 'f') {
        value |= c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        value |= c - 'A' + 10;
      } else {
        Fail("bad \\u escape");
      }
    }
    return value;
  }

  static void AppendUtf8(unsigned code, std::string& out) {
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }

  std::string String() {
    Expect('"');
    std::string out;
    for (;;) {
      const char c = Peek();
      ++at_;
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) Fail("raw control character in a string");
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      const char e = Peek();
      ++at_;
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          unsigned code = Hex4();
          if (code >= 0xD800 && code <= 0xDBFF) {
            Expect('\\');
            Expect('u');
            const unsigned low = Hex4();
            if (low < 0xDC00 || low > 0xDFFF) Fail("lone surrogate");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            Fail("lone surrogate");
          }
          AppendUtf8(code, out);
          break;
        }
        default:
          Fail("bad escape");
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int depth_ = 0;
};

}  // namespace

const Json& Json::operator[](std::string_view name) const {
  static const Json kNull;
  for (const auto& [key, value] : members) {
    if (key == name) return value;
  }
  return kNull;
}

bool Json::Has(std::string_view name) const {
  for (const auto& member : members) {
    if (member.first == name) return true;
  }
  return false;
}

std::int64_t Json::Int() const {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (type != Type::kNumber || ec != std::errc() || end != text.data() + text.size()) {
    throw std::runtime_error("not a whole number: " + text);
  }
  return value;
}

double Json::Double() const {
  if (type != Type::kNumber) throw std::runtime_error("not a number");
  return std::stod(text);
}

bool ParseJson(std::string_view text, Json* value, std::string* error) {
  try {
    *value = Parser(text).Document();
    return true;
  } catch (const std::runtime_error& e) {
    *error = e.what();
    return false;
  }
}

}  // namespace testing_support
