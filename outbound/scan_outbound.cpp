#include "outbound/scan_outbound.h"

#include "outbound/file_boxes.h"
#include "outbound/netmail_scan.h"

namespace outbound {

void ScanOutbound(platform::Env& env, const fido::MailerPaths& mailer, const fido::FidoAddress& own,
                  LinkTable& table) {
  env.WriteLine("Scanning NetMail directory...");
  ScanNetMail(env, mailer.NetMailDir, table);
  if (!mailer.FileBoxDir.empty()) {
    env.WriteLine("Scanning fileboxes...");
    ScanFileBoxes(env, mailer, own, table);
  }
}

}  // namespace outbound
