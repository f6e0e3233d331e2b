// Typed notices to listeners that can leave: a subscription removes its listener when dropped,
// whichever of the two, the notifier or the subscription, goes first.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

template <class Notice>
class Notifier {
public:
    using Listener = std::function<void(const Notice&)>;

private:
    struct Entry {
        size_t id;
        std::shared_ptr<const Listener> listener;  // null once its subscription is dropped
    };
    struct Listeners {
        std::vector<Entry> entries;
        size_t nextId = 1;
        int notifying = 0;  // while above 0, dropped entries are only emptied
    };

public:
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept
            : listeners_(std::exchange(other.listeners_, {})), id_(other.id_) {}
        Subscription& operator=(Subscription&& other) noexcept {
            if (this != &other) {
                Reset();
                listeners_ = std::exchange(other.listeners_, {});
                id_ = other.id_;
            }
            return *this;
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { Reset(); }

        void Reset() {
            if (const auto list = listeners_.lock()) {
                auto& entries = list->entries;
                for (auto it = entries.begin(); it != entries.end(); ++it) {
                    if (it->id != id_) continue;
                    if (list->notifying > 0) {
                        it->listener.reset();
                    } else {
                        entries.erase(it);
                    }
                    break;
                }
            }
            listeners_.reset();
        }

    private:
        friend class Notifier;
        Subscription(std::weak_ptr<Listeners> listeners, size_t id) : listeners_(std::move(listeners)), id_(id) {}
        std::weak_ptr<Listeners> listeners_;
        size_t id_ = 0;
    };

    Notifier() = default;
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    [[nodiscard]] Subscription Listen(Listener listener) {
        const size_t id = listeners_->nextId++;
        listeners_->entries.push_back({id, std::make_shared<const Listener>(std::move(listener))});
        return Subscription(listeners_, id);
    }

    // A listener may subscribe or leave while it hears a notice: those added hear the next one,
    // those dropped no more, and each listener is kept alive while it runs.
    void Notify(const Notice& notice) const {
        Listeners& list = *listeners_;
        const size_t count = list.entries.size();
        ++list.notifying;
        for (size_t i = 0; i < count && i < list.entries.size(); ++i) {
            if (const std::shared_ptr<const Listener> listener = list.entries[i].listener) (*listener)(notice);
        }
        if (--list.notifying == 0) {
            std::erase_if(list.entries, [](const Entry& e) { return !e.listener; });
        }
    }

private:
    std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
};
