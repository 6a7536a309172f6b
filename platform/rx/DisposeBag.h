// Keeps subscriptions for the life of their owner (a window, a page, a view): everything in the
// bag is disposed when the bag is destroyed or replaced (`m_disposeBag = DisposeBag();`), in the
// order it was inserted. Declare the bag as the owner's last member, so its subscriptions end
// before the fields their handlers use. Main thread only.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/rx/Disposable.h"

namespace pf::rx {

class DisposeBag {
public:
    DisposeBag() = default;
    DisposeBag(DisposeBag&& other) noexcept;
    DisposeBag& operator=(DisposeBag&& other) noexcept; // disposes what this bag held
    DisposeBag(const DisposeBag&) = delete;
    DisposeBag& operator=(const DisposeBag&) = delete;
    ~DisposeBag();

    void insert(Disposable disposable);
    std::size_t size() const { return m_disposables.size(); }

private:
    void disposeAll();

    std::vector<Disposable> m_disposables;
};

} // namespace pf::rx
