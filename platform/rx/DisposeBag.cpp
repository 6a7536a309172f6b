// DisposeBag: disposal of everything it holds, safe against handlers that insert while it empties.
#include "platform/rx/DisposeBag.h"

#include <utility>

namespace pf::rx {

DisposeBag::DisposeBag(DisposeBag&& other) noexcept : m_disposables(std::move(other.m_disposables)) {
    other.m_disposables.clear();
}

DisposeBag& DisposeBag::operator=(DisposeBag&& other) noexcept {
    if (this == &other) return *this;
    std::vector<Disposable> old = std::exchange(m_disposables, std::move(other.m_disposables));
    other.m_disposables.clear();
    for (Disposable& disposable : old)
        disposable.dispose();
    return *this;
}

DisposeBag::~DisposeBag() {
    disposeAll();
}

void DisposeBag::insert(Disposable disposable) {
    m_disposables.push_back(std::move(disposable));
}

void DisposeBag::disposeAll() {
    // A disposal may end a subscription whose teardown inserts into this bag again; keep going
    // until nothing is left, so nothing outlives the bag.
    while (!m_disposables.empty()) {
        std::vector<Disposable> taken = std::exchange(m_disposables, {});
        for (Disposable& disposable : taken)
            disposable.dispose();
    }
}

} // namespace pf::rx
