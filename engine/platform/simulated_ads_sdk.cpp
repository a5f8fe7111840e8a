/*
 * Plays a scripted ads service on a simulated clock and turns JSON text into such scripts.
 * Requests and clicks change slot or overlay state at once but only queue their events; pump()
 * moves the timers, settles loads that are due, runs the overlay countdown and then hands queued
 * events to listeners. Interstitials and banners load on request, while rewarded videos reload by
 * themselves once initialize() has succeeded. One overlay at a time covers the game, and closing
 * or failing a video starts the next rewarded load. The parser collects errors and keeps the
 * values it could read.
 */
#include "engine/platform/simulated_ads_sdk.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "engine/core/log.h"

namespace engine {

namespace {

// The next scripted outcome; the first enumerator once the list is used up.
template <class T>
T nextOutcome(const std::vector<T>& list, size_t& index) {
  // T{} is the enumerator with value 0, so reordering one of these enums changes the default
  // outcome. With the list {NoFill}, the first call returns NoFill and moves index to 1; later
  // calls return Fill and leave index at 1.
  return index < list.size() ? list[index++] : T{};
}

}  // namespace

SimulatedAdsSdk::SimulatedAdsSdk(SimulatedAdsScript script) : script_(std::move(script)) {}

// Only the first call with a key has an effect. An empty key leaves the SDK uninitialised, so a
// later call with a real key still works.
void SimulatedAdsSdk::initialize(std::string_view appKey) {
  if (initialized_) return;
  if (appKey.empty()) {
    logWarning("ads: no application key in the build settings; ads stay off");
    return;
  }
  initialized_ = true;
  // Nobody asks for rewarded videos through a load call, so the first request has to start here.
  startRewardedLoad();
}

// A request is answered by exactly one event on a later delivery: a ready ad is announced again
// without a new load, and a load under way answers for the requests that join it. Joining does not
// restart the timer or use a script entry.
void SimulatedAdsSdk::loadInterstitial() {
  if (!initialized_) {
    raise(EventKind::InterstitialLoadFailed, AdsErrorCode::NotInitialised, "SDK not initialised");
    return;
  }
  switch (interstitial_) {
    case Slot::Loading:
      return;  // joins the pending request
    case Slot::Ready:
      raise(EventKind::InterstitialReady);
      return;
    case Slot::Empty:
      interstitial_ = Slot::Loading;
      interstitialTimer_ = script_.loadSeconds;
      return;
  }
}

// Refused shows return before nextOutcome(), so they use up no script entry and leave the slot as
// it was. With interstitialShows {Fail}, a show that is not ready leaves Fail in place for the
// first show that finds an ad.
void SimulatedAdsSdk::showInterstitialAt(std::string_view placement) {
  const EventKind failed = EventKind::InterstitialShowFailed;
  if (!initialized_) return raise(failed, AdsErrorCode::NotInitialised, "SDK not initialised");
  if (overlay_.kind != AdsOverlayKind::None) {
    return raise(failed, AdsErrorCode::AlreadyShowing, "another ad is showing");
  }
  if (interstitial_ != Slot::Ready) return raise(failed, AdsErrorCode::NotReady, "no ad loaded");
  interstitial_ = Slot::Empty;  // shown or failed, the loaded ad is used up
  if (nextOutcome(script_.interstitialShows, nextInterstitialShow_) == InterstitialShow::Fail) {
    return raise(failed, AdsErrorCode::ShowFailed, "the ad could not be shown");
  }
  // The overlay is up as soon as this returns, though listeners hear of it only when pump()
  // delivers. Its countdown first moves on the next advanceOverlay().
  overlay_ = {AdsOverlayKind::Interstitial, std::string(placement),
              script_.interstitialCloseSeconds, false};
  raise(EventKind::InterstitialOpened);
  raise(EventKind::InterstitialShowSucceeded);
}

void SimulatedAdsSdk::loadBanner(BannerSize size, BannerPosition position) {
  if (!initialized_) {
    raise(EventKind::BannerLoadFailed, AdsErrorCode::NotInitialised, "SDK not initialised");
    return;
  }
  // Stored before the slot is looked at, so a repeated call moves or resizes a banner that is
  // already loading or loaded without a new request.
  bannerSize_ = size;
  bannerPosition_ = position;
  switch (banner_) {
    case Slot::Loading:
      return;
    case Slot::Ready:
      raise(EventKind::BannerLoaded);
      return;
    case Slot::Empty:
      banner_ = Slot::Loading;
      bannerTimer_ = script_.loadSeconds;
      return;
  }
}

// The flag is kept apart from the load state: showing before the load has finished makes the
// banner visible as soon as it is ready, and hiding keeps the loaded ad.
void SimulatedAdsSdk::showBanner() { bannerShown_ = true; }
void SimulatedAdsSdk::hideBanner() { bannerShown_ = false; }

BannerView SimulatedAdsSdk::banner() const {
  const bool loaded = banner_ == Slot::Ready;
  return {loaded, loaded && bannerShown_, bannerSize_, bannerPosition_};
}

// A successful show queues opened, availability false, started; a scripted failure queues show
// failed, availability false. The refusals above the slot change queue only the failure, since
// availability did not change.
void SimulatedAdsSdk::showRewardedVideo() {
  const EventKind failed = EventKind::RewardedVideoShowFailed;
  if (!initialized_) return raise(failed, AdsErrorCode::NotInitialised, "SDK not initialised");
  if (overlay_.kind != AdsOverlayKind::None) {
    return raise(failed, AdsErrorCode::AlreadyShowing, "another ad is showing");
  }
  if (rewarded_ != Slot::Ready) return raise(failed, AdsErrorCode::NotReady, "no video available");
  rewarded_ = Slot::Empty;
  // Kept beyond this call: advanceOverlay() and pressClose() read it later to decide whether and
  // when the reward is raised.
  videoOutcome_ = nextOutcome(script_.rewardedShows, nextRewardedShow_);
  // Built by hand because raise() has no parameter for availability; it is queued at a different
  // point in each branch.
  Event gone{EventKind::RewardedVideoAvailabilityChanged, {}, false, {}};
  if (videoOutcome_ == RewardedShow::Fail) {
    raise(failed, AdsErrorCode::ShowFailed, "the video could not be shown");
    queue_.push_back(std::move(gone));
    startRewardedLoad();
    return;
  }
  overlay_ = {AdsOverlayKind::RewardedVideo, {}, script_.videoSeconds, false};
  raise(EventKind::RewardedVideoOpened);
  queue_.push_back(std::move(gone));
  raise(EventKind::RewardedVideoStarted);
}

// Adding a listener twice has no effect, so it hears an event once. The pointer is not owned: a
// listener must be removed before it is destroyed.
void SimulatedAdsSdk::addListener(AdsSdkListener& listener) {
  if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end()) {
    listeners_.push_back(&listener);
  }
}

