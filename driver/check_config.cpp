#include "driver/check_config.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "common/dos_path.h"
#include "common/fatal_error.h"
#include "driver/outputs.h"
#include "driver/settings.h"
#include "msgbase/jam_writer.h"
#include "msgbase/squish_plan.h"
#include "outbound/other_styles.h"
#include "platform/forwarding_env.h"

namespace driver {

namespace {

// Sizes of a typical report's posting, for the checks of an existing base
// that depend on what is added.
constexpr std::size_t kSampleMessageBytes = 8192;
constexpr std::uint64_t kSampleJamHeaderBytes = 256;

void Add(Problems* problems, std::string_view what, std::string_view message, std::string detail) {
  problems->push_back({std::string(what), std::string(message), std::move(detail)});
}

// `path` with `extension` in place of nothing: a base's file.
std::string BaseFile(std::string_view base, std::string_view extension) {
  return std::string(base) + std::string(extension);
}

// A directory to check for new files: the configured text, or the base
// directory for a bare name.
std::string ProbePath(std::string_view dir) {
  return dir.empty() ? std::string(kProbeName) : common::WithSeparator(dir) + kProbeName;
}

// The target `path` of a file output: a problem when it is a directory.
bool IsDirectory(platform::Env& env, std::string_view path) {
  platform::EntryInfo info;
  return env.Stat(path, &info).ok() && info.kind == platform::EntryKind::kDirectory;
}

// An existing file that a posting opens for writing: ok, or why it cannot
// be; a file held by another program at this moment is no problem.
platform::Status OpenForWriting(platform::Env& env, const std::string& path, std::unique_ptr<platform::File>* file) {
  platform::Status s = env.OpenExclusive(path, file);
  if (s.code == platform::Code::kLocked) file->reset();
  return s.code == platform::Code::kLocked ? platform::Status::Ok() : s;
}

// The size of an open file, 0 when it cannot be asked.
std::uint64_t SizeOf(platform::File& file) {
  std::uint64_t size = 0;
  if (!file.Size(&size).ok()) return 0;
  return size;
}

// The directory of `base` (a file, or a base's name without extension)
// when it would be made anew; a problem names `base`.
void CheckNewBase(platform::Env& env, std::string_view what, std::string_view message, std::string_view base,
                  Problems* problems) {
  const std::string_view dir = common::DirOf(base);
  const platform::Status s = CheckNewFile(env, dir);
  if (!s.ok()) Add(problems, what, message, common::PathDetail(base, s.message));
}

// Lines that a run writes while its settings are read: the console is
// dropped, and standard error (the warnings about tally.ctl and the
// mailer's files) is kept.
class SettingsEnv : public platform::ForwardingEnv {
 public:
  explicit SettingsEnv(platform::Env& inner) : ForwardingEnv(inner) {}
  void ClearConsole() override {}
  void WriteLine(std::string_view /*line*/) override {}
  void WriteError(std::string_view line) override {
    constexpr std::string_view kPrefix = "tally: ";
    if (line.starts_with(kPrefix)) line.remove_prefix(kPrefix.size());
    errors_.emplace_back(line);
  }
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  std::vector<std::string> errors_;
};

// The directories that the scans of `s` list.
void CheckInputs(platform::Env& env, const RunSettings& s, Problems* problems) {
  if (!s.other_mailer) {
    CheckScanDir(env, "NetMail directory", s.mailer.NetMailDir, false, "Error scanning NetMail directory.", problems);
    if (!s.mailer.FileBoxDir.empty()) {
      CheckScanDir(env, "file box directory", s.mailer.FileBoxDir, false, "Error scaning FileBoxes.", problems);
    }
  } else if (s.styles.empty()) {
    Add(problems, "Outbound", "Outbound variable not specified.", "no Outbound, AmigaOutbound or LongBoxes line");
  }
  for (const outbound::OutboundStyle& style : outbound::OutboundStyleTable()) {
    for (const outbound::OutboundDir& dir : s.styles.Dirs(style.key)) {
      std::string_view trimmed = dir.path;
      while (trimmed.size() > 1 && (trimmed.back() == '\\' || trimmed.back() == '/')) trimmed.remove_suffix(1);
      CheckScanDir(env, style.key, dir.path, dir.may_be_missing, "Error scanning " + std::string(trimmed) + ".",
                   problems);
    }
  }
}

}  // namespace

platform::Status CheckNewFile(platform::Env& env, std::string_view dir) {
  const std::string probe = ProbePath(dir);
  std::unique_ptr<platform::File> file;
  platform::Status s = env.CreateExclusive(probe, &file);
  if (s.code == platform::Code::kExists) {
    // Left by a check that was cut short, or being made by another one
    // right now: either way the directory takes new files.
    return platform::Status::Ok();
  }
  if (!s.ok()) return s;
  s = file->Close();
  const platform::Status removed = env.Remove(probe);
  if (!s.ok()) return s;
  if (!removed.ok() && removed.code != platform::Code::kFileNotFound) return removed;
  return platform::Status::Ok();
}

void CheckReportFile(platform::Env& env, std::string_view what, std::string_view path, Problems* problems) {
  constexpr char kMessage[] = "Error writing report file.";
  if (IsDirectory(env, path)) {
    Add(problems, what, kMessage, common::PathDetail(path, env.HostPathText(path) + ": Is a directory"));
    return;
  }
  const std::size_t before = problems->size();
  CheckNewBase(env, what, kMessage, path, problems);
  if (problems->size() != before) return;
  // The file is replaced in place: an existing one must take writing.
  platform::EntryInfo info;
  if (!env.Stat(path, &info).ok()) return;
  std::unique_ptr<platform::File> file;
  const platform::Status s = OpenForWriting(env, std::string(path), &file);
  if (file != nullptr) file->Close();
  if (!s.ok()) Add(problems, what, kMessage, common::PathDetail(path, s.message));
}

void CheckWholeFile(platform::Env& env, std::string_view what, std::string_view path, Problems* problems) {
  constexpr char kMessage[] = "Error writing report file.";
  if (IsDirectory(env, path)) {
    Add(problems, what, kMessage, common::PathDetail(path, env.HostPathText(path) + ": Is a directory"));
    return;
  }
  CheckNewBase(env, what, kMessage, path, problems);
}

void CheckMsgBase(platform::Env& env, std::string_view what, std::string_view dir, Problems* problems) {
  const platform::Status s = CheckNewFile(env, dir);
  if (!s.ok()) Add(problems, what, "Unable to report to MSG base.", common::PathDetail(dir, s.message));
}

void CheckPacketDir(platform::Env& env, std::string_view what, std::string_view dir, Problems* problems) {
  const platform::Status s = CheckNewFile(env, dir);
  if (!s.ok()) Add(problems, what, "Unable to write report packet.", common::PathDetail(dir, s.message));
}

void CheckSquishBase(platform::Env& env, std::string_view what, std::string_view base, Problems* problems) {
  constexpr char kMessage[] = "Unable to report to SQUISH base.";
  const std::string data_path = BaseFile(base, ".sqd");
  const std::string index_path = BaseFile(base, ".sqi");
  platform::EntryInfo info;
  const platform::Status found = env.Stat(data_path, &info);
  if (!found.ok() || info.size == 0) {
    // A new base, or one made anew in an empty data file.
    if (found.ok() || found.code == platform::Code::kFileNotFound || found.code == platform::Code::kPathNotFound) {
      return CheckNewBase(env, what, kMessage, base, problems);
    }
    return Add(problems, what, kMessage, common::PathDetail(data_path, found.message));
  }
  std::unique_ptr<platform::File> data, index;
  platform::Status s = OpenForWriting(env, data_path, &data);
  if (!s.ok()) return Add(problems, what, kMessage, common::PathDetail(data_path, s.message));
  if (data == nullptr) return;  // in use by another program now
  s = OpenForWriting(env, index_path, &index);
  if (!s.ok()) {
    data->Close();
    return Add(problems, what, kMessage, common::PathDetail(index_path, s.message));
  }
  if (index != nullptr) {
    msgbase::SquishMessage sample;
    sample.bytes.resize(kSampleMessageBytes);
    msgbase::SquishPlan plan;
    s = msgbase::PlanSquishPosting({*data, SizeOf(*data), *index, SizeOf(*index)}, sample, &plan);
    index->Close();
    if (!s.ok()) Add(problems, what, kMessage, data_path + ": " + s.message);
  }
  data->Close();
}

void CheckJamBase(platform::Env& env, std::string_view what, std::string_view base, Problems* problems) {
  constexpr char kMessage[] = "Unable to report to JAM base.";
  const std::string header_path = BaseFile(base, ".jhr");
  platform::EntryInfo info;
  const platform::Status found = env.Stat(header_path, &info);
  if (found.code == platform::Code::kFileNotFound || found.code == platform::Code::kPathNotFound) {
    return CheckNewBase(env, what, kMessage, base, problems);
  }
  if (!found.ok()) return Add(problems, what, kMessage, common::PathDetail(header_path, found.message));
  std::unique_ptr<platform::File> header;
  platform::Status s = OpenForWriting(env, header_path, &header);
  if (!s.ok()) return Add(problems, what, kMessage, common::PathDetail(header_path, s.message));
  if (header == nullptr) return;  // in use by another program now
  std::unique_ptr<platform::File> text, index;
  for (const auto& [extension, file] : {std::pair{".jdt", &text}, std::pair{".jdx", &index}}) {
    const std::string path = BaseFile(base, extension);
    s = env.OpenRead(path, file);
    if (!s.ok()) {
      const bool missing = s.code == platform::Code::kFileNotFound;
      Add(problems, what, kMessage,
          missing ? path + ": damaged base [" + (file == &text ? "text file" : "index file") + "]: missing"
                  : common::PathDetail(path, s.message));
      break;
    }
  }
  if (s.ok()) {
    msgbase::JamPlan plan;
    s = msgbase::PlanJamPosting(*header, SizeOf(*header), *index, SizeOf(*index), SizeOf(*text),
                                kSampleJamHeaderBytes, kSampleMessageBytes, &plan);
    if (!s.ok()) Add(problems, what, kMessage, header_path + ": " + s.message);
  }
  for (std::unique_ptr<platform::File>* file : {&text, &index, &header}) {
    if (*file != nullptr) (*file)->Close();
  }
}

void CheckScanDir(platform::Env& env, std::string_view what, std::string_view dir, bool may_be_missing,
                  std::string_view message, Problems* problems) {
  std::unique_ptr<platform::Listing> listing;
  const platform::Status s =
      env.OpenListing(common::WithSeparator(dir) + "*", platform::kAttrDirectory | platform::kAttrHidden, &listing);
  if (s.ok() || s.code == platform::Code::kNoMatch) return;
  const bool missing = s.code == platform::Code::kPathNotFound || s.code == platform::Code::kFileNotFound;
  if (missing && may_be_missing) return;
  Add(problems, what, message, common::PathDetail(dir, s.message));
}

int CheckConfig(platform::Env& env, const RunOptions& options) {
  SettingsEnv quiet(env);
  Problems problems;
  try {
    RunOptions load = options;
    load.verbose = false;
    load.check = false;
    load.dry_run = false;
    const RunSettings s = LoadSettings(quiet, load);
    CheckInputs(env, s, &problems);
    for (const auto& sink : MakeOutputs(env, load, s, nullptr)) sink->Preflight(&problems);
  } catch (const common::Fatal& fatal) {
    // A setting that stops the run stops the reading too: the settings
    // after it are not known.
    problems.push_back({"", fatal.message, fatal.detail});
  }
  std::vector<std::string> lines = quiet.errors();
  for (const Problem& p : problems) {
    std::string line = p.what.empty() ? std::string() : p.what + ": ";
    line += p.detail.empty() ? p.message : p.message + " " + p.detail;
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(std::move(line));
  }
  for (const std::string& line : lines) env.WriteLine(line);
  const std::string& name = options.ctl_name;
  if (lines.empty()) {
    env.WriteLine("Checked " + name + ": no problems.");
    return 0;
  }
  env.WriteLine("Checked " + name + ": " + std::to_string(lines.size()) + (lines.size() == 1 ? " problem." : " problems."));
  return 1;
}

}  // namespace driver
