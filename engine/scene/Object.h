#pragma once
// Base of everything that lives in a scene, and the handle that outlives it.
#include <memory>
#include <string>
#include <type_traits>

namespace eng {

class Object;

namespace detail {
/// Shared by an object and every Ref to it; cleared when the object is freed.
struct ObjectSlot {
    Object* object = nullptr;
};
} // namespace detail

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<detail::ObjectSlot>& slot() const { return slot_; }
    /// True from the call to destroy until the object is freed at the end of the frame.
    bool isDestroyPending() const { return destroyPending_; }

  protected:
    friend class Runtime;
    bool destroyPending_ = false;

  private:
    std::shared_ptr<detail::ObjectSlot> slot_;
};

/// A handle to a scene object or component that reads as empty once its target
/// is destroyed. Keep these across frames, never raw pointers.
template <class T> class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) slot_ = static_cast<const Object*>(target)->slot();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return slot_ && slot_->object ? static_cast<T*>(slot_->object) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { slot_.reset(); }

  private:
    std::shared_ptr<detail::ObjectSlot> slot_;
};

} // namespace eng
