#include "outbound/health_recorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace outbound {
namespace {

// What a record holds, flattened to compare in one line.
std::vector<std::string> Flatten(const results::Health& h) {
  std::vector<std::string> out;
  for (const auto& m : h.missing_attachments) {
    out.push_back("missing " + m.word + " at " + m.host_path + " in " + m.named_in + " for " + fido::AddressText(m.link));
  }
  for (const auto& u : h.unreadable_messages) out.push_back("unreadable " + u.file + ": " + u.reason);
  if (h.passed_over_poll != 0) out.push_back("poll " + std::to_string(h.passed_over_poll));
  if (h.passed_over_sent != 0) out.push_back("sent " + std::to_string(h.passed_over_sent));
  for (const auto& [key, dir] : h.named_dirs) {
    std::string names;
    for (const std::string& n : dir.names) names += " " + n;
    out.push_back("named " + key + (dir.counted ? " counted:" : ":") + names);
  }
  for (const auto& o : h.missing_outbounds) out.push_back("no outbound " + o);
  return out;
}

TEST(HealthRecorderTest, EachFindingLandsInItsField) {
  const fido::FidoAddress link{2, 5020, 7, 0};
  struct Case {
    const char* what;
    std::function<void(results::HealthSink&)> report;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"a missing attachment keeps its four fields apart",
       [&](results::HealthSink& s) { s.MissingAttachment("C:\\OUT\\X.ZIP", "/fido/out/X.ZIP", "1.msg", link); },
       {"missing C:\\OUT\\X.ZIP at /fido/out/X.ZIP in 1.msg for 2:5020/7.0"}},
      {"an unreadable message with its reason",
       [](results::HealthSink& s) { s.UnreadableMessage("NETMAIL\\3.msg", "too short"); },
       {"unreadable NETMAIL\\3.msg: too short"}},
      {"polls and sent messages are counted",
       [](results::HealthSink& s) {
         s.PassedOverPoll();
         s.PassedOverSent();
         s.PassedOverSent();
       },
       {"poll 1", "sent 2"}},
      {"named files meet in their directory, counted if any was",
       [](results::HealthSink& s) {
         s.NamedFile("c:/out/a.mo0", "a.mo0", false);
         s.NamedFile("C:\\OUT\\B.TU1", "B.TU1", true);
       },
       {"named C:\\OUT\\ counted: A.MO0 B.TU1"}},
      {"only bundles are kept by name; any named file marks its directory",
       [](results::HealthSink& s) {
         s.NamedFile("C:\\FILES\\NEWS.ZIP", "news.zip", true);
         s.NamedFile("C:\\OUT\\A.MO0", "A.MO0", false);
         s.NamedFile("C:\\FILES\\0000FFFE.SA0", "0000fffe.sa0", false);
       },
       {"named C:\\FILES\\ counted: 0000FFFE.SA0", "named C:\\OUT\\: A.MO0"}},
      {"a directory ends at the last separator, however far from the end",
       [](results::HealthSink& s) {
         s.NamedFile("/fido/outbound.longer/0000fe01abcdef.mo0", "0000fe01abcdef.mo0", true);
         s.NamedFile("D:averylongbundlename.su1", "averylongbundlename.su1", true);
         s.NamedFile("x/y/abcd.we2", "abcd.we2", true);
         s.NamedFile("x\\y\\abc.we3", "abc.we3", true);
         s.NamedFile("x/y:12345678.fr4", "12345678.fr4", true);
         s.NamedFile("p/q\\r:s.mo0", "s.mo0", true);
       },
       {"named D: counted: AVERYLONGBUNDLENAME.SU1", "named P\\Q\\R: counted: S.MO0", "named X\\Y: counted: 12345678.FR4",
        "named X\\Y\\ counted: ABCD.WE2 ABC.WE3", "named \\FIDO\\OUTBOUND.LONGER\\ counted: 0000FE01ABCDEF.MO0"}},
      {"a missing outbound is noted once, in the order first met",
       [](results::HealthSink& s) {
         s.MissingOutbound("/var/spool/ftn/b");
         s.MissingOutbound("/var/spool/ftn/a");
         s.MissingOutbound("/var/spool/ftn/b");
       },
       {"no outbound /var/spool/ftn/b", "no outbound /var/spool/ftn/a"}},
  };
  for (const Case& c : cases) {
    results::Health health;
    HealthRecorder recorder(health);
    c.report(recorder);
    EXPECT_EQ(c.expected, Flatten(health)) << c.what;

    // The discarding sink takes the same calls and keeps nothing.
    results::DiscardHealth discard;
    c.report(discard);
  }
}

// A named path whose file the host stores in another letter case is noted
// as written; one on a drive letter, or matching exactly, is not.
TEST(HealthRecorderTest, NamesThatDifferInLetterCaseAlone) {
  const struct {
    const char* path;
    const char* found;
    bool noted;
  } cases[] = {
      {"/fido/out/0000fe01.mo0", "0000FE01.MO0", true},
      {"files/Report.txt", "report.txt", true},
      {"/fido/out/0000fe01.mo0", "0000fe01.mo0", false},
      {"C:\\OUT\\0000FE01.MO0", "0000fe01.mo0", false},
      {"/fido/out/0000fe01.mo?", "0000fe01.mo3", false},
      {"out\\a.txt", "/host/out/A.TXT", true},
  };
  for (const auto& c : cases) {
    results::Health health;
    HealthRecorder(health).NamedFile(c.path, c.found, true);
    EXPECT_EQ(c.noted ? std::vector<std::string>{c.path} : std::vector<std::string>{}, health.case_only_names)
        << c.path;
  }
}

}  // namespace
}  // namespace outbound
