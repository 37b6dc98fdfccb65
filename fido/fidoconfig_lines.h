// The preprocessor of husky's fidoconfig: reads a file and those it
// includes as the husky tools read them, and passes on each keyword line of
// the branches being read with its variables put in. Handles comments (and
// "commentChar"), lines continued after " \", "include", "set NAME=VALUE"
// with [NAME] references, environment variables, and
// if/ifdef/ifndef/elseif/else/endif. Backtick commands are never run.
#ifndef TALLY_FIDO_FIDOCONFIG_LINES_H_
#define TALLY_FIDO_FIDOCONFIG_LINES_H_

#include <functional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace fido {

// Deepest nesting of "include" lines below the file read.
inline constexpr int kMaxFidoIncludeDepth = 8;

// Receives a keyword line: the keyword as written and the rest of the line
// (both without surrounding blanks), the file and the 1-based number of the
// line where it starts.
using FidoLineSink =
    std::function<void(std::string_view keyword, std::string_view value, const std::string& file, int line)>;

// Reads `path` and the files it includes, and calls `sink` for every line
// that is not a comment, blank or one of the preprocessor's own. Keywords
// and variable names are matched in any letter case. A relative "include"
// starts in the directory of the file that includes it; an if may close in
// another file than the one that opened it. Predefined variables: [OS]
// (`os`), [configdir] (the directory of `path`), [module] (a blank: tally
// is none of the husky modules), and [[], [`], ["], ['], [#] for those
// characters; a name that is not set is looked up in the environment, and
// an unknown one gives nothing. An "if" compares with == or != (letter case
// ignored) or with =~ or !~ against a pattern of * and ?, may start with
// "not", and is not evaluated inside a branch that is not read.
//
// Ends the run with "Error reading mailer CTL." (the reason in the detail)
// when `path` cannot be read; every other error is FailFidoLine's for the
// line at fault: a file that cannot be included, an include loop, includes
// nested deeper than kMaxFidoIncludeDepth, a backtick command, a misplaced
// elseif, else or endif, an "if" without an operator, an ifdef or ifndef
// without a name, a "set" without "NAME=", or an unknown comment character.
void ReadFidoLines(platform::Env& env, std::string_view path, std::string_view os, const FidoLineSink& sink);

// Ends the run with "Error in FILE line LINE: WHAT." (`detail` for
// standard error).
[[noreturn]] void FailFidoLine(const std::string& file, int line, const std::string& what,
                               std::string_view detail = {});

}  // namespace fido

#endif  // TALLY_FIDO_FIDOCONFIG_LINES_H_
