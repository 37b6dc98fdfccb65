// bso_floor: the least work that any correct scan of a BinkleyTerm-style
// outbound must do, written straight against POSIX, as the yardstick for
// tally's scan of the hub that bso_gen writes.
//
// It lists NODE_DIR/outb once, stats each packet (".?UT") and request,
// reads each flow file (".?LO") whole and stats each file that a line
// names (the host path as written, a leading "^", "#", "-" or "@" dropped;
// lines starting with "~", "!" or ";" passed over). It builds no report and
// prints nothing but the sum of the bytes it counted, which equals the sum
// over all links of a correct tally run.
//
// Usage: bso_floor NODE_DIR
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The size of `path`, 0 when it is not a regular file.
std::int64_t SizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
}

std::string ReadWhole(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return text;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

std::int64_t FlowBytes(const std::string& text) {
  std::int64_t bytes = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '~' || line[0] == '!' || line[0] == ';') continue;
    if (line[0] == '^' || line[0] == '#' || line[0] == '-' || line[0] == '@') line.remove_prefix(1);
    bytes += SizeOf(std::string(line));
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bso_floor NODE_DIR\n");
    return 2;
  }
  const std::string outb = std::string(argv[1]) + "/outb";
  DIR* dir = ::opendir(outb.c_str());
  if (dir == nullptr) {
    std::perror(outb.c_str());
    return 1;
  }
  std::int64_t total = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    // NNNNnnnn.EXT: eight hex digits, a dot and three letters.
    if (name.size() != 12 || name[8] != '.') continue;
    const char kind[3] = {LowerChar(name[9]), LowerChar(name[10]), LowerChar(name[11])};
    const std::string path = outb + "/" + std::string(name);
    if (kind[1] == 'u' && kind[2] == 't') {
      total += SizeOf(path);
    } else if (kind[1] == 'l' && kind[2] == 'o') {
      total += FlowBytes(ReadWhole(path));
    } else if (kind[0] == 'r' && kind[1] == 'e' && kind[2] == 'q') {
      total += SizeOf(path);
    }
  }
  ::closedir(dir);
  std::printf("%lld\n", static_cast<long long>(total));
  return 0;
}
