#pragma once
// The publisher's static events: anyone may raise them, the panels that care subscribe and
// unsubscribe by the token they were given. A handler may subscribe or unsubscribe while the
// event runs; it then takes effect from the next raise.
#include <functional>
#include <utility>
#include <vector>

namespace zr {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    int subscribe(Handler handler) {
        handlers_.emplace_back(next_, std::move(handler));
        return next_++;
    }
    void unsubscribe(int token) {
        std::erase_if(handlers_, [token](const auto& entry) { return entry.first == token; });
    }
    bool hasListeners() const { return !handlers_.empty(); }
    // Runs every handler subscribed now; nothing happens when nobody listens.
    void raise(Args... args) const {
        auto handlers = handlers_;
        for (auto& [token, handler] : handlers)
            if (handler && stillSubscribed(token)) handler(args...);
    }
    void clear() { handlers_.clear(); }

private:
    bool stillSubscribed(int token) const {
        for (auto& entry : handlers_)
            if (entry.first == token) return true;
        return false;
    }
    std::vector<std::pair<int, Handler>> handlers_;
    int next_ = 1;
};

}  // namespace zr
