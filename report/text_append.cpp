#include "report/text_append.h"

#include <algorithm>

namespace report {

// At least twice the room, so that a long text is copied a few times only.
void TextBuffer::Grow(std::size_t size) {
  room_.resize(std::max({room_.size() * 2, used_ + size, std::size_t{256}}));
}

}  // namespace report
