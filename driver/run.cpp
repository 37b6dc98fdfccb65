#include "driver/run.h"

#include <string>

#include "common/fatal_error.h"
#include "common/version.h"
#include "driver/control_file.h"
#include "driver/settings.h"
#include "fido/mailer_ctl.h"
#include "msgbase/msg_writer.h"
#include "msgbase/posting_header.h"
#include "msgbase/squish_writer.h"
#include "outbound/link_table.h"
#include "outbound/scan_outbound.h"
#include "report/layout.h"
#include "report/report_file.h"
#include "report/report_lines.h"
#include "report/sorting.h"
#include "report/summary.h"
#include "report/top_low_ten.h"

namespace driver {

namespace {

constexpr char kNotice[] = "Free software: sums what waits in a FidoNet outbound, per link.";

void ShowBanner(platform::Env& env) {
  env.ClearConsole();
  env.WriteLine("");
  env.WriteLine(std::string("Arcmail Attach style Outbound analyzer.  ") + std::string(common::kVersionText));
  env.WriteLine(kNotice);
  env.WriteLine("");
}

// Maps the DriveA..DriveZ keys of tally.ctl onto the host.
void MapDrives(platform::Env& env, const ControlFile& ctl) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string dir = ctl.GetCtlVar(std::string("Drive") + letter);
    if (!dir.empty()) env.MapDrive(letter, dir);
  }
}

// tally.ctl, then the mailer's control file that it names.
RunSettings ReadSettings(platform::Env& env) {
  env.WriteLine("Reading CTL file...");
  ControlFile ctl;
  ctl.LoadCtl(env, "tally.ctl");
  env.WriteLine("Parsing CTL file...");
  RunSettings s = TakeSettings(ctl);
  MapDrives(env, ctl);
  env.WriteLine("Reading " + s.MailerType + " control file " + s.MailerCtlName + "...");
  s.Mailer = fido::ReadMailerCtl(env, s.MailerType, s.MailerCtlName);
  return s;
}

// Writes the report in `lines` to the text file of `outputs`, when one is set.
void SaveReport(platform::Env& env, const ReportOutputs& outputs, const report::ReportLines& lines) {
  if (!outputs.file.empty()) report::WriteReportFile(env, outputs.file, lines);
}

fido::MsgHeader PostingHeader(int report_number, msgbase::BaseKind kind, const fido::FidoAddress& own) {
  fido::MsgHeader header;
  msgbase::PreparePostingHeader(report_number, kind, own, &header);
  return header;
}

// Posts the report in `lines` to the message bases of `outputs` that are
// set: the *.msg base first, then the Squish base.
void PostReport(platform::Env& env, int report_number, const ReportOutputs& outputs, const fido::FidoAddress& own,
                const report::ReportLines& lines, msgbase::MsgId& msg_id) {
  if (!outputs.msg_base.empty()) {
    env.WriteLine("Reporting to MSG base...");
    const fido::MsgHeader header = PostingHeader(report_number, msgbase::BaseKind::kMsg, own);
    if (!msgbase::PostToMsgBase(env, outputs.msg_base, header, lines, msg_id).ok()) {
      common::FatalError("Unable to report to MSG base.");
    }
  }
  if (!outputs.squish_base.empty()) {
    env.WriteLine("Reporting to SQUISH base...");
    const fido::MsgHeader header = PostingHeader(report_number, msgbase::BaseKind::kSquish, own);
    if (!msgbase::PostToSquishBase(env, outputs.squish_base, header, lines, msg_id).ok()) {
      common::FatalError("Unable to report to SQUISH base.");
    }
  }
}

void Run(platform::Env& env) {
  ShowBanner(env);
  const RunSettings s = ReadSettings(env);

  outbound::LinkTable table;
  table.ComputeToday(env.Now());
  outbound::ScanOutbound(env, s.Mailer, s.OwnAddress, table);

  env.WriteLine("Sorting data by address...");
  report::SortLinks(table, true);
  const std::int64_t grand_total = report::ComputeGrandTotal(table);
  env.WriteLine("Creating summary report...");
  report::ReportLines lines;
  report::BuildSummary(table, grand_total, env.Now(), s.OriginText, lines);
  SaveReport(env, s.summary, lines);
  // The MSGID serial is taken from the clock once, between the summary's
  // file and its first posting, whether or not anything is posted; the
  // postings of the second report go on counting.
  msgbase::MsgId msg_id;
  msg_id.InitMsgId(s.OwnAddressText, env.Now());
  PostReport(env, 1, s.summary, s.OwnAddress, lines, msg_id);

  env.WriteLine("Sorting data by size...");
  report::SortLinks(table, false);
  env.WriteLine("Creating top ten & low ten report...");
  report::BuildTopLowTen(table, grand_total, s.OriginText, lines);
  SaveReport(env, s.top_low_ten, lines);
  PostReport(env, 2, s.top_low_ten, s.OwnAddress, lines, msg_id);

  env.WriteLine("");
  env.WriteLine("Done.");
}

}  // namespace

int RunTally(platform::Env& env) {
  try {
    Run(env);
    return 0;
  } catch (const common::Fatal& fatal) {
    env.WriteLine("");
    env.WriteLine(fatal.message + "\a");
    return 1;
  }
}

}  // namespace driver
