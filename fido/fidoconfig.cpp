#include "fido/fidoconfig.h"

#include <algorithm>
#include <memory>
#include <span>
#include <utility>

#include "common/number.h"
#include "common/text.h"
#include "fido/fidoconfig_lines.h"

namespace fido {

namespace {

// An address as fidoconfig writes it: zone:net/node, an optional .point
// and an optional @domain.
bool ParseFidoAddress(std::string_view text, FidoAddress* address) {
  const std::size_t at = text.find('@');
  std::string head(text.substr(0, at));
  if (head.find('.') == std::string::npos) head += ".0";
  *address = FidoAddress();
  return ParseAddress(at == std::string_view::npos ? std::string_view(head) : head + std::string(text.substr(at)),
                      address);
}

struct Choice {
  std::string_view word;
  int value;
};

constexpr Choice kBundleNameStyles[] = {
    {"TIMESTAMP", static_cast<int>(BundleNameStyle::kTimeStamp)},
    {"ADDRDIFF", static_cast<int>(BundleNameStyle::kAddrDiff)},
    {"ADDRDIFFALWAYS", static_cast<int>(BundleNameStyle::kAddrDiffAlways)},
    {"AMIGA", static_cast<int>(BundleNameStyle::kAmiga)},
    {"ADDRSCRC32", static_cast<int>(BundleNameStyle::kAddrsCrc32)},
    {"ADDRSCRC32ALWAYS", static_cast<int>(BundleNameStyle::kAddrsCrc32Always)},
};

constexpr Choice kFlavours[] = {
    {"NORMAL", static_cast<int>(LinkFlavour::kNormal)},       {"HOLD", static_cast<int>(LinkFlavour::kHold)},
    {"CRASH", static_cast<int>(LinkFlavour::kCrash)},         {"DIRECT", static_cast<int>(LinkFlavour::kDirect)},
    {"IMMEDIATE", static_cast<int>(LinkFlavour::kImmediate)},
};

constexpr Choice kBools[] = {{"", 1}, {"ON", 1}, {"YES", 1}, {"1", 1}, {"OFF", 0}, {"NO", 0}, {"0", 0}};

bool Choose(std::span<const Choice> choices, std::string_view word, int* value) {
  const std::string upper = common::UpperCopy(word);
  for (const Choice& c : choices) {
    if (upper == c.word) {
      *value = c.value;
      return true;
    }
  }
  return false;
}

class FidoKeywords {
 public:
  explicit FidoKeywords(FidoConfig& config) : config_(config) {}

  void Line(std::string_view written, std::string_view value, const std::string& file, int line) {
    Keyword(common::UpperCopy(written), std::string(written), value, file, line);
  }

 private:
  // The block that link keywords change: the defaults while they are
  // being described, else the last link.
  FidoLink& Block(const std::string& keyword, const std::string& file, int line) {
    if (in_defaults_) return defaults_;
    if (config_.links.empty()) FailFidoLine(file, line, keyword + " stands outside a Link block");
    return config_.links.back();
  }

  // `keyword` is upper-cased, `written` as the line has it (for messages).
  void Keyword(const std::string& keyword, const std::string& written, std::string_view value, const std::string& file,
               int line) {
    if (keyword == "ADDRESS") {
      const std::string_view text = value.substr(0, value.find_first_of(" \t"));
      FidoAddress address;
      if (text.empty()) FailFidoLine(file, line, written + " needs an address");
      if (!ParseFidoAddress(text, &address))
        FailFidoLine(file, line, written + " " + std::string(text) + " is not an address");
      config_.addresses.push_back(address);
    } else if (std::string* path = PathOf(keyword)) {
      if (value.empty()) FailFidoLine(file, line, written + " needs a path");
      if (!path->empty()) FailFidoLine(file, line, written + " is given twice");
      *path = value;
    } else if (keyword == "BUNDLENAMESTYLE") {
      config_.bundle_name_style =
          static_cast<BundleNameStyle>(ChooseOrFailFidoLine(kBundleNameStyles, written, value, file, line));
    } else if (keyword == "SEPARATEBUNDLES") {
      config_.separate_bundles = ChooseOrFailFidoLine(kBools, written, value, file, line) != 0;
    } else if (keyword == "LINK") {
      if (value.empty()) FailFidoLine(file, line, written + " needs a name");
      FidoLink link = has_defaults_ ? defaults_ : FidoLink();
      link.name = value;
      link.file = file;
      link.line = line;
      config_.links.push_back(std::move(link));
      in_defaults_ = false;
      file_box_here_ = false;
    } else if (keyword == "LINKDEFAULTS") {
      const std::string how = common::UpperCopy(value);
      if (how.empty() || how == "BEGIN") {
        in_defaults_ = true;
        has_defaults_ = true;
      } else if (how == "END" || how == "DESTROY") {
        in_defaults_ = false;
        if (how == "DESTROY") {
          has_defaults_ = false;
          defaults_ = FidoLink();
        }
      } else {
        FailFidoLine(file, line, written + " takes begin, end or destroy");
      }
      file_box_here_ = false;
    } else {
      LinkKeyword(keyword, written, value, file, line);
    }
  }