void SimulatedAdsSdk::removeListener(AdsSdkListener& listener) {
  std::erase(listeners_, &listener);
}

bool SimulatedAdsSdk::pressClose() {
  if (overlay_.kind == AdsOverlayKind::None || !overlay_.closeActive) return false;
  const AdsOverlayKind kind = overlay_.kind;
  // Cleared before the events are queued, so the overlay is already gone when a handler hears of
  // the close and may show another ad. The kind is copied first because this resets it.
  overlay_ = {};
  switch (kind) {
    case AdsOverlayKind::Interstitial:
      raise(EventKind::InterstitialClosed);
      break;
    case AdsOverlayKind::RewardedVideo:
      raise(EventKind::RewardedVideoClosed);
      // RewardBeforeClose was already paid when the countdown ended, so only RewardAfterClose pays
      // here, and the reward follows the closed event.
      if (videoOutcome_ == RewardedShow::RewardAfterClose) raise(EventKind::RewardedVideoRewarded);
      startRewardedLoad();
      break;
    case AdsOverlayKind::BannerScreen:
      raise(EventKind::BannerScreenDismissed);
      break;
    case AdsOverlayKind::None:
      break;
  }
  return true;
}

void SimulatedAdsSdk::clickInterstitial() {
  if (overlay_.kind == AdsOverlayKind::Interstitial) raise(EventKind::InterstitialClicked);
}

