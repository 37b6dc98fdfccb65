/*
 * Builds the self-contained HTML status page in one pass into a text buffer. The Page constructor
 * joins three sources by link address into one PageRow per link: the results table's links, the
 * stale links and the mailer's per-link state. It adds rows of zeros for links the mailer knows
 * that have nothing waiting, and it records the largest link total so that bars can be scaled.
 * Build then writes the head with the inline style, the header totals, the links table, the health
 * lists and the sort script, in that order. The links table's cells come from the kColumns list of
 * member functions, and names, paths and errors pass through the escaper before they reach the
 * buffer.
 */
#include "report/html_report.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <vector>

#include "report/json_report.h"
#include "report/json_writer.h"
#include "report/layout.h"
#include "report/link_age.h"
#include "report/sorting.h"
#include "report/text_append.h"

namespace report {

namespace {

// Light and dark schemes follow the reader's setting; on paper the colours
// go and the borders and the written ages remain.
constexpr std::string_view kStyle = R"(:root{color-scheme:light dark;--fg:#1b1f23;--bg:#fff;--muted:#57606a;--line:#d0d7de;--head:#f6f8fa;--netmail:#0969da;--arcmail:#8250df;--files:#bf8700;--b1:#fff8c5;--b2:#ffe2b3;--b3:#ffcfc2;--b4:#ffb3b3}
@media (prefers-color-scheme:dark){:root{--fg:#e6edf3;--bg:#0d1117;--muted:#8d96a0;--line:#30363d;--head:#161b22;--netmail:#4493f8;--arcmail:#ab7df8;--files:#d29922;--b1:#3b3215;--b2:#4a2d0f;--b3:#5a1e12;--b4:#6e1010}}
body{font:14px/1.4 system-ui,sans-serif;color:var(--fg);background:var(--bg);margin:1.5em}
h1{font-size:1.4em;margin:0 0 .2em}h2{font-size:1.15em;margin:1.5em 0 .4em}
.muted{color:var(--muted)}
dl.totals{display:flex;flex-wrap:wrap;gap:.4em 2em;margin:.8em 0}dl.totals div{display:flex;gap:.4em}dt{color:var(--muted)}dd{margin:0;font-weight:600}
table{border-collapse:collapse;font-variant-numeric:tabular-nums}
th,td{border-bottom:1px solid var(--line);padding:.25em .6em;text-align:left;vertical-align:top}
thead th{background:var(--head);position:sticky;top:0}
th[data-sort]{cursor:pointer}
td.num,th.num{text-align:right}
td.bar{width:14em}
.barbox{display:flex;height:.9em;margin-top:.25em}
.seg{display:block;height:100%}.seg.netmail{background:var(--netmail)}.seg.arcmail{background:var(--arcmail)}.seg.files{background:var(--files)}
.key{display:inline-block;width:.8em;height:.8em;vertical-align:middle;margin:0 .2em 0 .8em}
tr.band-1 td{background:var(--b1)}tr.band-2 td{background:var(--b2)}tr.band-3 td{background:var(--b3)}tr.band-4 td{background:var(--b4)}
tr.band-3 td.age,tr.band-4 td.age{font-weight:700}
.what{font-size:.85em;font-weight:400}
tfoot td{font-weight:600;border-top:2px solid var(--line)}
.none{color:var(--muted);font-style:italic}
@media print{body{margin:0;color:#000;background:#fff}thead th{position:static}tr.band-1 td,tr.band-2 td,tr.band-3 td,tr.band-4 td{background:none}
.seg,.key{print-color-adjust:exact;-webkit-print-color-adjust:exact}tr{break-inside:avoid}}
)";

// Sorts the links by the column whose head is clicked, by each cell's
// data-value; without scripting the table stays in address order.
constexpr std::string_view kScript =
    R"(document.querySelectorAll('#links th[data-sort]').forEach(function(th){th.addEventListener('click',function(){
var body=document.querySelector('#links tbody'),rows=Array.prototype.slice.call(body.rows),i=th.cellIndex,up=th.getAttribute('aria-sort')!=='ascending';
document.querySelectorAll('#links th[aria-sort]').forEach(function(h){h.removeAttribute('aria-sort');});
th.setAttribute('aria-sort',up?'ascending':'descending');
rows.sort(function(a,b){var x=a.cells[i].getAttribute('data-value'),y=b.cells[i].getAttribute('data-value'),c=th.getAttribute('data-sort')==='num'?Number(x)-Number(y):(x<y?-1:x>y?1:0);return up?c:-c;});
rows.forEach(function(r){body.appendChild(r);});});});
)";

