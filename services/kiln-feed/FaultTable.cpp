/*
 * Parses fault rules from text, hands out the one that applies to a request path, and spoils
 * response bodies to order. Parse() turns a specification into a Fault, Add() puts it in a
 * mutex-guarded list, and Take() finds the first match and uses up its count. Take() only picks
 * the rule; spoiling is left to static functions that touch no table and work on a body passed in.
 * Malform() and RemoveNode() look at a body's leading bytes to tell PNG, zip, XML and other text
 * apart, and return a changed copy.
 */
#include "services/kiln-feed/FaultTable.h"

#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <utility>
#include <vector>

namespace kilnfeed {
namespace {

bool Matches(const std::string& pattern, const std::string& path) {
  if (path.rfind("admin/", 0) == 0) return false;
  if (!pattern.empty() && pattern.back() == '*') {
    return path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  }
  return pattern == path;
}

// Accepts plain digits only, with no sign or blanks. The limit of nine digits keeps the value at
// or below 999999999, which fits an int, so std::stoi cannot throw. `out` is written only on
// success.
bool ParseInt(const std::string& text, int low, int high, int* out) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const int value = std::stoi(text);
  if (value < low || value > high) return false;
  *out = value;
  return true;
}

}  // namespace

// Writes the rule back in the syntax Parse() reads. The pattern comes without its leading '/', and
// the count is what is left, not what was first asked for.
std::string Fault::Describe() const {
  std::string kind_text;
  switch (kind) {
    case Kind::kStatus:
      kind_text = "status:" + std::to_string(status);
      break;
    case Kind::kDelay:
      kind_text = "delay:" + std::to_string(delay_ms);
      break;
    case Kind::kTruncate:
      kind_text = "truncate";
      break;
    case Kind::kMalformed:
      kind_text = "malformed";
      break;
    case Kind::kMissing:
      kind_text = "missing:" + arg;
      break;
    case Kind::kHuge:
      kind_text = "huge:" + std::to_string(width) + "x" + std::to_string(height);
      break;
  }
  std::string text = pattern + "=" + kind_text;
  if (remaining >= 0) text += "#" + std::to_string(remaining);
  return text;
}

std::optional<Fault> FaultTable::Parse(const std::string& spec, std::string* error) {
  const auto fail = [&](const std::string& why) -> std::optional<Fault> {
    if (error) *error = "fault \"" + spec + "\": " + why;
    return std::nullopt;
  };
  // The first '=' divides, so an argument may hold more of them but a pattern may not. Refusing
  // position 0 also guarantees the pattern has a front() to test below.
  const std::size_t eq = spec.find('=');
  if (eq == std::string::npos || eq == 0) return fail("expected PATTERN=KIND[:ARG][#COUNT]");
  Fault fault;
  fault.pattern = spec.substr(0, eq);
  if (fault.pattern.front() == '/') fault.pattern.erase(0, 1);
  std::string rest = spec.substr(eq + 1);
  // The count is taken off before the kind is read, otherwise it would end up in the argument.
  // Whatever follows the last '#' must be a number, so a NAME that holds '#' needs a count after
  // it: "missing:a#b#3" names "a#b".
  if (const std::size_t hash = rest.rfind('#'); hash != std::string::npos) {
    if (!ParseInt(rest.substr(hash + 1), 1, 1000000, &fault.remaining)) {
      return fail("the count after '#' must be a positive number");
    }
    rest.erase(hash);
  }
  // Only the first colon divides, so "missing:ns:name" keeps "ns:name" as its argument. Without a
  // colon, substr takes the whole rest as the kind.
  const std::size_t colon = rest.find(':');
  const std::string kind = rest.substr(0, colon);
  fault.arg = colon == std::string::npos ? "" : rest.substr(colon + 1);
  if (kind == "status") {
    fault.kind = Fault::Kind::kStatus;
    if (!ParseInt(fault.arg, 100, 599, &fault.status)) return fail("status needs a code 100-599");
  } else if (kind == "delay") {
    fault.kind = Fault::Kind::kDelay;
    if (!ParseInt(fault.arg, 0, 60000, &fault.delay_ms)) {
      return fail("delay needs milliseconds 0-60000");
    }
  } else if (kind == "truncate") {
    fault.kind = Fault::Kind::kTruncate;
  } else if (kind == "malformed") {
    fault.kind = Fault::Kind::kMalformed;
  } else if (kind == "missing") {
    fault.kind = Fault::Kind::kMissing;
    if (fault.arg.empty()) return fail("missing needs an element or @attribute name");
  } else if (kind == "huge") {
    fault.kind = Fault::Kind::kHuge;
    // The npos test has to come first: npos + 1 wraps to 0, and the height would then be read from
    // the start of the argument.
    const std::size_t x = fault.arg.find('x');
    if (x == std::string::npos || !ParseInt(fault.arg.substr(0, x), 1, 16384, &fault.width) ||
        !ParseInt(fault.arg.substr(x + 1), 1, 16384, &fault.height)) {
      return fail("huge needs a size WxH, each 1-16384");
    }
  } else {
    return fail("unknown kind \"" + kind +
                "\" (status, delay, truncate, malformed, missing, huge)");
  }
  return fault;
}