void SimulatedAdsSdk::clickBanner() {
  // A covered banner cannot be clicked, which also keeps the line below from replacing a running
  // overlay.
  if (!banner().visible || overlay_.kind != AdsOverlayKind::None) return;
  raise(EventKind::BannerClicked);
  if (script_.bannerClickLeavesApplication) {
    raise(EventKind::BannerLeftApplication);
    return;
  }
  // Has no countdown, so the close button works at once; with autoClose the next pump closes it.
  overlay_ = {AdsOverlayKind::BannerScreen, {}, 0.0f, true};
  raise(EventKind::BannerScreenPresented);
}

// The order matters: loads, then the overlay, then delivery. Events raised by the first two steps
// go out in this same pump, while a load or overlay started by a handler begins counting on the
// next one.
void SimulatedAdsSdk::pump(float realSeconds) {
  // A NaN, infinite or negative step counts as 0, so the timers never run backwards or become NaN.
  // Delivery still takes place.
  const float dt = std::isfinite(realSeconds) ? std::max(realSeconds, 0.0f) : 0.0f;

  // The timer runs only while the slot is loading, because && stops before the subtraction
  // otherwise. With 0.5 s to load and pumps of 0.2 s, it falls to about 0.3, 0.1 and -0.1, so the
  // third pump settles the load; the excess is not carried over.
  if (interstitial_ == Slot::Loading && (interstitialTimer_ -= dt) <= 0) {
    finishLoad(interstitial_, nextOutcome(script_.interstitialLoads, nextInterstitialLoad_),
               EventKind::InterstitialReady, EventKind::InterstitialLoadFailed);
  }
  if (banner_ == Slot::Loading && (bannerTimer_ -= dt) <= 0) {
    finishLoad(banner_, nextOutcome(script_.bannerLoads, nextBannerLoad_), EventKind::BannerLoaded,
               EventKind::BannerLoadFailed);
  }
  // One timer serves both the load and the wait before a retry. startRewardedLoad() clears
  // rewardedRetrying_, so an unfinished load does not fall into the retry branch and lose dt
  // twice.
  if (rewarded_ == Slot::Loading && (rewardedTimer_ -= dt) <= 0) {
    // Availability is the only news of a rewarded load: a miss stays quiet
    // and tries again later.
    if (nextOutcome(script_.rewardedLoads, nextRewardedLoad_) == AdFill::Fill) {
      rewarded_ = Slot::Ready;
      queue_.push_back({EventKind::RewardedVideoAvailabilityChanged, {}, true, {}});
    } else {
      rewarded_ = Slot::Empty;
      rewardedRetrying_ = true;
      rewardedTimer_ = script_.rewardedRetrySeconds;
    }
  } else if (rewardedRetrying_ && (rewardedTimer_ -= dt) <= 0) {
    startRewardedLoad();
  }
  advanceOverlay(dt);

  // Only what was raised before delivery began: a handler's own requests are
  // answered on a later pump, so a handler cannot keep this loop going.
  for (size_t n = queue_.size(); n > 0 && !queue_.empty(); --n) {
    // Taken off the queue before delivery, so a handler that calls pump() does not get the same
    // event again. Such a nested pump can also drain the queue, hence the empty check in the loop.
    const Event event = std::move(queue_.front());
    queue_.pop_front();
    // Handlers may add or remove listeners, which would invalidate iterators into listeners_. One
    // added during delivery first hears the following event.
    const std::vector<AdsSdkListener*> snapshot = listeners_;
    for (AdsSdkListener* listener : snapshot) {
      // A handler may have removed a later listener.
      if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) {
        deliver(event, *listener);
      }
    }
  }
}

