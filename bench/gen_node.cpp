// gen_node: writes a synthetic FidoNet node for the benchmark (see
// node_gen.h for its layout). Run tally in the directory it makes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "bench/node_gen.h"

namespace {

// Prints the options and exits with status 2. It never returns, which the value lambda and the
// checks below rely on.
void Usage() {
  std::fprintf(stderr,
               "usage: gen_node [options] DIR\n"
               "  --messages N          NetMail messages (10000)\n"
               "  --attach-share F      share of file-attach messages, 0..1 (0.5)\n"
               "  --files-per-attach F  mean attached files per file-attach message, 1..2 (1.5)\n"
               "  --links N             destination addresses, 1..240 (240)\n"
               "  --boxes N             file boxes in all (1000)\n"
               "  --files-per-box N     files in each box (10)\n"
               "  --subst-boxes N       boxes named by the substitution list (those beyond two per link)\n"
               "  --tobesent N          boxes that hold a TOBESENT.$$$ list (50)\n"
               "  --tobesent-lines N    paths in each list (5)\n"
               "  --match-case          names on disk as the DOS paths write them (default: lower case)\n"
               "  --wildcards           attached names end in \"?\" in the subjects\n"
               "  --out-files N         pad FIDO\\OUT with unattached files to N files (0)\n"
               "  --words N             subjects of N short words, every other one missing (0: off)\n"
               "  --empty-bodies        messages end after their kludge lines\n"
               "  --seed N              random seed (1)\n"
               "  --force               remove DIR first\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  bench::NodeParams p;
  std::string dir;
  bool force = false;
  // The first argument not starting with "-" becomes DIR. A second one, an unknown option or a
  // lone "-" prints usage.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the next argument as the option's value and moves i past it; with no argument left,
    // Usage exits.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    // stoi and stod throw std::invalid_argument for text that does not start with a number, and
    // they stop at the first character that cannot be part of one, so "12x" gives 12. Nothing here
    // catches the throw.
    if (arg == "--messages") p.messages = std::stoi(value());
    else if (arg == "--attach-share") p.attach_share = std::stod(value());
    else if (arg == "--files-per-attach") p.files_per_attach = std::stod(value());
    else if (arg == "--links") p.links = std::stoi(value());
    else if (arg == "--boxes") p.boxes = std::stoi(value());
    else if (arg == "--files-per-box") p.files_per_box = std::stoi(value());
    else if (arg == "--subst-boxes") p.subst_boxes = std::stoi(value());
    else if (arg == "--tobesent") p.tobesent_lists = std::stoi(value());
    else if (arg == "--tobesent-lines") p.tobesent_lines = std::stoi(value());
    else if (arg == "--match-case") p.match_case = true;
    else if (arg == "--wildcards") p.wildcard_subjects = true;
    else if (arg == "--out-files") p.out_files = std::stoi(value());
    else if (arg == "--words") p.words_per_subject = std::stoi(value());
    else if (arg == "--empty-bodies") p.empty_bodies = true;
    else if (arg == "--seed") p.seed = static_cast<unsigned>(std::stoul(value()));
    else if (arg == "--force") force = true;
    else if (!arg.empty() && arg[0] != '-' && dir.empty()) dir = arg;
    else Usage();
  }
  // DIR is required.
  if (dir.empty()) Usage();
  // This overload of remove_all throws std::filesystem::error when removal fails, and nothing here
  // catches it.
  if (force) std::filesystem::remove_all(dir);

  // Filled by GenerateNode and read only when it succeeds.
  bench::NodeSummary s;
  std::string error;
  if (!bench::GenerateNode(dir, p, &s, &error)) {
    std::fprintf(stderr, "gen_node: %s\n", error.c_str());
    return 1;
  }
  // Printed on standard output; errors go to standard error with status 1.
  std::printf("%s: %d messages (%d counted, %d file-attach with %d files), %d boxes under FIDO\\BOXES, "
              "%d in the substitution list, %d box files, %d listed files; %lld bytes to count\n",
              dir.c_str(), s.messages, s.counted_messages, s.attach_messages, s.attached_files, s.dir_boxes,
              s.subst_boxes, s.box_files, s.listed_files, static_cast<long long>(s.counted_bytes));
  return 0;
}
