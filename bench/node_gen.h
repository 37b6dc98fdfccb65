// Generates a synthetic FidoNet node for the benchmark: a T-Mail outbound
// in the ArcMail-attach style under drive_c/ (NetMail messages, the files
// they attach, file boxes with "TOBESENT.$$$" lists, boxes named by the
// substitution list) and a tally.ctl that configures all six outputs.
//
// Subjects and list lines write DOS paths in upper case (C:\FIDO\OUT\...),
// as a DOS mailer does; the names on disk are lower case, so every lookup
// needs a match without regard to letter case. With `match_case` the names
// on disk are written exactly as the DOS paths write them.
#ifndef TALLY_BENCH_NODE_GEN_H_
#define TALLY_BENCH_NODE_GEN_H_

#include <cstdint>
#include <string>

namespace bench {

// The tally.ctl lines of a generated node that send both reports to all
// three outputs.
inline constexpr const char* kAllOutputsCtl =
    "ReportSummary    summary.txt\r\n"
    "ReportTen        topten.txt\r\n"
    "MSGReportSummary msgbase\\summary\r\n"
    "MSGReportTen     msgbase\\topten\r\n"
    "SQReportSummary  squish\\summary\r\n"
    "SQReportTen      squish\\topten\r\n";

struct NodeParams {
  int messages = 10000;
  double attach_share = 0.5;      // share of the messages that attach files
  double files_per_attach = 1.5;  // mean attached files per file-attach message, 1 to 2
  int links = 240;                // distinct destination addresses, 1 to 240 (the shapes kept from
                                  // when tally took at most 240 links)
  int boxes = 1000;               // file boxes in all, under FIDO\BOXES and in the substitution list
  int files_per_box = 10;
  int subst_boxes = -1;           // boxes named by the substitution list; -1: those beyond two per link
  int tobesent_lists = 50;        // boxes under FIDO\BOXES that hold a "TOBESENT.$$$" list
  int tobesent_lines = 5;         // paths in each list
  bool match_case = false;        // names on disk as the DOS paths write them
  // Shapes beyond the common node:
  bool wildcard_subjects = false;  // attached names end in "?" (C:\FIDO\OUT\0000002A.MO?)
  int out_files = 0;               // FIDO\OUT padded with unattached files to at least this many
  int words_per_subject = 0;       // >0: subjects of this many short words (half of them missing)
  bool empty_bodies = false;       // messages end after their kludge lines
  unsigned seed = 1;

  // One line naming every parameter; equal lines make equal nodes.
  std::string Describe() const;
};

struct NodeSummary {
  int messages = 0;
  int attach_messages = 0;
  int attached_files = 0;
  int counted_messages = 0;  // neither Sent nor "Poll"
  int dir_boxes = 0;
  int subst_boxes = 0;
  int box_files = 0;
  int listed_files = 0;
  // The bytes that a correct scan adds up over all links: counted plain
  // messages, the files attached by counted messages, box contents and
  // the files named by the lists.
  std::int64_t counted_bytes = 0;
};

// Writes the node into `dir`, which must not exist yet, and records the
// parameters and the summary in `dir`/gen.info. False with *error set
// when the parameters do not fit or a file cannot be written.
bool GenerateNode(const std::string& dir, const NodeParams& params, NodeSummary* summary, std::string* error);

// Reads counted_bytes and the parameter line back from `dir`/gen.info.
bool ReadGenInfo(const std::string& dir, std::string* params_line, std::int64_t* counted_bytes);

}  // namespace bench

#endif  // TALLY_BENCH_NODE_GEN_H_
