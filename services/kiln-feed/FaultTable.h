#pragma once

// Faults injected per request path, for the reliability tests of the tracker.
//
// A rule is written PATTERN=KIND[:ARG][#COUNT]. PATTERN is a request path without its
// leading '/', exact, or a prefix when it ends in '*' ("*" alone matches every path but
// the admin ones). KIND is one of
//   status:CODE    answer with that status and a short text body
//   delay:MS       wait MS milliseconds (at most 60000) before answering normally
//   truncate       announce the whole body but close the connection after half of it
//   malformed      a body its reader cannot read, of the same kind: XML without the end of
//                  its root, a PNG whose pixel data is no deflate stream, a zip without its
//                  directory, a text without its last comma-separated field
//   missing:NAME   a body without one named part: an XML body without its first element
//                  NAME, or attribute @NAME (a NAME with '/' is a path from the root,
//                  "Boxscore/HomeTeam/@Score"); a PNG without its chunks NAME ("IDAT"); a
//                  zip without its entry NAME ("manifest.json"); a text without the first
//                  occurrence of NAME
//   huge:WxH       a valid PNG of W by H pixels (each 1-16384) whose file is small but
//                  whose pixels are not: the picture bomb a decoder must refuse
// COUNT limits how many requests the rule spoils; without it the rule stays until cleared.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kilnfeed {

struct Fault {
  enum class Kind { kStatus, kDelay, kTruncate, kMalformed, kMissing, kHuge };
  std::string pattern;
  Kind kind = Kind::kStatus;
  std::string arg;
  int status = 0;      // kStatus
  int delay_ms = 0;    // kDelay
  int width = 0;       // kHuge
  int height = 0;      // kHuge
  int remaining = -1;  // requests left to spoil; -1 for no limit

  std::string Describe() const;
};

class FaultTable {
 public:
  // Null with `error` set when the text is no rule.
  static std::optional<Fault> Parse(const std::string& spec, std::string* error);

  void Add(Fault fault);
  void Clear();
  std::vector<Fault> List() const;
  // The first rule matching `path` (no leading '/'), counted as used.
  std::optional<Fault> Take(const std::string& path);

  // A body of the same kind that its reader refuses (see "malformed" above).
  static std::string Malform(const std::string& body);
  // The body without the part `name` names (see "missing" above); unchanged when it lacks
  // that part.
  static std::string RemoveNode(const std::string& body, const std::string& name);
  // A one-colour PNG of `width` x `height` pixels, made once per size and kept.
  static std::string HugePng(int width, int height);

 private:
  mutable std::mutex mutex_;
  std::vector<Fault> faults_;
};

}  // namespace kilnfeed
