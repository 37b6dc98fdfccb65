// ReadMessage on arbitrary file contents: never crashes, and a message it
// reads has the size of its file and addresses that its header names.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_dir.h"
#include "outbound/msg_reader.h"
#include "platform/env.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto host = platform::NewHostEnv(fuzz::ScratchDir());
  platform::Env& env = *host;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFile(fuzz::ScratchDir() + "/1.msg", bytes);
  fido::MsgHeader header;
  const bool ok = outbound::ReadMessage(env, "1.msg", &header);
  if (size <= 190 && ok) __builtin_trap();
  if (ok) {
    if (header.Size != size) __builtin_trap();
    const auto word = [&](std::size_t at) { return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8)); };
    if (header.DestAddr.Node != word(166) || header.DestAddr.Net != word(174)) __builtin_trap();
    if (header.OrigAddr.Node != word(168) || header.OrigAddr.Net != word(172)) __builtin_trap();
    if (header.Subject.size() > 72 || header.ToName.size() > 36 || header.FromName.size() > 36) __builtin_trap();
  }
  return 0;
}
