/*
 * Answers the module's calls by class and method name and reports what they ask for as JSON lines
 * through the emit callback. An intent takes two steps: a static call stores its payload under a
 * fresh handle, then startIntent on a dispatcher object looks that handle up, removes the payload
 * and emits it. Names it does not know and arguments of the wrong kind or number end in a
 * BridgeError. The game centre, the quit method and the back key also set the end flag and its
 * reason.
 */
#include "host/DesktopBridge.h"

#include <vector>

#include "engine/media/GallerySaver.h"
#include "engine/media/ShareSheet.h"

namespace kiln::host {

using engine::host::BridgeArgs;
using engine::host::BridgeError;
using engine::host::BridgeValue;
using engine::host::HostObject;

namespace {
constexpr const char* kIntentClass = "android.content.Intent";
constexpr const char* kActivityClass = "android.app.Activity";

// Arguments arrive as the module passed them; a wrong kind is the module's fault and is
// answered as the host's runtime would, with an error.
std::string Text(const BridgeArgs& args, size_t i, const std::string& method) {
  if (i >= args.size() || !std::holds_alternative<std::string>(args[i])) {
    // The index counts from 0 and the message from 1, so a bad args[1] is reported as argument 2.
    throw BridgeError(method + ": argument " + std::to_string(i + 1) + " must be a text");
  }
  return std::get<std::string>(args[i]);
}

void ExpectActivity(const BridgeArgs& args, const std::string& method) {
  // The order matters: args[0] exists only past the empty test, and std::get throws its own
  // exception on another kind.
  if (args.empty() || !std::holds_alternative<HostObject>(args[0]) ||
      std::get<HostObject>(args[0]).className != kActivityClass) {
    throw BridgeError(method + ": the first argument must be the current activity");
  }
}

void ExpectCount(const BridgeArgs& args, size_t n, const std::string& method) {
  // The count is exact and includes the activity where a method takes one.
  if (args.size() != n) {
    throw BridgeError(method + " takes " + std::to_string(n) + " arguments, got " +
                      std::to_string(args.size()));
  }
}
}  // namespace

DesktopBridge::DesktopBridge(std::string analytics_class, std::string dispatcher_class,
                             std::string quit_method, Emit emit)
    : analytics_class_(std::move(analytics_class)),
      dispatcher_class_(std::move(dispatcher_class)),
      quit_method_(std::move(quit_method)),
      emit_(std::move(emit)) {
  // The first object made, so the activity holds handle 1 and later objects count up from 2.
  activity_ = MakeObject(kActivityClass);
}

HostObject DesktopBridge::MakeObject(const std::string& class_name) {
  // Handles are not reused, so one kept from a started intent cannot match a newer intent.
  return HostObject{class_name, next_handle_++};
}

HostObject DesktopBridge::MakeIntent(nlohmann::json payload) {
  HostObject intent = MakeObject(kIntentClass);
  intents_[intent.handle] = std::move(payload);
  return intent;
}

void DesktopBridge::Emitted(nlohmann::json line) {
  // Calling an empty std::function throws, so without a receiver the line is dropped.
  if (emit_) emit_(line);
}

void DesktopBridge::SetShareSheet(std::string class_name, std::string outbox) {
  share_class_ = std::move(class_name);
  outbox_ = std::move(outbox);
}

BridgeValue DesktopBridge::CallStatic(const std::string& class_name, const std::string& method,
                                      const BridgeArgs& args) {
  // Until SetShareSheet names a class this branch is closed, and an empty class name cannot match
  // it.
  if (!share_class_.empty() && class_name == share_class_ &&
      method == engine::media::ShareSheet::kMethod) {
    ExpectCount(args, 4, method);
    const std::string& png = Text(args, 0, method);
    // The string carries the picture's raw bytes; copying from begin to end keeps zero bytes too.
    std::vector<std::uint8_t> bytes(png.begin(), png.end());
    auto file = engine::media::WriteNewFile(outbox_, "share", ".png", bytes);
    // Thrown before the event goes out, so a reported share has its file.
    if (!file) throw BridgeError("the shared picture could not be stored in " + outbox_);
    Emitted({{"intent", "share"},
             {"file", file->string()},
             {"subject", Text(args, 1, method)},
             {"message", Text(args, 2, method)},
             {"target", Text(args, 3, method)}});
    return std::monostate{};
  }
  if (class_name != analytics_class_) throw BridgeError("no class " + class_name);
  // Checked before the method name, so an unknown method called without an activity fails on the
  // activity first.
  ExpectActivity(args, method);
  if (method == "getIntentForStartPageView") {
    ExpectCount(args, 3, method);
    return MakeIntent({{"intent", "analytics.pageStart"},
                       {"resourceMajor", Text(args, 1, method)},
                       {"resourceMinor", Text(args, 2, method)}});
  }
  if (method == "getIntentForTrackCustomWithResource") {
    ExpectCount(args, 5, method);
    return MakeIntent({{"intent", "analytics.custom"},
                       {"typeMajor", Text(args, 1, method)},
                       {"typeMinor", Text(args, 2, method)},
                       {"resourceMajor", Text(args, 3, method)},
                       {"resourceMinor", Text(args, 4, method)}});
  }
  if (method == "getIntentForEndPageView") {
    ExpectCount(args, 1, method);
    return MakeIntent({{"intent", "analytics.pageEnd"}});
  }
  if (method == "openQXurl") {
    ExpectCount(args, 2, method);
    // Nothing opens yet: the url waits in the payload until startIntent.
    return MakeIntent({{"intent", "gameCenter"}, {"url", Text(args, 1, method)}});
  }
  throw BridgeError("no static method " + class_name + "." + method);
}

HostObject DesktopBridge::New(const std::string& class_name, const BridgeArgs& args) {
  if (class_name != analytics_class_ && class_name != dispatcher_class_) {
    throw BridgeError("no class " + class_name);
  }
  if (!args.empty()) throw BridgeError(class_name + " has only a no-argument constructor");
  return MakeObject(class_name);
}

BridgeValue DesktopBridge::CallInstance(const HostObject& target, const std::string& method,
                                        const BridgeArgs& args) {
  if (target.className == dispatcher_class_ && method == "startIntent") {
    ExpectCount(args, 1, method);
    const auto* intent = std::get_if<HostObject>(&args[0]);
    // Another kind of argument and an unknown handle both give end(), so one test refuses both;
    // the activity's handle 1 is not found either.
    auto it = intent ? intents_.find(intent->handle) : intents_.end();
    if (it == intents_.end()) throw BridgeError("startIntent: not an intent of this host");
    // Copied first, because erasing destroys the stored payload. Each intent starts once; a second
    // start with the same handle throws.
    nlohmann::json line = it->second;
    intents_.erase(it);
    Emitted(line);
    // The analytics intents are only reported; this one also ends the run.
    if (line["intent"] == "gameCenter") {
      end_requested_ = true;
      end_reason_ = "gameCenter";
    }
    return std::monostate{};
  }
  if (target.className == dispatcher_class_ && method == quit_method_) {
    ExpectCount(args, 0, method);
    Emitted({{"intent", "quitActivity"}});
    end_requested_ = true;
    end_reason_ = "quitActivity";
    return std::monostate{};
  }
  if (target == activity_ && method == "moveTaskToBack") {
    ExpectCount(args, 1, method);
    Emitted({{"intent", "moveTaskToBack"}});
    if (to_back_) to_back_();
    // Android's moveTaskToBack returns a boolean, so this answers true. The run goes on.
    return true;
  }
  throw BridgeError("no method " + target.className + "." + method);
}

void DesktopBridge::LeaveByBack() {
  // Once an end is requested, its reason stays and no back event follows.
  if (end_requested_) return;
  Emitted({{"intent", "back"}});
  end_requested_ = true;
  end_reason_ = "back";
}

HostObject DesktopBridge::CurrentActivity() { return activity_; }

void DesktopBridge::OpenURL(const std::string& url) {
  // Reported at once, without an intent or handle, and the run does not end.
  Emitted({{"intent", "openUrl"}, {"url", url}});
}

}  // namespace kiln::host
