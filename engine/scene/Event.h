#pragma once
// A multicast notification whose handlers are added and removed by identity:
// the owner plus the member function, or the owner plus a key for lambdas.
// A handler whose owner is a scene Object ends with it: once the owner is
// freed the handler is skipped and dropped, so a forgotten remove in
// onDestroy cannot call into freed memory.
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/scene/Object.h"

namespace eng {

template <class... Args> class Event {
  public:
    /// Adds `owner->method` as a handler. Adding the same pair twice calls it twice,
    /// as a multicast delegate does.
    template <class T> void add(T* owner, void (T::*method)(Args...)) {
        handlers_.push_back(
            {owner, keyOf(method), [owner, method](Args... a) { (owner->*method)(a...); }, lifeOf(owner)});
    }
    template <class T> void remove(T* owner, void (T::*method)(Args...)) { removeKey(owner, keyOf(method)); }

    /// Lambda handlers are told apart by owner and a small integer key.
    template <class T> void add(const T* owner, int key, std::function<void(Args...)> fn) {
        handlers_.push_back({owner, intKey(key), std::move(fn), lifeOf(owner)});
    }
    void remove(const void* owner, int key) { removeKey(owner, intKey(key)); }
    /// Removes every handler of this owner.
    void removeAll(const void* owner) {
        for (auto& h : handlers_)
            if (h.owner == owner) h.removed = true;
        compact();
    }
    void clear() {
        for (auto& h : handlers_)
            h.removed = true;
        compact();
    }

    bool hasHandlers() const {
        for (auto& h : handlers_)
            if (h.live()) return true;
        return false;
    }

    /// Handlers removed during a raise are skipped from then on; handlers added
    /// during a raise are first called by the next raise.
    void raise(Args... args) {
        ++raising_;
        const size_t n = handlers_.size();
        for (size_t i = 0; i < n; ++i) {
            if (!handlers_[i].live()) continue;
            auto fn = handlers_[i].fn; // the vector may grow while it runs
            fn(args...);
        }
        --raising_;
        compact();
    }
    void operator()(Args... args) { raise(args...); }

  private:
    using Key = std::array<unsigned char, 32>;
    struct Handler {
        const void* owner;
        Key key;
        std::function<void(Args...)> fn;
        /// The owner's slot when it is a scene Object; its object reads null once freed.
        std::shared_ptr<detail::ObjectSlot> life;
        bool removed = false;
        bool live() const { return !removed && (!life || life->object); }
    };

    template <class T> static std::shared_ptr<detail::ObjectSlot> lifeOf(const T* owner) {
        if constexpr (std::is_base_of_v<Object, T>)
            return owner ? static_cast<const Object*>(owner)->slot() : nullptr;
        else
            return nullptr;
    }

    template <class M> static Key keyOf(M method) {
        static_assert(sizeof(M) + 1 <= sizeof(Key), "member pointer too large for the key");
        Key k{};
        k[0] = 1;
        std::memcpy(k.data() + 1, &method, sizeof(M));
        return k;
    }
    static Key intKey(int key) {
        Key k{};
        k[0] = 2;
        std::memcpy(k.data() + 1, &key, sizeof key);
        return k;
    }
    void removeKey(const void* owner, const Key& key) {
        // Like a delegate's -=, removes the last matching subscription only.
        for (size_t i = handlers_.size(); i-- > 0;) {
            auto& h = handlers_[i];
            if (h.live() && h.owner == owner && h.key == key) {
                h.removed = true;
                break;
            }
        }
        compact();
    }
    void compact() {
        if (raising_ > 0) return;
        std::erase_if(handlers_, [](const Handler& h) { return !h.live(); });
    }

    std::vector<Handler> handlers_;
    int raising_ = 0;
};

} // namespace eng
