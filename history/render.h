// `tally history [LINK]`: the recent runs of the node or of one link as a
// small text table or as a JSON document.
#ifndef TALLY_HISTORY_RENDER_H_
#define TALLY_HISTORY_RENDER_H_

#include <cstdint>
#include <string>

#include "history/history.h"

namespace history {

// Seconds since 1970 UTC as "2026-12-17T09:00:00Z".
std::string UtcText(std::int64_t time);

// The table as console lines, each ending in "\n": a heading, one row per
// run (local time, bytes of NetMail, ArcMail, files, the total and its
// change against the run before) and, for a link, a line of its trend.
std::string RenderText(const Table& table);

// The table as one JSON object: "node", "link" (null for the node),
// "runs" (oldest first; "time" in UTC, "local_time", the byte figures and
// "change", null for the first run kept) and, for a link, "trend".
std::string RenderJson(const Table& table);

}  // namespace history

#endif  // TALLY_HISTORY_RENDER_H_