  void LinkKeyword(const std::string& keyword, const std::string& written, std::string_view value,
                   const std::string& file, int line) {
    if (keyword == "AKA") {
      FidoLink& link = Block(written, file, line);
      if (value.empty()) FailFidoLine(file, line, written + " needs an address");
      if (!ParseFidoAddress(value, &link.aka))
        FailFidoLine(file, line, written + " " + std::string(value) + " is not an address");
      link.has_aka = true;
    } else if (keyword == "FILEBOX") {
      FidoLink& link = Block(written, file, line);
      if (value.empty()) FailFidoLine(file, line, written + " needs a path");
      if (file_box_here_) FailFidoLine(file, line, written + " is given twice for one link");
      link.file_box = value;
      file_box_here_ = true;
    } else if (keyword == "FILEBOXALWAYS") {
      FidoLink& link = Block(written, file, line);
      link.file_box_always = ChooseOrFailFidoLine(kBools, written, value, file, line) != 0;
    } else if (keyword == "FLAVOUR" || keyword == "NETMAILFLAVOUR" || keyword == "ECHOMAILFLAVOUR" ||
               keyword == "FILEECHOFLAVOUR") {
      FidoLink& link = Block(written, file, line);
      const auto flavour = static_cast<LinkFlavour>(ChooseOrFailFidoLine(kFlavours, written, value, file, line));
      if (keyword == "FLAVOUR" || keyword == "NETMAILFLAVOUR") link.netmail_flavour = flavour;
      if (keyword == "FLAVOUR" || keyword == "ECHOMAILFLAVOUR") link.echomail_flavour = flavour;
      if (keyword == "FLAVOUR" || keyword == "FILEECHOFLAVOUR") link.fileecho_flavour = flavour;
    } else if (keyword == "PAUSE") {
      FidoLink& link = Block(written, file, line);
      const std::string how = common::UpperCopy(value);
      if (how.empty() || how == "ON") {
        link.echo_paused = link.file_paused = true;
      } else if (how == "OFF") {
        link.echo_paused = link.file_paused = false;
      } else if (how == "EAREA") {
        link.echo_paused = true;
      } else if (how == "FAREA") {
        link.file_paused = true;
      } else {
        FailFidoLine(file, line, written + " takes on, off, earea or farea");
      }
    } else if (keyword == "AUTOPAUSE") {
      FidoLink& link = Block(written, file, line);
      const bool digits = !value.empty() && std::all_of(value.begin(), value.end(), common::IsAsciiDigit);
      if (!digits || !common::ParseWord(value, &link.auto_pause_days)) {
        FailFidoLine(file, line, written + " needs a number of days 0 to 65535");
      }
    }
  }

  std::string* PathOf(const std::string& keyword) {
    if (keyword == "OUTBOUND") return &config_.outbound;
    if (keyword == "FILEBOXESDIR") return &config_.file_boxes_dir;
    if (keyword == "TEMPOUTBOUND") return &config_.temp_outbound;
    if (keyword == "TICOUTBOUND") return &config_.tic_outbound;
    if (keyword == "BUSYFILEDIR") return &config_.busy_file_dir;
    return nullptr;
  }

  int ChooseOrFailFidoLine(std::span<const Choice> choices, const std::string& keyword, std::string_view value,
                           const std::string& file, int line) {
    int chosen = 0;
    if (Choose(choices, value, &chosen)) return chosen;
    std::string words;
    for (const Choice& c : choices) {
      if (!c.word.empty()) words += (words.empty() ? "" : ", ") + common::UpperCopy(c.word);
    }
    if (value.empty()) FailFidoLine(file, line, keyword + " needs one of " + words);
    FailFidoLine(file, line, keyword + " " + std::string(value) + " is none of " + words);
  }

  FidoConfig& config_;
  FidoLink defaults_;
  bool has_defaults_ = false;   // a LinkDefaults block has been begun and not destroyed
  bool in_defaults_ = false;    // link keywords change the defaults
  bool file_box_here_ = false;  // the block being read has its own FileBox line
};

}  // namespace

FidoConfig ReadFidoConfig(platform::Env& env, std::string_view path, const FidoConfigOptions& options) {
  FidoConfig config;
  FidoKeywords keywords(config);
  ReadFidoLines(env, path, options.os,
                [&](std::string_view written, std::string_view value, const std::string& file, int line) {
                  keywords.Line(written, value, file, line);
                });
  return config;
}

std::string FindFidoConfig(platform::Env& env, std::span<const std::string_view> places) {
  const auto opens = [&](const std::string& path) {
    std::unique_ptr<platform::File> file;
    return !path.empty() && env.OpenRead(path, &file).ok();
  };
  const std::string named = env.GetEnvVar("FIDOCONFIG");
  if (opens(named)) return named;
  for (std::string_view place : places) {
    if (opens(std::string(place))) return std::string(place);
  }
  const std::size_t sep = named.find_last_of("\\/");
  if (sep != std::string::npos) {
    const std::string beside = named.substr(0, sep + 1) + "config";
    if (opens(beside)) return beside;
  }
  return {};
}

}  // namespace fido
