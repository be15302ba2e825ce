/*
 * Converts single fields between JSON and C++ values, with the codec chosen at compile time from
 * the field's type. Read checks the JSON kind and reports a mismatch through the LoadContext;
 * Write gives a form that Read accepts. Vectors hand each element to the element's own codec.
 * References can't be settled while objects are still being made, so their Read only queues a
 * resolver that fills the field later. The code after a failed check relies on Fail not returning.
 */
#pragma once

// How each field type is read from and written to a layout. A new field type adds a
// specialisation of FieldCodec next to its own definition.

#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/LayoutContext.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class GameObject;

// Only declared, so a field type without a codec does not compile. Enable lets the partial
// specialisations below cover whole families of types.
template <class V, class Enable = void>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
  static void Read(const nlohmann::json& j, bool& v, LoadContext& ctx) {
    if (!j.is_boolean()) ctx.Fail("expected true or false");
    v = j.get<bool>();
  }
  static nlohmann::json Write(const bool& v, const SaveContext&) { return v; }
};

// std::is_integral also holds for bool, which has its own codec and is therefore excluded here. A
// number written as 3.0 is refused, since JSON parsing stores it as floating point.
template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> {
  static void Read(const nlohmann::json& j, V& v, LoadContext& ctx) {
    if (!j.is_number_integer()) ctx.Fail("expected a whole number");
    v = j.get<V>();
  }
  static nlohmann::json Write(const V& v, const SaveContext&) { return v; }
};

// Layouts hold the enumerator's number, so renumbering an enumeration changes what existing
// layouts mean.
template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_enum_v<V>>> {
  static void Read(const nlohmann::json& j, V& v, LoadContext& ctx) {
    if (!j.is_number_integer()) ctx.Fail("expected a whole number (enumeration value)");
    v = static_cast<V>(j.get<long long>());
  }
  static nlohmann::json Write(const V& v, const SaveContext&) { return static_cast<long long>(v); }
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_floating_point_v<V>>> {
  static void Read(const nlohmann::json& j, V& v, LoadContext& ctx) {
    // Whole numbers pass too, so a layout may write 2 for 2.0.
    if (!j.is_number()) ctx.Fail("expected a number");
    v = j.get<V>();
  }
  static nlohmann::json Write(const V& v, const SaveContext&) { return v; }
};

template <>
struct FieldCodec<std::string> {
  static void Read(const nlohmann::json& j, std::string& v, LoadContext& ctx) {
    if (!j.is_string()) ctx.Fail("expected a text");
    v = j.get<std::string>();
  }
  static nlohmann::json Write(const std::string& v, const SaveContext&) { return v; }
};

namespace detail {
// Accepts min_n to n numbers. Elements of `out` beyond the array's size are not written, so a
// caller that allows fewer must set them beforehand.
inline void ReadFloats(const nlohmann::json& j, float* out, size_t n, size_t min_n,
                       LoadContext& ctx) {
  if (!j.is_array() || j.size() < min_n || j.size() > n) {
    ctx.Fail("expected an array of " + std::to_string(n) + " numbers");
  }
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) ctx.Fail("expected numbers in the array");
    out[i] = j[i].get<float>();
  }
}
}  // namespace detail

template <>
struct FieldCodec<Vec2> {
  static void Read(const nlohmann::json& j, Vec2& v, LoadContext& ctx) {
    // Read into a local array first, so v changes only when both numbers are good.
    float f[2];
    detail::ReadFloats(j, f, 2, 2, ctx);
    v = {f[0], f[1]};
  }
  static nlohmann::json Write(const Vec2& v, const SaveContext&) { return {v.x, v.y}; }
};

template <>
struct FieldCodec<Vec3> {
  static void Read(const nlohmann::json& j, Vec3& v, LoadContext& ctx) {
    float f[3];
    detail::ReadFloats(j, f, 3, 3, ctx);
    v = {f[0], f[1], f[2]};
  }
  static nlohmann::json Write(const Vec3& v, const SaveContext&) { return {v.x, v.y, v.z}; }
};

// Colours are [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldCodec<Color> {
  static void Read(const nlohmann::json& j, Color& v, LoadContext& ctx);
  static nlohmann::json Write(const Color& v, const SaveContext&) { return {v.r, v.g, v.b, v.a}; }
};

template <class E>
struct FieldCodec<std::vector<E>> {
  static void Read(const nlohmann::json& j, std::vector<E>& v, LoadContext& ctx) {
    if (!j.is_array()) ctx.Fail("expected an array");
    v.clear();
    // The vector gets its full size before any element is read. The codec of Ref keeps the address
    // of its element until references are resolved, and growing the vector step by step would move
    // the elements.
    v.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) FieldCodec<E>::Read(j[i], v[i], ctx);
  }
  static nlohmann::json Write(const std::vector<E>& v, const SaveContext& ctx) {
    nlohmann::json a = nlohmann::json::array();
    for (const auto& e : v) a.push_back(FieldCodec<E>::Write(e, ctx));
    return a;
  }
};

// A reference names an object by path; for a component reference the object's first
// component of that type is taken.
template <class T>
struct FieldCodec<Ref<T>> {
  // null and "" both mean no reference. Anything else leaves v empty until the resolver runs, so v
  // must stay at its address until then.
  static void Read(const nlohmann::json& j, Ref<T>& v, LoadContext& ctx) {
    v.Reset();
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) return;
    Ref<T>* slot = &v;
    // The message text is built now, because the context will describe another object and field by
    // the time the resolver runs.
    std::string where = ctx.file + ": object '" + ctx.object_path + "', field '" + ctx.field + "'";
    // GameObject is only declared here; the generic parameter puts off the look-up of its members
    // until the resolver is instantiated.
    ctx.DeferReference(j, [slot, where](auto* go) {
      if constexpr (std::is_same_v<T, GameObject>) {
        *slot = go;
      } else {
        T* c = go->template GetComponent<T>();
        if (!c) {
          throw LayoutError(where + ": object '" + go->Path() +
                            "' has no component of the type the field needs");
        }
        *slot = c;
      }
    });
  }
  static nlohmann::json Write(const Ref<T>& v, const SaveContext& ctx) {
    T* t = v.get();
    if (!t) return nullptr;
    if constexpr (std::is_same_v<T, GameObject>) {
      return ctx.NameObject(t);
    } else {
      return ctx.NameObject(t->gameObject());
    }
  }
};

}  // namespace engine
