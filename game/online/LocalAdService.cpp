/*
 * Imitates a rewarded-ad network on top of the ad panel, with the mode choosing which step fails.
 * Initialisation and loading report back through the panel's delayed calls, so their answers
 * normally arrive in a later update and not inside the call. A loaded ad is used up by showing it,
 * and closing it starts the next load.
 */
#include "game/online/LocalAdService.h"

#include "engine/scene/Log.h"

namespace {

class LocalRewardedAd : public eng::RewardedAd, public std::enable_shared_from_this<LocalRewardedAd> {
  public:
    LocalRewardedAd(eng::Ref<LocalAdPanel> panel, LocalAdService::Mode mode, std::string unit,
                    float loadSeconds, eng::AdService* service)
        : panel_(std::move(panel)), mode_(mode), unit_(std::move(unit)), loadSeconds_(loadSeconds),
          service_(service) {}

    bool isLoaded() const override { return loaded_; }

    void load(std::function<void(bool, const std::string&)> done) override {
        if (!panel_) {
            if (done) done(false, "Nessun annuncio disponibile");
            return;
        }
        // The completion is dropped here without being called, so a caller that needs an answer
        // must keep its own timeout.
        if (mode_ == LocalAdService::Mode::NeverLoad) return;
        // The queued call holds only a weak pointer, so waiting in the panel does not keep the ad
        // alive. If the ad is destroyed or released first, done is not called.
        std::weak_ptr<LocalRewardedAd> self = weak_from_this();
        panel_->After(loadSeconds_, [self, done] {
            auto ad = self.lock();
            if (!ad || ad->released_) return;
            if (ad->mode_ == LocalAdService::Mode::FailLoad) {
                const std::string error = "Nessun annuncio disponibile al momento, riprova più tardi.";
                if (done) done(false, error); // reported once, through the load's completion
                return;
            }
            ad->loaded_ = true;
            ad->loaded.raise();
            if (done) done(true, {});
        });
    }

    void show(std::function<void(bool)> done) override {
        if (!loaded_ || !panel_ || released_ || mode_ == LocalAdService::Mode::FailShow) {
            if (done) done(false);
            return;
        }
        // Cleared before the panel opens, so a second show is refused until the reload has
        // finished.
        loaded_ = false;
        std::weak_ptr<LocalRewardedAd> self = weak_from_this();
        panel_->Show(
            [self] {
                if (auto ad = self.lock()) ad->userRewarded.raise();
            },
            [self] {
                auto ad = self.lock();
                if (!ad) return;
                ad->closed.raise();
                if (ad->service_) ad->service_->impression.raise(ad->unit_, "{\"network\":\"local\"}");
                // No completion is passed, so listeners learn of the reload from the loaded event,
                // about loadSeconds_ after closing.
                ad->load(nullptr); // shown ads reload by themselves
            });
        // True means the ad opened, not that it was watched; the reward comes separately through
        // userRewarded.
        if (done) done(true);
    }

    void release() override { released_ = true; }

  private:
    eng::Ref<LocalAdPanel> panel_;
    LocalAdService::Mode mode_;
    std::string unit_;
    float loadSeconds_;
    eng::AdService* service_;
    bool loaded_ = false, released_ = false;
};

} // namespace

LocalAdService::Mode LocalAdService::ModeFromSetting(const std::string& value) {
    if (value.empty() || value == "local") return Mode::Working;
    if (value == "fail") return Mode::FailInit;
    if (value == "fail-load") return Mode::FailLoad;
    if (value == "fail-show") return Mode::FailShow;
    if (value == "never") return Mode::NeverLoad;
    eng::logWarning("ads.provider: unknown value \"", value, "\", using the local ads");
    return Mode::Working;
}

void LocalAdService::initialize(const std::string&, std::function<void(bool, const std::string&)> done) {
    if (!panel_) {
        if (done) done(false, "Servizio pubblicitario non disponibile");
        return;
    }
    // Worked out now and captured by value, so the delayed call does not need this service to be
    // still alive.
    const bool ok = mode_ != Mode::FailInit;
    panel_->After(0.1f, [done, ok] {
        if (done) done(ok, ok ? std::string() : std::string("Servizio pubblicitario non raggiungibile."));
    });
}

std::shared_ptr<eng::RewardedAd> LocalAdService::createRewardedAd(const std::string& adUnitId) {
    return std::make_shared<LocalRewardedAd>(panel_, mode_, adUnitId, loadSeconds, this);
}