// closeActive turns true once per overlay, so the end of a video and its early reward are raised
// once. With autoClose the close follows in the same call, giving the order ended, rewarded,
// closed.
void SimulatedAdsSdk::advanceOverlay(float seconds) {
  if (overlay_.kind == AdsOverlayKind::None) return;
  if (!overlay_.closeActive) {
    overlay_.secondsLeft = std::max(overlay_.secondsLeft - seconds, 0.0f);
    if (overlay_.secondsLeft <= 0) {
      overlay_.closeActive = true;
      if (overlay_.kind == AdsOverlayKind::RewardedVideo) {
        raise(EventKind::RewardedVideoEnded);
        if (videoOutcome_ == RewardedShow::RewardBeforeClose) {
          raise(EventKind::RewardedVideoRewarded);
        }
      }
    }
  }
  if (overlay_.closeActive && script_.autoClose) pressClose();
}

// Shared by interstitials and banners, which report failures; a rewarded load has no failure event
// and is settled in pump(). A failed slot returns to Empty, so the game has to ask again.
void SimulatedAdsSdk::finishLoad(Slot& slot, AdFill fill, EventKind ready, EventKind failed) {
  switch (fill) {
    case AdFill::Fill:
      slot = Slot::Ready;
      raise(ready);
      return;
    case AdFill::NoFill:
      slot = Slot::Empty;
      raise(failed, AdsErrorCode::NoFill, "no ad to show");
      return;
    case AdFill::LoadError:
      slot = Slot::Empty;
      raise(failed, AdsErrorCode::LoadFailed, "the request failed");
      return;
  }
}

// Puts the slot straight into Loading, dropping any wait for a retry. The timer is reset in full,
// so the answer comes loadSeconds of pumped time later.
void SimulatedAdsSdk::startRewardedLoad() {
  if (!initialized_) return;
  rewarded_ = Slot::Loading;
  rewardedTimer_ = script_.loadSeconds;
  rewardedRetrying_ = false;
}

// Only queues; listeners are not called from here. The reward is copied from the script into the
// event, since deliver() passes on what the event holds.
void SimulatedAdsSdk::raise(EventKind kind) {
  Event event{kind, {}, false, {}};
  if (kind == EventKind::RewardedVideoRewarded) event.placement = script_.reward;
  queue_.push_back(std::move(event));
}

void SimulatedAdsSdk::raise(EventKind kind, AdsErrorCode code, std::string message) {
  queue_.push_back({kind, {code, std::move(message)}, false, {}});
}

// Calls one callback per event. The error, available and placement fields carry meaning only for
// the kinds that pass them on here, so a new kind needs a case here as well as a place that raises
// it.
void SimulatedAdsSdk::deliver(const Event& e, AdsSdkListener& l) const {
  switch (e.kind) {
    case EventKind::InterstitialReady:
      return l.onInterstitialReady();
    case EventKind::InterstitialLoadFailed:
      return l.onInterstitialLoadFailed(e.error);
    case EventKind::InterstitialOpened:
      return l.onInterstitialOpened();
    case EventKind::InterstitialShowSucceeded:
      return l.onInterstitialShowSucceeded();
    case EventKind::InterstitialShowFailed:
      return l.onInterstitialShowFailed(e.error);
    case EventKind::InterstitialClicked:
      return l.onInterstitialClicked();
    case EventKind::InterstitialClosed:
      return l.onInterstitialClosed();
    case EventKind::BannerLoaded:
      return l.onBannerLoaded();
    case EventKind::BannerLoadFailed:
      return l.onBannerLoadFailed(e.error);
    case EventKind::BannerClicked:
      return l.onBannerClicked();
    case EventKind::BannerScreenPresented:
      return l.onBannerScreenPresented();
    case EventKind::BannerScreenDismissed:
      return l.onBannerScreenDismissed();
    case EventKind::BannerLeftApplication:
      return l.onBannerLeftApplication();
    case EventKind::RewardedVideoOpened:
      return l.onRewardedVideoOpened();
    case EventKind::RewardedVideoClosed:
      return l.onRewardedVideoClosed();
    case EventKind::RewardedVideoAvailabilityChanged:
      return l.onRewardedVideoAvailabilityChanged(e.available);
    case EventKind::RewardedVideoStarted:
      return l.onRewardedVideoStarted();
    case EventKind::RewardedVideoEnded:
      return l.onRewardedVideoEnded();
    case EventKind::RewardedVideoRewarded:
      return l.onRewardedVideoRewarded(e.placement);
    case EventKind::RewardedVideoShowFailed:
      return l.onRewardedVideoShowFailed(e.error);
  }
}

