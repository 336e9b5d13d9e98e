#pragma once
// A listener list for widget events (a button's onClick, a slider's
// onValueChanged). Listeners run in the order added; adding or removing during
// an invoke takes effect from the next invoke.
#include <functional>
#include <vector>

namespace eng::ui {

template <class... Args> class UiEvent {
  public:
    /// Returns an id for removeListener.
    int addListener(std::function<void(Args...)> fn) {
        listeners_.push_back({++nextId_, std::move(fn)});
        return nextId_;
    }
    void removeListener(int id) {
        std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
    }
    void removeAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }
    void invoke(Args... args) {
        const auto copy = listeners_; // a listener may edit the list
        for (const auto& e : copy)
            e.fn(args...);
    }

  private:
    struct Entry {
        int id;
        std::function<void(Args...)> fn;
    };
    std::vector<Entry> listeners_;
    int nextId_ = 0;
};

} // namespace eng::ui
