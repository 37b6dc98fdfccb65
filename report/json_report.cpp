#include "report/json_report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <tuple>

#include "common/civil_date.h"
#include "common/fatal_error.h"
#include "common/version.h"
#include "report/json_writer.h"
#include "report/layout.h"
#include "report/link_age.h"
#include "report/sorting.h"

namespace report {

namespace {

// The members of one object of numbers that the links and the totals share.
void SizeMembers(JsonWriter& json, std::int64_t netmail, std::int64_t arcmail, std::int64_t files) {
  json.Member("netmail", netmail);
  json.Member("arcmail", arcmail);
  json.Member("files", files);
  json.Member("total", netmail + arcmail + files);
}

// A share in tenths of a percent as a JSON number with one decimal.
std::string ShareNumber(int tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); }

class Document {
 public:
  explicit Document(const JsonReportInput& in) : in_(in) {
    if (in_.mailer_state != nullptr) {
      for (const results::LinkMailerState& link : in_.mailer_state->links) states_[link.link] = &link;
    }
  }

  std::string Build() {
    // About what a link and a health entry take, so that the text is not
    // copied as it grows.
    json_.Reserve(4096 + in_.table->Count() * 2400 + in_.health->missing_attachments.size() * 240);
    json_.BeginObject();
    json_.Member("schema_version", kJsonSchemaVersion);
    json_.Key("tool");
    json_.BeginObject();
    json_.Member("name", "tally");
    json_.Member("version", std::string(common::kVersionText.substr(5)));
    json_.EndObject();
    json_.Member("generated", IsoDateTime(in_.generated, in_.utc_offset_minutes));
    json_.Member("node", Node(in_.node));
    json_.Member("origin", Node(in_.origin));
    json_.Member("alert_days", in_.alert_days);
    json_.Key("age_bucket_days");
    json_.BeginArray();
    for (const int bound : buckets_) json_.Int(bound);
    json_.EndArray();
    Links();
    Totals();
    HealthObject();
    json_.EndObject();
    return json_.Release();
  }

