// tally.ctl: setting lines "Key value ...", comments and empty lines
// dropped. One tokenizer reads every line alike: the key is the line's
// first word, the words after it are separated by spaces or tabs (a tab is
// a typing variant of the space) and end at the first ";". A word that
// starts with a double quote runs to the closing one and may hold spaces
// ("C:\Program Files\..."); the quotes are no part of it.
#ifndef TALLY_DRIVER_CONTROL_FILE_H_
#define TALLY_DRIVER_CONTROL_FILE_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace driver {

// One significant line of tally.ctl.
struct CtlEntry {
  std::string key;                 // the line's first word, as written
  std::vector<std::string> words;  // the words after it, up to the first ";"
  int line = 0;                    // the line's number in the file, from 1
  // No space or tab follows the key: the line sets nothing.
  bool bare = false;
};

// The significant lines of `text`: every line that is not empty and does
// not start with "#", "%", "'", "/" or ";". CR, CR LF and LF end a line;
// Ctrl-Z ends the text; a UTF-8 byte-order mark at its start is skipped. A line is kept whole: a host path may be far
// longer than 255 bytes.
std::vector<CtlEntry> TokenizeCtl(std::string_view text);

class ControlFile {
 public:
  // Reads `name` through `env`. Ends the run with "Configuration file not
  // found!" when it cannot be opened and "Error reading configuration
  // file" when it cannot be read.
  void LoadCtl(platform::Env& env, std::string_view name);

  // Takes the significant lines of `text` (see TokenizeCtl), read from the
  // file that `where` names for messages.
  void Parse(std::string_view text, std::string_view where = "tally.ctl");

  // The value of a key that stands once (letter case ignored): the first
  // word after it. Empty when no line carries the key; of several lines,
  // the last one wins (a bare key sets nothing). Ends the run with "Error
  // in tally.ctl: the value of KEY holds a control character." when the
  // value holds a byte below 32 or 127.
  std::string Value(std::string_view key) const;

  // The lines of a key that may stand on as many lines as needed (letter
  // case ignored), in order; lines without a word are passed over.
  std::vector<const CtlEntry*> All(std::string_view key) const;

  const std::vector<CtlEntry>& Entries() const { return entries_; }

  // The text that LoadCtl read, as it was in the file.
  const std::string& Text() const { return text_; }

  // The file for messages: its name as given and the host path it became
  // ("tally.ctl -> /home/fido/tally.ctl"), once loaded.
  const std::string& Where() const { return where_; }

 private:
  std::vector<CtlEntry> entries_;
  std::string where_ = "tally.ctl";
  std::string text_;
};

}  // namespace driver

#endif  // TALLY_DRIVER_CONTROL_FILE_H_