void FaultTable::Add(Fault fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back(std::move(fault));
}

void FaultTable::Clear() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

std::vector<Fault> FaultTable::List() const {
  std::lock_guard lock(mutex_);
  return faults_;
}

// Rules are tried in the order they were added. The copy is made before the count drops, because
// erasing the used-up rule invalidates the iterator; the returned `remaining` therefore still
// includes this use. With a count of 2 the second call removes the rule. A count of -1 fails the >
// 0 test and is left alone.
std::optional<Fault> FaultTable::Take(const std::string& path) {
  std::lock_guard lock(mutex_);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (!Matches(it->pattern, path)) continue;
    Fault fault = *it;
    if (it->remaining > 0 && --it->remaining == 0) faults_.erase(it);
    return fault;
  }
  return std::nullopt;
}

namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr char kZipSignature[] = "PK\x03\x04";

bool IsPng(const std::string& body) { return body.starts_with(std::string(kPngSignature, 8)); }
bool IsZip(const std::string& body) { return body.starts_with(kZipSignature); }
bool IsXml(const std::string& body) {
  const std::size_t first = body.find_first_not_of(" \t\r\n");
  return first != std::string::npos && body[first] == '<';
}

// The cast to unsigned char stops bytes from 0x80 up being sign-extended over the bits already
// gathered. The caller must make sure four bytes exist at `at`.
std::uint32_t ReadBe32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

void PutChunk(std::string& png, const char* type, const std::string& data);

// The chunks of a PNG as (type, data); empty when the file is cut short.
std::vector<std::pair<std::string, std::string>> PngChunks(const std::string& png) {
  std::vector<std::pair<std::string, std::string>> chunks;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte check sum, hence the 12. The
  // signature fills the first 8 bytes, so a header chunk with 13 data bytes runs from 8 to 33. The
  // loop condition keeps the subtraction below from wrapping. Check sums are skipped, not
  // verified.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = ReadBe32(png, at);
    if (length > png.size() - at - 12) return {};
    chunks.emplace_back(png.substr(at + 4, 4), png.substr(at + 8, length));
    at += 12 + length;
  }
  return chunks;
}

// Check sums are computed afresh by PutChunk(), so edited data still sits in a well-formed chunk.
std::string PngOf(const std::vector<std::pair<std::string, std::string>>& chunks) {
  std::string png(kPngSignature, 8);
  for (const auto& [type, data] : chunks) PutChunk(png, type.c_str(), data);
  return png;
}

// The zip's bytes after `edit` changed its entries, through libzip; unchanged on failure.
template <typename Edit>
std::string EditZip(const std::string& body, Edit edit) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!source) return body;
  // The archive is rewritten into the source, which starts as a copy of the body.
  if (zip_source_begin_write(source) != 0 ||
      zip_source_write(source, body.data(), body.size()) != static_cast<zip_int64_t>(body.size()) ||
      zip_source_commit_write(source) != 0) {
    zip_source_free(source);
    return body;
  }
  // On success the archive takes over the source; on failure the source still belongs to this
  // function and must be freed here.
  zip_t* archive = zip_open_from_source(source, 0, &error);
  if (!archive) {
    zip_source_free(source);
    return body;
  }
  zip_source_keep(source);  // read again after the archive is closed
  // A false result from `edit` means nothing was changed. Discarding drops the archive's
  // reference, and zip_source_free() then drops the one kept above.
  if (!edit(archive)) {
    zip_discard(archive);
    zip_source_free(source);
    return body;
  }
  // A failed zip_close() leaves the archive open, so it still has to be discarded.
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    zip_source_free(source);
    return body;
  }
  std::string out;
  if (zip_source_open(source) == 0) {
    char buffer[1 << 14];
    zip_int64_t n;
    while ((n = zip_source_read(source, buffer, sizeof buffer)) > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    }
    zip_source_close(source);
  }
  zip_source_free(source);
  // libzip writes nothing for an archive left empty; a reader still wants its end record.
  return out.empty() ? std::string("PK\x05\x06", 4) + std::string(18, '\0') : out;
}

}  // namespace

