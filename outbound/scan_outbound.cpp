#include "outbound/scan_outbound.h"

#include "outbound/file_boxes.h"
#include "outbound/netmail_scan.h"

namespace outbound {

void ScanOutbound(platform::Env& env, const fido::MailerPaths& mailer, const fido::FidoAddress& own,
                  results::LinkTable& table, results::HealthSink& health) {
  env.WriteLine("Scanning NetMail directory...");
  ScanNetMail(env, mailer.NetMailDir, table, health);
  if (!mailer.FileBoxDir.empty()) {
    env.WriteLine("Scanning fileboxes...");
    ScanFileBoxes(env, mailer, own, table, health);
  }
}

}  // namespace outbound
