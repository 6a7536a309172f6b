// Names of the reactive-streams layer for headers that only mention them.
#pragma once

namespace pf::rx {

class Disposable;
class DisposeBag;
class DelegateProxyBase;
struct Unit;
template <class T> class Observer;
template <class T> class Observable;
template <class T> class PublishSubject;
template <class T> class BehaviorSubject;
template <class T> class PublishRelay;
template <class T> class BehaviorRelay;
template <class T> class Single;
template <class T> class Binder;
template <class Parent, class Delegate> class DelegateProxy;

} // namespace pf::rx
