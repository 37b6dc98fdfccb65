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
#include "outbound/file_boxes.h"
#include "outbound/link_table.h"
#include "outbound/netmail_scan.h"
#include "report/layout.h"
#include "report/report_file.h"
#include "report/report_lines.h"
#include "report/sorting.h"
#include "report/summary.h"
#include "report/top_low_ten.h"

namespace driver {

namespace {

constexpr char kNotice[] = "Free software: sums what waits in a FidoNet outbound, per link.";

// Maps the DriveA..DriveZ keys of tally.ctl onto the host.
void MapDrives(platform::Env& env, const ControlFile& ctl) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string dir = ctl.GetCtlVar(std::string("Drive") + letter);
    if (!dir.empty()) env.MapDrive(letter, dir);
  }
}

// Posts the report in `lines` to the outputs that are configured for it.
void SendReport(platform::Env& env, const RunSettings& s, int report_number, const std::string& file,
                const std::string& msg_base, const std::string& squish_base, const report::ReportLines& lines,
                msgbase::MsgId& msg_id, fido::MsgHeader& header) {
  if (!file.empty()) report::WriteReportFile(env, file, lines);
  if (report_number == 1) msg_id.InitMsgId(s.OwnAddressText, env.Now());
  if (!msg_base.empty()) {
    env.WriteLine("Reporting to MSG base...");
    msgbase::PreparePostingHeader(report_number, msgbase::BaseKind::kMsg, s.OwnAddress, &header);
    if (!msgbase::PostToMsgBase(env, msg_base, header, lines, msg_id).ok()) {
      common::FatalError("Unable to report to MSG base.");
    }
  }
  if (!squish_base.empty()) {
    env.WriteLine("Reporting to SQUISH base...");
    msgbase::PreparePostingHeader(report_number, msgbase::BaseKind::kSquish, s.OwnAddress, &header);
    if (!msgbase::PostToSquishBase(env, squish_base, header, lines, msg_id).ok()) {
      common::FatalError("Unable to report to SQUISH base.");
    }
  }
}

void Run(platform::Env& env) {
  env.ClearConsole();
  env.WriteLine("");
  env.WriteLine(std::string("Arcmail Attach style Outbound analyzer.  ") + std::string(common::kVersionText));
  env.WriteLine(kNotice);
  env.WriteLine("");

  env.WriteLine("Reading CTL file...");
  ControlFile ctl;
  ctl.LoadCtl(env, "tally.ctl");

  env.WriteLine("Parsing CTL file...");
  RunSettings s = TakeSettings(ctl);
  MapDrives(env, ctl);

  env.WriteLine("Reading " + s.MailerType + " control file " + s.MailerCtlName + "...");
  s.Mailer = fido::ReadMailerCtl(env, s.MailerType, s.MailerCtlName);

  outbound::LinkTable table;
  table.ComputeToday(env.Now());

  env.WriteLine("Scanning NetMail directory...");
  outbound::ScanNetMail(env, s.Mailer.NetMailDir, table);
  if (!s.Mailer.FileBoxDir.empty()) {
    env.WriteLine("Scanning fileboxes...");
    outbound::ScanFileBoxes(env, s.Mailer, s.OwnAddress, table);
  }

  env.WriteLine("Sorting data by address...");
  report::SortLinks(table, true);
  const std::int64_t grand_total = report::ComputeGrandTotal(table);

  env.WriteLine("Creating summary report...");
  report::ReportLines lines;
  report::BuildSummary(table, grand_total, env.Now(), s.OriginText, lines);
  msgbase::MsgId msg_id;
  fido::MsgHeader header;
  SendReport(env, s, 1, s.ReportSummary, s.MSGReportSummary, s.SQReportSummary, lines, msg_id, header);

  env.WriteLine("Sorting data by size...");
  report::SortLinks(table, false);
  env.WriteLine("Creating top ten & low ten report...");
  report::BuildTopLowTen(table, grand_total, s.OriginText, lines);
  SendReport(env, s, 2, s.ReportTen, s.MSGReportTen, s.SQReportTen, lines, msg_id, header);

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
