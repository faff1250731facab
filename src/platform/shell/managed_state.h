#pragma once

// Shared values looked up by type.

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace wexo::shell {

// One value per type, written during start-up and looked up by type afterwards.
class ManagedState {
  public:
    // Stores the value unless one of its type is stored already; says whether it was stored.
    template <class T>
    bool manage(std::shared_ptr<T> value) {
        std::lock_guard lock(mutex_);
        return values_.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
    }

    template <class T>
    std::shared_ptr<T> get() const {
        std::lock_guard lock(mutex_);
        auto found = values_.find(std::type_index(typeid(T)));
        if (found == values_.end()) return nullptr;
        return std::static_pointer_cast<T>(found->second);
    }

  private:
    mutable std::mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace wexo::shell
