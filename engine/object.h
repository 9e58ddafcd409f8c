#pragma once
// The base of everything the runtime removes (scene objects and components) and the weak
// handle `Ref<T>` that reports it gone once the removal has taken effect.
#include <memory>

namespace eng {

class Object {
public:
    Object() : life_(std::make_shared<char>(0)) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::weak_ptr<char> lifeToken() const { return life_; }
    // True once a removal was asked for (it takes effect at the end of the frame).
    bool removalPending() const { return removalPending_; }

private:
    friend class Runtime;
    friend class GameObject;
    std::shared_ptr<char> life_;
    bool removalPending_ = false;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) token_ = p->lifeToken();
    }
    template <class U>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

    T* get() const { return (ptr_ && !token_.expired()) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { ptr_ = nullptr; token_.reset(); }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<char> token_;
};

}  // namespace eng