// ---- script files ----

namespace {

using nlohmann::json;

template <class T>
struct Names {
  std::string_view text;
  T value;
};

// These tables are both the accepted spellings, matched exactly and with case, and the choices
// listed in error messages.
constexpr Names<AdFill> kFillNames[] = {
    {"fill", AdFill::Fill}, {"noFill", AdFill::NoFill}, {"loadError", AdFill::LoadError}};
constexpr Names<InterstitialShow> kInterstitialShowNames[] = {
    {"succeed", InterstitialShow::Succeed}, {"fail", InterstitialShow::Fail}};
constexpr Names<RewardedShow> kRewardedShowNames[] = {
    {"rewardBeforeClose", RewardedShow::RewardBeforeClose},
    {"rewardAfterClose", RewardedShow::RewardAfterClose},
    {"noReward", RewardedShow::NoReward},
    {"fail", RewardedShow::Fail}};

// Reads one value at a time into the script. A bad value adds an error and leaves its target
// unchanged, so reading can go on and report several mistakes in one run. Holds a view and a
// reference, so both must outlive it.
class ScriptReader {
 public:
  ScriptReader(std::string_view source, SimulatedAdsScriptLoad& out) : source_(source), out_(out) {}

  void error(std::string_view key, std::string_view what) {
    out_.errors.push_back(fmt::format("{}: key \"{}\": {}", source_, key, what));
  }

  template <class T, size_t N>
  void outcomes(const json& value, std::string_view key, const Names<T> (&names)[N],
                std::vector<T>& into) {
    std::string choices;
    for (const auto& n : names)
      choices += fmt::format("{}\"{}\"", choices.empty() ? "" : ", ", n.text);
    if (!value.is_array()) return error(key, fmt::format("must be a list of {}", choices));
    // Bad entries are skipped, not replaced, so later ones move up: ["fill", "bogus", "noFill"]
    // gives {Fill, NoFill} and one error for entry 2.
    for (size_t i = 0; i < value.size(); ++i) {
      const json& item = value[i];
      // Anything but a text goes straight to "not found", because get<std::string>() throws on
      // other JSON types.
      const auto* found =
          item.is_string()
              ? std::find_if(std::begin(names), std::end(names),
                             [&](const Names<T>& n) { return n.text == item.get<std::string>(); })
              : std::end(names);
      if (found == std::end(names)) {
        error(key, fmt::format("entry {} must be one of {}", i + 1, choices));
      } else {
        into.push_back(found->value);
      }
    }
  }

  void seconds(const json& value, std::string_view key, float& into) {
    // The type is tested first, as get<double>() would throw on a text. 0 is allowed and makes the
    // timer run out on the next pump that counts it.
    if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0) {
      return error(key, "must be a number of seconds, 0 or more");
    }
    into = value.get<float>();
  }