std::string FaultTable::Malform(const std::string& body) {
  if (IsPng(body)) {
    // The pixel data's zlib header is spoilt; the chunk's check sum still matches, so the
    // failure is the data itself.
    auto chunks = PngChunks(body);
    // Only the first IDAT chunk is altered, since the zlib header stands at the start of the pixel
    // data. The low four bits of 0xff name compression method 15 where deflate is 8, so a decoder
    // stops at once.
    for (auto& [type, data] : chunks) {
      if (type == "IDAT" && data.size() >= 2) {
        data[0] = '\xff';
        data[1] = '\xff';
        return PngOf(chunks);
      }
    }
    // Reached when the chunks cannot be walked or no IDAT has two bytes to overwrite.
    return body.substr(0, body.size() / 2);
  }
  if (IsZip(body)) {
    // Without its end-of-directory record no zip reader finds the entries.
    const std::size_t end = body.rfind("PK\x05\x06");
    return body.substr(0, end == std::string::npos ? body.size() / 2 : end);
  }
  if (IsXml(body)) {
    // The last "</" opens the root's end tag: "<a><b/></a>" becomes "<a><b/><". The lone '<'
    // leaves a tag begun but not finished, which also breaks a body that had no end tag.
    const std::size_t end = body.rfind("</");
    std::string out = end == std::string::npos ? body : body.substr(0, end);
    return out + "<";
  }
  const std::size_t comma = body.rfind(',');
  return body.substr(0, comma == std::string::npos ? body.size() / 2 : comma);
}

std::string FaultTable::RemoveNode(const std::string& body, const std::string& name) {
  if (IsPng(body)) {
    auto chunks = PngChunks(body);
    // std::erase_if returns how many chunks were removed, so 0 here means none had that name and
    // the body goes back untouched.
    const auto kept = std::erase_if(chunks, [&](const auto& c) { return c.first == name; });
    return kept == 0 ? body : PngOf(chunks);
  }
  if (IsZip(body)) {
    return EditZip(body, [&](zip_t* archive) {
      // The entry name is matched without regard to case. A negative index makes the lambda return
      // false, and EditZip() then returns the original bytes.
      const zip_int64_t index = zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE);
      return index >= 0 && zip_delete(archive, static_cast<zip_uint64_t>(index)) == 0;
    });
  }
  if (!IsXml(body)) {
    const std::size_t at = body.find(name);
    return at == std::string::npos ? body : body.substr(0, at) + body.substr(at + name.size());
  }
  pugi::xml_document doc;
  // pugixml drops the XML declaration by default; parse_declaration keeps it as a node so that it
  // is saved again below.
  if (!doc.load_buffer(body.data(), body.size(), pugi::parse_default | pugi::parse_declaration)) {
    return body;
  }
  // A bare name is searched at any depth: "Score" becomes "//Score" and "@Score" becomes
  // "//@Score". A name with '/' is used as it stands, from the document node.
  const bool path = name.find('/') != std::string::npos;
  try {
    const pugi::xpath_node node = doc.select_node((path ? name : "//" + name).c_str());
    // For an attribute match, parent() of the result is the element that carries it, and node() is
    // empty, so attributes are tested first.
    if (node.attribute()) {
      node.parent().remove_attribute(node.attribute());
    } else if (node.node()) {
      node.node().parent().remove_child(node.node());
    } else {
      return body;
    }
  } catch (const pugi::xpath_exception&) {
    // A name that is no valid XPath throws while it is compiled; it counts as a part the body
    // lacks.
    return body;
  }
  std::ostringstream out;
  doc.save(out, "  ");
  return out.str();
}

namespace {

// The check sum covers the type and the data but not the length. `type` must have at least four
// characters.
void PutChunk(std::string& png, const char* type, const std::string& data) {
  const auto be32 = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<char>(v >> shift));
  };
  be32(static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  png += typed;
  be32(static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

std::string MakePng(int width, int height) {
  std::string header;
  for (std::uint32_t v : {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}) {
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<char>(v >> shift));
  }
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
  // Every row: filter "none", then one grey pixel after another, deflated row by row.
  std::vector<unsigned char> row(1 + static_cast<std::size_t>(width) * 4, 0x80);
  row[0] = 0;
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  std::string compressed;
  std::vector<unsigned char> out(1 << 16);
  // One row buffer is fed in again for every line, so the pixels are never all in memory: 16384 x
  // 16384 at four bytes each would take 1 GiB. Z_FINISH goes with the last row, which is why the
  // height must be at least 1.
  for (int y = 0; y < height; ++y) {
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    // A completely filled output buffer may mean that more is waiting, so deflate runs again until
    // it leaves room.
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      compressed.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
  }
  deflateEnd(&z);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", compressed);
  PutChunk(png, "IEND", "");
  return png;
}

}  // namespace

// The lock is held while the picture is made, so simultaneous requests for one size make it once,
// and requests for other sizes wait too. The store is static, shared by all tables, and keeps each
// size until the program ends.
std::string FaultTable::HugePng(int width, int height) {
  static std::mutex mutex;
  static std::map<std::pair<int, int>, std::string> made;
  std::lock_guard lock(mutex);
  auto [it, fresh] = made.try_emplace({width, height});
  if (fresh) it->second = MakePng(width, height);
  return it->second;
}

}  // namespace kilnfeed
