#include "platform/name_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/text.h"

namespace platform {

struct NameIndex::DirCache {
  std::shared_ptr<DirNames> names;
  Status failure;        // why the directory could not be read; no names then
  bool trusted = false;  // has matched a name that was not there as written, or served a listing
};

namespace {

// True for the codes of a name or a directory on the way that is not there.
bool NothingAt(Code code) { return code == Code::kFileNotFound || code == Code::kPathNotFound; }

// Compares `a` and `b` without regard to ASCII letter case, `a` cut to
// `limit` characters.
int CompareLower(std::string_view a, std::string_view b, std::size_t limit = std::string_view::npos) {
  if (a.size() > limit) a = a.substr(0, limit);
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(common::LowerAsciiChar(a[i]));
    const auto y = static_cast<unsigned char>(common::LowerAsciiChar(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Up to eight bytes of `text` from `at` as one number, zeros past the end.
// Only hashed and compared within the run, so the byte order is the
// host's as long as one text always gives one number.
[[gnu::always_inline]] inline std::uint64_t Word(std::string_view text, std::size_t at) {
  const std::size_t left = text.size() - at;
  std::uint64_t w = 0;
  if (left >= 8) {
    std::memcpy(&w, text.data() + at, 8);
    return w;
  }
  if constexpr (std::endian::native == std::endian::little) {
    if (text.size() >= 8) {
      // The last eight bytes in one load, those before `at` shifted out.
      std::memcpy(&w, text.data() + text.size() - 8, 8);
      return w >> (8 * (8 - left));
    }
  }
  for (std::size_t i = 0; i < left; ++i) w |= std::uint64_t{static_cast<unsigned char>(text[at + i])} << (8 * i);
  return w;
}

// True when `a` and `b` are equal without regard to ASCII letter case.
bool EqualLower(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t at = 0; at < a.size(); at += 8) {
    if (common::LowerAsciiWord(Word(a, at)) != common::LowerAsciiWord(Word(b, at))) return false;
  }
  return true;
}

// A hash of the lower-cased name, eight bytes a step.
[[gnu::always_inline]] inline std::uint32_t LowerHash(std::string_view s) {
  std::uint64_t h = s.size() * 0x9E3779B97F4A7C15ull;
  if (s.size() >= 8 && s.size() <= 16) {
    // Most names (8.3 and the like): the first eight bytes and the last
    // eight (overlapping them when shorter than 16), no loop.
    std::uint64_t first, last;
    std::memcpy(&first, s.data(), 8);
    std::memcpy(&last, s.data() + s.size() - 8, 8);
    h = (h ^ common::LowerAsciiWord(first)) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
    h = (h ^ common::LowerAsciiWord(last)) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
    h *= 0xC4CEB9FE1A85EC53ull;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
  }
  for (std::size_t at = 0; at < s.size(); at += 8) {
    h = (h ^ common::LowerAsciiWord(Word(s, at))) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  h *= 0xC4CEB9FE1A85EC53ull;
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

}  // namespace

DirNames::DirNames(const std::vector<std::string>& names) {
  std::size_t bytes = 0;
  for (const std::string& name : names) bytes += name.size() + 1;
  blob_.reserve(bytes);
  at_.reserve(names.size());
  for (const std::string& name : names) Add(name);
}

void DirNames::Add(std::string_view name, bool regular_file) {
  at_.push_back(static_cast<std::uint32_t>(blob_.size()));
  blob_.append(name);
  blob_.push_back('\0');
  regular_.push_back(regular_file ? 1 : 0);
  sorted_.clear();
  if (table_.empty()) return;
  if (at_.size() * 2 > table_.size()) {
    table_.clear();  // made anew, larger, on its next use
    return;
  }
  Insert(at_.size() - 1);
}

void DirNames::Insert(std::size_t i) const {
  const std::size_t mask = table_.size() - 1;
  std::size_t slot = LowerHash(Name(i)) & mask;
  while (table_[slot] != 0) slot = (slot + 1) & mask;
  table_[slot] = static_cast<std::uint32_t>(i + 1);
}

void DirNames::Sort() const {
  if (sorted_.size() == at_.size()) return;
  // Each name's first eight lower-cased bytes as one number, in the order
  // CompareLower gives (a shorter name first: names hold no NUL), so that
  // most comparisons of the sort are one of numbers.
  std::vector<std::uint64_t> keys(at_.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string_view name = Name(i);
    std::uint64_t key = 0;
    for (std::size_t j = 0; j < 8; ++j) {
      const char c = j < name.size() ? common::LowerAsciiChar(name[j]) : '\0';
      key = (key << 8) | static_cast<unsigned char>(c);
    }
    keys[i] = key;
  }
  sorted_.resize(at_.size());
  for (std::size_t i = 0; i < sorted_.size(); ++i) sorted_[i] = static_cast<std::uint32_t>(i);
  std::sort(sorted_.begin(), sorted_.end(), [this, &keys](std::uint32_t a, std::uint32_t b) {
    if (keys[a] != keys[b]) return keys[a] < keys[b];
    const int c = CompareLower(Name(a), Name(b));
    return c != 0 ? c < 0 : a < b;
  });
}

std::pair<std::size_t, std::size_t> DirNames::Range(std::string_view key, bool prefix) const {
  Sort();
  const std::size_t limit = prefix ? key.size() : std::string_view::npos;
  const auto first = std::partition_point(sorted_.begin(), sorted_.end(), [&](std::uint32_t i) {
    return CompareLower(Name(i), key, limit) < 0;
  });
  const auto last = std::partition_point(first, sorted_.end(), [&](std::uint32_t i) {
    return CompareLower(Name(i), key, limit) == 0;
  });
  return {static_cast<std::size_t>(first - sorted_.begin()), static_cast<std::size_t>(last - sorted_.begin())};
}

void DirNames::Hash() const {
  if (!table_.empty() || at_.empty()) return;
  std::size_t slots = 16;
  while (slots < at_.size() * 2) slots *= 2;
  table_.assign(slots, 0);
  // Names go in in the host's order, so along a probe sequence the names
  // equal without regard to case stand in that order too. (Insert's work
  // in one loop over the names as they lie one after another.)
  const std::size_t mask = slots - 1;
  std::uint32_t* const table = table_.data();
  const char* const blob = blob_.data();
  const std::size_t count = at_.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t begin = at_[i];
    const std::size_t end = i + 1 < count ? at_[i + 1] - 1 : blob_.size() - 1;
    std::size_t slot = LowerHash(std::string_view(blob + begin, end - begin)) & mask;
    while (table[slot] != 0) slot = (slot + 1) & mask;
    table[slot] = static_cast<std::uint32_t>(i + 1);
  }
}

std::int64_t DirNames::Find(std::string_view name) const {
  Hash();
  if (table_.empty()) return -1;
  std::int64_t first = -1;
  for (std::size_t slot = LowerHash(name) & (table_.size() - 1); table_[slot] != 0;
       slot = (slot + 1) & (table_.size() - 1)) {
    const std::uint32_t i = table_[slot] - 1;
    const std::string_view candidate = Name(i);
    if (!EqualLower(candidate, name)) continue;
    if (candidate == name) return i;
    if (first < 0) first = i;  // the first in the host's order
  }
  return first;
}

void DirNames::Candidates(std::string_view pattern, std::vector<std::uint32_t>* out) const {
  out->clear();
  std::string_view prefix = pattern.substr(0, std::min(pattern.find_first_of("*?"), pattern.size()));
  // "NAME.*" also matches "NAME": its dot is not needed.
  if (pattern.ends_with(".*") && prefix.size() == pattern.size() - 1) prefix.remove_suffix(1);
  if (prefix.empty()) {
    out->resize(at_.size());
    for (std::size_t i = 0; i < out->size(); ++i) (*out)[i] = static_cast<std::uint32_t>(i);
    return;
  }
  const auto [first, last] = Range(prefix, true);
  out->assign(sorted_.begin() + static_cast<std::ptrdiff_t>(first),
              sorted_.begin() + static_cast<std::ptrdiff_t>(last));
  std::sort(out->begin(), out->end());
}

NameIndex::NameIndex(HostFs& fs) : fs_(fs) {}

NameIndex::~NameIndex() = default;

Status NameIndex::Exists(const std::string& path) {
  HostKind kind;
  Status s = fs_.Stat(path, &kind);
  if (NothingAt(s.code)) return NotFoundStatus(Code::kFileNotFound, path);
  return s;
}

void NameIndex::Remember(const std::string& dir, DirCache* cache) const {
  Recent& slot = recent_[next_recent_++ % recent_.size()];
  slot.dir = dir;
  slot.cache = cache;
}

NameIndex::DirCache* NameIndex::Lookup(const std::string& dir) const {
  for (const Recent& recent : recent_) {
    if (recent.cache != nullptr && recent.dir == dir) return recent.cache;
  }
  auto it = entries_.find(dir);
  if (it == entries_.end()) return nullptr;
  Remember(dir, it->second.get());
  return it->second.get();
}

NameIndex::DirCache* NameIndex::Cached(const std::string& dir) { return Lookup(dir); }

NameIndex::DirCache& NameIndex::CacheFor(const std::string& dir) {
  if (DirCache* cached = Cached(dir)) return *cached;
  auto cache = std::make_unique<DirCache>();
  // The names go straight into their compact form: a directory of 100,000
  // files is never held as 100,000 strings.
  auto names = std::make_shared<DirNames>();
  const Status s =
      fs_.ListNames(dir, [&names](std::string_view name, bool regular_file) { names->Add(name, regular_file); });
  // A directory that is gone holds no names; one that cannot be read is
  // not taken for empty.
  if (!s.ok()) names = std::make_shared<DirNames>();
  if (!s.ok() && !NothingAt(s.code)) cache->failure = s.WithCode(Code::kError);
  cache->names = std::move(names);
  DirCache& made = *entries_.emplace(dir, std::move(cache)).first->second;
  Remember(dir, &made);
  return made;
}

Status NameIndex::Names(const std::string& host_dir, std::shared_ptr<const DirNames>* names) {
  DirCache& cache = CacheFor(host_dir);
  if (!cache.failure.ok()) return cache.failure;
  cache.trusted = true;
  *names = cache.names;
  return Status::Ok();
}

bool NameIndex::IsTrusted(const std::string& host_dir) const {
  const DirCache* cache = Lookup(host_dir);
  return cache != nullptr && cache->trusted;
}

void NameIndex::Forget(const std::string& host_dir) {
  for (Recent& recent : recent_) {
    if (recent.dir == host_dir) recent.cache = nullptr;
  }
  entries_.erase(host_dir);
}

void NameIndex::NoteCreated(const std::string& host_path) {
  const std::size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return;
  const std::string dir = slash == 0 ? "/" : host_path.substr(0, slash);
  DirCache* cache = Cached(dir);
  if (cache == nullptr) return;
  const std::string_view name = std::string_view(host_path).substr(slash + 1);
  if (!cache->failure.ok()) {
    Forget(dir);
    return;
  }
  const std::int64_t i = cache->names->Find(name);
  if (i >= 0 && cache->names->Name(static_cast<std::size_t>(i)) == name) return;
  // A listing that holds the names goes on with the ones it started with.
  if (cache->names.use_count() > 1) cache->names = std::make_shared<DirNames>(*cache->names);
  cache->names->Add(name, true);
}

Status NameIndex::FindEntry(const std::string& dir, std::string_view name, std::string* found,
                            bool absent_as_written) {
  const auto joined = [&]() -> const std::string& {
    join_.assign(dir);
    if (join_.empty() || join_.back() != '/') join_.push_back('/');
    join_.append(name);
    return join_;
  };
  if (name.empty()) return NotFoundStatus(Code::kFileNotFound, joined());
  if (name == "." || name == "..") {
    found->assign(name);
    return Status::Ok();
  }
  DirCache* cache = Cached(dir);
  if ((cache == nullptr || !cache->trusted) && !absent_as_written) {
    // The name as written is asked of the host first, which spares reading
    // the directory when it is there; in a directory whose names match
    // what the paths write, that one question is all a lookup costs.
    Status s = Exists(joined());
    if (s.ok()) {
      found->assign(name);
      return s;
    }
    if (s.code != Code::kFileNotFound) return s;
  }
  // The directory's listing answers; within a run, a name that it lacks is
  // absent (tally's own changes drop the listing).
  if (cache == nullptr) cache = &CacheFor(dir);
  if (!cache->failure.ok()) return cache->failure;
  const std::int64_t i = cache->names->Find(name);
  if (i < 0) return NotFoundStatus(Code::kFileNotFound, joined());
  found->assign(cache->names->Name(static_cast<std::size_t>(i)));
  // Names here differ from what the paths write: the listing is the answer
  // from now on, absent names included.
  if (*found != name) cache->trusted = true;
  return Status::Ok();
}

}  // namespace platform
