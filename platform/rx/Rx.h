// The whole reactive-streams layer in one include: streams and their operators, subjects and
// relays, Single, disposal, and the delegate-proxy base. Main thread only (see Observable.h).
#pragma once

#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/CombineLatest.h"
#include "platform/rx/DelegateProxy.h"
#include "platform/rx/Disposable.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/Merge.h"
#include "platform/rx/Observable.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/Single.h"
