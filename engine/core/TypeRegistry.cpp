/*
 * Keeps the process-wide list of component types and answers look-ups by name, field and
 * operation. TypeRegistry::Add takes ownership of each type, and the name map points into that
 * same storage. The per-type is_a_ cache fills in as queries arrive, using ids handed out by
 * NextLookupId.
 */
#include "engine/core/TypeRegistry.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace engine {
namespace {

struct Registry {
  std::vector<std::unique_ptr<ComponentType>> types;
  std::map<std::string, const ComponentType*> by_name;
};

Registry& GetRegistry() {
  static Registry r;
  return r;
}

}  // namespace

namespace detail {
std::uint32_t NextLookupId() {
  static std::atomic<std::uint32_t> next{0};
  return next++;
}
}  // namespace detail

// Runs the test once per query id and stores the answer. For example, query 5 on a cache of size 2
// grows it to 6, with the new entries at 0 for unknown.
bool ComponentType::Learn(std::uint32_t query, const Component* sample,
                          bool (*test)(const Component*)) const {
  if (query >= is_a_.size()) is_a_.resize(query + 1, 0);
  std::int8_t& known = is_a_[query];
  if (known == 0) known = test(sample) ? 1 : -1;
  return known > 0;
}

const FieldInfo* ComponentType::FindField(const std::string& n) const {
  for (const auto& f : fields) {
    if (f.name == n) return &f;
  }
  return nullptr;
}

const OperationInfo* ComponentType::FindOperation(const std::string& n) const {
  for (const auto& o : operations) {
    if (o.name == n) return &o;
  }
  return nullptr;
}

const ComponentType* TypeRegistry::Find(const std::string& name) {
  auto& r = GetRegistry();
  auto it = r.by_name.find(name);
  return it == r.by_name.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> TypeRegistry::All() {
  std::vector<const ComponentType*> out;
  for (auto& t : GetRegistry().types) out.push_back(t.get());
  return out;
}

// The duplicate check comes before any change, so a throw leaves the registry as it was. Pointers
// stay valid as the vector grows, because it holds unique_ptrs.
const ComponentType& TypeRegistry::Add(std::unique_ptr<ComponentType> type) {
  auto& r = GetRegistry();
  if (r.by_name.count(type->name)) {
    throw std::logic_error("two component types registered as '" + type->name + "'");
  }
  const ComponentType* raw = type.get();
  r.by_name[type->name] = raw;
  r.types.push_back(std::move(type));
  return *raw;
}

std::string TypeRegistry::ClassName(const char* mangled) {
  int status = 0;
  // The demangler allocates the result with malloc, hence the free below.
  char* d = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string full = status == 0 && d ? d : mangled;
  std::free(d);
  auto colon = full.rfind("::");
  return colon == std::string::npos ? full : full.substr(colon + 2);
}

}  // namespace engine
