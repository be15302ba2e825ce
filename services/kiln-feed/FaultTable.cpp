#include "services/kiln-feed/FaultTable.h"

#include <pugixml.hpp>
#include <sstream>

namespace kilnfeed {
namespace {

bool Matches(const std::string& pattern, const std::string& path) {
  if (path.rfind("admin/", 0) == 0) return false;
  if (!pattern.empty() && pattern.back() == '*') {
    return path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  }
  return pattern == path;
}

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
  const std::size_t eq = spec.find('=');
  if (eq == std::string::npos || eq == 0) return fail("expected PATTERN=KIND[:ARG][#COUNT]");
  Fault fault;
  fault.pattern = spec.substr(0, eq);
  if (fault.pattern.front() == '/') fault.pattern.erase(0, 1);
  std::string rest = spec.substr(eq + 1);
  if (const std::size_t hash = rest.rfind('#'); hash != std::string::npos) {
    if (!ParseInt(rest.substr(hash + 1), 1, 1000000, &fault.remaining)) {
      return fail("the count after '#' must be a positive number");
    }
    rest.erase(hash);
  }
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
  } else {
    return fail("unknown kind \"" + kind + "\" (status, delay, truncate, malformed, missing)");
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

std::string FaultTable::Malform(const std::string& body) {
  const std::size_t end = body.rfind("</");
  std::string out = end == std::string::npos ? body : body.substr(0, end);
  return out + "<";
}

std::string FaultTable::RemoveNode(const std::string& body, const std::string& name) {
  pugi::xml_document doc;
  if (!doc.load_buffer(body.data(), body.size(), pugi::parse_default | pugi::parse_declaration)) {
    return body;
  }
  const bool path = name.find('/') != std::string::npos;
  try {
    const pugi::xpath_node node = doc.select_node((path ? name : "//" + name).c_str());
    if (node.attribute()) {
      node.parent().remove_attribute(node.attribute());
    } else if (node.node()) {
      node.node().parent().remove_child(node.node());
    } else {
      return body;
    }
  } catch (const pugi::xpath_exception&) {
    return body;
  }
  std::ostringstream out;
  doc.save(out, "  ");
  return out.str();
}

}  // namespace kilnfeed
