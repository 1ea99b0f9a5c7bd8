/*
 * Applies a shared operation code to a stored word, with add, subtract and multiply done on
 * unsigned copies so that overflow wraps instead of being undefined.
 */
#include "script/word_operations.h"

namespace emaki {
namespace {

int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }

int32_t SignedQuotient(int32_t word, int32_t value) {
  // Negating in unsigned arithmetic avoids the undefined INT32_MIN / -1: 0 - 0x80000000 is
  // 0x80000000 again.
  if (value == -1) return Wrap(0u - static_cast<uint32_t>(word));
  return word / value;
}

// The % operator is undefined for INT32_MIN and -1 too, and the remainder by -1 is 0 whatever the
// word.
int32_t SignedRemainder(int32_t word, int32_t value) { return value == -1 ? 0 : word % value; }

}  // namespace

bool IsWordOperation(int32_t op) {
  switch (op) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 34:
    case 35: return true;
    default: return false;
  }
}

bool ApplyWordOperation(int32_t op, int32_t* word, int32_t value, Code35Division code35) {
  if (!IsWordOperation(op)) return false;
  const auto w = static_cast<uint32_t>(*word);
  const auto v = static_cast<uint32_t>(value);
  switch (op) {
    case 0: *word = value; break;
    case 1: *word = Wrap(w | v); break;
    case 2: *word = Wrap(w & ~v); break;
    case 3: *word = Wrap(w & v); break;
    case 4: *word = Wrap(w ^ v); break;
    case 16: *word = Wrap(w + v); break;
    case 17: *word = Wrap(w - v); break;
    case 18:
    case 34: *word = Wrap(w * v); break;
    case 19:
      if (value != 0) *word = SignedQuotient(*word, value);
      break;
    case 20:
      if (value != 0) *word = SignedRemainder(*word, value);
      break;
    case 35:
      // The two divisions part on negative words: -8 by 2 gives -4 signed, but 4294967288 / 2 =
      // 2147483644 unsigned.
      if (value == 0) break;
      *word = code35 == Code35Division::kSigned ? SignedQuotient(*word, value) : Wrap(w / v);
      break;
  }
  return true;
}

}  // namespace emaki