 private:
  // Text from the node's files.
  std::string Node(std::string_view text) const { return ToUtf8(text, in_.code_page); }
  // A host path: kept when it is UTF-8 already.
  std::string Host(std::string_view text) const { return IsUtf8(text) ? std::string(text) : Node(text); }
  // The same as string values, written without a copy when they need no
  // conversion.
  void NodeString(std::string_view text) {
    if (IsAscii(text)) return json_.String(text);
    json_.String(Node(text));
  }
  void HostString(std::string_view text) {
    if (IsUtf8(text)) return json_.String(text);
    json_.String(Node(text));
  }
  static bool IsAscii(std::string_view text) {
    for (const char c : text) {
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
  }

  void Links() {
    const results::LinkTable& table = *in_.table;
    json_.Key("links");
    json_.BeginArray();
    for (const results::LinkTotals* entry : ByAddress(table)) {
      const results::LinkTotals& link = *entry;
      const RowValues row = LinkValues(link, table.Today(), in_.grand_total);
      json_.BeginObject();
      json_.Member("address", row.address);
      json_.Member("zone", int{link.Address.Zone});
      json_.Member("net", int{link.Address.Net});
      json_.Member("node", int{link.Address.Node});
      json_.Member("point", int{link.Address.Point});
      if (in_.link_names != nullptr) {
        const auto name = in_.link_names->find(link.Address);
        if (name != in_.link_names->end() && !name->second.empty()) json_.Member("name", Node(name->second));
      }
      // Mail for a paused link waits on purpose.
      if (in_.paused_links != nullptr && in_.paused_links->count(link.Address) != 0) json_.Member("paused", true);
      SizeMembers(json_, link.NetMail, link.ArcMail, link.Files);
      json_.Key("share");
      json_.Number(ShareNumber(row.share));
      const std::optional<int> age = OldestAgeDays(link, table.Today());
      json_.Key("oldest");
      age ? json_.String(IsoDate(link.OldestDate)) : json_.Null();
      json_.Key("age_days");
      age ? json_.Int(*age) : json_.Null();
      ItemMembers(link.Ages, table.Today());
      const std::vector<BucketTotals> buckets = CountBuckets(link.Ages, table.Today(), buckets_);
      for (std::size_t i = 0; i < buckets.size(); ++i) {
        totals_[i].count += buckets[i].count;
        totals_[i].bytes += buckets[i].bytes;
      }
      BucketMembers(buckets);
      TrendMember(link.Address);
      const auto state = states_.find(link.Address);
      if (state != states_.end()) {
        json_.Key("mailer_state");
        MailerStateObject(*state->second);
      }
      json_.EndObject();
    }
    json_.EndArray();
  }

  // "oldest_item": the oldest counted item of any kind, null only for a
  // link that holds none; "flavours": per flavour its bytes, items and
  // oldest date.
  void ItemMembers(const results::ItemAges& ages, std::int32_t today) {
    json_.Key("oldest_item");
    if (ages.Dated()) {
      json_.BeginObject();
      json_.Member("date", IsoDate(ages.OldestDate()));
      json_.Member("age_days", DaysBetween(ages.OldestDate(), today));
      json_.Member("kind", results::ItemKindName(ages.OldestKind()));
      json_.Member("flavour", results::FlavourName(ages.OldestFlavour()));
      json_.EndObject();
    } else {
      json_.Null();
    }
    json_.Key("flavours");
    json_.BeginObject();
    for (std::size_t i = 0; i < results::kFlavourCount; ++i) {
      const auto flavour = static_cast<results::Flavour>(i);
      const results::FlavourTotals& f = ages.Of(flavour);
      json_.Key(results::FlavourName(flavour));
      json_.BeginObject();
      json_.Member("bytes", f.bytes);
      json_.Member("count", f.count);
      json_.Key("oldest");
      f.count != 0 ? json_.String(IsoDate(f.oldest)) : json_.Null();
      json_.EndObject();
    }
    json_.EndObject();
  }

  // "age_buckets": per bucket its name, items and bytes.
  void BucketMembers(const std::vector<BucketTotals>& buckets) {
    json_.Key("age_buckets");
    json_.BeginArray();
    for (std::size_t i = 0; i < buckets.size(); ++i) {
      json_.BeginObject();
      json_.Member("bucket", bucket_names_[i]);
      json_.Member("count", buckets[i].count);
      json_.Member("bytes", buckets[i].bytes);
      json_.EndObject();
    }
    json_.EndArray();
  }

  // "trend": what the history says of the link at this run, when the run
  // was recorded.
  void TrendMember(const fido::FidoAddress& address) {
    if (in_.trends == nullptr) return;
    const auto found = in_.trends->find(address);
    if (found == in_.trends->end()) return;
    const LinkTrendFigures& t = found->second;
    const auto number = [&](std::string_view key, const std::optional<std::int64_t>& v) {
      json_.Key(key);
      v ? json_.Int(*v) : json_.Null();
    };
    const auto time = [&](std::string_view key, const std::optional<std::int64_t>& v) {
      json_.Key(key);
      v ? json_.String(UtcIsoDateTime(*v)) : json_.Null();
    };
    json_.Key("trend");
    json_.BeginObject();
    number("change_since_previous", t.change_since_previous);
    number("change_since_week", t.change_since_week);
    json_.Member("growing_runs", t.growing_runs);
    time("waiting_since", t.waiting_since);
    time("last_empty", t.last_empty);
    json_.EndObject();
  }

  // A link's busy flags, hold and tries; "hold_until" and "tries" are null
  // when the mailer keeps none.
  void MailerStateObject(const results::LinkMailerState& state) {
    json_.BeginObject();
    json_.Member("address", fido::AddressText(state.link));
    json_.Key("busy");
    json_.BeginArray();
    for (const results::BusyFlag& flag : state.busy) {
      json_.BeginObject();
      json_.Member("kind", flag.kind);
      json_.Member("path", Host(flag.path));
      json_.Member("written", IsoDateTime(flag.written));
      json_.Member("age_seconds", flag.age_seconds);
      json_.Member("stale", flag.stale);
      json_.EndObject();
    }
    json_.EndArray();
    json_.Key("hold_until");
    state.hold_until ? json_.String(IsoDateTime(state.hold_until_local, in_.utc_offset_minutes)) : json_.Null();
    json_.Member("hold_expired", state.hold_expired);
    json_.Key("tries");
    if (state.tries) {
      json_.BeginObject();
      json_.Member("good", state.tries->good);
      json_.Member("failed", state.tries->failed);
      json_.Member("last_error", Host(state.tries->last_error));
      json_.EndObject();
    } else {
      json_.Null();
    }
    json_.EndObject();
  }

  void Totals() {
    const RowValues totals = TotalsValues(*in_.table, in_.grand_total);
    json_.Key("total");
    json_.BeginObject();
    SizeMembers(json_, totals.netmail, totals.arcmail, totals.files);
    json_.Member("links", static_cast<std::int64_t>(in_.table->Count()));
    BucketMembers(totals_);
    json_.EndObject();
  }

  void HealthObject() {
    const results::Health& health = *in_.health;
    json_.Key("health");
    json_.BeginObject();

    // In a fixed order, whatever order the host listed the files in.
    std::vector<const results::MissingAttachment*> missing;
    for (const auto& m : health.missing_attachments) missing.push_back(&m);
    std::sort(missing.begin(), missing.end(), [](const auto* a, const auto* b) {
      return std::tie(a->link, a->named_in, a->word) < std::tie(b->link, b->named_in, b->word);
    });
    json_.Key("missing_attachments");
    json_.BeginArray();
    // The list is in link order: each link's text is made once.
    std::optional<fido::FidoAddress> last_link;
    std::string link_text;
    for (const results::MissingAttachment* m : missing) {
      if (last_link != m->link) {
        last_link = m->link;
        link_text = fido::AddressText(m->link);
      }
      json_.BeginObject();
      json_.Member("link", link_text);
      json_.Key("file");
      NodeString(m->word);
      json_.Key("host_path");
      m->host_path.empty() ? json_.Null() : HostString(m->host_path);
      json_.Key("named_in");
      NodeString(m->named_in);
      json_.EndObject();
    }
    json_.EndArray();

    std::vector<const results::UnreadableMessage*> unreadable;
    for (const auto& u : health.unreadable_messages) unreadable.push_back(&u);
    std::sort(unreadable.begin(), unreadable.end(), [](const auto* a, const auto* b) { return a->file < b->file; });
    json_.Key("unreadable_messages");
    json_.BeginArray();
    for (const results::UnreadableMessage* u : unreadable) {
      json_.BeginObject();
      json_.Member("file", Node(u->file));
      json_.Member("reason", Host(u->reason));
      json_.EndObject();
    }
    json_.EndArray();

    json_.Key("orphan_bundles");
    json_.BeginArray();
    for (const results::OrphanBundle& o : health.orphan_bundles) {
      json_.BeginObject();
      json_.Member("name", Node(o.path));
      json_.Member("size", static_cast<std::int64_t>(o.size));
      json_.Member("date", IsoDateTime(o.written));
      json_.EndObject();
    }
    json_.EndArray();

    // Only a mailer's configuration names outbounds that may be missing;
    // the list is left out when none is.
    if (!health.missing_outbounds.empty()) {
      json_.Key("missing_outbounds");
      json_.BeginArray();
      for (const std::string& dir : health.missing_outbounds) json_.String(Node(dir));
      json_.EndArray();
    }

    if (in_.mailer_state != nullptr) {
      json_.Key("mailer_state");
      json_.BeginObject();
      json_.Member("busy_stale_hours", in_.mailer_state->busy_stale_hours);
      json_.Key("links");
      json_.BeginArray();
      for (const results::LinkMailerState& link : in_.mailer_state->links) MailerStateObject(link);
      json_.EndArray();
      json_.EndObject();
    }
    if (in_.lint != nullptr) {
      json_.Key("lint");
      json_.BeginArray();
      for (const results::LintFinding& f : *in_.lint) {
        json_.BeginObject();
        json_.Member("code", results::LintCodeName(f.code));
        json_.Member("path", Host(f.path));
        json_.Key("link");
        f.link ? json_.String(fido::AddressText(*f.link)) : json_.Null();
        json_.EndObject();
      }
      json_.EndArray();
    }

    json_.Key("stale_links");
    json_.BeginArray();
    static const LinkAlertDays kNone;
    for (const StaleLink& s : StaleLinks(*in_.table, in_.alert_days,
                                         in_.link_alert_days != nullptr ? *in_.link_alert_days : kNone)) {
      json_.BeginObject();
      json_.Member("address", s.address);
      json_.Member("oldest", IsoDate(s.oldest));
      json_.Member("age_days", s.age_days);
      json_.Member("kind", StaleKind(s));
      json_.Member("alert_days", s.alert_days != 0 ? s.alert_days : in_.alert_days);
      json_.EndObject();
    }
    json_.EndArray();

    json_.Key("passed_over");
    json_.BeginObject();
    json_.Member("poll", health.passed_over_poll);
    json_.Member("sent", health.passed_over_sent);
    json_.EndObject();
    json_.EndObject();
  }

  const JsonReportInput& in_;
  const AgeBuckets buckets_ = in_.age_buckets != nullptr ? *in_.age_buckets : DefaultAgeBuckets();
  std::vector<BucketTotals> totals_ = std::vector<BucketTotals>(buckets_.size() + 1);  // summed by Links()
  const std::vector<std::string> bucket_names_ = [this] {
    std::vector<std::string> names;
    for (std::size_t i = 0; i <= buckets_.size(); ++i) names.push_back(BucketName(buckets_, i));
    return names;
  }();
  std::map<fido::FidoAddress, const results::LinkMailerState*> states_;
  JsonWriter json_;
};

}  // namespace

std::string BuildJsonReport(const JsonReportInput& input) { return Document(input).Build(); }

void WriteJsonFile(platform::Env& env, std::string_view file_name, std::string_view text) {
  env.WriteLine("Reporting to " + std::string(file_name) + "...");
  const std::string temp = std::string(file_name) + ".tmp";
  const auto fail = [&](std::string_view path, const platform::Status& s) {
    env.Remove(temp);
    common::FatalError("Error writing report file.", common::PathDetail(path, s.message));
  };
  // A temporary file left by a run that was cut short goes first.
  env.Remove(temp);
  std::unique_ptr<platform::File> file;
  platform::Status s = env.CreateExclusive(temp, &file);
  if (!s.ok()) fail(temp, s);
  s = file->Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  const platform::Status closed = file->Close();
  if (!s.ok() || !closed.ok()) fail(temp, s.ok() ? closed : s);
  // One step: a web server or a reader never finds the file missing.
  s = env.RenameReplacing(temp, file_name);
  if (!s.ok()) fail(file_name, s);
}

std::string IsoDateTime(const platform::LocalTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

std::string UtcIsoDateTime(std::int64_t seconds) {
  const common::DaySecond split = common::SplitDaySeconds(seconds);
  const common::CivilDate date = common::CivilFromDays(split.days);
  const int rest = split.second;
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02dZ", static_cast<long long>(date.year), date.month,
                date.day, rest / 3600, rest / 60 % 60, rest % 60);
  return text;
}

std::string IsoDateTime(const platform::LocalTime& t, int offset_minutes) {
  const int magnitude = std::abs(offset_minutes);
  char zone[16];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset_minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return IsoDateTime(t) + zone;
}

}  // namespace report
