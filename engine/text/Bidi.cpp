/*
 * Splits a UTF-8 line into pieces of one direction for drawing. A scan for right-to-left code
 * points comes first, so other lines skip the bidi algorithm; the rest pass through ICU as UTF-16
 * and return as UTF-8. When ICU fails, the whole line comes back as one left-to-right run.
 */
#include "engine/text/Bidi.h"

#include <unicode/ubidi.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace engine::text {

namespace {

bool RightToLeft(UChar32 c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFF);
}

struct BidiCloser {
  void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

}  // namespace

bool HasRightToLeft(std::string_view line) {
  const auto* s = reinterpret_cast<const uint8_t*>(line.data());
  const int32_t length = static_cast<int32_t>(line.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    // Malformed UTF-8 gives a negative `c` and is passed over.
    if (c >= 0 && RightToLeft(c)) return true;
  }
  return false;
}

std::vector<DirectionRun> VisualRuns(std::string_view line) {
  const std::vector<DirectionRun> whole = {{std::string(line), false}};
  if (!HasRightToLeft(line)) return whole;
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(line.data(), static_cast<int32_t>(line.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_openSized(text.length(), 0, &status));
  if (U_FAILURE(status)) return whole;
  // ICU keeps a pointer to this buffer, not a copy, so `text` must stay unchanged and outlive
  // `bidi`.
  ubidi_setPara(bidi.get(), text.getBuffer(), text.length(), UBIDI_DEFAULT_LTR, nullptr, &status);
  const int32_t count = U_SUCCESS(status) ? ubidi_countRuns(bidi.get(), &status) : 0;
  if (U_FAILURE(status) || count <= 0) return whole;
  std::vector<DirectionRun> runs;
  for (int32_t i = 0; i < count; ++i) {
    int32_t start = 0, length = 0;
    const UBiDiDirection direction = ubidi_getVisualRun(bidi.get(), i, &start, &length);
    DirectionRun run;
    // `start` is an offset in the stored text, not on the screen, so the piece keeps its reading
    // order.
    text.tempSubString(start, length).toUTF8String(run.text);
    run.right_to_left = direction == UBIDI_RTL;
    runs.push_back(std::move(run));
  }
  return runs;
}

}  // namespace engine::text
