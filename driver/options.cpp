#include "driver/options.h"

#include <string_view>

namespace driver {

namespace {

// An option sets its flag, or, without one, takes a value: the file of -c.
struct OptionSpec {
  std::string_view long_name;
  char short_name;
  bool Options::*flag;
};

constexpr OptionSpec kOptions[] = {
    {"config", 'c', nullptr},
    {"dry-run", 'n', &Options::dry_run},
    {"verbose", 'v', &Options::verbose},
    {"quiet", 'q', &Options::quiet},
    {"help", 'h', &Options::help},
    {"version", 'V', &Options::version},
};

bool TakesValue(const OptionSpec& spec) { return spec.flag == nullptr; }

void Set(const OptionSpec& spec, std::string value, Options* options) {
  if (TakesValue(spec)) {
    options->config = std::move(value);
  } else {
    options->*spec.flag = true;
  }
}

// The option that `name` names: itself, or the one long option that it is
// a prefix of. Null, with `*error` set, for none or several.
const OptionSpec* FindLong(std::string_view name, std::string* error) {
  const OptionSpec* found = nullptr;
  int matches = 0;
  std::string candidates;
  for (const OptionSpec& spec : kOptions) {
    if (spec.long_name == name) return &spec;
    if (!name.empty() && spec.long_name.starts_with(name)) {
      found = &spec;
      ++matches;
      candidates += " '--" + std::string(spec.long_name) + "'";
    }
  }
  if (matches == 1) return found;
  const std::string option = "'--" + std::string(name) + "'";
  *error = matches == 0 ? "unrecognized option " + option
                        : "option " + option + " is ambiguous; possibilities:" + candidates;
  return nullptr;
}

const OptionSpec* FindShort(char c) {
  for (const OptionSpec& spec : kOptions) {
    if (spec.short_name == c) return &spec;
  }
  return nullptr;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error) {
  *options = Options();
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_end || arg.size() < 2 || arg[0] != '-') {
      *error = "unexpected argument '" + arg + "'";
      return false;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg[1] == '-') {
      const std::size_t equals = arg.find('=');
      const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      const OptionSpec* spec = FindLong(name, error);
      if (spec == nullptr) return false;
      const std::string full = "'--" + std::string(spec->long_name) + "'";
      std::string value;
      if (equals != std::string::npos) {
        if (!TakesValue(*spec)) {
          *error = "option " + full + " doesn't allow an argument";
          return false;
        }
        value = arg.substr(equals + 1);
      } else if (TakesValue(*spec)) {
        if (i + 1 == args.size()) {
          *error = "option " + full + " requires an argument";
          return false;
        }
        value = args[++i];
      }
      Set(*spec, std::move(value), options);
      continue;
    }
    // A group of short options; one that takes a value takes the rest of
    // the group, or the next argument.
    for (std::size_t k = 1; k < arg.size(); ++k) {
      const OptionSpec* spec = FindShort(arg[k]);
      if (spec == nullptr) {
        *error = std::string("invalid option -- '") + arg[k] + "'";
        return false;
      }
      if (!TakesValue(*spec)) {
        Set(*spec, {}, options);
        continue;
      }
      std::string value = arg.substr(k + 1);
      if (value.empty()) {
        if (i + 1 == args.size()) {
          *error = std::string("option requires an argument -- '") + arg[k] + "'";
          return false;
        }
        value = args[++i];
      }
      Set(*spec, std::move(value), options);
      break;
    }
  }
  return true;
}

std::string Usage() {
  return "Usage: tally [-n] [-v] [-q] [-c FILE]\n"
         "       tally -h | -V\n"
         "Sums what waits in a FidoNet outbound, per link, and writes the "
         "reports that\n"
         "tally.ctl names.\n"
         "\n"
         "  -c, --config FILE  read FILE instead of tally.ctl in the current "
         "directory;\n"
         "                     relative paths start from FILE's directory\n"
         "  -n, --dry-run      print both reports on standard output; write "
         "and post nothing\n"
         "  -v, --verbose      diagnostics on standard error: host paths, "
         "drive mappings\n"
         "  -q, --quiet        print nothing when the run succeeds\n"
         "  -h, --help         show this help and exit\n"
         "  -V, --version      show the version and exit\n"
         "\n"
         "Exit status: 0 after Done., 1 after an error, 2 for a command line "
         "error.\n"
         "See tally(1) and tally.ctl(5).\n";
}

}  // namespace driver