// `text` escaped, appended to `out`.
template <typename Out>
void AppendHtmlEscaped(Out& out, std::string_view text) {
  const char* const p = text.data();
  const std::size_t n = text.size();
  std::size_t at = 0;
  // Each pass copies one run of harmless bytes, then replaces the byte that stopped it. Empty text
  // never enters the loop and appends nothing.
  while (at < n) {
    // A run of bytes that need nothing goes in at once.
    std::size_t run = at;
    while (run < n && p[run] != '&' && p[run] != '<' && p[run] != '>' && p[run] != '"' && p[run] != '\'') ++run;
    // For "a & b", the first pass copies "a " and stops at '&', which becomes "&amp;". The second
    // pass copies " b" and reaches the end.
    out.append(p + at, run - at);
    if (run == n) break;
    switch (p[run]) {
      case '&': out.append("&amp;"); break;
      case '<': out.append("&lt;"); break;
      case '>': out.append("&gt;"); break;
      case '"': out.append("&quot;"); break;
      // Only the apostrophe can reach this case, because the scan above stops only at these five
      // characters.
      default: out.append("&#39;"); break;
    }
    // Skips the single byte that was just replaced.
    at = run + 1;
  }
}

// The address zero-padded, so that sorting by text sorts by number.
template <typename Out>
void AppendAddressKey(Out& out, const fido::FidoAddress& a) {
  // Padding makes the text order match the numeric order. Unpadded, "99" sorts after "200", but
  // 2:5020/99.1 and 2:5020/200.0 become keys whose node parts "00099" and "00200" compare in
  // numeric order.
  AppendPadded(out, a.Zone, 5);
  out.push_back(':');
  AppendPadded(out, a.Net, 5);
  out.push_back('/');
  AppendPadded(out, a.Node, 5);
  out.push_back('.');
  AppendPadded(out, a.Point, 5);
}

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    // The cast keeps bytes of 0x80 and above from turning negative where char is signed. Empty
    // text counts as ASCII.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// One link as the page shows it.
struct PageRow {
  // Points either into the results table or into Page::idle_, so the row must not outlive the
  // Page.
  const results::LinkTotals* link = nullptr;
  RowValues values;
  std::optional<int> age;  // days since the oldest item of any kind; none for a link without one
  // Index into the age bands as AgeBand returns it, and the number in the row's band-N class. It
  // is 0 when the link has no age or is below the first bound.
  int band = 0;
  const StaleLink* stale = nullptr;  // when the link is at least its threshold old
  const results::LinkMailerState* mailer = nullptr;  // the mailer's flags of the link, when it has any
};

// Declared ahead because PageColumn holds a pointer to a Page member function.
class Page;

// One column of the links table: its head, whether it sorts as a number,
// and the function that writes a row's cell. A new column is one entry.
struct PageColumn {
  std::string_view head;
  std::string_view sort;  // "num" or "text"
  bool numeric;
  // Called as (this->*cell)(row) for each row, in kColumns order.
  void (Page::*cell)(const PageRow&);
};