  void flag(const json& value, std::string_view key, bool& into) {
    if (!value.is_boolean()) return error(key, "must be true or false");
    into = value.get<bool>();
  }

  void reward(const json& value, AdsPlacement& into) {
    if (!value.is_object()) return error("reward", "must be an object");
    for (const auto& [field, v] : value.items()) {
      const std::string key = "reward." + field;
      if (field == "placementName" || field == "rewardName") {
        if (!v.is_string()) {
          error(key, "must be a text");
        } else {
          (field == "placementName" ? into.placementName : into.rewardName) = v.get<std::string>();
        }
      } else if (field == "rewardAmount") {
        // Compared in 64 bits before narrowing, so 3000000000 is reported and not wrapped to a
        // negative amount. A number written with a fraction, even 1.0, is not an integer to the
        // JSON library and is refused.
        if (!v.is_number_integer() ||
            v.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
            v.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
          error(key, "must be a 32-bit whole number");
        } else {
          into.rewardAmount = v.get<std::int32_t>();
        }
      } else {
        error(key, "unknown key");
      }
    }
  }

 private:
  std::string_view source_;
  SimulatedAdsScriptLoad& out_;
};

}  // namespace

// Absent keys keep the defaults of SimulatedAdsScript. After an error the script still holds the
// values that were read, so callers need ok() to tell a full read from a partial one.
SimulatedAdsScriptLoad parseSimulatedAdsScript(std::string_view text, std::string_view source) {
  SimulatedAdsScriptLoad out;
  ScriptReader reader(source, out);
  SimulatedAdsScript& s = out.script;
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    out.errors.push_back(fmt::format("{}: not valid JSON ({})", source, e.what()));
    return out;
  }
  // Needed because items() also walks arrays, using the index as key; a list would otherwise be
  // reported as unknown keys "0", "1" and so on.
  if (!doc.is_object()) {
    out.errors.push_back(fmt::format("{}: must hold one JSON object", source));
    return out;
  }
  for (const auto& [key, value] : doc.items()) {
    if (key == "interstitialLoads") {
      reader.outcomes(value, key, kFillNames, s.interstitialLoads);
    } else if (key == "interstitialShows") {
      reader.outcomes(value, key, kInterstitialShowNames, s.interstitialShows);
    } else if (key == "bannerLoads") {
      reader.outcomes(value, key, kFillNames, s.bannerLoads);
    } else if (key == "rewardedLoads") {
      reader.outcomes(value, key, kFillNames, s.rewardedLoads);
    } else if (key == "rewardedShows") {
      reader.outcomes(value, key, kRewardedShowNames, s.rewardedShows);
    } else if (key == "loadSeconds") {
      reader.seconds(value, key, s.loadSeconds);
    } else if (key == "rewardedRetrySeconds") {
      reader.seconds(value, key, s.rewardedRetrySeconds);
    } else if (key == "interstitialCloseSeconds") {
      reader.seconds(value, key, s.interstitialCloseSeconds);
    } else if (key == "videoSeconds") {
      reader.seconds(value, key, s.videoSeconds);
    } else if (key == "autoClose") {
      reader.flag(value, key, s.autoClose);
    } else if (key == "bannerClickLeavesApplication") {
      reader.flag(value, key, s.bannerClickLeavesApplication);
    } else if (key == "reward") {
      reader.reward(value, s.reward);
    } else {
      // Reported so that a misspelt key does not silently leave its default in force.
      reader.error(key, "unknown key");
    }
  }
  return out;
}

SimulatedAdsScriptLoad loadSimulatedAdsScript(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    SimulatedAdsScriptLoad out;
    out.errors.push_back(fmt::format("{}: cannot read the ads script", file.string()));
    return out;
  }
  // An empty file gets through to the parser, which reports it as invalid JSON. The path serves as
  // the source name in the messages.
  std::ostringstream text;
  text << in.rdbuf();
  return parseSimulatedAdsScript(text.str(), file.string());
}

}  // namespace engine