class Page {
 public:
  // Requires in.results to be non-null. stale_ is filled in the initialiser list, before the body
  // builds its sorted index.
  explicit Page(const StatusInput& in) : in_(in), r_(*in.results), stale_(StaleLinksOf(in)) {
    // A sorted copy of (address, pointer) pairs, so that each row can find its stale entry by
    // binary search instead of scanning stale_.
    std::vector<std::pair<fido::FidoAddress, const StaleLink*>> stale;
    stale.reserve(stale_.size());
    for (const StaleLink& s : stale_) stale.emplace_back(s.link, &s);
    std::sort(stale.begin(), stale.end());
    std::map<fido::FidoAddress, const results::LinkMailerState*> mailer;
    // If two states share an address, emplace keeps the first.
    for (const results::LinkMailerState& m : r_.mailer_state.links) mailer.emplace(m.link, &m);
    // Both the lower_bound below and the inplace_merge need this view in ascending address order.
    LinkView links = ByAddress(r_.table);
    // A link with the mailer's flags but nothing waiting has a row too,
    // with zeros, among the others in address order.
    const auto before = [](const results::LinkTotals* x, const fido::FidoAddress& a) { return x->Address < a; };
    // The map is walked in ascending address order, so idle_ is already sorted, as inplace_merge
    // requires.
    for (const auto& [address, state] : mailer) {
      const auto at = std::lower_bound(links.begin(), links.end(), address, before);
      // A link that is already in the table keeps its single row, and the mailer's state attaches
      // to it later.
      if (at != links.end() && (*at)->Address == address) continue;
      results::LinkTotals idle;
      idle.Address = address;
      idle_.push_back(std::move(idle));
    }
    // Pointers into idle_ are taken only after idle_ is complete, so no reallocation can
    // invalidate them. idle_ must not grow after this point.
    if (!idle_.empty()) {
      const std::size_t middle = links.size();
      for (const results::LinkTotals& idle : idle_) links.push_back(&idle);
      // Merges the two sorted halves: the table's links and the idle links appended after them.
      std::inplace_merge(links.begin(), links.begin() + static_cast<std::ptrdiff_t>(middle), links.end(),
                         [](const results::LinkTotals* x, const results::LinkTotals* y) { return x->Address < y->Address; });
    }
    rows_.reserve(links.size());
    for (const results::LinkTotals* link : links) {
      PageRow row;
      row.link = link;
      row.values = LinkValues(*link, r_.table.Today(), r_.grand_total);
      row.age = OldestItemAgeDays(*link, r_.table.Today());
      // With bounds 7, 14, 21 and 28, age 30 gives band 4 and age 6 gives band 0. A link with no
      // age is always band 0.
      row.band = row.age ? AgeBand(in_.age_bands, *row.age) : 0;
      const auto it = std::lower_bound(stale.begin(), stale.end(), link->Address,
                                       [](const auto& s, const fido::FidoAddress& a) { return s.first < a; });
      // The lower_bound lands on the first pair not below the address, which is a match only when
      // its address is equal.
      row.stale = it == stale.end() || it->first != link->Address ? nullptr : it->second;
      const auto state = mailer.find(link->Address);
      row.mailer = state == mailer.end() ? nullptr : state->second;
      // Idle links add 0, so they never change the scale of the bars.
      largest_ = std::max(largest_, link->Total());
      rows_.push_back(std::move(row));
    }
  }

  std::string Build() {
    const results::Health& h = r_.health;
    // A rough upper estimate of the page's size, per row and per list entry, to avoid growing the
    // buffer while writing.
    out_.reserve(16384 + rows_.size() * 1100 + h.missing_attachments.size() * 200 + stale_.size() * 200 +
                 r_.lint.size() * 160);
    Put("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    Put("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
    Put("<title>Outbound of ");
    PutText(in_.node);
    Put("</title>\n<style>\n");
    Put(kStyle);
    Put("</style>\n</head>\n<body>\n");
    // The script comes after the table, so the table already exists when the script runs.
    Header();
    LinksTable();
    HealthLists();
    Put("<script>\n");
    Put(kScript);
    Put("</script>\n</body>\n</html>\n");
    return out_.Take();
  }

  // The cells of the links table, one function a column.
  void AddressCell(const PageRow& row) {
    // The padded key, not the shown address, is what the script compares for this text-sorted
    // column.
    Put("<td class=\"address\" data-value=\"");
    AppendAddressKey(out_, row.link->Address);
    Put("\">");
    PutEscaped(row.values.address);
    Put("</td>");
  }
  void NetMailCell(const PageRow& row) { NumberCell("netmail", row.values.netmail); }
  void ArcMailCell(const PageRow& row) { NumberCell("arcmail", row.values.arcmail); }
  void FilesCell(const PageRow& row) { NumberCell("files", row.values.files); }
  void TotalCell(const PageRow& row) { NumberCell("total", row.values.total); }
  void BarCell(const PageRow& row) {
    Put("<td class=\"bar\" data-value=\"");
    // The bar column sorts by the row's total.
    PutInt(row.values.total);
    Put("\">");
    Bar(row.values.netmail, row.values.arcmail, row.values.files);
    Put("</td>");
  }
  void ShareCell(const PageRow& row) {
    Put("<td class=\"num share\" data-value=\"");
    // The share is written the same way in the sort value and in the shown text, so "25.3" sorts
    // numerically.
    PutShare(row.values.share);
    Put("\">");
    PutShare(row.values.share);
    Put(" %</td>");
  }
  void AgeCell(const PageRow& row) {
    if (!row.age) {
      // The value -1 puts links without an age before age 0 in an ascending sort. The em dash is
      // what the reader sees.
      Put("<td class=\"num age\" data-value=\"-1\">&#8212;</td>");
      return;
    }
    const int days = *row.age;
    Put("<td class=\"num age\" data-value=\"");
    PutInt(days);
    Put("\">");
    PutInt(days);
    Put(days == 1 ? " day" : " days");
    // The band is written, not only coloured.
    if (row.band > 0) {
      Put(" <span class=\"band\">(&#8805;&#8201;");
      // The band's lower bound: band 4 with bounds 7, 14, 21 and 28 shows "(≥ 28)".
      PutInt(in_.age_bands[row.band - 1]);
      Put(")</span>");
    }
    const results::ItemAges& ages = row.link->Ages;
    Put("<br><span class=\"what muted\">");
    // Names the kind and flavour of the single oldest item, for example "flow file entry, hold".
    Put(results::ItemKindName(ages.OldestKind()));
    Put(", ");
    Put(results::FlavourName(ages.OldestFlavour()));
    Put("</span></td>");
  }
  // Why a stale link's mail waits, in words; empty for a link within its
  // threshold.
  void StaleCell(const PageRow& row) {
    // A link that is not stale gets an empty cell and an empty sort value.
    const std::string_view kind = row.stale != nullptr ? StaleKind(*row.stale) : std::string_view();
    Put("<td class=\"stale\" data-value=\"");
    Put(kind);
    Put("\">");
    Put(kind);
    Put("</td>");
  }
  // The items waiting in each flavour that has any, hold first.
  void FlavoursCell(const PageRow& row) {
    // The member string is reused for every row, so its capacity carries over instead of being
    // allocated each time.
    std::string& text = scratch_;
    text.clear();
    for (std::size_t i = 0; i < results::kFlavourCount; ++i) {
      const auto flavour = static_cast<results::Flavour>(i);
      const std::int64_t count = row.link->Ages.Of(flavour).count;
      // A flavour with no items is left out, so a link with nothing waiting gets an empty cell.
      if (count == 0) continue;
      if (!text.empty()) text += ", ";
      text += results::FlavourName(flavour);
      text.push_back(' ');
      // For example, "hold 1, normal 1, crash 1", in the order of the flavour enum.
      AppendInt(text, count);
    }
    Put("<td class=\"flavours\" data-value=\"");
    Put(text);
    Put("\">");
    Put(text);
    Put("</td>");
  }
  // The mailer's busy flags, hold and tries of the link, each in words;
  // it sorts by how much is wrong (a stale flag first, then a passed hold,
  // then failed sessions).
  void MailerCell(const PageRow& row) {
    // Without mailer state the cell is empty and has weight 0, like a link whose state has no
    // failures or flags.
    if (row.mailer == nullptr) return Put("<td class=\"mailer\" data-value=\"0\"></td>");
    const results::LinkMailerState& m = *row.mailer;
    std::vector<std::string> parts;
    for (const results::BusyFlag& flag : m.busy) {
      // A "csy" flag reads "calling"; any other kind reads "busy".
      std::string text = flag.kind == "csy" ? "calling" : "busy";
      // The age is cut to whole hours: 5 400 000 seconds shows as 1500 h.
      if (flag.stale) text = "stale " + text + " flag, " + std::to_string(flag.age_seconds / 3600) + " h old";
      parts.push_back(text);
    }
    if (m.hold_until) {
      // The state's hold_expired flag chooses between "hold expired" and "held until".
      parts.push_back(std::string(m.hold_expired ? "hold expired " : "held until ") + IsoDateTime(m.hold_until_local));
    }
    if (m.tries) {
      std::string text = "tries: " + std::to_string(m.tries->good) + " good, " + std::to_string(m.tries->failed) + " failed";
      // The last error may contain markup, so it is escaped through Host before being joined into
      // the cell.
      if (!m.tries->last_error.empty()) text += "; last error: " + Host(m.tries->last_error);
      parts.push_back(text);
    }
    // A stale busy flag, an expired hold, 7 failed tries and a non-empty busy list give 8 + 4 + 2
    // + 1 = 15. A link with only a "calling" flag gets 1, and one with only an unexpired hold gets
    // 0.
    const int weight = (m.HasStaleBusy() ? 8 : 0) + (m.hold_expired ? 4 : 0) +
                       (m.tries && m.tries->failed > 0 ? 2 : 0) + (m.busy.empty() ? 0 : 1);
    Put("<td class=\"mailer\" data-value=\"" + std::to_string(weight) + "\">");
    // Parts are separated by line breaks in the order they were added: busy flags, then the hold,
    // then the tries.
    for (std::size_t i = 0; i < parts.size(); ++i) Put((i == 0 ? "" : "<br>") + parts[i]);
    Put("</td>");
  }

 private:
  // Array order is both the header order and the cell order. The table footer writes its eleven
  // cells by hand, so adding a column here also needs a cell there.
  static constexpr PageColumn kColumns[] = {
      {"Link", "text", false, &Page::AddressCell},   {"NetMail", "num", true, &Page::NetMailCell},
      {"ArcMail", "num", true, &Page::ArcMailCell},  {"Files", "num", true, &Page::FilesCell},
      {"Total", "num", true, &Page::TotalCell},      {"", "num", false, &Page::BarCell},
      {"Share", "num", true, &Page::ShareCell},      {"Oldest", "num", true, &Page::AgeCell},
      {"Stale", "text", false, &Page::StaleCell},    {"Items by flavour", "text", false, &Page::FlavoursCell},
      {"Mailer", "num", false, &Page::MailerCell},
  };

  void Put(std::string_view text) { out_.append(text); }
  void PutInt(std::int64_t value) { AppendInt(out_, value); }
  void PutEscaped(std::string_view text) { AppendHtmlEscaped(out_, text); }
  // A share in tenths of a percent, as the JSON writes it.
  void PutShare(int tenths) {
    // 253 tenths become "25.3", and 0 becomes "0.0".
    PutInt(tenths / 10);
    out_.push_back('.');
    PutInt(tenths % 10);
  }
  // Text from the node's files: converted, then escaped.
  std::string Text(std::string_view text) const { return HtmlEscape(ToUtf8(text, in_.code_page)); }
  void PutText(std::string_view text) {
    // Pure-ASCII text is escaped directly, without conversion.
    if (IsAscii(text)) return PutEscaped(text);
    PutEscaped(ToUtf8(text, in_.code_page));
  }
  // A host path: kept when it is UTF-8 already, then escaped.
  std::string Host(std::string_view text) const {
    // Text that is already valid UTF-8 is kept as it is; other text is converted from the node's
    // code page.
    return HtmlEscape(IsUtf8(text) ? std::string(text) : ToUtf8(text, in_.code_page));
  }
  void PutHost(std::string_view text) {
    if (IsUtf8(text)) return PutEscaped(text);
    PutEscaped(ToUtf8(text, in_.code_page));
  }

  // The kind becomes a second class on the cell. The totals footer uses this too, so its cells
  // carry the same classes as the rows.
  void NumberCell(std::string_view kind, std::int64_t value) {
    Put("<td class=\"num ");
    Put(kind);
    Put("\" data-value=\"");
    PutInt(value);
    Put("\">");
    PutInt(value);
    Put("</td>");
  }

  // A width in percent of `part` against the largest link's total, two
  // decimals.
  void PutPercent(std::int64_t part) {
    // With the largest total 400, a part of 100 gives 25.00 and a part of 400 gives 100.00. A
    // largest total of 0 gives 0.00.
    const double percent = largest_ > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(largest_) : 0.0;
    char text[400];  // room for any double in fixed notation
    char* end = std::to_chars(text, text + sizeof text, percent, std::chars_format::fixed, 2).ptr;
    out_.append(text, static_cast<std::size_t>(end - text));
    out_.push_back('%');
  }

  // A bar of the three kinds side by side, to the scale of the largest
  // link's total; its label says the same in words.
  void Bar(std::int64_t netmail, std::int64_t arcmail, std::int64_t files) {
    Put("<div class=\"barbox\" role=\"img\" aria-label=\"NetMail ");
    PutInt(netmail);
    Put(", ArcMail ");
    PutInt(arcmail);
    Put(", files ");
    PutInt(files);
    Put(" bytes\">");
    const std::pair<std::string_view, std::int64_t> parts[] = {{"netmail", netmail}, {"arcmail", arcmail}, {"files", files}};
    for (const auto& [kind, bytes] : parts) {
      // A kind with no bytes draws no segment. A link with only ArcMail and files has no netmail
      // span.
      if (bytes <= 0) continue;
      Put("<span class=\"seg ");
      Put(kind);
      Put("\" style=\"width:");
      PutPercent(bytes);
      Put("\"></span>");
    }
    Put("</div>");
  }

  void Header() {
    const RowValues totals = TotalsValues(r_.table, r_.grand_total);
    // The node and origin strings are converted and escaped before being concatenated into the
    // header.
    Put("<header>\n<h1>Outbound of <span class=\"node\">" + Text(in_.node) + "</span></h1>\n");
    Put("<p class=\"origin muted\">" + Text(in_.origin) + "</p>\n");
    // The datetime attribute uses the configured UTC offset; the visible text uses IsoDateTime
    // without one.
    const std::string when = IsoDateTime(r_.generated, in_.utc_offset_minutes);
    Put("<p>Made <time id=\"generated\" datetime=\"" + when + "\">" + IsoDateTime(r_.generated) + "</time></p>\n");
    Put("<dl class=\"totals\" id=\"totals\">\n");
    // The link count comes from the results table, so links with only mailer state are not counted
    // here even though they have rows.
    const std::pair<const char*, std::int64_t> figures[] = {{"links", static_cast<std::int64_t>(r_.table.Count())},
                                                            {"netmail", totals.netmail},
                                                            {"arcmail", totals.arcmail},
                                                            {"files", totals.files},
                                                            {"total", totals.total}};
    const char* names[] = {"Links", "NetMail", "ArcMail", "Files", "Total bytes"};
    for (std::size_t i = 0; i < std::size(figures); ++i) {
      Put(std::string("<div><dt>") + names[i] + "</dt><dd class=\"" + figures[i].first + "\">" +
          std::to_string(figures[i].second) + "</dd></div>\n");
    }
    Put("</dl>\n</header>\n");
  }

  void LinksTable() {
    Put("<main>\n<h2>Links</h2>\n<p class=\"muted\">Bytes waiting per link.");
    Put(" <span class=\"key seg netmail\"></span>NetMail<span class=\"key seg arcmail\"></span>ArcMail"
        "<span class=\"key seg files\"></span>files. Oldest: days since the oldest waiting item of any kind, and what it "
        "is; rows are shaded from ");
    for (std::size_t i = 0; i < in_.age_bands.size(); ++i) {
      // Bounds 7, 14, 21 and 28 read "7, 14, 21 and 28"; a single bound reads just "7".
      Put((i == 0 ? "" : i + 1 == in_.age_bands.size() ? " and " : ", ") + std::to_string(in_.age_bands[i]));
    }
    Put(" days on, and the band is written beside the age. Stale: a link at least its alert threshold old that "
        "does not collect its mail (hold mail is among the oldest) or that our calls do not reach. Mailer: the mailer's busy flags (stale when older than " +
        std::to_string(r_.mailer_state.busy_stale_hours) + " hours), the time calls are held until and the sessions "
        "that failed with the last error.</p>\n");
    Put("<table id=\"links\">\n<thead><tr>");
    for (const PageColumn& c : kColumns) {
      // Heads and sort kinds are constants written without escaping. Only numeric columns are
      // right-aligned, so the Mailer head sorts as a number but stays left-aligned.
      Put(std::string("<th scope=\"col\"") + (c.numeric ? " class=\"num\"" : "") + " data-sort=\"" +
          std::string(c.sort) + "\">" + std::string(c.head) + "</th>");
    }
    Put("</tr></thead>\n<tbody>\n");
    for (const PageRow& row : rows_) {
      // The style shades only band-1 to band-4, so band-0 rows keep the plain background.
      Put("<tr class=\"link band-");
      PutInt(row.band);
      Put("\" data-address=\"");
      PutEscaped(row.values.address);
      Put("\">");
      // Each column's member function writes exactly one td element, so the cells line up with the
      // heads.
      for (const PageColumn& c : kColumns) (this->*c.cell)(row);
      Put("</tr>\n");
    }
    Put("</tbody>\n");
    const RowValues t = TotalsValues(r_.table, r_.grand_total);
    Put("<tfoot><tr id=\"total\"><td>Total</td>");
    NumberCell("netmail", t.netmail);
    NumberCell("arcmail", t.arcmail);
    NumberCell("files", t.files);
    NumberCell("total", t.total);
    // These cells are the bar, the share, age, stale, flavours and mailer, making eleven cells
    // together with the label and the four numbers.
    Put("<td></td><td class=\"num\">100.0 %</td><td></td><td></td><td></td><td></td></tr></tfoot>\n</table>\n</main>\n");
  }

  // One health list: its title with the count, then its entries or "None".
  void ListHead(std::string_view id, std::string_view title, std::size_t count) {
    // Opens a section that the caller must close, both when the list is empty and after its table.
    Put("<section class=\"health\" id=\"" + std::string(id) + "\">\n<h2>" + std::string(title) +
        " (<span class=\"count\">" + std::to_string(count) + "</span>)</h2>\n");
    if (count == 0) Put("<p class=\"none\">None.</p>\n");
  }
  void TableHead(std::initializer_list<std::string_view> heads) {
    Put("<table>\n<thead><tr>");
    for (const std::string_view h : heads) Put("<th scope=\"col\">" + std::string(h) + "</th>");
    Put("</tr></thead>\n<tbody>\n");
  }
  // A cell of text already escaped, or made of no markup characters.
  void Cell(std::string_view escaped) {
    // The caller must pass text that is already escaped.
    Put("<td>");
    Put(escaped);
    Put("</td>");
  }
  void PlainAddressCell(const fido::FidoAddress& address) {
    Put("<td>");
    AppendAddress(out_, address);
    Put("</td>");
  }

  void HealthLists() {
    const results::Health& h = r_.health;
    Put("<div id=\"health-lists\">\n");
    MissingAttachments(h);
    UnreadableMessages(h);
    OrphanBundles(h);
    StaleLinkList();
    LintList();
    PassedOver(h);
    Put("</div>\n");
  }

  void MissingAttachments(const results::Health& h) {
    std::vector<const results::MissingAttachment*> list;
    list.reserve(h.missing_attachments.size());
    for (const auto& m : h.missing_attachments) list.push_back(&m);
    // Sorted through pointers, by link, then by the file naming it, then by the word, so the list
    // order does not depend on the order the scan found them.
    std::sort(list.begin(), list.end(), [](const auto* a, const auto* b) {
      return std::tie(a->link, a->named_in, a->word) < std::tie(b->link, b->named_in, b->word);
    });
    ListHead("missing_attachments", "Missing attachments", list.size());
    if (list.empty()) return Put("</section>\n");
    TableHead({"Link", "File", "Looked for at", "Named in"});
    for (const results::MissingAttachment* m : list) {
      Put("<tr>");
      PlainAddressCell(m->link);
      Put("<td>");
      PutText(m->word);
      Put("</td><td>");
      if (m->host_path.empty()) {
        // An empty host path is shown as an em dash.
        Put("&#8212;");
      } else {
        PutHost(m->host_path);
      }
      Put("</td><td>");
      PutText(m->named_in);
      Put("</td></tr>\n");
    }
    Put("</tbody>\n</table>\n</section>\n");
  }

  void UnreadableMessages(const results::Health& h) {
    std::vector<const results::UnreadableMessage*> list;
    for (const auto& u : h.unreadable_messages) list.push_back(&u);
    // Sorted by file name, byte by byte.
    std::sort(list.begin(), list.end(), [](const auto* a, const auto* b) { return a->file < b->file; });
    ListHead("unreadable_messages", "Unreadable messages", list.size());
    if (list.empty()) return Put("</section>\n");
    TableHead({"File", "Reason"});
    for (const results::UnreadableMessage* u : list) {
      Put("<tr><td>");
      PutText(u->file);
      Put("</td><td>");
      PutHost(u->reason);
      Put("</td></tr>\n");
    }
    Put("</tbody>\n</table>\n</section>\n");
  }

  void OrphanBundles(const results::Health& h) {
    // Orphan bundles are listed in the order the results hold them, unsorted.
    ListHead("orphan_bundles", "Orphan bundles", h.orphan_bundles.size());
    if (h.orphan_bundles.empty()) return Put("</section>\n");
    TableHead({"Bundle", "Bytes", "Written"});
    for (const results::OrphanBundle& o : h.orphan_bundles) {
      Put("<tr><td>");
      PutText(o.path);
      Put("</td><td class=\"num\">");
      PutInt(static_cast<std::int64_t>(o.size));
      Put("</td>");
      Cell(IsoDateTime(o.written));
      Put("</tr>\n");
    }
    Put("</tbody>\n</table>\n</section>\n");
  }

  void StaleLinkList() {
    ListHead("stale_links", "Links waiting " + std::to_string(in_.alert_days) + " days or more", stale_.size());
    if (stale_.empty()) return Put("</section>\n");
    TableHead({"Link", "Oldest item", "What", "Age", "Alert at", "Stale"});
    for (const StaleLink& s : stale_) {
      Put("<tr><td>");
      PutEscaped(s.address);
      Put("</td><td>");
      AppendIsoDate(out_, s.oldest);
      Put("</td><td>");
      Put(results::ItemKindName(s.oldest_kind));
      Put(", ");
      Put(results::FlavourName(s.oldest_flavour));
      Put("</td><td class=\"num\">");
      PutInt(s.age_days);
      Put(" days</td><td class=\"num\">");
      // An alert_days of 0 in the entry means the link has no threshold of its own, and the global
      // one is shown instead.
      PutInt(s.alert_days != 0 ? s.alert_days : in_.alert_days);
      Put(" days</td>");
      Cell(StaleKind(s));
      Put("</tr>\n");
    }
    Put("</tbody>\n</table>\n</section>\n");
  }

  // What waits in the outbound that no mailer will send, in the order the
  // lint found it.
  void LintList() {
    ListHead("lint", "Outbound lint", r_.lint.size());
    if (r_.lint.empty()) return Put("</section>\n");
    TableHead({"Finding", "File", "Link"});
    for (const results::LintFinding& f : r_.lint) {
      Put("<tr>");
      Cell(results::LintCodeName(f.code));
      Put("<td>");
      PutHost(f.path);
      Put("</td>");
      // A finding without a link shows an em dash in that column.
      if (f.link) {
        PlainAddressCell(*f.link);
      } else {
        Cell("&#8212;");
      }
      Put("</tr>\n");
    }
    Put("</tbody>\n</table>\n</section>\n");
  }

  void PassedOver(const results::Health& h) {
    // Written always, as two counts and not as a list.
    Put("<section class=\"health\" id=\"passed_over\">\n<h2>Messages passed over</h2>\n<dl class=\"totals\">");
    Put("<div><dt>Polls</dt><dd class=\"poll\">" + std::to_string(h.passed_over_poll) + "</dd></div>");
    Put("<div><dt>Sent</dt><dd class=\"sent\">" + std::to_string(h.passed_over_sent) + "</dd></div>");
    Put("</dl>\n</section>\n");
  }

  // Held by reference: the input and its results must outlive the Page. BuildHtmlReport builds and
  // uses the Page within one expression.
  const StatusInput& in_;
  const results::Results& r_;
  // Const because each PageRow::stale points into it.
  const std::vector<StaleLink> stale_;
  // Owns the zero totals that idle rows point to.
  std::vector<results::LinkTotals> idle_;  // links with the mailer's flags and nothing waiting
  std::vector<PageRow> rows_;
  std::int64_t largest_ = 0;
  // Reused by FlavoursCell for every row.
  std::string scratch_;
  TextBuffer out_;
};

}  // namespace

std::string HtmlEscape(std::string_view text) {
  std::string out;
  // The input's size is a lower bound for the output, since escaping only lengthens text.
  out.reserve(text.size());
  AppendHtmlEscaped(out, text);
  return out;
}

// A temporary Page is built from the input, so each call starts from fresh rows and an empty
// buffer.
std::string BuildHtmlReport(const StatusInput& input) { return Page(input).Build(); }

}  // namespace report
